/*
 * Checks file access at two levels: the LoadSave_File calls directly, and the script functions
 * built on them, called by name through Test_CallBuiltin. Written content is held until a file is
 * closed, so the tests close a file, or run File_CloseAllAtShutdown, before looking at the disk.
 * Reads can find files in the save area or the program folder, but writes go to the save area.
 */
#include "Files/IO/LoadSaveFOpen.h"

#include "Files/Function/Function_File.h"
#include "harness/Harness_Call.h"
#include "support/Test_SaveArea.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {
class FileLayer : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { Harness_Start(); }
    // Closes whatever a test left open, so the next one starts with free slots. It runs before
    // m_files is destroyed, while the save area is still there.
    void TearDown() override { File_CloseAllAtShutdown(); }
    static double Real(const CValueHolder& v)
    {
        // A result of another kind becomes -999, which no test expects, so it fails the comparison
        // instead of being read as a number.
        return v.Get()->Kind() == VALUE_REAL ? v.Get()->m_real : -999;
    }
    static std::string Text(const CValueHolder& v)
    {
        const char* s = v.Get()->Kind() == VALUE_STRING ? RValue_GetStringPtr(v.Get()) : "<not a string>";
        return s ? s : "";
    }
    CTestSaveArea m_files{"LayerGame"};
};
}  // namespace

TEST_F(FileLayer, TextWritesTurnBareLineFeedsIntoCrLf)
{
    OpenFile* f = LoadSave_FileOpen((m_files.Area() + "t.txt").c_str(), "w");
    ASSERT_NE(f, nullptr);
    const char* text = "\na\r\nb\n";
    // The text has six characters. The first and last line feeds each gain a carriage return and
    // the existing pair stays as it is, so the result is 8: the count is of bytes after
    // conversion.
    EXPECT_EQ(LoadSave_FileWriteText(f, text), int32_t(std::strlen(text)) + 2);
    EXPECT_EQ(LoadSave_FileWriteText(f, ""), 0);
    EXPECT_EQ(CTestSaveArea::Slurp(m_files.Area() + "t.txt"), "<none>");  // nothing before the close
    EXPECT_TRUE(LoadSave_FileClose(f));
    EXPECT_EQ(CTestSaveArea::Slurp(m_files.Area() + "t.txt"), "\r\na\r\nb\r\n");
}

TEST_F(FileLayer, ReadsEndWithTheEndMarker)
{
    OpenFile* f = LoadSave_FileOpenFromBytes("ab", 2);
    EXPECT_EQ(LoadSave_FileGetChar(f), 'a');
    EXPECT_EQ(LoadSave_FileGetChar(f), 'b');
    // The end is reported as soon as the last byte has been read, without the failed read that C's
    // feof needs.
    EXPECT_TRUE(LoadSave_FileEof(f));
    // The marker is 0xFF, not C's negative EOF, and further reads keep returning it.
    EXPECT_EQ(LoadSave_FileGetChar(f), 0xFF);
    EXPECT_EQ(LoadSave_FileGetChar(f), 0xFF);
    EXPECT_TRUE(LoadSave_FileEof(f));
    // Two bytes less one gives position 1.
    EXPECT_EQ(LoadSave_FileSeek(f, 1, 2), 1);  // from the end, counting back
    EXPECT_EQ(LoadSave_FileSeek(f, 5, 7), 1);  // an unknown origin changes nothing
    LoadSave_FileClose(f);
    // A missing file opened for reading only is no file.
    EXPECT_EQ(LoadSave_FileOpen((m_files.Area() + "none").c_str(), "rb"), nullptr);
}

TEST_F(FileLayer, TextLinesKeepOrLeaveTheirEnds)
{
    CTestSaveArea::Put(m_files.Area() + "lines.txt", "a\r\nb");
    const double slot = Real(Test_CallBuiltin("file_text_open_read", {Test_Str("lines.txt")}));
    ASSERT_EQ(slot, 1);
    // Stops in front of the line end and leaves it unread, so the readln below returns just the
    // rest of that line, its two end characters.
    EXPECT_EQ(Text(Test_CallBuiltin("file_text_read_string", {Test_Real(slot)})), "a");
    EXPECT_EQ(Text(Test_CallBuiltin("file_text_readln", {Test_Real(slot)})), "\r\n");
    EXPECT_EQ(Text(Test_CallBuiltin("file_text_read_string", {Test_Real(slot)})), "b");
    EXPECT_EQ(Real(Test_CallBuiltin("file_text_eof", {Test_Real(slot)})), 1);
}

