#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Graphics/Graphics_Shader.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/GPUState_Class.h"
#include "Files/Graphics_API/Graphics_API.h"
#include "Files/Graphics_API/Graphics_Settings.h"
#include "Files/Graphics_API/Graphics_View.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Files/Graphics_API/VertexBuilderM.h"
#include "datafile/DataFile_Manifest.h"
#include "harness/Harness_Call.h"
#include "support/GpuEngine.h"
#include "support/Support_Runner.h"
#include "support/Test_Values.h"

#include <epoxy/gl.h>

#include <cstring>
#include <string>
#include <vector>

namespace {
class GlDevice : public GpuGlEngineTest
{
protected:
    uint32_t Pixel(int x, int y)
    {
        uint32_t p = 0;
        EXPECT_TRUE(GR_D3D_ReadTexturePixels(GR_D3D_GetScreenTexture(), x, y, 1, 1, &p));
        return p;
    }
    // Starts a frame drawing into the 16 x 16 target, its view covering it.
    static bool StartOn(GPUTexture* target)
    {
        if (!GR_D3D_StartFrame() || !GR_D3D_PushRenderTargets()) return false;
        GR_D3D_SetRenderTarget(0, target);
        GR_D3D_SetViewport(0, 0, 16, 16);
        GR_SetViewArea(0, 0, 16, 16, 0);
        return true;
    }
};

// Sprites wind clockwise on a y-down screen; with back faces culled they stay visible, and
// with front faces culled they go.
TEST_F(GlDevice, ClockwiseQuadsAreFrontFacing)
{
    const uint32_t white = 0xFFFFFFFFu;
    const int id = GR_Texture_CreateFromPixels(1, 1, reinterpret_cast<const uint8_t*>(&white), 4);
    struct Case
    {
        uint32_t cull;
        uint32_t want;
    };
    const Case cases[] = {{0, 0xFFFFFFFFu}, {2, 0xFFFFFFFFu}, {1, 0xFF000000u}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cull);
        ASSERT_TRUE(GR_D3D_StartFrame());
        GR_D3D_Clear(0xFF000000u, 1.0f, 0, 3);
        GR_D3D_SetCulling(false);
        if (c.cull) g_GPUState.SetRenderState(8, c.cull);
        GR_Texture_Draw(id, 0, 0, 8, 8, 16, 16, 0, 0xFFFFFF, 1.0f);
        EXPECT_EQ(Pixel(16, 16), c.want);
        GR_D3D_EndFrame(false);
    }
    GR_D3D_SetCulling(false);
}

// A stage's filtering set back and forth, frame after frame and within one frame, draws as
// last set each time (the device keeps a stage's state only while it is asked for again).
TEST_F(GlDevice, FilteringSetBackAndForthDrawsAsLastSet)
{
    const uint32_t texels[2] = {0xFF000000u, 0xFFFFFFFFu};
    const int id = GR_Texture_CreateFromPixels(2, 1, reinterpret_cast<const uint8_t*>(texels), 8);
    const int target = GR_Texture_CreateRenderTarget(16, 16, true, false, 0);
    GPUTexture* rt = GR_Texture_GetGPUTexture(target);
    for (const char* filter : {"1", "0", "1", "1", "0", "0", "1"}) {
        SCOPED_TRACE(filter);
        ASSERT_TRUE(StartOn(rt));
        GR_D3D_Clear(0xFF0000FFu, 1.0f, 0, 1);
        // Sampler kinds 0 and 1: magnification and minification, 1 linear (gpu_set_texfilter).
        g_GPUState.SetSamplerState(0, 0, *filter == '1' ? 1 : 0);
        g_GPUState.SetSamplerState(0, 1, *filter == '1' ? 1 : 0);
        // The two texels stretched over the target's width: linear filtering grades them.
        GR_Texture_Draw(id, 0, 0, 0, 0, 8, 16, 0, 0xFFFFFF, 1.0f);
        GR_D3D_FlushBatch();
        uint32_t px[16 * 16];
        ASSERT_TRUE(GR_D3D_ReadTexturePixels(rt, 0, 0, 16, 16, px));
        const uint32_t grey = px[8 * 16 + 6] & 0xFFu;
        if (*filter == '1')
            EXPECT_TRUE(grey > 0x10 && grey < 0xF0) << std::hex << px[8 * 16 + 6];
        else
            EXPECT_EQ(px[8 * 16 + 6], 0xFF000000u);
        GR_D3D_PopRenderTargets();
        GR_D3D_EndFrame(false);
    }
    g_GPUState.SetSamplerState(0, 0, 0);
    g_GPUState.SetSamplerState(0, 1, 0);
    GR_Texture_Free(target);
    GR_Texture_Free(id);
}

