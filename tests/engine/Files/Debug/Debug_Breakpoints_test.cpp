#include "Files/Debug/Debug_Breakpoints.h"

#include "Files/Code/Code_VM.h"
#include "Files/Code/Code_VMSupport.h"
#include "Files/Code/Code_Value.h"
#include "Files/Debug/Debug_Link.h"
#include "Files/Debug/Debug_NetworkInterface.h"
#include "Main/Quillborn.h"
#include "harness/Harness_Call.h"
#include "support/Test_Console.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {
// A compiled expression as a client writes it (fields as docs/debugger.md lays them out).
struct TExpr
{
    std::vector<uint8_t> bytes;
    void U32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(v >> (8 * i)));
    }
    void Text(const std::string& s)
    {
        U32(uint32_t(s.size() + 1));
        bytes.insert(bytes.end(), s.begin(), s.end());
        bytes.push_back(0);
    }
    void Code(const std::vector<uint8_t>& code)
    {
        U32(uint32_t(code.size()));
        bytes.insert(bytes.end(), code.begin(), code.end());
    }
};

std::vector<uint8_t> DebugBreakTest_Words(std::initializer_list<uint32_t> words)
{
    std::vector<uint8_t> out;
    for (uint32_t w : words)
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(w >> (8 * i)));
    return out;
}

// push.d VALUE, conv.d.v: the code of a constant.
std::vector<uint8_t> DebugBreakTest_Constant(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, 8);
    return DebugBreakTest_Words({0xC0000000u, uint32_t(bits), uint32_t(bits >> 32), 0x07500000u});
}

struct TFixups
{
    std::vector<std::pair<uint32_t, uint32_t>> variables;  // (scope, offset) of "x"
    std::vector<uint32_t> functions;                       // offsets of "f"
    std::vector<std::string> strings;
    std::vector<uint32_t> literals;
};

std::vector<uint8_t> DebugBreakTest_Expression(const std::vector<uint8_t>& code, const TFixups& f)
{
    TExpr e;
    e.Text("watch me");
    e.Code(code);
    e.U32(f.variables.empty() ? 0 : 1);
    if (!f.variables.empty()) {
        e.Text("x");
        e.U32(uint32_t(f.variables.size()));
        for (auto [scope, offset] : f.variables) e.U32(scope), e.U32(offset);
    }
    e.U32(f.functions.empty() ? 0 : 1);
    if (!f.functions.empty()) {
        e.Text("f");
        e.U32(uint32_t(f.functions.size()));
        for (uint32_t offset : f.functions) e.U32(offset);
    }
    e.U32(uint32_t(f.strings.size()));
    for (const std::string& s : f.strings) e.Text(s);
    e.U32(uint32_t(f.literals.size()));
    for (uint32_t offset : f.literals) e.U32(offset);
    return e.bytes;
}

class DebugExpressionTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        Harness_Start();
        Runner_MarkMainThread();  // expressions run on the main thread only
    }
};
}  // namespace

