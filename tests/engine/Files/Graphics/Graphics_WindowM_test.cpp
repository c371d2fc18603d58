// The game window's procedure and operations: fitting the start size to the screen, the
// display-reset countdown of a size change, Alt+Enter, resize and close requests, and
// window points mapped to room coordinates through a letterboxed application surface.
#include "Files/Graphics/Graphics_WindowM.h"

#include "Files/Graphics/Graphics_Screen.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics_API/Graphics_API.h"
#include "Files/IO/IO_Input.h"
#include "Files/Room/Room_Class.h"
#include "Main/Quillborn_Settings.h"
#include "os/Window.h"
#include "support/GpuEngine.h"
#include "support/Test_Room.h"

#include <gtest/gtest.h>

namespace {
TWindowEvent WindowTest_Key(bool down, int key)
{
    TWindowEvent e;
    e.kind = down ? TWindowEvent::KeyDown : TWindowEvent::KeyUp;
    e.key = key;
    return e;
}

class WindowNull : public GpuNullEngineTest
{
protected:
    void SetUp() override
    {
        GpuNullEngineTest::SetUp();
        Window_ResetState();
        IO_StartFrame();
        g_framePacing.displayResetCountdown = 0;
    }
    void TearDown() override
    {
        g_framePacing.displayResetCountdown = 0;
        g_options.altEnterFullscreen = true;
        g_runnerSettings.startedByAnotherGame = false;
        Window_Destroy();
        Window_SetBackendName("");
        while (Window_TakePostedQuit()) {
        }
        Window_ResetState();
        IO_ClearInput();
        GpuNullEngineTest::TearDown();
    }
};
}  // namespace

TEST(WindowFit, TheStartSizeIsFittedToTheScreen)
{
    struct Case
    {
        const char* name;
        int w, h;
        uint32_t flags;
        int wantW, wantH;
    };
    const Case cases[] = {
        {"wider than the screen, keeping the aspect", 1920, 1080, 0x10, 1280, 720},
        {"wider, not keeping it", 1920, 1080, 0, 1280, 1024 - kWindowCaptionAllowance},
        {"taller than the room under the caption", 800, 1200, 0x10, 662, 1024 - kWindowCaptionAllowance},
        {"no border: the whole height", 800, 1024, 0x4010, 800, 1024},
        {"fits", 640, 480, 0x10, 640, 480},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int w = c.w, h = c.h;
        Window_FitToScreen(w, h, 1280, 1024, c.flags);
        EXPECT_EQ(w, c.wantW);
        EXPECT_EQ(h, c.wantH);
    }
}

TEST_F(WindowNull, ANewSizeResetsTheDisplayOnTheTenthFrame)
{
    Window_SetSize(640, 480);  // the current size: nothing to do
    EXPECT_EQ(g_framePacing.displayResetCountdown, 0);
    Window_SetSize(0, 200);
    EXPECT_EQ(g_framePacing.displayResetCountdown, 0);
    Window_SetSize(320, 200);
    EXPECT_EQ(g_framePacing.displayResetCountdown, 10);
    for (int frame = 1; frame <= 10; ++frame) {
        SCOPED_TRACE(frame);
        EXPECT_EQ(GR_D3D_GetBackBufferWidth(), 640);
        GR_D3D_ServiceResetCountdown();
    }
    EXPECT_EQ(GR_D3D_GetBackBufferWidth(), 320);
    EXPECT_EQ(GR_D3D_GetBackBufferHeight(), 200);
    EXPECT_EQ(g_framePacing.displayResetCountdown, 0);
    // A reset already due on the next frame, or one further off than ten, is left alone.
    for (int due : {1, 15}) {
        g_framePacing.displayResetCountdown = due;
        Window_SetSize(300, 100);
        EXPECT_EQ(g_framePacing.displayResetCountdown, due);
    }
}

TEST_F(WindowNull, AltEnterSwitchesFullScreenOnlyWhenTheOptionsAllowIt)
{
    for (bool allowed : {false, true}) {
        SCOPED_TRACE(allowed);
        g_options.altEnterFullscreen = allowed;
        Window_HandleEvent(WindowTest_Key(true, 164));
        Window_HandleEvent(WindowTest_Key(true, 13));
        Window_HandleEvent(WindowTest_Key(false, 13));
        Window_HandleEvent(WindowTest_Key(false, 164));
        EXPECT_EQ(Window_GetFullscreen(), allowed);
        EXPECT_EQ(g_framePacing.displayResetCountdown, allowed ? 1 : 0);
        // Enter reaches the game either way.
        IO_StartFrame();
        EXPECT_TRUE(IO_KeyIsPressed(13));
        EXPECT_TRUE(IO_KeyIsPressed(18));
    }
}

TEST_F(WindowNull, TheFirstUserResizeIsSkippedAndLaterOnesAskForAReset)
{
    TWindowEvent e;
    e.kind = TWindowEvent::Resized;
    e.a = 500;
    e.b = 300;
    Window_HandleEvent(e);
    EXPECT_EQ(g_framePacing.displayResetCountdown, 0);
    e.a = 510;
    Window_HandleEvent(e);
    EXPECT_EQ(g_framePacing.displayResetCountdown, 10);
    // The size we asked for ourselves is no request of the user's.
    g_framePacing.displayResetCountdown = 0;
    Window_HandleEvent(e);
    EXPECT_EQ(g_framePacing.displayResetCountdown, 0);
}

