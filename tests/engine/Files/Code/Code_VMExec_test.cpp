#include "Files/Code/Code_VM.h"

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_GC.h"
#include "Files/Code/Code_Load.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_Value.h"
#include "Files/Debug/Profiler.h"
#include "Files/Function/Function_Math.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics/Graphics_WindowM.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Script/Script_Class.h"
#include "Files/Script/Script_Main.h"
#include "harness/Harness_Call.h"
#include "support/Support_Runner.h"
#include "Main/Quillborn.h"
#include "os/Window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {
// A code entry over words of its own, run without a data file.
class VMExecTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { Harness_Start(); }
    void TearDown() override { g_loader.strings.clear(); }

    int32_t Builtin(const char* name)
    {
        int32_t id = -1;
        EXPECT_TRUE(Code_Function_Find(name, &id)) << name;
        return id;
    }
    // Runs the words at depth 0; result starts as the real 42. breakAt: byte offsets of
    // instructions that get a breakpoint, armed for the run (the code is an owned copy).
    RValue Run(const std::vector<uint32_t>& words, const std::vector<uint32_t>& breakAt = {},
               std::vector<RValue> args = {})
    {
        std::vector<uint8_t> bytes;
        for (uint32_t w : words)
            for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(w >> (8 * i)));
        CCode code(-1, 0);
        code.m_name = "vm_test";
        code.m_bytecode = new VMBuffer(bytes.data(), int32_t(bytes.size()), true);
        VM_ClearBreakpointTable();
        for (uint32_t at : breakAt)
            VM_AddBreakpoint(reinterpret_cast<const uint32_t*>(code.m_bytecode->m_words + at), 0, nullptr);
        VM_RearmBreakpoints();
        RValue result;
        result.m_real = 42;
        result.m_flags = 0;
        result.m_kind = VALUE_REAL;
        VM_ExecuteCode(&code, nullptr, nullptr, &result, int(args.size()), args.data());
        // Still armed after the run: each instruction that had one holds the break word again.
        for (uint32_t at : breakAt) {
            uint32_t w = 0;
            std::memcpy(&w, code.m_bytecode->m_words + at, 4);
            EXPECT_EQ(w, kVMBreakWord) << at;
        }
        VM_RemoveAllBreakpoints();
        VM_ClearBreakpointTable();
        return result;
    }
};
constexpr uint32_t kVMExecTest_CallI = 0xD9020000u;
constexpr uint32_t kVMExecTest_PopzV = 0x9E050000u;
}  // namespace

TEST_F(VMExecTest, TheLastValueOnTheStackIsTheResultAndAnEmptyStackLeavesItAlone)
{
    const int32_t epsilon = Builtin("math_get_epsilon");
    RValue r = Run({kVMExecTest_CallI, uint32_t(epsilon)});
    EXPECT_EQ(r.Kind(), VALUE_REAL);
    EXPECT_LT(r.m_real, 0.01);
    // A branch of offset 1 falls through to the end: nothing is left to copy.
    r = Run({0xB6000001u});
    EXPECT_EQ(r.m_real, 42);
    // ret at depth 0 ends the code with the value below it as the result.
    r = Run({kVMExecTest_CallI, uint32_t(epsilon), 0x9C050000u, kVMExecTest_PopzV});
    EXPECT_LT(r.m_real, 0.01);
}

TEST_F(VMExecTest, ABuiltinCallWithFourThousandArgumentsGrowsTheStack)
{
    // Mended: 4,000 values (62.5 KiB) do not fit the first 32 KiB cell; the stack grows as the
    // pushes approach its start instead of writing past it.
    const int32_t random = Builtin("random_get_seed"), max = Builtin("max");
    std::vector<uint32_t> words;
    for (int i = 0; i < 4000; ++i) words.insert(words.end(), {kVMExecTest_CallI, uint32_t(random)});
    words.insert(words.end(), {kVMExecTest_CallI | 4000u, uint32_t(max)});
    const RValue r = Run(words);
    EXPECT_EQ(r.Kind(), VALUE_REAL);
}

TEST_F(VMExecTest, StringItemsKeepOneHandleEachUntilTheyArePopped)
{
    g_loader.strings = {"alpha", ""};
    const int32_t before = VM_StringHandlesInUse();
    // push.s 0, dup.s 0 (a copy of its own), push.s 1 (the empty entry: a null string), popz.s x3.
    Run({0xC0060000u, 0, 0x86060000u, 0xC0060000u, 1, 0x9E060000u, 0x9E060000u, 0x9E060000u});
    EXPECT_EQ(VM_StringHandlesInUse(), before);
}

TEST_F(VMExecTest, TheFourThousandNinetySixthBranchPumpsWindowMessages)
{
    Runner_MarkMainThread();
    Window_SetBackendName("null");
    ASSERT_TRUE(Window_Create(64, 64));
    TWindowEvent event, taken;
    event.kind = TWindowEvent::FocusGained;
    // Each branch falls through to the next word.
    std::vector<uint32_t> branches(4095, 0xB6000001u);
    g_vmBranchCount = 0;
    Window_PostSyntheticEvent(event);
    Run(branches);
    EXPECT_TRUE(Window_TakeSyntheticEvent(taken)) << "the 4,095th branch pumped";
    g_vmBranchCount = 0;
    Window_PostSyntheticEvent(event);
    branches.push_back(0xB6000001u);
    Run(branches);
    EXPECT_FALSE(Window_TakeSyntheticEvent(taken)) << "the 4,096th branch did not pump";
    Window_Destroy();
    Window_SetBackendName("");
}

TEST_F(VMExecTest, ABranchBoundStopsAnEndlessLoopAndNoBoundLetsLongLoopsFinish)
{
    // A branch to itself, for ever; then 20,000 branches that each fall through.
    const auto run = [](const std::vector<uint32_t>& words) {
        std::vector<uint8_t> bytes(words.size() * 4);
        std::memcpy(bytes.data(), words.data(), bytes.size());
        CCode code(-1, 0);
        code.m_name = "vm_bound";
        code.m_bytecode = new VMBuffer(bytes.data(), int32_t(bytes.size()), true);
        return VM_ExecuteCode(&code, nullptr, nullptr, nullptr, 0, nullptr);
    };
    VM_SetBranchBoundForTest(100000);
    EXPECT_FALSE(run({0xB6000000u}));
    VM_SetBranchBoundForTest(-1);
    EXPECT_TRUE(run(std::vector<uint32_t>(20000, 0xB6000001u)));
}

namespace {
// A built-in that calls back into the interpreter three times, as an array's forEach does for
// each element; the code it calls calls the built-in again.
CCode* VMExecTest_callback = nullptr;
int VMExecTest_callbacks = 0;
void VMExecTest_FanOut(RValue&, CInstance* self, CInstance* other, int, RValue*)
{
    for (int i = 0; i < 3; ++i) {
        ++VMExecTest_callbacks;
        VM_ExecuteCode(VMExecTest_callback, self, other, nullptr, 0, nullptr);
    }
}
}  // namespace

TEST_F(VMExecTest, AnErrorInReentredCodeStopsEveryRunItIsNestedIn)
{
    // Mended: the nesting limit stopped only the innermost run; each level above went on
    // calling back for its remaining elements, 3^256 runs that never finished.
    const int32_t builtins = g_builtinCount;
    Code_Function_Register("vm_test_fan_out", VMExecTest_FanOut, 0, 0);
    const int32_t fanOut = Builtin("vm_test_fan_out");
    const uint32_t words[] = {kVMExecTest_CallI, uint32_t(fanOut), kVMExecTest_PopzV};
    CCode code(-1, 0);
    code.m_name = "vm_fan_out";
    code.m_bytecode = new VMBuffer(reinterpret_cast<const uint8_t*>(words), int32_t(sizeof words), true);
    VMExecTest_callback = &code;
    VMExecTest_callbacks = 0;
    std::string reported;
    const ErrorTrapFn trap = Error_GetTrap();
    static std::string* into = nullptr;
    into = &reported;
    Error_SetTrap([](const char* text, bool) {
        if (into->empty()) *into = text;
    });
    EXPECT_FALSE(VM_ExecuteCode(&code, nullptr, nullptr, nullptr, 0, nullptr));
    Error_SetTrap(trap);
    Error_ClearAborting();
    EXPECT_NE(reported.find("Stack overflow detected - vm_fan_out"), std::string::npos) << reported;
    // Each level's built-in still goes through its three calls, which return at once.
    EXPECT_LE(VMExecTest_callbacks, 3 * 256);
    // Once the error has been dealt with, code runs again.
    VMExecTest_callback = nullptr;
    const int32_t epsilon = Builtin("math_get_epsilon");
    EXPECT_LT(Run({kVMExecTest_CallI, uint32_t(epsilon)}).m_real, 0.01);
    // The built-in leaves the table with the test: called later, it would run code that is gone.
    g_builtinCount = builtins;
    Code_Function_Changed();
}

