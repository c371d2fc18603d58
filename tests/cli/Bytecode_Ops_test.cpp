// The operator programs that bytecode_opsgen writes (tests/cli/bytecode/Bytecode_OpsGen.cpp): each
// is composed into a game and run headless, and what it prints must match its golden text in
// tests/golden/bytecode. Errors end the game, so each one runs on its own.
#include "support/Support_Runner.h"
#include "support/Test_BytecodeGame.h"

#include <gtest/gtest.h>

#include <string>

namespace {
// The controller whose Create event runs the program.
const char* const kBytecodeOps_Manifest =
    "object ctl\n"
    "event 0 0 ctl_create\n"
    "room only width=64 height=64 speed=30\n"
    "instance 10 10 0 100001\n";

void BytecodeOps_ExpectGolden(const char* name, const std::string& header = kTestBytecodeHeader)
{
    const std::string source = Test_BinaryDir() + "/bytecode-ops/" + name + ".asm";
    const auto r = Test_RunBytecodeGame(std::string("ops_") + name, source, kBytecodeOps_Manifest, header);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.printed.find("the stack moved"), std::string::npos) << r.printed;
    Test_ExpectGoldenText(r.printed, std::string("bytecode/") + name + ".txt");
}
}  // namespace

TEST(BytecodeOperators, ArithmeticOverEveryPairAnswersAsItsGoldenText)
{
    BytecodeOps_ExpectGolden("arith");
}

TEST(BytecodeOperators, BitwiseOperatorsAndShiftsAnswerAsTheirGoldenText)
{
    BytecodeOps_ExpectGolden("bitwise");
}

TEST(BytecodeOperators, NegAndNotAnswerAsTheirGoldenText)
{
    BytecodeOps_ExpectGolden("unary");
}

TEST(BytecodeOperators, ComparisonsOfEveryPairAnswerAsTheirGoldenText)
{
    BytecodeOps_ExpectGolden("compare");
}

TEST(BytecodeOperators, ConversionsBetweenEveryTypeAnswerAsTheirGoldenText)
{
    BytecodeOps_ExpectGolden("conv");
}

TEST(BytecodeOperators, TheScriptObjectFormsAnswerAsTheirGoldenText)
{
    BytecodeOps_ExpectGolden(
        "object", "gen8 bv=15 major=1 name=Test display=Test width=64 height=64 flags=0x8000 rooms=0\n");
}

TEST(BytecodeOperators, AnIntegerDivisionByZeroEndsTheGameWithItsText)
{
    // Each ends the game, so each runs on its own; the golden text holds, per program, the
    // line of the report that names the fault. The other divisors that fail are tested on the
    // handlers themselves (Code_VMArith_test.cpp).
    const char* const programs[] = {"push.i 7\npush.i 0\ndiv.i.i", "push.d 7\npush.d 0.5\nrem.d.d",
                                    "push.l 7\npush.l 0\nmod.l.l"};
    const std::string dir = Test_TempDir("bytecode_ops_errors_src");
    std::string got;
    for (const char* program : programs) {
        SCOPED_TRACE(program);
        std::string code = program, label = program;
        for (size_t at = 0; (at = code.find('\n', at)) != std::string::npos; at += 5)
            code.replace(at, 1, "\n    ");
        for (char& c : label)
            if (c == '\n') c = ';';
        ASSERT_TRUE(Test_WriteText(dir + "/e.asm", ".code ctl_create\n    " + code + "\n"));
        const auto r = Test_RunBytecodeGame("ops_errors", dir + "/e.asm", kBytecodeOps_Manifest);
        EXPECT_NE(r.exitCode, 0);
        std::string line = "(no report)";
        if (const size_t at = r.output.find("Divide by zero"); at != std::string::npos) {
            const size_t begin = r.output.rfind('\n', at) + 1;  // 0 when there is no newline before
            line = r.output.substr(begin, r.output.find('\n', at) - begin);
        }
        got += label + ": " + line + "\n";
    }
    Test_ExpectGoldenText(got, "bytecode/divide_by_zero.txt");
}