// One batch of quads: each is drawn from its own four corners, the last as well as the first,
// and a triangle among them turns none of them into another's.
TEST_F(GlDevice, EachQuadOfABatchCoversItsOwnPixels)
{
    const uint32_t white = 0xFFFFFFFFu;
    const int id = GR_Texture_CreateFromPixels(1, 1, reinterpret_cast<const uint8_t*>(&white), 4);
    const uint32_t colours[3] = {0x0000FF, 0x00FF00, 0xFF0000};
    const uint32_t seen[3] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u};
    for (const bool triangle : {false, true}) {
        SCOPED_TRACE(triangle);
        ASSERT_TRUE(GR_D3D_StartFrame());
        GR_D3D_Clear(0xFF000000u, 1.0f, 0, 3);
        GR_D3D_SetCulling(false);
        for (int i = 0; i < 3; ++i) {
            GR_Texture_Draw(id, 0, 0, float(4 + 12 * i), 4, 8, 6, 0, colours[i], 1.0f);
            if (triangle && i == 0) {
                auto* v = static_cast<VertexPosColourTex*>(
                    GR_D3D_AllocVerts(kPrimTriangleList, GR_Texture_GetGPUTexture(id), 24, 3));
                for (int k = 0; k < 3; ++k)
                    v[k] = {0, 0, 0xFFFFFFFFu, 50.0f + float(k & 1) * 4, 50.0f + float(k >> 1) * 4, 0};
            }
        }
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(Pixel(5 + 12 * i, 5), seen[i]) << "quad " << i;
            EXPECT_EQ(Pixel(11 + 12 * i, 9), seen[i]) << "quad " << i;
            EXPECT_EQ(Pixel(12 + 12 * i, 9), 0xFF000000u) << "right of quad " << i;
            EXPECT_EQ(Pixel(5 + 12 * i, 10), 0xFF000000u) << "below quad " << i;
        }
        EXPECT_EQ(Pixel(51, 50), triangle ? 0xFFFFFFFFu : 0xFF000000u);
        GR_D3D_EndFrame(false);
    }
}

// Surfaces keep the top-left origin: what is drawn at the top of a render target is row 0 of
// its pixels, and drawing that surface puts it back at the top.
TEST_F(GlDevice, RenderTargetsKeepATopLeftOrigin)
{
    const uint32_t red = 0xFF0000FFu;
    const int dot = GR_Texture_CreateFromPixels(1, 1, reinterpret_cast<const uint8_t*>(&red), 4);
    const int surface = GR_Texture_CreateRenderTarget(16, 16, true, false, 0);
    GPUTexture* rt = GR_Texture_GetGPUTexture(surface);
    ASSERT_TRUE(StartOn(rt));
    GR_D3D_Clear(0x00000000u, 1.0f, 0, 3);
    GR_Texture_Draw(dot, 0, 0, 0, 0, 16, 4, 0, 0xFFFFFF, 1.0f);  // a band across the top 4 rows
    std::vector<uint32_t> px(16 * 16);
    ASSERT_TRUE(GR_D3D_ReadTexturePixels(rt, 0, 0, 16, 16, px.data()));
    EXPECT_EQ(px[0], red);
    EXPECT_EQ(px[3 * 16 + 15], red);
    EXPECT_EQ(px[4 * 16], 0u);
    GR_D3D_PopRenderTargets();
    GR_D3D_SetViewport(0, 0, 64, 64);
    GR_SetViewArea(0, 0, 64, 64, 0);
    GR_D3D_Clear(0xFF000000u, 1.0f, 0, 3);
    GR_Texture_Draw(surface, 0, 0, 10, 20, 1, 1, 0, 0xFFFFFF, 1.0f);
    EXPECT_EQ(Pixel(10, 20), red);
    EXPECT_EQ(Pixel(10, 24), 0xFF000000u);
    GR_D3D_EndFrame(true);
}

