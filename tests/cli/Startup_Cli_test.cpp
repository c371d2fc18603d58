// The runner on damaged files and command lines: it ends by itself (or after one SIGTERM)
// with a message, never hangs. Each run is guarded by `timeout`; exit status 124 means a hang.
#include "support/Support_Runner.h"
#include "support/Test_LoadedFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {
constexpr int kStartupCli_TimedOut = 124;

std::string StartupCli_Game(const std::string& dir, const std::string& name, const std::string& manifest)
{
    const std::string path = dir + "/" + name;
    EXPECT_TRUE(Test_WriteFile(path, Test_DataFile(manifest)));
    return path;
}

std::string StartupCli_Quote(const std::string& s)
{
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs the runner (not headless) in the background; once its output shows mark, sends it one
// SIGTERM and waits for it to end by itself. Returns its exit status (124 when it hung); the
// output is left in dir/out.txt.
int StartupCli_TermOnce(const std::string& dir, const std::vector<std::string>& args, const std::string& mark)
{
    const std::string out = StartupCli_Quote(dir + "/out.txt");
    std::string run = StartupCli_Quote(Test_BinaryDir() + "/runner");
    for (const auto& a : args) run += " " + StartupCli_Quote(a);
    // RUN and MARK stand for the quoted command and marker; OUT for the output file.
    std::string script = R"(RUN >OUT 2>&1 &
pid=$!
trap 'kill -KILL $pid; exit 124' TERM
for i in $(seq 100); do
  grep -qF MARK OUT && break
  kill -0 $pid 2>/dev/null || break
  sleep 0.05
done
kill -TERM $pid 2>/dev/null
wait $pid
)";
    for (const auto& [key, value] :
         {std::pair{"RUN", run}, std::pair{"MARK", StartupCli_Quote(mark)}, std::pair{"OUT", out}})
        for (size_t at = script.find(key); at != std::string::npos; at = script.find(key, at + value.size()))
            script.replace(at, std::strlen(key), value);
    EXPECT_TRUE(Test_WriteText(dir + "/term.sh", script));
    const int status = std::system(("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "
                                    "timeout -k 2 10 bash " +
                                    StartupCli_Quote(dir + "/term.sh"))
                                       .c_str());
    return WEXITSTATUS(status);
}

// Runs the runner with its standard output and standard error kept apart.
struct TStartupCliRun
{
    int exitCode = -1;
    std::string out, err;
};
TStartupCliRun StartupCli_Run(const std::string& dir, const std::vector<std::string>& args,
                              const std::string& env = "")
{
    std::string command = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " + env + " timeout -k 2 10 " +
                          StartupCli_Quote(Test_BinaryDir() + "/runner");
    for (const auto& a : args) command += " " + StartupCli_Quote(a);
    command += " >" + StartupCli_Quote(dir + "/stdout.txt") + " 2>" + StartupCli_Quote(dir + "/stderr.txt");
    TStartupCliRun r;
    r.exitCode = WEXITSTATUS(std::system(command.c_str()));
    r.out = Test_ReadText(dir + "/stdout.txt");
    r.err = Test_ReadText(dir + "/stderr.txt");
    return r;
}
}  // namespace

