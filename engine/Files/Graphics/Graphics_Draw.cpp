/*
 * Draws the basic shapes, user-built primitives and screen clears by writing vertices straight
 * into the device's batch. A shared state holds the current colour, whose top byte normally
 * mirrors the draw alpha, and the circle tables. Plain shapes use that colour as it stands, while
 * the variants with colour arguments put the draw alpha on top of their own. Custom primitives
 * collect in a separate builder: begin resets it and resolves the texture, the vertex calls
 * append, and end submits. A shape whose vertex allocation fails is simply not drawn.
 */
#include "Files/Graphics/Graphics_Draw.h"

#include "Files/Code/Code_Error.h"
#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_TextureGroup.h"
#include "Files/Graphics/Graphics_TextureHandle.h"
#include "Files/Graphics_API/Graphics_API.h"
#include "Files/Graphics_API/Graphics_View.h"
#include "Files/Graphics_API/VertexBuilderM.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Set together with the alpha byte in GR_Draw_SetAlpha, as that byte over 255, so the two agree.
float g_drawAlpha = 1.0f;

namespace {
// Vertex positions of the shapes are moved by one pixel on both axes (not half a pixel).
constexpr float kDrawOffset = 1.0f;
// Also sizes the sine and cosine tables, which need one entry more than the precision.
constexpr int kDrawMaxPrecision = 64;

// Fills p + 1 entries, the last one a full turn, so that an outline closes and segment i can read
// entry i + 1 without wrapping. With p 24, entry 6 is a quarter turn.
void GraphicsDraw_BuildTables(int p, float* cosTable, float* sinTable)
{
    for (int i = 0; i <= p; ++i) {
        const float a = float(2 * i) * 3.1415927f / float(p);
        cosTable[i] = float(std::cos(double(a)));
        sinTable[i] = float(std::sin(double(a)));
    }
}

// The tables exist before any game code runs: the precision starts at 24.
struct TGraphicsDrawState
{
    // Member initialisers run before this body, so precision is already 24 and the tables are
    // zeroed when they are filled.
    TGraphicsDrawState() { GraphicsDraw_BuildTables(precision, cosTable, sinTable); }
    uint32_t colour = 0xFFFFFFFFu;
    int32_t alpha = 255;
    int precision = 24;
    float cosTable[kDrawMaxPrecision + 1] = {};
    float sinTable[kDrawMaxPrecision + 1] = {};
};
TGraphicsDrawState GraphicsDraw_state;

// The primitive being collected between begin and end. entry is set only for a page-entry texture,
// and the page size is in texels, used to turn texture coordinates local to the entry into page
// coordinates.
struct TGraphicsDrawBuilder
{
    int kind = 0;
    int count = 0;
    int textureId = -1;
    TPageEntry* entry = nullptr;
    float pageWidth = 1.0f, pageHeight = 1.0f;
    VertexPosColourTex verts[kDrawPrimitiveMaxVerts] = {};
};
TGraphicsDrawBuilder GraphicsDraw_builder;

// Replaces whatever the colour has in its top byte with the current draw alpha.
uint32_t GraphicsDraw_WithDrawAlpha(uint32_t colour)
{
    return (colour & 0xFFFFFFu) | uint32_t(GraphicsDraw_state.alpha) << 24;
}

GPUTexture* GraphicsDraw_White()
{
    return GR_D3D_GetWhiteTexture();
}

// The format passed here must match the struct cast to, or the batch would read the vertices with
// the wrong layout. Callers check for null before writing.
VertexPosColour* GraphicsDraw_Alloc16(int primitive, int count)
{
    return static_cast<VertexPosColour*>(
        GR_D3D_AllocVerts(primitive, GraphicsDraw_White(), kVertexFormatPosColour, count));
}
VertexPosColourTex* GraphicsDraw_Alloc24(int primitive, int count)
{
    return static_cast<VertexPosColourTex*>(
        GR_D3D_AllocVerts(primitive, GraphicsDraw_White(), kVertexFormatPosColourTex, count));
}

void GraphicsDraw_Set(VertexPosColour& v, float x, float y, uint32_t c)
{
    v.x = x;
    v.y = y;
    v.z = GR_Draw_GetDepth();
    v.colour = c;
}
void GraphicsDraw_Set(VertexPosColourTex& v, float x, float y, uint32_t c)
{
    v.u = v.v = 0.0f;
    v.x = x;
    v.y = y;
    v.z = GR_Draw_GetDepth();
    v.colour = c;
}

// Widens the line by half the width to both sides along its perpendicular. From (0, 0) to (10, 0)
// with width 4, dx is 0 and dy is 2, so the corners lie at y 2 and -2 before the pixel offset. A
// line of zero length has no direction and is dropped, which also avoids dividing by zero.
void GraphicsDraw_ThickLine(float x1, float y1, float x2, float y2, float width, uint32_t c1, uint32_t c2)
{
    const float len = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
    if (len == 0.0f) return;
    const float h = width * 0.5f;
    const float dx = (y2 - y1) * h / len, dy = (x2 - x1) * h / len;
    // The quad's fan (0, 1, 2), (0, 2, 3) goes to the batch as those two triangles of a list, so
    // that consecutive lines share one draw instead of breaking the batch after each fan.
    VertexPosColour* v = GraphicsDraw_Alloc16(kPrimTriangleList, 6);
    if (!v) return;
    const float o = kDrawOffset;
    GraphicsDraw_Set(v[0], x1 - dx + o, y1 + dy + o, c1);
    GraphicsDraw_Set(v[1], x2 - dx + o, y2 + dy + o, c2);
    GraphicsDraw_Set(v[2], x2 + dx + o, y2 - dy + o, c2);
    v[3] = v[0];
    v[4] = v[2];
    GraphicsDraw_Set(v[5], x1 + dx + o, y1 - dy + o, c1);
}

// The outline is a line strip, so it takes a fourth vertex that repeats the first to close it.
void GraphicsDraw_Triangle(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t c1,
                           uint32_t c2, uint32_t c3, bool outline)
{
    const float o = kDrawOffset;
    VertexPosColourTex* v =
        GraphicsDraw_Alloc24(outline ? kPrimLineStrip : kPrimTriangleList, outline ? 4 : 3);
    if (!v) return;
    GraphicsDraw_Set(v[0], x1 + o, y1 + o, c1);
    GraphicsDraw_Set(v[1], x2 + o, y2 + o, c2);
    GraphicsDraw_Set(v[2], x3 + o, y3 + o, c3);
    if (outline) GraphicsDraw_Set(v[3], x1 + o, y1 + o, c1);
}

// Takes the bounding box; the absolute values let its corners come in either order. With precision
// 24 the outline takes 25 strip vertices and the fill 72, as 24 separate triangles around the
// centre.
void GraphicsDraw_Ellipse(float x1, float y1, float x2, float y2, uint32_t centre, uint32_t edge,
                          bool outline)
{
    const TGraphicsDrawState& s = GraphicsDraw_state;
    const float X1 = x1 + kDrawOffset, X2 = x2 + kDrawOffset, Y1 = y1 + kDrawOffset, Y2 = y2 + kDrawOffset;
    const float cx = (X1 + X2) * 0.5f, cy = (Y1 + Y2) * 0.5f;
    const float rx = std::fabs(X1 - X2) * 0.5f, ry = std::fabs(Y1 - Y2) * 0.5f;
    const int p = s.precision;
    if (outline) {
        VertexPosColour* v = GraphicsDraw_Alloc16(kPrimLineStrip, p + 1);
        if (!v) return;
        for (int i = 0; i <= p; ++i)
            GraphicsDraw_Set(v[i], s.cosTable[i] * rx + cx, s.sinTable[i] * ry + cy, edge);
        return;
    }
    VertexPosColour* v = GraphicsDraw_Alloc16(kPrimTriangleList, 3 * p);
    if (!v) return;
    for (int i = 0; i < p; ++i) {
        GraphicsDraw_Set(v[3 * i], cx, cy, centre);
        GraphicsDraw_Set(v[3 * i + 1], s.cosTable[i] * rx + cx, s.sinTable[i] * ry + cy, edge);
        GraphicsDraw_Set(v[3 * i + 2], s.cosTable[i + 1] * rx + cx, s.sinTable[i + 1] * ry + cy, edge);
    }
}

// rx and ry are the full width and height of the corner ellipse, not radii: they are halved where
// the arcs are placed, and capped at the size of the box so that opposite corners cannot overlap.
void GraphicsDraw_RoundRect(float x1, float y1, float x2, float y2, float rx, float ry, uint32_t centre,
                            uint32_t edge, bool outline)
{
    const float lx = std::min(x1, x2), ly = std::min(y1, y2);
    float hx = std::max(x1, x2), hy = std::max(y1, y2);
    // A far edge on a whole coordinate is nudged by 0.01, so it does not lie exactly on a pixel
    // boundary.
    if (hx == std::floor(hx)) hx += 0.01f;
    if (hy == std::floor(hy)) hy += 0.01f;
    const TGraphicsDrawState& s = GraphicsDraw_state;
    const float X1 = lx + kDrawOffset, X2 = hx + kDrawOffset, Y1 = ly + kDrawOffset, Y2 = hy + kDrawOffset;
    const float W = std::fabs(X2 - X1), H = std::fabs(Y2 - Y1);
    const float RX = std::min(W, rx), RY = std::min(H, ry);
    const float cx = (X1 + X2) * 0.5f, cy = (Y1 + Y2) * 0.5f;
    const float A = W * 0.5f - RX * 0.5f, V = H * 0.5f - RY * 0.5f;
    const int p = s.precision, q = p / 4;
    // One centre vertex, four arcs of q + 1 points and one closing vertex make p + 6: with p 24
    // that is 1 + 28 + 1 = 30. The count holds only because the precision is a multiple of 4.
    VertexPosColourTex* v = GraphicsDraw_Alloc24(outline ? kPrimLineStrip : kPrimTriangleFan, p + 6);
    if (!v) return;
    GraphicsDraw_Set(v[0], cx, cy, centre);
    // Arc centres follow the angle tables: with y pointing down, the first quarter turn is the
    // bottom right corner, then bottom left, top left and top right.
    const float sx[4] = {cx + A, cx - A, cx - A, cx + A};
    const float sy[4] = {cy + V, cy + V, cy - V, cy - V};
    int n = 1;
    for (int arc = 0; arc < 4; ++arc)
        for (int i = arc * q; i <= (arc + 1) * q; ++i)
            GraphicsDraw_Set(v[n++], s.cosTable[i] * RX * 0.5f + sx[arc], s.sinTable[i] * RY * 0.5f + sy[arc],
                             edge);
    // Repeats the first edge point to close the shape. An outline has no use for the centre, so
    // vertex 0 is moved onto the edge as well and the strip does not start with a line from the
    // middle.
    v[n] = v[1];
    if (outline) v[0] = v[1];
}

// The pending batch goes out first, so shapes queued before the clear are not drawn over it.
void GraphicsDraw_Clear(uint32_t word)
{
    GR_D3D_FlushBatch();
    GR_D3D_Clear(word, 1.0f, 0, 3);
}
}  // namespace

