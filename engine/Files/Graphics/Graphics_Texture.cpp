/*
 * Keeps a table of texture slots addressed by integer id and draws textures, or page items cut
 * from them, as coloured quads. The create functions obtain a GPU texture and enter it in a free
 * slot; a draw looks the slot up, works out four corners, texture coordinates and colours, and
 * writes four vertices into the quad that GR_D3D_AllocQuad supplies. A page item names its slot in
 * tp and adds its own rectangle and offsets. Draws report an unknown id with false. Freed ids are
 * handed out again, so an id must not be used after its texture was freed, and the table
 * generation tells holders of old ids that the table was cleared.
 */
#include "Files/Graphics/Graphics_Texture.h"

#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Graphics/PNG_Reader.h"
#include "Files/Graphics_API/Graphics_API.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Files/Graphics_API/VertexBuilderM.h"
#include "Platform/MemoryManager.h"

#include <cmath>
#include <cstring>
#include <vector>

// Read when a render target is created, so a change affects targets made afterwards.
bool g_GR_SurfaceDepth = true;

namespace {
// The slots go with the table, at process exit as well: a fatal error at start-up or the end
// of a headless run leaves through exit() without the shutdown that frees the table, and the
// GPU textures are gone with the device by then.
struct TextureSlotTable : std::vector<TextureSlot*>
{
    // Deletes the slot records without touching the GPU textures they point to.
    ~TextureSlotTable()
    {
        for (TextureSlot* s : *this) delete s;
    }
};
TextureSlotTable GraphicsTexture_slots;
uint32_t GraphicsTexture_generation = 0;  // counts the emptyings of the table

// The gate for ids from outside: negative, too large and freed ones all give null. Slots are
// separate heap objects, so the pointer survives growth of the table, but not GR_Texture_FreeAll
// or GR_Texture_ClearTable.
TextureSlot* GraphicsTexture_Valid(int id)
{
    if (id < 0 || id >= int(GraphicsTexture_slots.size())) return nullptr;
    TextureSlot* s = GraphicsTexture_slots[size_t(id)];
    return s && s->inUse ? s : nullptr;
}

// Enters a new texture in the table and gives its id. A null texture gives -1, so the creators can
// pass on a failed creation unchecked.
int GraphicsTexture_Fill(GPUTexture* t, int width, int height)
{
    if (!t) return -1;
    const int id = GR_Texture_AllocSlot();
    TextureSlot* s = GraphicsTexture_slots[size_t(id)];
    t->slotId = id;
    s->inUse = 1;
    // The slot keeps the image's size, while the texel size below comes from the GPU texture,
    // which may be larger. An image 100 wide in a texture 128 wide then ends at u = 100 / 128.
    s->width = int16_t(width);
    s->height = int16_t(height);
    s->texelWidth = t->width > 0 ? 1.0f / float(t->width) : 0.0f;
    s->texelHeight = t->height > 0 ? 1.0f / float(t->height) : 0.0f;
    s->texture = t;
    return id;
}

// Cuts off the fraction: 0.5 gives 127.5 and so 127. The negated comparison also sends NaN to 0,
// which keeps it away from the integer conversion.
uint8_t GraphicsTexture_AlphaCut(float alpha)
{
    const float a = alpha * 255.0f;
    if (!(a > 0.0f)) return 0;
    return a > 255.0f ? 255 : uint8_t(int(a));
}

// Rounds to the nearest byte instead: with the default rounding mode 0.5 gives 128, one more than
// GraphicsTexture_AlphaCut.
uint8_t GraphicsTexture_AlphaRound(float alpha)
{
    float a = alpha * 255.0f;
    if (!(a > 0.0f)) a = 0.0f;
    if (a > 255.0f) a = 255.0f;
    return uint8_t(std::nearbyint(a));
}

// Replaces the top byte, so an alpha already present in the colour is lost.
uint32_t GraphicsTexture_WithAlpha(uint32_t colour, uint8_t a)
{
    return (colour & 0xFFFFFFu) | uint32_t(a) << 24;
}

// Corner offsets around the pivot, turned by the angle when it is above the threshold.
void GraphicsTexture_Place(float out[8], const float dx[4], const float dy[4], float x, float y, float angle,
                           float threshold)
{
    // Below the threshold the corners are plain sums, free of the rounding that sine and cosine
    // would bring in.
    if (std::fabs(angle) < threshold) {
        for (int i = 0; i < 4; ++i) {
            out[2 * i] = x + dx[i];
            out[2 * i + 1] = y + dy[i];
        }
        return;
    }
    // The angle is in radians. With y growing downwards a positive one turns counter-clockwise: at
    // a quarter turn the offset (10, 0) becomes (0, -10).
    const float c = std::cos(angle), s = std::sin(angle);
    for (int i = 0; i < 4; ++i) {
        out[2 * i] = x + dx[i] * c + dy[i] * s;
        out[2 * i + 1] = y - dx[i] * s + dy[i] * c;
    }
}

// Takes the edges as offsets from the pivot, already scaled, and lists the corners in the order
// that GraphicsTexture_WriteQuad expects.
void GraphicsTexture_Rect(float out[8], float l, float t, float r, float b, float x, float y, float angle,
                          float threshold)
{
    const float dx[4] = {l, r, r, l}, dy[4] = {t, t, b, b};
    GraphicsTexture_Place(out, dx, dy, x, y, angle, threshold);
}

void GraphicsTexture_Vertex(VertexPosColourTex& v, float x, float y, float z, uint32_t c, float u, float vv)
{
    v.u = u;
    v.v = vv;
    v.colour = c;
    v.x = x;
    v.y = y;
    v.z = z;
}

// The corners TL, TR, BR, BL.
void GraphicsTexture_WriteQuad(VertexPosColourTex* v, const float p[8], float u0, float v0, float u1,
                               float v1, const uint32_t c[4])
{
    // Read once, so the four corners share the current draw depth.
    const float z = GR_Draw_GetDepth();
    GraphicsTexture_Vertex(v[0], p[0], p[1], z, c[0], u0, v0);
    GraphicsTexture_Vertex(v[1], p[2], p[3], z, c[1], u1, v0);
    GraphicsTexture_Vertex(v[2], p[4], p[5], z, c[2], u1, v1);
    GraphicsTexture_Vertex(v[3], p[6], p[7], z, c[3], u0, v1);
}

bool GraphicsTexture_Emit(GPUTexture* t, const float p[8], float u0, float v0, float u1, float v1,
                          const uint32_t c[4])
{
    // The and of the four colours is all ones just when each corner is opaque white; a single
    // tinted or translucent corner clears the flag.
    const bool white = (c[0] & c[1] & c[2] & c[3]) == 0xFFFFFFFFu;
    GraphicsTexture_WriteQuad(GR_D3D_AllocQuad(t, white), p, u0, v0, u1, v1, c);
    return true;
}

// A page item's texture, its crop made at least a texel each way; null when either is gone.
TextureSlot* GraphicsTexture_PageSlot(TPageEntry* e)
{
    if (!e) return nullptr;
    TextureSlot* s = GraphicsTexture_Valid(e->tp);
    if (!s) return nullptr;
    // Written into the page item itself, so the correction lasts beyond this draw.
    if (e->cropWidth == 0) e->cropWidth = 1;
    if (e->cropHeight == 0) e->cropHeight = 1;
    return s;
}

// The whole page item laid on the corners p.
bool GraphicsTexture_EmitPage(const TextureSlot* s, const TPageEntry* e, const float p[8],
                              const uint32_t c[4])
{
    // Texture coordinates span the stored size w by h, while callers lay the corners out by the
    // crop size. An item stored 50 wide with a crop width of 100 is thus stretched to twice its
    // stored width.
    return GraphicsTexture_Emit(s->texture, p, float(e->x) * s->texelWidth, float(e->y) * s->texelHeight,
                                float(e->x + e->w) * s->texelWidth, float(e->y + e->h) * s->texelHeight, c);
}

// Left and top clipping of a part rectangle against the drawn area of a page item.
void GraphicsTexture_ClipPart(const TPageEntry* e, float& left, float& top, float& w, float& h, float& x,
                              float& y, float xs, float ys, float angle)
{
    // The part begins left of the drawn area, so the empty strip is taken off the width and the
    // position moves on by its scaled size. With xOffset 10, left 4, w 20, xs 2 and angle 0, d is
    // 6: w becomes 14, x grows by 12 and left ends at 0.
    if (e->xOffset > left) {
        const float d = float(e->xOffset) - left;
        w -= d;
        x += std::trunc(d * std::cos(angle) * xs);
        y -= std::trunc(d * std::sin(angle) * ys);
        left = 0;
    } else {
        // From here on left counts from the edge of the drawn area: 15 with an xOffset of 10
        // becomes 5.
        left -= float(e->xOffset);
    }
    // The same for the top edge. The width and height may come out zero or negative when the part
    // misses the drawn area.
    if (e->yOffset > top) {
        const float d = float(e->yOffset) - top;
        h -= d;
        x += std::trunc(d * std::sin(angle) * xs);
        y += std::trunc(d * std::cos(angle) * ys);
        top = 0;
    } else {
        top -= float(e->yOffset);
    }
}
}  // namespace

