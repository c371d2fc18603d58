/*
 * Checks how surfaces are numbered, stacked as render targets and read back. Ids, messages, sizes
 * and viewports are compared on a null device, while the grab and copy checks need real pixels and
 * run on an OpenGL device. Setting a target pushes an entry and resetting pops one, so each test
 * pops as often as its pushes succeeded.
 */
#include "Files/Graphics/Graphics_Surface.h"

#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/Graphics_API.h"
#include "Files/Graphics_API/Graphics_View.h"
#include "Files/Graphics_API/TexturesM.h"
#include "harness/Harness_Call.h"
#include "support/GpuEngine.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
class SurfaceNull : public GpuNullEngineTest
{
protected:
    static void SetUpTestSuite() { Harness_Start(); }
};

class SurfaceGl : public GpuGlEngineTest
{
protected:
    static void SetUpTestSuite() { Harness_Start(); }
    // Fills a surface with one colour by clearing it as the render target.
    void Fill(int id, uint32_t colour)
    {
        // A failed ASSERT leaves just this helper, not the test that called it. The pop below
        // balances this push, so the stack is as it was once the helper returns.
        ASSERT_TRUE(GR_Surface_SetTarget(0, id));
        GR_D3D_Clear(colour, 1.0f, 0, 1);
        ASSERT_TRUE(GR_Surface_ResetTarget());
    }
};
}  // namespace

TEST_F(SurfaceNull, IdsGrowAndAreNotReused)
{
    const int first = GR_Surface_Create(8, 8, -1);
    GR_Surface_Free(first, false);
    const int second = GR_Surface_Create(8, 8, -1);
    // The first surface is gone by now, yet its id is not handed out again, so a stale id can't
    // come to mean a newer surface.
    EXPECT_EQ(second, first + 1);
    EXPECT_FALSE(GR_Surface_Exists(first));
    EXPECT_EQ(GR_Surface_GetWidth(second), 8);
    EXPECT_EQ(GR_Surface_GetWidth(first), -1);
    EXPECT_EQ(GR_Surface_Create(8, 8, 999), -1);  // re-creating a surface that is not there
    // The application surface survives a free without force.
    GR_Surface_SetApplicationSurface(second);
    GR_Surface_Free(second, false);
    EXPECT_TRUE(GR_Surface_Exists(second));
    GR_Surface_Free(second, true);
    EXPECT_FALSE(GR_Surface_Exists(second));
    // Leaves no application surface set, as the one named above has just been freed.
    GR_Surface_SetApplicationSurface(kNoApplicationSurface);
}

TEST_F(SurfaceNull, StackMessagesAndLimits)
{
    CErrorRecorder errors;
    EXPECT_FALSE(GR_Surface_ResetTarget());
    EXPECT_EQ(errors.Text(),
              "Unbalanced surface stack. you are trying to pop a surface that has not been set.");
    // Cleared between checks so that each comparison sees the text of one call.
    errors.Clear();
    EXPECT_FALSE(GR_Surface_SetTarget(0, 12345));
    EXPECT_EQ(errors.Text(), "Trying to set a surface target that does not exist.");
    errors.Clear();
    // Target slot 4 is refused too, but without a message.
    EXPECT_FALSE(GR_Surface_SetTarget(4, 0));
    EXPECT_EQ(errors.Text(), "");

    // Seventeen pushes of the surface already bound succeed; the eighteenth is refused.
    const int s = GR_Surface_Create(16, 16, -1);
    for (int i = 0; i < kSurfaceStackSize; ++i) ASSERT_TRUE(GR_Surface_SetTarget(0, s)) << i;
    EXPECT_EQ(GR_D3D_GetRenderTargetLevel(), 1);  // only the first push changed the target
    EXPECT_FALSE(GR_Surface_SetTarget(0, s));
    EXPECT_EQ(
        errors.Text(),
        "Surface stack is full - ensure surface_reset_target() is called for each surface_set_target().");
    errors.Clear();
    // Being on the stack is enough to block a resize. The same surface is resized at the end of
    // this test, once its entries are popped.
    EXPECT_FALSE(GR_Surface_Resize(s, 4, 4));
    EXPECT_EQ(errors.Text(),
              "Surface in use via surface_set_target(). It can not be resized until it has been "
              "removed from the surface stack.");
    // The refused push left no entry, so one pop for each successful push brings back target -1
    // and level 0.
    for (int i = 0; i < kSurfaceStackSize; ++i) ASSERT_TRUE(GR_Surface_ResetTarget());
    EXPECT_EQ(GR_Surface_GetTarget(), -1);
    EXPECT_EQ(GR_D3D_GetRenderTargetLevel(), 0);

    // With the device's 8 levels in use, a push of another surface is refused and nothing pushed.
    std::vector<int> surfaces;
    for (int i = 0; i < 9; ++i) surfaces.push_back(GR_Surface_Create(4, 4, -1));
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(GR_Surface_SetTarget(0, surfaces[size_t(i)]));
    errors.Clear();
    EXPECT_FALSE(GR_Surface_SetTarget(0, surfaces[8]));
    // This text starts with a small letter and the one for the full stack with a capital, so the
    // comparison also shows which of the two limits was hit.
    EXPECT_EQ(
        errors.Text(),
        "surface stack is full - ensure surface_reset_target() is called for each surface_set_target().");
    EXPECT_EQ(GR_Surface_StackDepth(), 8);
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(GR_Surface_ResetTarget());
    EXPECT_TRUE(GR_Surface_Resize(s, 4, 2));
    EXPECT_EQ(GR_Surface_GetHeight(s), 2);
}

