/*
 * Covers the file helpers: splitting names, testing for and making or deleting folders, starting
 * programs, finding the temporary folder and collecting found names. Most cases build a small tree
 * in a fresh test folder and then look at the disk as well as the returned value, since a refused
 * call must also leave nothing behind. Several helpers depend on process-wide state, such as PATH,
 * the game name, the cached temporary folder and the list of found names, so the cases set that
 * state first and restore or clear it where later tests could notice.
 */
#include "Files/Support/Support_File.h"

#include "Main/Quillborn_Settings.h"
#include "Main/QuillbornM.h"
#include "os/Process.h"
#include "support/Support_Runner.h"
#include "support/Test_Env.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace {
namespace fs = std::filesystem;

// An empty callback for the call that waits on a program; there is nothing to keep running
// meanwhile.
void SupportFileTest_Pump() {}
}  // namespace

TEST(SupportFile, NameSplitters)
{
    const struct
    {
        std::string name, drive, ext, file, dir;
    } cases[] = {
        {"a/b\\c.txt", "", ".txt", "c.txt", "a/b"},
        {"C:\\Games\\save.dat", "C:", ".dat", "save.dat", "C:\\Games"},
        {"C:", "C:", "", "C:", ""},
        {"c.txt", "", ".txt", "c.txt", ""},
        {"archive.tar.gz", "", ".gz", "archive.tar.gz", ""},
        {"noext", "", "", "noext", ""},
        {"v1.2/readme", "", ".2/readme", "readme", "v1.2"},  // a dot in a folder name counts
        {"/c.txt", "", ".txt", "c.txt", ""},
        {"/x/folder/", "", "", "", "/x/folder"},
        {".hidden", "", ".hidden", ".hidden", ""},
        {"", "", "", "", ""},
    };
    for (const auto& c : cases) {
        // The four splitters work on the text alone and look at no disk. Both kinds of slash
        // separate, and a drive stays part of the folder, but a bare "C:" is also its own file
        // name.
        EXPECT_EQ(Support_FilenameDrive(c.name), c.drive) << c.name;
        EXPECT_EQ(Support_FilenameExt(c.name), c.ext) << c.name;
        EXPECT_EQ(Support_FilenameName(c.name), c.file) << c.name;
        // The folder comes back without its last separator, so "/c.txt" and "c.txt" both give an
        // empty one and the root cannot be told from no folder.
        EXPECT_EQ(Support_FilenameDir(c.name), c.dir) << c.name;
    }
    // At most one backslash is removed per call, a lone backslash is kept, and a forward slash is
    // not touched.
    const struct
    {
        std::string in, out;
    } strips[] = {{"a\\", "a"}, {"a\\\\", "a\\"}, {"\\", "\\"}, {"a/", "a/"}, {"", ""}};
    for (const auto& s : strips) {
        // The helper edits its argument in place, so it gets a copy of the constant entry.
        std::string name = s.in;
        Support_StripTrailingBackslash(name);
        EXPECT_EQ(name, s.out) << s.in;
    }
}

TEST(SupportFile, ExistenceTellsFilesFromFoldersAndPipes)
{
    const std::string dir = Test_TempDir("exists");
    ASSERT_TRUE(Test_WriteText(dir + "/f.txt", "x"));
    // A pipe exists on disk but is not a regular file; opening one as a file could block.
    ASSERT_TRUE(Test_MakeFifo(dir + "/pipe"));
    EXPECT_TRUE(Support_FileExists(dir + "/f.txt"));
    EXPECT_FALSE(Support_FileExists(dir));
    EXPECT_FALSE(Support_FileExists(dir + "/pipe"));
    EXPECT_FALSE(Support_FileExists(dir + "/missing"));
    EXPECT_TRUE(Support_DirectoryExists(dir));
    EXPECT_FALSE(Support_DirectoryExists(dir + "/f.txt"));
    EXPECT_FALSE(Support_DirectoryExists(""));
}

