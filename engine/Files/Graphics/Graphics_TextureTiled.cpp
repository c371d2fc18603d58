#include "Files/Graphics/Graphics_Texture.h"

#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Graphics_API/Graphics_API.h"
#include "Files/Graphics_API/Graphics_View.h"
#include "Files/Graphics_API/VertexBuilderM.h"
#include "Files/Math/Math_Convert.h"

#include <cmath>

namespace {
// Tiles one call may draw: far more than any screen shows, so a region set far out or made
// huge by a script, with a tiny tile, is refused instead of being drawn without end.
constexpr int64_t kTextureTiled_MaxTiles = int64_t(1) << 22;

// First tile position: the pixel-rounded start, moved back to the first tile that reaches
// the region's start edge. In double, so a region far beyond the int range cannot overflow it.
double TextureTiled_Start(float pos, int step, bool tile, float regionStart)
{
    double p = Math_RoundToInt32(pos);
    if (!tile) return p;
    p = std::fmod(p, double(step));
    if (p > 0) p -= step;
    // Straight to the last tile that still reaches the start edge, not one tile at a time.
    const double behind = std::ceil((double(regionStart) - step - p) / step);
    if (behind > 0) p += behind * step;
    return p;
}

// The tiles from start that begin before end (one at most without tiling); -1 past the limit.
int64_t TextureTiled_Count(double start, int step, bool tile, double end)
{
    if (!(start < end)) return 0;
    if (!tile) return 1;
    const double n = std::ceil((end - start) / step);
    return n > double(kTextureTiled_MaxTiles) ? -1 : int64_t(n);
}

void TextureTiled_Vertex(VertexPosColourTex& v, float x, float y, float z, uint32_t c, float u, float vv)
{
    v.u = u;
    v.v = vv;
    v.colour = c;
    v.x = x;
    v.y = y;
    v.z = z;
}
}  // namespace

bool GR_Texture_DrawTiled(int id, float xo, float yo, float x, float y, float xs, float ys, bool tileX,
                          bool tileY, float regionLeft, float regionTop, float regionWidth,
                          float regionHeight, uint32_t colour, float alpha)
{
    TextureSlot* s = GR_Texture_GetSlot(id);
    if (!s) return false;
    const float w = s->width, h = s->height;
    // Scales come from rooms and scripts: NaN gives no step (nothing drawn), huge ones saturate.
    const int stepX = Math_TruncToInt32(w * xs), stepY = Math_TruncToInt32(h * ys);
    if (stepX <= 0 || stepY <= 0) return false;
    const double x0 = TextureTiled_Start(x, stepX, tileX, regionLeft);
    const double y0 = TextureTiled_Start(y, stepY, tileY, regionTop);
    const int64_t cols = TextureTiled_Count(x0, stepX, tileX, double(regionLeft + regionWidth));
    const int64_t rows = TextureTiled_Count(y0, stepY, tileY, double(regionTop + regionHeight));
    if (cols == 0 || rows == 0) return true;
    if (cols < 0 || rows < 0 || cols * rows > kTextureTiled_MaxTiles) return false;
    float a = alpha * 255.0f;
    a = a < 0 ? 0 : a > 255 ? 255 : a;
    const uint32_t c = (colour & 0xFFFFFFu) | uint32_t(std::nearbyint(a)) << 24;
    const float z = GR_Draw_GetDepth();
    const float u1 = w * s->texelWidth, v1 = h * s->texelHeight;
    for (int64_t i = 0; i < cols; ++i) {
        const float X = float(x0 + double(i) * stepX);
        for (int64_t j = 0; j < rows; ++j) {
            const float Y = float(y0 + double(j) * stepY);
            const float l = X - xo * xs, t = Y - yo * ys, r = X + w * xs - xo * xs;
            const float b = Y + h * ys - yo * ys;
            auto* v = static_cast<VertexPosColourTex*>(
                GR_D3D_AllocVerts(kPrimTriangleFan, s->texture, kVertexFormatPosColourTex, 4));
            TextureTiled_Vertex(v[0], l, t, z, c, 0, 0);
            TextureTiled_Vertex(v[1], r, t, z, c, u1, 0);
            TextureTiled_Vertex(v[2], r, b, z, c, u1, v1);
            TextureTiled_Vertex(v[3], l, b, z, c, 0, v1);
        }
    }
    return true;
}