TEST_F(VMExecTest, ABreakpointRunsTheInstructionItStandsOnAndStaysArmed)
{
    const int32_t epsilon = Builtin("math_get_epsilon"), max = Builtin("max");
    // On an instruction with an operand: call.i max 1 over the epsilon below it.
    RValue r = Run({kVMExecTest_CallI, uint32_t(epsilon), kVMExecTest_CallI | 1u, uint32_t(max)}, {8});
    EXPECT_EQ(r.Kind(), VALUE_REAL);
    EXPECT_LT(r.m_real, 0.01);
    // On a branch: it jumps from where it stands, over the call, to the end.
    r = Run({0xB6000003u, kVMExecTest_CallI, uint32_t(epsilon)}, {0});
    EXPECT_EQ(r.m_real, 42);
    // A break word that is the program's own (no breakpoint saved a word under it) does nothing.
    r = Run({kVMExecTest_CallI, uint32_t(epsilon), kVMBreakWord}, {});
    EXPECT_LT(r.m_real, 0.01);
}

TEST_F(VMExecTest, LocalsKeepWhatWasLastStoredWhateverTheyHeldBefore)
{
    g_loader.strings = {"alpha"};
    // pop.v.d, pop.v.s and push.v of local #0 (scope -7); push.l.v local #0; the same for local
    // #1, which the locals object has no slot for until it is stored.
    constexpr uint32_t kPopD = 0x4505FFF9u, kPopS = 0x4565FFF9u, kPushV = 0xC005FFF9u, kPushL = 0xC105FFF9u;
    constexpr uint32_t kLocal0 = 0xA00186A0u, kLocal1 = 0xA00186A1u;
    const uint32_t pushReal[] = {0xC0000000u, 0, 0x3FF80000u};  // push.d 1.5
    const uint32_t pushText[] = {0xC0060000u, 0};               // push.s "alpha"
    auto words = [&](std::initializer_list<std::vector<uint32_t>> parts) {
        std::vector<uint32_t> w;
        for (const auto& p : parts) w.insert(w.end(), p.begin(), p.end());
        return w;
    };
    const std::vector<uint32_t> real(std::begin(pushReal), std::end(pushReal));
    const std::vector<uint32_t> text(std::begin(pushText), std::end(pushText));
    const struct
    {
        const char* what;
        std::vector<uint32_t> code;
        const char* wantText;  // null: the real 1.5
    } cases[] = {
        {"a real over nothing", words({real, {kPopD, kLocal0, kPushL, kLocal0}}), nullptr},
        {"a real over a string", words({text, {kPopS, kLocal0}, real, {kPopD, kLocal0, kPushL, kLocal0}}),
         nullptr},
        {"a string over a real", words({real, {kPopD, kLocal0}, text, {kPopS, kLocal0, kPushV, kLocal0}}),
         "alpha"},
        {"a real into a slot made by the store", words({real, {kPopD, kLocal1, kPushV, kLocal1}}), nullptr},
    };
    for (const auto& c : cases) {
        RValue r = Run(c.code);
        if (c.wantText) {
            ASSERT_EQ(r.Kind(), VALUE_STRING) << c.what;
            EXPECT_STREQ(RValue_GetStringPtr(&r), c.wantText) << c.what;
        } else {
            EXPECT_EQ(r.Kind(), VALUE_REAL) << c.what;
            EXPECT_EQ(r.m_real, 1.5) << c.what;
        }
        RValue_Free(&r);
    }
}

TEST_F(VMExecTest, AVariableIdPastEveryNameTableIsReportedWithoutGrowingASlotArray)
{
    // Mended: the slot arrays of the locals and the globals grew to whatever id the operand
    // held, 4 GiB for the largest. Ids just inside the tables still work.
    constexpr uint32_t kPushV = 0xC005FFF9u, kPushL = 0xC105FFF9u, kPushG = 0xC205FFFBu, kPopD = 0x4505FFF9u;
    constexpr uint32_t kFar = 0xA0000000u | 0x0FFFFFF0u, kLast = 0xA0000000u | (100000u + (1u << 20));
    const std::vector<uint32_t> pushReal = {0xC0000000u, 0, 0x3FF80000u};  // push.d 1.5
    const struct
    {
        const char* what;
        std::vector<uint32_t> code;
    } cases[] = {
        {"push.v of a local", {kPushV, kFar}},
        {"push.l.v", {kPushL, kFar}},
        {"push.g.v", {kPushG, kFar}},
        {"pop.v.d into a local", {pushReal[0], pushReal[1], pushReal[2], kPopD, kFar}},
    };
    static std::string reported;
    const ErrorTrapFn trap = Error_GetTrap();
    Error_SetTrap([](const char* text, bool) { reported += text; });
    for (const auto& c : cases) {
        reported.clear();
        Run(c.code);
        Error_ClearAborting();
        EXPECT_NE(reported.find("variable id 268435440 lies outside every variable table in vm_test"),
                  std::string::npos)
            << c.what << ": " << reported;
    }
    reported.clear();
    const RValue r = Run({pushReal[0], pushReal[1], pushReal[2], kPopD, kLast, kPushL, kLast});
    Error_SetTrap(trap);
    EXPECT_EQ(reported, "");
    EXPECT_EQ(r.Kind(), VALUE_REAL);
    EXPECT_EQ(r.m_real, 1.5);
}

TEST_F(VMExecTest, ALoopOverRealLocalsGivesTheSameSumWithOrWithoutABreakpointInIt)
{
    // s = 0; i = 0; do { s += i; i += 1 } while (i <= n); s *= 0.5: the loop's steps are the
    // sequences of push.l.v, a push, an operator and a store or a branch. With n = 5000 the
    // loop passes the branch that pumps the window messages.
    constexpr uint32_t kPopD = 0x4505FFF9u, kPopV = 0x4555FFF9u, kPushL = 0xC105FFF9u;
    constexpr uint32_t kI = 0xA00186A0u, kS = 0xA00186A1u;
    for (const uint32_t n : {10u, 5000u}) {
        const std::vector<uint32_t> code = {
            0xC0000000u, 0,
            0,           kPopD,
            kI,  // i = 0 (local #0)
            0xC0000000u, 0,
            0,           kPopD,
            kS,  // s = 0 (local #1, a slot the store makes)
            kPushL,      kS,
            kPushL,      kI,
            0x0C550000u,      // 10: push.l.v s, push.l.v i, add.v.v,
            kPopV,       kS,  //     pop.v.v s
            kPushL,      kI,
            0x840F0001u, 0x0C520000u,  // push.l.v i, push.i.e 1, add.i.v,
            kPopV,       kI,           //     pop.v.v i
            kPushL,      kI,
            0xC0020000u, n,                                          // push.l.v i, push.i n,
            0x15520200u, 0x37000000u | (uint32_t(-18) & 0x7FFFFFu),  // set.i.v <=, bt 10
            kPushL,      kS,
            0xC0000000u, 0,
            0x3FE00000u, 0x08500000u,  // push.l.v s, push.d 0.5, mul.d.v,
            kPopV,       kS,
            kPushL,      kS,  //     pop.v.v s, push.l.v s
        };
        for (const std::vector<uint32_t>& breakAt : {std::vector<uint32_t>{}, {40}, {68}}) {
            const RValue r = Run(code, breakAt);
            EXPECT_EQ(r.Kind(), VALUE_REAL) << breakAt.size();
            EXPECT_EQ(r.m_real, 0.25 * n * (n + 1)) << n << " " << (breakAt.empty() ? 0 : breakAt[0]);
        }
    }
}

