/*
 * Moves blocks of 32-bit pixels between GPU textures and memory, and draws one surface into
 * another. Reads of a texture, the screen or a single pixel end in GR_D3D_ReadTextureRegion, which
 * clips, reads the inside part and lays it into a zeroed block of the size asked for. Writes share
 * the same clip. The pending batch is flushed first, so that drawing queued earlier is in the
 * pixels.
 */
#include "Files/Graphics_API/Graphics_ReadBackM.h"

#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/Graphics_API.h"
#include "Files/Graphics_API/Graphics_View.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Files/Graphics_API/VertexBuilderM.h"
#include "os/Gpu.h"

#include <algorithm>
#include <cstring>

namespace {
struct ReadBack_Clip
{
    int x0, y0, x1, y1;  // inside the texture
};

// The far edges are added in 64 bits, so a large x plus width cannot overflow before it is cut to
// the texture. With a texture 64 wide and width 10, x = -3 gives 0 to 7 and x = 60 gives 60 to 64.
// On false nothing overlaps and c may be inverted.
bool ReadBack_ClipTo(int texWidth, int texHeight, int x, int y, int width, int height, ReadBack_Clip& c)
{
    c.x0 = std::max(x, 0);
    c.y0 = std::max(y, 0);
    c.x1 = int(std::min<int64_t>(int64_t(x) + width, texWidth));
    c.y1 = int(std::min<int64_t>(int64_t(y) + height, texHeight));
    return c.x1 > c.x0 && c.y1 > c.y0;
}
}  // namespace

bool GR_D3D_ReadTextureRegion(GPUTexture* t, int x, int y, int width, int height, TPixelBlock& out)
{
    out = TPixelBlock();
    IGpu* gpu = GR_D3D_Device();
    if (!gpu || !t || width <= 0 || height <= 0) return false;
    GR_D3D_FlushBatch();
    GR_D3D_EnsureTexture(t, true, -1);
    if (!t->record) return false;
    ReadBack_Clip c;
    if (!ReadBack_ClipTo(t->record->desc.width, t->record->desc.height, x, y, width, height, c)) return false;
    const int w = c.x1 - c.x0, h = c.y1 - c.y0;
    std::vector<uint32_t> inside(size_t(w) * size_t(h));
    if (!gpu->ReadPixels(t->record->texture, c.x0, c.y0, w, h, inside.data())) return false;
    out.width = width;
    out.height = height;
    out.pixels.assign(size_t(width) * size_t(height), 0);
    // Rows were read w pixels long but land width pixels apart. With x = -3 the clip starts at 0,
    // so a row goes in at column 3 and columns 0 to 2 keep their zeros.
    for (int row = 0; row < h; ++row)
        std::memcpy(&out.pixels[size_t(c.y0 - y + row) * size_t(width) + size_t(c.x0 - x)],
                    &inside[size_t(row) * size_t(w)], size_t(w) * 4);
    return true;
}

bool GR_D3D_GetTexturePixels(GPUTexture* t, int x, int y, int width, int height, TPixelBlock& out)
{
    return GR_D3D_ReadTextureRegion(t, x, y, width, height, out);
}

bool GR_D3D_ReadScreenRegion(int x, int y, int width, int height, TPixelBlock& out)
{
    GR_D3D_FlushBatch();
    return GR_D3D_ReadTextureRegion(GR_D3D_GetScreenTexture(), x, y, width, height, out);
}

void GR_D3D_WriteTextureRegion(const uint32_t* pixels, GPUTexture* t, int x, int y, int width, int height)
{
    IGpu* gpu = GR_D3D_Device();
    if (!gpu || !t || !pixels || width <= 0 || height <= 0) return;
    GR_D3D_FlushBatch();
    GR_D3D_EnsureTexture(t, true, -1);
    if (!t->record) return;
    ReadBack_Clip c;
    if (!ReadBack_ClipTo(t->record->desc.width, t->record->desc.height, x, y, width, height, c)) return;
    const int w = c.x1 - c.x0;
    // An equal size means the clip cut nothing, so one upload can take the packed source as it is.
    if (w == width && c.y1 - c.y0 == height) {
        gpu->UploadTexture(t->record->texture, 0, x, y, width, height, pixels);
        return;
    }
    // Clipped rows are shorter than the spacing of the source rows, so they go up one at a time;
    // with x = -3 each starts 3 pixels into its source row.
    for (int row = c.y0; row < c.y1; ++row)
        gpu->UploadTexture(t->record->texture, 0, c.x0, row, w, 1,
                           pixels + size_t(row - y) * size_t(width) + size_t(c.x0 - x));
}