// Mended: every fix-up offset is checked against the code, and sizes and counts are capped;
// such an expression is refused whole (its bytes read to the end), never run.
TEST_F(DebugExpressionTest, FixUpsOutsideTheCodeAndOversizedExpressionsAreRefused)
{
    const std::vector<uint8_t> push = DebugBreakTest_Words({0xC005FFFBu, 0xA0000000u});
    struct TCase
    {
        const char* name;
        std::vector<uint8_t> code;
        TFixups fixups;
        const char* why;
    };
    const TCase cases[] = {
        {"variable past the end", push, {{{0, 4}}, {}, {}, {}}, "a fix-up of \"x\" lies outside the code"},
        {"variable far away", push, {{{0, 1000000}}, {}, {}, {}}, "a fix-up of \"x\" lies outside the code"},
        {"variable off a word", push, {{{0, 2}}, {}, {}, {}}, "a fix-up of \"x\" lies outside the code"},
        {"function past the end", push, {{}, {8}, {}, {}}, "a fix-up of \"f\" lies outside the code"},
        {"string push before the code", push, {{}, {}, {"s"}, {0}}, "a string push lies outside the code"},
        {"string push past the end", push, {{}, {}, {"s"}, {8}}, "a string push lies outside the code"},
        {"branch out of the code", DebugBreakTest_Words({0xB6000010u}), {}, "the branch target"},
        {"string index past the table",
         DebugBreakTest_Words({0xC0070000u, 3u}),
         {{}, {}, {"s"}, {}},
         "a string push names no string of the expression"},
        // The result is read as a value: code that leaves a typed item there is refused.
        {"ends with an int32", DebugBreakTest_Words({0x84000005u}), {}, "does not end with a value"},
        {"branch to the end",
         DebugBreakTest_Words({0xB6000005u, 0xC0000000u, 0, 0, 0x07500000u}),
         {},
         "does not end with a value"},
        {"exit first",
         DebugBreakTest_Words({0x9D000000u, 0xC0000000u, 0, 0, 0x07500000u}),
         {},
         "does not end with a value"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> bytes = DebugBreakTest_Expression(c.code, c.fixups);
        CDebugRequest r(bytes.data(), bytes.size());
        TDebugExpression e;
        bool refused = false;
        std::string why;
        EXPECT_TRUE(Debug_ReadExpression(r, e, refused, why));
        EXPECT_TRUE(refused);
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
        EXPECT_EQ(r.Remaining(), 0u);
        RValue out;
        RValue_InitUnset(&out);
        EXPECT_FALSE(Debug_EvaluateCondition(bytes.data(), uint32_t(bytes.size()), &out));
    }
    // Past the limits nothing after the count can be trusted: refused and not read on.
    TExpr big;
    big.Text("big");
    big.U32(kDebugMaxExpressionCode + 4);
    big.bytes.resize(big.bytes.size() + kDebugMaxExpressionCode + 4);
    TExpr many;
    many.Text("many");
    many.Code({});
    many.U32(kDebugMaxExpressionItems + 1);
    many.bytes.resize(many.bytes.size() + 8 * (kDebugMaxExpressionItems + 1));
    for (const TExpr* e : {&big, &many}) {
        CDebugRequest r(e->bytes.data(), e->bytes.size());
        TDebugExpression out;
        bool refused = false;
        std::string why;
        EXPECT_FALSE(Debug_ReadExpression(r, out, refused, why));
        EXPECT_TRUE(refused) << why;
    }
}

TEST_F(DebugExpressionTest, ConditionsEvaluateAndFailuresAreNoValue)
{
    RValue out;
    RValue_InitUnset(&out);
    for (double v : {0.5, 0.51, -3.0}) {
        const std::vector<uint8_t> bytes = DebugBreakTest_Expression(DebugBreakTest_Constant(v), {});
        ASSERT_TRUE(Debug_EvaluateCondition(bytes.data(), uint32_t(bytes.size()), &out));
        EXPECT_EQ(out.Kind(), VALUE_REAL);
        EXPECT_EQ(out.m_real, v);
    }
    // An expression string, pushed as type 7 and made a value: the expression's own table.
    std::vector<uint8_t> code = DebugBreakTest_Words({0x00000000u, 1u, 0x07560000u});
    const std::vector<uint8_t> text = DebugBreakTest_Expression(code, {{}, {}, {"zero", "one"}, {4}});
    ASSERT_TRUE(Debug_EvaluateCondition(text.data(), uint32_t(text.size()), &out));
    ASSERT_EQ(out.Kind(), VALUE_STRING);
    EXPECT_STREQ(RValue_GetStringPtr(&out), "one");
    // A call of a function the game does not have reports an error: no value, silently.
    CConsoleRecorder console;
    const std::vector<uint8_t> call =
        DebugBreakTest_Expression(DebugBreakTest_Words({0xD9020000u, 0u}), {{}, {0}, {}, {}});
    EXPECT_FALSE(Debug_EvaluateCondition(call.data(), uint32_t(call.size()), &out));
    EXPECT_EQ(out.Kind(), VALUE_UNSET);
    EXPECT_EQ(console.Text().find("ERROR"), std::string::npos) << console.Text();
    RValue_Free(&out);
}

// The table keeps 256 records (as the interpreter's support routines have it); the first record
// of an address stands.
TEST(DebugBreakpointTable, TheFirstRecordOfAnAddressStandsAndClearingFreesIt)
{
    uint32_t code[4] = {0xC0000000u, 0, 0, 0x07500000u};
    VM_ClearBreakpointTable();
    const uint8_t first[1] = {1};
    VM_AddBreakpoint(&code[0], 1, first);
    VM_AddBreakpoint(&code[0], 0, nullptr);
    ASSERT_NE(VM_FindBreakpoint(&code[0]), nullptr);
    EXPECT_EQ(VM_FindBreakpoint(&code[0])->m_conditionLength, 1u);
    VM_RearmBreakpoints();
    EXPECT_TRUE(VM_CodeIsWatched(reinterpret_cast<uint8_t*>(code), 16));
    EXPECT_FALSE(VM_CodeIsWatched(reinterpret_cast<uint8_t*>(code) + 4, 12));
    // While suspended, arming writes nothing: the saved words stay in the code.
    VM_RemoveAllBreakpoints();
    VM_SetBreakpointsSuspended(true);
    VM_RearmBreakpoints();
    EXPECT_EQ(code[0], 0xC0000000u);
    EXPECT_FALSE(VM_BreakWordsInCode());
    VM_SetBreakpointsSuspended(false);
    EXPECT_TRUE(VM_RemoveBreakpoint(&code[0]));
    EXPECT_FALSE(VM_RemoveBreakpoint(&code[0]));
    EXPECT_EQ(VM_FindBreakpoint(&code[0]), nullptr);
    VM_ClearBreakpointTable();
    EXPECT_EQ(kVMBreakpoints, 256);
}

// An expression that loops is stopped by its bound of branches; the watches of one request
// share a larger bound, so a request of many looping watches ends soon all the same.
TEST_F(DebugExpressionTest, LoopingWatchesStopAndOneRequestSharesItsBound)
{
    const std::vector<uint8_t> loop =
        DebugBreakTest_Expression(DebugBreakTest_Words({0xB6000000u, 0xC0000000u, 0, 0, 0x07500000u}), {});
    RValue out;
    RValue_InitUnset(&out);
    uint32_t before = g_vmBranchCount;
    EXPECT_FALSE(Debug_EvaluateCondition(loop.data(), uint32_t(loop.size()), &out));
    const uint32_t one = g_vmBranchCount - before;
    EXPECT_GE(one, 1u << 19);
    EXPECT_LE(one, (1u << 20) + 0x2000);
    // Twenty of them in one watch request: "Unable to evaluate" for each, and no more than the
    // request's bound run.
    std::vector<uint8_t> request = DebugBreakTest_Words({0xBE11C0DEu, 44, 0, 10, 20});
    for (uint32_t id = 0; id < 20; ++id) {
        const std::vector<uint8_t> word = DebugBreakTest_Words({id});
        request.insert(request.end(), word.begin(), word.end());
        request.insert(request.end(), loop.begin(), loop.end());
    }
    const uint32_t total = uint32_t(request.size());
    std::memcpy(request.data() + 8, &total, 4);
    Debug_StartTestSession(nullptr);
    before = g_vmBranchCount;
    ProcessDebugPacket(nullptr, request.data(), request.size());
    EXPECT_LE(g_vmBranchCount - before, (1u << 22) + 0x4000);
    const std::vector<uint8_t>& reply = Debug_LastReply();
    uint32_t count = 0;
    ASSERT_GE(reply.size(), 16u);
    std::memcpy(&count, reply.data() + 12, 4);
    EXPECT_EQ(count, 20u);
    const std::string unable = "Unable to evaluate";
    size_t found = 0;
    for (auto at = reply.begin();
         (at = std::search(at, reply.end(), unable.begin(), unable.end())) != reply.end(); ++at)
        ++found;
    EXPECT_EQ(found, 20u);
    Debug_EndTestSession();
    RValue_Free(&out);
}
