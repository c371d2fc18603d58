/*
 * Checks the built-in instance variables by reading and writing them by name against a live
 * instance, then comparing the result with the instance's own fields, flags, physics body or room
 * lists. Small helpers turn a name into a table id and pass it to the getter or setter, so a test
 * covers lookup and access together. The shared fixture rebuilds the variable table, starts a game
 * with one room and places one instance there. Tests often change fields directly first, to set up
 * a state that a write must then alter or leave alone.
 */
#include "Files/Code/Code_Value.h"
#include "Files/Layer/Layer_Main.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Physics/PhysicsFixture_Class.h"
#include "Files/Physics/PhysicsObject_Class.h"
#include "Files/Physics/PhysicsWorld_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_MainLoop.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "support/Test_Objects.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

#include <string>

namespace {
// The check is not fatal, so the id is returned even when the lookup gave a negative one; the
// streamed name tells which variable was not found.
int32_t VariableInstanceTest_Id(const char* name)
{
    const int32_t id = Variable_BuiltIn_Find(name);
    EXPECT_GE(id, 0) << name;
    return id;
}
// Expects the read to succeed but leaves the kind of the result open. Tests call it directly where
// the answer should be undefined or unset rather than a number.
CValueHolder VariableInstanceTest_Get(CInstance* self, const char* name, int32_t index = kArrayNoIndex)
{
    CValueHolder out;
    EXPECT_TRUE(Variable_BuiltIn_Get(VariableInstanceTest_Id(name), self, index, out.Get())) << name;
    return out;
}
// The kind is checked before the number is taken, so a variable that answers with undefined or a
// string is reported by name instead of passing as some stray number.
double VariableInstanceTest_Real(CInstance* self, const char* name, int32_t index = kArrayNoIndex)
{
    CValueHolder v = VariableInstanceTest_Get(self, name, index);
    EXPECT_EQ(v.Get()->Kind(), VALUE_REAL) << name;
    return v.Get()->m_real;
}
// Hands back the setter's result without checking it, since some tests expect a write to be
// refused. Taking the holder by value lets callers pass a temporary such as Test_Real(3), which
// stays alive for the whole call.
bool VariableInstanceTest_Set(CInstance* self, const char* name, CValueHolder v,
                              int32_t index = kArrayNoIndex)
{
    return Variable_BuiltIn_Set(VariableInstanceTest_Id(name), self, index, v.Get());
}

// One instance (id 100001) of "obj_ship" at (10.25, 20.5) in a running room.
class InstanceVariables : public ::testing::Test
{
protected:
    InstanceVariables() : m_world(false) {}
    void SetUp() override
    {
        // The table is global, so it is freed and filled again to keep a test from depending on
        // what an earlier one left registered.
        Variable_BuiltIn_Free();
        Variable_BuiltIn_Init();
        g_pendingRoomCode = kRoomNone;
        Object_Add("obj_ship", kObjectNoParent);
        // The room has to be in the order list before Game_Start, because the next step expects
        // that call to have made a room current.
        g_roomOrder = {g_rooms.Add(std::make_unique<CRoom>(), "room")};
        Game_Start();
        m_room = Room_Current();
        // A fatal failure here leaves self null, and GoogleTest then skips the test body, so the
        // tests can use self without a check of their own.
        ASSERT_NE(m_room, nullptr);
        self = m_room->CreateInstance(10.25f, 20.5f, 0);
    }
    // Rooms go first, then the objects and sprites that their instances refer to. Resetting the
    // pending room code keeps a requested room change from reaching the next test.
    void TearDown() override
    {
        Room_FreeAll();
        Object_FreeAll();
        Sprite_Free();
        g_pendingRoomCode = kRoomNone;
    }
    // As a member it is constructed before SetUp and destroyed after TearDown, so it outlives the
    // room and the instance made between them.
    CObjectWorld m_world;
    CRoom* m_room = nullptr;
    CInstance* self = nullptr;
};
}  // namespace