void GR_Draw_SetColour(uint32_t colour)
{
    GraphicsDraw_state.colour = GraphicsDraw_WithDrawAlpha(colour);
}

void GR_Draw_SetColourWord(uint32_t word)
{
    // Kept on purpose: the start colour of the data file's options is taken whole, and the
    // alpha byte stays what it was until the next setter brings the two back in step.
    GraphicsDraw_state.colour = word;
}

uint32_t GR_Draw_GetColour()
{
    return GraphicsDraw_state.colour;
}

// The alpha is cut, not rounded, to a byte, and the float is derived back from it: 0.5 becomes 127
// and reads back as about 0.498. The byte must be stored before the colour is updated, because
// GraphicsDraw_WithDrawAlpha reads it.
void GR_Draw_SetAlpha(float alpha)
{
    // NaN counts as 0, like any alpha below the range.
    alpha = !(alpha > 0.0f) ? 0.0f : alpha > 1.0f ? 1.0f : alpha;
    GraphicsDraw_state.alpha = int32_t(alpha * 255.0f);
    g_drawAlpha = float(GraphicsDraw_state.alpha) / 255.0f;
    GraphicsDraw_state.colour = GraphicsDraw_WithDrawAlpha(GraphicsDraw_state.colour);
}

int32_t GR_Draw_GetAlphaByte()
{
    return GraphicsDraw_state.alpha;
}

