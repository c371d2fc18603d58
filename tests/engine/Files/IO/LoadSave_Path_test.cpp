/*
 * Checks which file a game-supplied name may reach: saving resolves into the save area, reading
 * into the program folder, and a refused name comes back as an empty string. The fixture points
 * the loader, the runner settings, the working folder and XDG_DATA_HOME at a throwaway tree, and
 * puts these process-wide globals back after each test. The tests first cover the resolvers alone,
 * then the exceptions that widen them (whitelists, the sandbox option, a parent's save area), and
 * last the functions that read, write and delete through resolved names. Expected paths are built
 * from the fixture's folders, so the tests rely on its setup having run.
 */
#include "Files/IO/LoadSave.h"

#include "Main/Quillborn_Settings.h"
#include "Files/Variable/Variable_Global.h"
#include "Main/QuillbornM.h"
#include "Platform/MemoryManager.h"
#include "os/FileWrite.h"
#include "os/Folders.h"
#include "os/Process.h"
#include "support/Support_Runner.h"
#include "support/Test_Console.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {
// Roots under the system's temporary folder, outside the folder the tests run in: a temporary
// $XDG_DATA_HOME holding the save area of the game "Game", the program folder "prog/" and a
// folder "other/" that belongs to no root.
class LoadSavePath : public ::testing::Test
{
protected:
    // The order matters: the save area is computed from XDG_DATA_HOME and the game name, so both
    // must be set before Runner_SetSavePrePend runs. Each old value is saved before it is
    // overwritten, for TearDown to put back.
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Suite and test name are part of the folder, so two tests of this fixture do not share
        // files.
        m_base = Folders_Temp() + "zv-savearea-" + info->test_suite_name() + "." + info->name() + "/";
        // A run that was killed leaves its tree behind, and old files there would change what the
        // existence checks see.
        std::filesystem::remove_all(m_base);
        // Kept apart from the value because an unset variable and one set to an empty string have
        // to be restored differently.
        m_hadXdg = Process_HasEnv("XDG_DATA_HOME");
        m_oldXdg = Process_GetEnv("XDG_DATA_HOME");
        ASSERT_TRUE(Process_SetEnv("XDG_DATA_HOME", (m_base + "xdg").c_str()));
        m_oldGameName = g_loader.header.gameName;
        g_loader.header.gameName = "Game";
        Runner_SetSavePrePend("");
        m_area = Runner_GetSavePrePend();
        // Pins the layout that the expected paths build on; a fatal failure here keeps the test
        // body from running.
        ASSERT_EQ(m_area, m_base + "xdg/Game/");
        m_program = m_base + "prog/";
        m_other = m_base + "other/";
        for (const std::string& folder : {m_area, m_program, m_other})
            std::filesystem::create_directories(folder);
        m_oldGameFile = g_runnerSettings.gameFileName;
        m_oldWorking = g_variableGlobals.workingDirectory;
        g_runnerSettings.gameFileName = m_program + "game.win";
        g_variableGlobals.workingDirectory = m_program;
    }
    // The whitelists, the sandbox option and the write-failure setting are globals that tests
    // change, so leaving one set would alter the outcome of later tests.
    void TearDown() override
    {
        LoadSave_ReadWhitelist.clear();
        LoadSave_WriteWhitelist.clear();
        g_options.fileAccessOutsideSandbox = false;
        FileWrite_SetFailAfterBytesForTest(-1);
        g_runnerSettings.gameFileName = m_oldGameFile;
        g_variableGlobals.workingDirectory = m_oldWorking;
        g_loader.header.gameName = m_oldGameName;
        if (m_hadXdg)
            Process_SetEnv("XDG_DATA_HOME", m_oldXdg.c_str());
        else
            Process_SetEnv("XDG_DATA_HOME", nullptr);
        // Runs after the game name and the variable are back, so that the save area is computed
        // from the restored values and no longer points into the tree removed next.
        Runner_SetSavePrePend("");
        std::filesystem::remove_all(m_base);
    }
    static std::string Read(const std::string& path)
    {
        size_t size = 0;
        char* data = LoadSave_ReadWholeFile(path, &size);
        std::string text = data ? std::string(data, size) : std::string("<none>");
        MemoryManager::Free(data);
        return text;
    }

    std::string m_base, m_area, m_program, m_other;
    std::string m_oldXdg, m_oldGameFile, m_oldWorking;
    // Only the pointer is kept; the text it points to is not copied.
    const char* m_oldGameName = nullptr;
    bool m_hadXdg = false;
};