// Pins sample positions in the table. Instance variables take ids 0 to 85, so the count of 86 is
// also the id of the first variable after them, argument_relative. Inserting or reordering an
// entry shifts the ids behind it and fails here. No instance is needed, hence no fixture.
TEST(InstanceVariableTable, RegisteredFirstInTheirOrder)
{
    Variable_BuiltIn_Free();
    Variable_BuiltIn_Init();
    EXPECT_EQ(Variable_BuiltIn_Find("x"), 0);
    EXPECT_EQ(Variable_BuiltIn_Find("alarm"), 16);
    EXPECT_EQ(Variable_BuiltIn_Find("async_load"), 52);
    EXPECT_EQ(Variable_BuiltIn_Find("phy_rotation"), 54);
    EXPECT_EQ(Variable_BuiltIn_Find("phy_col_normal_y"), 81);
    EXPECT_EQ(Variable_BuiltIn_Find("layer"), 85);
    EXPECT_EQ(g_builtinInstanceVariableCount, 86);
    EXPECT_EQ(Variable_BuiltIn_Find("argument_relative"), 86);
}

TEST_F(InstanceVariables, ReadOnlyVariablesRefuseWrites)
{
    // The list mixes per-instance values with global ones such as delta_time; both kinds must make
    // the setter return false.
    for (const char* name : {"in_collision_tree", "object_index", "id", "bbox_left", "bbox_bottom",
                             "image_number", "sprite_width", "path_index", "async_load", "event_data",
                             "phy_mass", "phy_speed", "display_aa", "delta_time", "webgl_enabled"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(VariableInstanceTest_Set(self, name, Test_Real(3)));
    }
    // A false return alone would not show that nothing was stored, so three values are read back;
    // none has become the 3 that was written.
    EXPECT_EQ(VariableInstanceTest_Real(self, "id"), 100001);
    EXPECT_EQ(VariableInstanceTest_Real(self, "webgl_enabled"), 1);
    EXPECT_EQ(VariableInstanceTest_Real(self, "async_load"), -1);
}

TEST_F(InstanceVariables, PositionAndMotionWritesNarrowToFloat)
{
    EXPECT_TRUE(VariableInstanceTest_Set(self, "x", Test_Real(0.1)));
    // 0.1 has no exact binary form, and its float and double versions differ. Comparing with
    // double(0.1f) proves the value went through a float; plain 0.1 would not match.
    EXPECT_EQ(VariableInstanceTest_Real(self, "x"), double(0.1f));
    EXPECT_EQ(VariableInstanceTest_Real(self, "y"), 20.5);
    EXPECT_TRUE(VariableInstanceTest_Set(self, "y", Test_Str("7")));  // converted like any number
    EXPECT_EQ(self->m_y, 7.0f);
    EXPECT_TRUE(VariableInstanceTest_Set(self, "gravity_direction", Test_Real(90)));
    EXPECT_EQ(self->m_gravityDirection, 90.0f);
    EXPECT_TRUE(VariableInstanceTest_Set(self, "hspeed", Test_Real(3)));
    EXPECT_TRUE(VariableInstanceTest_Set(self, "vspeed", Test_Real(-4)));
    // The two components 3 and -4 give a speed of 5, so writing hspeed and vspeed must also update
    // the combined speed.
    EXPECT_FLOAT_EQ(float(VariableInstanceTest_Real(self, "speed")), 5.0f);
}

TEST_F(InstanceVariables, AlarmIndexAndValueRules)
{
    struct Row
    {
        const char* name;
        int32_t index;
        double value;
        int alarm;
        int32_t stored;
    };
    // Flooring differs from truncation only below zero: -0.5 is stored as -1, where truncation
    // would give 0. The index 12 is the first one past the end, as 11 is still a valid alarm.
    const Row rows[] = {
        {"index past the last alarm writes alarm 0", 12, 5, 0, 5}, {"fraction is floored", 0, 2.7, 0, 2},
        {"negative fraction floors to -1", 0, -0.5, 0, -1},        {"a middle alarm", 11, 8, 11, 8},
        {"no index writes alarm 0", kArrayNoIndex, 9, 0, 9},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_TRUE(VariableInstanceTest_Set(self, "alarm", Test_Real(r.value), r.index));
        EXPECT_EQ(self->m_alarm[r.alarm], r.stored);
    }
    // Reads follow the same index rule as writes: -1 lands on alarm 0 and gives 42. Alarm 11 still
    // holds the 8 stored by the fourth row, so this check depends on the loop having run.
    self->m_alarm[0] = 42;
    EXPECT_EQ(VariableInstanceTest_Real(self, "alarm", -1), 42);
    EXPECT_EQ(VariableInstanceTest_Real(self, "alarm", 11), 8);
}

TEST_F(InstanceVariables, TheTwoKindsOfBooleanWrite)
{
    struct Row
    {
        const char* name;
        double value;
        uint32_t bit;
        bool set;
    };
    // The rows separate two rules. For solid, visible and persistent the value is rounded and any
    // nonzero result sets the flag, so -1 counts as true. The timeline flags treat negatives as
    // false, and they differ from each other on fractions: 0.5 leaves timeline_running off, while
    // 0.6 turns timeline_loop on.
    const Row rows[] = {
        {"solid", 0.5, kInstanceFlagSolid, false},  // 0.5 rounds to 0
        {"solid", 1.5, kInstanceFlagSolid, true},
        {"solid", 2.5, kInstanceFlagSolid, true},
        {"visible", -1, kInstanceFlagVisible, true},  // any nonzero integer
        {"visible", 0, kInstanceFlagVisible, false},
        {"persistent", -1, kInstanceFlagPersistent, true},
        {"timeline_running", -1, kInstanceFlagTimelineRunning, false},  // needs 1 or more
        {"timeline_running", 0.5, kInstanceFlagTimelineRunning, false},
        {"timeline_running", 1, kInstanceFlagTimelineRunning, true},
        {"timeline_loop", 0.6, kInstanceFlagTimelineLoops, true},
        {"timeline_loop", -3, kInstanceFlagTimelineLoops, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.name) + " = " + std::to_string(r.value));
        // Starts the bit at the opposite of the expected result, so a write that does nothing
        // fails the row.
        self->m_instanceFlags = r.set ? 0 : r.bit;
        EXPECT_TRUE(VariableInstanceTest_Set(self, r.name, Test_Real(r.value)));
        EXPECT_EQ((self->m_instanceFlags & r.bit) != 0, r.set);
        EXPECT_EQ(VariableInstanceTest_Real(self, r.name), r.set ? 1 : 0);
    }
}

