// The debug overlay: the frame-rate line from the first frame, the marker pool's limit, the
// click sequences and the menu switches, and the text routine's tab stops.
#include "Files/Graphics/Graphics_Overlay.h"

#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_Timing.h"
#include "Files/Graphics/Graphics_WindowM.h"
#include "Files/Graphics_API/Graphics_API.h"
#include "Files/Graphics_API/VertexBuilderM.h"
#include "Files/IO/IO_Input.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Main/Quillborn_Settings.h"
#include "Platform/Timing.h"
#include "support/GpuEngine.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace {
// The overlay's clock: a microsecond per reading, and 20 ms more inside each frame.
std::atomic<int64_t> g_overlayTestNow{0};
int64_t OverlayTest_Clock()
{
    return g_overlayTestNow.fetch_add(1);
}
void OverlayTest_Timer(int64_t ms)
{
    g_overlayTestNow += ms * 1000;
}

class OverlayNull : public GpuNullEngineTest
{
protected:
    void SetUp() override
    {
        m_savedOutput = g_runnerSettings.debugOutputFlags;
        g_runnerSettings.debugOutputFlags = 2;  // "-debug"
        GpuNullEngineTest::SetUp();
        // The clicks are placed on the window's 640 x 480, whatever game area an earlier game left.
        Window_SetGameArea(640, 480);
        IO_StartFrame();
        g_overlayTestNow = 1000000;
        Timing_SetTestClock(OverlayTest_Clock, OverlayTest_Timer);
    }
    void TearDown() override
    {
        Timing_SetTestClock(nullptr, nullptr);
        IO_StartFrame();
        Overlay_Flags() = 0;
        Window_SetGameArea(0, 0);
        g_runnerSettings.debugOutputFlags = m_savedOutput;
        GpuNullEngineTest::TearDown();
    }
    // One frame with a click at a cell centre of the 10 x 10 grid over the 640 x 480 window.
    void Click(int column, int row) { ClickAt(column * 64 + 32, row * 48 + 24); }
    void ClickAt(int x, int y)
    {
        // Moved there, pressed and let go between two frames: the frame sees the release.
        IO_MouseMove(x, y);
        IO_MouseDown(1, x, y);
        IO_MouseUp(1, x, y);
        IO_StartFrame();
        Frame();
        IO_StartFrame();
    }
    void Frame()
    {
        GR_D3D_StartFrame();
        g_overlayTestNow += 20000;
        GR_D3D_EndFrame(false);
    }
    void Sequence(const uint32_t* steps, int count)
    {
        for (int i = 0; i < count; ++i) Click(int(steps[i] & 0xFF), int((steps[i] >> 8) & 0xFF));
    }
    uint32_t m_savedOutput = 0;
};
}  // namespace

TEST_F(OverlayNull, DebugShowsTheRateLineFromTheFirstFrameWithThePreviousFramesRate)
{
    EXPECT_EQ(Overlay_Flags(), uint32_t(kOverlayTiming));
    Frame();
    // No frame before the first: its rate is 0. The text is drawn with the font texture.
    EXPECT_EQ(std::string(Common_OverlayLine()).rfind("0fps\t\t(", 0), 0u);
    bool textured = false;
    for (const TNullGpuDraw& d : m_gpu->m_draws) textured = textured || d.texture0 != 0;
    EXPECT_TRUE(textured);
    const float firstRate = Timing_FrameRate();
    EXPECT_NEAR(firstRate, 50.0f, 0.1f) << "a 20 ms frame";
    // fps_real reads the same bookkeeping.
    if (Variable_BuiltIn_Find("fps_real") < 0) Variable_BuiltIn_Init();
    CValueHolder fpsReal;
    ASSERT_TRUE(
        Variable_BuiltIn_Get(Variable_BuiltIn_Find("fps_real"), nullptr, kArrayNoIndex, fpsReal.Get()));
    EXPECT_FLOAT_EQ(float(fpsReal.Get()->m_real), firstRate);
    Frame();
    EXPECT_EQ(std::string(Common_OverlayLine()).rfind(std::to_string(int(firstRate)) + "fps", 0), 0u);
    Overlay_Flags() = 0;
    Frame();
    EXPECT_STREQ(Common_OverlayLine(), "");
}