// A texture laid over a whole target of its size, texel for pixel, after a clear of that
// target: with blending off the target holds the texels, alpha included, whether the device
// draws or copies them; with blending on, a partial quad or some channels masked, the clear
// shows where the draw leaves it.
TEST_F(GlDevice, ATextureOverTheWholeTargetReplacesTheClearOnlyWhereTheDrawWould)
{
    std::vector<uint32_t> texels(16 * 16, 0x40102030u);
    texels[5 * 16 + 7] = 0xFF0000FFu;
    const int source = GR_Texture_CreateFromPixels(16, 16, reinterpret_cast<const uint8_t*>(texels.data()),
                                                   texels.size() * 4);
    const int target = GR_Texture_CreateRenderTarget(16, 16, true, false, 0);
    GPUTexture* rt = GR_Texture_GetGPUTexture(target);
    const uint32_t green = 0xFF00FF00u;
    struct Case
    {
        uint32_t writeMask;
        float size;
        uint32_t at00, at75, at1515;
    };
    const Case cases[] = {
        {15, 16, 0x40102030u, 0xFF0000FFu, 0x40102030u},  // the texels, alpha too
        {7, 16, 0xFF102030u, 0xFF0000FFu, 0xFF102030u},   // the clear's alpha
        {15, 8, 0x40102030u, 0x40102030u, green},         // the clear outside the quad
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.writeMask) + " " + std::to_string(c.size));
        ASSERT_TRUE(StartOn(rt));
        GR_D3D_Clear(green, 1.0f, 0, 3);
        g_GPUState.SetRenderState(12, 0);
        g_GPUState.SetRenderState(24, c.writeMask);
        GR_Texture_Draw(source, 0, 0, 0, 0, c.size / 16, c.size / 16, 0, 0xFFFFFF, 1.0f);
        GR_D3D_FlushBatch();
        g_GPUState.SetRenderState(12, 1);
        g_GPUState.SetRenderState(24, 15);
        std::vector<uint32_t> px(16 * 16);
        ASSERT_TRUE(GR_D3D_ReadTexturePixels(rt, 0, 0, 16, 16, px.data()));
        EXPECT_EQ(px[0], c.at00);
        EXPECT_EQ(px[5 * 16 + 7], c.at75);
        EXPECT_EQ(px[15 * 16 + 15], c.at1515);
        GR_D3D_PopRenderTargets();
        GR_D3D_EndFrame(false);
    }
    // Blended, the clear shows through the translucent texels.
    ASSERT_TRUE(StartOn(rt));
    GR_D3D_Clear(green, 1.0f, 0, 3);
    GR_Texture_Draw(source, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1.0f);
    uint32_t p = 0;
    ASSERT_TRUE(GR_D3D_ReadTexturePixels(rt, 0, 0, 1, 1, &p));
    EXPECT_NE(p & 0xFFFFFFu, 0x102030u);
    EXPECT_NE(p & 0x00FF00u, 0u);
    GR_D3D_PopRenderTargets();
    GR_D3D_EndFrame(false);
}

