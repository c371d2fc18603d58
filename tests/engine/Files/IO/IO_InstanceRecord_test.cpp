/*
 * Checks how one instance is written to a saved game and read back. Instances come from
 * InstanceRecordTest_Make or InstanceRecordTest_Busy, and InstanceRecordTest_Bytes turns them into
 * byte vectors, so comparing two vectors compares the saved fields together. The tests cover the
 * layout, flags that a load does not take over, damaged input, and a save whose variable count
 * differs from the game's. Each test sets up a CObjectWorld first, because its last argument
 * decides how many variable slots an instance writes.
 */
#include "Files/IO/IO_SaveRecord.h"

#include "support/Test_Buffer.h"
#include "Files/Buffer/Buffer_Typed.h"
#include "Files/Code/Code_Variable.h"
#include "support/Test_Console.h"
#include "support/Test_Objects.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {
// The record without path state and without variables: 45 four-byte items.
constexpr size_t kInstanceRecordTest_PlainBytes = 45 * 4;
// Path state adds 13 items, 52 bytes, between the path flag and the layer id.
// InstanceRecordTest_Busy sets the same number of path and timeline fields.
constexpr size_t kInstanceRecordTest_PathBytes = 13 * 4;

using TTestInstance = std::unique_ptr<CInstance>;

// The default id differs from the 100123 of the busy instance, so an id check after a load shows
// that the id came from the record.
TTestInstance InstanceRecordTest_Make(int32_t id = 100001)
{
    return TTestInstance(new CInstance(0, 0, id, 0, false));
}

// An instance with every saved field away from its default.
TTestInstance InstanceRecordTest_Busy()
{
    TTestInstance i = InstanceRecordTest_Make(100123);
    i->m_instanceFlags = kInstanceFlagVisible | kInstanceFlagSolid | kInstanceFlagPersistent;
    i->m_objectIndex = 3;
    i->m_spriteIndex = 4;
    i->m_imageIndex = 1.5f;
    i->m_imageSpeed = 0.25f;
    i->m_imageXScale = -2;
    i->m_imageYScale = 3;
    i->m_imageAngle = 45;
    i->m_imageAlpha = 0.5f;
    i->m_imageBlend = 0x123456;
    i->m_maskIndex = 2;
    i->m_depth = -100;
    i->m_x = 10.5f;
    i->m_y = 20.25f;
    i->m_xstart = 1;
    i->m_ystart = 2;
    i->m_xprevious = 9;
    i->m_yprevious = 19;
    i->m_direction = 90;
    i->m_speed = 4;
    i->m_friction = 0.1f;
    i->m_gravityDirection = 180;
    i->m_gravity = 0.2f;
    i->m_hspeed = 0;
    i->m_vspeed = -4;
    i->m_bboxLeft = 5;
    i->m_bboxRight = 15;
    i->m_bboxTop = 6;
    i->m_bboxBottom = 16;
    // Gives each alarm its own value, from -1 for alarm 0 to 109 for alarm 11, so a shifted or
    // swapped alarm shows up.
    for (int a = 0; a < kInstanceAlarms; ++a) i->m_alarm[a] = a * 10 - 1;
    // PathState() creates the state when there is none, and that alone lengthens the record;
    // PathStateIfAny() is the call that only looks.
    PathTimelineState& p = i->PathState();
    p.pathIndex = 2;
    p.pathPosition = 0.75f;
    p.pathPositionPrevious = 0.5f;
    p.pathSpeed = 3;
    p.pathScale = 2;
    p.pathOrientation = 30;
    p.pathEndAction = 3;
    p.pathOriginX = 100;
    p.pathOriginY = 200;
    p.timelineIndex = 1;
    p.timelinePosition = 12;
    p.timelinePositionPrevious = 11;
    p.timelineSpeed = 2;
    i->m_layerId = 7;
    // Slots 1 and 3 stay unset, so the record mixes a number, a text and unset values.
    RValue::Assign(i->GetSlot(0), Test_Real(3).Get());
    RValue::Assign(i->GetSlot(2), Test_Str("two").Get());
    return i;
}

