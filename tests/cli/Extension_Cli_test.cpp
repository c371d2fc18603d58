// Games whose EXTN chunk declares the test library (tests/fixtures/extension), run by the
// runner headless with the library beside the data file: the packages' initialisation and
// finalisation functions, calls from bytecode by name and by id, the library's own event.
#include "support/Support_Runner.h"
#include "support/Test_BytecodeGame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
std::string ExtensionCli_Library()
{
    return Test_BinaryDir() + "/tests/extension/zvext_test.so";
}

// Bytecode that pushes one argument as a value.
std::string ExtensionCli_Real(double d)
{
    return "    push.d " + std::to_string(d) + "\n    pop.i.d global.arg\n    push.v global.arg\n";
}
std::string ExtensionCli_Text(const std::string& text)
{
    return "    push.s \"" + text + "\"\n    pop.i.s global.arg\n    push.v global.arg\n";
}
// Calls function (a name, or #ID) with the arguments pushed before, and prints the result.
std::string ExtensionCli_Say(const std::string& function, int argc)
{
    return "    call.i " + function + " " + std::to_string(argc) + "\n    call.i say 1\n    popz.v\n";
}

const char* const kExtensionCli_Say =
    ".builtin async_load\n"
    ".code say args=1\n    push.v arg.#0\n    call.i string 1\n    call.i $PRINT 1\n    popz.v\n";

// The test library's package: every signature family, its init and final functions, the
// callbacks, a name a later package declares too, and a file whose init name is also a script.
const char* const kExtensionCli_Package =
    "extension zvtest\n"
    "extfile zvext_test.dll init=zvt_init final=zvt_final\n"
    "extfunction zvt_init id=1\n"
    "extfunction zvt_final id=2\n"
    "extfunction zvt_init_count id=3\n"
    "extfunction zvt_final_count id=4\n"
    "extfunction zvt_r0 id=5\n"
    "extfunction zvt_s0 id=6 return=1\n"
    "extfunction zvt_rr id=7 args=2,2\n"
    "extfunction zvt_rs id=8 args=2,1\n"
    "extfunction zvt_sr id=9 return=1 args=1,2\n"
    "extfunction zvt_srsr id=10 return=1 args=1,2,1,2\n"
    "extfunction zvt_r5s id=11 return=1 args=2,2,2,2,2\n"
    "extfunction zvt_r16 id=12 args=2,2,2,2,2,2,2,2,2,2,2,2,2,2,2,2\n"
    "extfunction zvt_is_null id=13 args=1\n"
    "extfunction zvt_real_seen id=14 args=2\n"
    "extfunction zvt_register id=15 external=RegisterCallbacks\n"
    "extfunction zvt_post_event id=16 args=2,1\n"
    "extfunction zvt_boot id=17\n"
    "extfunction zvt_dup id=18\n"
    "extfile zvext_test.dll init=zvt_boot\n"
    "extension zvother\n"
    "extfile zvext_test.dll\n"
    "extfunction zvt_dup id=19 external=zvt_dup2\n"
    "extension ZuvoGames\n"
    "extfile zvext_test.dll init=zvt_maker_init\n"
    "extension zvmissing\n"
    "extfile zv_missing.dll\n"
    "extfunction zvm_call id=20\n";

// One controller (object ctl, id 100001): ctl_create on Create, ctl_async on the Social event.
const char* const kExtensionCli_Room =
    "object ctl\n"
    "event 0 0 ctl_create\n"
    "event 7 70 ctl_async\n"
    "room only width=64 height=64 speed=30\n"
    "instance 10 10 0 100001\n";

struct TExtensionCliRun
{
    int exitCode;
    std::string printed;  // the game's lines
    std::string output;   // everything, the library's own lines included
};