// With the depth test on, a quad behind one drawn before is hidden on a surface with depth and
// drawn on one without, as if the test always passed there.
TEST_F(GlDevice, ASurfaceWithoutDepthPassesEveryDepthTest)
{
    const uint32_t white = 0xFFFFFFFFu;
    const int dot = GR_Texture_CreateFromPixels(1, 1, reinterpret_cast<const uint8_t*>(&white), 4);
    for (bool depth : {true, false}) {
        SCOPED_TRACE(depth);
        const bool saved = g_GR_SurfaceDepth;
        g_GR_SurfaceDepth = depth;
        const int target = GR_Texture_CreateRenderTarget(16, 16, true, false, 0);
        g_GR_SurfaceDepth = saved;
        GPUTexture* rt = GR_Texture_GetGPUTexture(target);
        ASSERT_TRUE(StartOn(rt));
        GR_D3D_Clear(0xFF000000u, 1.0f, 0, 3);
        const bool v2 = g_GR_Version2Project;
        g_GR_Version2Project = true;  // 2D drawing has a depth
        g_GPUState.SetRenderState(1, 1);
        g_GPUState.SetRenderState(4, 1);
        GR_Draw_SetDepth(-10);
        GR_Texture_Draw(dot, 0, 0, 0, 0, 16, 16, 0, 0x0000FF, 1.0f);
        GR_Draw_SetDepth(10);
        GR_Texture_Draw(dot, 0, 0, 0, 0, 16, 16, 0, 0x00FF00, 1.0f);
        GR_D3D_FlushBatch();
        g_GPUState.SetRenderState(1, 0);
        GR_Draw_SetDepth(0);
        g_GR_Version2Project = v2;
        uint32_t p = 0;
        ASSERT_TRUE(GR_D3D_ReadTexturePixels(rt, 8, 8, 1, 1, &p));
        EXPECT_EQ(p, depth ? 0xFF0000FFu : 0xFF00FF00u);
        GR_D3D_PopRenderTargets();
        GR_D3D_EndFrame(false);
    }
}

// A cleared depth buffer is cleared for the first draw that tests depth, whatever came between
// the clear and that draw: a draw that does not test it, another target with a depth buffer
// of its own drawn with the test on, or a clear of the colour alone.
TEST_F(GlDevice, ADepthClearHoldsForTheFirstDrawThatTestsDepth)
{
    const uint32_t white = 0xFFFFFFFFu;
    const int dot = GR_Texture_CreateFromPixels(1, 1, reinterpret_cast<const uint8_t*>(&white), 4);
    const int target = GR_Texture_CreateRenderTarget(16, 16, true, false, 0);
    const int other = GR_Texture_CreateRenderTarget(16, 16, true, false, 0);
    GPUTexture* rt = GR_Texture_GetGPUTexture(target);
    const bool v2 = g_GR_Version2Project;
    g_GR_Version2Project = true;  // 2D drawing has a depth
    const auto quad = [&](float depth, uint32_t colour, bool tested) {
        g_GPUState.SetRenderState(1, tested ? 1 : 0);
        g_GPUState.SetRenderState(4, 1);
        GR_Draw_SetDepth(depth);
        GR_Texture_Draw(dot, 0, 0, 0, 0, 16, 16, 0, colour, 1.0f);
        GR_D3D_FlushBatch();
    };
    enum { kNothing, kUntestedDraw, kOtherTarget, kColourClear };
    for (int between : {kNothing, kUntestedDraw, kOtherTarget, kColourClear}) {
        SCOPED_TRACE(between);
        ASSERT_TRUE(StartOn(rt));
        GR_D3D_Clear(0xFF000000u, 1.0f, 0, 3);
        quad(-10, 0x0000FF, true);  // near: hides what lies behind it until the next clear
        GR_D3D_Clear(0xFF000000u, 1.0f, 0, 3);
        if (between == kUntestedDraw) quad(-20, 0xFF0000, false);
        if (between == kOtherTarget) {
            GR_D3D_SetRenderTarget(0, GR_Texture_GetGPUTexture(other));
            GR_D3D_Clear(0xFF000000u, 1.0f, 0, 3);
            quad(0, 0xFF0000, true);
            GR_D3D_SetRenderTarget(0, rt);
        }
        if (between == kColourClear) GR_D3D_Clear(0xFF000000u, 1.0f, 0, 1);
        quad(10, 0x00FF00, true);
        uint32_t p = 0;
        ASSERT_TRUE(GR_D3D_ReadTexturePixels(rt, 8, 8, 1, 1, &p));
        EXPECT_EQ(p, 0xFF00FF00u);
        GR_D3D_PopRenderTargets();
        GR_D3D_EndFrame(false);
    }
    g_GPUState.SetRenderState(1, 0);
    GR_Draw_SetDepth(0);
    g_GR_Version2Project = v2;
}

