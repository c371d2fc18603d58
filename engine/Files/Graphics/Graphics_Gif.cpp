/*
 * Builds animated GIFs in memory with giflib and hands them over as a file or a buffer. Gif_Open
 * ties a giflib handle to a growing buffer in a slot of g_gifSlots, and the slot's index is the
 * caller's handle. Gif_AddSurface only queues frames on that handle; the frames are encoded when
 * Gif_Save or Gif_SaveBuffer runs, and giflib's output then reaches the buffer through
 * Gif_WriteCallback. Both saves empty the slot, so an index can later stand for another GIF.
 */
#include "Files/Graphics/Graphics_Gif.h"

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Error.h"
#include "Files/Graphics/Graphics_NeuQuant.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/Graphics_ReadBackM.h"

#include <gif_lib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
struct TGifSlot
{
    // Non-null marks the slot as in use; both the search for a free slot and the handle check rely
    // on it.
    GifFileType* file = nullptr;
    int32_t buffer = -1;
    int width = 0, height = 0;
    // Index into the fixed palette, not a colour.
    int background = 0;
};
std::vector<TGifSlot> g_gifSlots;

// UserData carries the buffer's id rather than a pointer, so the buffer is looked up again on each
// write. Returning fewer bytes than count tells giflib that the write failed.
int Gif_WriteCallback(GifFileType* file, const GifByteType* bytes, int count)
{
    const int32_t id = int32_t(reinterpret_cast<intptr_t>(file->UserData));
    IBuffer* buffer = Buffer_Get(id);
    if (!buffer) {
        char text[64];
        std::snprintf(text, sizeof text, "Illegal Buffer Index %d", int(id));
        Error_ReportFatal(text, false);
        return 0;
    }
    buffer->WriteRaw(BUFFER_U8, bytes, count);
    return count;
}

// A full table doubles, and the first new slot is returned: with 2 slots in use it grows to 4 and
// gives index 2. Growing may move the slots, so a TGifSlot pointer must not be kept across
// Gif_Open.
int Gif_FindFreeSlot()
{
    for (size_t i = 0; i < g_gifSlots.size(); ++i)
        if (!g_gifSlots[i].file) return int(i);
    const size_t old = g_gifSlots.size();
    g_gifSlots.resize(old == 0 ? 1 : old * 2);
    return int(old);
}

TGifSlot* Gif_Slot(int gif)
{
    return gif >= 0 && size_t(gif) < g_gifSlots.size() && g_gifSlots[size_t(gif)].file
               ? &g_gifSlots[size_t(gif)]
               : nullptr;
}

ColorMapObject* Gif_FixedMap()
{
    GifColorType colours[256];
    for (int i = 0; i < 256; ++i) {
        uint8_t rgb[3];
        Gif_FixedEntry(i, rgb);
        colours[i] = {rgb[0], rgb[1], rgb[2]};
    }
    return GifMakeMapObject(256, colours);
}

// A smaller factor makes the quantiser sample more pixels, which is slower but closer. Quality 0
// never gets here, as the caller turns it into factor 0, the fixed palette.
int Gif_SampleFactor(int quality)
{
    return quality == 1 ? 30 : quality == 3 ? 1 : 10;
}

// The surface's pixels (red in the low byte), or an empty block when they cannot be read.
TPixelBlock Gif_ReadSurface(int surface)
{
    TPixelBlock block;
    const TextureSlot* slot = GR_Texture_GetSlot(GR_Surface_GetTexture(surface));
    const int w = GR_Surface_GetWidth(surface), h = GR_Surface_GetHeight(surface);
    if (!slot || !slot->texture || w <= 0 || h <= 0 ||
        !GR_D3D_ReadTextureRegion(slot->texture, 0, 0, w, h, block))
        block = TPixelBlock();
    return block;
}