bool GR_TPage_DrawTiled(TPageEntry* e, float xo, float yo, float x, float y, float xs, float ys, bool tileX,
                        bool tileY, float, float, float, float, uint32_t colour, float alpha)
{
    if (!e || xs < 0.0001f || ys < 0.0001f) return false;
    TextureSlot* s = GR_Texture_GetSlot(e->tp);
    if (!s) return false;
    // Cameras are not 2D-only yet, so version-2 projects take the single-quad path only when
    // neither tile flag is set.
    if (!tileX && !tileY) return GR_TPage_Draw(e, xo, yo, x, y, xs, ys, 0.0f, colour, alpha);
    const TViewBounds& vb = GR_GetViewBounds();
    const float L = float(vb.left), T = float(vb.top), R = float(vb.right), B = float(vb.bottom);
    const float BW = float(e->originalWidth) * xs, BH = float(e->originalHeight) * ys;
    if (BW <= 0 || BH <= 0) return false;
    float sx = x, spanX = BW, sy = y, spanY = BH;
    if (tileX) {
        sx = std::fmod(x - L, BW) + L - BW;
        spanX = ((R - L + BW - 1) / BW + 2) * BW;
    }
    if (tileY) {
        sy = std::fmod(y - T, BH) + T - BH;
        spanY = ((B - T + BH - 1) / BH + 2) * BH;
    }
    const int cols = Math_TruncToInt32(spanX / BW), rows = Math_TruncToInt32(spanY / BH);
    if (cols <= 0 || rows <= 0) return true;
    if (int64_t(cols) * rows > kTextureTiled_MaxTiles) return false;
    const uint32_t* cc = GR_Colour_GetQuadColours(colour, alpha);
    const uint32_t c0 = cc[0], c1 = cc[1], c2 = cc[2], c3 = cc[3];
    const float z = GR_Draw_GetDepth();
    const float u0 = float(e->x) * s->texelWidth, v0 = float(e->y) * s->texelHeight;
    const float u1 = float(e->x + e->w) * s->texelWidth, v1 = float(e->y + e->h) * s->texelHeight;
    const float tw = float(e->cropWidth) * xs, th = float(e->cropHeight) * ys;
    const long total = long(cols) * long(rows);
    long done = 0;
    while (done < total) {
        long piece = (total - done) * 6;
        if (piece > GR_D3D_GetMaxBatchVerts()) piece = GR_D3D_GetMaxBatchVerts();
        if (piece > 6) piece -= piece % 6;
        auto* v = static_cast<VertexPosColourTex*>(
            GR_D3D_AllocVerts(kPrimTriangleList, s->texture, kVertexFormatPosColourTex, int(piece)));
        for (long k = 0; k < piece / 6; ++k, ++done) {
            const long j = done % cols, i = done / cols;
            const float l = sx + float(j) * BW + float(e->xOffset) * xs,
                        t = sy + float(i) * BH + float(e->yOffset) * ys;
            VertexPosColourTex* q = v + k * 6;
            TextureTiled_Vertex(q[0], l, t + th, z, c0, u0, v1);
            TextureTiled_Vertex(q[1], l, t, z, c1, u0, v0);
            TextureTiled_Vertex(q[2], l + tw, t, z, c2, u1, v0);
            q[3] = q[2];
            TextureTiled_Vertex(q[4], l + tw, t + th, z, c3, u1, v1);
            q[5] = q[0];
        }
    }
    return true;
}