TEST_F(InstanceVariables, SolidMarksTheBoxAndLeavingSolidLeavesTheTree)
{
    // Sets the tree flag by hand and clears the rest, so the solid and dirty-box bits seen next
    // can only come from the write.
    self->m_instanceFlags = kInstanceFlagInTree;
    EXPECT_TRUE(VariableInstanceTest_Set(self, "solid", Test_Real(1)));
    EXPECT_EQ(self->m_instanceFlags & (kInstanceFlagSolid | kInstanceFlagBoxDirty),
              kInstanceFlagSolid | kInstanceFlagBoxDirty);
    EXPECT_EQ(VariableInstanceTest_Real(self, "in_collision_tree"), 1);
    EXPECT_TRUE(VariableInstanceTest_Set(self, "solid", Test_Real(0)));
    EXPECT_EQ(VariableInstanceTest_Real(self, "in_collision_tree"), 0);
}

TEST_F(InstanceVariables, DepthQueuesOnlyARealChangeForTheResort)
{
    CInstance* other = m_room->CreateInstanceAtDepth(0, 0, 1, 0);
    // A depth equal to the current one queues nothing: the list keeps its stale order.
    self->m_depth = 5;
    EXPECT_TRUE(VariableInstanceTest_Set(self, "depth", Test_Real(5)));
    Room_ProcessPendingLists();
    EXPECT_EQ(m_room->m_active.head, self);
    EXPECT_TRUE(VariableInstanceTest_Set(self, "depth", Test_Real(6)));
    EXPECT_EQ(m_room->m_active.head, self);  // applied after the phase, not at once
    Room_ProcessPendingLists();
    EXPECT_EQ(m_room->m_active.head, other);
    EXPECT_EQ(VariableInstanceTest_Real(self, "depth"), 6);
}

TEST_F(InstanceVariables, BoundingBoxIsRecomputedAfterAMove)
{
    // Computing the box first gives it a valid state for the old position. The read after the move
    // must then notice that it is out of date, rebuild it and clear the dirty flag.
    self->ComputeBoundingBox(true);
    EXPECT_TRUE(VariableInstanceTest_Set(self, "x", Test_Real(50)));
    EXPECT_EQ(VariableInstanceTest_Real(self, "bbox_left"), 50);
    EXPECT_EQ(self->m_instanceFlags & kInstanceFlagBoxDirty, 0u);
}