// Fills the frame's indices (and its own colour table when quantising) from the pixels.
void Gif_MapFrame(const TPixelBlock& px, const TGifSlot& gif, int x, int y, int factor, GifByteType* raster,
                  ColorMapObject** ownMap)
{
    const int w = gif.width, h = gif.height;
    // Frame pixel (j, i) comes from surface pixel (x + j, y + i). With x = 10, a 64 wide surface
    // fills columns 0 to 53 of a 100 wide frame.
    auto inside = [&](int i, int j) {
        return x + j >= 0 && x + j < px.width && y + i >= 0 && y + i < px.height;
    };
    auto at = [&](int i, int j) { return px.pixels[size_t(y + i) * size_t(px.width) + size_t(x + j)]; };
    // Pixels outside the surface keep the background index already in the raster. With no table of
    // its own, the frame uses the GIF's global one.
    if (factor == 0) {
        for (int i = 0; i < h; ++i)
            for (int j = 0; j < w; ++j)
                if (inside(i, j)) raster[size_t(i) * size_t(w) + size_t(j)] = Gif_FixedIndex(at(i, j));
        return;
    }
    // Here pixels outside the surface count as black (0) and take part in the quantising.
    std::vector<uint32_t> frame(size_t(w) * size_t(h), 0);
    for (int i = 0; i < h; ++i)
        for (int j = 0; j < w; ++j)
            if (inside(i, j)) frame[size_t(i) * size_t(w) + size_t(j)] = at(i, j);
    CNeuQuant quantiser(factor);
    std::string why;
    if (!quantiser.SetPixels(frame.data(), int(frame.size()), why)) return;
    quantiser.Process();
    GifColorType colours[256];
    for (int k = 0; k < 256; ++k) {
        const int* e = quantiser.MapEntry(k);
        // The quantiser orders its channels blue, green, red, hence the reversed entry here and
        // the blue-first arguments to Search below.
        colours[k] = {GifByteType(e[2]), GifByteType(e[1]), GifByteType(e[0])};
    }
    *ownMap = GifMakeMapObject(256, colours);
    for (size_t n = 0; n < frame.size(); ++n) {
        const uint32_t p = frame[n];
        raster[n] = GifByteType(quantiser.Search(int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)));
    }
}

void Gif_Close(TGifSlot& slot)
{
    if (slot.file) EGifCloseFile(slot.file, nullptr);
    slot = TGifSlot();
}

// Writes every frame and closes the handle; false when giflib could not write.
bool Gif_WriteAll(TGifSlot& slot)
{
    EGifSetGifVersion(slot.file, true);             // the loop and delay blocks are GIF89a's
    const bool ok = EGifSpew(slot.file) == GIF_OK;  // frees the handle either way
    slot.file = nullptr;
    return ok;
}
}  // namespace

// Packs a colour with red in the low byte into 3 bits red, 3 green and 2 blue. Red 255, green 128,
// blue 0 gives 7 * 32 + 4 * 4 + 0 = 240.
uint8_t Gif_FixedIndex(uint32_t colour)
{
    const uint32_t r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
    return uint8_t((r * 8 / 256) * 32 + (g * 8 / 256) * 4 + b * 4 / 256);
}

// Undoes Gif_FixedIndex to the middle of each step, so 240 becomes (239, 143, 31). Pure black and
// white are therefore not in the palette: index 0 is (15, 15, 31).
void Gif_FixedEntry(int index, uint8_t rgb[3])
{
    const int r = (index >> 5) & 7, g = (index >> 2) & 7, b = index & 3;
    rgb[0] = uint8_t((r + 0.5) * 255 / 8);
    rgb[1] = uint8_t((g + 0.5) * 255 / 8);
    rgb[2] = uint8_t((b + 0.5) * 255 / 4);
}

int Gif_Open(int width, int height, bool hasBackground, uint32_t background)
{
    // GIF stores its sizes in 16 bits.
    if (width <= 0 || height <= 0 || width > 65535 || height > 65535) return -1;
    const int index = Gif_FindFreeSlot();
    TGifSlot& slot = g_gifSlots[size_t(index)];
    slot.buffer = Buffer_Create(16384, BUFFER_GROW, 1);
    if (slot.buffer < 0) return -1;
    int error = 0;
    slot.file = EGifOpen(reinterpret_cast<void*>(intptr_t(slot.buffer)), Gif_WriteCallback, &error);
    if (!slot.file) {
        Buffer_Free(slot.buffer);
        slot = TGifSlot();
        return -1;
    }
    slot.width = width, slot.height = height;
    slot.background = hasBackground ? Gif_FixedIndex(background) : 0;
    GifFileType* f = slot.file;
    f->SWidth = width, f->SHeight = height;
    f->SColorResolution = 8;
    f->SBackGroundColor = slot.background;
    f->SColorMap = Gif_FixedMap();
    f->ExtensionBlockCount = 0;
    f->ExtensionBlocks = nullptr;
    return index;
}

