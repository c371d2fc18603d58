/*
 * Holds the current matrices, the view area with its bounds, the viewport and the culling
 * rectangle, and clears targets. GR_D3D_SetMatrix and GR_D3D_SetMatrices draw the pending batch,
 * store their input and rebuild the products, marking them dirty for g_StateManager.
 * GR_SetViewArea turns a rectangle into bounds, view and projection and marks the culling
 * rectangle stale, to be derived again from the bounds and the world matrix.
 */
#include "Files/Graphics_API/Graphics_View.h"

#include "Files/Graphics_API/Graphics_API.h"
#include "Files/Graphics_API/Graphics_Settings.h"
#include "Files/Graphics_API/StateManagerM.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Files/Graphics_API/VertexBuilderM.h"
#include "Files/Math/Math_Convert.h"
#include "os/Gpu.h"

#include <cmath>

TCullRect g_cullRect;

namespace {
WVPMatrices GraphicsView_wvp = [] {
    WVPMatrices w;
    for (Matrix& m : w.m) m.SetIdentity();
    return w;
}();
TViewArea GraphicsView_area;
TViewBounds GraphicsView_bounds;
bool GraphicsView_ortho = true;
float GraphicsView_near = 1.0f, GraphicsView_far = 32000.0f;
int GraphicsView_viewport[4] = {0, 0, 0, 0};

// worldView is false when only the projection changed; the stored world-view product is then still
// right and only the last product is rebuilt.
void GraphicsView_Recompute(bool worldView)
{
    WVPMatrices& w = GraphicsView_wvp;
    if (worldView) Matrix::Multiply(w.m[kMatrixWorldView], w.m[kMatrixWorld], w.m[kMatrixView]);
    Matrix::Multiply(w.m[kMatrixWorldViewProj], w.m[kMatrixWorldView], w.m[kMatrixProjection]);
    g_StateManager.MarkDirty(kSMDirtyMatrices);
}
}  // namespace

const WVPMatrices& GR_D3D_GetWVP()
{
    return GraphicsView_wvp;
}

void GR_D3D_GetMatrix(int index, Matrix& out)
{
    // Indices 3 and 4, the derived products, can be read here but not set through
    // GR_D3D_SetMatrix. An index out of range leaves out as it was.
    if (index >= 0 && index <= 4) out = GraphicsView_wvp.m[index];
}

void GR_D3D_SetMatrix(int index, const Matrix& matrix)
{
    if (!GR_D3D_Device() || index < 0 || index > 2) return;
    GR_D3D_FlushBatch();
    GraphicsView_wvp.m[index] = matrix;
    GraphicsView_Recompute(true);
}

// A null pointer keeps that matrix, and without a device nothing is stored. The flush comes first
// because vertices already queued belong to the old matrices.
void GR_D3D_SetMatrices(const Matrix* world, const Matrix* view, const Matrix* projection)
{
    if (!GR_D3D_Device()) return;
    GR_D3D_FlushBatch();
    if (world) GraphicsView_wvp.m[kMatrixWorld] = *world;
    if (view) GraphicsView_wvp.m[kMatrixView] = *view;
    if (projection) GraphicsView_wvp.m[kMatrixProjection] = *projection;
    GraphicsView_Recompute(world || view);
}

void GR_D3D_ResetWorldMatrix()
{
    GraphicsView_wvp.m[kMatrixWorld].SetIdentity();
    GraphicsView_Recompute(true);
}

void GR_BuildRectView(Matrix& view, float x, float y, float width, float height, float radians, float eyeZ)
{
    const float cx = x + width / 2, cy = y + height / 2;
    const float up[3] = {std::sin(radians), std::cos(radians), 0.0f};
    const float eye[3] = {cx, cy, eyeZ}, at[3] = {cx, cy, 0.0f};
    Matrix::BuildLookAt(view, eye, at, up);
}

void GR_D3D_RecordProjection(bool orthographic, float zNear, float zFar)
{
    GraphicsView_ortho = orthographic;
    GraphicsView_near = zNear;
    GraphicsView_far = zFar;
}

