#include "os/Folders.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace {
// Sets (or with null clears) a variable for one scope.
class FoldersTest_Env
{
public:
    FoldersTest_Env(const char* name, const char* value) : m_name(name)
    {
        if (const char* old = std::getenv(name)) m_old = old, m_had = true;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~FoldersTest_Env()
    {
        if (m_had)
            setenv(m_name, m_old.c_str(), 1);
        else
            unsetenv(m_name);
    }

private:
    const char* m_name;
    std::string m_old;
    bool m_had = false;
};
}  // namespace

TEST(Folders, UserDataFollowsXdgAndFallsBackUnderHome)
{
    FoldersTest_Env home("HOME", "/home/player");
    {
        FoldersTest_Env data("XDG_DATA_HOME", nullptr);
        FoldersTest_Env config("XDG_CONFIG_HOME", nullptr);
        EXPECT_EQ(Folders_Home(), "/home/player");
        EXPECT_EQ(Folders_UserData(false), "/home/player/.local/share/");
        EXPECT_EQ(Folders_UserData(true), "/home/player/.config/");
    }
    {
        FoldersTest_Env data("XDG_DATA_HOME", "/data/xdg");
        FoldersTest_Env config("XDG_CONFIG_HOME", "relative/ignored");
        EXPECT_EQ(Folders_UserData(false), "/data/xdg/");
        EXPECT_EQ(Folders_UserData(true), "/home/player/.config/");
    }
}

TEST(Folders, TempAndFullPaths)
{
    {
        FoldersTest_Env tmp("TMPDIR", "/var/tmp");
        EXPECT_EQ(Folders_Temp(), "/var/tmp/");
    }
    {
        FoldersTest_Env tmp("TMPDIR", "not/absolute");
        EXPECT_EQ(Folders_Temp(), "/tmp/");
    }
    const std::string cwd = std::filesystem::current_path().string();
    EXPECT_EQ(Folders_FullPath("no_such_dir/../data.win"), cwd + "/data.win");
    EXPECT_EQ(Folders_FullPath("/a/b/../c"), "/a/c");
    EXPECT_EQ(Folders_FullPath(""), "");
}
