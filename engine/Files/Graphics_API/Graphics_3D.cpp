/*
 * Builds view, projection and world matrices and passes them to the back end, which holds the
 * current ones. Each goes through one setter that also marks the cull rectangle stale, so a new
 * transform must use that setter too. World changes read the matrix back from the back end,
 * combine it and set it again. The stack here holds copies of earlier world matrices and touches
 * the current one only when its top is restored.
 */
#include "Files/Graphics_API/Graphics_3D.h"

#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics_API/Graphics_View.h"

#include <cmath>

namespace {
Matrix Graphics3D_stack[kTransformStackSize];
int Graphics3D_top = -1;  // -1: empty

void Graphics3D_SetMatrix(int kind, const Matrix& m)
{
    GR_D3D_SetMatrix(kind, m);
    GR_D3D_InvalidateCullRect();
}

Matrix Graphics3D_World()
{
    Matrix w;
    GR_D3D_GetMatrix(kMatrixWorld, w);
    return w;
}
}  // namespace

void GR_3D_SetProjection(const float from[3], const float to[3], const float up[3])
{
    Matrix view;
    Matrix::BuildLookAt(view, from, to, up);
    Graphics3D_SetMatrix(kMatrixView, view);
}

void GR_3D_SetProjectionExt(const float from[3], const float to[3], const float up[3], float angle,
                            float aspect, float zNear, float zFar)
{
    GR_3D_SetProjection(from, to, up);
    GR_D3D_RecordProjection(false, zNear, zFar);
    Matrix projection;
    Matrix::BuildPerspectiveFov(projection, angle * kDegToRad, aspect, zNear, zFar);
    Graphics3D_SetMatrix(kMatrixProjection, projection);
    g_GR_NoCullSprites = false;
}

void GR_3D_SetProjectionOrtho(float x, float y, float w, float h, float angle)
{
    Matrix view, projection;
    // From z = -16000 with depths 1 to 32000, the plane z = 0 lies about midway, so depths on both
    // sides of it stay visible.
    GR_BuildRectView(view, x, y, w, h, angle * -3.1415927f / 180.0f, -16000.0f);
    Graphics3D_SetMatrix(kMatrixView, view);
    GR_D3D_RecordProjection(true, 1.0f, 32000.0f);
    Matrix::BuildOrtho(projection, w, -h, 1.0f, 32000.0f);
    Graphics3D_SetMatrix(kMatrixProjection, projection);
    g_GR_NoCullSprites = true;
}

void GR_3D_SetProjectionPerspective(float x, float y, float w, float h, float angle)
{
    Matrix view, projection;
    GR_BuildRectView(view, x, y, w, h, angle * -kDegToRad, -w);
    Graphics3D_SetMatrix(kMatrixView, view);
    // The window at distance 1 is 1 by h / w, so at distance w it has grown to w by h: for 640 x
    // 480, 1 x 0.75 becomes 640 x 480 on the plane z = 0.
    GR_D3D_RecordProjection(false, 1.0f, 32000.0f);
    // Kept on purpose: a zero width gives a projection of non-numbers (w / w).
    Matrix::BuildPerspective(projection, w / w, h / w, 1.0f, 32000.0f);
    Graphics3D_SetMatrix(kMatrixProjection, projection);
    g_GR_NoCullSprites = false;
}

void GR_3D_TransformSet(const Matrix& m)
{
    Graphics3D_SetMatrix(kMatrixWorld, m);
}

void GR_3D_TransformAdd(const Matrix& m)
{
    Matrix out;
    // Points are row vectors, so the left factor applies first: with a world that scales by 2,
    // adding a translation of 10 takes x = 3 to 16, not 26.
    Matrix::Multiply(out, Graphics3D_World(), m);
    Graphics3D_SetMatrix(kMatrixWorld, out);
}

Matrix GR_3D_TranslationMatrix(float x, float y, float z)
{
    Matrix m;
    m.SetIdentity();
    m.m[12] = x;
    m.m[13] = y;
    m.m[14] = z;
    return m;
}

Matrix GR_3D_ScalingMatrix(float x, float y, float z)
{
    Matrix m;
    m.SetIdentity();
    m.m[0] = x;
    m.m[5] = y;
    m.m[10] = z;
    return m;
}

void GR_3D_TransformVertex(float x, float y, float z, float out[3])
{
    const Matrix w = Graphics3D_World();
    const float* e = w.m;
    out[0] = x * e[0] + y * e[4] + z * e[8] + e[12];
    out[1] = x * e[1] + y * e[5] + z * e[9] + e[13];
    out[2] = x * e[2] + y * e[6] + z * e[10] + e[14];
}

void GR_3D_TransformStackClear()
{
    Graphics3D_top = -1;
}
bool GR_3D_TransformStackEmpty()
{
    return Graphics3D_top < 0;
}

bool GR_3D_TransformStackPush()
{
    if (Graphics3D_top >= kTransformStackSize - 1) return false;
    // The limit test runs before the index moves, so the top never passes 50, the last of the 51
    // slots.
    Graphics3D_stack[++Graphics3D_top] = Graphics3D_World();
    return true;
}

bool GR_3D_TransformStackPop()
{
    // Restores the top matrix first and drops it after; an empty stack leaves both world and index
    // alone.
    if (!GR_3D_TransformStackTop()) return false;
    --Graphics3D_top;
    return true;
}

bool GR_3D_TransformStackTop()
{
    if (Graphics3D_top < 0) return false;
    Graphics3D_SetMatrix(kMatrixWorld, Graphics3D_stack[Graphics3D_top]);
    return true;
}

bool GR_3D_TransformStackDiscard()
{
    if (Graphics3D_top < 0) return false;
    --Graphics3D_top;
    return true;
}