TEST_F(InstanceVariables, SpriteSizesScaleAndImageSingle)
{
    const int index = Sprite_AddEmpty();
    CSprite* sprite = Sprite_Data(index);
    sprite->m_width = 16;
    sprite->m_height = 8;
    sprite->m_xorigin = 4;
    sprite->m_yorigin = 2;
    EXPECT_EQ(VariableInstanceTest_Real(self, "sprite_width"), 0);  // no sprite yet
    EXPECT_TRUE(VariableInstanceTest_Set(self, "sprite_index", Test_Real(index)));
    EXPECT_TRUE(VariableInstanceTest_Set(self, "image_xscale", Test_Real(2)));
    EXPECT_TRUE(VariableInstanceTest_Set(self, "image_yscale", Test_Real(-0.5)));
    // Sizes and offsets are the sprite's values times the signed scale: 16 x 2 = 32 and 8 x -0.5 =
    // -4 for the size, 4 x 2 = 8 and 2 x -0.5 = -1 for the origin. A negative scale therefore
    // gives a negative size.
    EXPECT_EQ(VariableInstanceTest_Real(self, "sprite_width"), 32);
    EXPECT_EQ(VariableInstanceTest_Real(self, "sprite_height"), -4);
    EXPECT_EQ(VariableInstanceTest_Real(self, "sprite_xoffset"), 8);
    EXPECT_EQ(VariableInstanceTest_Real(self, "sprite_yoffset"), -1);

    self->m_imageIndex = 4;
    EXPECT_EQ(VariableInstanceTest_Real(self, "image_single"), -1);  // animating
    // A negative value resumes animation at speed 1 and leaves the image index at 4. A value of
    // zero or more, such as the 2 below, stops the animation and selects that image.
    EXPECT_TRUE(VariableInstanceTest_Set(self, "image_single", Test_Real(-3)));
    EXPECT_EQ(self->m_imageSpeed, 1.0f);
    EXPECT_EQ(self->m_imageIndex, 4.0f);
    EXPECT_TRUE(VariableInstanceTest_Set(self, "image_single", Test_Real(2)));
    EXPECT_EQ(self->m_imageSpeed, 0.0f);
    EXPECT_EQ(VariableInstanceTest_Real(self, "image_single"), 2);
}

TEST_F(InstanceVariables, AlphaAndBlendKeepThePlainDrawingFlag)
{
    // The flag starts set by hand, with the instance at its default blend. Alpha 0.5 must drop it
    // without marking the box dirty, as transparency does not move any edge, and alpha 1 must
    // bring it back.
    self->m_instanceFlags = kInstanceFlagUntransformed;
    EXPECT_TRUE(VariableInstanceTest_Set(self, "image_alpha", Test_Real(0.5)));
    EXPECT_EQ(self->m_instanceFlags & (kInstanceFlagUntransformed | kInstanceFlagBoxDirty), 0u);
    EXPECT_TRUE(VariableInstanceTest_Set(self, "image_alpha", Test_Real(1)));
    EXPECT_NE(self->m_instanceFlags & kInstanceFlagUntransformed, 0u);
    EXPECT_TRUE(VariableInstanceTest_Set(self, "image_blend", Test_Real(255)));
    EXPECT_EQ(self->m_instanceFlags & kInstanceFlagUntransformed, 0u);
    // All 32 bits are set, so a read through a signed integer would give -1 instead of 4294967295.
    EXPECT_TRUE(VariableInstanceTest_Set(self, "image_blend", Test_Real(double(0xFFFFFFFFu))));
    EXPECT_EQ(VariableInstanceTest_Real(self, "image_blend"), double(0xFFFFFFFFu));  // unsigned
}