// The frame has the GIF's size whatever the surface's size, with x and y choosing the part shown.
// Delay is in hundredths of a second.
int Gif_AddSurface(int gif, int surface, int delay, int x, int y, int quality)
{
    TGifSlot* slot = Gif_Slot(gif);
    if (!slot || !GR_Surface_Exists(surface)) return -1;
    const int w = slot->width, h = slot->height;
    int factor = quality == 0 ? 0 : Gif_SampleFactor(quality);
    // Mended: a frame too small for the quantiser uses the fixed palette instead of ending the
    // game ("Gif too small") or dividing by a decay interval of 0.
    if (factor != 0 && !CNeuQuant::CanQuantise(w * h, factor)) factor = 0;

    SavedImage frame;
    // Zeroing leaves the colour table and extension list null, which the clean-up at the end
    // accepts.
    std::memset(&frame, 0, sizeof frame);
    frame.ImageDesc.Width = w, frame.ImageDesc.Height = h;
    // Sub-block id 1, then a 16-bit loop count of 0, which means repeat forever.
    static const GifByteType kLoop[3] = {1, 0, 0};
    GifAddExtensionBlock(&frame.ExtensionBlockCount, &frame.ExtensionBlocks, APPLICATION_EXT_FUNC_CODE, 11,
                         reinterpret_cast<unsigned char*>(const_cast<char*>("NETSCAPE2.0")));
    GifAddExtensionBlock(&frame.ExtensionBlockCount, &frame.ExtensionBlocks, CONTINUE_EXT_FUNC_CODE, 3,
                         const_cast<GifByteType*>(kLoop));
    GraphicsControlBlock control = {DISPOSAL_UNSPECIFIED, false, delay, NO_TRANSPARENT_COLOR};
    GifByteType controlBytes[4];
    EGifGCBToExtension(&control, controlBytes);
    GifAddExtensionBlock(&frame.ExtensionBlockCount, &frame.ExtensionBlocks, GRAPHICS_EXT_FUNC_CODE, 4,
                         controlBytes);
    frame.RasterBits = static_cast<GifByteType*>(std::malloc(size_t(w) * size_t(h)));
    if (!frame.RasterBits) {
        GifFreeExtensions(&frame.ExtensionBlockCount, &frame.ExtensionBlocks);
        return -1;
    }
    std::memset(frame.RasterBits, slot->background, size_t(w) * size_t(h));
    const TPixelBlock pixels = Gif_ReadSurface(surface);
    if (!pixels.pixels.empty()) {
        Gif_MapFrame(pixels, *slot, x, y, factor, frame.RasterBits, &frame.ImageDesc.ColorMap);
        SavedImage* saved = GifMakeSavedImage(slot->file, &frame);
        // The blocks move to the saved frame: this giflib copies the image and colour table but
        // leaves the frame's extension blocks out (others share the blocks' bytes).
        if (saved) {
            // Frees just the array, because the bytes its blocks point to may be the ones being
            // moved.
            if (saved->ExtensionBlocks && saved->ExtensionBlocks != frame.ExtensionBlocks)
                std::free(saved->ExtensionBlocks);
            saved->ExtensionBlockCount = frame.ExtensionBlockCount;
            saved->ExtensionBlocks = frame.ExtensionBlocks;
            // Ownership has passed to the saved frame, so the GifFreeExtensions below must find
            // nothing to free.
            frame.ExtensionBlockCount = 0;
            frame.ExtensionBlocks = nullptr;
        }
    }
    std::free(frame.RasterBits);
    GifFreeExtensions(&frame.ExtensionBlockCount, &frame.ExtensionBlocks);
    GifFreeMapObject(frame.ImageDesc.ColorMap);
    return 0;
}

int Gif_Save(int gif, const char* file)
{
    TGifSlot* slot = Gif_Slot(gif);
    if (!slot) return -1;
    // Taken first, since clearing the slot loses the id while the buffer is still needed.
    const int32_t id = slot->buffer;
    Gif_WriteAll(*slot);
    *slot = TGifSlot();
    // Only the bytes giflib wrote: the buffer's first size is larger than a small GIF.
    IBuffer* buffer = Buffer_Get(id);
    if (buffer && file) buffer->SaveToFile(file, 0, buffer->UsedSize());
    Buffer_Free(id);
    return 0;
}

// The buffer is not freed here: it passes to the caller along with its id.
int Gif_SaveBuffer(int gif)
{
    TGifSlot* slot = Gif_Slot(gif);
    if (!slot) return -1;
    const int32_t id = slot->buffer;
    Gif_WriteAll(*slot);
    *slot = TGifSlot();
    return id;
}

void Gif_FreeAll()
{
    for (TGifSlot& slot : g_gifSlots) {
        const int32_t id = slot.buffer;
        if (slot.file) {
            // Closing still writes the GIF's end byte through the callback, so the buffer has to
            // outlive it.
            Gif_Close(slot);
            Buffer_Free(id);
        }
    }
    g_gifSlots.clear();
}
