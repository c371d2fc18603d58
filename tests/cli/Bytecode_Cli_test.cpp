// Data files whose code is bytecode, composed from the assembly texts in tests/cli/bytecode and
// run by the runner headless: what the scripts print is compared with the expected text.
#include "support/Support_Runner.h"
#include "support/Test_BytecodeGame.h"
#include "support/Test_LoadedFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>

namespace {
const char* const kBytecodeCli_Header = kTestBytecodeHeader;

// With the object runtime and the collector on; the scripts are nested in the container "lib".
const char* const kBytecodeCli_ObjectHeader =
    "gen8 bv=15 major=1 name=Test display=Test width=64 height=64 flags=0x8000 rooms=0\n";

std::string BytecodeCli_Source(const std::string& name)
{
    return Test_SourceDir() + "/tests/cli/bytecode/" + name;
}

// Composes header + "bytecode ASM" + body into a data file and runs it for two frames.
TBytecodeGameRun BytecodeCli_Run(const std::string& name, const std::string& asmPath, const std::string& body,
                                 const std::string& header = kBytecodeCli_Header)
{
    return Test_RunBytecodeGame(name, asmPath, body, header);
}

// One controller instance (object ctl, id 100001) whose Create event is ctl_create.
const char* const kBytecodeCli_Controller =
    "object ctl\n"
    "event 0 0 ctl_create\n"
    "room only width=64 height=64 speed=30\n"
    "instance 10 10 0 100001\n";
}  // namespace

TEST(BytecodeRunner, ScriptsCallAndReturnFromAnEventAndARoomsCreationCode)
{
    const auto r = BytecodeCli_Run("calls", BytecodeCli_Source("calls.asm"),
                                   "script say say\nscript scr_value scr_value\nscript scr_exit scr_exit\n"
                                   "script scr_falls scr_falls\nscript scr_args scr_args\n"
                                   "object thing\nevent 0 0 obj_create\n"
                                   "room only width=64 height=64 speed=30 code=room_code\n"
                                   "instance 10 10 0 100001\n");
    // ret.v gives its value, exit and running off the end give 0, arguments arrive in order,
    // script_execute runs script 0 with the rest.
    EXPECT_EQ(r.printed, "> create\n> value\n0\n0\ntwo\n1\nby index\n> room\n");
    EXPECT_EQ(r.exitCode, 0) << r.output;
}

TEST(BytecodeRunner, AFunctionValueIsCalledWithItsSelfAndPaddedToItsLength)
{
    // A global read of a script's name gives a function value; its "length" of 3 pads a call
    // of one argument with two undefined ones.
    const auto r =
        BytecodeCli_Run("callv", BytecodeCli_Source("callv.asm"),
                        std::string("script say say\nscript scr_f scr_f\n") + kBytecodeCli_Controller);
    EXPECT_EQ(r.printed, "one\nundefined\nreturned\n");
    EXPECT_EQ(r.exitCode, 0) << r.output;
}

TEST(BytecodeRunner, RecursionDeeperThanOneStackCellKeepsRunning)
{
    // Each level deletes one character and picks the next script by the length's sign:
    // 1,500 nested calls need several times the first 32 KiB of stack.
    const std::string dir = Test_TempDir("bytecode_recursion_src");
    const std::string text = std::string(1500, 'x');
    const std::string source =
        ".code say args=1\n    push.v arg.#0\n    call.i string 1\n    call.i $PRINT 1\n    popz.v\n"
        ".code stop args=1\n    push.s \"bottom\"\n    pop.i.s global.t\n    push.v global.t\n"
        "    call.i say 1\n    popz.v\n    push.d 0\n    ret.d\n"
        ".code down args=1\n    push.d 1\n    pop.i.d global.one\n    push.v global.one\n    push.v "
        "global.one\n"
        "    push.v arg.#0\n    call.i string_delete 3\n    push.v arg.#0\n    call.i string_length 1\n"
        "    call.i sign 1\n    call.i script_execute 2\n    ret.v\n"
        ".code ctl_create\n    push.s \"" +
        text +
        "\"\n    pop.i.s global.s\n    push.v global.s\n"
        "    call.i down 1\n    call.i say 1\n    popz.v\n";
    ASSERT_TRUE(Test_WriteText(dir + "/recursion.asm", source));
    const auto r = BytecodeCli_Run(
        "recursion", dir + "/recursion.asm",
        std::string("script stop stop\nscript down down\nscript say say\n") + kBytecodeCli_Controller);
    EXPECT_EQ(r.printed, "bottom\n0\n");
    EXPECT_EQ(r.exitCode, 0) << r.output;
}