TEST_F(InstanceVariables, PathAndTimelineRecordIsMadeOnWriteOnly)
{
    struct Row
    {
        const char* name;
        double noRecord;
    };
    const Row reads[] = {{"path_index", -1},        {"path_position", 0},  {"path_speed", 0},
                         {"path_scale", 0},         {"path_endaction", 0}, {"timeline_index", -1},
                         {"timeline_position", -1}, {"timeline_speed", -1}};
    // Reading must not allocate: without a record the getters answer with fixed defaults, and the
    // null check after the loop confirms that none was created.
    for (const Row& r : reads) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(VariableInstanceTest_Real(self, r.name), r.noRecord);
    }
    EXPECT_EQ(self->PathStateIfAny(), nullptr);

    // The first write creates the record, and path and timeline values share it. That is why
    // timeline_speed, which read -1 before, reads 1 at the end without having been written.
    EXPECT_TRUE(VariableInstanceTest_Set(self, "path_speed", Test_Real(3)));
    ASSERT_NE(self->PathStateIfAny(), nullptr);
    EXPECT_EQ(VariableInstanceTest_Real(self, "path_index"), -1);
    EXPECT_EQ(VariableInstanceTest_Real(self, "path_speed"), 3);
    EXPECT_TRUE(VariableInstanceTest_Set(self, "path_position", Test_Real(1.5)));
    EXPECT_EQ(VariableInstanceTest_Real(self, "path_position"), 1);  // clamped
    EXPECT_TRUE(VariableInstanceTest_Set(self, "path_endaction", Test_Real(2.5)));
    EXPECT_EQ(VariableInstanceTest_Real(self, "path_endaction"), 2);  // ties to even
    EXPECT_TRUE(VariableInstanceTest_Set(self, "timeline_index", Test_Real(4)));
    EXPECT_EQ(VariableInstanceTest_Real(self, "timeline_index"), 4);
    EXPECT_EQ(VariableInstanceTest_Real(self, "timeline_speed"), 1);  // the record's default
}

TEST_F(InstanceVariables, PhysicsWithoutABodyOrWorld)
{
    CErrorRecorder errors;
    EXPECT_EQ(VariableInstanceTest_Get(self, "phy_mass").Get()->Kind(), VALUE_UNDEFINED);
    // Rotation needs only a body, so the error names the object. The position write below fails on
    // the missing room world before the body is considered, which gives a different message.
    EXPECT_FALSE(VariableInstanceTest_Set(self, "phy_rotation", Test_Real(90)));
    EXPECT_EQ(errors.Text(),
              "Can not set the physics property for object \"obj_ship\", as physics have not been "
              "enabled for this object.");
    errors.Clear();
    // Lengths and speeds need the room's world first.
    EXPECT_FALSE(VariableInstanceTest_Set(self, "phy_position_x", Test_Real(1)));
    EXPECT_EQ(errors.Text(), "Can not set any physics properties as physics has not been in this room.");

    // A body in a world that is not the room's: what needs the room's world stays undefined.
    {
        // Declared in an inner block so that the world is destroyed while the instance still
        // exists; the check after the block relies on that.
        CPhysicsWorld elsewhere(0.1f, 60);
        CPhysicsFixture* box = PhysicsFixture_Create();
        box->SetBox(1, 1);
        box->m_density = 0.5f;
        ASSERT_EQ(elsewhere.BindFixture(box, self, 0, 0), 0);
        // The fixture can go once it is bound: the mass read next still comes from the body.
        PhysicsFixture_Delete(box->Id());
        EXPECT_FLOAT_EQ(float(VariableInstanceTest_Real(self, "phy_mass")), 2.0f);  // 2 x 2 m at 0.5
        EXPECT_EQ(VariableInstanceTest_Get(self, "phy_position_x").Get()->Kind(), VALUE_UNDEFINED);
        EXPECT_EQ(VariableInstanceTest_Get(self, "phy_collision_points").Get()->Kind(), VALUE_UNDEFINED);
        errors.Clear();
        EXPECT_TRUE(VariableInstanceTest_Set(self, "phy_rotation", Test_Real(90)));
        EXPECT_TRUE(errors.Texts().empty());
        // The variable is in degrees and the body in radians, so 90 becomes half of pi, with the
        // sign unchanged.
        EXPECT_FLOAT_EQ(self->m_physicsObject->GetAngle(), 3.1415927f / 2);
        EXPECT_FLOAT_EQ(float(VariableInstanceTest_Real(self, "phy_rotation")), 90.0f);
        EXPECT_TRUE(VariableInstanceTest_Set(self, "phy_bullet", Test_Real(0.6)));
        EXPECT_EQ(VariableInstanceTest_Real(self, "phy_bullet"), 1);
    }
    // The world let go of the body as it went.
    EXPECT_EQ(self->m_physicsObject, nullptr);
}