TEST_F(VMExecTest, SequencesFromAnArgumentAndLocalsGiveTheSameResultsWithOrWithoutBreakpoints)
{
    // t = a - 2; u = t * 0.5 + (t + 1); if (a == 5) u += 10; the result u. The sequences start
    // with push.v of the argument and of a local; two leave their real on the stack for add.v.v.
    constexpr uint32_t kPopV = 0x4555FFF9u, kPushL = 0xC105FFF9u, kPushV = 0xC005FFF9u;
    constexpr uint32_t kPushArg = 0xC005FFF3u, kArg0 = 0xA0000000u, kT = 0xA00186A0u, kU = 0xA00186A1u;
    const std::vector<uint32_t> code = {
        kPushArg,    kArg0,       0x840F0002u, 0x0D520000u,  // 0: push.v arg0, push.i.e 2, sub.i.v,
        kPopV,       kT,                                     //    pop.v.v t
        kPushV,      kT,          0xC0000000u, 0,            // 24: push.v t, push.d 0.5, mul.d.v,
        0x3FE00000u, 0x08500000u,                            //
        kPushV,      kT,          0x840F0001u, 0x0C520000u,  // 48: push.v t, push.i.e 1, add.i.v,
        0x0C550000u, kPopV,       kU,                        // 64: add.v.v, pop.v.v u
        kPushArg,    kArg0,       0x840F0005u, 0x15520300u,  // 76: push.v arg0, push.i.e 5, set.i.v ==,
        0x38000007u,                                         // 92: bf 120
        kPushL,      kU,          0x840F000Au, 0x0C520000u,  // 96: push.l.v u, push.i.e 10, add.i.v,
        kPopV,       kU,                                     //     pop.v.v u
        kPushL,      kU,                                     // 120: push.l.v u
    };
    const auto real = [](double d) {
        RValue v;
        v.m_real = d;
        v.m_flags = 0;
        v.m_kind = VALUE_REAL;
        return v;
    };
    struct
    {
        double a, want;
    } const cases[] = {{5, 15.5}, {4, 4}, {2.5, 1.75}};
    for (const auto& c : cases) {
        for (const std::vector<uint32_t>& breakAt :
             {std::vector<uint32_t>{}, {0}, {8}, {24}, {32}, {44}, {56}, {64}, {76}, {92}, {96}}) {
            const RValue r = Run(code, breakAt, {real(c.a)});
            EXPECT_EQ(r.Kind(), VALUE_REAL) << c.a;
            EXPECT_EQ(r.m_real, c.want) << c.a << " break at " << (breakAt.empty() ? -1 : int(breakAt[0]));
        }
    }
}

TEST_F(VMExecTest, ConstantsAppliedToTheDoubleOnTopGiveTheSameResultsWithOrWithoutBreakpoints)
{
    // (1.5 + 2.25) * 3 = 11.25 compared with 11 by the kind: taken, 7 * 3; else 100 - 0.5.
    for (const auto& [kind, want] : {std::pair<uint32_t, double>{1, 99.5}, {6, 21}, {3, 99.5}}) {
        const std::vector<uint32_t> code = {
            0xC0000000u, 0,           0x3FF80000u, 0xC0000000u,
            0,           0x40020000u,  // 0: push.d 1.5, push.d 2.25
            0x0C000000u, 0xC0000000u, 0,           0x40080000u,
            0x08000000u,                                                     // 24: add.d.d, push.d 3, mul.d.d
            0xC0000000u, 0,           0x40260000u, 0x15000000u | kind << 8,  // 44: push.d 11, set.d.d
            0x37000009u,                                                     // 60: bt 96
            0xC0000000u, 0,           0x40590000u, 0xC0000000u,
            0,           0x3FE00000u,  // 64: push.d 100, push.d 0.5
            0x0D000000u, 0xB6000008u,  // 88: sub.d.d, b 124
            0xC0000000u, 0,           0x401C0000u, 0xC0000000u,
            0,           0x40080000u,  // 96: push.d 7, push.d 3
            0x08000000u, 0x07500000u,  // 120: mul.d.d, 124: conv.d.v
        };
        for (const std::vector<uint32_t>& breakAt :
             {std::vector<uint32_t>{}, {12}, {24}, {28}, {40}, {44}, {56}, {60}, {76}, {88}, {108}}) {
            const RValue r = Run(code, breakAt);
            EXPECT_EQ(r.Kind(), VALUE_REAL) << kind;
            EXPECT_EQ(r.m_real, want) << kind << " break at " << (breakAt.empty() ? -1 : int(breakAt[0]));
        }
    }
}

TEST_F(VMExecTest, ConstantsAppliedToTheInt32OnTopGiveTheSameResultsWithOrWithoutBreakpoints)
{
    // (3 + 4) * 5 = 35 compared with 35 by the kind: taken, 7 * 3; else 100 - 1.
    for (const auto& [kind, want] : {std::pair<uint32_t, double>{3, 21}, {1, 99}, {5, 21}}) {
        const std::vector<uint32_t> code = {
            0xC0020000u, 3,           0xC0020000u,
            4,           0x0C220000u,                           // 0: push.i 3, push.i 4, add.i.i
            0xC0020000u, 5,           0x08220000u,              // 20: push.i 5, mul.i.i
            0xC0020000u, 35,          0x15220000u | kind << 8,  // 32: push.i 35, set.i.i
            0x37000007u,                                        // 44: bt 72
            0xC0020000u, 100,         0xC0020000u,
            1,           0x0D220000u,  // 48: push.i 100, push.i 1, sub.i.i
            0xB6000006u,               // 68: b 92
            0xC0020000u, 7,           0xC0020000u,
            3,           0x08220000u,  // 72: push.i 7, push.i 3, mul.i.i
            0x07520000u,               // 92: conv.i.v
        };
        for (const std::vector<uint32_t>& breakAt :
             {std::vector<uint32_t>{}, {8}, {16}, {20}, {28}, {32}, {40}, {44}, {56}, {64}, {80}}) {
            const RValue r = Run(code, breakAt);
            EXPECT_EQ(r.Kind(), VALUE_REAL) << kind;
            EXPECT_EQ(r.m_real, want) << kind << " break at " << (breakAt.empty() ? -1 : int(breakAt[0]));
        }
    }
}

TEST_F(VMExecTest, CodeFirstRunUnderABreakpointRunsTheSameOnceTheBreakpointIsGone)
{
    // Mended: the first run builds the code's tables; built under a break word, they took it for
    // the instruction it stands on (one word long, the pop handler), so a later run without the
    // breakpoint lost the call and ran its operand word as an instruction.
    const int32_t epsilon = Builtin("math_get_epsilon"), max = Builtin("max");
    const uint32_t words[] = {kVMExecTest_CallI, uint32_t(epsilon), kVMExecTest_CallI | 1u, uint32_t(max)};
    CCode code(-1, 0);
    code.m_name = "vm_first_run";
    code.m_bytecode = new VMBuffer(reinterpret_cast<const uint8_t*>(words), int32_t(sizeof words), true);
    const auto run = [&code] {
        RValue result;
        result.m_real = 42;
        result.m_flags = 0;
        result.m_kind = VALUE_REAL;
        VM_ExecuteCode(&code, nullptr, nullptr, &result, 0, nullptr);
        return result;
    };
    VM_ClearBreakpointTable();
    for (uint32_t at : {0u, 8u})
        VM_AddBreakpoint(reinterpret_cast<const uint32_t*>(code.m_bytecode->m_words + at), 0, nullptr);
    VM_RearmBreakpoints();
    RValue r = run();
    VM_RemoveAllBreakpoints();
    VM_ClearBreakpointTable();
    EXPECT_EQ(r.Kind(), VALUE_REAL);
    EXPECT_EQ(r.m_real, Math_GetEpsilon());
    r = run();
    EXPECT_EQ(r.Kind(), VALUE_REAL);
    EXPECT_EQ(r.m_real, Math_GetEpsilon());
}