TEST(BytecodeRunner, RecursionWithoutEndStopsWithAStackOverflow)
{
    const std::string dir = Test_TempDir("bytecode_overflow_src");
    ASSERT_TRUE(Test_WriteText(dir + "/rec.asm",
                               ".code rec\n    call.i rec 0\n    popz.v\n"
                               ".code ctl_create\n    call.i rec 0\n    popz.v\n"));
    const auto r = BytecodeCli_Run("overflow", dir + "/rec.asm",
                                   std::string("script rec rec\n") + kBytecodeCli_Controller);
    EXPECT_NE(r.output.find("Stack overflow detected - rec"), std::string::npos) << r.output;
    EXPECT_NE(r.exitCode, 0);
}

TEST(BytecodeRunner, WithVisitsInstancesInItsOrderAndRestoresSelfAndOther)
{
    const auto r =
        BytecodeCli_Run("with", BytecodeCli_Source("with.asm"),
                        "script say say\nobject A\nobject B\nobject C\nobject D\nobject ctl\n"
                        "event 0 0 ctl_create\nroom only width=64 height=64 speed=30\n"
                        "instance 10 10 0 100001\ninstance 10 10 0 100002\ninstance 10 10 0 100003\n"
                        "instance 10 10 1 100004\ninstance 10 10 1 100005\ninstance 10 10 2 100006\n"
                        "instance 10 10 4 100007\n");
    const std::string expected =
        "100003\n100002\n100001\n"  // three instances: the last first, the first last
        "100004\n100005\n"          // two: in list order
        "100006\n"                  // one; object D has none
        "100007\n100007\n"          // with (self): self, and other is self
        // with (noone) runs nothing; with (other) inside with (B) swaps, then restores
        "100007\n100004\n100004\n100007\n100005\n100005\n"
        "100002\n"           // an instance id; a missing id runs nothing
        "100003\n100007\n";  // the exit form leaves after the first pass with self restored
    EXPECT_EQ(r.printed, expected);
    EXPECT_EQ(r.exitCode, 0) << r.output;
}

TEST(BytecodeRunner, VariablesAreReadAndWrittenThroughEachScope)
{
    const auto r = BytecodeCli_Run("scopes", BytecodeCli_Source("scopes.asm"),
                                   std::string("script say say\n") + kBytecodeCli_Controller);
    // self, global, global-or-self, local, local-or-self, the locals chain, local-or-self writes,
    // container[2.9] read and written, the scope chain.
    EXPECT_EQ(r.printed, "1\n5\n6\n7\n7\n7\n8\n30\n31\n9\n");
    EXPECT_EQ(r.exitCode, 0) << r.output;
}

TEST(BytecodeRunner, PopsStoreByTheirLayoutAndDeleteLocals)
{
    const auto r =
        BytecodeCli_Run("pops", BytecodeCli_Source("pops.asm"),
                        std::string("script say say\nscript nothing nothing\n") + kBytecodeCli_Controller);
    // pop.i.l a real, pop.v.l an int64, pop.i.b a bool; delete of an undefined local and of a set
    // one; ret.e.
    EXPECT_EQ(r.printed, "0\n1\n1\n1\n0\nundefined\n");
    EXPECT_EQ(r.exitCode, 0) << r.output;
}

TEST(BytecodeRunner, DupAndRotationMoveStackValues)
{
    const auto r = BytecodeCli_Run("dup", BytecodeCli_Source("dup.asm"),
                                   std::string("script say say\n") + kBytecodeCli_Controller);
    std::string printed = r.printed;
    for (char& c : printed)
        if (c == '\n') c = ' ';
    // dup 0, dup 1, swap 0x0111, swap 0x0112, rotation of two values.
    EXPECT_EQ(printed, "2 2 1 2 1 2 1 1 2 2 1 3 1 2 ");
    EXPECT_EQ(r.exitCode, 0) << r.output;
}

TEST(BytecodeRunner, AThrowInACalledScriptIsCaughtInTheCallersTry)
{
    const auto r =
        BytecodeCli_Run("throw", BytecodeCli_Source("throw.asm"),
                        std::string("script say say\nscript thrower thrower\nscript middle middle\n") +
                            kBytecodeCli_Controller);
    EXPECT_EQ(r.printed, "boom\nafter\n");
    EXPECT_EQ(r.exitCode, 0) << r.output;
}

