/*
 * Checks which window backend gets opened and how quit requests reach the event pump. The choice
 * has two inputs, a name set in the program and ZV_WINDOW_BACKEND; a test sets them, opens a
 * window and asks DriverName which backend answered, while the reason string tells why another was
 * passed over. The quit tests raise real signals in this process, so handlers and environment are
 * state shared with later tests.
 */
#include "os/Window.h"

#include "os/Process.h"

#include <csignal>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace {

// Restores the backend choice a test changes.
struct BootstrapTest_Choice
{
    // Clears the name set in the program too, so that env alone decides; null unsets the variable.
    explicit BootstrapTest_Choice(const char* env)
    {
        Window_SetBackendName("");
        if (env)
            setenv("ZV_WINDOW_BACKEND", env, 1);
        else
            unsetenv("ZV_WINDOW_BACKEND");
    }
    ~BootstrapTest_Choice()
    {
        Window_SetBackendName("");
        unsetenv("ZV_WINDOW_BACKEND");
    }
};

int BootstrapTest_CountQuits(IWindow& w)
{
    int quits = 0;
    TWindowEvent e;
    // Each round drains the queue, and the further rounds catch a duplicate that turns up only on
    // a later poll.
    for (int round = 0; round < 20; ++round)
        while (w.PollEvent(e))
            if (e.kind == TWindowEvent::Quit) ++quits;
    return quits;
}

// The suite runs on offscreen; by hand it also runs on x11 (Xvfb).
std::string BootstrapTest_SdlDriver()
{
    const std::string driver = Process_GetEnv("SDL_VIDEODRIVER");
    return driver.empty() ? "offscreen" : driver;
}

}  // namespace

TEST(WindowBootstrap, OpensTheSdlWindowOnTheConfiguredDriver)
{
    BootstrapTest_Choice choice(nullptr);
    TWindowDesc desc;
    desc.width = 320;
    desc.height = 200;
    desc.caption = "offscreen";
    std::string why;
    auto w = Window_Open(desc, why);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->DriverName(), BootstrapTest_SdlDriver()) << why;
    EXPECT_NE(w->NativeHandle(), nullptr);
    int width = 0, height = 0;
    w->GetSize(width, height);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 200);
    w->SetSize(400, 300);
    w->GetSize(width, height);
    EXPECT_EQ(width, 400);
    EXPECT_EQ(height, 300);
    w->SetCaption("renamed");
    w->Show();
    EXPECT_EQ(BootstrapTest_CountQuits(*w), 0);
    w->Destroy();
    EXPECT_EQ(w->NativeHandle(), nullptr);
}

TEST(WindowBootstrap, NamedBackendComesFirstAndAnUnknownNameFallsBack)
{
    {
        BootstrapTest_Choice choice("null");
        std::string why;
        auto w = Window_CreateBackend(why);
        EXPECT_EQ(w->DriverName(), "null");
        EXPECT_TRUE(why.empty()) << why;
    }
    {
        BootstrapTest_Choice choice(nullptr);
        // Must follow the guard, whose constructor clears the name.
        Window_SetBackendName("no-such-backend");
        std::string why;
        auto w = Window_Open(TWindowDesc{}, why);
        EXPECT_EQ(w->DriverName(), BootstrapTest_SdlDriver());
        EXPECT_NE(why.find("no window backend named \"no-such-backend\""), std::string::npos) << why;
    }
}

TEST(WindowBootstrap, FallsBackToNullWhenSdlCannotOpenAWindow)
{
    BootstrapTest_Choice choice(nullptr);
    // SDL's dummy driver has no GL, so the SDL window cannot be created.
    const bool had = Process_HasEnv("SDL_VIDEODRIVER");
    // Kept apart from had, so that a variable set to an empty string is put back as empty instead
    // of being removed.
    const std::string old = Process_GetEnv("SDL_VIDEODRIVER");
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    std::string why;
    auto w = Window_Open(TWindowDesc{}, why);
    // Put back before the assertions: a failing ASSERT_NE leaves the test at once, and later tests
    // would run on the dummy driver.
    if (had)
        setenv("SDL_VIDEODRIVER", old.c_str(), 1);
    else
        unsetenv("SDL_VIDEODRIVER");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->DriverName(), "null");
    EXPECT_NE(why.find("sdl: "), std::string::npos) << why;
}

TEST(WindowPostQuit, SignalsBecomeOneQuitEventOnEveryBackend)
{
    Process_InstallQuitSignals();
    for (const char* backend : {"null", "sdl"}) {
        SCOPED_TRACE(backend);
        BootstrapTest_Choice choice(backend);
        std::string why;
        auto w = Window_Open(TWindowDesc{}, why);
        ASSERT_EQ(w->DriverName(), std::string(backend) == "sdl" ? BootstrapTest_SdlDriver() : "null") << why;
        EXPECT_EQ(BootstrapTest_CountQuits(*w), 0);
        std::raise(SIGTERM);
        // Pumping here also takes the pending request away; without it the SIGINT below would be a
        // second signal while the first waits.
        EXPECT_EQ(BootstrapTest_CountQuits(*w), 1);
        std::raise(SIGINT);
        EXPECT_EQ(BootstrapTest_CountQuits(*w), 1);
        Window_PostQuit();
        Window_PostQuit();  // two requests before the pump runs still end the game once
        EXPECT_EQ(BootstrapTest_CountQuits(*w), 1);
    }
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
}

TEST(WindowPostQuitDeathTest, ASecondSignalWhileTheFirstWaitsEndsTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A child process runs the block. It reaches exit(0) only if it survives the second SIGTERM,
    // and that normal exit fails the KilledBySignal check.
    EXPECT_EXIT(
        {
            Process_InstallQuitSignals();
            std::raise(SIGTERM);  // nobody pumps
            std::raise(SIGTERM);
            std::exit(0);
        },
        testing::KilledBySignal(SIGTERM), "");
}
