#include "Files/IO/IO_GameSave.h"

#include "support/Test_Buffer.h"
#include "Files/Buffer/Buffer_Typed.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Graphics/Graphics_Camera.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Instances.h"
#include "support/Test_Objects.h"
#include "support/Test_SavedRoom.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {
// The fixture's room runs as room 0, with two globals, a flag table, the default camera and a
// camera for its view 0.
class GameSave : public ::testing::Test
{
protected:
    GameSave() : m_world(false, 2, 4) {}
    void SetUp() override
    {
        RoomInstances_SetCurrent(&m_fixture.Room());
        RoomInstances_SetCurrentIndex(0);
        RValue::Assign(g_globalObject->GetSlot(0), Test_Str("score").Get());
        RValue::Assign(g_globalObject->GetSlot(1), Test_Real(42).Get());
        Variable_ResetFlagTable(4);
        Variable_SetSlotFlag(kVariableUserBase + 3, 1);
        g_CM.FreeAll();
        GR_CreateDefaultCamera();
        CCamera* view = g_CM.CreateCamera();
        view->m_viewX = 12;
        m_fixture.Room().m_views[0].camera = view->m_id;
        g_CM.BeginRoom();
    }
    void TearDown() override
    {
        g_CM.FreeAll();
        RoomInstances_SetCurrent(nullptr);
        RoomInstances_SetCurrentIndex(-1);
    }

    // Everything a save holds, as bytes.
    std::vector<uint8_t> State()
    {
        CTestBuffer buffer;
        std::string why;
        EXPECT_TRUE(GameSave_SaveToBuffer(&buffer, why)) << why;
        return std::vector<uint8_t>(buffer.Data(), buffer.Data() + buffer.UsedSize());
    }
    // Plays on: instances move and die, a tile goes, a global and a flag change, the view's
    // camera moves and another camera is made.
    void Change()
    {
        CRoom& room = m_fixture.Room();
        room.m_active.head->m_x += 100;
        room.DeleteInstance(room.m_active.tail);
        room.CreateInstance(1, 2, 1);
        room.DeleteTileAt(0);
        room.m_caption = "changed";
        RValue::Assign(g_globalObject->GetSlot(1), Test_Real(-1).Get());
        Variable_SetSlotFlag(kVariableUserBase + 3, 0);
        g_CM.GetCamera(1)->m_viewX = 99;
        g_CM.CreateCamera();
    }

    CObjectWorld m_world;
    CSavedRoomFixture m_fixture;
};

TEST_F(GameSave, RestoresAnIdenticalState)
{
    const std::vector<uint8_t> saved = State();
    Change();
    ASSERT_NE(State(), saved);
    CTestBuffer buffer(saved.data(), saved.size());
    std::string why;
    ASSERT_TRUE(GameSave_LoadFromBuffer(&buffer, why)) << why;
    EXPECT_EQ(State(), saved);
    EXPECT_EQ(Test_Print(g_globalObject->GetSlot(1)), "42");
    EXPECT_EQ(Variable_GetSlotFlag(kVariableUserBase + 3), 1);
    // The loaded instances are the running room's: found by id.
    for (CInstance* i = m_fixture.Room().m_active.head; i; i = i->m_next) EXPECT_EQ(Instance_FindById(i->m_id), i);
    // The view finds its loaded camera; the camera made since is gone.
    const CCamera* view = g_CM.GetCamera(m_fixture.Room().m_views[0].camera);
    ASSERT_NE(view, nullptr);
    EXPECT_FLOAT_EQ(view->m_viewX, 12);
    EXPECT_EQ(g_CM.GetCamera(2), nullptr);
}

// Mended: a damaged save is refused as a whole and the game runs on unchanged.
TEST_F(GameSave, DamagedSaveChangesNothing)
{
    const std::vector<uint8_t> saved = State();
    Change();
    const std::vector<uint8_t> before = State();
    const size_t roomAt = 4 + 4 + (4 + 6) + (4 + 8) + 4 + 4 * 4;  // index, globals, flag table
    auto patch = [&](size_t at, int32_t value) {
        std::vector<uint8_t> bytes = saved;
        std::memcpy(&bytes[at], &value, 4);
        return bytes;
    };
    // Saves that parse but do not fit the game, made by bending the room for a moment.
    CRoom& room = m_fixture.Room();
    CInstance* head = room.m_active.head;
    const int32_t object = head->m_objectIndex, id = head->m_id;
    head->m_objectIndex = 77;
    const std::vector<uint8_t> unknownObject = State();
    head->m_objectIndex = object;
    head->m_id = head->m_next->m_id;
    const std::vector<uint8_t> twice = State();
    const std::string twiceWhy = "instance id " + std::to_string(head->m_id) + " is saved twice";
    // New instances take ids above the loaded ones: the last id leaves none.
    head->m_id = INT32_MAX;
    const std::vector<uint8_t> lastId = State();
    head->m_id = id;
    const std::string unknownWhy = "instance " + std::to_string(id) + " is of an unknown object 77";
    const size_t camerasAt = saved.size() - (4 + 16 * 4 + 2 * 448);
    std::vector<uint8_t> trailing = saved;
    trailing.push_back(0);
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* why;
    };
    const Case cases[] = {
        {"empty", {}, "the save is empty"},
        {"another room", patch(0, 3), "the save is of room 3, not the running one"},
        {"huge globals count", patch(4, 0x7FFFFFFF), "globals count does not fit the save"},
        {"cut in the room", std::vector<uint8_t>(saved.begin(), saved.begin() + long(roomAt + 20)),
         "room settings cut short"},
        {"unknown object", unknownObject, unknownWhy.c_str()},
        {"an id twice", twice, twiceWhy.c_str()},
        {"the last id", lastId, "instance id 2147483647 leaves no ids for new instances"},
        {"a camera in another slot", patch(camerasAt + 8, 9), "camera 9 is saved in slot 0"},
        {"bytes left over", trailing, "bytes follow the end of the save"},
    };
    const int32_t lastIdBefore = Room_LastInstanceId();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTestBuffer buffer(c.bytes.data(), c.bytes.size());
        std::string why;
        EXPECT_FALSE(GameSave_LoadFromBuffer(&buffer, why));
        EXPECT_EQ(why, c.why);
        EXPECT_EQ(State(), before);
        EXPECT_EQ(Room_LastInstanceId(), lastIdBefore);
    }
    for (size_t cut = 0; cut < saved.size(); cut += 3) {
        CTestBuffer buffer(saved.data(), cut);
        std::string why;
        ASSERT_FALSE(GameSave_LoadFromBuffer(&buffer, why)) << cut;
    }
    EXPECT_EQ(State(), before);
}
}  // namespace