TEST(BytecodeRunner, AThrowThroughCallsMadeInLineIsCaughtInTheTryOfTheFirstCaller)
{
    // The first pass binds the calls and returns 0 + 10; the next two throw their argument from
    // two calls deep, calls made in line, and the loop goes on after each catch.
    const auto r =
        BytecodeCli_Run("throw_calls", BytecodeCli_Source("throw_calls.asm"),
                        std::string("script say say\nscript thrower thrower\nscript middle middle\n") +
                            kBytecodeCli_Controller);
    EXPECT_EQ(r.printed, "10\n1\n2\nafter\n");
    EXPECT_EQ(r.exitCode, 0) << r.output;
}

TEST(BytecodeRunner, OldBytecodeIsRemappedWhenItIsRead)
{
    const auto r = BytecodeCli_Run(
        "legacy", BytecodeCli_Source("legacy.asm"),
        std::string("script say say\nscript scr scr\n") + kBytecodeCli_Controller,
        "gen8 bv=14 major=1 name=Test display=Test width=64 height=64 flags=0 rooms=0\noptn layout=old\n");
    EXPECT_EQ(r.printed, "legacy\n4\nfrom old script\n");
    EXPECT_EQ(r.exitCode, 0) << r.output;
}

namespace {
struct TBytecodeCli_Error
{
    const char* name;
    const char* code;  // the lines of ctl_create
    const char* message;
    const char* header = kBytecodeCli_Header;
};

// Runs each case's code as the controller's Create event: the game stops with the message.
void BytecodeCli_ExpectErrors(const std::string& group, std::initializer_list<TBytecodeCli_Error> cases)
{
    const std::string dir = Test_TempDir("bytecode_" + group + "_src");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string code = c.code;
        for (size_t at = 0; (at = code.find('\n', at)) != std::string::npos; at += 5)
            code.replace(at, 1, "\n    ");
        ASSERT_TRUE(Test_WriteText(dir + "/e.asm", ".code ctl_create\n    " + code + "\n"));
        const auto r = BytecodeCli_Run(group, dir + "/e.asm", kBytecodeCli_Controller, c.header);
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        EXPECT_NE(r.exitCode, 0);
    }
}
}  // namespace

TEST(BytecodeRunner, InstructionErrorsStopTheGameWithTheirTexts)
{
    BytecodeCli_ExpectErrors(
        "errors",
        {
            {"call of a missing script", "call.i #100050 0", "call to non-existent script"},
            {"negative array index", "push.i -1\nbreak -1", "Array index must be positive"},
            {"array index too large", "push.i 32000\nbreak -1", "Array index must be < 32000"},
            {"pop from an empty stack", "pop.v.v self.x",
             "Execution Error - stack underflow in ctl_create at 0"},
            {"popenv without pushenv", "popenv exit", "DoPopEnv :: no with-statement record on the stack"},
            {"popenv over words the script pushed", "push.l 0\npush.l 0\npush.l -1\nL:\npopenv L",
             "DoPopEnv :: no with-statement record on the stack"},
            {"local in with", "push.i.e -7\npushenv E\nE:\npopenv E", "Cannot use local in with statement"},
        });
}

TEST(BytecodeRunner, ReadsThroughEachScopeReportTheirErrors)
{
    BytecodeCli_ExpectErrors(
        "reads",
        {
            {"read through noone", "push.v noone.x",
             "Unable to find any instance for object index '-4' name"},
            {"unset instance variable", "push.v self.nosuch",
             "Variable ctl.nosuch(100000, -2147483648) not set before reading it."},
            {"unset local", "push.l.v y", "local variable y(100000, -2147483648) not set before reading it."},
            {"unset global", "push.g.v z",
             "global variable name 'z' index (100000) not set before reading it."},
            {"missing object", "push.v 7.x", "Unable to find any instance for object index '7' name"},
            {"argument of a call that is not there", "push.v arg.#256",
             "Unable to find any instance for argument scope '0 / 1'"},
            {"read through scope -14", "push.v unset.x",
             "Variable <unknown_object>.x(100000, -2147483648) not set before reading it."},
        });
}

