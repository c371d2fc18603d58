#include "Files/Support/Support_Main.h"

#include "os/Dialog.h"
#include "support/Support_Runner.h"

#include <gtest/gtest.h>

// With no box to show (a headless run), the message still reaches the console, and with it
// the "-debugoutput" file.
TEST(SupportMessageBox, HeadlessTheTextGoesToTheConsole)
{
    const bool saved = Dialog_IsHeadless();
    Dialog_SetHeadless(true);
    {
        CConsoleCapture console;
        Support_ShowMessageBox("Failed to prepare the sounds.");
        Support_ShowMessageBox(nullptr);
        EXPECT_EQ(console.Text(), "Failed to prepare the sounds.\n\n");
    }
    Dialog_SetHeadless(saved);
}