// Only the start of the message; the full path, a closing quote, a full stop and a newline follow
// it.
const char kRefused[] = "Error! not allowing file operation with filename '";

// Runs each name through both resolvers and also checks who speaks up: a refused save prints one
// known message, a refused read prints nothing.
TEST_F(LoadSavePath, NamesResolveIntoTheirRootOrAreRefused)
{
    struct Case
    {
        std::string name;
        std::string save;    // LoadSave_MakeSavePath; "" refused with the error line
        std::string bundle;  // LoadSave_MakeBundlePath; "" refused without a message
    };
    // Enough steps up to climb out of a root of ordinary depth.
    const std::string cases_up = "../../../../../../../../../../../../../../../../";
    // Backslashes count as separators, and "." and ".." are folded before the root is checked, so
    // "x/../again.dat" below the save area passes while "..\escape.dat" does not. The roots are
    // not symmetric: an absolute path in the program folder is moved to the same place in the save
    // area when saving, as with p.dat, but an absolute path in the save area is refused for bundle
    // reads.
    const Case cases[] = {
        {"save.dat", m_area + "save.dat", m_program + "save.dat"},
        {"sub\\deep/x.dat", m_area + "sub/deep/x.dat", m_program + "sub/deep/x.dat"},
        {"./a/../b.dat", m_area + "b.dat", m_program + "b.dat"},
        {m_area + "in.dat", m_area + "in.dat", ""},
        {m_area + "x/../again.dat", m_area + "again.dat", ""},
        {m_program + "p.dat", m_area + "p.dat", m_program + "p.dat"},
        {m_other + "o.dat", "", ""},
        {m_area + "../escape.dat", "", ""},
        {m_area + "..\\escape.dat", "", ""},
        {m_program + "../escape.dat", "", ""},
        {cases_up + "etc/passwd", "", ""},
        {m_base + "xdg/GameOther/x.dat", "", ""},  // shares the save area's first bytes only
        {m_base + "progX/x.dat", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture for each case, so the text examined comes from this name alone.
        CConsoleCapture console;
        EXPECT_EQ(LoadSave_MakeSavePath(c.name), c.save);
        const bool refusedLine = console.Text().find(kRefused) != std::string::npos;
        EXPECT_EQ(refusedLine, c.save.empty()) << console.Text();
        // The message quotes the full path the name leads to, not the name as it was given.
        if (c.save.empty())
            EXPECT_NE(console.Text().find(std::string(kRefused) + Folders_FullPath(c.name) + "'.\n"),
                      std::string::npos)
                << console.Text();
        // The save call above may already have printed, so silence is measured as no growth of the
        // text.
        const size_t before = console.Text().size();
        EXPECT_EQ(LoadSave_MakeBundlePath(c.name), c.bundle);
        EXPECT_EQ(console.Text().size(), before) << "reads are refused silently";
    }
}

// The buffer forms return -1 for a null name but 0 for a path that does not fit, so the return
// value alone does not reveal a failed fit; the empty string does. Filling the buffer with "stale"
// first shows that it is really cleared.
TEST_F(LoadSavePath, BufferFormsRefuseNullNamesAndPathsThatDoNotFit)
{
    char dest[1024] = "stale";
    EXPECT_EQ(LoadSave_MakeSavePath(dest, sizeof dest, nullptr), -1);
    EXPECT_STREQ(dest, "");
    std::strcpy(dest, "stale");
    EXPECT_EQ(LoadSave_MakeBundlePath(dest, sizeof dest, nullptr), -1);
    EXPECT_STREQ(dest, "");
    EXPECT_EQ(LoadSave_MakeSavePath(dest, sizeof dest, "a.dat"), 0);
    EXPECT_EQ(std::string(dest), m_area + "a.dat");
    const std::string exact = m_program + "a.dat";
    std::vector<char> small(exact.size());  // one byte short for the terminating zero
    EXPECT_EQ(LoadSave_MakeBundlePath(small.data(), small.size(), "a.dat"), 0);
    EXPECT_STREQ(small.data(), "");
    // 1100 characters exceed the 1024-byte buffer even before the save area is put in front.
    const std::string longName(1100, 'n');
    EXPECT_EQ(LoadSave_MakeSavePath(dest, sizeof dest, longName.c_str()), 0);
    EXPECT_STREQ(dest, "");
}

TEST_F(LoadSavePath, WhitelistsAllowChosenFilesAndFoldersOnly)
{
    std::string why;
    // A file picked in a dialog: that path in any letter case, not its sibling.
    ASSERT_TRUE(LoadSave_WhitelistAdd(LoadSave_WriteWhitelist, m_other + "Chosen.sav", false, why)) << why;
    EXPECT_EQ(LoadSave_MakeSavePath(m_other + "Chosen.sav"), m_other + "Chosen.sav");
    // The match ignores case, yet the result keeps the letters asked for, not those of the list
    // entry.
    EXPECT_EQ(LoadSave_MakeSavePath(m_other + "cHOSEN.SAV"), m_other + "cHOSEN.SAV");
    EXPECT_EQ(LoadSave_MakeSavePath(m_other + "Sibling.sav"), "");
    EXPECT_EQ(LoadSave_MakeBundlePath(m_other + "Chosen.sav"), "") << "the write list does not allow reads";
    ASSERT_TRUE(LoadSave_WhitelistAdd(LoadSave_ReadWhitelist, m_other + "Open.txt", false, why)) << why;
    EXPECT_EQ(LoadSave_MakeBundlePath(m_other + "OPEN.txt"), m_other + "OPEN.txt");
    EXPECT_EQ(LoadSave_MakeBundlePath(m_other + "Opened.txt"), "");

    // A folder: everything below it in the same letter case, nothing beside it.
    std::filesystem::create_directories(m_other + "Dir");
    std::filesystem::create_directories(m_other + "Dir2");
    ASSERT_TRUE(LoadSave_WhitelistAdd(LoadSave_WriteWhitelist, m_other + "Dir", true, why)) << why;
    // The entry is stored with a closing slash, which is what keeps "Dir2/b.dat" from matching
    // "Dir".
    EXPECT_EQ(LoadSave_WriteWhitelist.back().path, m_other + "Dir/");
    EXPECT_EQ(LoadSave_MakeSavePath(m_other + "Dir/a/b.dat"), m_other + "Dir/a/b.dat");
    EXPECT_EQ(LoadSave_MakeSavePath(m_other + "dir/a/b.dat"), "");
    EXPECT_EQ(LoadSave_MakeSavePath(m_other + "Dir2/b.dat"), "");
    // Folds to "x.dat" beside Dir before the list is consulted, so starting with the allowed
    // folder does not help.
    EXPECT_EQ(LoadSave_MakeSavePath(m_other + "Dir/../x.dat"), "");
    // Answers for folder entries only: the file entry Chosen.sav does not count as a prefix, even
    // of itself.
    EXPECT_TRUE(LoadSave_WhitelistHasPrefixOf(LoadSave_WriteWhitelist, m_other + "Dir/a"));
    EXPECT_FALSE(LoadSave_WhitelistHasPrefixOf(LoadSave_WriteWhitelist, m_other + "Chosen.sav"));

    // Only an existing absolute folder below the root may become a prefix entry.
    std::filesystem::create_directories(m_other + "file-parent");
    Test_WriteText(m_other + "plain.txt", "x");
    const size_t entries = LoadSave_WriteWhitelist.size();
    // "/tmp/.." folds to the root, and the last two name a folder that does not exist and a plain
    // file.
    for (const std::string& bad : {std::string(), std::string("/"), std::string("/tmp/.."), std::string("\\"),
                                   std::string("relative/dir"), m_other + "missing", m_other + "plain.txt"}) {
        SCOPED_TRACE(bad);
        why.clear();
        EXPECT_FALSE(LoadSave_WhitelistAdd(LoadSave_WriteWhitelist, bad, true, why));
        EXPECT_FALSE(why.empty());
    }
    EXPECT_EQ(LoadSave_WriteWhitelist.size(), entries);
    // An accepted root entry would be a prefix of every absolute path, so this refusal shows that
    // none slipped in.
    EXPECT_EQ(LoadSave_MakeSavePath(m_base + "elsewhere.dat"), "");
}

// The option lifts the root check for absolute paths in both directions but leaves relative names
// where they were.
TEST_F(LoadSavePath, UnrestrictedDataFilesReachAnyAbsolutePath)
{
    g_options.fileAccessOutsideSandbox = true;
    EXPECT_EQ(LoadSave_MakeSavePath(m_other + "o.dat"), m_other + "o.dat");
    EXPECT_EQ(LoadSave_MakeBundlePath(m_other + "o.dat"), m_other + "o.dat");
    EXPECT_EQ(LoadSave_MakeSavePath("plain.dat"), m_area + "plain.dat")
        << "plain names still go to the save area";
    std::string why;
    // The folder "new" does not exist yet; the write creates it on the way.
    ASSERT_TRUE(LoadSave_WriteSaveFile((m_other + "new/o.dat").c_str(), "abc", 3, why)) << why;
    EXPECT_EQ(Read(m_other + "new/o.dat"), "abc");
}

// A parent's save area acts as one more allowed root for absolute paths, with ".." folded first as
// elsewhere. Relative names are unaffected.
TEST_F(LoadSavePath, AChildGameWritesIntoItsParentsSaveArea)
{
    const std::string parent = m_other + "parent/";
    std::filesystem::create_directories(parent);
    EXPECT_EQ(LoadSave_MakeSavePath(parent + "slot.sav"), "") << "no parent: refused";
    LoadSave_SetParentSaveArea(parent);
    CConsoleRecorder debug;
    EXPECT_EQ(LoadSave_MakeSavePath(parent + "slot.sav"), parent + "slot.sav");
    EXPECT_EQ(LoadSave_MakeSavePath(parent + "../escape.sav"), "");
    EXPECT_EQ(LoadSave_MakeSavePath("plain.sav"), m_area + "plain.sav") << "plain names stay in its own area";
    // Drops what the earlier calls printed, because the comparison below is with the whole text.
    debug.Clear();
    std::string why;
    ASSERT_TRUE(LoadSave_WhitelistAdd(LoadSave_WriteWhitelist, parent + "slot.sav", false, why)) << why;
    EXPECT_EQ(LoadSave_MakeSavePath(parent + "slot.sav"), parent + "slot.sav");
    // With the path also on the write list the resolved name is unchanged, but the warning
    // appears. The folder it quotes is the child's own save area, not the parent's.
    EXPECT_EQ(debug.Text(),
              "Warning! Save location - redirected to  parent app working dir: '" + m_area + "'\n");
    // TearDown does not reset the parent area, so it is cleared here.
    LoadSave_SetParentSaveArea("");
}

TEST_F(LoadSavePath, WithoutAGameNameNothingIsWritten)
{
    g_loader.header.gameName = nullptr;
    // Recomputes the save area, which would otherwise still be the one made for "Game".
    Runner_SetSavePrePend("");
    const std::string name = "zv-savearea-no-game-name.dat";
    EXPECT_EQ(LoadSave_MakeSavePath(name), "");
    std::string why;
    EXPECT_FALSE(LoadSave_WriteSaveFile(name.c_str(), "x", 1, why));
    EXPECT_NE(why.find("no save area"), std::string::npos) << why;
    // Shows that the name did not fall back to the current folder when there was no save area to
    // hold it.
    EXPECT_FALSE(Folders_IsRegularFile(Folders_Current() + "/" + name));
    EXPECT_EQ(LoadSave_MakeBundlePath(name), m_program + name) << "the program folder is still read";
}

// The fallback belongs to the functions that open bundle files, not to the resolver, and the save
// area has none. Two files here differ only in case, so the test needs a file system that tells
// them apart.
TEST_F(LoadSavePath, ProgramFolderReadsFallBackToAnotherLetterCase)
{
    std::filesystem::create_directories(m_program + "Data");
    Test_WriteText(m_program + "Data/Level.TXT", "upper");
    Test_WriteText(m_program + "Data/level.txt", "lower");
    Test_WriteText(m_program + "Data/Only.Txt", "only");
    const auto bundle = [](const char* name) {
        size_t size = 0;
        char* data = LoadSave_ReadBundleFile(name, &size);
        std::string text = data ? std::string(data, size) : std::string("<none>");
        MemoryManager::Free(data);
        return text;
    };
    EXPECT_EQ(bundle("Data/level.txt"), "lower") << "exact case first";
    EXPECT_EQ(bundle("Data/Level.TXT"), "upper");
    // Both the folder and the file name are in the wrong case, so the search has to correct each
    // part of the path.
    EXPECT_EQ(bundle("DATA/only.txt"), "only");
    EXPECT_TRUE(LoadSave_BundleFileExists("data/ONLY.TXT"));
    EXPECT_EQ(bundle("data/missing.txt"), "<none>");
    EXPECT_FALSE(LoadSave_BundleFileExists("data/missing.txt"));
    EXPECT_EQ(LoadSave_MakeBundlePath("DATA/only.txt"), m_program + "DATA/only.txt")
        << "the resolver is exact";
    Test_WriteText(m_area + "save.dat", "s");
    EXPECT_EQ(LoadSave_MakeSavePath("SAVE.DAT"), m_area + "SAVE.DAT")
        << "the save area keeps the case asked for";
    EXPECT_FALSE(LoadSave_SaveFileExists("SAVE.DAT"));
}

// Each read function looks in one place: LoadSave_ReadSaveFile returns null for a file that exists
// only in the program folder. Looking in one and then the other is left to the caller.
TEST_F(LoadSavePath, ReadsLookInTheSaveAreaThenTheProgramFolder)
{
    Test_WriteText(m_program + "both.txt", "program");
    Test_WriteText(m_area + "both.txt", "save");
    Test_WriteText(m_program + "only.txt", "program only");
    // A folder with a file-like name must count neither as an existing save nor as a readable one.
    std::filesystem::create_directories(m_area + "folder.txt");
    size_t size = 99;
    char* data = LoadSave_ReadSaveFile("both.txt", &size);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(data, size), "save");
    // One zero byte follows the contents and is not counted in the size, so the block can also be
    // used as a C string.
    EXPECT_EQ(data[size], 0);
    MemoryManager::Free(data);
    EXPECT_EQ(LoadSave_ReadSaveFile("only.txt", &size), nullptr);
    // A failed read sets the size to 0 instead of leaving the 4 from the read before.
    EXPECT_EQ(size, 0u);
    data = LoadSave_ReadBundleFile("only.txt", &size);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(data, size), "program only");
    MemoryManager::Free(data);
    EXPECT_TRUE(LoadSave_BundleFileExists("only.txt"));
    EXPECT_FALSE(LoadSave_SaveFileExists("only.txt"));
    EXPECT_FALSE(LoadSave_SaveFileExists("folder.txt"));
    EXPECT_EQ(LoadSave_ReadSaveFile("folder.txt", &size), nullptr);

    // A file read from the program folder is written back into the save area.
    std::string why;
    ASSERT_TRUE(LoadSave_WriteSaveFile("only.txt", "changed", 7, why)) << why;
    EXPECT_EQ(Read(m_area + "only.txt"), "changed");
    EXPECT_EQ(Read(m_program + "only.txt"), "program only");
    EXPECT_TRUE(LoadSave_DeleteSaveFile("only.txt"));
    // The second call finds nothing left in the save area and fails; it does not go on to the
    // program folder's copy.
    EXPECT_FALSE(LoadSave_DeleteSaveFile("only.txt"));
    EXPECT_TRUE(Folders_IsRegularFile(m_program + "only.txt"));
    EXPECT_FALSE(LoadSave_DeleteSaveFile(nullptr));

    // An empty file is read as an empty block, not as a missing one.
    Test_WriteText(m_area + "empty.txt", "");
    data = LoadSave_ReadSaveFile("empty.txt", &size);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(data[0], 0);
    MemoryManager::Free(data);
}

