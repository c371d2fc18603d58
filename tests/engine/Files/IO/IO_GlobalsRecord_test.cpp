/*
 * Checks how the global variables are written to and read back from a save buffer. The record is a
 * 32-bit count, that many values, a 32-bit flag table length and one 32-bit number per flag. Each
 * test builds a world with a chosen number of globals, gets a record by saving or by writing the
 * fields by hand, loads it, then compares slots and flags. Globals and flag table are shared
 * state, so tests overwrite them before a load to make its effect visible.
 */
#include "Files/IO/IO_SaveRecord.h"

#include "support/Test_Buffer.h"
#include "Files/Buffer/Buffer_Typed.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_Variable.h"
#include "support/Test_Console.h"
#include "support/Test_Objects.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

namespace {
void GlobalsRecordTest_Set(int32_t slot, const CValueHolder& v)
{
    RValue::Assign(g_globalObject->GetSlot(slot), v.Get());
}

// Prints the slot, so numbers, strings and arrays all compare as text: the number 7 reads as "7".
std::string GlobalsRecordTest_Get(int32_t slot)
{
    return Test_Print(g_globalObject->GetSlot(slot));
}

TEST(GlobalsRecord, RoundTripWithFlagTable)
{
    CObjectWorld world(false, 3, 4);
    GlobalsRecordTest_Set(0, Test_Real(7));
    GlobalsRecordTest_Set(2, Test_Array({{Test_Str("a"), Test_Real(1)}}));
    Variable_ResetFlagTable(3);
    Variable_SetSlotFlag(kVariableUserBase + 1, 2);
    CTestBuffer buffer;
    Variable_SaveGlobals(&buffer);

    // Different values and an empty flag table make sure that what is checked below came from the
    // buffer.
    GlobalsRecordTest_Set(0, Test_Real(-1));
    GlobalsRecordTest_Set(2, Test_Real(-1));
    Variable_ResetFlagTable(0);
    // Writing left the position at the end of the record; loading reads from the current position.
    buffer.Seek(0, 0);
    CErrorRecorder errors;
    ASSERT_TRUE(Variable_LoadGlobals(&buffer));
    EXPECT_EQ(errors.Text(), "");
    EXPECT_EQ(buffer.Remaining(), 0u);
    EXPECT_EQ(GlobalsRecordTest_Get(0), "7");
    EXPECT_EQ(GlobalsRecordTest_Get(2), Test_Print(Test_Array({{Test_Str("a"), Test_Real(1)}}).Get()));
    ASSERT_EQ(Variable_FlagTableLength(), 3);
    // A flag byte of 2 comes back as 1.
    EXPECT_EQ(Variable_GetSlotFlag(kVariableUserBase + 0), 0);
    EXPECT_EQ(Variable_GetSlotFlag(kVariableUserBase + 1), 1);
}

TEST(GlobalsRecord, EmptyFlagTableFreesTheTable)
{
    CObjectWorld world(false, 1, 4);
    CTestBuffer buffer;
    Buffer_WriteS32(&buffer, 1);
    RValue::WriteToBuffer(Test_Real(1).Get(), &buffer);
    Buffer_WriteS32(&buffer, 0);
    buffer.Seek(0, 0);
    ASSERT_TRUE(Variable_LoadGlobals(&buffer));
    EXPECT_EQ(Variable_FlagTableLength(), 0);
}

// Mended: a save with another number of globals is read with the count it was written with,
// so the flag table after the values is read from the right place; the values that fit stay.
TEST(GlobalsRecord, CountMismatchReadsAsSavedAndKeepsWhatFits)
{
    struct Case
    {
        const char* name;
        int32_t saved;
        int32_t game;
    };
    const Case cases[] = {{"save has more", 4, 2}, {"save has fewer", 1, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CObjectWorld world(false, c.game, 4);
        CTestBuffer buffer;
        Buffer_WriteS32(&buffer, c.saved);
        // Each value tells its place: slot 0 holds 10, slot 1 holds 11 and so on.
        for (int32_t i = 0; i < c.saved; ++i) RValue::WriteToBuffer(Test_Real(10 + i).Get(), &buffer);
        Buffer_WriteS32(&buffer, 2);
        Buffer_WriteS32(&buffer, 0);
        Buffer_WriteS32(&buffer, 1);
        buffer.Seek(0, 0);
        // The last slot shows both outcomes: with 4 saved and 2 in the game, slot 1 becomes 11;
        // with 1 saved and 3 in the game, slot 2 is never reached and stays "kept".
        GlobalsRecordTest_Set(c.game - 1, Test_Str("kept"));
        CErrorRecorder errors;
        ASSERT_TRUE(Variable_LoadGlobals(&buffer));
        // A differing count is reported, yet the load still succeeds.
        EXPECT_NE(errors.Text().find("Save game format has changed"), std::string::npos);
        EXPECT_EQ(GlobalsRecordTest_Get(0), "10");
        EXPECT_EQ(GlobalsRecordTest_Get(c.game - 1),
                  c.saved >= c.game ? std::to_string(10 + c.game - 1) : "kept");
        ASSERT_EQ(Variable_FlagTableLength(), 2);
        EXPECT_EQ(Variable_GetSlotFlag(kVariableUserBase + 1), 1);
    }
}

TEST(GlobalsRecord, DamagedRecordFailsAndChangesNothing)
{
    CObjectWorld world(false, 2, 4);
    CConsoleRecorder console;
    GlobalsRecordTest_Set(0, Test_Str("before"));
    // Five flags against the record's one, so a replaced table would show in its length.
    Variable_ResetFlagTable(5);
    CTestBuffer good;
    Buffer_WriteS32(&good, 2);
    RValue::WriteToBuffer(Test_Str("after").Get(), &good);
    RValue::WriteToBuffer(Test_Real(1).Get(), &good);
    Buffer_WriteS32(&good, 1);
    Buffer_WriteS32(&good, 1);
    // Every length short of the whole record must fail, including cuts after the first value is
    // complete, where slot 0 must still read "before".
    for (size_t cut = 0; cut < size_t(good.UsedSize()); ++cut) {
        SCOPED_TRACE(cut);
        CTestBuffer buffer(good.Data(), cut);
        EXPECT_FALSE(Variable_LoadGlobals(&buffer));
        EXPECT_EQ(GlobalsRecordTest_Get(0), "before");
        EXPECT_EQ(Variable_FlagTableLength(), 5);
    }
    struct Case
    {
        const char* name;
        int32_t count;
        int32_t flagLength;
    };
    // A count of 0 is merely a mismatch with two globals, so the last two cases must fail on the
    // flag length.
    const Case counts[] = {{"negative count", -1, 0},
                           {"huge count", 0x7FFFFFFF, 0},
                           {"huge flag table", 0, 1 << 30},
                           {"negative flag table", 0, -5}};
    for (const Case& c : counts) {
        SCOPED_TRACE(c.name);
        CTestBuffer buffer;
        Buffer_WriteS32(&buffer, c.count);
        Buffer_WriteS32(&buffer, c.flagLength);
        buffer.Seek(0, 0);
        EXPECT_FALSE(Variable_LoadGlobals(&buffer));
        EXPECT_EQ(GlobalsRecordTest_Get(0), "before");
        EXPECT_EQ(Variable_FlagTableLength(), 5);
    }
    EXPECT_NE(console.Text().find("game_load: "), std::string::npos);
}
}  // namespace