void GR_D3D_CopySurfaceRegion(int destination, int x, int y, int source, int sourceX, int sourceY, int width,
                              int height)
{
    const int dw = GR_Surface_GetWidth(destination), dh = GR_Surface_GetHeight(destination);
    const int sw = GR_Surface_GetWidth(source), sh = GR_Surface_GetHeight(source);
    const int texture = GR_Surface_GetTexture(source);
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0 || texture < 0) return;
    GR_D3D_FlushBatch();
    Matrix saved[3];
    for (int i = 0; i < 3; ++i) GR_D3D_GetMatrix(i, saved[i]);
    int vx, vy, vw, vh;
    GR_D3D_GetViewport(vx, vy, vw, vh);
    // A copy, since GR_GetViewArea returns a reference to the record that the next call
    // overwrites.
    const TViewArea area = GR_GetViewArea();
    GR_SetViewArea(0, 0, float(dw), float(dh), 0);
    const float corners[8] = {float(x),         float(y),          float(x + width), float(y),
                              float(x + width), float(y + height), float(x),         float(y + height)};
    const uint32_t white[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    GR_Texture_EmitQuad(GR_Texture_GetGPUTexture(texture), corners, float(sourceX) / float(sw),
                        float(sourceY) / float(sh), float(sourceX + width) / float(sw),
                        float(sourceY + height) / float(sh), white);
    GR_D3D_FlushBatch();
    // The view area goes back first because setting it builds a new view and projection; the saved
    // matrices, which need not come from a view area, then replace those.
    GR_SetViewArea(area.x, area.y, area.w, area.h, area.angle);
    GR_D3D_SetMatrices(&saved[kMatrixWorld], &saved[kMatrixView], &saved[kMatrixProjection]);
    GR_D3D_SetViewportRect(vx, vy, vw, vh);
}

bool GR_D3D_ScreenToBitmap(int x, int y, int width, int height, TPixelBlock& out)
{
    out = TPixelBlock();
    x = std::max(x, 0);
    y = std::max(y, 0);
    const TViewBounds& b = GR_GetViewBounds();
    width = std::min(width, int(b.right - b.left));
    height = std::min(height, int(b.bottom - b.top));
    if (width < 1 || height < 1) return false;
    return GR_D3D_ReadScreenRegion(x, y, width, height, out);
}

uint32_t GR_D3D_GetScreenPixel(int x, int y)
{
    TPixelBlock px;
    // A failed read leaves px empty, so pixels[0] exists only on success.
    return GR_D3D_ReadScreenRegion(x, y, 1, 1, px) ? px.pixels[0] : 0;
}

void PixelBlock_Paste(TPixelBlock& block, int x, int y, int cellWidth, int cellHeight, const uint32_t* pixels,
                      int width, int height)
{
    if (!pixels || x < 0 || y < 0) return;
    // The smallest of cell, image and room left wins: a 16-wide image in a 32-wide cell at x = 90
    // of a 100-wide block copies 10 columns.
    const int columns = std::min({cellWidth, width, block.width - x});
    const int rows = std::min({cellHeight, height, block.height - y});
    // columns is negative when x lies past the block; the test keeps it from becoming a huge
    // size_t in the copy.
    for (int row = 0; row < rows && columns > 0; ++row)
        std::memcpy(&block.pixels[size_t(y + row) * size_t(block.width) + size_t(x)],
                    pixels + size_t(row) * size_t(width), size_t(columns) * 4);
}
