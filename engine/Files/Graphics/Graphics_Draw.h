#pragma once

#include <cstdint>

struct TPageEntry;

// The 2D draw state and the shape primitives. Positions are in room pixels; colours have red
// in the low byte. Main thread only. The primitives write straight into the vertex batch.

// The draw colour word carries the draw alpha byte on top; the setters keep them in step.
void GR_Draw_SetColour(uint32_t colour);    // keeps the current alpha byte
void GR_Draw_SetColourWord(uint32_t word);  // the whole word; the alpha byte is kept
uint32_t GR_Draw_GetColour();               // the word, alpha byte included
void GR_Draw_SetAlpha(float alpha);         // clamped to 0..1, stored as trunc(a x 255)
int32_t GR_Draw_GetAlphaByte();
// Sides of a full circle: raised to 4, lowered to 64, then down to a multiple of 4.
void GR_Draw_SetCirclePrecision(int n);
int GR_Draw_GetCirclePrecision();

void GR_Draw_Point(float x, float y);
void GR_Draw_PointColour(float x, float y, uint32_t colour);
void GR_Draw_Line(float x1, float y1, float x2, float y2);
void GR_Draw_LineColour(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2);
void GR_Draw_LineWidth(float x1, float y1, float x2, float y2, float width);
void GR_Draw_LineWidthColour(float x1, float y1, float x2, float y2, float width, uint32_t c1, uint32_t c2);
void GR_Draw_Rectangle(float x1, float y1, float x2, float y2, bool outline);
void GR_Draw_RectangleColour(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2, uint32_t c3,
                             uint32_t c4, bool outline);
void GR_Draw_Triangle(float x1, float y1, float x2, float y2, float x3, float y3, bool outline);
void GR_Draw_TriangleColour(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t c1,
                            uint32_t c2, uint32_t c3, bool outline);
void GR_Draw_Circle(float x, float y, float r, bool outline);
void GR_Draw_CircleColour(float x, float y, float r, uint32_t centre, uint32_t edge, bool outline);
void GR_Draw_Ellipse(float x1, float y1, float x2, float y2, bool outline);
void GR_Draw_EllipseColour(float x1, float y1, float x2, float y2, uint32_t centre, uint32_t edge,
                           bool outline);
// Radii are the full width and height of a corner.
void GR_Draw_RoundRect(float x1, float y1, float x2, float y2, float rx, float ry, bool outline);
void GR_Draw_RoundRectColour(float x1, float y1, float x2, float y2, float rx, float ry, uint32_t centre,
                             uint32_t edge, bool outline);
void GR_Draw_Arrow(float x1, float y1, float x2, float y2, float size);
void GR_Draw_Button(float x1, float y1, float x2, float y2, bool up);
// direction: 0 from the left (and any value but 1..3), 1 from the right, 2 from the top, 3 from the bottom.
void GR_Draw_Healthbar(float x1, float y1, float x2, float y2, float amount, uint32_t back, uint32_t at0,
                       uint32_t at50, uint32_t at100, int direction, bool showBack, bool showBorder);

// The free-form primitive builder. A texture handle is -1 (none), a texture id in use, or a
// live texture-page entry; anything else ends the game with "Illegal texture supplied.".
void GR_Draw_PrimitiveBegin(int kind, intptr_t texture);
void GR_Draw_Vertex(float x, float y);
void GR_Draw_VertexColour(float x, float y, uint32_t colour, float alpha);
void GR_Draw_VertexTexture(float x, float y, float u, float v);
void GR_Draw_VertexTextureColour(float x, float y, float u, float v, uint32_t colour, float alpha);
// Submits the stored vertices; the list stays, so a second end submits it again.
void GR_Draw_PrimitiveEnd();
constexpr int kDrawPrimitiveMaxVerts = 1001;

// Draws the pending batch, then clears colour, depth (1.0) and stencil (0) of the bound targets.
void GR_Draw_Clear(uint32_t word);
void GR_Draw_ClearAlpha(uint32_t colour, float alpha);
