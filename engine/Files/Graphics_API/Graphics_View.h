#pragma once

#include "Files/Graphics/Matrix_Class.h"

#include <cstdint>

// The current matrices, the view rectangle and its bounds, the culling rectangle, the
// viewport and clearing.
void GR_D3D_GetMatrix(int index, Matrix& out);
void GR_D3D_SetMatrix(int index, const Matrix& matrix);
void GR_D3D_SetMatrices(const Matrix* world, const Matrix* view, const Matrix* projection);
const WVPMatrices& GR_D3D_GetWVP();
// Sets the matrices without drawing the batch first (start-up, the screen blit).
void GR_D3D_ResetWorldMatrix();

struct TViewArea
{
    float x = -1, y = -1, w = -1, h = -1, angle = -1;
};
struct TViewBounds
{
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};
struct TCullRect
{
    int32_t minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool stale = true;
};

void GR_SetViewArea(float x, float y, float width, float height, float angle);
// The look-at view of a rectangle on the plane z = 0 from (its centre, eyeZ), its up vector
// turned by radians.
void GR_BuildRectView(Matrix& view, float x, float y, float width, float height, float radians, float eyeZ);
// What the projections record of the current projection: its kind and its depth range.
void GR_D3D_RecordProjection(bool orthographic, float zNear, float zFar);
void GR_SetViewBounds(float x, float y, float width, float height, float angle);
// Sets the bounds as given (the GUI pass works them out itself).
void GR_SetViewBoundsRect(const TViewBounds& bounds);
// Records the view rectangle and its bounds without touching the matrices (cameras set those).
void GR_StoreViewArea(float x, float y, float width, float height, float angle);
const TViewArea& GR_GetViewArea();
const TViewBounds& GR_GetViewBounds();
void GR_D3D_InvalidateCullRect();
// The room area the view shows, made again from the view when it went stale.
extern TCullRect g_cullRect;
void GR_D3D_RebuildCullRect();
inline void GR_D3D_UpdateCullRect()
{
    if (g_cullRect.stale) GR_D3D_RebuildCullRect();
}
inline const TCullRect& GR_D3D_GetCullRect()
{
    return g_cullRect;
}
bool GR_D3D_IsOrthographic();

void GR_D3D_SetViewportRect(int x, int y, int width, int height);
void GR_D3D_GetViewport(int& x, int& y, int& width, int& height);
// flags bit 0 colour, bit 1 depth and stencil; colour has red in the low byte.
void GR_D3D_Clear(uint32_t colour, float depth, uint32_t stencil, uint32_t flags);
