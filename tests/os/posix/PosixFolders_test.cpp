#include "os/Folders.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace {
// Sets (or with null clears) a variable for one scope.
class FoldersEnv
{
public:
    FoldersEnv(const char* name, const char* value) : m_name(name)
    {
        if (const char* old = std::getenv(name)) m_old = old, m_had = true;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~FoldersEnv()
    {
        if (m_had) setenv(m_name, m_old.c_str(), 1);
        else unsetenv(m_name);
    }

private:
    const char* m_name;
    std::string m_old;
    bool m_had = false;
};
}  // namespace

TEST(Folders, UserDataFollowsXdgAndFallsBackUnderHome)
{
    FoldersEnv home("HOME", "/home/player");
    {
        FoldersEnv data("XDG_DATA_HOME", nullptr);
        FoldersEnv config("XDG_CONFIG_HOME", nullptr);
        EXPECT_EQ(Folders_Home(), "/home/player");
        EXPECT_EQ(Folders_UserData(false), "/home/player/.local/share/");
        EXPECT_EQ(Folders_UserData(true), "/home/player/.config/");
    }
    {
        FoldersEnv data("XDG_DATA_HOME", "/data/xdg");
        FoldersEnv config("XDG_CONFIG_HOME", "relative/ignored");
        EXPECT_EQ(Folders_UserData(false), "/data/xdg/");
        EXPECT_EQ(Folders_UserData(true), "/home/player/.config/");
    }
}

TEST(Folders, TempAndFullPaths)
{
    {
        FoldersEnv tmp("TMPDIR", "/var/tmp");
        EXPECT_EQ(Folders_Temp(), "/var/tmp/");
    }
    {
        FoldersEnv tmp("TMPDIR", "not/absolute");
        EXPECT_EQ(Folders_Temp(), "/tmp/");
    }
    const std::string cwd = std::filesystem::current_path().string();
    EXPECT_EQ(Folders_FullPath("no_such_dir/../data.win"), cwd + "/data.win");
    EXPECT_EQ(Folders_FullPath("/a/b/../c"), "/a/c");
    EXPECT_EQ(Folders_FullPath(""), "");
}