TEST(SupportFile, CreateDirectoryTree)
{
    const std::string dir = Test_TempDir("tree");
    // The argument is changed by the call: its trailing backslash is gone afterwards, so callers
    // must pass a string they can let go of.
    std::string withBackslash = dir + "/one/two\\";
    EXPECT_TRUE(Support_CreateDirectoryTree(withBackslash));
    EXPECT_EQ(withBackslash, dir + "/one/two");
    EXPECT_TRUE(Support_DirectoryExists(dir + "/one/two"));
    std::string withSlash = dir + "/three/four/";
    EXPECT_TRUE(Support_CreateDirectoryTree(withSlash));
    EXPECT_TRUE(Support_DirectoryExists(dir + "/three/four"));
    // A tree that is already there counts as success, unlike the single-folder call at the end,
    // which fails the second time.
    std::string existing = dir + "/one";
    EXPECT_TRUE(Support_CreateDirectoryTree(existing));

    ASSERT_TRUE(Test_WriteText(dir + "/file", "x"));
    // A regular file stands where a parent folder would be needed.
    std::string blocked = dir + "/file/sub";
    EXPECT_FALSE(Support_CreateDirectoryTree(blocked));
    // A bare relative name has no parent to make, so it fails.
    std::string bare = "zv_no_such_relative_folder";
    EXPECT_FALSE(Support_CreateDirectoryTree(bare));
    EXPECT_FALSE(fs::exists(bare));
    std::string empty;
    EXPECT_FALSE(Support_CreateDirectoryTree(empty));
    // A script's huge name is refused before any folder is made, not followed down.
    std::string huge = dir + "/deep";
    // 200000 levels make 400,000 characters. The check below looks for the topmost new folder,
    // which would be the first one made if the refusal came too late.
    for (int i = 0; i < 200000; ++i) huge += "/a";
    EXPECT_FALSE(Support_CreateDirectoryTree(huge));
    EXPECT_FALSE(fs::exists(dir + "/deep"));

    EXPECT_TRUE(Support_CreateDirectory(dir + "/single"));
    EXPECT_FALSE(Support_CreateDirectory(dir + "/single"));
}

TEST(SupportFile, DeleteDirectoryRemovesTheTreeOnly)
{
    const std::string dir = Test_TempDir("delete");
    fs::create_directories(dir + "/keep");
    ASSERT_TRUE(Test_WriteText(dir + "/keep/k.txt", "k"));
    fs::create_directories(dir + "/gone/sub");
    ASSERT_TRUE(Test_WriteText(dir + "/gone/sub/ro.txt", "r"));
    // A read-only file must not stop the removal; on POSIX, deleting an entry needs write access
    // to its folder, not to the file.
    fs::permissions(dir + "/gone/sub/ro.txt", fs::perms::owner_read);
    // The link leads out of the doomed tree. Deletion must remove the link itself and not descend
    // through it, or keep/k.txt would be lost.
    fs::create_directory_symlink(dir + "/keep", dir + "/gone/link");
    EXPECT_TRUE(Support_DeleteDirectory(dir + "/gone"));
    EXPECT_FALSE(fs::exists(dir + "/gone"));
    EXPECT_TRUE(fs::exists(dir + "/keep/k.txt"));
    // Deleting a folder that no longer exists reports failure, as does an empty name.
    EXPECT_FALSE(Support_DeleteDirectory(dir + "/gone"));
    EXPECT_FALSE(Support_DeleteDirectory(""));
}

TEST(SupportFile, DeleteDirectoryNeverTakesTheSaveAreaOrTheProgramFolder)
{
    const std::string dir = Test_TempDir("delete-roots");
    // Moves the save area under the test folder, so nothing here can reach real saved games.
    CTestEnv xdg("XDG_DATA_HOME", (dir + "/xdg").c_str());
    const char* oldName = g_loader.header.gameName;
    g_loader.header.gameName = "DelGame";
    Runner_SetSavePrePend("");
    const std::string area = Runner_GetSavePrePend();
    fs::create_directories(area + "slots");
    ASSERT_TRUE(Test_WriteText(area + "hiscore.dat", "s"));
    // Different spellings of the same place, then two of its parents. Comparing raw text would
    // miss "slots/..", which leads back to the area, and deleting a parent would take the area
    // with it.
    for (const std::string& name : {area, area + ".", area + "slots/..", dir + "/xdg", dir}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(Support_DeleteDirectory(name));
    }
    EXPECT_TRUE(fs::exists(area + "hiscore.dat"));
    EXPECT_TRUE(Support_DeleteDirectory(area + "slots"));  // a folder inside it may go
    EXPECT_FALSE(fs::exists(area + "slots"));
    g_loader.header.gameName = oldName;
    Runner_SetSavePrePend("");
}

