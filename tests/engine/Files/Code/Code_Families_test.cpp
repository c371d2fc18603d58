#include "Files/Code/Code_Families.h"

#include "Files/Base/Console.h"
#include "Files/Code/Code_Function.h"

#include "support/Test_Console.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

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
    g_builtinTable = nullptr;
    g_builtinCount = g_builtinCapacity = 0;
    CTextConsole log;
    Code_RegisterBuiltinFamilies(&log);
    EXPECT_EQ(log.m_text, want);
    Code_Function_Free();
    g_builtinTable = table;
    g_builtinCount = count;
    g_builtinCapacity = capacity;
}
