// The drawing actions on the real GL device, compared with a stored image: shapes, gradients,
// health bars with and without their back, and the draw colour action.
#include "Files/Function/Function_Action.h"

#include "Files/Code/Code_Value.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics_API/Graphics_API.h"
#include "Files/Graphics_API/Graphics_ReadBackM.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Files/Graphics_API/VertexBuilderM.h"
#include "harness/Harness_Call.h"
#include "support/GpuEngine.h"
#include "support/GpuGolden.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// Each test gets a fresh fixture from a GL device base, while the harness that provides the
// builtins is started once for the whole suite.
class ActionDrawGl : public GpuGlEngineTest
{
protected:
    static void SetUpTestSuite() { Harness_Start(); }
    // Wraps plain numbers as values and calls the action by name. A braced list needs its length
    // at compile time, so the vector is unpacked in one case per length: 1, 4, 5 or 6. A call with
    // 2 numbers would fail the test without running the action.
    void Act(const char* name, std::initializer_list<double> args)
    {
        std::vector<CValueHolder> values;
        for (double v : args) values.push_back(Test_Real(v));
        switch (values.size()) {
            case 1:
                Test_CallBuiltin(name, {values[0]});
                break;
            case 4:
                Test_CallBuiltin(name, {values[0], values[1], values[2], values[3]});
                break;
            case 5:
                Test_CallBuiltin(name, {values[0], values[1], values[2], values[3], values[4]});
                break;
            case 6:
                Test_CallBuiltin(name, {values[0], values[1], values[2], values[3], values[4], values[5]});
                break;
            default:
                FAIL() << name;
        }
    }
};
}  // namespace

TEST_F(ActionDrawGl, ShapesGradientsAndHealthBars)
{
    // When the base fixture is not ready the test returns early and counts as passed.
    if (!m_ready) return;
    GR_Draw_SetAlpha(1);
    GR_Draw_SetCirclePrecision(24);
    ASSERT_TRUE(GR_D3D_StartFrame());
    GR_Draw_Clear(0xFF202020u);
    Act("action_color", {0x00FFFF});
    Act("action_draw_rectangle", {2, 2, 14, 14, 1});
    Act("action_draw_rectangle", {18, 2, 30, 14, 0});
    Act("action_draw_ellipse", {34, 2, 46, 14, 1});
    Act("action_draw_ellipse_gradient", {48, 2, 62, 14, 0xFFFFFF, 0xFF0000});
    Act("action_draw_gradient_hor", {2, 18, 30, 28, 0x0000FF, 0x00FF00});
    Act("action_draw_gradient_vert", {34, 18, 62, 28, 0x0000FF, 0x00FF00});
    Act("action_color", {0xFFFFFF});
    Act("action_draw_line", {2, 32, 30, 40});
    Act("action_draw_arrow", {34, 40, 62, 32, 8});
    // Health is shared state that the three bars read, so it is set before they are drawn.
    Test_CallBuiltin("action_set_health", {Test_Real(50)});
    Act("action_draw_health", {2, 46, 30, 52, 0, 0});
    Act("action_draw_health", {34, 46, 62, 52, 1, 14});
    Act("action_draw_health", {2, 56, 62, 62, 4, 1});
    // Batched drawing has to be submitted before the pixels are read, and the read comes before
    // the frame ends.
    GR_D3D_FlushBatch();
    std::vector<uint32_t> px(64 * 64, 0);
    // EXPECT lets the test carry on after a failed read, so the frame is still ended.
    EXPECT_TRUE(GR_D3D_ReadTexturePixels(GR_D3D_GetScreenTexture(), 0, 0, 64, 64, px.data()));
    GR_D3D_EndFrame(false);
    std::string message;
    EXPECT_TRUE(
        GpuGolden_Compare(ZV_SOURCE_DIR, ZV_BINARY_DIR, "actions", "action_drawing", px, 64, 64, 2, message))
        << message;
    // An outline (last argument above 0) leaves its inside; the fill is the draw colour.
    EXPECT_EQ(px[size_t(8 * 64 + 8)], 0xFF202020u);
    // Pixels are stored row by row: 8 * 64 + 24 is x 24, y 8, in the middle of the second
    // rectangle.
    EXPECT_EQ(px[size_t(8 * 64 + 24)], 0xFF00FFFFu);
    // The health value outlives the test, so it is not left at 50.
    Test_CallBuiltin("action_set_health", {Test_Real(100)});
}