TEST(SupportFile, ExecuteProgramSplitsTheLineAndNeverRunsAShell)
{
    // A folder with a blank in its name: the program must be quoted to be found.
    const std::string dir = Test_TempDir("run dir");
    const std::string script = dir + "/show-args";
    ASSERT_TRUE(
        Test_WriteText(script, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > args.txt\n"));
    fs::permissions(script, fs::perms::owner_all);
    // Quotes group words and are dropped, while a backslash before a quote keeps the quote as a
    // character. The line therefore gives four arguments: plain, a;touch semi, $(touch sub) and
    // "q.
    EXPECT_TRUE(Support_ExecuteProgram("\"" + script + "\"", "plain \"a;touch semi\" \"$(touch sub)\" \\\"q",
                                       dir, 1, SupportFileTest_Pump));
    // The script writes args.txt relative to the working folder it was given, and the file is read
    // at once, so the call must not return before the program ends.
    EXPECT_EQ(Test_ReadText(dir + "/args.txt"), "plain\na;touch semi\n$(touch sub)\n\"q\n");
    // A shell reading the line would have run the two touch commands and left these files.
    EXPECT_FALSE(fs::exists(dir + "/semi"));
    EXPECT_FALSE(fs::exists(dir + "/sub"));

    EXPECT_FALSE(Support_ExecuteProgram("", "x", "", 1));
    EXPECT_FALSE(Support_ExecuteProgram("zv-no-such-program", "", "", 1));
    EXPECT_FALSE(Support_ExecuteProgram(script, "", "", 1));  // unquoted, the blank splits it
    // A bare name is looked up in PATH.
    EXPECT_TRUE(Support_ExecuteProgram("true", "", "", 0));
}

TEST(SupportFile, ShellOpenNeedsTheOpener)
{
    const std::string dir = Test_TempDir("open");
    const std::string old = Process_GetEnv("PATH");
    // PATH holds only the empty test folder, so an opener installed on the host cannot be found.
    Process_SetEnv("PATH", dir.c_str());
    EXPECT_FALSE(Support_ShellOpen("page.html", "", dir));
    // An expectation and not an assertion, so that a failure still reaches the line that restores
    // PATH.
    EXPECT_TRUE(Test_WriteText(dir + "/xdg-open", "#!/bin/sh\nexit 0\n"));
    fs::permissions(dir + "/xdg-open", fs::perms::owner_all);
    EXPECT_TRUE(Support_ShellOpen("page.html", "ignored", dir));
    Process_SetEnv("PATH", old.c_str());
}

TEST(SupportFile, TempDirectoryIsReadOnceAtStart)
{
    CTestEnv tmpdir("TMPDIR", nullptr);
    // A relative folder is not accepted: it is still set at the second reading below, which falls
    // back to /tmp/.
    CTestEnv temp("TEMP", "relative/ignored");
    {
        CTestEnv tmp("TMP", "/var/tmp");
        Support_InitTempDirectory();
    }
    // A closing slash is added, and the value outlives TMP, whose override ended with the block
    // above.
    EXPECT_EQ(Support_GetTempDirectory(), "/var/tmp/");
    // Removes any TMP of the host, so the second reading finds no usable variable.
    CTestEnv tmp("TMP", nullptr);
    EXPECT_EQ(Support_GetTempDirectory(), "/var/tmp/");
    Support_InitTempDirectory();
    EXPECT_EQ(Support_GetTempDirectory(), "/tmp/");
    EXPECT_FALSE(Support_GetWorkingDirectory().empty());
    EXPECT_EQ(Support_GetWorkingDirectory(), fs::current_path().string());
}

TEST(SupportFile, FoundNamesKeepOneOfEach)
{
    // The list is shared by the whole process, so leftovers from earlier searches are cleared
    // first.
    FileFind_ClearNames();
    for (const char* name : {"a.txt", ".", "..", "A.txt", "a.txt", "b"}) FileFind_AddName(name);
    FileFind_AddName(nullptr);
    // Names differing only in case are both kept, in the order they were added; the repeated
    // a.txt, the two dot entries and the null are dropped.
    EXPECT_EQ(FileFind_Names(), (std::vector<std::string>{"a.txt", "A.txt", "b"}));
    FileFind_ClearNames();
    EXPECT_TRUE(FileFind_Names().empty());
    EXPECT_TRUE(Support_IsDotOrDotDot("."));
    EXPECT_TRUE(Support_IsDotOrDotDot(".."));
    EXPECT_FALSE(Support_IsDotOrDotDot("..."));
    EXPECT_FALSE(Support_IsDotOrDotDot(".a"));
}