TEST(BytecodeRunner, StoresThroughEachScopeReportTheirErrors)
{
    BytecodeCli_ExpectErrors(
        "stores", {
                      {"write to every instance", "push.d 1\npop.i.d all.x",
                       "Pop :: Execution Error - Variable references invalid object (-3).x"},
                      {"write below scope -13", "push.d 1\npop.i.d -20.x",
                       "Pop :: Execution Error - Variable references invalid object (-20).x"},
                      {"write through scope -14", "push.d 1\npop.i.d unset.x",
                       "Pop :: Execution Error - Variable references invalid object (-14).x"},
                      // Mended: an element store at a negative index used to be dropped without a word.
                      {"store at a negative index", "push.i -1\npush.d 1\npop.i.d self.arr[]",
                       "Pop :: Execution Error - Variable Index [0,-1] out of range"},
                      {"store along the locals chain that no object holds", "push.d 1\npop.i.d localchain.q",
                       "Pop :: Execution Error - Variable set failed q - read only variable?"},
                  });
}

TEST(BytecodeRunner, ObjectRuntimeErrorsAreThrownWithTheirTexts)
{
    const char* const on = kBytecodeCli_ObjectHeader;
    BytecodeCli_ExpectErrors(
        "objects",
        {
            {"member of undefined", "call.i @@delete@@ 0\npush.v struct.x",
             "Variable <unknown_object>.x(100000, -2147483648) cannot be resolved.", on},
            {"member of null", "call.i @@Null@@ 0\npush.v struct.x", "unable to convert to object", on},
            {"call of undefined", "call.i @@This@@ 0\ncall.i @@delete@@ 0\ncall.v 0",
             "Invalid callv target #2", on},
            {"store of an unset value", "push.v unset.x\npop.v.v self.y",
             "Attempting to set variable y to an invalid value", on},
            {"popz of an unset value", "push.v unset.x\npopz.v", "DoPopNull : Could not find variable", on},
            {"member store on undefined", "call.i @@delete@@ 0\npush.d 1\npop.i.d struct.x",
             "Variable <unknown_object>.x(100000, -2147483648) cannot be resolved.", on},
            {"key store on a number",
             "push.d 1\npop.i.d global.v\npush.v global.v\npush.v global.v\npush.v global.v\npopv.v.v -10",
             "TypeError: Variable <unknown_object>[<unknown built-in variable>](-1, -2147483648) cannot be "
             "resolved.",
             on},
            {"delete of a member of unset", "push.v unset.x\npop.v.~ struct.a",
             "Cannot find variable to delete", on},
        });
}

TEST(BytecodeRunner, MembersOfObjectsAreReadWrittenAndDeletedByNameAndByKey)
{
    const auto r =
        BytecodeCli_Run("members", BytecodeCli_Source("members.asm"),
                        std::string("script lib lib\nscript say say\nscript getp getp\nscript setp setp\n") +
                            kBytecodeCli_Controller,
                        kBytecodeCli_ObjectHeader);
    // s.a, an absent member, the getter, the setter's store, s["k"] and s.k, s[3] by "3", an
    // Array element, "abc".length, an inherited method called, delete and after, the string self
    // of a native call that threw, a with over the struct, a bad reference ignored.
    EXPECT_EQ(r.printed,
              "5\nundefined\n10\n20\nkay\nkay\nthree\ny\n3\n1\n1\nundefined\nabc\n20\nundefined\n");
    EXPECT_EQ(r.exitCode, 0) << r.output;
}

