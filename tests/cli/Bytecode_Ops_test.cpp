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
    struct TCase
    {
        const char* code;
        const char* message;
    };
    const TCase cases[] = {
        {"push.i 7\npush.i 0\ndiv.i.i", "DoDiv :: Divide by zero"},
        {"push.l 7\npush.l 0\ndiv.l.l", "DoDiv :: Divide by zero"},
        {"push.d 7\npush.d 0.5\nrem.d.d", "DoRem :: Divide by zero"},
        {"push.l 7\npush.i 0\nrem.i.l", "DoRem :: Divide by zero"},
        {"push.d 7\npush.d 1e-11\nmod.d.d", "DoMod :: Divide by zero"},
        {"push.i 7\npush.i 0\nmod.i.i", "DoMod :: Divide by zero"},
        {"push.l 7\npush.l 0\nmod.l.l", "DoMod :: Divide by zero"},
    };
    const std::string dir = Test_TempDir("bytecode_ops_errors_src");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        std::string code = c.code;
        for (size_t at = 0; (at = code.find('\n', at)) != std::string::npos; at += 5)
            code.replace(at, 1, "\n    ");
        ASSERT_TRUE(Test_WriteText(dir + "/e.asm", ".code ctl_create\n    " + code + "\n"));
        const auto r = Test_RunBytecodeGame("ops_errors", dir + "/e.asm", kBytecodeOps_Manifest);
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        EXPECT_NE(r.exitCode, 0);
    }
}
