/*
 * Checks how INI text is parsed, changed and written back, and when a document that has a file
 * name reaches the disk. Sections and keys are held newest first: lookups, changes and deletes
 * meet the latest duplicate, and writing out reverses the order of the text that was read. The
 * file tests use a temporary program folder and save area, and the write-failure and quit tests
 * also set process-wide state that they must clear again.
 */
#include "Files/Base/IniFile_Class.h"

#include "os/FileWrite.h"
#include "os/Window.h"
#include "support/Test_SaveArea.h"

#include <gtest/gtest.h>

#include <string>

namespace {
std::string IniTest_Text(IniFile& ini)
{
    // Not a plain read: for a document with a file name, Serialize also writes the file if there
    // are changes.
    return ini.Serialize();
}

// count sections "[sN]" holding "k=N", then one more "[s0]" holding "k=last".
std::string IniTest_Long(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i) text += "[s" + std::to_string(i) + "]\r\nk=" + std::to_string(i) + "\r\n";
    return text + "[s0]\r\nk=last\r\n";
}
}  // namespace

TEST(IniFileDocument, WritingBackReversesTheOrderAndQuotesEveryValue)
{
    const std::string text = "[a]\r\nx=1\r\ny=2\r\n[b]\r\nz=3\r\n";
    IniFile ini(text.data(), text.size());
    // Writing to an existing key leaves it in its place, so x still comes out after y.
    EXPECT_TRUE(ini.WriteString("a", "x", "1"));
    const std::string once = IniTest_Text(ini);
    EXPECT_EQ(once, "[b]\r\nz=\"3\"\r\n[a]\r\ny=\"2\"\r\nx=\"1\"\r\n");
    EXPECT_EQ(ini.TextSize(), once.size());
    // Read and written again, the first order comes back.
    IniFile again(once.data(), once.size());
    EXPECT_EQ(IniTest_Text(again), "[a]\r\nx=\"1\"\r\ny=\"2\"\r\n[b]\r\nz=\"3\"\r\n");
}