// Clamps to 4..64, then rounds down to a multiple of 4, so 30 gives 28. The rounded rectangle
// needs this to split the table into equal quarters. The tables are rebuilt to match the new
// precision.
void GR_Draw_SetCirclePrecision(int n)
{
    int p = n < 4 ? 4 : n > kDrawMaxPrecision ? kDrawMaxPrecision : n;
    p &= ~3;
    TGraphicsDrawState& s = GraphicsDraw_state;
    s.precision = p;
    GraphicsDraw_BuildTables(p, s.cosTable, s.sinTable);
}

int GR_Draw_GetCirclePrecision()
{
    return GraphicsDraw_state.precision;
}

void GR_Draw_Point(float x, float y)
{
    if (VertexPosColour* v = GraphicsDraw_Alloc16(kPrimPointList, 1))
        GraphicsDraw_Set(v[0], x + kDrawOffset, y + kDrawOffset, GraphicsDraw_state.colour);
}

void GR_Draw_PointColour(float x, float y, uint32_t colour)
{
    if (VertexPosColour* v = GraphicsDraw_Alloc16(kPrimPointList, 1))
        GraphicsDraw_Set(v[0], x + kDrawOffset, y + kDrawOffset, GraphicsDraw_WithDrawAlpha(colour));
}

namespace {
void GraphicsDraw_Line(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2)
{
    if (VertexPosColour* v = GraphicsDraw_Alloc16(kPrimLineList, 2)) {
        GraphicsDraw_Set(v[0], x1 + kDrawOffset, y1 + kDrawOffset, c1);
        GraphicsDraw_Set(v[1], x2 + kDrawOffset, y2 + kDrawOffset, c2);
    }
}
}  // namespace