std::vector<uint8_t> InstanceRecordTest_Bytes(CInstance& i)
{
    CTestBuffer buffer;
    i.WriteToBuffer(&buffer);
    // Copies only the used part, since the buffer's storage may be larger than what was written.
    return std::vector<uint8_t>(buffer.Data(), buffer.Data() + buffer.UsedSize());
}

TEST(InstanceRecord, RoundTripGivesTheSameRecord)
{
    // Declared before the instances so that it is destroyed after them.
    CObjectWorld world(false, 4, 4);
    TTestInstance a = InstanceRecordTest_Busy();
    const std::vector<uint8_t> saved = InstanceRecordTest_Bytes(*a);
    CTestBuffer buffer(saved.data(), saved.size());
    TTestInstance b = InstanceRecordTest_Make();
    ASSERT_TRUE(b->ReadFromBuffer(&buffer, false));
    EXPECT_EQ(buffer.Remaining(), 0u);
    // Writing the loaded instance again compares the whole record at once. It would miss a field
    // that neither the writer nor the reader handles, which is why single fields are checked by
    // value below.
    EXPECT_EQ(InstanceRecordTest_Bytes(*b), saved);
    EXPECT_EQ(b->m_id, 100123);
    EXPECT_EQ(b->m_bboxRight, 15);
    EXPECT_EQ(b->m_alarm[11], 109);
    EXPECT_EQ(b->m_knownFrameCount, -1);
    ASSERT_NE(b->PathStateIfAny(), nullptr);
    EXPECT_EQ(b->PathStateIfAny()->timelineSpeed, 2.0f);
    EXPECT_EQ(Test_Print(b->GetSlot(2)), "two");
    EXPECT_EQ(b->GetSlot(1)->Kind(), uint32_t(VALUE_UNSET));
}

TEST(InstanceRecord, LayoutOfPathStateAndVariables)
{
    CObjectWorld world(false, 4, 4);
    TTestInstance plain = InstanceRecordTest_Make();
    // Without path state a single 0 stands for the path and timeline items; with variable
    // slots, the game's variable count and one value per slot follow the layer id.
    const std::vector<uint8_t> bytes = InstanceRecordTest_Bytes(*plain);
    // That is 180 + 4 + 16 = 200 bytes: an unset value takes four bytes, with nothing after its
    // kind.
    ASSERT_EQ(bytes.size(), kInstanceRecordTest_PlainBytes + 4 + 4 * 4);
    CTestBuffer in(bytes.data(), bytes.size());
    // Goes to byte 172, where the path flag starts; the layer id follows at 176 and the variable
    // count at 180.
    in.Seek(0, kInstanceRecordTest_PlainBytes - 8);
    // The starting values differ from the expected ones, so a read that stores nothing cannot
    // pass.
    int32_t pathFlag = -1, layer = 0, count = 0;
    ASSERT_TRUE(Buffer_ReadS32(&in, &pathFlag));
    ASSERT_TRUE(Buffer_ReadS32(&in, &layer));
    ASSERT_TRUE(Buffer_ReadS32(&in, &count));
    EXPECT_EQ(pathFlag, 0);
    EXPECT_EQ(layer, -1);
    EXPECT_EQ(count, 4);

    // Asking for the state is enough to create it with default values, and the record grows from
    // 200 to 252 bytes.
    plain->PathState();
    EXPECT_EQ(InstanceRecordTest_Bytes(*plain).size(), bytes.size() + kInstanceRecordTest_PathBytes);
}

