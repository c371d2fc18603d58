/*
 * Takes one null window through creation, sizing, fullscreen and events, checking that it
 * remembers valid settings without any native window behind it.
 */
#include "os/null/NullWindow.h"

#include <gtest/gtest.h>

TEST(NullWindow, AcceptsEveryCallAndKeepsWhatItWasGiven)
{
    auto w = NullWindow_Open();
    TWindowDesc desc;
    desc.width = 0;  // a bad size keeps the default
    std::string why;
    ASSERT_TRUE(w->Create(desc, why));
    int width = 0, height = 0;
    w->GetSize(width, height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    w->SetSize(1024, 768);
    // The pair is refused as a whole: the height of 5 is not taken either.
    w->SetSize(-1, 5);
    w->GetSize(width, height);
    EXPECT_EQ(width, 1024);
    EXPECT_EQ(height, 768);
    EXPECT_FALSE(w->IsFullscreen());
    EXPECT_TRUE(w->SetFullscreen(true));
    EXPECT_TRUE(w->IsFullscreen());
    EXPECT_EQ(w->NativeHandle(), nullptr);
    TWindowEvent e;
    EXPECT_FALSE(w->PollEvent(e));
    // Posted without naming a window, yet this window's PollEvent delivers it, exactly once.
    Window_PostQuit();
    ASSERT_TRUE(w->PollEvent(e));
    EXPECT_EQ(e.kind, TWindowEvent::Quit);
    EXPECT_FALSE(w->PollEvent(e));
}
