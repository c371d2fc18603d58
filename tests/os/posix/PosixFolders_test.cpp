/*
 * Checks folder lookups, path clean-up and tree operations against the real environment and file
 * system. The lookups run with environment values placed in nested scopes, and most path cases
 * need no file to exist. The link, create and delete cases build their own trees below a folder
 * from Test_TempDir. Operations that can fail return false and take a string for the reason, which
 * some of the checks read as well.
 */
#include "os/Folders.h"

#include "support/Support_Runner.h"
#include "support/Test_Env.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

TEST(Folders, UserDataFollowsXdgAndFallsBackUnderHome)
{
    // HOME stays the same for both blocks, so the XDG values alone decide what changes between
    // them.
    CTestEnv home("HOME", "/home/player");
    {
        CTestEnv data("XDG_DATA_HOME", nullptr);
        CTestEnv config("XDG_CONFIG_HOME", nullptr);
        EXPECT_EQ(Folders_Home(), "/home/player");
        EXPECT_EQ(Folders_UserData(false), "/home/player/.local/share/");
        EXPECT_EQ(Folders_UserData(true), "/home/player/.config/");
    }
    {
        CTestEnv data("XDG_DATA_HOME", "/data/xdg");
        // A relative value counts as none, so the answer falls back to .config under HOME, while
        // the absolute data folder is used and gains its final slash.
        CTestEnv config("XDG_CONFIG_HOME", "relative/ignored");
        EXPECT_EQ(Folders_UserData(false), "/data/xdg/");
        EXPECT_EQ(Folders_UserData(true), "/home/player/.config/");
    }
}

TEST(Folders, TempAndFullPaths)
{
    {
        CTestEnv tmp("TMPDIR", "/var/tmp");
        EXPECT_EQ(Folders_Temp(), "/var/tmp/");
    }
    {
        CTestEnv tmp("TMPDIR", "not/absolute");
        EXPECT_EQ(Folders_Temp(), "/tmp/");
    }
    const std::string cwd = std::filesystem::current_path().string();
    // The folder does not exist, so a lookup on disk would fail here; the name and the \"..\"
    // after it simply cancel out.
    EXPECT_EQ(Folders_FullPath("no_such_dir/../data.win"), cwd + "/data.win");
    EXPECT_EQ(Folders_FullPath("/a/b/../c"), "/a/c");
    EXPECT_EQ(Folders_FullPath(""), "");
}

namespace fs = std::filesystem;