void GR_Draw_Line(float x1, float y1, float x2, float y2)
{
    GraphicsDraw_Line(x1, y1, x2, y2, GraphicsDraw_state.colour, GraphicsDraw_state.colour);
}

void GR_Draw_LineColour(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2)
{
    GraphicsDraw_Line(x1, y1, x2, y2, GraphicsDraw_WithDrawAlpha(c1), GraphicsDraw_WithDrawAlpha(c2));
}

void GR_Draw_LineWidth(float x1, float y1, float x2, float y2, float width)
{
    GraphicsDraw_ThickLine(x1, y1, x2, y2, width, GraphicsDraw_state.colour, GraphicsDraw_state.colour);
}

void GR_Draw_LineWidthColour(float x1, float y1, float x2, float y2, float width, uint32_t c1, uint32_t c2)
{
    GraphicsDraw_ThickLine(x1, y1, x2, y2, width, GraphicsDraw_WithDrawAlpha(c1),
                           GraphicsDraw_WithDrawAlpha(c2));
}

void GR_Draw_Rectangle(float x1, float y1, float x2, float y2, bool outline)
{
    // Sorting the corners first makes sure the fill's extra pixel goes to the larger edge: x from
    // 10 to 19 is filled from 10 to 20, ten pixels wide.
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    const uint32_t c = GraphicsDraw_state.colour;
    const float X1 = x1 + kDrawOffset, Y1 = y1 + kDrawOffset, X2 = x2 + kDrawOffset, Y2 = y2 + kDrawOffset;
    if (outline) {
        const float xs[5] = {X1, X2, X2, X1, X1}, ys[5] = {Y1, Y1, Y2, Y2, Y1};
        if (VertexPosColourTex* v = GraphicsDraw_Alloc24(kPrimLineStrip, 5))
            for (int i = 0; i < 5; ++i) GraphicsDraw_Set(v[i], xs[i], ys[i], c);
        // The corner pixels are lit whatever the rasteriser makes of the strip's ends.
        if (VertexPosColourTex* v = GraphicsDraw_Alloc24(kPrimPointList, 4))
            for (int i = 0; i < 4; ++i) GraphicsDraw_Set(v[i], xs[i], ys[i], c);
        return;
    }
    // The near corner takes no offset, the far one does: the fill covers x1..x2 inclusive.
    const float xs[6] = {x1, X2, X2, X2, x1, x1}, ys[6] = {y1, y1, Y2, Y2, Y2, y1};
    if (VertexPosColourTex* v = GraphicsDraw_Alloc24(kPrimTriangleList, 6))
        for (int i = 0; i < 6; ++i) GraphicsDraw_Set(v[i], xs[i], ys[i], c);
}