TEST_F(InstanceVariables, LayerWrites)
{
    EXPECT_EQ(VariableInstanceTest_Real(self, "layer"), -1);
    const int32_t id = Layer_Create(m_room, 0, "front")->id;
    // The 0.9 tells truncation from rounding, which would pick id + 1.
    EXPECT_TRUE(VariableInstanceTest_Set(self, "layer", Test_Real(id + 0.9)));  // truncated
    EXPECT_EQ(VariableInstanceTest_Real(self, "layer"), id);
    // A layer id that names no layer: on no layer, but the id is kept.
    EXPECT_TRUE(VariableInstanceTest_Set(self, "layer", Test_Real(id + 12)));
    EXPECT_EQ(self->m_instanceFlags & kInstanceFlagOnLayer, 0u);
    EXPECT_EQ(self->m_layerId, id + 12);
    EXPECT_EQ(VariableInstanceTest_Real(self, "layer"), -1);
}

TEST_F(InstanceVariables, PhysicsLengthsAndSpeedsUseTheWorldsScale)
{
    // A scale of 0.5 means one room unit is half a metre, so reads divide by 0.5 and writes
    // multiply by it.
    m_room->SetPhysicsWorld(new CPhysicsWorld(0.5f, 60));
    m_room->m_speed = 10;  // the steps a speed is measured against
    CPhysicsFixture* box = PhysicsFixture_Create();
    box->SetBox(1, 1);
    box->m_density = 0.5f;
    ASSERT_EQ(m_room->m_physicsWorld->BindFixture(box, self, 0, 0), 0);
    PhysicsFixture_Delete(box->Id());
    CPhysicsObject* body = self->m_physicsObject;
    EXPECT_FLOAT_EQ(body->GetX(), 10.25f * 0.5f);  // made where the instance is
    body->SetPosition(5, 3);
    body->SetLinearVelocity(30, 40);
    // Mass 2, centre (1, 0) in the body, inertia 2.5 about the body origin (0.5 about the centre).
    body->SetMassProperties(2, 1, 0, 2.5f);
    EXPECT_EQ(VariableInstanceTest_Real(self, "phy_position_x"), 10);
    // Velocity is per second: 30 / 0.5 = 60. Speed is per room step: 60 / 10 = 6. The total comes
    // from both components: (30, 40) has length 50, then 50 / 0.5 / 10 = 10.
    EXPECT_EQ(VariableInstanceTest_Real(self, "phy_linear_velocity_x"), 60);
    EXPECT_EQ(VariableInstanceTest_Real(self, "phy_speed_x"), 6);
    EXPECT_EQ(VariableInstanceTest_Real(self, "phy_speed"), 10);
    EXPECT_EQ(VariableInstanceTest_Real(self, "phy_mass"), 2);
    EXPECT_EQ(VariableInstanceTest_Real(self, "phy_com_x"), 12);  // (5 + 1) / 0.5
    EXPECT_FLOAT_EQ(float(VariableInstanceTest_Real(self, "phy_inertia")), 2.5f);
    // Writing one axis must keep the other: x becomes 4 x 0.5 = 2 while y stays 3. Likewise
    // phy_speed_y of 1 becomes 1 x 10 x 0.5 = 5 and leaves the x velocity at 30.
    EXPECT_TRUE(VariableInstanceTest_Set(self, "phy_position_x", Test_Real(4)));
    EXPECT_EQ(body->GetX(), 2.0f);
    EXPECT_EQ(body->GetY(), 3.0f);
    EXPECT_TRUE(VariableInstanceTest_Set(self, "phy_speed_y", Test_Real(1)));
    EXPECT_EQ(body->GetLinearVelocityY(), 5.0f);
    EXPECT_EQ(body->GetLinearVelocityX(), 30.0f);
    // Outside a Collision event there is no contact: no points, and the values stay unset.
    EXPECT_EQ(VariableInstanceTest_Real(self, "phy_collision_points"), 0);
    EXPECT_EQ(VariableInstanceTest_Get(self, "phy_collision_x", 0).Get()->Kind(), VALUE_UNSET);
    EXPECT_EQ(VariableInstanceTest_Get(self, "phy_col_normal_x", 0).Get()->Kind(), VALUE_UNSET);
}