// A texture laid over another of its size is its copy for whatever reads it later, whatever
// happens to either in between: the source drawn over or freed, the copy drawn on in part, or
// a source whose clear has not been made yet.
TEST_F(GlDevice, ACopyOfATextureHoldsItsTexelsAsTheyWereWhenCopied)
{
    const uint32_t white = 0xFFFFFFFFu;
    const int dot = GR_Texture_CreateFromPixels(1, 1, reinterpret_cast<const uint8_t*>(&white), 4);
    const uint32_t red = 0xFF0000FFu, green = 0xFF00FF00u, blue = 0xFFFF0000u;
    // kSourceRedone: the source is cleared whole and drawn on, then the copy drawn on; each
    // keeps its own texels (the copy may take the source's storage as the clear begins).
    enum { kNothing, kSourceDrawn, kSourceFreed, kCopyDrawnOn, kSourceOnlyCleared, kSourceRedone };
    for (int between :
         {kNothing, kSourceDrawn, kSourceFreed, kCopyDrawnOn, kSourceOnlyCleared, kSourceRedone}) {
        SCOPED_TRACE(between);
        const int source = GR_Texture_CreateRenderTarget(16, 16, true, false, 0);
        const int copy = GR_Texture_CreateRenderTarget(16, 16, true, false, 0);
        GPUTexture* s = GR_Texture_GetGPUTexture(source);
        GPUTexture* c = GR_Texture_GetGPUTexture(copy);
        ASSERT_TRUE(StartOn(s));
        GR_D3D_Clear(red, 1.0f, 0, 1);
        if (between != kSourceOnlyCleared) GR_Texture_Draw(dot, 0, 0, 0, 0, 4, 4, 0, 0x00FF00, 1.0f);
        GR_D3D_FlushBatch();
        GR_D3D_SetRenderTarget(0, c);
        GR_D3D_Clear(0xFF000000u, 1.0f, 0, 1);
        g_GPUState.SetRenderState(12, 0);  // no blending: the texels as they are
        GR_Texture_Draw(source, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1.0f);
        GR_D3D_FlushBatch();
        g_GPUState.SetRenderState(12, 1);
        if (between == kSourceDrawn) {
            GR_D3D_SetRenderTarget(0, s);
            GR_Texture_Draw(dot, 0, 0, 0, 0, 16, 16, 0, 0xFF0000, 1.0f);
            GR_D3D_FlushBatch();
            GR_D3D_SetRenderTarget(0, c);
        }
        if (between == kSourceFreed) {
            GR_D3D_SetRenderTarget(0, c);
            GR_Texture_Free(source);
        }
        if (between == kSourceRedone) {
            GR_D3D_SetRenderTarget(0, s);
            GR_D3D_Clear(blue, 1.0f, 0, 1);
            GR_Texture_Draw(dot, 0, 0, 12, 12, 2, 2, 0, 0x00FF00, 1.0f);
            GR_D3D_FlushBatch();
            GR_D3D_SetRenderTarget(0, c);
            std::vector<uint32_t> redone(16 * 16);
            ASSERT_TRUE(GR_D3D_ReadTexturePixels(s, 0, 0, 16, 16, redone.data()));
            EXPECT_EQ(redone[1 * 16 + 1], blue);
            EXPECT_EQ(redone[8 * 16 + 8], blue);
            EXPECT_EQ(redone[12 * 16 + 12], green);
        }
        if (between == kCopyDrawnOn || between == kSourceRedone)
            GR_Texture_Draw(dot, 0, 0, 8, 8, 2, 2, 0, 0xFF0000, 1.0f);
        std::vector<uint32_t> px(16 * 16);
        ASSERT_TRUE(GR_D3D_ReadTexturePixels(c, 0, 0, 16, 16, px.data()));
        EXPECT_EQ(px[1 * 16 + 1], between == kSourceOnlyCleared ? red : green);
        EXPECT_EQ(px[8 * 16 + 8], between == kCopyDrawnOn || between == kSourceRedone ? blue : red);
        EXPECT_EQ(px[12 * 16 + 12], red);
        EXPECT_EQ(px[15 * 16 + 15], red);
        GR_D3D_PopRenderTargets();
        GR_D3D_EndFrame(false);
        if (between != kSourceFreed) GR_Texture_Free(source);
        GR_Texture_Free(copy);
    }
}

