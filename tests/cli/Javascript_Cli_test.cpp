// Data files that switch the object runtime on (header flag bit 15), run by the fixture runner
// whose compiled test functions build objects and call the runtime.
#include "support/Support_Runner.h"
#include "support/Test_BytecodeGame.h"
#include "support/Test_LoadedFile.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {
// Manifest for a game whose single instance runs createCode in its create event. Both arguments
// are pasted in as text, so flags may be written in hex, and neither may be null. The four scripts
// are listed so that the game has them as script assets.
std::string JavascriptCli_Manifest(const char* flags, const char* createCode)
{
    return Test_FixtureCompiledLine() +
           "gen8 bv=15 major=1 name=Test display=Test width=640 height=480 flags=" + flags +
           " rooms=0\n"
           "optn layout=new flags=0x10\n"
           "script fixture_js_args\nscript fixture_js_self\nscript fixture_js_outer\nscript "
           "fixture_js_thrower\n"
           "object probe\n"
           "event 0 0 " +
           createCode +
           "\n"
           "room only width=100 height=100 speed=30\n"
           "instance 10 20 0 100001\n";
}

// Writes the manifest as a data file and runs it for two frames, which is enough because the tests
// do their work in the create event. Each call asks for the same directory name, so a test that
// runs two games must take the first result before starting the second, as the returned output
// lets it do.
TRunResult JavascriptCli_Run(const std::string& manifest)
{
    const std::string game = Test_TempDir("javascript") + "/game.win";
    EXPECT_TRUE(Test_WriteFile(game, Test_DataFile(manifest)));
    return Test_RunProgram("fixture_runner", {"-game", game, "-headless"}, "ZV_TEST_MAX_FRAMES=2");
}

// The lines of the output that start with prefix, or that keep answers true.
template <typename Keep>
std::string JavascriptCli_LinesWhere(const std::string& output, Keep keep)
{
    // Reading by line drops each newline and the loop puts it back, so a last line without one
    // gains it. When no line is kept the result is empty.
    std::istringstream in(output);
    std::string line, lines;
    while (std::getline(in, line))
        if (keep(line)) lines += line + "\n";
    return lines;
}

// The lines the fixture printed (each starts with "js: ").
std::string JavascriptCli_Lines(const std::string& output, const char* prefix = "js: ")
{
    // Searching backwards from position 0 can match only at the start of the line, which makes
    // this a test for the prefix that never scans the rest.
    return JavascriptCli_LinesWhere(output,
                                    [prefix](const std::string& line) { return line.rfind(prefix, 0) == 0; });
}

// The name is relative to the javascript folder of the golden texts.
void JavascriptCli_ExpectGolden(const std::string& got, const char* name)
{
    Test_ExpectGoldenText(got, std::string("javascript/") + name);
}
}  // namespace

TEST(JavascriptRunner, TheObjectRuntimeAnswersAsItsGoldenText)
{
    // 0x8000 is 1 << 15, the header bit that switches the runtime on.
    const auto r = JavascriptCli_Run(JavascriptCli_Manifest("0x8000", "qbs_Object_fixture_js_create"));
    EXPECT_EQ(r.exitCode, 0) << r.output;
    JavascriptCli_ExpectGolden(JavascriptCli_Lines(r.output), "object_runtime.txt");
}

// Runs the same create code as the golden-text test with only the header flag changed, so a
// difference in the output comes from the flag.
TEST(JavascriptRunner, WithTheFlagClearNothingIsSetUp)
{
    const auto r = JavascriptCli_Run(JavascriptCli_Manifest("0", "qbs_Object_fixture_js_create"));
    EXPECT_EQ(r.exitCode, 0) << r.output;
    // The filtered output is compared whole, so one more "js: " line would fail the test too.
    EXPECT_EQ(JavascriptCli_Lines(r.output),
              "js: standard objects set up 0 time(s)\n"
              "js: instance x property <absent>\n");
}

// The exception must reach the console with its value, stop the code that threw it and set the
// exit code. The last check looks for the text that would show the run had carried on past the
// throw.
TEST(JavascriptRunner, AnUncaughtExceptionEndsTheRunWithExitOne)
{
    const auto r = JavascriptCli_Run(JavascriptCli_Manifest("0x8000", "qbs_Object_fixture_js_uncaught"));
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_NE(r.output.find("Unable to find a handler for exception bad thing\nNO CALLSTACK\n"),
              std::string::npos)
        << r.output;
    EXPECT_EQ(r.output.find("still running after an uncaught throw"), std::string::npos) << r.output;
}