TEST(StartupCli, ANegativeSleepMarginDoesNotStretchTheFrameWait)
{
    // A version-2 game at one frame a second: each wait is close to a second, and SIGTERM must
    // cut it short. The smallest margin used to make the first wait 24.8 days. The signal comes
    // before the first frame is shown, whose event drain used to lose the quit.
    const std::string manifest = "gen8 bv=15 major=2 name=Test speed=1\noptn\n";
    struct Case
    {
        const char* name;
        std::string extraManifest;
        std::vector<std::string> flags;
    };
    const Case cases[] = {
        {"from the data file", "constant @@SleepMargin -2147483648\n", {}},
        {"from the command line", "", {"-sleepmargin", "-2147483648"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = Test_TempDir(c.name);
        std::vector<std::string> args = {"-game", StartupCli_Game(dir, "g.win", manifest + c.extraManifest)};
        args.insert(args.end(), c.flags.begin(), c.flags.end());
        EXPECT_EQ(StartupCli_TermOnce(dir, args, "Entering main loop."), 0)
            << Test_ReadText(dir + "/out.txt");
        EXPECT_NE(Test_ReadText(dir + "/out.txt").find("Entering main loop.\n"), std::string::npos);
    }
}

// Mended: the pump the interpreter runs every so many branches took the quit, and the loop went
// on for ever. One SIGTERM now cuts the looping Step event short and the game ends through its
// normal shutdown: its Game End event runs, whole, and the runner exits with 0.
TEST(StartupCli, OneSigtermEndsABytecodeLoopThroughTheNormalShutdown)
{
    const std::string dir = Test_TempDir("endless_loop");
    const std::string game =
        StartupCli_Game(dir, "g.win",
                        "gen8 bv=15 major=1 name=Test display=Test width=64 height=64 flags=0 rooms=0\n"
                        "bytecode " +
                            Test_SourceDir() +
                            "/tests/cli/bytecode/endless.asm\n"
                            "script say say\nobject looper\nevent 3 0 obj_step\nevent 7 3 obj_end\n"
                            "room only width=64 height=64 speed=30\ninstance 0 0 0 100001\n");
    EXPECT_EQ(StartupCli_TermOnce(dir, {"-game", game, "-debugoutput", dir + "/log.txt"}, "> looping"), 0)
        << Test_ReadText(dir + "/out.txt");
    const std::string log = Test_ReadText(dir + "/log.txt");
    const size_t looping = log.find("> looping\n"), end = log.find("> game end\n");
    EXPECT_NE(looping, std::string::npos) << log;
    EXPECT_NE(end, std::string::npos) << log;
    EXPECT_LT(looping, end);
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
}

// Mended: with no display the runner went on with the null window, unseen until killed. It now
// says so on standard error with the way to run under Xvfb and exits 1; -headless still runs.
TEST(StartupCli, NoDisplayEndsTheStartWithTheXvfbHint)
{
    const std::string dir = Test_TempDir("no_display");
    const std::string game = StartupCli_Game(dir, "g.win", Test_MinimalManifest());
    // A video driver SDL does not have stands for a machine with no display.
    const std::string noDisplay = "SDL_VIDEODRIVER=no_such_driver ZV_TEST_MAX_FRAMES=2";
    const auto windowed = StartupCli_Run(dir, {"-game", game}, noDisplay);
    EXPECT_EQ(windowed.exitCode, 1) << windowed.out << windowed.err;
    EXPECT_NE(windowed.err.find("No window could be opened ("), std::string::npos) << windowed.err;
    EXPECT_NE(windowed.err.find("xvfb-run -a -s \"-screen 0 1280x1024x24\""), std::string::npos)
        << windowed.err;
    EXPECT_EQ(windowed.out.find("Entering main loop."), std::string::npos) << windowed.out;
    const auto headless = StartupCli_Run(dir, {"-game", game, "-headless"}, noDisplay);
    EXPECT_EQ(headless.exitCode, 0) << headless.out << headless.err;
    EXPECT_EQ(headless.err.find("No window could be opened"), std::string::npos) << headless.err;
}

TEST(StartupCli, FilesThatAreNotRegularNeverBlockStartUp)
{
    struct Case
    {
        const char* name;
        const char* besideGame;  // made beside a valid game; empty: the game itself is broken
        const char* kind;        // "fifo", "folder" or "zero" (a link to /dev/zero)
    };
    const Case cases[] = {
        {"game file is a FIFO", "", "fifo"},
        {"game file is a folder", "", "folder"},
        {"options.ini is a FIFO", "options.ini", "fifo"},
        {"options.ini links to /dev/zero", "options.ini", "zero"},
        {"debug file is a FIFO", "g.zvdebug", "fifo"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = Test_TempDir(c.name);
        const bool gameBroken = *c.besideGame == 0;
        const std::string target = dir + "/" + (gameBroken ? "g.win" : c.besideGame);
        const std::string kind = c.kind;
        if (kind == "fifo") ASSERT_TRUE(Test_MakeFifo(target));
        if (kind == "folder") std::filesystem::create_directory(target);
        if (kind == "zero") std::filesystem::create_symlink("/dev/zero", target);
        if (!gameBroken) StartupCli_Game(dir, "g.win", Test_MinimalManifest());
        const auto r = StartupCli_Run(dir, {"-game", dir + "/g.win", "-headless"}, "ZV_TEST_MAX_FRAMES=2");
        ASSERT_NE(r.exitCode, kStartupCli_TimedOut) << "hung";
        if (gameBroken) {
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_NE((r.out + r.err).find("Unable to find game!!: " + dir + "/g.win"), std::string::npos)
                << r.out;
            EXPECT_EQ((r.out + r.err).find("Memory allocation failed"), std::string::npos) << r.out;
        } else {
            EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
            EXPECT_NE(r.out.find("Entering main loop.\n"), std::string::npos);
        }
    }
}

TEST(StartupCli, HelpPrintsTheUsageOnStandardOutputAndExitsZero)
{
    const std::string dir = Test_TempDir("help");
    for (const char* flag : {"--help", "-help", "-h"}) {
        SCOPED_TRACE(flag);
        const auto r = StartupCli_Run(dir, {"-headless", flag});
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.out.rfind("Usage: runner", 0), 0u) << r.out;
        for (const char* option :
             {"\n  -game FILE ", "\n  -headless ", "\n  -sleepmargin MS ", "\n  --help, -help, -h "})
            EXPECT_NE(r.out.find(option), std::string::npos) << option;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out.find("Unable to find game"), std::string::npos);  // nothing was started
    }
}

TEST(StartupCli, AnUnknownFlagIsReportedAndTheRunGoesOn)
{
    const std::string dir = Test_TempDir("unknown");
    const std::string game = StartupCli_Game(dir, "g.win", Test_MinimalManifest());
    const auto r =
        StartupCli_Run(dir, {"-game", game, "-headles", "-headless", "plain"}, "ZV_TEST_MAX_FRAMES=2");
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "Unknown option -headles: ignored\n");  // a token that is not a flag is not reported
    EXPECT_NE(r.out.find("Entering main loop.\n"), std::string::npos);
}