// Gives the lowest free id, or appends a slot when none is free. The slot is not marked as taken
// here: the caller has to set inUse before the next call, or the same id comes back.
int GR_Texture_AllocSlot()
{
    for (size_t i = 0; i < GraphicsTexture_slots.size(); ++i)
        if (!GraphicsTexture_slots[i]->inUse) return int(i);
    GraphicsTexture_slots.push_back(new TextureSlot);
    return int(GraphicsTexture_slots.size() - 1);
}

int GR_Texture_SlotCount()
{
    return int(GraphicsTexture_slots.size());
}

int GR_Texture_CreateFromImage(const uint8_t* image, size_t size, uint8_t flags)
{
    TTextureInfo info;
    // Bit 0 of the flags turns the last argument off; the font variant below passes true in its
    // place.
    GPUTexture* t = GR_D3D_CreateTextureFromImage(image, size, info, (flags & 1) == 0);
    return GraphicsTexture_Fill(t, info.width, info.height);
}

int GR_Texture_CreateFromFontImage(const uint8_t* image, size_t size)
{
    TTextureInfo info;
    GPUTexture* t = GR_D3D_CreateTextureFromImage(image, size, info, true);
    return GraphicsTexture_Fill(t, info.width, info.height);
}

// The byte count decides how the data is read. Exactly four bytes per pixel, such as 131072 for
// 256 x 128, means raw pixels; a different count means an encoded image, which is then decoded.
int GR_Texture_CreateFromPixels(int width, int height, const uint8_t* pixels, size_t byteSize)
{
    if (width <= 0 || height <= 0 || !pixels) return -1;
    if (byteSize == size_t(width) * size_t(height) * 4) {
        TTextureInfo info;
        GPUTexture* t =
            GR_D3D_CreateTextureFromPixels(reinterpret_cast<const uint32_t*>(pixels), width, height, info);
        return GraphicsTexture_Fill(t, width, height);
    }
    // An image file held in memory: the texture keeps its own copy of it.
    auto* copy = static_cast<uint8_t*>(MemoryManager::Alloc(byteSize, __FILE__, __LINE__, false));
    if (!copy) return -1;
    std::memcpy(copy, pixels, byteSize);
    TTextureInfo info;
    GPUTexture* t = GR_D3D_CreateTextureFromImage(copy, byteSize, info, true);
    if (!t) {
        // No texture has taken the copy over, so it has to be released here.
        MemoryManager::Free(copy);
        return -1;
    }
    // From here the copy belongs to the texture.
    t->ownsSource = true;
    return GraphicsTexture_Fill(t, width, height);
}

