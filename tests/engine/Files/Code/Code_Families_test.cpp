/*
 * Checks what registering the families of built-in functions writes to the log and which entries
 * end up last in the table. The table is global and described by a pointer, a count and a
 * capacity. Each test therefore sets all three aside, registers into an empty table, frees that
 * one and puts the saved values back. The free has to come before the restore, since it acts on
 * whatever table the globals describe.
 */
#include "Files/Code/Code_Families.h"

#include "Files/Base/Console.h"
#include "Files/Code/Code_Function.h"

#include "support/Test_Console.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>

TEST(BuiltinFamilies, RegistrationLogsEachLabelThenFini)
{
    // Every family's label is logged in this order, written or not, then "Fini".
    const std::string want =
        "HighScore..Game..Math..Graphic..Action..File..Resource..Interaction..3D..Particle..Misc..DS.."
        "Sound..Physics..Gamepad..Buffers..Networking..Shaders..Zuvo..Fini\n";
    // Into an empty table of its own, so the process-wide one is not registered twice.
    BuiltinFunctionEntry* table = g_builtinTable;
    const int32_t count = g_builtinCount;
    const int32_t capacity = g_builtinCapacity;
    // Null with a zero count and capacity makes registration start a table of its own instead of
    // appending to the saved one, whose pointer must stay valid until it is put back.
    g_builtinTable = nullptr;
    g_builtinCount = g_builtinCapacity = 0;
    CTextConsole log;
    Code_RegisterBuiltinFamilies(&log);
    // The log is compared as a whole, so adding, dropping or moving a family means changing the
    // expected text as well.
    EXPECT_EQ(log.m_text, want);
    // The globals still point at the test's own table here. After the next line it could no longer
    // be reached, and a free would strike the process-wide table instead.
    Code_Function_Free();
    g_builtinTable = table;
    g_builtinCount = count;
    g_builtinCapacity = capacity;
}

// The "Zuvo.." row registers the 26 compiler helpers last, in this order with these counts.
TEST(BuiltinFamilies, TheCompilerHelpersComeLastInTheirOrderWithTheirCounts)
{
    // Each pair gives a name and the argument count its entry must hold. The order of the rows is
    // checked too, because the loop compares them by position.
    const std::pair<const char*, int> want[] = {{"$PRINT", 1},
                                                {"$FAIL", 1},
                                                {"$ERROR", 1},
                                                {"ERROR", 1},
                                                {"testFailed", 1},
                                                {"@@typeof@@", 1},
                                                {"@@new@@", 1},
                                                {"@@delete@@", 1},
                                                {"@@try_hook@@", 2},
                                                {"@@try_unhook@@", 0},
                                                {"@@throw@@", 1},
                                                {"@@finish_catch@@", 0},
                                                {"@@finish_finally@@", 0},
                                                {"@@script_ref@@", 0},
                                                {"@@instanceof@@", 2},
                                                {"@@This@@", 0},
                                                {"@@Null@@", 0},
                                                {"@@Other@@", 0},
                                                {"@@GlobalScope@@", 0},
                                                {"@@NewQBSArray@@", 0},
                                                {"@@NewArray@@", 0},
                                                {"@@NewObject@@", 0},
                                                {"@@NewProperty@@", 0},
                                                {"@@ForInIterator@@", 0},
                                                {"@@ForInIteratorGetNext@@", 0},
                                                {"@@ForInIteratorDelete@@", 0}};
    constexpr int32_t n = int32_t(sizeof want / sizeof want[0]);
    BuiltinFunctionEntry* table = g_builtinTable;
    const int32_t count = g_builtinCount;
    const int32_t capacity = g_builtinCapacity;
    g_builtinTable = nullptr;
    g_builtinCount = g_builtinCapacity = 0;
    CTextConsole log;
    Code_RegisterBuiltinFamilies(&log);
    // The loop counts back from the end of the table, so with fewer than n entries its index would
    // go negative.
    ASSERT_GE(g_builtinCount, n);
    for (int32_t i = 0; i < n; ++i) {
        // With 26 rows, i = 0 reads the 26th entry from the end and i = 25 the very last, so a
        // function registered after the helpers would shift every comparison.
        const BuiltinFunctionEntry& e = g_builtinTable[g_builtinCount - n + i];
        EXPECT_STREQ(e.m_name, want[i].first) << i;
        EXPECT_EQ(e.m_argCount, want[i].second) << want[i].first;
    }
    Code_Function_Free();
    g_builtinTable = table;
    g_builtinCount = count;
    g_builtinCapacity = capacity;
}