void GR_SetViewArea(float x, float y, float width, float height, float angle)
{
    GraphicsView_area = {x, y, width, height, angle};
    GR_SetViewBounds(x, y, width, height, angle);
    const float a = -angle * kDegToRad;
    Matrix view, proj;
    if (g_GR_3DMode && GR_D3D_GetPerspective()) {
        // The eye stands width units in front of the plane: a 640 x 480 area gives eyeZ -640 and a
        // projection size of 1 by 0.75.
        GR_BuildRectView(view, x, y, width, height, a, -width);
        Matrix::BuildPerspective(proj, 1.0f, height / width, 1.0f, 32000.0f);
        GR_D3D_RecordProjection(false, 1.0f, 32000.0f);
    } else {
        // From z = -16000 a depth range of 1 to 32000 reaches from -15999 to 16000, in line with
        // the limits in GR_Draw_SetDepth. Outside 3D mode the negated height flips the y
        // direction.
        GR_BuildRectView(view, x, y, width, height, a, -16000.0f);
        Matrix::BuildOrtho(proj, width, g_GR_3DMode ? height : -height, 1.0f, 32000.0f);
        GR_D3D_RecordProjection(true, 1.0f, 32000.0f);
    }
    // The null keeps the world matrix. Without a device the matrices stay as they are, although
    // area, bounds and projection record have changed.
    GR_D3D_SetMatrices(nullptr, &view, &proj);
    GR_D3D_InvalidateCullRect();
}

void GR_StoreViewArea(float x, float y, float width, float height, float angle)
{
    GraphicsView_area = {x, y, width, height, angle};
    GR_SetViewBounds(x, y, width, height, angle);
    GR_D3D_InvalidateCullRect();
}

void GR_SetViewBounds(float x, float y, float width, float height, float angle)
{
    TViewBounds& b = GraphicsView_bounds;
    // An angle this small counts as unrotated. The 0.999 margin takes in partly covered pixels: x
    // = 10.5 with width 100 gives 9 to 111.
    if (std::fabs(angle) < 0.001f) {
        b.left = Math_TruncToInt32(x - 0.999f);
        b.top = Math_TruncToInt32(y - 0.999f);
        b.right = Math_TruncToInt32(x + width + 0.999f);
        b.bottom = Math_TruncToInt32(y + height + 0.999f);
        return;
    }
    const float r = angle * kDegToRad;
    const float c = std::fabs(std::cos(r)), s = std::fabs(std::sin(r));
    // Size of the upright box around the turned rectangle, which shares its centre. A 640 x 480
    // area at the origin turned by 90 degrees gives about 80 to 560 across and -80 to 560 down.
    const float w2 = c * width + s * height, h2 = s * width + c * height;
    b.left = Math_TruncToInt32(x + (width - w2) / 2);
    b.right = Math_TruncToInt32(x + (width + w2) / 2);
    b.top = Math_TruncToInt32(y + (height - h2) / 2);
    b.bottom = Math_TruncToInt32(y + (height + h2) / 2);
}

void GR_SetViewBoundsRect(const TViewBounds& bounds)
{
    GraphicsView_bounds = bounds;
}

const TViewArea& GR_GetViewArea()
{
    return GraphicsView_area;
}
const TViewBounds& GR_GetViewBounds()
{
    return GraphicsView_bounds;
}
bool GR_D3D_IsOrthographic()
{
    return GraphicsView_ortho;
}
void GR_D3D_InvalidateCullRect()
{
    g_cullRect.stale = true;
}

// Takes the corners of the bounds back through the inverse world matrix: a world shifted by 100 in
// x turns 0 to 640 into -100 to 540. All four are compared because a rotation can make any of them
// the extreme. GR_SetViewArea and GR_StoreViewArea mark the result stale; GR_SetViewBounds and the
// matrix setters do not.
void GR_D3D_RebuildCullRect()
{
    TCullRect& c = g_cullRect;
    Matrix inv = GraphicsView_wvp.m[kMatrixWorld];
    inv.Invert();
    const TViewBounds& b = GraphicsView_bounds;
    const float xs[4] = {float(b.left), float(b.right), float(b.right), float(b.left)};
    const float ys[4] = {float(b.top), float(b.top), float(b.bottom), float(b.bottom)};
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (int i = 0; i < 4; ++i) {
        const float x = xs[i] * inv.m[0] + ys[i] * inv.m[4] + inv.m[12];
        const float y = xs[i] * inv.m[1] + ys[i] * inv.m[5] + inv.m[13];
        if (i == 0 || x < minX) minX = x;
        if (i == 0 || x > maxX) maxX = x;
        if (i == 0 || y < minY) minY = y;
        if (i == 0 || y > maxY) maxY = y;
    }
    c.minX = int32_t(minX);
    c.minY = int32_t(minY);
    c.maxX = int32_t(maxX);
    c.maxY = int32_t(maxY);
    c.stale = false;
}