TEST(StartupCli, ALongTokenIsKeptWholeAndTheNextStaysAnOption)
{
    // Dropping the long path used to make "-headless" the game file.
    const std::string dir = Test_TempDir("long");
    const std::string path = dir + "/" + std::string(4200, 'a') + ".win";
    const auto r = StartupCli_Run(dir, {"-game", path, "-headless"});
    EXPECT_EQ(r.exitCode, 1);
    const std::string all = r.out + r.err;
    EXPECT_NE(all.find("Unable to find game!!: " + dir + "/aaaa"), std::string::npos) << all.substr(0, 2000);
    EXPECT_EQ(all.find("-headless"), std::string::npos);
}

TEST(StartupCli, ARoomCodeIndexWithNoCodeFailsTheLoad)
{
    // It used to run nothing and end the headless run with 0, as if the room's code had run.
    const std::string dir = Test_TempDir("roomcode");
    const std::string game =
        StartupCli_Game(dir, "g.win", Test_MinimalManifest() + "room hall code=999999\n");
    const auto r = StartupCli_Run(dir, {"-game", game, "-headless"});
    EXPECT_EQ(r.exitCode, 1) << r.out;
    EXPECT_NE(r.out.find("room hall: its creation code 999999 names no code entry"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("Failed to load the game\n"), std::string::npos);
    EXPECT_EQ(r.out.find("Entering main loop."), std::string::npos);
}

TEST(StartupCli, StaleTemporaryFilesAreRemovedFromTheSaveArea)
{
    // A write killed before its end used to leave its temporary file for ever.
    namespace fs = std::filesystem;
    const std::string dir = Test_TempDir("stale_temps");
    const std::string game = StartupCli_Game(dir, "g.win", Test_MinimalManifest());
    const std::string area = dir + "/data/Test/";
    fs::create_directories(area + "sub");
    fs::create_directories(dir + "/elsewhere");
    // No process has an id this large; process 1 always runs.
    for (const char* name :
         {".zvtmp-99999999-0", "sub/.zvtmp-99999999-7", ".zvtmp-1-0", ".zvtmp-notours", "keep.txt"})
        ASSERT_TRUE(Test_WriteText(area + name, "x"));
    ASSERT_TRUE(Test_WriteText(dir + "/elsewhere/.zvtmp-99999999-9", "x"));
    fs::create_symlink(dir + "/elsewhere", area + "link");  // never followed
    const auto r = StartupCli_Run(dir, {"-game", game, "-headless"},
                                  "ZV_TEST_MAX_FRAMES=1 XDG_DATA_HOME=" + StartupCli_Quote(dir + "/data"));
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_FALSE(fs::exists(area + ".zvtmp-99999999-0"));
    EXPECT_FALSE(fs::exists(area + "sub/.zvtmp-99999999-7"));
    for (const char* name : {".zvtmp-1-0", ".zvtmp-notours", "keep.txt", "link/.zvtmp-99999999-9"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(fs::exists(area + name));
    }
    EXPECT_NE(r.out.find("Removed 2 temporary files left in " + area), std::string::npos) << r.out;
}