// Glues random pieces into 5000 names and checks one rule: a result is either empty or lies below
// its root. The seed is fixed and std::mt19937 is fully specified, so a failing round comes back
// on the next run.
TEST_F(LoadSavePath, RandomNamesNeverResolveOutsideTheRoots)
{
    const unsigned seed = 20261217u;
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const std::vector<std::string> starts = {"",      "/",    m_area,          m_program,
                                             m_other, m_base, m_base + "xdg/", "~/"};
    // Chosen to upset path folding: both separators, doubled slashes, "..." which is an ordinary
    // name, a two-byte character and a zero byte inside the string.
    const std::vector<std::string> pieces = {
        "a",   "Game", "prog", ".",        "..",  "/", "\\", "//",
        "...", " ",    "%",    "\xC3\xA9", "xdg", ":", "*",  std::string(1, '\0')};
    for (int round = 0; round < 5000; ++round) {
        std::string name = starts[random() % starts.size()];
        const int count = int(random() % 12);
        for (int i = 0; i < count; ++i) name += pieces[random() % pieces.size()];
        SCOPED_TRACE("round " + std::to_string(round) + " name \"" + name + "\"");
        // Swallows the refusal lines, which would otherwise flood the output.
        CConsoleCapture quiet;
        const std::string save = LoadSave_MakeSavePath(name);
        const std::string bundle = LoadSave_MakeBundlePath(name);
        if (!save.empty()) {
            ASSERT_EQ(save.compare(0, m_area.size(), m_area), 0) << save;
            // The prefix check alone would accept a path that starts in the save area and then
            // climbs out, so no step up may remain.
            ASSERT_EQ(save.find("/../"), std::string::npos) << save;
        }
        if (!bundle.empty()) {
            ASSERT_EQ(bundle.compare(0, m_program.size(), m_program), 0) << bundle;
            ASSERT_EQ(bundle.find("/../"), std::string::npos) << bundle;
        }
    }
}