TEST_F(SurfaceNull, PushAndPopRestoreTheViewAndViewport)
{
    GR_D3D_SetViewportRect(1, 2, 30, 40);
    GR_SetViewArea(5, 6, 30, 40, 0);
    const int s = GR_Surface_Create(16, 8, -1);
    ASSERT_TRUE(GR_Surface_SetTarget(0, s));
    int x, y, w, h;
    GR_D3D_GetViewport(x, y, w, h);
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 8);
    EXPECT_EQ(GR_GetViewArea().w, 16.0f);
    // Setting the same surface again pushes an entry whose pop restores nothing.
    ASSERT_TRUE(GR_Surface_SetTarget(0, s));
    // Changes the viewport between the pushes and the pops. Had the inner pop restored anything,
    // the width read next would not be 3. The outer pop then brings back what the first push
    // saved: 1, 2, 30, 40 for the viewport and x = 5 for the view area.
    GR_D3D_SetViewportRect(0, 0, 3, 3);
    ASSERT_TRUE(GR_Surface_ResetTarget());
    GR_D3D_GetViewport(x, y, w, h);
    EXPECT_EQ(w, 3);
    ASSERT_TRUE(GR_Surface_ResetTarget());
    GR_D3D_GetViewport(x, y, w, h);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(h, 40);
    EXPECT_EQ(GR_GetViewArea().x, 5.0f);
    EXPECT_EQ(GR_Surface_GetTarget(), -1);
}

TEST_F(SurfaceGl, GrabsAndCopiesReadBackExactly)
{
    // Without a ready device the test ends here and counts as passed, with no pixels compared.
    if (!m_ready) return;
    ASSERT_TRUE(GR_D3D_StartFrame());
    const int a = GR_Surface_Create(2, 1, -1);
    const int b = GR_Surface_Create(8, 8, -1);
    // Colours hold alpha in the top byte, then blue, green and red, so 0xFF0000FF is opaque red
    // and 0xFFFF0000 opaque blue.
    Fill(a, 0xFF0000FFu);
    Fill(b, 0xFF00FF00u);
    // Part of the rectangle lies left of the surface: those pixels stay 0.
    m_console.m_text.clear();
    TPixelBlock px;
    ASSERT_TRUE(GR_Surface_GrabBitmap(a, -2, 0, 4, 1, px));
    EXPECT_EQ(m_console.m_text,
              "Trying to grab data from outside surface bounds: x = -2, y = 0, w = 4, h = 1\n");
    EXPECT_EQ(px.pixels, (std::vector<uint32_t>{0, 0, 0xFF0000FFu, 0xFF0000FFu}));
    ASSERT_TRUE(
        GR_D3D_ReadTextureRegion(GR_Texture_GetGPUTexture(GR_Surface_GetTexture(b)), -10, -10, 20, 20, px));
    // The block is 20 wide and starts at -10, so texel (x, y) sits at index (y + 10) * 20 + x +
    // 10. Index 189 is texel (-1, -1), outside and 0; index 210 is texel (0, 0), the first green
    // one.
    EXPECT_EQ(px.pixels[9 * 20 + 9], 0u);
    EXPECT_EQ(px.pixels[10 * 20 + 10], 0xFF00FF00u);
    EXPECT_EQ(px.pixels[10 * 20 + 9], 0u);
    // The surface ends at x = 7, so a region starting at 8 has no texel in common with it and the
    // read fails.
    EXPECT_FALSE(
        GR_D3D_ReadTextureRegion(GR_Texture_GetGPUTexture(GR_Surface_GetTexture(b)), 8, 0, 4, 4, px));

    // Copy the red surface into the middle of the green one.
    ASSERT_TRUE(GR_Surface_SetTarget(0, b));
    GR_D3D_CopySurfaceRegion(b, 3, 4, a, 0, 0, 2, 1);
    ASSERT_TRUE(GR_Surface_ResetTarget());
    ASSERT_TRUE(GR_Surface_GrabBitmap(b, 0, 4, 8, 1, px));
    const uint32_t g = 0xFF00FF00u, r = 0xFF0000FFu;
    EXPECT_EQ(px.pixels, (std::vector<uint32_t>{g, g, g, r, r, g, g, g}));
    // Row 3 is where row 4 would land if the 8 high surface were turned upside down (7 - 4 = 3),
    // so finding it all green shows that the copy and the grab count rows the same way.
    ASSERT_TRUE(GR_Surface_GrabBitmap(b, 0, 3, 8, 1, px));
    EXPECT_EQ(px.pixels, std::vector<uint32_t>(8, g));
    // Written pixels read back as written, clipped at the edge.
    const uint32_t blue[4] = {0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u};
    // Of the 2 by 2 block only texel (7, 7) lies on the surface, so the grab from x = 6 gives one
    // green pixel and one blue.
    GR_D3D_WriteTextureRegion(blue, GR_Texture_GetGPUTexture(GR_Surface_GetTexture(b)), 7, 7, 2, 2);
    ASSERT_TRUE(GR_Surface_GrabBitmap(b, 6, 7, 2, 1, px));
    EXPECT_EQ(px.pixels, (std::vector<uint32_t>{g, 0xFFFF0000u}));
    GR_D3D_EndFrame(false);
}