TEST_F(FileLayer, AppendingToAProgramFileWritesACopyInTheSaveArea)
{
    CTestSaveArea::Put(m_files.Program() + "log.txt", "old\n");
    const double slot = Real(Test_CallBuiltin("file_text_open_append", {Test_Str("log.txt")}));
    ASSERT_EQ(slot, 1);
    Test_CallBuiltin("file_text_write_string", {Test_Real(slot), Test_Str("new")});
    Test_CallBuiltin("file_text_close", {Test_Real(slot)});
    // The old content is copied as it was: its bare line feed gains no carriage return.
    EXPECT_EQ(CTestSaveArea::Slurp(m_files.Area() + "log.txt"), "old\nnew");
    EXPECT_EQ(CTestSaveArea::Slurp(m_files.Program() + "log.txt"), "old\n");
}

TEST_F(FileLayer, FilesStillOpenAtShutdownAreWrittenBack)
{
    // The folder sub does not exist yet; writing the file back has to create it.
    const double text = Real(Test_CallBuiltin("file_text_open_write", {Test_Str("sub/log.txt")}));
    Test_CallBuiltin("file_text_write_string", {Test_Real(text), Test_Str("kept")});
    // Mode 1 opens the file for writing.
    const double bin = Real(Test_CallBuiltin("file_bin_open", {Test_Str("data.bin"), Test_Real(1)}));
    Test_CallBuiltin("file_bin_write_byte", {Test_Real(bin), Test_Real(7)});
    // The older functions take no slot number, so they work on one current file, which the
    // shutdown must also write.
    Test_CallBuiltin("file_open_write", {Test_Str("legacy.txt")});
    Test_CallBuiltin("file_write_string", {Test_Str("old style")});
    Test_CallBuiltin("ini_open", {Test_Str("prefs.ini")});
    Test_CallBuiltin("ini_write_real", {Test_Str("s"), Test_Str("k"), Test_Real(2)});
    // TearDown calls this again, so a second call with nothing open has to be harmless.
    File_CloseAllAtShutdown();
    EXPECT_EQ(CTestSaveArea::Slurp(m_files.Area() + "sub/log.txt"), "kept");
    EXPECT_EQ(CTestSaveArea::Slurp(m_files.Area() + "data.bin"), "\x07");
    EXPECT_EQ(CTestSaveArea::Slurp(m_files.Area() + "legacy.txt"), "old style");
    EXPECT_EQ(CTestSaveArea::Slurp(m_files.Area() + "prefs.ini"), "[s]\r\nk=\"2.000000\"\r\n");
    // The slots are free again.
    EXPECT_EQ(Real(Test_CallBuiltin("file_text_open_write", {Test_Str("again.txt")})), 1);
}

TEST_F(FileLayer, PathNamesOfFoundFiles)
{
    CTestSaveArea::Put(m_files.Area() + "found.txt", "x");
    struct Case
    {
        const char* builtin;
        const char* name;
        std::string want;
    };
    // Drops the trailing separator, because filename_dir returns a folder without one.
    const std::string area = m_files.Area().substr(0, m_files.Area().size() - 1);
    // A name with a folder part is cut as text, whether or not the file exists, and filename_path
    // ends it with a backslash even after forward slashes. A bare name is looked up instead: a
    // found file gives the save area's folder, a missing one gives an empty text.
    const Case cases[] = {
        {"filename_path", "a\\b\\c.txt", "a\\b\\"}, {"filename_path", "a/b/c.txt", "a/b\\"},
        {"filename_dir", "a\\b\\c.txt", "a\\b"},    {"filename_path", "found.txt", area + "\\"},
        {"filename_dir", "found.txt", area},        {"filename_path", "missing.txt", ""},
        {"filename_dir", "missing.txt", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.builtin) + " " + c.name);
        EXPECT_EQ(Text(Test_CallBuiltin(c.builtin, {Test_Str(c.name)})), c.want);
    }
}