namespace {
// What the locals views a debugger takes showed when the probe built-in ran: the first local of
// the current call and of its caller (-1 without a locals object).
double VMExecTest_ownLocal = -1;
double VMExecTest_callerLocal = -1;
double VMExecTest_FirstLocal(const ZVObjectBase* locals)
{
    if (!locals || !locals->m_slots || locals->m_slotCapacity < 1) return -1;
    const RValue& v = locals->m_slots[0];
    return v.Kind() == VALUE_REAL ? v.m_real : -1;
}
// The number of references to the text it is given.
void VMExecTest_TextCount(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    const bool text = argc == 1 && args[0].Kind() == VALUE_STRING && args[0].m_str;
    RValue_SetReal(&result, text ? args[0].m_str->m_count.load() : -1);
}

void VMExecTest_ProbeLocals(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    VMFrame* f = g_vmCurrentFrame;
    VMExecTest_ownLocal = VMExecTest_FirstLocal(VM_LocalsIfMade(f));
    VMExecTest_callerLocal = VMExecTest_FirstLocal(VM_CallerLocalsIfMade(f, f->m_callFrame));
    RValue_SetReal(&result, 0);
}

// What a built-in sees of the script calls it was called from: every field of each record of
// the running frame, innermost first, the caller's arguments as values, and the frame's own
// call state.
std::string VMExecTest_calls;
std::string VMExecTest_Values(const uint8_t* at, int32_t n)
{
    std::string s;
    for (int32_t k = 0; at && k < n; ++k) {
        RValue v;
        std::memcpy(static_cast<void*>(&v), at + 16 * size_t(k), sizeof v);
        s += " " + (v.Kind() == VALUE_REAL ? std::to_string(v.m_real) : "kind" + std::to_string(v.Kind()));
    }
    return s;
}
void VMExecTest_ProbeCalls(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    const VMFrame* f = g_vmCurrentFrame;
    auto id = [](const CInstance* i) { return i ? std::to_string(i->m_id) : std::string("none"); };
    std::string& s = VMExecTest_calls;
    s = "depth " + std::to_string(f->m_depth) + " at " + std::to_string(f->m_stackPosition) + " tries " +
        std::to_string(f->m_tries != nullptr) + " locals " + std::to_string(f->m_locals != nullptr) + "/" +
        std::to_string(f->m_localsProvided) + " self " + id(f->m_self) + " other " + id(f->m_other) +
        " args" +
        VMExecTest_Values(reinterpret_cast<const uint8_t*>(g_scriptArguments.m_values),
                          g_scriptArguments.m_count) +
        "\n";
    for (const VMCallFrame* r = f->m_callFrame; r && r->m_buffer;
         r = r->m_callFramePos >= 0 ? reinterpret_cast<const VMCallFrame*>(f->AtPos(r->m_callFramePos))
                                    : nullptr) {
        s += std::string(r->m_code ? r->m_code->m_name : "?") + " pc " + std::to_string(r->m_pc) + " next " +
             std::to_string(r->m_nextIndex) + " buffer " +
             std::to_string(r->m_code && r->m_buffer == r->m_code->m_bytecode) + " up " +
             std::to_string(r->m_callFramePos) + " end " + std::to_string(r->m_argsEndPos) + " self " +
             id(r->m_self) + " other " + id(r->m_other) + " tries " + std::to_string(r->m_tries != nullptr) +
             " locals " + std::to_string(r->m_locals != nullptr) + "/" + std::to_string(r->m_localsProvided) +
             " kept " + std::to_string(r->m_localsOnStack) + " args at " + std::to_string(r->m_argPos) +
             VMExecTest_Values(r->m_argPos >= 0 ? f->AtPos(r->m_argPos) : nullptr, r->m_argCount) + "\n";
    }
    RValue_SetReal(&result, 0);
}

// The kinds of the current call's locals, each time the probe ran, as the locals object made of
// them holds them.
std::string VMExecTest_slots;
void VMExecTest_ProbeSlots(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    const ZVObjectBase* locals = VM_FrameLocals(g_vmCurrentFrame);
    std::string s;
    for (int32_t i = 0; locals && locals->m_slots && i < locals->m_slotCount; ++i)
        s += " " + std::to_string(locals->m_slots[i].Kind());
    VMExecTest_slots += s + "\n";
    RValue_SetReal(&result, 0);
}

// Built-ins that start the profiler inside a script call, as a frame and its step do, and that
// stop it there, as the debugger's pause does.
void VMExecTest_StartProfiler(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Profiler::Init("", 0);
    Profiler::SetEnabled(true);
    Profiler::FrameStart();
    Profiler::StepStart();
    RValue_SetReal(&result, 0);
}
void VMExecTest_SuspendProfiler(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Profiler::SetSuspended(true);
    RValue_SetReal(&result, 0);
}

// A callee of args=1 with a local for each letter: an argument of 1 stores 9 in each, another
// calls the slots probe.
std::string VMExecTest_Stores(const char* name, const std::string& letters)
{
    std::string s = std::string(".code ") + name +
                    " args=1\n    push.v arg.#0\n    push.i.e 1\n    set.i.v 3\n    bf PROBE\n";
    for (const char c : letters) s += std::string("    push.d 9\n    pop.v.d local.") + c + "\n";
    return s + "    push.i 1\n    conv.i.v\n    ret.v\nPROBE:\n    call.i vm_test_probe_slots 0\n    ret.v\n";
}

// A bytecode game loaded in this process: scripts that keep nothing in locals, one that
// stores a local, one that reads a local it never set, and callers that make 100 calls of each.
class VMExecCallsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Harness_Start();
        const std::string loop =
            "    push.i 0\n    pop.v.i local.i\nLOOP:\n    push.l.v i\n    call.i CALLEE 1\n    popz.v\n"
            "    push.l.v i\n    push.i.e 1\n    add.i.v\n    pop.v.v local.i\n    push.l.v i\n"
            "    push.i 100\n    set.i.v 1\n    bt LOOP\n";
        auto caller = [&](const char* name, const char* callee) {
            std::string body = loop;
            body.replace(body.find("CALLEE"), 6, callee);
            return std::string(".code ") + name + "\n" + body;
        };
        auto misread = [](const char* name, const char* operation) {
            return std::string(".code ") + name +
                   "\n    push.d 0\n    push.d 0\n    push.i 1\n    push.i 0\n    push.l 4294967297\n    " +
                   operation + "\n    ret.v\n";
        };
        const std::string source =
            ".code twice args=1\n    push.v arg.#0\n    push.i.e 2\n    mul.i.v\n    ret.v\n"
            ".code keep args=1\n    push.v arg.#0\n    pop.v.v local.x\n    push.l.v x\n    ret.v\n"
            ".code unread args=1\n    push.l.v y\n    ret.v\n" +
            caller("call_twice", "twice") + caller("call_keep", "keep") + caller("call_unread", "unread") +
            // Recursion, calls between different entries, and a string argument.
            ".code fib args=1\n    push.v arg.#0\n    push.i.e 2\n    set.i.v 1\n    bf FIB\n"
            "    push.v arg.#0\n    ret.v\nFIB:\n    push.v arg.#0\n    push.i.e 1\n    sub.i.v\n"
            "    call.i fib 1\n    push.v arg.#0\n    push.i.e 2\n    sub.i.v\n    call.i fib 1\n"
            "    add.v.v\n    ret.v\n"
            ".code outer args=1\n    push.v arg.#0\n    call.i twice 1\n    push.i.e 1\n    add.i.v\n"
            "    push.v arg.#0\n    call.i twice 1\n    add.v.v\n    ret.v\n"
            ".code fib_12\n    push.i 12\n    conv.i.v\n    call.i fib 1\n    ret.v\n"
            ".code outer_5\n    push.i 5\n    conv.i.v\n    call.i outer 1\n    push.i.e 3\n    mul.i.v\n"
            "    ret.v\n"
            ".code text_3\n    push.s \"abc\"\n    conv.s.v\n    call.i keep 1\n    call.i string_length 1\n "
            "   ret.v\n"
            // Locals of calls, looked at from a nested call and made into objects along the way.
            ".code inner args=1\n    push.d 7\n    pop.v.d local.a\n    call.i vm_test_probe_locals 0\n"
            "    popz.v\n    push.v local.a\n    ret.v\n"
            ".code middle args=1\n    push.d 5\n    pop.v.d local.m\n    push.v arg.#0\n    call.i inner 1\n"
            "    push.v local.m\n    add.v.v\n    ret.v\n"
            ".code probe_12\n    push.i 0\n    conv.i.v\n    call.i middle 1\n    ret.v\n"
            ".code texts args=1\n    push.d 4\n    pop.v.d local.a\n    push.s \"abc\"\n    pop.v.s local.t\n"
            "    push.v local.t\n    call.i string_length 1\n    push.v local.a\n    add.v.v\n    ret.v\n"
            ".code texts_7\n    push.i 0\n    conv.i.v\n    call.i texts 1\n    ret.v\n"
            // Calls seven deep, between two scripts, from an entry with a locals object, with the
            // records looked at from the deepest.
            ".code down args=2\n    push.v arg.#0\n    push.i.e 0\n    set.i.v 6\n    bf PROBE\n"
            "    push.v arg.#1\n    push.v arg.#0\n    push.i.e 1\n    sub.i.v\n    call.i across 2\n    "
            "ret.v\n"
            "PROBE:\n    call.i vm_test_probe_calls 0\n    push.v arg.#1\n    add.v.v\n    ret.v\n"
            ".code across args=2\n    push.i 0\n    conv.i.v\n    push.v arg.#1\n    push.v arg.#0\n"
            "    call.i down 2\n    add.v.v\n    ret.v\n"
            // A call that exits and one that runs off its end, each returning 0, from a loop.
            ".code quits args=1\n    push.v arg.#0\n    pop.v.v local.q\n    push.d 7\n    exit.i\n"
            ".code falls args=1\n    push.v arg.#0\n    popz.v\n"
            ".code ends_6\n    push.i 0\n    pop.v.i local.s\n    push.i 0\n    pop.v.i local.i\nLOOP:\n" +
            std::string(
                "    push.l.v i\n    call.i quits 1\n    push.l.v s\n    add.v.v\n    pop.v.v local.s\n"
                "    push.l.v i\n    call.i falls 1\n    push.l.v s\n    add.v.v\n    pop.v.v local.s\n"
                "    push.l.v i\n    call.i twice 1\n    push.l.v s\n    add.v.v\n    pop.v.v local.s\n") +
            "    push.l.v i\n    push.i.e 1\n    add.i.v\n    pop.v.v local.i\n    push.l.v i\n    push.i 3\n"
            "    set.i.v 1\n    bt LOOP\n    push.l.v s\n    ret.v\n"
            ".code probe_calls\n    push.i 9\n    pop.v.i local.z\n    push.i 7\n    conv.i.v\n    push.i 3\n"
            "    conv.i.v\n    call.i down 2\n    ret.v\n"
            // Calls inside which the profiler starts or stops.
            ".code starts\n    call.i vm_test_start_profiler 0\n    popz.v\n    push.i 1\n    conv.i.v\n    "
            "ret.v\n"
            ".code stops\n    call.i vm_test_suspend_profiler 0\n    popz.v\n    push.i 1\n    conv.i.v\n"
            "    ret.v\n"
            ".code start_then_twice\n    call.i starts 0\n    popz.v\n    push.i 2\n    conv.i.v\n"
            "    call.i twice 1\n    ret.v\n"
            ".code stop_inside\n    call.i stops 0\n    ret.v\n"
            // A constant's store and a local's return, each entered at its second instruction by
            // a branch: split(0) is 3, split(1) 2 (the pop takes the 2 pushed first), split(2) 10
            // (the return takes the 10 on top).
            ".code split args=1\n    push.d 2\n    push.v arg.#0\n    push.i.e 1\n    set.i.v 3\n    bt "
            "STORE\n"
            "    push.d 3\nSTORE:\n    pop.v.d local.x\n    push.i 10\n    conv.i.v\n    push.v arg.#0\n"
            "    push.i.e 2\n    set.i.v 3\n    bt RET\n    popz.v\n    push.v local.x\nRET:\n    ret.v\n"
            ".code split_all\n    push.i 0\n    pop.v.i local.s\n    push.i 0\n    pop.v.i local.i\nLOOP:\n" +
            std::string(
                "    push.i 0\n    conv.i.v\n    call.i split 1\n    push.l.v s\n    add.v.v\n"
                "    pop.v.v local.s\n    push.i 1\n    conv.i.v\n    call.i split 1\n    push.i.e 10\n"
                "    mul.i.v\n    push.l.v s\n    add.v.v\n    pop.v.v local.s\n    push.i 2\n    conv.i.v\n"
                "    call.i split 1\n    push.i.e 100\n    mul.i.v\n    push.l.v s\n    add.v.v\n"
                "    pop.v.v local.s\n") +
            "    push.l.v i\n    push.i.e 1\n    add.i.v\n    pop.v.v local.i\n    push.l.v i\n    push.i 2\n"
            "    set.i.v 1\n    bt LOOP\n    push.l.v s\n    ret.v\n"
            // A callee that pops past what it pushed.
            ".code overpop args=1\n    popz.v\n    push.v arg.#0\n    ret.v\n" +
            caller("call_overpop", "overpop") +
            // Items pushed as reals and int32s whose bytes read as a value holding a string at a
            // bad address, taken as values by a typed operation of each family.
            misread("misread_add", "add.v.v") + misread("misread_and", "and.v.v") +
            misread("misread_set", "set.v.v 1") + misread("misread_pop", "pop.v.v local.x") +
            ".code misread_conv\n    push.i 1\n    push.i 0\n    push.l 4294967297\n    conv.v.d\n    ret.d\n"
            ".code call_misread_add\n    call.i misread_add 0\n    ret.v\n"
            ".code call_misread_and\n    call.i misread_and 0\n    ret.v\n"
            ".code call_misread_set\n    call.i misread_set 0\n    ret.v\n"
            ".code call_misread_conv\n    call.i misread_conv 0\n    ret.v\n"
            ".code call_misread_pop\n    call.i misread_pop 0\n    ret.v\n" +
            // Results their caller drops at once: a global's text, returned twice.
            ".code held\n    push.v global.t\n    ret.v\n"
            ".code drop_held\n    push.i 5\n    conv.i.v\n    call.i string 1\n    pop.v.v global.t\n"
            "    call.i held 0\n    popz.v\n    call.i held 0\n    popz.v\n    push.v global.t\n"
            "    call.i vm_test_text_count 1\n    ret.v\n"
            // A callee of one local, whose constant the test replaces.
            ".code konst\n    push.d 3\n    pop.v.d local.k\n    push.v local.k\n    ret.v\n"
            ".code konst_twice\n    call.i konst 0\n    call.i konst 0\n    add.v.v\n    ret.v\n"
            // Callees given more or fewer arguments than they declare, each called above a 100
            // the caller adds to what it returns; a call above a 4-byte item.
            ".code second args=1\n    push.v arg.#1\n    ret.v\n"
            ".code second_of_2\n    push.i 100\n    conv.i.v\n    push.i 9\n    conv.i.v\n    push.i 4\n"
            "    conv.i.v\n    call.i second 2\n    add.v.v\n    ret.v\n"
            ".code first args=3\n    push.v arg.#0\n    ret.v\n"
            ".code first_of_1\n    push.i 100\n    conv.i.v\n    push.i 7\n    conv.i.v\n    call.i first 1\n"
            "    add.v.v\n    ret.v\n"
            ".code loose\n    push.v arg.#0\n    push.v arg.#1\n    add.v.v\n    pop.v.v local.s\n"
            "    push.v local.s\n    ret.v\n"
            ".code loose_of_2\n    push.i 100\n    conv.i.v\n    push.i 5\n    conv.i.v\n    push.i 2\n"
            "    conv.i.v\n    call.i loose 2\n    add.v.v\n    ret.v\n"
            ".code over_int\n    push.i 40\n    call.i konst 0\n    pop.v.v local.r\n    conv.i.v\n"
            "    push.l.v r\n    add.v.v\n    ret.v\n"
            // Callees of four and five locals: called with 1 they store a real in each, with 0
            // they let the probe look at them.
            + VMExecTest_Stores("quad", "abcd") + VMExecTest_Stores("penta", "abcde") +
            ".code quads\n    push.i 1\n    conv.i.v\n    call.i quad 1\n    popz.v\n    push.i 0\n"
            "    conv.i.v\n    call.i quad 1\n    popz.v\n    push.i 1\n    conv.i.v\n    call.i penta 1\n"
            "    popz.v\n    push.i 0\n    conv.i.v\n    call.i penta 1\n    ret.v\n"
            // Counting loops that run as one operation: bounded by the local they update (x goes
            // 3.5, 4, ... while i counts 1, 2, ...: both are 6 when i catches up), updating a
            // local by itself (ten doublings), and counting down while multiplying.
            ".code loop_bound_grows\n    push.d 3\n    pop.v.d local.x\n    push.i 0\n    pop.v.i local.i\n"
            "LOOP:\n    push.l.v x\n    push.d 0.5\n    add.d.v\n    pop.v.v local.x\n    push.l.v i\n"
            "    push.i.e 1\n    add.i.v\n    pop.v.v local.i\n    push.l.v i\n    push.l.v x\n"
            "    set.v.v 1\n    bt LOOP\n    push.l.v x\n    push.i.e 100\n    mul.i.v\n    push.l.v i\n"
            "    add.v.v\n    ret.v\n"
            ".code loop_doubles\n    push.d 1\n    pop.v.d local.x\n    push.i 0\n    pop.v.i local.i\n"
            "LOOP:\n    push.l.v x\n    push.l.v x\n    add.v.v\n    pop.v.v local.x\n    push.l.v i\n"
            "    push.i.e 1\n    add.i.v\n    pop.v.v local.i\n    push.l.v i\n    push.i 10\n"
            "    set.i.v 1\n    bt LOOP\n    push.l.v x\n    ret.v\n"
            ".code loop_counts_down\n    push.d 1\n    pop.v.d local.x\n    push.i 10\n    pop.v.i local.i\n"
            "LOOP:\n    push.l.v x\n    push.d 1.5\n    mul.d.v\n    pop.v.v local.x\n    push.l.v i\n"
            "    push.i.e 1\n    sub.i.v\n    pop.v.v local.i\n    push.l.v i\n    push.i 0\n"
            "    set.i.v 6\n    bt LOOP\n    push.l.v x\n    ret.v\n"
            // Recursion without end through a callee of one local.
            ".code deep\n    push.d 1\n    pop.v.d local.d\n    call.i deep 0\n    popz.v\n    push.v "
            "local.d\n"
            "    ret.v\n";
        const std::string dir = Test_TempDir("vm_exec_calls");
        ASSERT_TRUE(Test_WriteText(dir + "/c.asm", source));
        std::vector<uint8_t> bytes = Test_DataFile(
            "gen8 bv=15 major=1 name=T display=T width=64 height=64 flags=0 rooms=0\nbytecode " + dir +
            "/c.asm\nscript twice twice\nscript keep keep\nscript unread unread\nscript call_twice "
            "call_twice\n"
            "script call_keep call_keep\nscript call_unread call_unread\nscript fib fib\n"
            "script outer outer\nscript fib_12 fib_12\nscript outer_5 outer_5\nscript text_3 text_3\n"
            "script inner inner\nscript middle middle\nscript probe_12 probe_12\nscript texts texts\n"
            "script texts_7 texts_7\nscript down down\nscript across across\nscript probe_calls "
            "probe_calls\nscript quits quits\nscript falls falls\nscript ends_6 ends_6\nscript starts "
            "starts\n"
            "script stops stops\nscript start_then_twice start_then_twice\nscript stop_inside stop_inside\n"
            "script split split\nscript split_all split_all\nscript overpop overpop\nscript call_overpop "
            "call_overpop\nscript held held\nscript drop_held drop_held\nscript konst konst\n"
            "script konst_twice konst_twice\nscript second second\nscript second_of_2 second_of_2\n"
            "script first first\nscript first_of_1 first_of_1\nscript loose loose\n"
            "script loose_of_2 loose_of_2\nscript over_int over_int\nscript quad quad\nscript penta penta\n"
            "script quads quads\nscript deep deep\nscript loop_bound_grows loop_bound_grows\n"
            "script loop_doubles loop_doubles\nscript loop_counts_down loop_counts_down\n"
            "script misread_add misread_add\nscript misread_and misread_and\nscript misread_set misread_set\n"
            "script misread_conv misread_conv\nscript call_misread_add call_misread_add\n"
            "script call_misread_and call_misread_and\nscript call_misread_set call_misread_set\n"
            "script call_misread_conv call_misread_conv\nscript misread_pop misread_pop\n"
            "script call_misread_pop call_misread_pop\n");
        std::string why;
        ASSERT_TRUE(Loader_PreScan(bytes.data(), bytes.size(), why)) << why;
        // The built-ins are registered afresh for the file; the probes join them until the
        // tear-down takes them out.
        m_builtins = g_builtinCount;
        Code_Function_Register("vm_test_probe_locals", VMExecTest_ProbeLocals, 0, 0);
        Code_Function_Register("vm_test_probe_calls", VMExecTest_ProbeCalls, 0, 0);
        Code_Function_Register("vm_test_text_count", VMExecTest_TextCount, 1, 1);
        Code_Function_Register("vm_test_start_profiler", VMExecTest_StartProfiler, 0, 0);
        Code_Function_Register("vm_test_suspend_profiler", VMExecTest_SuspendProfiler, 0, 0);
        Code_Function_Register("vm_test_probe_slots", VMExecTest_ProbeSlots, 0, 0);
        ASSERT_TRUE(Loader_ProcessChunks(bytes.data(), bytes.size()));
        ASSERT_TRUE(Script_Prepare());
        m_bytes = std::move(bytes);
    }
    void TearDown() override
    {
        // The probes look at a script run: a later test that calls every built-in outside one
        // must not find them.
        if (m_builtins >= 0 && g_builtinCount > m_builtins) {
            g_builtinCount = m_builtins;
            Code_Function_Changed();
        }
        Profiler::Free();
        Script_Free();
        g_codeIsCompiled = true;
        Test_ResetLoader();
    }
    // Runs a caller with an empty locals pool: the objects its calls took come back to it.
    int32_t PooledAfter(const char* caller, std::string* reported = nullptr)
    {
        VM_FreeLocalsPool();
        static std::string* into = nullptr;
        into = reported;
        const ErrorTrapFn trap = Error_GetTrap();
        Error_SetTrap([](const char* text, bool) {
            if (into) *into += text;
        });
        CCode* code = Script_Data(Script_Find(caller))->GetCode();
        VM_ExecuteCode(code, nullptr, nullptr, nullptr, 0, nullptr);
        Error_SetTrap(trap);
        Error_ClearAborting();
        return VM_PooledLocalsCount();
    }

    // Runs an entry, with a breakpoint on the first instruction of callee where one is named
    // (every call and return of the run then goes the general way); the result's real, or -1.
    double RunEntry(CCode* entry, const char* callee = nullptr)
    {
        VM_ClearBreakpointTable();
        if (callee) {
            const CCode* code = Script_Data(Script_Find(callee))->GetCode();
            VM_AddBreakpoint(reinterpret_cast<const uint32_t*>(code->m_bytecode->m_words), 0, nullptr);
            VM_RearmBreakpoints();
        }
        RValue result;
        RValue_InitUnset(&result);
        VM_ExecuteCode(entry, nullptr, nullptr, &result, 0, nullptr);
        VM_RemoveAllBreakpoints();
        VM_ClearBreakpointTable();
        const double value = result.Kind() == VALUE_REAL ? result.m_real : -1;
        RValue_Free(&result);
        return value;
    }
    double RunEntry(const char* entry, const char* callee = nullptr)
    {
        return RunEntry(Script_Data(Script_Find(entry))->GetCode(), callee);
    }

    std::vector<uint8_t> m_bytes;
    int32_t m_builtins = -1;  // the table's size before the probes
};
}  // namespace