void GR_Draw_RectangleColour(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2, uint32_t c3,
                             uint32_t c4, bool outline)
{
    // The offset goes onto the second corner before the sorting, and whole far edges are nudged by
    // 0.01: x from 10 to 19 spans 10 to 20.01.
    float X2 = x2 + kDrawOffset, Y2 = y2 + kDrawOffset;
    if (x1 > X2) std::swap(x1, X2);
    if (y1 > Y2) std::swap(y1, Y2);
    if (X2 == std::floor(X2)) X2 += 0.01f;
    if (Y2 == std::floor(Y2)) Y2 += 0.01f;
    const float xs[5] = {x1, X2, X2, x1, x1}, ys[5] = {y1, y1, Y2, Y2, y1};
    // Colours run clockwise from the top left and stay with the sorted corners, so swapping the
    // input corners does not move them. The fifth vertex closes the outline; in the fan it adds a
    // triangle without area.
    const uint32_t cs[5] = {c1, c2, c3, c4, c1};
    if (VertexPosColourTex* v = GraphicsDraw_Alloc24(outline ? kPrimLineStrip : kPrimTriangleFan, 5))
        for (int i = 0; i < 5; ++i) GraphicsDraw_Set(v[i], xs[i], ys[i], GraphicsDraw_WithDrawAlpha(cs[i]));
}

void GR_Draw_Triangle(float x1, float y1, float x2, float y2, float x3, float y3, bool outline)
{
    const uint32_t c = GraphicsDraw_state.colour;
    GraphicsDraw_Triangle(x1, y1, x2, y2, x3, y3, c, c, c, outline);
}

void GR_Draw_TriangleColour(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t c1,
                            uint32_t c2, uint32_t c3, bool outline)
{
    GraphicsDraw_Triangle(x1, y1, x2, y2, x3, y3, GraphicsDraw_WithDrawAlpha(c1),
                          GraphicsDraw_WithDrawAlpha(c2), GraphicsDraw_WithDrawAlpha(c3), outline);
}

// The circle is an ellipse in a box of side 2r around the centre, so it shares the precision
// tables and the offset.
void GR_Draw_Circle(float x, float y, float r, bool outline)
{
    const uint32_t c = GraphicsDraw_state.colour;
    GraphicsDraw_Ellipse(x - r, y - r, x + r, y + r, c, c, outline);
}

void GR_Draw_CircleColour(float x, float y, float r, uint32_t centre, uint32_t edge, bool outline)
{
    GraphicsDraw_Ellipse(x - r, y - r, x + r, y + r, GraphicsDraw_WithDrawAlpha(centre),
                         GraphicsDraw_WithDrawAlpha(edge), outline);
}

void GR_Draw_Ellipse(float x1, float y1, float x2, float y2, bool outline)
{
    const uint32_t c = GraphicsDraw_state.colour;
    GraphicsDraw_Ellipse(x1, y1, x2, y2, c, c, outline);
}

void GR_Draw_EllipseColour(float x1, float y1, float x2, float y2, uint32_t centre, uint32_t edge,
                           bool outline)
{
    GraphicsDraw_Ellipse(x1, y1, x2, y2, GraphicsDraw_WithDrawAlpha(centre), GraphicsDraw_WithDrawAlpha(edge),
                         outline);
}

void GR_Draw_RoundRect(float x1, float y1, float x2, float y2, float rx, float ry, bool outline)
{
    const uint32_t c = GraphicsDraw_state.colour;
    GraphicsDraw_RoundRect(x1, y1, x2, y2, rx, ry, c, c, outline);
}

void GR_Draw_RoundRectColour(float x1, float y1, float x2, float y2, float rx, float ry, uint32_t centre,
                             uint32_t edge, bool outline)
{
    GraphicsDraw_RoundRect(x1, y1, x2, y2, rx, ry, GraphicsDraw_WithDrawAlpha(centre),
                           GraphicsDraw_WithDrawAlpha(edge), outline);
}

void GR_Draw_Arrow(float x1, float y1, float x2, float y2, float size)
{
    const float dx = x2 - x1, dy = y2 - y1;
    const float len = std::sqrt(dx * dx + dy * dy);
    if (len == 0.0f) return;
    // (l, m) points back along the shaft with the length of the head, which is capped at the
    // shaft's length. From (0, 0) to (100, 0) with size 12, the head has its tip at (100, 0) and
    // its base at (88, 4) and (88, -4), before the offset.
    const float s = std::min(len, size), l = dx * s / len, m = dy * s / len;
    const uint32_t c = GraphicsDraw_state.colour;
    const float o = kDrawOffset;
    GraphicsDraw_Line(x1, y1, x2, y2, c, c);
    if (VertexPosColourTex* v = GraphicsDraw_Alloc24(kPrimTriangleList, 3)) {
        GraphicsDraw_Set(v[0], x2 - l - m / 3.0f + o, y2 - m + l / 3.0f + o, c);
        GraphicsDraw_Set(v[1], x2 + o, y2 + o, c);
        GraphicsDraw_Set(v[2], x2 - l + m / 3.0f + o, y2 - m - l / 3.0f + o, c);
    }
}

