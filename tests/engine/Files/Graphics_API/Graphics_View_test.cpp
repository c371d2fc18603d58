/*
 * Checks the view mathematics: the integer bounds around a possibly turned view, the matrices that
 * take world points to clip space, the visible rectangle used for culling, and how a clear depends
 * on the viewport. A view setter updates shared engine state, and the tests read it back through
 * getters. The combined matrices are derived from world, view and projection, so changing one
 * input has to refresh the products that contain it.
 */
#include "Files/Graphics_API/Graphics_View.h"

#include "Files/Graphics_API/Graphics_API.h"
#include "support/GpuEngine.h"

#include <cstdint>
#include <limits>

namespace {
class ViewSetup : public GpuNullEngineTest
{
};

// Each side moves outwards by more than half a pixel but less than a whole one and is then rounded
// down. So 10.5 becomes 9 and 110.5 becomes 111, while the bottom at 70 stays 70 because it does
// not reach 71.
TEST_F(ViewSetup, UnrotatedBoundsGrowByAlmostAPixel)
{
    GR_SetViewBounds(10.5f, 20, 100, 50, 0);
    const TViewBounds& b = GR_GetViewBounds();
    EXPECT_EQ(b.left, 9);
    EXPECT_EQ(b.top, 19);
    EXPECT_EQ(b.right, 111);
    EXPECT_EQ(b.bottom, 70);
}

// The view turns about its centre (100, 50), so a 200 x 100 view spans about 100 x 200 around the
// same point. The tolerance of 1 leaves room for the growth and the rounding.
TEST_F(ViewSetup, QuarterTurnSwapsTheBoundsSides)
{
    GR_SetViewBounds(0, 0, 200, 100, 90);
    const TViewBounds& b = GR_GetViewBounds();
    EXPECT_NEAR(b.right - b.left, 100, 1);
    EXPECT_NEAR(b.bottom - b.top, 200, 1);
    EXPECT_NEAR((b.left + b.right) / 2.0, 100, 1);
    EXPECT_NEAR((b.top + b.bottom) / 2.0, 50, 1);
}

// Mended: views placed by rooms and scripts beyond the int range, or at NaN, saturate.
TEST_F(ViewSetup, BoundsBeyondTheIntRangeSaturate)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    GR_SetViewBounds(3e9f, nan, 1e10f, 10, 0);
    const TViewBounds& b = GR_GetViewBounds();
    EXPECT_EQ(b.left, INT32_MAX);
    // The NaN top becomes 0, and so does the bottom, since NaN + 10 is still NaN.
    EXPECT_EQ(b.top, 0);
    EXPECT_EQ(b.right, INT32_MAX);
    EXPECT_EQ(b.bottom, 0);
    // The reference b shows the new bounds as well. Turned by 45 degrees, both horizontal sides
    // still lie below the int range, while the vertical ones stay ordinary numbers.
    GR_SetViewBounds(-3e9f, 0, 100, 100, 45);
    EXPECT_EQ(b.left, INT32_MIN);
    EXPECT_EQ(b.right, INT32_MIN);
    EXPECT_GT(b.bottom, b.top);
}

TEST_F(ViewSetup, SettingOnlyTheProjectionKeepsWorldView)
{
    Matrix view, proj, before3, after3, after4;
    view.SetIdentity();
    view.m[12] = 5;
    GR_D3D_SetMatrix(kMatrixView, view);
    GR_D3D_GetMatrix(kMatrixWorldView, before3);
    Matrix::BuildOrtho(proj, 100, 100, 1, 10);
    // Null leaves a matrix as it is. Only the projection is new, so world-view must stay the same
    // and world-view-projection must be multiplied again.
    GR_D3D_SetMatrices(nullptr, nullptr, &proj);
    GR_D3D_GetMatrix(kMatrixWorldView, after3);
    GR_D3D_GetMatrix(kMatrixWorldViewProj, after4);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(after3.m[i], before3.m[i]);
    Matrix want;
    Matrix::Multiply(want, before3, proj);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(after4.m[i], want.m[i]);
}

TEST_F(ViewSetup, TwoDimensionalViewMapsTheRectangleToClipSpace)
{
    GR_SetViewArea(100, 50, 640, 480, 0);
    Matrix wvp;
    GR_D3D_GetMatrix(kMatrixWorldViewProj, wvp);
    // Points are row vectors, so the translation sits in elements 12 and 13. Depth and w are left
    // out, as the view is orthographic and drawn at depth 0.
    auto clip = [&](float x, float y, float& cx, float& cy) {
        cx = x * wvp.m[0] + y * wvp.m[4] + wvp.m[12];
        cy = x * wvp.m[1] + y * wvp.m[5] + wvp.m[13];
    };
    float cx, cy;
    clip(100, 50, cx, cy);  // top-left of the view
    EXPECT_NEAR(cx, -1, 1e-5);
    EXPECT_NEAR(cy, 1, 1e-5);
    // The opposite corner is 100 + 640 and 50 + 480. Room y grows downwards and clip y upwards,
    // hence the -1.
    clip(740, 530, cx, cy);
    EXPECT_NEAR(cx, 1, 1e-5);
    EXPECT_NEAR(cy, -1, 1e-5);
    EXPECT_TRUE(GR_D3D_IsOrthographic());
}

TEST_F(ViewSetup, CullRectFollowsTheWorldMatrix)
{
    GR_SetViewArea(0, 0, 100, 100, 0);
    Matrix world;
    world.SetIdentity();
    world.m[12] = 50;  // the world moves right: the visible world moves left
    GR_D3D_SetMatrix(kMatrixWorld, world);
    GR_D3D_InvalidateCullRect();
    GR_D3D_UpdateCullRect();
    const TCullRect& c = GR_D3D_GetCullRect();
    EXPECT_FALSE(c.stale);
    // A world point is drawn 50 further right, so the view's 0 to 100 shows world x from -50 to
    // 50.
    EXPECT_EQ(c.minX, -50);
    EXPECT_EQ(c.maxX, 50);
}

TEST_F(ViewSetup, FullClearUsesTheDeviceAndPartialClearDrawsAQuad)
{
    GR_D3D_StartFrame();
    GR_D3D_SetViewportRect(0, 0, 640, 480);
    GR_D3D_Clear(0xFF0000FFu, 1.0f, 0, 7);
    // A viewport over the whole target lets the device clear directly, and the request's flags 7
    // arrive there as 3.
    EXPECT_EQ(m_gpu->m_clears, (std::vector<uint32_t>{3}));
    EXPECT_TRUE(m_gpu->m_draws.empty());
    GR_D3D_SetViewportRect(10, 10, 20, 20);
    GR_D3D_Clear(0xFF0000FFu, 1.0f, 0, 1);
    ASSERT_EQ(m_gpu->m_draws.size(), 1u);
    EXPECT_EQ(m_gpu->m_draws[0].draw.topology, EGpuTopology::TriangleStrip);
    // The quad must cover its area whatever depth is stored there, and write all four channels.
    EXPECT_FALSE(m_gpu->m_draws[0].depth.depthEnable);
    EXPECT_EQ(m_gpu->m_draws[0].blend.writeMask, 15);
    GR_D3D_EndFrame(false);
}
}  // namespace