// The standard objects as compiled scripts reach them: helpers, members and their edge cases.
TEST(JavascriptRunner, TheStandardObjectsAnswerAsTheirGoldenText)
{
    // Written out here because this game needs six scripts of its own in place of the four in
    // JavascriptCli_Manifest.
    const std::string manifest =
        Test_FixtureCompiledLine() +
        "gen8 bv=15 major=1 name=Test display=Test width=640 height=480 flags=0x8000 rooms=0\n"
        "optn layout=new flags=0x10\n"
        "script fixture_jsstd_is_big\nscript fixture_jsstd_twice\nscript fixture_jsstd_add\n"
        "script fixture_jsstd_compare\nscript fixture_jsstd_bound_compare\nscript fixture_jsstd_shows\n"
        "object probe\n"
        "event 0 0 qbs_Object_fixture_jsstd_create\n"
        "room only width=100 height=100 speed=30\n"
        "instance 10 20 0 100001\n";
    const auto r = JavascriptCli_Run(manifest);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    // This fixture marks its lines with "std: ", so the default prefix would keep none of them.
    JavascriptCli_ExpectGolden(JavascriptCli_Lines(r.output, "std: "), "standard_objects.txt");
}

// Math, Number, String, RegExp, JSON and Date as compiled scripts reach them.
TEST(JavascriptRunner, TheTextAndDataObjectsAnswerAsTheirGoldenText)
{
    const std::string manifest =
        Test_FixtureCompiledLine() +
        "gen8 bv=15 major=1 name=Test display=Test width=640 height=480 flags=0x8000 rooms=0\n"
        "optn layout=new flags=0x10\n"
        "script fixture_text_upper\n"
        "object probe\n"
        "event 0 0 qbs_Object_fixture_jstext_create\n"
        "room only width=100 height=100 speed=30\n"
        "instance 10 20 0 100001\n";
    const auto r = JavascriptCli_Run(manifest);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    // The PCRE lines the console prints are part of the golden text.
    const std::string got = JavascriptCli_LinesWhere(r.output, [](const std::string& line) {
        // The console's own lines carry no "text: " prefix and have to be let through by name. The
        // misspelt one is matched as a whole line, exactly as it is printed.
        return line.rfind("text: ", 0) == 0 || line == "unkown error" || line.rfind("PCRE_ERROR_", 0) == 0;
    });
    JavascriptCli_ExpectGolden(got, "text_objects.txt");
}

// The resource object maps each asset's name to its index; a name two kinds share keeps the
// kind walked later (rooms after sprites), and empty slots give no name.
TEST(JavascriptRunner, TheResourceObjectAnswersTheAssetNames)
{
    // The slots decide the expected numbers. Sprites take 0 for spr_ship, 1 for the empty slot, 2
    // for shared and 3 for spr_other; rooms take 0 for only and 1 for shared.
    auto manifest = [](const char* flags) {
        return Test_FixtureCompiledLine() +
               "gen8 bv=15 major=1 name=Test display=Test width=640 height=480 flags=" + flags +
               " rooms=0,1\n"
               "optn layout=new flags=0x10\n"
               "sprite spr_ship width=16 height=16 bbox=0,0,15,15 frames=-1\n"
               "sprite -\n"
               "sprite shared width=16 height=16 bbox=0,0,15,15 frames=-1\n"
               "sprite spr_other width=16 height=16 bbox=0,0,15,15 frames=-1\n"
               "path pth_line\npoint 0 0 100\npoint 10 0 100\n"
               "timeline tl_walk\n"
               "script fixture_text_upper\n"
               "object probe\n"
               "event 0 0 qbs_Object_fixture_jsresource_create\n"
               "room only width=100 height=100 speed=30\n"
               "instance 10 20 0 100001\n"
               "room shared width=100 height=100 speed=30\n";
    };
    auto lines = [](const std::string& output) { return JavascriptCli_Lines(output, "text: "); };
    const auto on = JavascriptCli_Run(manifest("0x8000"));
    EXPECT_EQ(on.exitCode, 0) << on.output;
    // spr_other=3 shows that the empty slot still uses up an index. shared=1 is the room's index,
    // not the sprite's 2. The empty slot's "-" and a name that was never declared both read as a
    // hole, and assigning 99 to spr_ship leaves it at 0.
    EXPECT_EQ(
        lines(on.output),
        "text: resource: probe=0 spr_ship=0 spr_other=3 pth_line=0 tl_walk=0 fixture_text_upper=0 only=0 "
        "shared=1 -=<hole> missing=<hole>; after resource.spr_ship = 99 it is 0, spr_ship enumerable 1\n");
    // The same game with the flag clear: the create code still runs and the game ends normally,
    // but it finds no runtime to ask.
    const auto off = JavascriptCli_Run(manifest("0"));
    EXPECT_EQ(off.exitCode, 0) << off.output;
    EXPECT_EQ(lines(off.output), "text: no object runtime\n");
}