TExtensionCliRun ExtensionCli_Run(const std::string& name, const std::string& code, const std::string& body,
                                  const std::vector<std::string>& extra = {}, bool withLibrary = true)
{
    const std::string dir = Test_TempDir("ext_" + name);
    const std::string game = dir + "/game.win", log = dir + "/out.txt", source = dir + "/game.asm";
    EXPECT_TRUE(Test_WriteText(source, std::string(kExtensionCli_Say) + code));
    const std::vector<uint8_t> bytes = Test_DataFile(kTestBytecodeHeader + std::string("bytecode ") + source +
                                                     "\n" + "script say say\n" + body);
    EXPECT_FALSE(bytes.empty()) << name;
    EXPECT_TRUE(Test_WriteFile(game, bytes));
    if (withLibrary)
        EXPECT_TRUE(Test_WriteText(dir + "/zvext_test.so", Test_ReadText(ExtensionCli_Library())));
    std::vector<std::string> args = {"-game", game, "-headless", "-debugoutput", log};
    args.insert(args.end(), extra.begin(), extra.end());
    const TRunResult r = Test_RunRunner(args, "ZV_TEST_MAX_FRAMES=6");
    return {r.exitCode, Test_PrintedLines(Test_ReadText(log)), r.output};
}

size_t ExtensionCli_Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The calls of the first start: by name for each signature family, by id 500000 + n, values of
// the other kind, a wrong count, a name two packages declare, a function of a missing library.
std::string ExtensionCli_Calls()
{
    std::string code;
    code += ExtensionCli_Say("zvt_r0", 0);
    code += ExtensionCli_Say("zvt_s0", 0);
    code += ExtensionCli_Real(2) + ExtensionCli_Real(1) + ExtensionCli_Say("zvt_rr", 2);
    code += ExtensionCli_Text("four") + ExtensionCli_Real(3) + ExtensionCli_Say("zvt_rs", 2);
    code += ExtensionCli_Real(2.5) + ExtensionCli_Text("a") + ExtensionCli_Say("zvt_sr", 2);
    code += ExtensionCli_Real(2) + ExtensionCli_Text("q") + ExtensionCli_Real(1) + ExtensionCli_Text("p") +
            ExtensionCli_Say("zvt_srsr", 4);
    for (int i = 5; i >= 1; --i) code += ExtensionCli_Real(i);
    code += ExtensionCli_Say("zvt_r5s", 5);
    for (int i = 16; i >= 1; --i) code += ExtensionCli_Real(i);
    code += ExtensionCli_Say("zvt_r16", 16);
    // The same functions through their ids.
    code += ExtensionCli_Say("#500005", 0);
    code += ExtensionCli_Say("#500006", 0);
    code += ExtensionCli_Real(4) + ExtensionCli_Real(3) + ExtensionCli_Say("#500007", 2);
    code += ExtensionCli_Text("seven") + ExtensionCli_Real(1) + ExtensionCli_Say("#500008", 2);
    code += ExtensionCli_Real(2.5) + ExtensionCli_Text("b") + ExtensionCli_Say("#500009", 2);
    for (int i = 5; i >= 1; --i) code += ExtensionCli_Real(i * 10);
    code += ExtensionCli_Say("#500011", 5);
    for (int i = 16; i >= 1; --i) code += ExtensionCli_Real(1);
    code += ExtensionCli_Say("#500012", 16);
    code += ExtensionCli_Real(5) + ExtensionCli_Say("zvt_is_null", 1);      // a number for a text
    code += ExtensionCli_Text("9") + ExtensionCli_Say("zvt_real_seen", 1);  // a text for a real
    code += ExtensionCli_Real(1) + ExtensionCli_Say("zvt_rr", 1);           // one argument short
    code += ExtensionCli_Say("zvt_dup", 0);
    code += ExtensionCli_Say("#500019", 0);
    code += ExtensionCli_Say("zvm_call", 0);
    code +=
        ExtensionCli_Text("from the thread") + ExtensionCli_Real(3.5) + ExtensionCli_Say("zvt_post_event", 2);
    return code;
}
}  // namespace

