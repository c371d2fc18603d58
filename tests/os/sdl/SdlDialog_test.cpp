#include "os/Dialog.h"

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

TEST(Dialog, HeadlessBoxesGoToStandardErrorAndAnswerTheFirstButton)
{
    Dialog_SetHeadless(true);
    testing::internal::CaptureStderr();
    Dialog_MessageBox("Fatal Memory Error", "Out of Memory!");
    const int answer =
        Dialog_ShowButtons("Code Error", "ERROR in action number 1", {"Abort", "Ignore", "Copy"});
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Fatal Memory Error: Out of Memory!\nCode Error: ERROR in action number 1\n");
    EXPECT_EQ(answer, 0);
    std::string chosen = "unchanged";
    EXPECT_FALSE(Dialog_ChooseFile("Open data file", chosen));
    EXPECT_EQ(chosen, "unchanged");
    Dialog_SetHeadless(false);
}

TEST(Dialog, NoDisplayFallsBackToStandardError)
{
    const char* display = std::getenv("DISPLAY");
    const std::string old = display ? display : "";
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    testing::internal::CaptureStderr();
    EXPECT_EQ(Dialog_ShowButtons("Caption", "Text", {"OK"}), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Caption: Text\n");
    if (display) setenv("DISPLAY", old.c_str(), 1);
}
