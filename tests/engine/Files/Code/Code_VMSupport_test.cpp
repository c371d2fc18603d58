/*
 * Checks the interpreter's helpers for stack sizes, breakpoints, error reporting, pooled locals
 * objects and debugger writes. Much of what they touch outlives a single test: the breakpoint
 * table, the global error flags and the locals pool. The tests therefore clear that state, save
 * and restore it, or compare against a count taken beforehand. A new test here needs the same
 * care, or its result will depend on which tests ran earlier.
 */
#include "Files/Code/Code_VMSupport.h"

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_GC.h"
#include "Files/Code/Code_Object.h"
#include "Files/Support/Support_DS.h"
#include "support/Test_Objects.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

TEST(VMSupport, StackSizesOfTheInterpreterTypes)
{
    // Types 7 and 15 expect a size of 0 bytes.
    const struct
    {
        int type, bytes;
    } rows[] = {{0, 8}, {1, 4}, {2, 4}, {3, 8}, {4, 4}, {5, 16}, {6, 4}, {7, 0}, {15, 0}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.type);
        EXPECT_EQ(VM_TypeStackSize(r.type), r.bytes);
    }
}

TEST(VMSupport, BreakpointsSaveTheWordOnceAndAFullTableIgnoresMore)
{
    VM_ClearBreakpointTable();
    // One word more than the table holds, so code[kVMBreakpoints] is the address that must be
    // turned away.
    static uint32_t code[kVMBreakpoints + 1];
    for (int i = 0; i <= kVMBreakpoints; ++i) code[i] = 0xA0000000u + uint32_t(i);
    const uint8_t condition[] = {'x', '>', '1'};
    VM_AddBreakpoint(&code[0], 3, condition);
    VM_AddBreakpoint(&code[0], 0, nullptr);  // same address: nothing changes
    EXPECT_EQ(VM_Breakpoint(0).m_savedWord, 0xA0000000u);
    EXPECT_EQ(VM_Breakpoint(0).m_conditionLength, 3u);
    // Entry 1 is still empty, so the repeated add took no second entry.
    EXPECT_EQ(VM_Breakpoint(1).m_address, nullptr);
    // Entry 0 is already taken: the calls up to kVMBreakpoints - 1 fill the rest, and the last one
    // meets a full table.
    for (int i = 1; i <= kVMBreakpoints; ++i) VM_AddBreakpoint(&code[i], 0, nullptr);
    EXPECT_EQ(VM_Breakpoint(kVMBreakpoints - 1).m_address, &code[kVMBreakpoints - 1]);
    for (int i = 0; i < kVMBreakpoints; ++i) EXPECT_NE(VM_Breakpoint(i).m_address, &code[kVMBreakpoints]);
    VM_ClearBreakpointTable();
    for (int i = 0; i < kVMBreakpoints; ++i) {
        EXPECT_EQ(VM_Breakpoint(i).m_address, nullptr);
        EXPECT_EQ(VM_Breakpoint(i).m_savedWord, 0u);
    }
}

TEST(VMSupport, AMutedErrorEndsTheCodeAndAnotherIsReported)
{
    CErrorRecorder errors;
    TVMErrorContext context{12, 40};
    g_errorOccurred = false;
    const bool silence = g_errorSilence, silenced = g_errorSilenced;
    g_errorSilence = true;
    VM_Error(&context, "hidden %d", 1);
    g_errorSilence = silence;
    g_errorSilenced = silenced;
    // Muting drops only the text: m_pc still goes from 12 to 40, and the error is still recorded.
    EXPECT_EQ(context.m_pc, 40);
    EXPECT_TRUE(g_errorOccurred);
    EXPECT_EQ(errors.Text(), "");

    VM_Error(&context, "Variable %s not set", "score");
    EXPECT_EQ(errors.Text(), "Variable score not set");
    std::string longText(2000, 'e');
    errors.Clear();
    VM_Error(&context, "%s", longText.c_str());
    // 2000 characters are cut to 1023, which makes 1024 bytes with the terminating zero.
    EXPECT_EQ(errors.Text().size(), 1023u);
}

TEST(VMSupport, AFrameOwnLocalsObjectLeavesTheCollectorAndIsReusedClean)
{
    CObjectWorld world(true);
    ZVObjectBase* locals = VM_CreateLocalsObject(4);
    CValueHolder text = Test_Str("held");
    RValue::Assign(&locals->m_slots[2], text.Get());
    // Freeing must also take the object out of this set, or the collector would keep a pointer to
    // a pooled object.
    GC_Generation(0).AddToRememberedSet(locals);
    const int32_t pooled = VM_PooledLocalsCount();
    VM_FreeFrameLocals(locals);
    EXPECT_EQ(locals->m_gcSlot, -1);
    EXPECT_EQ(GC_Generation(0).m_remembered->Find(locals), nullptr);
    EXPECT_EQ(VM_PooledLocalsCount(), pooled + 1);
    EXPECT_EQ(text.Get()->m_str->m_count.load(), 1) << "the slot gave its reference back";

    ZVObjectBase* again = VM_CreateLocalsObject(3);
    EXPECT_EQ(again, locals);
    EXPECT_NE(again->m_gcSlot, -1);
    EXPECT_EQ(again->m_slotCount, 3);
    // Runs to the capacity, not the count of 3, so slots beyond those requested must be unset too.
    for (uint32_t i = 0; i < again->m_slotCapacity; ++i)
        EXPECT_EQ(again->m_slots[i].Kind(), uint32_t(VALUE_UNSET));

    // One that took on a prototype is no longer a plain locals object: it is freed.
    again->m_prototype = ZVObjectBase_Alloc(1, VALUE_UNSET, true);
    VM_FreeFrameLocals(again);
    // Reuse brought the pool back from pooled + 1 to pooled, and this free adds nothing.
    EXPECT_EQ(VM_PooledLocalsCount(), pooled);
    EXPECT_EQ(ZVObjectBase_FreeListCount(), 1);
}

TEST(VMSupport, DebuggerWritesCopyWithCountsAndFailWithoutAStructure)
{
    CObjectWorld world(false);
    // No structure at all: none an earlier test left behind either.
    DS_FreeAll();
    CValueHolder element = Test_Real(1);
    CValueHolder text = Test_Str("shared");
    VM_StoreDebugValue(element.Get(), text.Get());
    EXPECT_EQ(Test_Print(element.Get()), "shared");
    // One reference belongs to the holder, the other to the element.
    EXPECT_EQ(text.Get()->m_str->m_count.load(), 2);
    EXPECT_FALSE(VM_SetGridCell(0, 0, 0, text.Get())) << "no such grid";
    EXPECT_FALSE(VM_SetMapEntryValue(3, 0, text.Get()));
}