TEST_F(WindowNull, ACloseRequestQuitsUnlessAnotherGameStartedThisOne)
{
    TWindowEvent close;
    close.kind = TWindowEvent::CloseRequested;
    Window_HandleEvent(close);
    EXPECT_TRUE(Window_TakePostedQuit());
    // Started by another game: the game ends (back to that game) and F4 reads as pressed.
    g_runnerSettings.startedByAnotherGame = true;
    Window_HandleEvent(close);
    EXPECT_FALSE(Window_QuitPending());
    IO_StartFrame();
    EXPECT_TRUE(IO_KeyIsPressed(115));
}

TEST_F(WindowNull, LosingTheFocusClearsTheKeysAndTheFlagIsOursAlone)
{
    IO_KeyDown('A', false);
    TWindowEvent e;
    e.kind = TWindowEvent::FocusLost;
    Window_HandleEvent(e);
    EXPECT_FALSE(Window_GetFocusFlag());
    IO_StartFrame();
    EXPECT_FALSE(IO_KeyIsDown('A'));
    e.kind = TWindowEvent::FocusGained;
    Window_HandleEvent(e);
    EXPECT_TRUE(Window_GetFocusFlag());
}

TEST_F(WindowNull, AFullScreenWindowIsIconifiedWhileAnotherProgramHasTheFocus)
{
    Window_SetBackendName("null");
    ASSERT_TRUE(Window_Create(640, 480));
    IWindow* window = Window_Get();
    TWindowEvent lost, gained;
    lost.kind = TWindowEvent::FocusLost;
    gained.kind = TWindowEvent::FocusGained;
    // Windowed: losing the focus leaves the window on the desktop.
    Window_HandleEvent(lost);
    EXPECT_FALSE(window->IsMinimized());
    Window_HandleEvent(gained);
    Window_SetFullscreen(true);
    g_framePacing.displayResetCountdown = 0;
    Window_HandleEvent(lost);
    EXPECT_TRUE(window->IsMinimized());
    EXPECT_FALSE(Window_GetFocusFlag());
    EXPECT_EQ(g_framePacing.displayResetCountdown, 0);
    Window_HandleEvent(gained);
    EXPECT_FALSE(window->IsMinimized());
    EXPECT_TRUE(Window_GetFocusFlag());
    // This window refuses full screen: on return the display is reset on the tenth frame.
    ASSERT_FALSE(GR_D3D_IsFullscreen());
    EXPECT_EQ(g_framePacing.displayResetCountdown, 10);
    EXPECT_NE(m_console.m_text.find("Trying to reset display as we're not in fullscreen\n"),
              std::string::npos);
}

TEST_F(WindowNull, AResetForASizeTheWindowAlreadyHasLeavesTheWindowAlone)
{
    const auto reset = [] {
        for (int frame = 0; frame < 10; ++frame) GR_D3D_ServiceResetCountdown();
    };
    const auto resized = [](int w, int h) {
        TWindowEvent e;
        e.kind = TWindowEvent::Resized;
        e.a = w;
        e.b = h;
        Window_HandleEvent(e);
    };
    // A script's size: the window is resized and centred by the reset.
    Window_SetSize(320, 200);
    EXPECT_FALSE(GR_D3D_GetUserSized());
    reset();
    EXPECT_NE(m_console.m_text.find("Resizing window..."), std::string::npos);
    m_console.m_text.clear();
    // The user's size (the first size report after start-up only clears the skip flag).
    resized(500, 300);
    resized(510, 300);
    EXPECT_TRUE(GR_D3D_GetUserSized());
    reset();
    EXPECT_EQ(GR_D3D_GetBackBufferWidth(), 510);
    EXPECT_EQ(GR_D3D_GetBackBufferHeight(), 300);
    EXPECT_EQ(m_console.m_text.find("Resizing window..."), std::string::npos) << m_console.m_text;
    EXPECT_FALSE(GR_D3D_GetUserSized());
    // window_set_rectangle places the window itself: the countdown sizes it, the reset does
    // not move it again.
    Window_SetRectangle(10, 20, 300, 100);
    EXPECT_TRUE(GR_D3D_GetUserSized());
    reset();
    int w = 0, h = 0;
    m_window->GetSize(w, h);
    EXPECT_EQ(w, 300);
    EXPECT_EQ(h, 100);
    EXPECT_EQ(GR_D3D_GetBackBufferWidth(), 300);
    EXPECT_EQ(m_console.m_text.find("Resizing window..."), std::string::npos) << m_console.m_text;
    // A script's size after a user's one is the script's again.
    resized(400, 300);
    Window_SetSize(256, 128);
    EXPECT_FALSE(GR_D3D_GetUserSized());
}