TEST(InstanceRecord, LoadKeepsPlacementFlagsAndClampsPathPositions)
{
    CObjectWorld world(false, 4, 0);
    TTestInstance a = InstanceRecordTest_Make();
    a->m_instanceFlags = kInstanceFlagOnLayer | kInstanceFlagInTree | kInstanceFlagVisible;
    a->PathState().pathPosition = 1.5f;
    a->PathState().pathPositionPrevious = -0.5f;
    const std::vector<uint8_t> saved = InstanceRecordTest_Bytes(*a);
    // With no variable slots in this world even the count is left out, so the record is 180 + 52 =
    // 232 bytes.
    EXPECT_EQ(saved.size(), kInstanceRecordTest_PlainBytes + kInstanceRecordTest_PathBytes);

    TTestInstance b = InstanceRecordTest_Make();
    // Solid is set on the target but not in the save, so the check below also shows that a load
    // replaces ordinary flags instead of merging them.
    b->m_instanceFlags = kInstanceFlagSolid;
    CTestBuffer buffer(saved.data(), saved.size());
    ASSERT_TRUE(b->ReadFromBuffer(&buffer, false));
    // Whether the instance is on a layer or in the tree is this process's business.
    EXPECT_EQ(b->m_instanceFlags, kInstanceFlagVisible);
    // Positions are held to the range 0 to 1: the saved 1.5 becomes 1 and -0.5 becomes 0.
    EXPECT_EQ(b->PathStateIfAny()->pathPosition, 1.0f);
    EXPECT_EQ(b->PathStateIfAny()->pathPositionPrevious, 0.0f);
}

TEST(InstanceRecord, DamagedRecordFailsAndChangesNothing)
{
    CObjectWorld world(false, 4, 4);
    CConsoleRecorder console;
    TTestInstance a = InstanceRecordTest_Busy();
    const std::vector<uint8_t> saved = InstanceRecordTest_Bytes(*a);
    TTestInstance b = InstanceRecordTest_Make();
    // The state that has to survive each failed load. The same target is used throughout, so a
    // partial change from any cut would be noticed.
    const std::vector<uint8_t> before = InstanceRecordTest_Bytes(*b);
    // Every cut, including one inside the last value's text.
    for (size_t cut = 0; cut < saved.size(); ++cut) {
        SCOPED_TRACE(cut);
        CTestBuffer buffer(saved.data(), cut);
        EXPECT_FALSE(b->ReadFromBuffer(&buffer, false));
        EXPECT_EQ(InstanceRecordTest_Bytes(*b), before);
    }
    // A variable count larger than the bytes left is refused before anything is made.
    std::vector<uint8_t> huge = saved;
    // The busy instance has path state, so its variable count starts at 180 + 52 = byte 232.
    const size_t countAt = kInstanceRecordTest_PlainBytes + kInstanceRecordTest_PathBytes;
    // Low byte first, these four bytes make 0x7FFFFFFF, the largest positive 32-bit count. It gets
    // past a test for negative counts and has to be caught by comparing it with the bytes left.
    huge[countAt] = 0xFF;
    huge[countAt + 1] = 0xFF;
    huge[countAt + 2] = 0xFF;
    huge[countAt + 3] = 0x7F;
    CTestBuffer buffer(huge.data(), huge.size());
    EXPECT_FALSE(b->ReadFromBuffer(&buffer, false));
    EXPECT_EQ(InstanceRecordTest_Bytes(*b), before);
    EXPECT_NE(console.Text().find("variable count does not fit"), std::string::npos);
}

TEST(InstanceRecord, VariableCountMismatchWarnsAndReadsWhatWasSaved)
{
    CObjectWorld world(false, 4, 4);
    CConsoleRecorder console;
    // The record is built by hand because an instance made in this world would write four
    // variables, not six.
    TSavedInstance record;
    record.hasVariables = true;
    record.variables.resize(6);
    record.variables[5] = Test_Real(55);
    CTestBuffer buffer;
    SaveRecord_WriteInstance(&buffer, record);
    Buffer_WriteS32(&buffer, 1234);  // what follows the record stays where it is
    // Writing left the position at the end, so go back to the start before reading.
    buffer.Seek(0, 0);
    TTestInstance b = InstanceRecordTest_Make();
    ASSERT_TRUE(b->ReadFromBuffer(&buffer, false));
    EXPECT_NE(console.Text().find("WARNING! game_load variable mismatch - unpredictable results!\n"),
              std::string::npos);
    // Slot 5 lies past the world's four, yet it holds its saved value: the extra variables are
    // read, not skipped.
    EXPECT_EQ(Test_Print(b->GetSlot(5)), "55");
    int32_t next = 0;
    ASSERT_TRUE(Buffer_ReadS32(&buffer, &next));
    EXPECT_EQ(next, 1234);
}
}  // namespace