// Follows one save through success, a disk that fills, replacement and links. After the failed
// write the folder is listed too, since a leftover temporary file would not show in the save's own
// contents.
TEST_F(LoadSavePath, WritesReplaceTheWholeFileOrLeaveTheOldOne)
{
    std::string why;
    ASSERT_TRUE(LoadSave_WriteSaveFile("slot/game.sav", "old contents", 12, why)) << why;
    EXPECT_EQ(Read(m_area + "slot/game.sav"), "old contents");

    // The disk fills part way: the old file stays whole and no temporary file is left.
    FileWrite_SetFailAfterBytesForTest(5);
    why.clear();
    // Fails after 5 of the 23 bytes, when the new contents are only partly written.
    EXPECT_FALSE(LoadSave_WriteSaveFile("slot/game.sav", "new and longer contents", 23, why));
    EXPECT_FALSE(why.empty());
    FileWrite_SetFailAfterBytesForTest(-1);
    EXPECT_EQ(Read(m_area + "slot/game.sav"), "old contents");
    EXPECT_EQ(Folders_ListNames(m_area + "slot"), std::vector<std::string>{"game.sav"});

    ASSERT_TRUE(LoadSave_WriteSaveFile("slot/game.sav", "new", 3, why)) << why;
    EXPECT_EQ(Read(m_area + "slot/game.sav"), "new");
    ASSERT_TRUE(LoadSave_WriteSaveFile("slot/empty.sav", "", 0, why)) << why;
    EXPECT_EQ(Read(m_area + "slot/empty.sav"), "");
    EXPECT_EQ(Folders_ListNames(m_area + "slot"), (std::vector<std::string>{"empty.sav", "game.sav"}));

    // A link planted at the target is replaced, never written through; a linked folder is refused.
    Test_WriteText(m_other + "victim.txt", "keep");
    std::filesystem::create_symlink(m_other + "victim.txt", m_area + "link.sav");
    ASSERT_TRUE(LoadSave_WriteSaveFile("link.sav", "mine", 4, why)) << why;
    EXPECT_EQ(Read(m_other + "victim.txt"), "keep");
    EXPECT_FALSE(std::filesystem::is_symlink(m_area + "link.sav"));
    EXPECT_EQ(Read(m_area + "link.sav"), "mine");
    std::filesystem::create_directory_symlink(m_other, m_area + "out");
    why.clear();
    // The path lies below the save area as text, so resolving the name is not enough to stop it;
    // the write itself has to notice that "out" is a link.
    EXPECT_FALSE(LoadSave_WriteSaveFile("out/x.sav", "x", 1, why));
    EXPECT_NE(why.find("symbolic link"), std::string::npos) << why;
    EXPECT_FALSE(Folders_IsRegularFile(m_other + "x.sav"));

    // Names that are no file, or lie outside, write nothing.
    for (const std::string& bad :
         {std::string(), std::string("slot"), std::string("slot/"), m_area, m_other + "o.sav",
          std::string("../../../../../../../../../../../../o.sav")}) {
        SCOPED_TRACE(bad);
        CConsoleCapture quiet;
        why.clear();
        // These fail for different reasons: an empty name, a folder that exists, the save area
        // itself, and paths outside it. Each must also give a reason.
        EXPECT_FALSE(LoadSave_WriteSaveFile(bad.c_str(), "x", 1, why));
        EXPECT_FALSE(why.empty());
    }
    EXPECT_FALSE(Folders_IsRegularFile(m_other + "o.sav"));
}
}  // namespace