// The screen laid over by a surface and then copied onto the window shows the surface as it
// was when laid, though the surface is drawn over before the window's copy.
TEST_F(GlDevice, TheWindowShowsWhatTheScreenWasGiven)
{
    const uint32_t white = 0xFFFFFFFFu;
    const int dot = GR_Texture_CreateFromPixels(1, 1, reinterpret_cast<const uint8_t*>(&white), 4);
    const int surface = GR_Texture_CreateRenderTarget(64, 64, true, false, 0);
    GPUTexture* rt = GR_Texture_GetGPUTexture(surface);
    for (const bool drawnAfter : {false, true}) {
        SCOPED_TRACE(drawnAfter);
        ASSERT_TRUE(GR_D3D_StartFrame());
        ASSERT_TRUE(GR_D3D_PushRenderTargets());
        GR_D3D_SetRenderTarget(0, rt);
        GR_D3D_SetViewport(0, 0, 64, 64);
        GR_SetViewArea(0, 0, 64, 64, 0);
        GR_D3D_Clear(0xFF0000FFu, 1.0f, 0, 1);
        GR_Texture_Draw(dot, 0, 0, 0, 0, 8, 8, 0, 0x00FF00, 1.0f);  // green at the top left
        GR_D3D_PopRenderTargets();
        GR_D3D_SetViewport(0, 0, 64, 64);
        GR_SetViewArea(0, 0, 64, 64, 0);
        g_GPUState.SetRenderState(12, 0);
        GR_Texture_Draw(surface, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1.0f);
        GR_D3D_FlushBatch();
        g_GPUState.SetRenderState(12, 1);
        if (drawnAfter) {
            ASSERT_TRUE(GR_D3D_PushRenderTargets());
            GR_D3D_SetRenderTarget(0, rt);
            GR_D3D_SetViewport(0, 0, 64, 64);
            GR_SetViewArea(0, 0, 64, 64, 0);
            GR_Texture_Draw(dot, 0, 0, 0, 0, 64, 64, 0, 0xFF0000, 1.0f);
            GR_D3D_PopRenderTargets();
        }
        GR_D3D_EndScene();
        GR_D3D_BlitScreenTexture();
        uint32_t topLeft = 0, middle = 0;  // the window's rows run bottom-up
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glReadBuffer(GL_BACK);
        glReadPixels(2, 61, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &topLeft);
        glReadPixels(32, 32, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &middle);
        EXPECT_EQ(topLeft, 0xFF00FF00u);
        EXPECT_EQ(middle, 0xFF0000FFu);
        GR_D3D_PresentSwapChain();
    }
}
// The main loop's present trails: the frame is handed to the GPU, and copied to the window
// and shown before the next frame changes the screen, which that frame then finds as it left
// it; the window holds the frame as it was drawn.
TEST_F(GlDevice, AFrameThatTrailsIsShownAsDrawnBeforeTheNextFrameChangesTheScreen)
{
    const uint32_t blue = 0xFFFF0000u, red = 0xFF0000FFu;
    const auto frame = [](uint32_t colour) {
        ASSERT_TRUE(StartOn(GR_D3D_GetScreenTexture()));
        GR_D3D_Clear(colour, 1.0f, 0, 1);
        GR_D3D_PopRenderTargets();
    };
    const auto window = [] {
        uint32_t p = 0;
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glReadBuffer(GL_BACK);
        glReadPixels(8, 55, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &p);  // rows run bottom-up
        return p;
    };
    frame(blue);
    GR_D3D_EndFrame(true, true);
    EXPECT_TRUE(GR_D3D_PresentWaiting());
    frame(red);
    EXPECT_FALSE(GR_D3D_PresentWaiting());
    EXPECT_EQ(window(), blue);
    EXPECT_EQ(Pixel(8, 8), red);
    // Untrailed, the copy and the showing are made at once.
    GR_D3D_EndFrame(true);
    EXPECT_FALSE(GR_D3D_PresentWaiting());
    EXPECT_EQ(window(), red);
}
}  // namespace

