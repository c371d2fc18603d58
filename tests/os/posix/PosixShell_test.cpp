#include "os/Shell.h"

#include "os/Process.h"
#include "support/Support_Runner.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// Writes an executable shell script (the test's own helper, started by its path).
std::string ShellTest_Script(const std::string& path, const std::string& body)
{
    Test_WriteText(path, "#!/bin/sh\n" + body);
    fs::permissions(path, fs::perms::owner_all);
    return path;
}

// Sets PATH for one scope.
class ShellTest_Path
{
public:
    explicit ShellTest_Path(const std::string& value) : m_old(Process_GetEnv("PATH"))
    {
        Process_SetEnv("PATH", value.c_str());
    }
    ~ShellTest_Path() { Process_SetEnv("PATH", m_old.c_str()); }

private:
    std::string m_old;
};

std::string ShellTest_goFile;
int ShellTest_pumps = 0;
void ShellTest_Pump()
{
    ++ShellTest_pumps;
    Test_WriteText(ShellTest_goFile, "go");
}

}  // namespace

TEST(Shell, SplitCommandLineFollowsWindowsRules)
{
    using Args = std::vector<std::string>;
    const struct
    {
        std::string line;
        Args args;
    } cases[] = {
        {"", {}},
        {" \t  ", {}},
        {"a  b\tc ", {"a", "b", "c"}},
        {"\"a b\" c", {"a b", "c"}},
        {"a\"b c\"d", {"ab cd"}},
        {"\"unclosed quote", {"unclosed quote"}},
        {"a \"\" b", {"a", "", "b"}},
        {"C:\\Games\\x.exe \\\\server\\share", {"C:\\Games\\x.exe", "\\\\server\\share"}},
        {"a\\\"b", {"a\"b"}},                   // 1 backslash: a literal quote
        {"\"a\\\\\" b", {"a\\", "b"}},          // 2: one backslash, the quote closes
        {"a\\\\\\\"b", {"a\\\"b"}},             // 3: one backslash and a literal quote
        {"\"x\\\\\\\\\"y z", {"x\\\\y", "z"}},  // 4: two backslashes, the quote closes
        {"end\\\\", {"end\\\\"}},               // not before a quote: all kept
    };
    for (const auto& c : cases) EXPECT_EQ(Shell_SplitCommandLine(c.line), c.args) << c.line;
}

TEST(Shell, StartRunsProgramsFoundThroughPathAndReportsTheirEnd)
{
    std::string why;
    int code = -5;
    EXPECT_TRUE(Shell_Start({"true"}, "", true, nullptr, &code, why)) << why;
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(Shell_Start({"false"}, "", true, nullptr, &code, why)) << why;
    EXPECT_EQ(code, 1);

    EXPECT_FALSE(Shell_Start({"zv-no-such-program"}, "", true, nullptr, &code, why));
    EXPECT_NE(why.find("zv-no-such-program"), std::string::npos) << why;
    EXPECT_FALSE(Shell_Start({"true"}, "/no/such/folder", true, nullptr, &code, why));
    EXPECT_FALSE(Shell_Start({}, "", true, nullptr, &code, why));
    EXPECT_FALSE(Shell_Start({"true", std::string("a\0b", 3)}, "", true, nullptr, &code, why));
    // Without waiting it returns at once; the child is reaped later.
    EXPECT_TRUE(Shell_Start({"true"}, "", false, nullptr, nullptr, why)) << why;
}

TEST(Shell, ArgumentsReachTheProgramUnreadByAnyShell)
{
    const std::string dir = Test_TempDir("argv");
    const std::string script =
        ShellTest_Script(dir + "/show-args", "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > args.txt\n");
    std::string why;
    int code = -1;
    const std::vector<std::string> argv = {script, "a;touch semicolon", "$(touch substituted)",
                                           "x y",  "`touch tick`",      "*"};
    ASSERT_TRUE(Shell_Start(argv, dir, true, nullptr, &code, why)) << why;
    EXPECT_EQ(code, 0);
    // The working folder is the one given: the list lands there.
    EXPECT_EQ(Test_ReadText(dir + "/args.txt"),
              "a;touch semicolon\n$(touch substituted)\nx y\n`touch tick`\n*\n");
    for (const char* name : {"semicolon", "substituted", "tick"})
        EXPECT_FALSE(fs::exists(dir + "/" + name)) << name;
}

TEST(Shell, WaitPumpsUntilTheProgramHasEnded)
{
    const std::string dir = Test_TempDir("wait");
    // The program ends only once the pump has run: the wait must pump while it waits.
    const std::string script =
        ShellTest_Script(dir + "/wait-for-go", "while [ ! -e go ]; do sleep 0.01; done\necho done > ended\n");
    ShellTest_goFile = dir + "/go";
    ShellTest_pumps = 0;
    std::string why;
    int code = -1;
    ASSERT_TRUE(Shell_Start({script}, dir, true, ShellTest_Pump, &code, why)) << why;
    EXPECT_GE(ShellTest_pumps, 1);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(Test_ReadText(dir + "/ended"), "done\n");
}

TEST(Shell, OpenStartsTheDesktopOpenerFromPath)
{
    const std::string dir = Test_TempDir("open");
    std::string why;
    {
        ShellTest_Path path(dir);  // no opener there yet
        EXPECT_FALSE(Shell_Open("notes.txt", "", why));
        EXPECT_NE(why.find("xdg-open"), std::string::npos) << why;
    }
    ShellTest_Script(dir + "/xdg-open", "exit 0\n");
    {
        ShellTest_Path path(dir);
        EXPECT_TRUE(Shell_Open("notes.txt", dir, why)) << why;
        EXPECT_FALSE(Shell_Open("", dir, why));
    }
}
