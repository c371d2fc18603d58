// The desktop built-ins on an X server of the test's own: the clipboard and the window title
// carry text beyond ASCII, and the display's density reaches the desktop queries.
#include "Files/Function/Function_Misc.h"

#include "Files/Code/Code_Value.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics/Graphics_WindowM.h"
#include "Files/Support/Support_Desktop.h"
#include "harness/Harness_Call.h"
#include "os/Window.h"
#include "support/Test_Env.h"
#include "support/Test_Values.h"
#include "support/Test_Xvfb.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {
class DesktopOnX : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!m_server.Running()) GTEST_SKIP() << "no X server for this test: " << m_server.Why();
        m_display = std::make_unique<CTestEnv>("DISPLAY", m_server.Display().c_str());
        m_driver = std::make_unique<CTestEnv>("SDL_VIDEODRIVER", "x11");
        Harness_Start();
        Window_SetBackendName("sdl");
        ASSERT_TRUE(Window_Create(320, 200));
        const std::string driver = Window_Get()->DriverName();
        if (driver != "x11")
            GTEST_SKIP() << "the window opened on \"" << driver
                         << "\": this process started its video before";
    }
    void TearDown() override
    {
        Window_Destroy();
        Window_SetBackendName("");
        m_driver.reset();
        m_display.reset();
    }
    static std::string Text(const char* name, std::initializer_list<CValueHolder> args = {})
    {
        return Test_Print(Test_CallBuiltin(name, args).Get());
    }
    // What another program of the display reads as the names of its windows.
    std::string WindowNames() const
    {
        return Test_CommandOutput("LC_ALL=C.UTF-8 xwininfo -display " + m_server.Display() +
                                  " -root -tree 2>&1");
    }

    CTestXvfb m_server{"-dpi 120"};
    std::unique_ptr<CTestEnv> m_display, m_driver;
};
}  // namespace

TEST_F(DesktopOnX, TheClipboardKeepsTextBeyondAsciiAndAnEmptyTextClearsIt)
{
    const char* text = "Grüße aus Köln – 東京 ✓";
    Test_CallBuiltin("clipboard_set_text", {Test_Str(text)});
    EXPECT_EQ(Text("clipboard_has_text"), "1");
    EXPECT_EQ(Text("clipboard_get_text"), text);
    Test_CallBuiltin("clipboard_set_text", {Test_Str("")});
    EXPECT_EQ(Text("clipboard_has_text"), "0");
    EXPECT_EQ(Text("clipboard_get_text"), "");
    // A value that yields no text touches nothing and answers 0.
    Test_CallBuiltin("clipboard_set_text", {Test_Str("kept")});
    CValueHolder undefined;
    RValue_SetUndefined(undefined.Get());
    EXPECT_EQ(Text("clipboard_set_text", {undefined}), "0");
    EXPECT_EQ(Text("clipboard_get_text"), "kept");
}

TEST_F(DesktopOnX, TheTitleShowsTextBeyondAscii)
{
    ASSERT_EQ(std::system("command -v xwininfo >/dev/null 2>&1"), 0)
        << "xwininfo reads the title back: scripts/setup.sh installs it (x11-utils)";
    const char* title = "Spiel – Größe ✓ 東京";
    Test_CallBuiltin("set_application_title", {Test_Str(title)});
    // The next frame's pump hands the change to the server.
    TWindowEvent event;
    while (Window_Get()->PollEvent(event)) {
    }
    EXPECT_NE(WindowNames().find(std::string("\"") + title + "\""), std::string::npos) << WindowNames();
}

TEST_F(DesktopOnX, TheDensityComesFromTheDisplay)
{
    // This server's screen says how many millimetres it spans; its output does not, so SDL is
    // told to read the screen.
    Window_Destroy();
    const CTestEnv screenSize("SDL_VIDEO_X11_XRANDR", "0");
    ASSERT_TRUE(Window_Create(320, 200));
    ASSERT_EQ(Window_Get()->DriverName(), "x11");
    EXPECT_NEAR(Platform_GetDPIX(), 120.0f, 2.0f);
    EXPECT_NEAR(Platform_GetDPIY(), 120.0f, 2.0f);
}

TEST_F(DesktopOnX, TheWindowAsksForTheFocusAndHasItOnceTheServerGaveIt)
{
    EXPECT_FALSE(Window_HasFocus());  // hidden and never given the focus
    Window_BringToFront();
    // One round trip to the server (the pointer query) brings its focus event in.
    int x = 0, y = 0;
    Window_Get()->GetCursorScreenPosition(x, y);
    EXPECT_TRUE(Window_HasFocus());
}
