/*
 * Checks the two cases in which a dialog shows no box: headless mode, and an environment that
 * names no display. Either way the caption and text go to standard error as one line and an answer
 * comes back at once. Both settings belong to the whole process, so each test restores what it
 * changed.
 */
#include "os/Dialog.h"

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

TEST(Dialog, HeadlessBoxesGoToStandardErrorAndGiveTheHeadlessAnswer)
{
    Dialog_SetHeadless(true);
    testing::internal::CaptureStderr();
    Dialog_MessageBox("Fatal Memory Error", "Out of Memory!");
    const int answer =
        Dialog_ShowButtons("Code Error", "ERROR in action number 1", {"Abort", "Ignore", "Copy"});
    // A caller may name the answer for when no box can be shown: a question answers No.
    const int no = Dialog_ShowButtons("Question", "Quit?", {"Yes", "No"}, 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Fatal Memory Error: Out of Memory!\nCode Error: ERROR in action number 1\nQuestion: Quit?\n");
    // No answer was named for this box, so it gives 0, the first button.
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(no, 1);
    std::string chosen = "unchanged";
    EXPECT_FALSE(Dialog_ChooseFile("Open data file", chosen));
    EXPECT_EQ(chosen, "unchanged");
    Dialog_SetHeadless(false);
}

TEST(Dialog, NoDisplayFallsBackToStandardError)
{
    const char* names[] = {"DISPLAY", "WAYLAND_DISPLAY"};
    std::string saved[2];
    bool had[2];
    for (int i = 0; i < 2; ++i) {
        const char* value = std::getenv(names[i]);
        // Kept apart from the value because an unset variable and an empty one both end up as \"\"
        // in saved; only those that were set are put back.
        had[i] = value != nullptr;
        saved[i] = value ? value : "";
        unsetenv(names[i]);
    }
    testing::internal::CaptureStderr();
    EXPECT_EQ(Dialog_ShowButtons("Caption", "Text", {"OK"}), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Caption: Text\n");
    for (int i = 0; i < 2; ++i)
        if (had[i]) setenv(names[i], saved[i].c_str(), 1);
}
