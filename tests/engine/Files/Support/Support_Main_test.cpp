#include "Files/Support/Support_Main.h"

#include "Main/Quillborn_Settings.h"
#include "os/Dialog.h"
#include "support/Support_Runner.h"

#include <gtest/gtest.h>

#include <string>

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

// "#" is a line feed and "\#" a "#", in place, counting code points; a version-2 project
// keeps the text.
TEST(SupportHashToNewline, LegacyTextAndVersion2)
{
    struct Case
    {
        const char* in;
        const char* out;
        int32_t count;
    } const cases[] = {
        {"a#b", "a\nb", 3},
        {"a\\#b", "a#b", 3},
        {"\\#start", "#start", 6},
        {"##", "\n\n", 2},
        {"\\\\#", "\\#", 2},
        {"\xC3\xA9#\xE2\x82\xAC\\#\xF0\x9F\x98\x80", "\xC3\xA9\n\xE2\x82\xAC#\xF0\x9F\x98\x80", 5},
        {"\x80#", "\x80\n", 2},  // a broken byte stays as it was, in its own place
        {"", "", 0},
    };
    for (const Case& c : cases) {
        std::string text = c.in;
        EXPECT_EQ(Support_HashToNewline(text.data()), c.count) << c.in;
        EXPECT_STREQ(text.c_str(), c.out) << c.in;
    }
    EXPECT_EQ(Support_HashToNewline(nullptr), 0);
    g_loader.version2 = true;
    std::string kept = "a\\#b#c";
    EXPECT_EQ(Support_HashToNewline(kept.data()), 6);
    EXPECT_EQ(kept, "a\\#b#c");
    g_loader.version2 = false;
}
