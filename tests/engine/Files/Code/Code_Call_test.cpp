/*
 * Checks the stack trace, the compiled code's link record and the calls that run scripts and
 * extension functions by number. Frames are scoped objects that put themselves on the global list
 * at g_stackTraceHead and take themselves off on exit, so the trace tests rely on nesting and on
 * an empty list at the start. The script test loads a small registry, calls into it by index and
 * frees it again.
 */
#include "Files/Code/Code_Call.h"

#include "Files/Code/Code_Value.h"
#include "Files/Script/Script_Main.h"
#include "support/Test_LoadedFile.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {
// The element texts of a one-row array, with "0" for the real 0.
std::vector<std::string> CallTest_Row(const RValue* array)
{
    std::vector<std::string> out;
    for (int32_t i = 0; i < Array_Length(array); ++i) {
        const RValue* item = Array_ElementPtr(array, i);
        out.push_back(item->Kind() == VALUE_STRING ? RValue_GetStringPtr(item) : Test_Print(item));
    }
    return out;
}
}  // namespace

TEST(StackTrace, FramesListHeadFirstAndUnwindOnExit)
{
    // The list is global: a frame left behind by earlier code would change the depth and both
    // listings below.
    ASSERT_EQ(g_stackTraceHead, nullptr);
    {
        CStackFrameScope outer("qbs_Script_a");
        outer.SetLine(4);
        {
            CStackFrameScope builtin("show_message", -1);
            EXPECT_EQ(StackTrace_Depth(), 2);
            EXPECT_EQ(StackTrace_Text(), "called from - show_message\ncalled from - qbs_Script_a (line 4)\n");
            CValueHolder stack;
            StackTrace_ToArray(stack.Get());
            EXPECT_EQ(CallTest_Row(stack.Get()),
                      (std::vector<std::string>{"show_message", "qbs_Script_a:5", "0"}));
        }
        EXPECT_EQ(StackTrace_Depth(), 1);
    }
    EXPECT_EQ(g_stackTraceHead, nullptr);
    CValueHolder empty;
    StackTrace_ToArray(empty.Get());
    // Even with no frames the array has one element, the real 0 that closes each listing.
    EXPECT_EQ(CallTest_Row(empty.Get()), std::vector<std::string>{"0"});
}

TEST(CompiledCode, LinkRecordComesFromTheProgramsManifest)
{
    const TLinkRecord* link = CompiledCode_Link();
    ASSERT_NE(link, nullptr);
    // Areas append their fixture functions to the manifest, so only its head is fixed here.
    ASSERT_GE(link->m_functionCount, 11);
    EXPECT_STREQ(link->m_functions[1].m_name, "qbs_Script_fixture_outer");
    EXPECT_EQ(link->m_functions[link->m_functionCount].m_name, nullptr);  // the closing zero pair
    EXPECT_EQ(link->m_frameHead, &g_stackTraceHead);
    EXPECT_EQ(link->m_globalNameCount, 2);
    EXPECT_STREQ(link->m_variableRefs[2]->m_name, "argument_count");
    EXPECT_EQ(link->m_variableRefs[3], nullptr);
    EXPECT_EQ(CompiledCode_FindIndex("qbs_Script_fixture_sum"), 4);
    EXPECT_EQ(CompiledCode_FindIndex("qbs_Script_missing"), -1);
}

TEST(ScriptCallByIndex, RunsTheScriptOrLeavesTheRealZero)
{
    CompiledCode_Link();
    CLoadedFile file("gen8\n" + Test_FixtureCompiledLine() +
                     "script fixture_sum\nscript nocode qbs_Script_absent\nscript -\n");
    ASSERT_TRUE(Script_Load(file.Payload("SCPT"), file.Length("SCPT"), file.Image()));
    CValueHolder a = Test_Real(2), b = Test_Real(5);
    RValue* args[] = {a.Get(), b.Get()};
    struct Case
    {
        const char* name;
        int32_t index;
        const char* want;
    };
    // The file gives three slots, 0 to 2, so index 3 is the first past the end. Slot 0 adds its
    // arguments: 2 + 5 = 7.
    const Case cases[] = {
        {"compiled script", 0, "7"},   {"script without code", 1, "0"}, {"empty slot", 2, "0"},
        {"past the registry", 3, "0"}, {"negative index", -1, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from a string shows that the call resets the result even when no script runs.
        CValueHolder result = Test_Str("was a string");
        Script_CallByIndex(nullptr, nullptr, result.Get(), 2, c.index, args);
        EXPECT_EQ(result.Get()->Kind(), VALUE_REAL);
        EXPECT_EQ(Test_Print(result.Get()), c.want);
    }
    Script_Free();
}

TEST(ExtensionCall, IdOutsideTheTableCallsNothing)
{
    // Starts at 3, not 0, so that a reset to the real 0, as Script_CallByIndex does, would show.
    CValueHolder result = Test_Real(3);
    for (int32_t id : {499999, 500000, 500001, -1}) {
        VM_CallExtensionFunction(nullptr, nullptr, result.Get(), 0, id, nullptr);
        EXPECT_EQ(Test_Print(result.Get()), "3");  // not reset: nothing was called
    }
}