TEST_F(VMExecCallsTest, ACallWhoseCodeKeepsNothingInLocalsMakesNoLocalsObject)
{
    // The caller stores its counter, so it makes one; 100 calls of a script that only reads its
    // argument make none, while 100 calls of one that stores a local take one each time.
    const int32_t registered = GC_RegisteredCount();
    EXPECT_EQ(PooledAfter("call_twice"), 1);
    EXPECT_EQ(PooledAfter("call_keep"), 2);
    EXPECT_EQ(GC_RegisteredCount(), registered);
}

TEST_F(VMExecCallsTest, CallsAndReturnsGiveTheSameResultsWithOrWithoutABreakpointInTheCallee)
{
    // A breakpoint at the callee's first instruction sends every call and return of the run
    // through the word loop.
    const struct
    {
        const char* entry;
        const char* callee;
        double want;
    } cases[] = {{"fib_12", "fib", 144},  {"outer_5", "outer", 3 * (11 + 10)},
                 {"text_3", "keep", 3},   {"probe_12", "inner", 12},
                 {"texts_7", "texts", 7}, {"ends_6", "quits", 6}};
    for (const auto& c : cases) {
        for (const bool armed : {false, true}) {
            VM_ClearBreakpointTable();
            if (armed) {
                const CCode* callee = Script_Data(Script_Find(c.callee))->GetCode();
                VM_AddBreakpoint(reinterpret_cast<const uint32_t*>(callee->m_bytecode->m_words), 0, nullptr);
                VM_RearmBreakpoints();
            }
            RValue result;
            RValue_InitUnset(&result);
            VM_ExecuteCode(Script_Data(Script_Find(c.entry))->GetCode(), nullptr, nullptr, &result, 0,
                           nullptr);
            VM_RemoveAllBreakpoints();
            VM_ClearBreakpointTable();
            EXPECT_EQ(result.Kind(), VALUE_REAL) << c.entry << (armed ? " armed" : "");
            EXPECT_EQ(result.m_real, c.want) << c.entry << (armed ? " armed" : "");
            RValue_Free(&result);
        }
    }
}