TEST(WindowDisplays, EachDisplayGivesItsOverlapWithTheRectangleAndItsBounds)
{
    const std::vector<TDisplayRect> displays = {
        {0, 0, 1920, 1080}, {1920, -200, 3200, 824}, {-1024, 0, 0, 768}};
    std::vector<double> out;
    Window_VisibleRects(1800.5, 100, 2000, 900, displays, out);
    const std::vector<double> want = {
        1800.5, 100, 1920, 900, 0,     0,    1920, 1080,  // part on the first
        1920,   100, 2000, 824, 1920,  -200, 3200, 824,   // part on the second, cut at its bottom
        0,      0,   0,    0,   -1024, 0,    0,    768,   // touching at x = 0 only: no overlap
    };
    EXPECT_EQ(out, want);
    Window_VisibleRects(0, 0, 10, 10, {}, out);
    EXPECT_TRUE(out.empty());
}

TEST(WindowDisplays, WithoutAWindowNoDisplayIsKnown)
{
    Window_Destroy();
    std::vector<double> out = {1, 2};
    EXPECT_EQ(Window_GetMonitorRects(0, 0, 100, 100, out), 0);
    EXPECT_TRUE(out.empty());
}

TEST_F(WindowNull, APointInTheLeftBarOfALetterboxedSurfaceIsLeftOfTheRoom)
{
    // A 4:3 application surface in a 16:9 window: bars of 80 pixels left and right.
    GR_D3D_SetPendingWindowSize(640, 360);
    GR_D3D_ResizeWindow();
    GR_D3D_SetKeepAspect(true);
    TAppSurfaceState& app = GR_AppSurface();
    const TAppSurfaceState saved = app;
    app.enabled = true;
    app.width = 320;
    app.height = 240;
    int left, top, right, bottom;
    Window_GetAppSurfaceRect(left, top, right, bottom);
    EXPECT_EQ(left, 80);
    EXPECT_EQ(right, 560);
    EXPECT_EQ(top, 0);
    EXPECT_EQ(bottom, 360);
    int rx = 0, ry = 0;
    Window_ToRoomCoords(10, 100, rx, ry);
    EXPECT_LT(rx, 0);
    Window_ToRoomCoords(80, 0, rx, ry);
    EXPECT_EQ(rx, 0);
    app = saved;
    GR_D3D_SetKeepAspect(false);
}

TEST_F(WindowNull, TheCursorConstantIsKeptWhateverItIs)
{
    for (int constant : {-20, 5, -23, 0}) {
        Window_SetCursor(constant);
        EXPECT_EQ(Window_GetCursor(), constant);
    }
}

TEST_F(WindowNull, OverlappingViewsGiveTheHigherIndexAndOnlyTenMiceExist)
{
    CTestRoom running;
    CRoom* room = running.Room();
    room->m_width = 640;
    room->m_height = 480;
    room->m_viewsEnabled = true;
    // View 0 shows the room's left half over the whole window; view 1 shows a part far off
    // through the window's right half.
    const struct
    {
        int index;
        float viewX, viewWidth;
        int portX, portWidth;
    } views[] = {{0, 0, 320, 0, 640}, {1, 1000, 320, 320, 320}};
    for (const auto& v : views) {
        room->m_views[v.index].visible = true;
        TWindowViewRegion r;
        r.viewX = v.viewX;
        r.viewY = 0;
        r.viewWidth = v.viewWidth;
        r.viewHeight = 480;
        r.portX = v.portX;
        r.portWidth = v.portWidth;
        r.portHeight = 480;
        Window_SetViewRegion(v.index, r);
    }
    int rx = 0, ry = 0;
    Window_ToRoomCoords(480, 10, rx, ry);
    EXPECT_EQ(Window_ViewAtPoint(480, 10), 1);
    EXPECT_EQ(rx, 1160);
    Window_ToRoomCoords(100, 10, rx, ry);
    EXPECT_EQ(Window_ViewAtPoint(100, 10), 0);
    EXPECT_EQ(rx, 50);
    EXPECT_EQ(Window_GetMouseX(10), 0);
    Window_ResetViewMappings();
}

TEST_F(WindowNull, TheVisibleFlagIsSetWithTheWindowAndNeverCleared)
{
    Window_SetBackendName("null");
    ASSERT_TRUE(Window_Create(64, 64));
    EXPECT_TRUE(Window_GetVisible());
    Window_Get()->Minimize();
    Window_Destroy();
    EXPECT_TRUE(Window_GetVisible());
}

TEST_F(WindowNull, HasFocusAsksTheWindowNotTheFlag)
{
    EXPECT_FALSE(Window_HasFocus());  // no window
    Window_SetBackendName("null");
    ASSERT_TRUE(Window_Create(64, 64));
    EXPECT_TRUE(Window_GetFocusFlag());
    EXPECT_FALSE(Window_HasFocus());  // the flag starts set; the window was never given the focus
    Window_BringToFront();
    EXPECT_TRUE(Window_HasFocus());
    Window_Get()->Minimize();
    EXPECT_FALSE(Window_HasFocus());
    EXPECT_TRUE(Window_GetFocusFlag());
}