void GR_D3D_SetViewportRect(int x, int y, int width, int height)
{
    GraphicsView_viewport[0] = x;
    GraphicsView_viewport[1] = y;
    GraphicsView_viewport[2] = width;
    GraphicsView_viewport[3] = height;
    // The rectangle is recorded even without a device. No batch is drawn here; GR_D3D_SetViewport
    // does that before it calls.
    if (IGpu* gpu = GR_D3D_Device()) gpu->SetViewport(x, y, width, height);
}

void GR_D3D_GetViewport(int& x, int& y, int& width, int& height)
{
    x = GraphicsView_viewport[0];
    y = GraphicsView_viewport[1];
    width = GraphicsView_viewport[2];
    height = GraphicsView_viewport[3];
}

namespace {
// A clear of part of a target: a quad at the clear depth through the built-in shaders.
void GraphicsView_DrawClear(uint32_t colour, float depth, uint32_t flags)
{
    // Copied, because the identities below replace the current matrices. Under them the corners at
    // -1 and 1 span the whole viewport, so the quad covers just the part to clear.
    WVPMatrices saved = GraphicsView_wvp;
    Matrix id;
    id.SetIdentity();
    GR_D3D_SetMatrices(&id, &id, &id);
    GR_D3D_FlushBatch();
    g_StateManager.Save();
    TStateValues& v = g_StateManager.EditValues();
    v.cullMode = 0;
    v.alphaTestEnable = false;
    v.blendEnable = false;
    v.colourWriteMask = (flags & 1) ? 15 : 0;
    v.depthEnable = (flags & 2) != 0;
    v.depthFunc = 8;
    v.depthWrite = (flags & 2) != 0;
    g_StateManager.MarkDirty(kSMDirtyAllStates);
    auto* q = static_cast<VertexPosColour*>(
        GR_D3D_AllocVerts(kPrimTriangleStrip, nullptr, kVertexFormatPosColour, 4));
    const float xy[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    for (int i = 0; i < 4; ++i) q[i] = {xy[i][0], xy[i][1], depth, colour};
    // The quad is only queued so far and must be drawn before the matrices and states go back, or
    // it would use the restored ones.
    GR_D3D_FlushBatch();
    GR_D3D_SetMatrices(&saved.m[kMatrixWorld], &saved.m[kMatrixView], &saved.m[kMatrixProjection]);
    g_StateManager.Restore();
}
}  // namespace

void GR_D3D_Clear(uint32_t colour, float depth, uint32_t, uint32_t flags)
{
    IGpu* gpu = GR_D3D_Device();
    if (!gpu || !(flags & 3)) return;
    GR_D3D_FlushBatch();
    int tw = GR_D3D_GetBackBufferWidth(), th = GR_D3D_GetBackBufferHeight();
    if (GPUTexture* t0 = GR_D3D_GetRenderTarget(0)) {
        GR_D3D_EnsureTexture(t0, false, -1);
        if (t0->record) {
            tw = t0->record->desc.width;
            th = t0->record->desc.height;
        }
    }
    const int* vp = GraphicsView_viewport;
    // The device clear is given no rectangle, so it is used only when the viewport is exactly the
    // whole target; a 320-wide viewport on a 640-wide target gets the quad.
    if (vp[0] == 0 && vp[1] == 0 && vp[2] == tw && vp[3] == th) {
        const float rgba[4] = {float(colour & 0xFF) / 255.0f, float((colour >> 8) & 0xFF) / 255.0f,
                               float((colour >> 16) & 0xFF) / 255.0f, float(colour >> 24) / 255.0f};
        gpu->Clear(flags & 3, rgba, 1.0f, 0);
        return;
    }
    GraphicsView_DrawClear(colour, depth, flags);
}