TEST_F(VMExecCallsTest, TheLocalsOfRunningCallsAreSeenWhereverTheyAreKept)
{
    // inner stores 7 in its first local and calls the probe; middle, its caller, stored 5 in
    // its own before the call. Both are seen as locals objects, which the calls then go on with,
    // and everything each call made is given back when it returns.
    const int32_t registered = GC_RegisteredCount();
    for (const bool armed : {false, true}) {
        VM_ClearBreakpointTable();
        if (armed) {
            const CCode* inner = Script_Data(Script_Find("inner"))->GetCode();
            VM_AddBreakpoint(reinterpret_cast<const uint32_t*>(inner->m_bytecode->m_words), 0, nullptr);
            VM_RearmBreakpoints();
        }
        VMExecTest_ownLocal = VMExecTest_callerLocal = -1;
        RValue result;
        RValue_InitUnset(&result);
        VM_ExecuteCode(Script_Data(Script_Find("probe_12"))->GetCode(), nullptr, nullptr, &result, 0,
                       nullptr);
        VM_RemoveAllBreakpoints();
        VM_ClearBreakpointTable();
        EXPECT_EQ(VMExecTest_ownLocal, 7) << (armed ? "armed" : "");
        EXPECT_EQ(VMExecTest_callerLocal, 5) << (armed ? "armed" : "");
        EXPECT_EQ(result.Kind(), VALUE_REAL);
        EXPECT_EQ(result.m_real, 12);
        RValue_Free(&result);
    }
    EXPECT_EQ(GC_RegisteredCount(), registered);
}