int GR_Texture_CreateAlphaFromBytes(int width, int height, const uint8_t* alpha)
{
    if (width <= 0 || height <= 0 || !alpha) return -1;
    std::vector<uint32_t> px(size_t(width) * size_t(height));
    // White with the byte as alpha, so that the vertex colour sets the tint.
    for (size_t i = 0; i < px.size(); ++i) px[i] = 0xFFFFFFu | uint32_t(alpha[i]) << 24;
    GPUTexture* t = GR_D3D_CreateTexture(width, height, 0, 0, kTexFormatRGBA8);
    // When the creation failed, id is -1 and the upload accepts the null texture and returns true,
    // so -1 reaches the caller at the end.
    const int id = GraphicsTexture_Fill(t, width, height);
    if (!Texture_UploadPixels(t, width, height, px.data())) {
        GR_Texture_Free(id);
        return -1;
    }
    return id;
}

int GR_Texture_CreateRenderTarget(int width, int height, bool renderTarget, bool secondFlag, int formatType)
{
    uint32_t flags = 0;
    // Depth and the second flag matter for render targets alone; without renderTarget an ordinary
    // texture is made with no flags.
    if (renderTarget) {
        flags = kTexCreateRenderTarget;
        if (g_GR_SurfaceDepth) flags |= kTexCreateDepth;
        if (secondFlag) flags |= kTexCreateNoFlush;
    }
    const int format = formatType == 1 ? 12 : formatType == 2 ? 13 : kTexFormatRGBA8;
    GPUTexture* t = GR_D3D_CreateTexture(width, height, 0, flags, format);
    return GraphicsTexture_Fill(t, width, height);
}