TEST(Folders, FullPathWorksOnTheTextAlone)
{
    const std::string cwd = fs::current_path().string();
    // Backslashes separate like slashes, \"..\" at the root stays at the root, and a final slash
    // is kept. The string with a zero byte is built with its length of 11, as the constructor
    // would otherwise stop at that byte; it gives an empty result and not a path cut short.
    const struct
    {
        std::string in, out;
    } cases[] = {
        {"a/./b//c/../d", cwd + "/a/b/d"},
        {"sub\\save.txt", cwd + "/sub/save.txt"},
        {"/x\\y\\..\\z", "/x/z"},
        {"/..", "/"},
        {"/../../etc/./passwd", "/etc/passwd"},
        {"/a/b/", "/a/b/"},
        {"/a/b/..", "/a"},
        {"/", "/"},
        {"", ""},
        {std::string("ok\0/../../x", 11), ""},
        {"/" + std::string(4096, 'a'), ""},
        // Short enough as given, too long once joined to the current folder.
        {std::string(4095, 'a'), ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Folders_FullPath(c.in), c.out) << c.in.substr(0, 40);
    // 1 + 4095 = 4096 characters pass, while the 4097 in the table above are refused, so the limit
    // is pinned from both sides.
    const std::string longest = "/" + std::string(4095, 'a');
    EXPECT_EQ(Folders_FullPath(longest), longest);
}

TEST(Folders, FullPathLeavesSymbolicLinksAlone)
{
    const std::string dir = Test_TempDir("links");
    fs::create_directories(dir + "/real/inner");
    // The link points deeper than where it stands, so the two readings of \"..\" differ: through
    // the link, link/../f.txt would be real/f.txt, but on the text alone it is f.txt next to the
    // link.
    fs::create_directory_symlink(dir + "/real/inner", dir + "/link");
    EXPECT_EQ(Folders_FullPath(dir + "/link/f.txt"), dir + "/link/f.txt");
    // ".." undoes the name before it, not the link's target folder.
    EXPECT_EQ(Folders_FullPath(dir + "/link/../f.txt"), dir + "/f.txt");
    // Unlike FullPath, this question is answered through the link, whose target is a folder.
    EXPECT_TRUE(Folders_IsFolder(dir + "/link"));
    EXPECT_FALSE(Folders_IsRegularFile(dir + "/link"));
}

TEST(Folders, CreateTreeMakesMissingPartsAndRefusesAFileInTheWay)
{
    const std::string dir = Test_TempDir("tree");
    std::string why;
    EXPECT_TRUE(Folders_CreateTree(dir + "/a/b/c/", why)) << why;
    EXPECT_TRUE(Folders_IsFolder(dir + "/a/b/c"));
    EXPECT_TRUE(Folders_CreateTree(dir + "/a/b", why)) << why;  // already there
    ASSERT_TRUE(Test_WriteText(dir + "/file", "x"));
    EXPECT_FALSE(Folders_CreateTree(dir + "/file/sub", why));
    EXPECT_NE(why.find("file"), std::string::npos) << why;
    EXPECT_FALSE(Folders_CreateTree("", why));
    // Creates one level only, so unlike CreateTree it fails both when the folder is there already
    // and when its parent is not.
    EXPECT_FALSE(Folders_CreateFolder(dir + "/a", why));  // exists
    EXPECT_TRUE(Folders_CreateFolder(dir + "/one", why)) << why;
    EXPECT_FALSE(Folders_CreateFolder(dir + "/x/y", why));  // parent missing
}

TEST(Folders, DeleteTreeNeverFollowsALinkOut)
{
    const std::string dir = Test_TempDir("delete");
    const std::string outside = dir + "/outside";
    fs::create_directories(outside);
    ASSERT_TRUE(Test_WriteText(outside + "/keep.txt", "precious"));
    const std::string tree = dir + "/tree";
    fs::create_directories(tree + "/sub/deeper");
    fs::create_directories(tree + "/.hidden");
    ASSERT_TRUE(Test_WriteText(tree + "/sub/deeper/a.txt", "a"));
    // Only the exact names \".\" and \"..\" may be passed over when listing a folder. Skipping
    // whatever starts with dots would leave this file behind, and its folder could not be removed.
    ASSERT_TRUE(Test_WriteText(tree + "/..data", "dots in a name"));
    fs::create_directory_symlink(outside, tree + "/sub/to_outside");
    fs::create_symlink(outside + "/keep.txt", tree + "/file_link");
    // A read-only file inside a folder that is read-only too.
    ASSERT_TRUE(Test_WriteText(tree + "/sub/deeper/ro.txt", "r"));
    fs::permissions(tree + "/sub/deeper/ro.txt", fs::perms::owner_read);
    // Comes after the files are written, since nothing can be added once the folder loses its
    // write permission. Nothing can be removed from it either, so for an ordinary user the
    // deletion has to give that permission back first.
    fs::permissions(tree + "/sub/deeper", fs::perms::owner_read | fs::perms::owner_exec);

    std::string why;
    EXPECT_TRUE(Folders_DeleteTree(tree, why)) << why;
    EXPECT_FALSE(fs::exists(fs::symlink_status(tree)));
    EXPECT_EQ(Test_ReadText(outside + "/keep.txt"), "precious");

    // The folder named must be a folder itself, not a link to one.
    fs::create_directory_symlink(outside, dir + "/top_link");
    EXPECT_FALSE(Folders_DeleteTree(dir + "/top_link", why));
    EXPECT_TRUE(fs::exists(outside + "/keep.txt"));
    EXPECT_FALSE(Folders_DeleteTree(dir + "/missing", why));
    EXPECT_FALSE(Folders_DeleteTree(outside + "/keep.txt", why));
}

TEST(Folders, LinkFreeBelowRefusesEveryLinkOnTheWay)
{
    namespace fs = std::filesystem;
    const std::string dir = Test_TempDir("linkfree");
    const std::string root = dir + "/root";
    fs::create_directories(root + "/a/b");
    fs::create_directories(dir + "/elsewhere/x");
    Test_WriteText(root + "/a/file", "f");
    fs::create_symlink(dir + "/elsewhere", root + "/link");
    fs::create_symlink(dir + "/elsewhere", root + "/a/b/deep");
    fs::create_symlink("file", root + "/a/filelink");
    fs::create_symlink(dir + "/none", root + "/dangling");
    // The root itself may be reached through a link: only what lies below it counts.
    fs::create_symlink(root, dir + "/rootlink");
    // clear is the answer expected when the last part counts too. Names that are missing, or that
    // lie below a plain file, are clear because no link was met on the way to them.
    struct Case
    {
        const char* relative;
        bool clear;
    };
    const Case cases[] = {
        {"", true},
        {"a", true},
        {"a/file", true},
        {"a/b/", true},
        {"missing/x/y", true},
        {"a/file/x", true},
        {"./a//b", true},
        {"link", false},
        {"link/x", false},
        {"a/b/deep", false},
        {"a/b/deep/x/y", false},
        {"a/filelink", false},
        {"dangling", false},
        {"a/../link", false},
    };
    // The 14 cases run four times: with each of the two ways of walking, and with the root named
    // directly and through a link with a final slash. The answers must not differ.
    for (const bool partWalk : {false, true}) {
        Folders_SetPartWalkForTest(partWalk);
        for (const std::string& top : {root, dir + "/rootlink/"}) {
            for (const Case& c : cases) {
                SCOPED_TRACE(top + " " + c.relative + (partWalk ? " part by part" : " openat2"));
                std::string why;
                EXPECT_EQ(Folders_IsLinkFreeBelow(top, c.relative, false, why), c.clear) << why;
                if (!c.clear) EXPECT_FALSE(why.empty());
            }
            // A write that replaces its last part may find a link there, never on the way.
            for (const char* relative : {"link", "a/filelink", "dangling"}) {
                std::string why;
                EXPECT_TRUE(Folders_IsLinkFreeBelow(top, relative, true, why)) << relative;
            }
            // Both links lead to elsewhere, where x does exist, so the refusal is due to the link
            // and not to a missing name.
            for (const char* relative : {"link/x", "a/b/deep/x"}) {
                std::string why;
                EXPECT_FALSE(Folders_IsLinkFreeBelow(top, relative, true, why)) << relative;
            }
        }
    }
    // The switch outlives this test, so it is put back by hand. The checks above are EXPECTs,
    // which let the run get here even after a failure.
    Folders_SetPartWalkForTest(false);
    std::string why;
    EXPECT_TRUE(
        Folders_IsLinkFreeBelow(dir + "/no_root", "link/x", false, why));  // nothing below a missing root
}
