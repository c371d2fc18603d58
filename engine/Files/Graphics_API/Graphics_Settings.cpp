/*
 * Turns the classic render settings into writes of numbered states on g_GPUState, and records in
 * GraphicsSettings_state those that have to be answered or applied again. GR_D3D_RestoreStates
 * replays from that record after the base states were reset. The depth test also depends on
 * g_GR_3DMode, so the wish for it is kept apart from the state that results.
 */
#include "Files/Graphics_API/Graphics_Settings.h"

#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics_API/GPUState_Class.h"
#include "Files/Graphics_API/Graphics_API.h"
#include "Files/Graphics_API/Graphics_View.h"
#include "Files/Graphics_API/StateManagerM.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Files/Graphics_API/VertexBuilderM.h"

#include <algorithm>
#include <cstdint>

bool g_GR_3DMode = false;
float g_drawDepth = 0.0f;

namespace {

// Plain data only: the GPU state's static initialiser writes these before this file's own
// dynamic initialisers would run.
struct GraphicsSettingsLegacy
{
    int renderWidth, renderHeight;
    int viewport[4];
    uint8_t interpolation[8];
    uint8_t repeat[8];
    bool perspective;
    bool depthTestWish;
    bool fogOn;
    uint32_t fogColour;
    float fogStart, fogEnd;
};
// Static storage starts it zeroed and GR_D3D_SetLegacyDefaults leaves the render size alone, so
// that stays 0 x 0 until GR_D3D_SetRenderSize changes it.
GraphicsSettingsLegacy GraphicsSettings_state;
}  // namespace

void GR_D3D_SetLegacyDefaults()
{
    GraphicsSettingsLegacy& s = GraphicsSettings_state;
    s.perspective = true;
    s.depthTestWish = true;
    for (int i = 0; i < 8; ++i) {
        s.interpolation[i] = 1;
        s.repeat[i] = 0;
    }
    s.fogOn = false;
    s.fogColour = 0;
    s.fogStart = 0.0f;
    s.fogEnd = 1.0f;
}

void GR_D3D_SetAlphaTest(bool on)
{
    if (GR_D3D_Device()) g_GPUState.SetRenderState(5, on ? 1 : 0);
}
void GR_D3D_SetAlphaTestRef(int value)
{
    g_GPUState.SetRenderState(10, uint32_t(value));
}
bool GR_D3D_GetAlphaTest()
{
    return g_GPUState.GetRenderState(5) != 0;
}
int GR_D3D_GetAlphaTestRef()
{
    return int(g_GPUState.GetRenderState(10));
}

// Modes 1 to 3 give the source and destination pairs 5/2, 5/4 and 1/4; 0 and any other value fall
// back to 5/6.
void GR_D3D_SetBlendMode(int mode)
{
    int src = 5, dst = 6;
    if (mode == 1)
        dst = 2;
    else if (mode == 2)
        dst = 4;
    else if (mode == 3) {
        src = 1;
        dst = 4;
    }
    GR_D3D_SetBlendModeExt(src, dst);
}

void GR_D3D_SetBlendModeExt(int source, int destination)
{
    g_GPUState.SetRenderState(6, uint32_t(source));
    g_GPUState.SetRenderState(34, uint32_t(source));
    g_GPUState.SetRenderState(7, uint32_t(destination));
    g_GPUState.SetRenderState(35, uint32_t(destination));
}

void GR_D3D_SetColourWrite(bool red, bool green, bool blue, bool alpha)
{
    // One bit per channel: red and alpha alone give 1 + 8 = 9.
    g_GPUState.SetRenderState(24, uint32_t(red) + 2u * green + 4u * blue + 8u * alpha);
}

void GR_D3D_SetCulling(bool on)
{
    g_GPUState.SetRenderState(8, on ? 2 : 0);
}

// Switching fog off writes state 13 alone, but colour and range are still recorded.
// GR_D3D_RestoreStates passes the record through here again, which does not alter a range set
// earlier: -25536 already fits 16 bits.
void GR_D3D_SetFog(bool on, uint32_t colour, double start, double end)
{
    GraphicsSettingsLegacy& s = GraphicsSettings_state;
    // Kept on purpose: start and end pass through 16-bit integers (40000 becomes -25536).
    s.fogOn = on;
    s.fogColour = colour | 0xFF000000u;
    s.fogStart = float(int16_t(int32_t(start)));
    s.fogEnd = float(int16_t(int32_t(end)));
    if (on) {
        g_GPUState.SetRenderState(13, 1);
        g_GPUState.SetRenderState(16, 3);
        g_GPUState.SetRenderState(15, s.fogColour);
        g_GPUState.SetRenderStateFloat(17, s.fogStart);
        g_GPUState.SetRenderStateFloat(18, s.fogEnd);
    } else {
        g_GPUState.SetRenderState(13, 0);
    }
}

void GR_D3D_SetLighting(bool on)
{
    g_GPUState.SetRenderState(21, on ? 1 : 0);
}
void GR_D3D_SetPerspective(bool on)
{
    GraphicsSettings_state.perspective = on;
}
bool GR_D3D_GetPerspective()
{
    return GraphicsSettings_state.perspective;
}
void GR_D3D_SetShading(bool smooth)
{
    g_GPUState.SetRenderState(3, smooth ? 2 : 1);
}

void GR_D3D_SetDepthTest(bool on)
{
    // The wish is stored even outside 3D mode, where state 1 is held at 0, so that
    // GR_D3D_RestoreStates can combine it with the mode again.
    GraphicsSettings_state.depthTestWish = on;
    g_GPUState.SetRenderState(1, (g_GR_3DMode && on) ? 1 : 0);
}

