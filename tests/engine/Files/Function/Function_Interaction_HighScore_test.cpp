#include "Files/Function/Function_Interaction.h"

#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/GPUState_Class.h"
#include "Files/Graphics_API/Graphics_API.h"
#include "Files/Graphics_API/Graphics_View.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Files/Graphics_API/VertexBuilderM.h"
#include "Files/Run/Run_Score.h"
#include "harness/Harness_Call.h"
#include "os/Gpu.h"
#include "support/GpuGolden.h"
#include "support/GpuTestWindow.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/lsan_interface.h>
#define HIGH_SCORE_TEST_LSAN 1
#endif
#endif

namespace {
constexpr int kHighScoreTestW = 128;
constexpr int kHighScoreTestH = 160;

// The software GL driver keeps a small block from the code it generates for text drawing,
// which the leak checker cannot name (its stack ends in generated code); blocks made while
// this test's GL device lives are not counted.
struct HighScoreTest_DriverBlocks
{
#ifdef HIGH_SCORE_TEST_LSAN
    HighScoreTest_DriverBlocks()
    {
        __lsan_disable();
    }
    ~HighScoreTest_DriverBlocks()
    {
        __lsan_enable();
    }
#endif
};
}  // namespace
#undef HIGH_SCORE_TEST_LSAN

// An empty table drawn on the real GL device with the default font: ten rows of the
// empty-entry name, each score right-aligned at x2.
TEST(DrawHighScore, AnEmptyTableDrawsTenNobodyRows)
{
    [[maybe_unused]] const HighScoreTest_DriverBlocks driver;
    Harness_Start();
    std::string why;
    std::unique_ptr<IWindow> window = GpuTest_CreateSdlWindow(kHighScoreTestW, kHighScoreTestH, why);
    if (!window) GTEST_SKIP() << "no SDL window: " << why;
    {
        auto probe = GlGpu_Create();
        if (!probe->Open(window.get(), why)) GTEST_SKIP() << "no GL device: " << why;
    }
    ASSERT_TRUE(GR_D3D_InitWithBackend(GlGpu_Create(), window.get(), kHighScoreTestW, kHighScoreTestH, 0));
    HighScore_RegisterFunctions();
    HighScore_Clear();
    ASSERT_TRUE(GR_D3D_StartFrame());
    GR_D3D_Clear(0xFF000000u, 1.0f, 0, 3);
    GR_Draw_SetColour(0xFFFFFF);
    GR_Draw_SetAlpha(1);
    GR_Text_SetFont(-1);
    GR_Text_SetHAlign(0);
    GR_Text_SetVAlign(0);
    Test_CallBuiltin("draw_highscore", {Test_Real(4), Test_Real(2), Test_Real(124), Test_Real(158)});
    GR_D3D_FlushBatch();
    std::vector<uint32_t> px(size_t(kHighScoreTestW * kHighScoreTestH), 0);
    EXPECT_TRUE(GR_D3D_ReadTexturePixels(GR_D3D_GetScreenTexture(), 0, 0, kHighScoreTestW, kHighScoreTestH,
                                         px.data()));
    GR_D3D_EndFrame(false);
    GR_Texture_FreeAll();
    GR_D3D_Shutdown();
    g_GPUState.SetDefaults();
    std::string message;
    // The font's edges are blended: each channel within 8 of the stored image.
    EXPECT_TRUE(GpuGolden_Compare(ZV_SOURCE_DIR, ZV_BINARY_DIR, "interaction", "draw_highscore_empty", px,
                                  kHighScoreTestW, kHighScoreTestH, 8, message))
        << message;
}