// Two triangles split the button along its diagonal, light at the top left and dark at the bottom
// right, swapped when it is not up. The face, inset by 2, is drawn last in the current colour and
// covers all but the rim.
void GR_Draw_Button(float x1, float y1, float x2, float y2, bool up)
{
    const uint32_t light = up ? 0xFFFFFFu : 0x808080u, dark = up ? 0x808080u : 0xFFFFFFu;
    GR_Draw_TriangleColour(x1, y1, x2, y1, x1, y2, light, light, light, false);
    GR_Draw_TriangleColour(x1, y2, x2, y1, x2, y2, dark, dark, dark, false);
    GR_Draw_Rectangle(x1 + 2, y1 + 2, x2 - 2, y2 - 2, false);
}

void GR_Draw_Healthbar(float x1, float y1, float x2, float y2, float amount, uint32_t back, uint32_t at0,
                       uint32_t at50, uint32_t at100, int direction, bool showBack, bool showBorder)
{
    if (showBack) {
        GR_Draw_RectangleColour(x1, y1, x2, y2, back, back, back, back, false);
        if (showBorder) GR_Draw_RectangleColour(x1, y1, x2, y2, 0, 0, 0, 0, true);
    }
    // NaN counts as empty.
    const float t = !(amount > 0.0f) ? 0.0f : amount > 100.0f ? 100.0f : amount;
    // An empty bar still shows its background and that background's border, both drawn above.
    if (t == 0.0f) return;
    // The bar shrinks toward the edge it is anchored to: right for 1, top for 2, bottom for 3, and
    // left otherwise. With x from 0 to 200 and amount 75, the default case ends at 150.
    switch (direction) {
        case 1:
            x1 = x2 - (x2 - x1) * t / 100.0f;
            break;
        case 2:
            y2 = y1 + (y2 - y1) * t / 100.0f;
            break;
        case 3:
            y1 = y2 - (y2 - y1) * t / 100.0f;
            break;
        default:
            x2 = x1 + (x2 - x1) * t / 100.0f;
            break;
    }
    // Two blends meet at 50: amount 75 lies halfway between at50 and at100, amount 25 halfway
    // between at0 and at50.
    const uint32_t c = t > 50.0f ? GR_Colour_Merge(at50, at100, double((t - 50.0f) / 50.0f))
                                 : GR_Colour_Merge(at0, at50, double(t / 50.0f));
    GR_Draw_RectangleColour(x1, y1, x2, y2, c, c, c, c, false);
    if (showBorder) GR_Draw_RectangleColour(x1, y1, x2, y2, 0, 0, 0, 0, true);
}

// Resets the builder, dropping vertices left from before. A plain slot keeps the caller's texture
// coordinates as they are; a page entry also records its page size so that coordinates can be
// mapped into it. An unknown handle raises an error but leaves an untextured builder, so the
// vertex calls that follow still work.
void GR_Draw_PrimitiveBegin(int kind, intptr_t texture)
{
    TGraphicsDrawBuilder& b = GraphicsDraw_builder;
    b.count = 0;
    b.kind = kind;
    b.textureId = int(texture);
    b.entry = nullptr;
    const TTextureHandle h = GR_Texture_ResolveHandle(texture);
    if (h.kind == ETextureHandle::None || h.kind == ETextureHandle::Slot) return;
    if (h.kind == ETextureHandle::Unknown) {
        // A number that is neither a texture in use nor a live page entry is never followed:
        // a large one is refused like a small one instead of being read as an address.
        b.textureId = -1;
        Runtime_Error("Illegal texture supplied.");
        return;
    }
    b.entry = h.entry;
    b.textureId = h.slot;
    const TextureSlot* slot = GR_Texture_GetSlot(h.slot);
    // A texel size is one over the page size, so 1/2048 gives 2048. The fallback of 1 keeps the
    // later division away from zero.
    b.pageWidth = slot && slot->texelWidth > 0.0f ? 1.0f / slot->texelWidth : 1.0f;
    b.pageHeight = slot && slot->texelHeight > 0.0f ? 1.0f / slot->texelHeight : 1.0f;
}