namespace {
class GlMultisample : public GpuGlEngineTest
{
};

// A surface made while multisampling is on draws into a multisampled target and is resolved
// before it is sampled.
TEST_F(GlMultisample, SurfaceIsResolvedBeforeItIsDrawn)
{
    GR_D3D_SetAALevel(4);
    if (GR_D3D_GetAALevel() != 4) GTEST_SKIP() << "the device has no 4-sample targets";
    const uint32_t red = 0xFF0000FFu;
    const int dot = GR_Texture_CreateFromPixels(1, 1, reinterpret_cast<const uint8_t*>(&red), 4);
    const int surface = GR_Texture_CreateRenderTarget(16, 16, true, false, 0);
    GPUTexture* rt = GR_Texture_GetGPUTexture(surface);
    ASSERT_TRUE(GR_D3D_StartFrame());
    ASSERT_TRUE(GR_D3D_PushRenderTargets());
    GR_D3D_SetRenderTarget(0, rt);
    ASSERT_NE(rt->record, nullptr);
    EXPECT_EQ(rt->record->desc.samples, 4);
    GR_D3D_SetViewport(0, 0, 16, 16);
    GR_SetViewArea(0, 0, 16, 16, 0);
    GR_D3D_Clear(0xFF000000u, 1.0f, 0, 3);
    GR_Texture_Draw(dot, 0, 0, 0, 0, 16, 16, 0, 0xFFFFFF, 1.0f);
    GR_D3D_PopRenderTargets();
    GR_D3D_SetViewport(0, 0, 64, 64);
    GR_SetViewArea(0, 0, 64, 64, 0);
    GR_D3D_Clear(0xFF000000u, 1.0f, 0, 3);
    GR_Texture_Draw(surface, 0, 0, 20, 20, 1, 1, 0, 0xFFFFFF, 1.0f);
    uint32_t p = 0;
    EXPECT_TRUE(GR_D3D_ReadTexturePixels(GR_D3D_GetScreenTexture(), 27, 27, 1, 1, &p));
    EXPECT_EQ(p, red);
    GR_D3D_EndFrame(false);
    GR_D3D_SetAALevel(0);
}
}  // namespace

namespace {
class GlDeviceShaders : public GpuGlEngineTest
{
protected:
    static void SetUpTestSuite() { Harness_Start(); }
};
}  // namespace