TEST_F(VMExecCallsTest, ALocalReadBeforeAnyStoreIsReportedAsBefore)
{
    std::string reported;
    PooledAfter("call_unread", &reported);
    EXPECT_NE(reported.find("local variable y(100000, -2147483648) not set before reading it."),
              std::string::npos)
        << reported;
}

TEST_F(VMExecTest, ALoopStepOverAValueOfAnotherKindGivesTheSameResultWithOrWithoutABreakpoint)
{
    // do { i += 1 } while (i < n) from i = 0: an int64 counter (pop.v.l stores one) against the
    // constant 5, and a real counter against a local holding the text "5". Neither is the
    // loop's short way: each instruction runs alone, as it does under a breakpoint.
    g_loader.strings = {"5"};
    constexpr uint32_t kI = 0xA00186A0u, kN = 0xA00186A1u, kPushL = 0xC105FFF9u, kPopV = 0x4555FFF9u;
    const uint32_t kBackToLoop = 0x37000000u | (uint32_t(-11) & 0x7FFFFFu);  // bt from 64 to 20
    const std::vector<uint32_t> int64Counter = {
        0xC0030000u, 0,  0,           0x4535FFF9u, kI,  // 0: push.l 0, pop.v.l i
        kPushL,      kI, 0x840F0001u, 0x0C520000u,      // 20: push.l.v i, push.i.e 1, add.i.v
        kPopV,       kI, kPushL,      kI,               // 36: pop.v.v i, push.l.v i
        0xC0020000u, 5,  0x15520100u, kBackToLoop,      // 52: push.i 5, set.i.v <, bt
        kPushL,      kI,                                // 68: push.l.v i
    };
    const std::vector<uint32_t> textLimit = {
        0xC0000000u, 0,  0,           0x4505FFF9u, kI,  // 0: push.d 0, pop.v.d i
        kPushL,      kI, 0x840F0001u, 0x0C520000u,      // 20: push.l.v i, push.i.e 1, add.i.v
        kPopV,       kI, kPushL,      kI,               // 36: pop.v.v i, push.l.v i
        kPushL,      kN, 0x15550100u, kBackToLoop,      // 52: push.l.v n, set.v.v <, bt
        kPushL,      kI,                                // 68: push.l.v i
    };
    std::vector<uint32_t> withText = {0xC0060000u, 0, 0x4565FFF9u, kN};  // push.s "5", pop.v.s n
    // The text's store comes first; the loop's offsets move by its 16 bytes, its branch with them.
    withText.insert(withText.end(), textLimit.begin(), textLimit.end());
    for (const std::vector<uint32_t>& breakAt : {std::vector<uint32_t>{}, {44}}) {
        RValue r = Run(int64Counter, breakAt);
        EXPECT_EQ(r.Kind(), uint32_t(VALUE_INT64));
        EXPECT_EQ(r.m_i64, 5);
        r = Run(withText, breakAt.empty() ? breakAt : std::vector<uint32_t>{60});
        EXPECT_EQ(r.Kind(), uint32_t(VALUE_REAL));
        EXPECT_EQ(r.m_real, 5);
    }
}

TEST_F(VMExecCallsTest, ABuiltInSeesTheSameCallRecordsWhicheverWayTheCallsWereMade)
{
    // The fast loop writes only part of a record while nothing else can look at it; a built-in
    // called seven calls deep sees every record as the general calls of the word loop write them.
    // The first run binds each call to its callee, going the general way; the second makes
    // its calls in line.
    CInstance self(0, 0, 100001, 0, false), other(0, 0, 100002, 0, false);
    std::string seen[2];
    for (const bool armed : {false, false, true}) {
        VM_ClearBreakpointTable();
        if (armed) {
            const CCode* callee = Script_Data(Script_Find("across"))->GetCode();
            VM_AddBreakpoint(reinterpret_cast<const uint32_t*>(callee->m_bytecode->m_words), 0, nullptr);
            VM_RearmBreakpoints();
        }
        VMExecTest_calls.clear();
        RValue result;
        RValue_InitUnset(&result);
        VM_ExecuteCode(Script_Data(Script_Find("probe_calls"))->GetCode(), &self, &other, &result, 0,
                       nullptr);
        VM_RemoveAllBreakpoints();
        VM_ClearBreakpointTable();
        EXPECT_EQ(result.Kind(), VALUE_REAL);
        EXPECT_EQ(result.m_real, 7);
        RValue_Free(&result);
        seen[armed] = VMExecTest_calls;
    }
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(seen[0].rfind("depth 7 ", 0), 0u) << seen[0];
    for (const char* line : {"\ndown pc ", "\nacross pc ", "\nprobe_calls pc ", " self 100001 other 100002 ",
                             "args at ", " 1.000000 7.000000\n", " 3.000000 7.000000\n", " locals 1/0 "})
        EXPECT_NE(seen[0].find(line), std::string::npos) << line << "\n" << seen[0];
}

TEST_F(VMExecCallsTest, AScriptCallsReturnClosesOnlyTheProfilerSectionItsCallOpened)
{
    // The profiler's step section, opened inside a call made with the profiler off, holds the
    // calls made after that call's return; a call made with it on closes its own section though
    // the profiler was suspended inside it. Each twice: the first run binds the calls, the
    // second makes them in line where it can.
    auto code = [](const char* name) { return Script_Data(Script_Find(name))->GetCode(); };
    auto child = [](int32_t parent, uint32_t key) -> const ProfileNode* {
        const std::vector<ProfileNode>& nodes = Profiler::Nodes();
        for (int32_t c = nodes[size_t(parent)].firstChild; c >= 0; c = nodes[size_t(c)].nextSibling)
            if (nodes[size_t(c)].key == key) return &nodes[size_t(c)];
        return nullptr;
    };
    const uint32_t step = uint32_t(kProfileKindPhase) << 28 | kPhaseDoAStep;
    auto codeKey = [&](const char* name) {
        return uint32_t(kProfileKindCode) << 28 | uint32_t(code(name)->m_index);
    };
    auto run = [&](const char* name) {
        RValue result;
        RValue_InitUnset(&result);
        VM_ExecuteCode(code(name), nullptr, nullptr, &result, 0, nullptr);
        const double value = result.Kind() == VALUE_REAL ? result.m_real : -1;
        RValue_Free(&result);
        return value;
    };
    for (int pass = 0; pass < 2; ++pass) {
        Profiler::Free();
        EXPECT_EQ(run("start_then_twice"), 4) << pass;
        Profiler::StepEnd();
        const ProfileNode* stepNode = child(0, step);
        ASSERT_NE(stepNode, nullptr) << pass;
        EXPECT_EQ(stepNode->calls, 1u) << pass;
        const int32_t stepIndex = int32_t(stepNode - Profiler::Nodes().data());
        const ProfileNode* twice = child(stepIndex, codeKey("twice"));
        ASSERT_NE(twice, nullptr) << pass;
        EXPECT_EQ(twice->calls, 1u) << pass;
        EXPECT_EQ(child(0, codeKey("twice")), nullptr) << pass;
        EXPECT_EQ(child(stepIndex, codeKey("starts")), nullptr) << pass;

        Profiler::Init("", 0);
        Profiler::SetEnabled(true);
        Profiler::FrameStart();
        Profiler::StepStart();
        EXPECT_EQ(run("stop_inside"), 1) << pass;
        EXPECT_FALSE(g_profilerActive);
        Profiler::StepEnd();
        stepNode = child(0, step);
        ASSERT_NE(stepNode, nullptr) << pass;
        EXPECT_EQ(stepNode->calls, 1u) << pass;
        const ProfileNode* stops = child(int32_t(stepNode - Profiler::Nodes().data()), codeKey("stops"));
        ASSERT_NE(stops, nullptr) << pass;
        EXPECT_EQ(stops->calls, 1u) << pass;
    }
}

TEST_F(VMExecCallsTest, ACallBoundToAScriptsCodeFollowsTheScriptWhenItIsBoundAfresh)
{
    // Code of its own over fib_12's bytecode binds its call to fib's code; binding the scripts
    // again gives fib new code, which the call then runs (the old is gone).
    CCode entry(Script_Data(Script_Find("fib_12"))->CodeIndex(), 0);
    for (int pass = 0; pass < 3; ++pass) {
        RValue result;
        RValue_InitUnset(&result);
        VM_ExecuteCode(&entry, nullptr, nullptr, &result, 0, nullptr);
        EXPECT_EQ(result.Kind(), VALUE_REAL) << pass;
        EXPECT_EQ(result.m_real, 144) << pass;
        RValue_Free(&result);
        ASSERT_TRUE(Script_Prepare());
    }
}