// Wraps a texture made elsewhere. The texel size is then set from the given size instead of the
// texture's own, so the full width and height map to coordinates 0 to 1.
int GR_Texture_CreateFromGPUTexture(GPUTexture* texture, int width, int height)
{
    const int id = GraphicsTexture_Fill(texture, width, height);
    if (id >= 0) {
        TextureSlot* s = GraphicsTexture_slots[size_t(id)];
        s->texelWidth = width > 0 ? 1.0f / float(width) : 0.0f;
        s->texelHeight = height > 0 ? 1.0f / float(height) : 0.0f;
    }
    return id;
}

// The slot record stays in the table, so other ids keep their meaning, and GR_Texture_AllocSlot
// may give this id out again. Freeing an unknown or already freed id does nothing.
void GR_Texture_Free(int id)
{
    TextureSlot* s = GraphicsTexture_Valid(id);
    if (!s) return;
    GR_D3D_FreeTexture(s->texture);
    s->texture = nullptr;
    s->inUse = 0;
}

// Releases the GPU textures along with the records, so it needs a device that still exists. All
// ids and slot pointers are void afterwards.
void GR_Texture_FreeAll()
{
    for (TextureSlot* s : GraphicsTexture_slots) {
        if (s->inUse && s->texture) GR_D3D_FreeTexture(s->texture);
        delete s;
    }
    GraphicsTexture_slots.clear();
    GraphicsTexture_slots.shrink_to_fit();
}

// Forgets the slots without freeing their GPU textures, for when those went with the old device.
// The raised generation tells holders, such as the default font, not to use or free their old ids.
void GR_Texture_ClearTable()
{
    for (TextureSlot* s : GraphicsTexture_slots) delete s;
    GraphicsTexture_slots.clear();
    ++GraphicsTexture_generation;
}

uint32_t GR_Texture_TableGeneration()
{
    return GraphicsTexture_generation;
}

bool GR_Texture_Exists(int id)
{
    return GraphicsTexture_Valid(id) != nullptr;
}
TextureSlot* GR_Texture_GetSlot(int id)
{
    return GraphicsTexture_Valid(id);
}

GPUTexture* GR_Texture_GetGPUTexture(int id)
{
    TextureSlot* s = GraphicsTexture_Valid(id);
    return s ? s->texture : nullptr;
}

// The share of the GPU texture's width that the image covers: 100 / 128 for an image 100 wide in a
// texture 128 wide, and 1 for an unknown id.
float GR_Texture_GetUVWidth(int id)
{
    TextureSlot* s = GraphicsTexture_Valid(id);
    return s ? float(s->width) * s->texelWidth : 1.0f;
}

float GR_Texture_GetUVHeight(int id)
{
    TextureSlot* s = GraphicsTexture_Valid(id);
    return s ? float(s->height) * s->texelHeight : 1.0f;
}