bool GR_Set3DMode(bool on)
{
    if (g_GR_3DMode == on) return true;
    // The batch was queued under the old mode and has to be drawn before the flag changes. The
    // flag in turn must be set before GR_D3D_SetDepthTest, which reads it; the other way round,
    // entering 3D mode would leave the depth test off.
    GR_D3D_FlushBatch();
    g_GR_3DMode = on;
    GR_D3D_SetPerspective(on);
    GR_D3D_SetDepthTest(on);
    return true;
}

// Only rooms with layers and 3D mode give 2D drawing a depth; it stays within the range the
// projections see.
void GR_Draw_SetDepth(float depth)
{
    if (!g_GR_3DMode && !g_GR_Version2Project) {
        g_drawDepth = 0.0f;
        return;
    }
    // A depth of 20000 becomes 16000. In this argument order a NaN becomes -16000, since
    // comparisons with it are false.
    g_drawDepth = std::min(std::max(-16000.0f, depth), 16000.0f);
}

void GR_D3D_SetDepthWrite(bool on)
{
    g_GPUState.SetRenderState(4, on ? 1 : 0);
}

void GR_D3D_SetInterpolation(bool on)
{
    for (int s = 0; s < 8; ++s) GR_D3D_SetInterpolationExt(s, on);
}

void GR_D3D_SetInterpolationExt(int stage, bool on)
{
    if (stage < 0 || stage > 7) return;
    GraphicsSettings_state.interpolation[stage] = on;
    g_GPUState.SetSamplerState(stage, 0, on ? 1 : 0);
    g_GPUState.SetSamplerState(stage, 1, on ? 1 : 0);
}

bool GR_D3D_GetInterpolation()
{
    return GraphicsSettings_state.interpolation[0] != 0;
}

void GR_D3D_SetTextureRepeat(bool on)
{
    for (int s = 0; s < 8; ++s) GR_D3D_SetTextureRepeatExt(s, on);
}

void GR_D3D_SetTextureRepeatExt(int stage, bool on)
{
    if (stage < 0 || stage > 7) return;
    GraphicsSettings_state.repeat[stage] = on;
    // The sampler value is inverted: repeating writes 0 and not repeating writes 1, to both
    // states.
    g_GPUState.SetSamplerState(stage, 2, on ? 0 : 1);
    g_GPUState.SetSamplerState(stage, 3, on ? 0 : 1);
}

bool GR_D3D_GetTextureRepeat()
{
    return GraphicsSettings_state.repeat[0] != 0;
}
void GR_D3D_SetTextureBlending(bool)
{
    GR_D3D_FlushBatch();
}

void GR_D3D_SetRenderSize(int width, int height)
{
    GraphicsSettingsLegacy& s = GraphicsSettings_state;
    // Clamped before the comparison, so asking twice for 1920 x 1080 in a 1280 x 720 window counts
    // as no change the second time.
    if (width > GR_Window_GetWidth()) width = GR_Window_GetWidth();
    if (height > GR_Window_GetHeight()) height = GR_Window_GetHeight();
    if (width == s.renderWidth && height == s.renderHeight) return;
    s.renderWidth = width;
    s.renderHeight = height;
    // Without a device the size is still recorded and the view area set; only the viewport is left
    // out.
    if (GR_D3D_Device()) {
        GR_D3D_FlushBatch();
        GR_D3D_SetViewport(0, 0, width, height);
    }
    GR_SetViewArea(0, 0, float(width), float(height), 0);
}

void GR_D3D_GetRenderSize(int& width, int& height)
{
    width = GraphicsSettings_state.renderWidth;
    height = GraphicsSettings_state.renderHeight;
}

void GR_D3D_SetViewport(int x, int y, int width, int height)
{
    if (!GR_D3D_Device()) return;
    GR_D3D_FlushBatch();
    int* v = GraphicsSettings_state.viewport;
    v[0] = x;
    v[1] = y;
    v[2] = width;
    v[3] = height;
    GR_D3D_SetViewportRect(x, y, width, height);
}

void GR_D3D_RestoreStates()
{
    if (!GR_D3D_Device()) return;
    GraphicsSettingsLegacy& s = GraphicsSettings_state;
    GR_D3D_SetBatchTextureStage(0);
    // The base reset comes before the recorded settings are written, so that they end up on top of
    // it; FlushAll follows once they are all in place.
    g_StateManager.ResetBase();
    g_GPUState.SetRenderState(12, 1);
    g_GPUState.SetRenderState(1, (g_GR_3DMode && s.depthTestWish) ? 1 : 0);
    GR_D3D_SetFog(s.fogOn, s.fogColour, double(int(s.fogStart)), double(int(s.fogEnd)));
    GR_D3D_SetTexture(0, nullptr);
    GR_D3D_SetInterpolation(GR_D3D_GetInterpolate());
    GR_D3D_FlushBatch();
    GR_D3D_SetTextureRepeat(s.repeat[0] != 0);
    g_GPUState.FlushAll();
}

bool GR_D3D_ResetDisplay()
{
    // Surfaces are freed before the window is resized, and the states come last, after the clear.
    GR_Surface_FreeAll();
    GR_D3D_ResizeWindow();
    GR_D3D_Clear(0, 1.0f, 0, 3);
    if (g_GR_Version2Project)
        g_GPUState.FlushAll();
    else
        GR_D3D_RestoreStates();
    return true;
}