TEST(ExtensionRunner, PackagesRunTheirFunctionsAcrossARestart)
{
    // On the first start: the counts, then every call; the library's event then restarts the
    // game once. On the second start: the counts.
    const std::string firstStartOnly =
        "    call.i zvt_init_count 0\n    push.d 2\n    set.d.v 1\n    bf DONE\n";
    std::string entries;
    for (const char* key : {"value", "text", "note"})
        entries += ExtensionCli_Text(key) + "    push.v self.async_load\n" +
                   ExtensionCli_Say("ds_map_find_value", 2);
    const std::string code = std::string(".code zvt_boot\n") + ExtensionCli_Text("> boot script") +
                             "    call.i say 1\n    popz.v\n"
                             ".code ctl_create\n" +
                             ExtensionCli_Say("zvt_init_count", 0) + ExtensionCli_Say("zvt_final_count", 0) +
                             firstStartOnly + ExtensionCli_Calls() + "DONE:\n.code ctl_async\n" + entries +
                             firstStartOnly + "    call.i game_restart 0\n    popz.v\nDONE:\n";
    const auto r = ExtensionCli_Run(
        "packages", code,
        std::string("script zvt_boot zvt_boot\n") + kExtensionCli_Package + kExtensionCli_Room);
    const std::string expected =
        "> boot script\n"  // the script of the init name ran, not the export
        "1\n0\n"           // init ran once before the first room, final not yet
        "42\ntext from the library\n12\n7\na:2.5\np1q2\n1,2,3,4,5\n1496\n"
        "42\ntext from the library\n34\n6\nb:2.5\n10,20,30,40,50\n136\n"
        "1\n0\n0\n"  // null for the number, 0 for the text, nothing for the short call
        "1\n2\n0\n"  // the first package's zvt_dup; the second's by its id; the missing library
        "0\n"        // the map the library's thread made
        "3.50\nfrom the thread\nadded\n"  // its event, with the map's entries, in the first frame
        "> boot script\n"
        "2\n1\n";  // after game_restart: init again, final once
    EXPECT_EQ(r.printed, expected) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(ExtensionCli_Count(r.output, "zvt: init ran\n"), 2u) << r.output;
    EXPECT_EQ(ExtensionCli_Count(r.output, "zvt: final ran\n"), 2u) << r.output;  // restart and end
    EXPECT_EQ(r.output.find("zvt: boot export ran"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("zvt: callbacks registered\n"), std::string::npos) << r.output;
    // The missing library: the loader's line and the system's, then the game goes on.
    EXPECT_NE(r.output.find("LoadLibraryA failed with error code 2\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("zv_missing.so: cannot open shared object file: No such file or directory\n"),
              std::string::npos)
        << r.output;
}

TEST(ExtensionRunner, WithExtSkippedLibrariesLoadButNothingIsCalled)
{
    const std::string code = ".code ctl_create\n" + ExtensionCli_Say("zvt_r0", 0) +
                             ExtensionCli_Say("zvt_s0", 0) + ExtensionCli_Real(2) + ExtensionCli_Real(1) +
                             ExtensionCli_Say("zvt_rr", 2) +
                             ".code ctl_async\n    exit.i\n.code zvt_boot\n    exit.i\n";
    const auto r = ExtensionCli_Run(
        "ext", code, std::string("script zvt_boot zvt_boot\n") + kExtensionCli_Package + kExtensionCli_Room,
        {"-ext"});
    EXPECT_EQ(r.printed, "0\n0\n0\n") << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("zvt: callbacks registered\n"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("zvt: init ran"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("zvt: final ran"), std::string::npos) << r.output;
}

TEST(ExtensionRunner, AMissingInitialisationOrFinalisationFunctionStopsTheGame)
{
    struct Case
    {
        const char* name;
        const char* file;
        bool roomStarts;
        const char* error;
    };
    const Case cases[] = {
        {"init", "extfile zvext_test.dll init=zvt_nope\n", false,
         "Could not locate initialization function zvt_nope"},
        {"final", "extfile zvext_test.dll final=zvt_nope\n", true,
         "Could not locate finalization function zvt_nope"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string code = ".code ctl_create\n" + ExtensionCli_Text("created") +
                                 "    call.i say 1\n    popz.v\n" + ".code ctl_async\n    exit.i\n";
        const auto r = ExtensionCli_Run(
            c.name, code,
            std::string("extension zvtest\n") + c.file + "extfunction zvt_r0 id=1\n" + kExtensionCli_Room);
        EXPECT_EQ(r.printed.find("created\n") != std::string::npos, c.roomStarts) << r.output;
        EXPECT_NE(r.output.find(c.error), std::string::npos) << r.output;
        EXPECT_EQ(r.exitCode, 1) << r.output;
    }
}
