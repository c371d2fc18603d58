/*
 * Drives the script file functions into places where a write cannot succeed, and checks both what
 * the script gets back and what the debug console says. SetUp builds a save area with two traps in
 * it: a plain file where a folder would be needed, and a symbolic link that leads out of the area.
 * Expected outcomes are written as cases, which Run plays one at a time under a console recorder
 * of their own. One test lets the open succeed and makes the close fail instead, and another takes
 * the write permission away; TearDown has to undo what both leave behind.
 */
#include "Files/Function/Function_File.h"

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/IBuffer.h"
#include "harness/Harness_Call.h"
#include "os/FileWrite.h"
#include "support/Test_Console.h"
#include "support/Test_SaveArea.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

namespace {
namespace fs = std::filesystem;

class FileWrites : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { Harness_Start(); }
    void SetUp() override
    {
        m_files = std::make_unique<CTestSaveArea>("WriteGame");
        // A file where a folder would have to be: nothing can be written below it.
        CTestSaveArea::Put(m_files->Area() + "blocked", "not a folder");
        fs::create_directories(m_files->Program() + "../outside");
        // A relative link target would be looked up from the link's own folder, so the path is
        // made absolute and its ".." resolved first.
        fs::create_symlink(Canonical(m_files->Program() + "../outside"), m_files->Area() + "out");
    }
    void TearDown() override
    {
        // The byte limit is set through a free function and would outlast the test that set it. It
        // is lifted before the files still open are closed.
        FileWrite_SetFailAfterBytesForTest(-1);
        FileText_CloseAll();
        Buffer_FreeAll();
        // Entries can be removed only from a folder that is writable, and the read-only test takes
        // that right away. The owner's bits are added back before the removal, also when that test
        // was skipped.
        fs::permissions(m_files->Area(), fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(m_files->Program() + "../outside");
        m_files.reset();
    }
    static std::string Canonical(const std::string& path) { return fs::weakly_canonical(path).string(); }
    static std::string Call(const char* name, std::initializer_list<CValueHolder> args)
    {
        const CValueHolder r = Test_CallBuiltin(name, args);
        return Test_Print(r.Get());
    }
    // The call is stored rather than made, so that Run can start its recorder first; messages
    // printed while the table is built would be missed.
    struct Case
    {
        const char* name;
        std::function<std::string()> call;
        const char* result;
        std::vector<std::string> lines;  // on the debug console, in order
    };
    static void Run(const Case& c)
    {
        SCOPED_TRACE(c.name);
        CConsoleRecorder console;
        EXPECT_EQ(c.call(), c.result);
        // The search position moves past each match, so the lines must come in the listed order,
        // though other text may stand between them. A missing line leaves the position where it
        // was, and the lines after it are still looked for.
        size_t at = 0;
        for (const std::string& line : c.lines) {
            const size_t found = console.Text().find(line, at);
            EXPECT_NE(found, std::string::npos) << "missing: " << line << "\nconsole:\n" << console.Text();
            if (found != std::string::npos) at = found + line.size();
        }
    }

    std::unique_ptr<CTestSaveArea> m_files;
};
}  // namespace

// Mended: these writes reported success although nothing could be written, and the file was
// silently lost at its close.
TEST_F(FileWrites, WritesThatCannotLandFailAndSayWhy)
{
    const Case cases[] = {
        {"file_text_open_write",
         [] { return Call("file_text_open_write", {Test_Str("blocked/a.txt")}); },
         "-1",
         {"ERROR!!! :: Failed to open file: blocked/a.txt\n",
          "File blocked/a.txt cannot be written: ", "blocked"}},
        {"file_text_open_append",
         [] { return Call("file_text_open_append", {Test_Str("blocked/a.txt")}); },
         "-1",
         {"ERROR!!! :: Failed to open file: blocked/a.txt\n", "File blocked/a.txt cannot be written: "}},
        {"file_bin_open for writing",
         [] {
             return Call("file_bin_open", {Test_Str("blocked/a.bin"), Test_Real(1)});
         },
         "-1",
         {"Error opening binary file blocked/a.bin\n", "File blocked/a.bin cannot be written: "}},
        {"file_bin_open for reading and writing",
         [] {
             return Call("file_bin_open", {Test_Str("blocked/a.bin"), Test_Real(2)});
         },
         "-1",
         {"Error opening binary file blocked/a.bin\n", "File blocked/a.bin cannot be written: "}},
        {"a refused link",
         [] { return Call("file_text_open_write", {Test_Str("out/a.txt")}); },
         "-1",
         {"Error! not allowing file operation through a symbolic link: ",
          "ERROR!!! :: Failed to open file: out/a.txt\n"}},
        {"a name that is a folder",
         [] {
             return Call("file_bin_open", {Test_Str("."), Test_Real(1)});
         },
         "-1",
         {"Error opening binary file .\n", "File . cannot be written: "}},
        {"buffer_save keeps its result",
         [] {
             // The buffer is created when the case runs and is not freed here; Buffer_FreeAll in
             // TearDown does that.
             return Call("buffer_save",
                         {Test_Real(Buffer_Create(4, BUFFER_GROW, 1)), Test_Str("blocked/b.bin")});
         },
         "0",
         {"File blocked/b.bin was not written: "}},
    };
    for (const Case& c : cases) Run(c);
    EXPECT_EQ(CTestSaveArea::Slurp(m_files->Area() + "blocked"), "not a folder");
    // Besides the message, the refused link must have left no file at its target.
    EXPECT_TRUE(fs::is_empty(m_files->Program() + "../outside"));
}

TEST_F(FileWrites, AWriteThatFailsAtTheCloseSaysWhyAndKeepsTheOldFile)
{
    CTestSaveArea::Put(m_files->Area() + "old.txt", "old text");
    const std::string slot = Call("file_text_open_write", {Test_Str("old.txt")});
    // The calls below pass slot 1 as a literal, so another slot has to end the test here.
    ASSERT_EQ(slot, "1");
    Call("file_text_write_string", {Test_Real(1), Test_Str("a new text, longer than the disk allows")});
    // Set after the open and the write, so that the failure falls into the close. The new text has
    // 39 bytes and the limit is 4.
    FileWrite_SetFailAfterBytesForTest(4);  // as a full disk would
    Run({"file_text_close",
         [] { return Call("file_text_close", {Test_Real(1)}); },
         "undefined",
         {"File " + m_files->Area() + "old.txt was not written: cannot write"}});
    // The close returns undefined to the script, so the console line and the untouched old text
    // are the evidence of what happened.
    EXPECT_EQ(CTestSaveArea::Slurp(m_files->Area() + "old.txt"), "old text");
}

TEST_F(FileWrites, AReadOnlySaveAreaFailsTheOpen)
{
    fs::permissions(m_files->Area(),
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    // Root can write in spite of the missing bits, and then the cases below would prove nothing.
    // Creating a file is the direct way to find out.
    if (std::ofstream(m_files->Area() + "probe")) GTEST_SKIP() << "permissions do not bind this user (root)";
    const Case cases[] = {
        {"file_text_open_write",
         [] { return Call("file_text_open_write", {Test_Str("r.txt")}); },
         "-1",
         {"ERROR!!! :: Failed to open file: r.txt\n", "File r.txt cannot be written: "}},
        {"file_bin_open",
         [] {
             return Call("file_bin_open", {Test_Str("r.bin"), Test_Real(1)});
         },
         "-1",
         {"Error opening binary file r.bin\n", "File r.bin cannot be written: "}},
    };
    for (const Case& c : cases) Run(c);
}