// Does no loading; it just checks the id and gives its slot.
TextureSlot* GR_Texture_Preload(int id)
{
    return GraphicsTexture_Valid(id);
}
void GR_Texture_SetPriority(int, float) {}
int GR_Texture_FlushAll(bool all)
{
    return GR_D3D_FlushAllTextures(all);
}

bool GR_Texture_Draw(int id, float xo, float yo, float x, float y, float xs, float ys, float angle,
                     uint32_t colour, float alpha)
{
    TextureSlot* s = GraphicsTexture_Valid(id);
    if (!s) return false;
    // A slot without a size is drawn as 8 x 8, and a texel size of 0.125 makes that span the whole
    // texture. The values are stored, so later draws and size queries see them too.
    if (s->width == 0 || s->height == 0) {
        s->width = s->height = 8;
        s->texelWidth = s->texelHeight = 0.125f;
    }
    const float w = s->width, h = s->height;
    float p[8];
    // The origin (xo, yo) is in image pixels and lands on (x, y), which is also the centre of the
    // turn. An image 32 wide with xo 16 and xs 2 reaches from x - 32 to x + 32.
    GraphicsTexture_Rect(p, -xo * xs, -yo * ys, (w - xo) * xs, (h - yo) * ys, x, y, angle, 0.001f);
    const uint32_t c = GraphicsTexture_WithAlpha(colour, GraphicsTexture_AlphaCut(alpha));
    const uint32_t cs[4] = {c, c, c, c};
    return GraphicsTexture_Emit(s->texture, p, 0, 0, w * s->texelWidth, h * s->texelHeight, cs);
}

bool GR_TPage_Draw(TPageEntry* e, float xo, float yo, float x, float y, float xs, float ys, float angle,
                   uint32_t colour, float alpha)
{
    const TextureSlot* s = GraphicsTexture_PageSlot(e);
    if (!s) return false;
    // The item's offsets place its trimmed image within the full frame, and the origin is measured
    // in that frame. With xOffset 4, xo 10, crop width 20 and xs 1 the edges lie at -6 and 14.
    const float l = (float(e->xOffset) - xo) * xs, t = (float(e->yOffset) - yo) * ys;
    const float r = (float(e->xOffset) - xo + float(e->cropWidth)) * xs;
    const float b = (float(e->yOffset) - yo + float(e->cropHeight)) * ys;
    float p[8];
    GraphicsTexture_Rect(p, l, t, r, b, x, y, angle, 0.001f);
    return GraphicsTexture_EmitPage(s, e, p, GR_Colour_GetQuadColours(colour, alpha));
}

bool GR_TPage_DrawPlain(TPageEntry* e, float xo, float yo, float x, float y, float alpha)
{
    const TextureSlot* s = GraphicsTexture_PageSlot(e);
    if (!s) return false;
    // GR_TPage_Draw's corners with both scales 1 (a product with 1 is its factor) and no turn.
    const float l = float(e->xOffset) - xo, t = float(e->yOffset) - yo;
    const float r = float(e->xOffset) - xo + float(e->cropWidth);
    const float b = float(e->yOffset) - yo + float(e->cropHeight);
    const float p[8] = {x + l, y + t, x + r, y + t, x + r, y + b, x + l, y + b};
    return GraphicsTexture_EmitPage(s, e, p, GR_Colour_GetQuadColours(0xFFFFFFu, alpha));
}

// Draws a rectangle of the texture with its top left corner on (x, y), which is also the point it
// turns around. The rectangle is not clipped to the image.
bool GR_Texture_DrawPart(int id, float left, float top, float w, float h, float x, float y, float xs,
                         float ys, float angle, uint32_t colour, float alpha)
{
    TextureSlot* s = GraphicsTexture_Valid(id);
    if (!s) return false;
    float p[8];
    GraphicsTexture_Rect(p, 0, 0, w * xs, h * ys, x, y, angle, 0.001f);
    const uint32_t c = GraphicsTexture_WithAlpha(colour, GraphicsTexture_AlphaCut(alpha));
    const uint32_t cs[4] = {c, c, c, c};
    return GraphicsTexture_Emit(s->texture, p, left * s->texelWidth, top * s->texelHeight,
                                (left + w) * s->texelWidth, (top + h) * s->texelHeight, cs);
}