namespace {
void GraphicsDraw_AddVertex(float x, float y, float u, float v, uint32_t colour, bool mapUV)
{
    TGraphicsDrawBuilder& b = GraphicsDraw_builder;
    // Vertices past the fixed array are dropped without an error, and the primitive is drawn with
    // those that fit.
    if (b.count >= kDrawPrimitiveMaxVerts) return;
    if (mapUV && b.entry) {
        // Maps 0..1 across the entry's cropped area to a position on the page: entry x 100, crop
        // width 56 and u 0.5 on a page 1024 wide give 128 / 1024 = 0.125.
        u = (float(b.entry->x) + u * float(b.entry->cropWidth)) / b.pageWidth;
        v = (float(b.entry->y) + v * float(b.entry->cropHeight)) / b.pageHeight;
    }
    VertexPosColourTex& out = b.verts[b.count++];
    out.x = x;
    out.y = y;
    out.z = GR_Draw_GetDepth();
    out.u = u;
    out.v = v;
    out.colour = colour;
}

// Uses the vertex's own alpha in place of the draw alpha, cut to a byte the same way, so 0.5 gives
// 127.
uint32_t GraphicsDraw_VertexColour(uint32_t colour, float alpha)
{
    alpha = !(alpha > 0.0f) ? 0.0f : alpha > 1.0f ? 1.0f : alpha;
    return (colour & 0xFFFFFFu) | uint32_t(int(alpha * 255.0f)) << 24;
}

// The result can be zero or negative when there are too few vertices, such as -2 for an empty fan,
// so the caller tests for more than zero. An unknown kind counts as nothing to draw.
int GraphicsDraw_PrimitiveCount(int kind, int n)
{
    switch (kind) {
        case kPrimPointList:
            return n;
        case kPrimLineList:
            return n / 2;
        case kPrimLineStrip:
            return n - 1;
        case kPrimTriangleList:
            return n / 3;
        case kPrimTriangleStrip:
        case kPrimTriangleFan:
            return n - 2;
        default:
            return 0;
    }
}
}  // namespace

void GR_Draw_Vertex(float x, float y)
{
    GraphicsDraw_AddVertex(x, y, 0, 0, GraphicsDraw_state.colour, false);
}

void GR_Draw_VertexColour(float x, float y, uint32_t colour, float alpha)
{
    GraphicsDraw_AddVertex(x, y, 0, 0, GraphicsDraw_VertexColour(colour, alpha), false);
}

void GR_Draw_VertexTexture(float x, float y, float u, float v)
{
    GraphicsDraw_AddVertex(x, y, u, v, GraphicsDraw_state.colour, true);
}

void GR_Draw_VertexTextureColour(float x, float y, float u, float v, uint32_t colour, float alpha)
{
    GraphicsDraw_AddVertex(x, y, u, v, GraphicsDraw_VertexColour(colour, alpha), true);
}

void GR_Draw_PrimitiveEnd()
{
    const TGraphicsDrawBuilder& b = GraphicsDraw_builder;
    if (GraphicsDraw_PrimitiveCount(b.kind, b.count) <= 0) return;
    // The texture is checked again here because it may have been freed since begin; without one,
    // null is passed to the batch.
    GPUTexture* texture = GR_Texture_Exists(b.textureId) ? GR_Texture_GetGPUTexture(b.textureId) : nullptr;
    void* v = GR_D3D_AllocVerts(b.kind, texture, kVertexFormatPosColourTex, b.count);
    // The vertices stay in the builder after the copy; it is the next begin that empties it.
    if (v) std::memcpy(v, b.verts, sizeof(VertexPosColourTex) * size_t(b.count));
}

void GR_Draw_Clear(uint32_t word)
{
    GraphicsDraw_Clear(word);
}

void GR_Draw_ClearAlpha(uint32_t colour, float alpha)
{
    alpha = !(alpha > 0.0f) ? 0.0f : alpha > 1.0f ? 1.0f : alpha;
    // The alpha is ORed on top without masking, so colour is expected with a zero top byte.
    GraphicsDraw_Clear(colour | uint32_t(int(alpha * 255.0f)) << 24);
}