TEST(IniFileDocument, ReadingRules)
{
    struct Case
    {
        const char* name;
        const char* text;
        const char* section;
        const char* key;
        const char* want;  // null: not stored
    };
    // The empty-value pair belongs together: a reader that skipped the line break while looking
    // for the value of k would take "next=1" as that value and lose the key.
    const Case cases[] = {
        {"comment ends a value", "[s]\nk = hello world  ; note\n", "s", "k", "hello world"},
        {"quotes keep a semicolon", "[s]\nk=\"a;b\" trailing\n", "s", "k", "a;b"},
        {"apostrophes quote too", "[s]\nk='x\"y'\n", "s", "k", "x\"y"},
        {"an empty value at the line end is not stored", "[s]\nk=\nnext=1\n", "s", "k", nullptr},
        {"the key after it is", "[s]\nk=\nnext=1\n", "s", "next", "1"},
        {"a value starting with a comment is not stored", "[s]\nk=;c\nj=2\n", "s", "k", nullptr},
        {"a key may follow the header", "[s] k=v\n", "s", "k", "v"},
        {"text before the first section is ignored", "x=1\n[s]\n", "s", "x", nullptr},
        {"a lone LF after a comment keeps the next key whole", "[s]\n; c\nkey=1\n", "s", "key", "1"},
        {"so does CR LF", "[s]\r\n; c\r\nkey=1\r\n", "s", "key", "1"},
        {"an embedded quote ends a quoted value", "[s]\nk=\"a\"b\"\n", "s", "k", "a"},
        {"byte-order mark", "\xEF\xBB\xBF[s]\nk=1\n", "s", "k", "1"},
        {"newest of two equal keys", "[s]\nk=1\nk=2\n", "s", "k", "2"},
        {"a header without its bracket ends the text", "[s]\nk=1\n[t\nj=2\n", "s", "j", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IniFile ini(c.text, std::string(c.text).size());
        // FindKey returns null for a key that was not stored, which differs from a stored empty
        // value.
        const char* got = ini.FindKey(c.section, c.key);
        if (c.want)
            EXPECT_STREQ(got, c.want);
        else
            EXPECT_EQ(got, nullptr);
    }
}

TEST(IniFileDocument, ValuesNeverAddLinesAndReadBackWhole)
{
    IniFile ini;
    // Dropping the line breaks keeps the text on one line, so the bracketed part stays inside the
    // value and cannot open a section when read back.
    ini.WriteString("s", "k", "a\r\n[evil]\nx=1");
    // Section and key names lose their line breaks as well. A value containing double quotes is
    // wrapped in apostrophes, so it reads back unchanged.
    ini.WriteString("s\nt", "j\r\nq", "say \"hi\"");
    const std::string text = IniTest_Text(ini);
    EXPECT_EQ(text, "[st]\r\njq='say \"hi\"'\r\n[s]\r\nk=\"a[evil]x=1\"\r\n");
    IniFile back(text.data(), text.size());
    EXPECT_STREQ(back.FindKey("s", "k"), "a[evil]x=1");
    EXPECT_STREQ(back.FindKey("st", "jq"), "say \"hi\"");
    EXPECT_EQ(back.FindSection("evil"), nullptr);
}

TEST(IniFileDocument, NamedDocumentsAreWrittenToTheSaveAreaWhenChanged)
{
    CTestSaveArea files("IniGame");
    CTestSaveArea::Put(files.Program() + "opts.ini", "[p]\nk=program\n");
    IniFile ini("opts.ini", true);
    EXPECT_STREQ(ini.ReadString("p", "k", "none"), "program");
    EXPECT_EQ(ini.ReadInt("p", "missing", -4), -4);
    ini.Serialize();  // unchanged: nothing written
    EXPECT_EQ(CTestSaveArea::Slurp(files.Area() + "opts.ini"), "<none>");
    ini.WriteString("SYSTEM_COMMAND", "other", "x");  // ignored, but a change
    EXPECT_TRUE(ini.Dirty());
    // Writes the file at once and clears the changed state. Neither command shows up in the
    // written text.
    ini.WriteString("SYSTEM_COMMAND", "INI_FILE_FLUSH", "NOW");
    EXPECT_FALSE(ini.Dirty());
    EXPECT_EQ(CTestSaveArea::Slurp(files.Area() + "opts.ini"), "[p]\r\nk=\"program\"\r\n");
    EXPECT_EQ(CTestSaveArea::Slurp(files.Program() + "opts.ini"), "[p]\nk=program\n");
    // The save-area copy is read from now on.
    EXPECT_TRUE(ini.DeleteKey("p", "k"));
    EXPECT_FALSE(ini.DeleteKey("p", "k"));
    ini.Serialize();
    IniFile reread("opts.ini", false);
    // Deleting its last key leaves the section in place, and the empty section survives the trip
    // through the file.
    EXPECT_EQ(reread.FindKey("p", "k"), nullptr);
    EXPECT_NE(reread.FindSection("p"), nullptr);
    EXPECT_TRUE(reread.DeleteSection("p"));
    EXPECT_FALSE(reread.DeleteSection("p"));
}

TEST(IniFileDocument, AWriteThatFailsLeavesTheOldFileWhole)
{
    CTestSaveArea files("IniFailGame");
    CTestSaveArea::Put(files.Area() + "keep.ini", "[old]\r\nk=\"1\"\r\n");
    IniFile ini("keep.ini", true);
    ini.WriteString("new", "k", "a value long enough to be cut part of the way through");
    // The write breaks off after 10 bytes, well inside the new text. The old content must survive
    // complete, not cut or mixed with the new.
    FileWrite_SetFailAfterBytesForTest(10);
    ini.Serialize();
    // Turns the simulated failure off again, so that later writes in this process work.
    FileWrite_SetFailAfterBytesForTest(-1);
    EXPECT_EQ(CTestSaveArea::Slurp(files.Area() + "keep.ini"), "[old]\r\nk=\"1\"\r\n");
}

TEST(IniFileDocument, NewestFirstHoldsForLookupsChangesAndDeletes)
{
    // The extra line falls into the second "[s0]", which then holds "last" and, newer, "newer".
    const std::string text = IniTest_Long(20000) + "k=newer\r\n";
    IniFile ini(text.data(), text.size());
    EXPECT_EQ(ini.SectionCount(), 20001u);
    EXPECT_STREQ(ini.FindKey("s0", "k"), "newer");  // the later "[s0]" and its later key
    EXPECT_STREQ(ini.FindKey("s19999", "k"), "19999");
    ini.WriteString("s0", "k", "changed");  // the newest entry of the newest section
    ini.WriteString("added", "a", "1");
    EXPECT_TRUE(ini.DeleteKey("s0", "k"));
    // Deleting removes one entry, the newest, so the older "last" shows through. Removing the
    // newest "[s0]" then uncovers the first one, with its "0".
    EXPECT_STREQ(ini.FindKey("s0", "k"), "last");
    EXPECT_TRUE(ini.DeleteSection("s0"));
    EXPECT_STREQ(ini.FindKey("s0", "k"), "0");
    const std::string out = IniTest_Text(ini);
    // 35 characters cover the added section (16), the "[s19999]" header line (10) and its key
    // without the line break (9).
    EXPECT_EQ(out.substr(0, 35), "[added]\r\na=\"1\"\r\n[s19999]\r\nk=\"19999\"");
    EXPECT_EQ(out.substr(out.size() - 13), "[s0]\r\nk=\"0\"\r\n");
}

TEST(IniFileDocument, AQuitRequestCutsALongReadShortAndKeepsTheFile)
{
    CTestSaveArea files("IniQuitGame");
    const std::string text = IniTest_Long(20000);
    CTestSaveArea::Put(files.Area() + "long.ini", text);
    // Posted before the document is opened, so the read finds the request already waiting.
    Window_PostQuit();
    {
        // The inner block ends the document's life before the file is compared, so a write made on
        // destruction would be noticed too.
        IniFile ini("long.ini", true);
        EXPECT_TRUE(ini.CutShort());
        EXPECT_LT(ini.SectionCount(), 20000u);
        // Its file holds far more than was read: it is never written back.
        ini.WriteString("s", "k", "v");
        ini.Serialize();
    }
    // Taking the request also removes it; left in place, it would cut the complete read below
    // short as well.
    EXPECT_TRUE(Window_TakePostedQuit());  // left for the pump
    EXPECT_EQ(CTestSaveArea::Slurp(files.Area() + "long.ini"), text);
    IniFile whole("long.ini", true);
    EXPECT_FALSE(whole.CutShort());
    EXPECT_EQ(whole.SectionCount(), 20001u);
}