bool GR_TPage_DrawPart(TPageEntry* e, float left, float top, float w, float h, float x, float y, float xs,
                       float ys, float angle, uint32_t colour, float alpha)
{
    if (!e) return false;
    TextureSlot* s = GraphicsTexture_Valid(e->tp);
    if (!s) return false;
    // Must come before the right and bottom tests, which need left and top counted from the drawn
    // area.
    GraphicsTexture_ClipPart(e, left, top, w, h, x, y, xs, ys, angle);
    if (left + w > float(e->cropWidth)) w = float(e->cropWidth) - left;
    if (top + h > float(e->cropHeight)) h = float(e->cropHeight) - top;
    // A part lying wholly in the trimmed border leaves nothing to draw, which counts as success.
    if (w <= 0 || h <= 0) return true;
    // Converts crop units to stored texels. With w 50 and a crop width of 100 the ratio is 0.5, so
    // a left of 20 starts 10 texels into the item.
    const float rx = e->cropWidth ? float(e->w) / float(e->cropWidth) : 1.0f;
    const float ry = e->cropHeight ? float(e->h) / float(e->cropHeight) : 1.0f;
    float p[8];
    GraphicsTexture_Rect(p, 0, 0, w * xs, h * ys, x, y, angle, 0.001f);
    return GraphicsTexture_Emit(
        s->texture, p, (float(e->x) + rx * left) * s->texelWidth, (float(e->y) + ry * top) * s->texelHeight,
        (float(e->x) + rx * left + rx * w) * s->texelWidth,
        (float(e->y) + ry * top + ry * h) * s->texelHeight, GR_Colour_GetQuadColours(colour, alpha));
}

// One colour per corner in the order top left, top right, bottom right, bottom left, all with the
// same alpha. The turn threshold is ten times smaller than in GR_Texture_DrawPart, so finer angles
// still rotate the quad.
bool GR_Texture_DrawGeneral(int id, float left, float top, float w, float h, float x, float y, float xs,
                            float ys, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                            float alpha)
{
    TextureSlot* s = GraphicsTexture_Valid(id);
    if (!s) return false;
    float p[8];
    GraphicsTexture_Rect(p, 0, 0, w * xs, h * ys, x, y, angle, 0.0001f);
    const uint8_t a = GraphicsTexture_AlphaCut(alpha);
    const uint32_t cs[4] = {GraphicsTexture_WithAlpha(c1, a), GraphicsTexture_WithAlpha(c2, a),
                            GraphicsTexture_WithAlpha(c3, a), GraphicsTexture_WithAlpha(c4, a)};
    return GraphicsTexture_Emit(s->texture, p, left * s->texelWidth, top * s->texelHeight,
                                (left + w) * s->texelWidth, (top + h) * s->texelHeight, cs);
}

bool GR_TPage_DrawGeneral(TPageEntry* e, float left, float top, float w, float h, float x, float y, float xs,
                          float ys, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                          float alpha)
{
    if (!e) return false;
    TextureSlot* s = GraphicsTexture_Valid(e->tp);
    if (!s) return false;
    GraphicsTexture_ClipPart(e, left, top, w, h, x, y, xs, ys, angle);
    const float wc = w < float(e->cropWidth) ? w : float(e->cropWidth);
    const float hc = h < float(e->cropHeight) ? h : float(e->cropHeight);
    float p[8];
    GraphicsTexture_Rect(p, 0, 0, wc * xs, hc * ys, x, y, angle, 0.0001f);
    // Rounded here, while GR_Texture_DrawGeneral cuts: alpha 0.5 is 128 for a page item and 127
    // for a plain texture.
    const uint8_t a = GraphicsTexture_AlphaRound(alpha);
    const uint32_t cs[4] = {GraphicsTexture_WithAlpha(c1, a), GraphicsTexture_WithAlpha(c2, a),
                            GraphicsTexture_WithAlpha(c3, a), GraphicsTexture_WithAlpha(c4, a)};
    return GR_Texture_EmitQuad(
        s->texture, p, (float(e->x) + left) * s->texelWidth, (float(e->y) + top) * s->texelHeight,
        (float(e->x) + left + wc) * s->texelWidth, (float(e->y) + top + hc) * s->texelHeight, cs);
}