TEST(BytecodeRunner, ReentryWithoutEndThroughANativeMethodStopsWithAStackOverflowError)
{
    // An array's forEach calls a function that calls the same forEach again; this overflowed
    // the native stack and the runner died of the signal.
    const auto r = BytecodeCli_Run(
        "reentry", BytecodeCli_Source("reentry.asm"),
        std::string("script lib lib\nscript say say\nscript visit visit\n") + kBytecodeCli_Controller,
        kBytecodeCli_ObjectHeader);
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_NE(r.output.find("Stack overflow detected - visit\n"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("not reached"), std::string::npos);
    EXPECT_EQ(r.output.find("Exception happened"), std::string::npos) << r.output;
}

TEST(BytecodeRunner, FunctionValuesCloseOverTheirMakerAndTakeBoundArguments)
{
    const auto r = BytecodeCli_Run("closures", BytecodeCli_Source("closures.asm"),
                                   std::string("script lib lib\nscript say say\nscript maker maker\n"
                                               "script inner inner\nscript show show\n") +
                                       kBytecodeCli_Controller,
                                   kBytecodeCli_ObjectHeader);
    // The maker's local and argument after it returned, the closure's own argument; the bound
    // argument before the call's, with the bound self; the runtime calling bytecode back.
    EXPECT_EQ(r.printed, "kept\ninner\nouter\nbound\nlate\nbound self\np\nq\n");
    EXPECT_EQ(r.exitCode, 0) << r.output;
}

TEST(BytecodeRunner, DisassemblyReassemblesToTheSameFile)
{
    struct TCase
    {
        const char* source;
        const char* header;
    };
    const TCase cases[] = {
        {"with.asm", kBytecodeCli_Header},
        {"scopes.asm", kBytecodeCli_Header},
        {"throw.asm", kBytecodeCli_Header},
        {"legacy.asm",
         "gen8 bv=14 major=1 name=Test display=Test width=64 height=64 flags=0 rooms=0\noptn layout=old\n"},
        {"closures.asm", kBytecodeCli_ObjectHeader},  // nested entries
    };
    const std::string dir = Test_TempDir("bytecode_roundtrip");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        const std::string body = std::string("script say say\n") + kBytecodeCli_Controller;
        const std::vector<uint8_t> first =
            Test_DataFile(std::string(c.header) + "bytecode " + BytecodeCli_Source(c.source) + "\n" + body);
        ASSERT_FALSE(first.empty());
        ASSERT_TRUE(Test_WriteFile(dir + "/first.win", first));
        const auto text = Test_RunProgram("datafile", {"--disassemble", dir + "/first.win"});
        ASSERT_EQ(text.exitCode, 0) << text.output;
        ASSERT_TRUE(Test_WriteText(dir + "/again.asm", text.output));
        const std::vector<uint8_t> second =
            Test_DataFile(std::string(c.header) + "bytecode " + dir + "/again.asm\n" + body);
        EXPECT_EQ(first, second) << text.output;
    }
}

TEST(BytecodeRunner, ADamagedCodeEntryFailsTheLoadNamingItAndTheOffset)
{
    const std::string dir = Test_TempDir("bytecode_damage_src");
    ASSERT_TRUE(Test_WriteText(dir + "/d.asm",
                               ".code ctl_create\n    push.s \"text\"\n    popz.s\nTOP:\n    push.i.e 1\n"
                               "    bt TOP\n    pop.e.v 4 0\n"));
    const std::vector<uint8_t> good = Test_DataFile(std::string(kBytecodeCli_Header) + "bytecode " + dir +
                                                    "/d.asm\n" + kBytecodeCli_Controller);
    ASSERT_FALSE(good.empty());
    // The entry's code: the CODE payload's only entry, located through its relative address.
    size_t code = 0;
    for (size_t at = 8; at + 8 <= good.size();) {
        uint32_t length = 0;
        std::memcpy(&length, &good[at + 4], 4);
        if (std::memcmp(&good[at], "CODE", 4) == 0) {
            uint32_t entry = 0;
            int32_t relative = 0;
            std::memcpy(&entry, &good[at + 12], 4);
            std::memcpy(&relative, &good[entry + 12], 4);
            code = size_t(int64_t(entry) + 12 + relative);
        }
        at += 8 + length;
    }
    ASSERT_NE(code, 0u);
    // Words: 0 push.s, 1 its index, 2 popz.s, 3 push.i.e, 4 bt, 5 pop.e.v.
    struct TCase
    {
        const char* name;
        size_t word;
        uint32_t value;
        const char* message;
    };
    const TCase cases[] = {
        {"string index past the table", 1, 0x7FFFFFFF,
         "offset 0: the string index lies outside the string table"},
        {"branch into an operand", 4, 0xB7000000u | (0x7FFFFFu & uint32_t(-3)),
         "offset 16: the branch target is not the start of an instruction"},
        {"branch past the end", 4, 0xB7000010u,
         "offset 16: the branch target is not the start of an instruction"},
        {"operand past the end", 5, 0xC0000000u, "offset 20: the operand runs past the end of the entry"},
        {"negative rotation", 5, 0x455F00FCu, "offset 20: the rotation counts are out of range"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bad = good;
        std::memcpy(&bad[code + 4 * c.word], &c.value, 4);
        ASSERT_TRUE(Test_WriteFile(dir + "/bad.win", bad));
        const auto r = Test_RunRunner({"-game", dir + "/bad.win", "-headless"}, "ZV_TEST_MAX_FRAMES=2");
        EXPECT_NE(r.output.find(std::string("CODE: entry 0 (ctl_create): ") + c.message), std::string::npos)
            << r.output;
        EXPECT_NE(r.exitCode, 0);
    }
}