TEST_F(VMExecCallsTest, PairsRunAsOneGiveTheSameResultsWhenBranchedIntoOrWatched)
{
    // split's constant store (push.d 3, pop at 44) and its local's return (push.v, ret.v at 96)
    // each run as one operation; a branch enters each at its second instruction. The first round
    // of split_all binds its calls, the second makes them in line. A breakpoint on either second
    // instruction sends the callee through the word loop.
    for (const uint32_t at : {0u, 44u, 96u}) {
        VM_ClearBreakpointTable();
        if (at) {
            const CCode* split = Script_Data(Script_Find("split"))->GetCode();
            VM_AddBreakpoint(reinterpret_cast<const uint32_t*>(split->m_bytecode->m_words + at), 0, nullptr);
            VM_RearmBreakpoints();
        }
        RValue result;
        RValue_InitUnset(&result);
        VM_ExecuteCode(Script_Data(Script_Find("split_all"))->GetCode(), nullptr, nullptr, &result, 0,
                       nullptr);
        VM_RemoveAllBreakpoints();
        VM_ClearBreakpointTable();
        EXPECT_EQ(result.Kind(), VALUE_REAL) << at;
        EXPECT_EQ(result.m_real, 2 * (3 + 10 * 2 + 100 * 10)) << at;
        RValue_Free(&result);
    }
}

TEST_F(VMExecCallsTest, ACalleeMadeInLineThatPopsPastItsItemsStopsAsOneCalledTheGeneralWay)
{
    // The first run binds the call and makes it the general way; the second makes it in line,
    // its record holding its caller's state where the pop would read it.
    std::string first, second;
    PooledAfter("call_overpop", &first);
    PooledAfter("call_overpop", &second);
    EXPECT_NE(first.find("stack underflow in overpop at 0"), std::string::npos) << first;
    EXPECT_EQ(second, first);
}

TEST_F(VMExecCallsTest, OperationsThatTakeValuesWhereOtherItemsLieStopBeforeReadingThem)
{
    // Run at the top and called (the general way, then in line), each stops with the stack
    // underflow error at its operation, having released nothing it read.
    const struct
    {
        const char* name;
        int at;
    } cases[] = {{"misread_add", 52},
                 {"misread_and", 52},
                 {"misread_set", 52},
                 {"misread_conv", 28},
                 {"misread_pop", 52}};
    for (const auto& c : cases) {
        const std::string want = std::string("stack underflow in ") + c.name + " at " + std::to_string(c.at);
        std::string top, called, inLine;
        PooledAfter(c.name, &top);
        EXPECT_NE(top.find(want), std::string::npos) << top;
        const std::string caller = std::string("call_") + c.name;
        PooledAfter(caller.c_str(), &called);
        PooledAfter(caller.c_str(), &inLine);
        EXPECT_NE(called.find(want), std::string::npos) << called;
        EXPECT_EQ(inLine, called);
    }
}

TEST_F(VMExecCallsTest, AResultDroppedAtOnceIsReleasedWhateverItHolds)
{
    // A dropped result of a plain kind is not stored; the text held returns is released as
    // popz.v releases it: the global and the probe's argument are the text's only references
    // after two such calls.
    RValue result;
    RValue_InitUnset(&result);
    VM_ExecuteCode(Script_Data(Script_Find("drop_held"))->GetCode(), nullptr, nullptr, &result, 0, nullptr);
    EXPECT_EQ(result.Kind(), VALUE_REAL);
    EXPECT_EQ(result.m_real, 2);
    RValue_Free(&result);
}

TEST_F(VMExecCallsTest, ACallMadeInLineFollowsItsCalleeWhenTheCalleesCodeIsReplaced)
{
    // Code of its own over konst_twice's bytecode keeps its calls bound across the scripts being
    // bound afresh; konst's constant is then 5 instead of 3, and the bound call runs the new code.
    CCode entry(Script_Data(Script_Find("konst_twice"))->CodeIndex(), 0);
    EXPECT_EQ(RunEntry(&entry), 6);
    EXPECT_EQ(RunEntry(&entry), 6);
    auto* words = const_cast<uint8_t*>(Script_Data(Script_Find("konst"))->GetCode()->m_bytecode->m_words);
    const double five = 5;
    std::memcpy(words + 4, &five, 8);
    ASSERT_TRUE(Script_Prepare());
    EXPECT_EQ(RunEntry(&entry), 10);
    EXPECT_EQ(RunEntry(&entry), 10);
}

TEST_F(VMExecCallsTest, CallsGivenOtherArgumentCountsThanDeclaredReturnAsCalledTheGeneralWay)
{
    // Each entry twice (the first binds its call, the second makes it in line), then with the
    // callee watched, which sends every call the general way.
    const struct
    {
        const char* entry;
        const char* callee;
        double want;
    } cases[] = {{"second_of_2", "second", 109},
                 {"first_of_1", "first", 107},
                 {"loose_of_2", "loose", 107},
                 {"over_int", "konst", 43}};
    for (const auto& c : cases) {
        EXPECT_EQ(RunEntry(c.entry), c.want) << c.entry;
        EXPECT_EQ(RunEntry(c.entry), c.want) << c.entry;
        EXPECT_EQ(RunEntry(c.entry, c.callee), c.want) << c.entry;
    }
}

TEST_F(VMExecCallsTest, CountingLoopsOverLocalsThatAreOneAnothersGiveTheirSums)
{
    const struct
    {
        const char* entry;
        double want;
    } cases[] = {{"loop_bound_grows", 606}, {"loop_doubles", 1024}, {"loop_counts_down", 57.6650390625}};
    for (const auto& c : cases) {
        EXPECT_EQ(RunEntry(c.entry), c.want) << c.entry;
        EXPECT_EQ(RunEntry(c.entry), c.want) << c.entry;
    }
}

TEST_F(VMExecCallsTest, ACalleesLocalsStartUnsetWhateverTheCallBeforeLeftAndWhetherTheCollectorIsOn)
{
    // quad (four locals) and penta (five) each store in every local, then are called again and
    // looked at. With the collector on, the first local holds the call's arguments object. The
    // collector is switched between runs without the scripts changing.
    const bool gcOn = g_loader.gcOn;
    auto seen = [&](bool collector, const char* callee) {
        g_loader.gcOn = collector;
        VMExecTest_slots.clear();
        EXPECT_EQ(RunEntry("quads", callee), 0);
        return VMExecTest_slots;
    };
    const std::string off = seen(false, nullptr);
    EXPECT_EQ(off.find(" " + std::to_string(VALUE_REAL)), std::string::npos) << off;
    EXPECT_EQ(std::count(off.begin(), off.end(), ' '), 9) << off;
    EXPECT_EQ(seen(false, nullptr), off);
    const std::string on = seen(true, nullptr);
    EXPECT_EQ(on, seen(true, "quad")) << "general way";
    EXPECT_EQ(on, seen(true, nullptr));
    EXPECT_NE(on, off);
    EXPECT_EQ(seen(false, nullptr), off);
    EXPECT_EQ(seen(false, "quad"), off) << "general way";
    g_loader.gcOn = gcOn;
}

TEST_F(VMExecCallsTest, ErrorsInsideCallsMadeInLineReadAsInCallsMadeTheGeneralWay)
{
    // Each caller three times: its first call binds, going the general way; then in line; then
    // watched. unread reads a local it never set; deep recurses until the stack cannot grow.
    for (const auto& [caller, callee] : {std::pair{"call_unread", "unread"}, std::pair{"deep", "deep"}}) {
        std::string reported[3];
        const int32_t registered = GC_RegisteredCount();
        PooledAfter(caller, &reported[0]);
        PooledAfter(caller, &reported[1]);
        const CCode* code = Script_Data(Script_Find(callee))->GetCode();
        VM_ClearBreakpointTable();
        VM_AddBreakpoint(reinterpret_cast<const uint32_t*>(code->m_bytecode->m_words), 0, nullptr);
        VM_RearmBreakpoints();
        PooledAfter(caller, &reported[2]);
        VM_RemoveAllBreakpoints();
        VM_ClearBreakpointTable();
        EXPECT_FALSE(reported[0].empty()) << caller;
        EXPECT_EQ(reported[1], reported[0]) << caller;
        EXPECT_EQ(reported[2], reported[0]) << caller;
        EXPECT_EQ(GC_RegisteredCount(), registered) << caller;
    }
}