// Stretches the whole item over four free corners, given clockwise from the top left on an
// unturned quad. Offsets and crop size play no part.
bool GR_TPage_DrawPos(TPageEntry* e, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                      float y4, uint32_t colour, float alpha)
{
    if (!e) return false;
    TextureSlot* s = GraphicsTexture_Valid(e->tp);
    if (!s) return false;
    const float p[8] = {x1, y1, x2, y2, x3, y3, x4, y4};
    return GraphicsTexture_EmitPage(s, e, p, GR_Colour_GetQuadColours(colour, alpha));
}

// Draws at the image's own size, untinted, with the current draw alpha; (x, y) is the top left
// corner.
bool GR_Texture_DrawSimple(int id, float x, float y)
{
    TextureSlot* s = GraphicsTexture_Valid(id);
    if (!s) return false;
    const float p[8] = {x, y, x + s->width, y, x + s->width, y + s->height, x, y + s->height};
    return GraphicsTexture_Emit(s->texture, p, 0, 0, float(s->width) * s->texelWidth,
                                float(s->height) * s->texelHeight,
                                GR_Colour_GetQuadColours(0xFFFFFFu, GR_Draw_GetAlpha()));
}

bool GR_TPage_DrawSimple(TPageEntry* e, float x, float y)
{
    const TextureSlot* s = GraphicsTexture_PageSlot(e);
    if (!s) return false;
    // (x, y) is the corner of the full frame, so the trimmed image begins at its offsets: x 100
    // with xOffset 4 and crop width 20 covers 104 to 124.
    const float l = x + e->xOffset, t = y + e->yOffset, r = l + e->cropWidth, b = t + e->cropHeight;
    const float p[8] = {l, t, r, t, r, b, l, b};
    return GraphicsTexture_EmitPage(s, e, p, GR_Colour_GetQuadColours(0xFFFFFFu, GR_Draw_GetAlpha()));
}

// For callers that hold a GPU texture instead of an id. Corners, coordinates and colours are used
// as given, alpha included.
bool GR_Texture_EmitQuad(GPUTexture* texture, const float corners[8], float u0, float v0, float u1, float v1,
                         const uint32_t colours[4])
{
    return GraphicsTexture_Emit(texture, corners, u0, v0, u1, v1, colours);
}

bool Texture_UploadPixels(GPUTexture* t, int width, int height, const uint32_t* pixels)
{
    // Missing or empty input counts as nothing to do and reports success.
    if (!t || !pixels || t->width <= 0 || t->height <= 0 || width <= 0 || height <= 0) return true;
    if (t->format != kTexFormatRGB565 && t->pixels) {
        // The copy is limited to the smaller size each way, so a larger source is cut off at the
        // right and bottom.
        const int rows = height < t->height ? height : t->height, cols = width < t->width ? width : t->width;
        const size_t tw = size_t(t->width);
        for (int y = 0; y < rows; ++y) {
            std::memcpy(t->pixels + size_t(y) * tw, pixels + size_t(y) * size_t(width), size_t(cols) * 4);
            // If the image is narrower than the texture, its last pixel is repeated one column
            // further, so that linear filtering at the edge blends with the same colour instead of
            // old contents. For 100 in 128, column 100 repeats column 99.
            if (width < t->width)
                t->pixels[size_t(y) * tw + size_t(width)] =
                    pixels[size_t(y) * size_t(width) + size_t(width - 1)];
        }
        // Likewise the last row is repeated once below the image, and when both sides have room
        // the corner takes the image's very last pixel.
        if (height < t->height) {
            std::memcpy(t->pixels + size_t(height) * tw, pixels + size_t(height - 1) * size_t(width),
                        size_t(cols) * 4);
            if (width < t->width)
                t->pixels[size_t(height) * tw + size_t(width)] = pixels[size_t(height) * size_t(width) - 1];
        }
    }
    // Sends the whole texture, since the repeated edge lies outside the image's own rectangle.
    if (t->record && t->pixels) GR_D3D_UpdateTextureRegion(t, 0, 0, t->width, t->height);
    return true;
}