TEST_F(OverlayNull, ADeviceShutDownInsideAFrameLeavesTheNextDeviceAFirstFrameOfItsOwn)
{
    // A run ends inside a frame (its scene open) after frames of 50 a second; a device made
    // after it (a next game in the same process) has no frame before its first and begins that
    // frame's scene and timing itself.
    Frame();
    Frame();
    ASSERT_NEAR(Timing_FrameRate(), 50.0f, 0.1f);
    ASSERT_TRUE(GR_D3D_StartFrame());
    GR_Texture_FreeAll();
    GR_D3D_Shutdown();
    auto gpu = std::make_unique<NullGpu>();
    m_gpu = gpu.get();
    ASSERT_TRUE(GR_D3D_InitWithBackend(std::move(gpu), m_window.get(), 640, 480, 0));
    g_overlayTestNow += 5000000;
    Frame();
    EXPECT_EQ(std::string(Common_OverlayLine()).rfind("0fps\t\t(", 0), 0u) << Common_OverlayLine();
    EXPECT_NEAR(Timing_FrameRate(), 50.0f, 0.1f) << "a 20 ms frame";
}

TEST_F(OverlayNull, MarkersPastThePoolAreIgnoredAndTheirPopClosesTheOpenOne)
{
    Timing_BeginFrame();  // "Total" takes the first record
    for (int i = 1; i < kTimingMaxMarkers; ++i) Timing_PushMarker("inner", 0xFF00FF00u);
    EXPECT_EQ(Timing_MarkerCount(), kTimingMaxMarkers);
    Timing_PushMarker("one too many", 0xFF0000FFu);
    EXPECT_EQ(Timing_MarkerCount(), kTimingMaxMarkers);
    // Pops close the 1023 inner markers and then "Total"; one more pop finds the stack empty.
    for (int i = 0; i < kTimingMaxMarkers + 1; ++i) Timing_PopMarker();
    Common_DrawOverlay();
    EXPECT_EQ(Timing_MarkerCount(), kTimingMaxMarkers);
}

TEST_F(OverlayNull, ClickSequencesOpenThePanelAndTheMenuAndAWrongClickStartsAgain)
{
    Overlay_Flags() = 0;
    const uint32_t* panel = Overlay_PanelSequence();
    Sequence(panel, 3);
    Click(5, 0);  // wrong: the watch starts again from the first step
    Sequence(panel + 3, 4);
    EXPECT_EQ(Overlay_Flags(), 0u);
    Sequence(panel, 7);
    EXPECT_EQ(Overlay_Flags(), uint32_t(kOverlayPanel));

    // The menu's switches do nothing until the menu is open.
    ClickAt(40, 18);
    EXPECT_EQ(Overlay_Flags() & kOverlayTiming, 0u);
    Sequence(Overlay_MenuSequence(), 8);
    ASSERT_EQ(Overlay_Flags(), uint32_t(kOverlayPanel | kOverlayMenu));
    ClickAt(40, 18);  // "FPS"
    EXPECT_EQ(Overlay_Flags() & kOverlayTiming, uint32_t(kOverlayTiming));
    ClickAt(40, 38);  // "AUDIO"
    EXPECT_EQ(Overlay_Flags() & kOverlayAudio, uint32_t(kOverlayAudio));
    ClickAt(600, 88);  // "CLOSE" hides the panel and the menu
    EXPECT_EQ(Overlay_Flags(), uint32_t(kOverlayTiming | kOverlayAudio));
}

TEST_F(OverlayNull, TabsMoveToTheNextMultipleOf64)
{
    EXPECT_EQ(Common_DrawText(64, 0, 1, 1, 0xFFFFFFFFu, "\t", 10), 0.0f);
    EXPECT_EQ(Common_DrawText(65, 0, 1, 1, 0xFFFFFFFFu, "\t", 10), 63.0f);
    // A limit shorter than the text stops the walk; a space advances without a quad.
    const float glyph = float(DebugFont_Glyph('A').width);
    EXPECT_EQ(Common_DrawText(0, 0, 2, 1, 0xFFFFFFFFu, "A BCD", 3), 6 * glyph);
    EXPECT_EQ(Common_TextWidth("ab\tc", 10), 64.0f + glyph);
}