// A pixel stage that branches on bool members of its block draws, draw after draw, as the
// values set for that draw say: coming back to earlier values, and past the values the device
// keeps a program of its own for.
TEST_F(GlDeviceShaders, ABranchOnBoolUniformsDrawsAsEachDrawsValuesSay)
{
    if (!m_ready) return;
    const std::string dir = Test_TempDir("bool_uniform_branch");
    ASSERT_TRUE(Test_WriteText(dir + "/branch.fsh", R"(#version 330 core
layout(std140) uniform PSConstants { vec4 u_colour; bool u_b0; bool u_b1; bool u_b2; bool u_b3; };
uniform sampler2D qb_BaseTexture;
in vec4 v_colour;
in vec2 v_uv;
out vec4 o_colour;
void main()
{
    vec4 c = texture(qb_BaseTexture, v_uv) * v_colour;
    float bits = 0.0;
    if (u_b0) bits += 1.0;
    if (u_b1) bits += 2.0;
    if (u_b2) bits += 4.0;
    if (u_b3) bits += 8.0;
    if (bits > 0.0) c = vec4(bits / 255.0, u_colour.g, 0.0, 1.0);
    o_colour = c;
}
)"));
    std::vector<uint8_t> image;
    std::string why;
    ASSERT_TRUE(DataFile_BuildFromManifest("shader sh_branch vertex=" + Test_SourceDir() +
                                               "/game/assets/shaders/sh_plain.vsh pixel=" + dir +
                                               "/branch.fsh\n",
                                           ".", image, why))
        << why;
    uint32_t length = 0;
    std::memcpy(&length, image.data() + 12, 4);
    ASSERT_TRUE(Shader_LoadChunk(image.data() + 16, length, image.data(), image.size(), why)) << why;
    ASSERT_EQ(Shader_Get(0)->m_error, "") << m_console.m_text;

    const uint32_t white = 0xFFFFFFFFu;
    const int id = GR_Texture_CreateFromPixels(1, 1, reinterpret_cast<const uint8_t*>(&white), 4);
    // Every combination of the four, then some again (1, 0 and 6 went before the eighth).
    std::vector<int> draws;
    for (int bits = 0; bits < 16; ++bits) draws.push_back(bits);
    for (int bits : {1, 15, 0, 6, 9}) draws.push_back(bits);
    ASSERT_TRUE(GR_D3D_StartFrame());
    GR_D3D_Clear(0xFF000000u, 1.0f, 0, 3);
    Test_CallBuiltin("shader_set", {Test_Real(0)});
    CValueHolder colour = Test_CallBuiltin("shader_get_uniform", {Test_Real(0), Test_Str("u_colour")});
    CValueHolder flags[4];
    for (int b = 0; b < 4; ++b) {
        const std::string name = "u_b" + std::to_string(b);
        flags[b] = Test_CallBuiltin("shader_get_uniform", {Test_Real(0), Test_Str(name.c_str())});
    }
    Test_CallBuiltin("shader_set_uniform_f",
                     {colour, Test_Real(0), Test_Real(64.0 / 255.0), Test_Real(0), Test_Real(1)});
    for (size_t i = 0; i < draws.size(); ++i) {
        for (int b = 0; b < 4; ++b)
            Test_CallBuiltin("shader_set_uniform_i", {flags[b], Test_Real((draws[i] >> b) & 1)});
        GR_Texture_Draw(id, 0, 0, float(i * 2), 0, 2, 2, 0, 0xFFFFFF, 1.0f);
    }
    Test_CallBuiltin("shader_reset", {});
    std::vector<uint32_t> px(64 * 2);
    ASSERT_TRUE(GR_D3D_ReadTexturePixels(GR_D3D_GetScreenTexture(), 0, 0, 64, 2, px.data()));
    GR_D3D_EndFrame(false);
    for (size_t i = 0; i < draws.size(); ++i) {
        SCOPED_TRACE("draw " + std::to_string(i) + ", bits " + std::to_string(draws[i]));
        const uint32_t want = draws[i] == 0 ? white : 0xFF004000u | uint32_t(draws[i]);
        EXPECT_EQ(px[i * 2 + 64], want) << std::hex << px[i * 2 + 64];
    }
    GR_Texture_Free(id);
}
