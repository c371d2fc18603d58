/*
 * Decodes JPEG and GIF files held in memory into one 32-bit value per pixel, through libjpeg and
 * giflib. JPEG_Decode keeps its state in a heap job while JPEGMain_Run drives libjpeg, whose fatal
 * errors come back by longjmp, so no local there may need a destructor. GIF_Decode clears a canvas
 * the size of the logical screen, and GIFMain_FirstImage copies the first image's colours onto it.
 * Both paths ask JPEGMain_SizeAllowed before allocating pixels, and set width and height only on
 * success.
 */
#include "Files/Graphics_API/JPEG_Main.h"

#include "Files/Graphics/PNG_Reader.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

#include <gif_lib.h>
#include <jpeglib.h>

namespace {
constexpr int kJPEGMain_MaxSide = 16384;

bool JPEGMain_SizeAllowed(uint64_t w, uint64_t h)
{
    // The side limits are tested before the product: with both sides at most 16384, w * h is at
    // most 268435456 and cannot wrap.
    return w > 0 && h > 0 && w <= uint64_t(kJPEGMain_MaxSide) && h <= uint64_t(kJPEGMain_MaxSide) &&
           w * h <= kPNGMaxPixels;
}

// ---- JPEG ----

// The library's errors jump back here instead of ending the process.
struct TJPEGMainError
{
    // Must stay the first member: JPEGMain_ErrorExit casts the jpeg_error_mgr pointer to the whole
    // struct.
    jpeg_error_mgr base;
    jmp_buf back;
};

void JPEGMain_ErrorExit(j_common_ptr info)
{
    // libjpeg requires that error_exit does not return, so control goes to the setjmp in
    // JPEGMain_Run, whose frame must still be active.
    longjmp(reinterpret_cast<TJPEGMainError*>(info->err)->back, 1);
}
void JPEGMain_OutputMessage(j_common_ptr) {}

void JPEGMain_InitSource(j_decompress_ptr) {}
void JPEGMain_TermSource(j_decompress_ptr) {}
// The data has run out: an end-of-image marker ends the image rather than asking again for
// bytes that will never come (which would spin forever).
boolean JPEGMain_FillInput(j_decompress_ptr info)
{
    static const JOCTET kEnd[2] = {0xFF, JPEG_EOI};
    info->src->next_input_byte = kEnd;
    info->src->bytes_in_buffer = 2;
    return TRUE;
}
void JPEGMain_SkipInput(j_decompress_ptr info, long count)
{
    if (count <= 0) return;
    jpeg_source_mgr* src = info->src;
    // Skipping 500 bytes with 120 left uses up those 120 and switches to the end marker, so the
    // pointer stays inside the buffer.
    if (size_t(count) > src->bytes_in_buffer) {
        src->next_input_byte += src->bytes_in_buffer;
        src->bytes_in_buffer = 0;
        JPEGMain_FillInput(info);
        return;
    }
    src->next_input_byte += count;
    src->bytes_in_buffer -= size_t(count);
}

// Lives outside JPEGMain_Run's frame, so its vectors are still freed by their owner after a
// longjmp.
struct TJPEGMainJob
{
    jpeg_decompress_struct info;
    TJPEGMainError error;
    jpeg_source_mgr source;
    std::vector<uint8_t> line;
    std::vector<uint32_t> pixels;
    int width = -1, height = -1;
};

// Runs the whole decode; false when the library reported an error or the image is refused.
bool JPEGMain_Run(TJPEGMainJob* job, const uint8_t* bytes, size_t size)
{
    jpeg_decompress_struct& info = job->info;
    // Set before jpeg_create_decompress, which can itself fail and which keeps err when it clears
    // the struct.
    info.err = jpeg_std_error(&job->error.base);
    job->error.base.error_exit = JPEGMain_ErrorExit;
    job->error.base.output_message = JPEGMain_OutputMessage;
    // Zero on the first pass; a later library error resumes here with 1, and the decoder's memory
    // is released.
    if (setjmp(job->error.back)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    job->source.next_input_byte = bytes;
    job->source.bytes_in_buffer = size;
    job->source.init_source = JPEGMain_InitSource;
    job->source.fill_input_buffer = JPEGMain_FillInput;
    job->source.skip_input_data = JPEGMain_SkipInput;
    job->source.resync_to_restart = jpeg_resync_to_restart;
    job->source.term_source = JPEGMain_TermSource;
    info.src = &job->source;
    // FALSE lets a stream holding only tables return a status instead of raising an error, so the
    // loop can read on to the image.
    int header = jpeg_read_header(&info, FALSE);
    while (header == JPEG_HEADER_TABLES_ONLY) header = jpeg_read_header(&info, FALSE);
    // Checked before jpeg_start_decompress, which allocates the decoder's working buffers.
    if (header != JPEG_HEADER_OK || !JPEGMain_SizeAllowed(info.image_width, info.image_height)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_start_decompress(&info);
    const int w = int(info.output_width), h = int(info.output_height), n = info.output_components;
    if (!JPEGMain_SizeAllowed(uint64_t(w), uint64_t(h)) || (n != 1 && n != 3 && n != 4)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    job->line.resize(size_t(w) * size_t(n));
    job->pixels.resize(size_t(w) * size_t(h));
    while (info.output_scanline < info.output_height) {
        // Taken before the read, because jpeg_read_scanlines advances output_scanline.
        const size_t row = info.output_scanline;
        JSAMPROW rows[1] = {job->line.data()};
        // Leaving early makes jpeg_finish_decompress raise an error for the missing lines, so the
        // result is false.
        if (jpeg_read_scanlines(&info, rows, 1) != 1) break;
        uint32_t* out = &job->pixels[row * size_t(w)];
        const uint8_t* p = job->line.data();
        for (int x = 0; x < w; ++x, p += n) {
            // One grey byte fills three channels: 0x80 * 0x010101 is 0x808080, and the opaque
            // alpha makes it 0xFF808080.
            if (n == 1)
                out[x] = uint32_t(p[0]) * 0x010101u | 0xFF000000u;
            else if (n == 3)
                out[x] = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | 0xFF000000u;
            else
                out[x] = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    job->width = w;
    job->height = h;
    return true;
}

// ---- GIF ----

struct TGIFMainInput
{
    const uint8_t* bytes;
    // at is the read position and never exceeds size, so size - at cannot wrap.
    size_t size, at;
};

int GIFMain_Read(GifFileType* gif, GifByteType* out, int n)
{
    auto* in = static_cast<TGIFMainInput*>(gif->UserData);
    if (n <= 0) return 0;
    // With 100 bytes, at 96 and n 8, only 4 are copied; giflib sees the short count as a read
    // failure.
    const size_t take = std::min(size_t(n), in->size - in->at);
    std::memcpy(out, in->bytes + in->at, take);
    in->at += take;
    return int(take);
}

// The first image's raster, placed on the logical screen; false on a damaged file.
bool GIFMain_FirstImage(GifFileType* gif, std::vector<uint32_t>& pixels)
{
    const int sw = gif->SWidth, sh = gif->SHeight;
    // Raster indices are 0 to 255, so -1 matches none of them.
    int transparent = -1;
    GifRecordType record;
    do {
        if (DGifGetRecordType(gif, &record) == GIF_ERROR) return false;
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return false;
            // block[0] is the block's length, bit 0 of block[1] says a transparent index is given,
            // and block[4] is that index.
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4 && (block[1] & 1))
                transparent = block[4];
            // The remaining sub-blocks must be read before giflib can find the next record.
            while (block)
                if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return false;
        } else if (record == IMAGE_DESC_RECORD_TYPE) {
            if (DGifGetImageDesc(gif) == GIF_ERROR) return false;
            const GifImageDesc& d = gif->Image;
            if (!JPEGMain_SizeAllowed(uint64_t(d.Width), uint64_t(d.Height))) return false;
            std::vector<GifPixelType> raster(size_t(d.Width) * size_t(d.Height));
            if (d.Interlace) {
                // Interlaced rows arrive in four passes: for height 10 they are 0, 8, then 4, then
                // 2, 6, then 1, 3, 5, 7, 9.
                static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
                for (int pass = 0; pass < 4; ++pass)
                    for (int y = kStart[pass]; y < d.Height; y += kStep[pass])
                        if (DGifGetLine(gif, &raster[size_t(y) * size_t(d.Width)], d.Width) == GIF_ERROR)
                            return false;
            } else {
                for (int y = 0; y < d.Height; ++y)
                    if (DGifGetLine(gif, &raster[size_t(y) * size_t(d.Width)], d.Width) == GIF_ERROR)
                        return false;
            }
            const ColorMapObject* map = gif->SColorMap ? gif->SColorMap : d.ColorMap;
            if (!map) return true;  // no colours at all: the cleared image
            // Only the part of the image on the screen is kept; indices past the map stay clear.
            for (int y = 0; y < d.Height; ++y)
                for (int x = 0; x < d.Width; ++x) {
                    const int64_t px = int64_t(d.Left) + x, py = int64_t(d.Top) + y;
                    // On a screen 10 wide, an image 4 wide at Left 8 keeps columns 0 and 1 and
                    // loses 2 and 3.
                    if (px < 0 || py < 0 || px >= sw || py >= sh) continue;
                    const int i = raster[size_t(y) * size_t(d.Width) + size_t(x)];
                    if (i >= map->ColorCount) continue;
                    const GifColorType& c = map->Colors[i];
                    // A transparent pixel keeps its palette colour and gets alpha 0.
                    const uint32_t alpha = i == transparent ? 0u : 255u;
                    pixels[size_t(py) * size_t(sw) + size_t(px)] =
                        uint32_t(c.Red) | uint32_t(c.Green) << 8 | uint32_t(c.Blue) << 16 | alpha << 24;
                }
            return true;
        }
    } while (record != TERMINATE_RECORD_TYPE);
    return false;  // no image at all
}
}  // namespace

bool JPEG_IsJPEG(const uint8_t* bytes, size_t size)
{
    return bytes && size >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

bool GIF_IsGIF(const uint8_t* bytes, size_t size)
{
    return bytes && size >= 4 && std::memcmp(bytes, "GIF8", 4) == 0;
}

std::vector<uint32_t> JPEG_Decode(const uint8_t* bytes, size_t size, int& width, int& height)
{
    width = height = -1;
    if (!bytes || size == 0) return {};
    auto job = std::make_unique<TJPEGMainJob>();
    // If jpeg_create_decompress fails early, jpeg_destroy_decompress finds a null memory manager
    // here instead of garbage.
    std::memset(&job->info, 0, sizeof job->info);
    if (!JPEGMain_Run(job.get(), bytes, size)) return {};
    width = job->width;
    height = job->height;
    // A member is not moved implicitly on return; without std::move the pixels would be copied.
    return std::move(job->pixels);
}

std::vector<uint32_t> GIF_Decode(const uint8_t* bytes, size_t size, int& width, int& height)
{
    width = height = -1;
    if (!GIF_IsGIF(bytes, size)) return {};
    TGIFMainInput in = {bytes, size, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&in, GIFMain_Read, &error);
    if (!gif) return {};
    std::vector<uint32_t> pixels;
    bool ok = JPEGMain_SizeAllowed(uint64_t(gif->SWidth), uint64_t(gif->SHeight));
    if (ok) {
        // GIFMain_FirstImage needs exactly this size; pixels the image does not cover stay 0,
        // fully clear.
        pixels.assign(size_t(gif->SWidth) * size_t(gif->SHeight), 0);
        ok = GIFMain_FirstImage(gif, pixels);
    }
    // Read before DGifCloseFile, which frees gif.
    const int w = gif->SWidth, h = gif->SHeight;
    DGifCloseFile(gif, &error);
    if (!ok) return {};
    width = w;
    height = h;
    return pixels;
}
