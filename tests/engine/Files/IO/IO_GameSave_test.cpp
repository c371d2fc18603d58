#include "Files/IO/IO_GameSave.h"

#include "support/Test_Buffer.h"
#include "Files/Buffer/Buffer_Typed.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Graphics/Graphics_Camera.h"
#include "Files/IO/IO_VirtualButtons.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Instances.h"
#include "Main/Quillborn_Settings.h"
#include "Files/Variable/Variable_Global.h"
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
        // Captions unset: the runner block then has its shortest form (see kRunnerBytes).
        for (RefString** held : {&g_variableGlobals.captionScore, &g_variableGlobals.captionLives,
                                 &g_variableGlobals.captionHealth}) {
            RefString::Release(*held);
            *held = nullptr;
        }
        g_common.score = 12;
        g_common.lives = 3;
        g_common.health = 55.5;
    }
    void TearDown() override
    {
        GameSave_ClearQueue();
        // A load leaves its rooms as working copies of the room flow.
        Room_FreeRunning();
        g_CM.FreeAll();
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

// Stream layout of the fixture's save: the runner block (three empty captions), the globals
// record (two globals, four flags), the cameras (16 slots, two cameras), then the rooms block.
constexpr size_t kRunnerBytes = 8 * 4 + 1 + 2 * 4 + 1 + 8 + 4 + 1 + 3 * 4;
constexpr size_t kCamerasAt = kRunnerBytes + 4 + (4 + 6) + (4 + 8) + 4 + 4 * 4;
constexpr size_t kRoomsAt = kCamerasAt + 4 + 16 * 4 + 2 * 448;

TEST_F(GameSave, RestoresAnIdenticalState)
{
    const std::vector<uint8_t> saved = State();
    // The stream opens with the format tag and the game id.
    ASSERT_GE(saved.size(), kRoomsAt + 16);
    EXPECT_EQ(std::vector<uint8_t>(saved.begin(), saved.begin() + 4),
              (std::vector<uint8_t>{0x54, 0x03, 0, 0}));
    const int32_t lastId = Room_LastInstanceId(), lastTile = Room_LastTileId();
    Change();
    g_common.score = 0;
    g_common.health = 1;
    ASSERT_NE(State(), saved);
    CTestBuffer buffer(saved.data(), saved.size());
    std::string why;
    ASSERT_TRUE(GameSave_LoadFromBuffer(&buffer, why)) << why;
    const std::vector<uint8_t> loaded = State();
    EXPECT_EQ(loaded, saved);
    for (size_t i = 0; i < std::min(loaded.size(), saved.size()); ++i)
        if (loaded[i] != saved[i]) {
            ADD_FAILURE() << "first difference at " << i << " of " << saved.size() << " (rooms at "
                          << kRoomsAt << ")";
            break;
        }
    EXPECT_EQ(g_common.score, 12);
    EXPECT_EQ(g_common.lives, 3);
    EXPECT_EQ(g_common.health, 55.5);
    EXPECT_EQ(Test_Print(g_globalObject->GetSlot(1)), "42");
    EXPECT_EQ(Variable_GetSlotFlag(kVariableUserBase + 3), 1);
    // Both counters take their saved values: the next instance follows the saved counter.
    EXPECT_EQ(Room_LastInstanceId(), lastId);
    EXPECT_EQ(Room_LastTileId(), lastTile);
    CRoom* room = Room_Current();
    ASSERT_NE(room, nullptr);
    EXPECT_NE(room, &m_fixture.Room());
    EXPECT_EQ(room->CreateInstance(0, 0, 0)->m_id, lastId + 1);
    // The loaded instances are the running room's: found by id.
    for (CInstance* i = room->m_active.head; i; i = i->m_next) EXPECT_EQ(Instance_FindById(i->m_id), i);
    // The view finds its loaded camera, a new camera (neither temporary nor kept); the camera
    // made since is gone.
    const CCamera* view = g_CM.GetCamera(room->m_views[0].camera);
    ASSERT_NE(view, nullptr);
    EXPECT_FLOAT_EQ(view->m_viewX, 12);
    EXPECT_FALSE(view->m_temporary);
    EXPECT_FALSE(view->m_keep);
    EXPECT_EQ(g_CM.GetCamera(2), nullptr);
}

// A saved counter below an id the save holds is raised to it.
TEST_F(GameSave, SavedCountersBelowTheSavedIdsAreRaised)
{
    std::vector<uint8_t> saved = State();
    const int32_t low = 1;
    std::memcpy(&saved[kRoomsAt + 4], &low, 4);
    std::memcpy(&saved[kRoomsAt + 8], &low, 4);
    int32_t highest = 0;
    for (CInstance* i = m_fixture.Room().m_active.head; i; i = i->m_next)
        highest = std::max(highest, i->m_id);
    for (CInstance* i = m_fixture.Room().m_inactive.head; i; i = i->m_next)
        highest = std::max(highest, i->m_id);
    int32_t highestTile = 0;
    for (const TRoomTile& t : m_fixture.Room().m_tiles) highestTile = std::max(highestTile, t.id);
    CTestBuffer buffer(saved.data(), saved.size());
    std::string why;
    ASSERT_TRUE(GameSave_LoadFromBuffer(&buffer, why)) << why;
    EXPECT_EQ(Room_LastInstanceId(), highest);
    EXPECT_EQ(Room_LastTileId(), highestTile);
}

// Mended: a damaged save is refused as a whole and the game runs on unchanged.
TEST_F(GameSave, DamagedSaveChangesNothing)
{
    const std::vector<uint8_t> saved = State();
    Change();
    const std::vector<uint8_t> before = State();
    CRoom* const running = Room_Current();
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
    std::vector<uint8_t> trailing = saved;
    trailing.push_back(0);
    CTestBuffer buttons;
    IO_WriteVirtualButtons(&buttons);
    const size_t buttonBytes = size_t(buttons.UsedSize());
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* why;
    };
    const Case cases[] = {
        {"empty", {}, "the save is empty"},
        {"another format", patch(0, 3), "not a saved game (format tag 3)"},
        {"cut in the runner block", std::vector<uint8_t>(saved.begin(), saved.begin() + 40),
         "runner block cut short"},
        {"huge globals count", patch(kRunnerBytes, 0x7FFFFFFF), "globals count does not fit the save"},
        {"a camera in another slot", patch(kCamerasAt + 8, 9), "camera 9 is saved in slot 0"},
        {"huge room count", patch(kRoomsAt, 0x7FFFFFFF), "rooms block cut short"},
        {"the running room missing", patch(8, 5), "the save's room 5 is not in it"},
        {"cut in the room", std::vector<uint8_t>(saved.begin(), saved.begin() + long(kRoomsAt + 16 + 20)),
         "room settings cut short"},
        {"unknown object", unknownObject, unknownWhy.c_str()},
        {"an id twice", twice, twiceWhy.c_str()},
        {"the last id", lastId, "instance id 2147483647 leaves no ids for new instances"},
        {"virtual buttons of another format", patch(saved.size() - buttonBytes, 851),
         "virtual buttons damaged"},
        {"bytes left over", trailing, "bytes follow the end of the save"},
    };
    const int32_t lastIdBefore = Room_LastInstanceId();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTestBuffer buffer(c.bytes.data(), c.bytes.size());
        std::string why;
        EXPECT_FALSE(GameSave_LoadFromBuffer(&buffer, why));
        EXPECT_EQ(why, c.why);
        EXPECT_EQ(Room_Current(), running);
        EXPECT_EQ(State(), before);
        EXPECT_EQ(Room_LastInstanceId(), lastIdBefore);
        EXPECT_EQ(g_common.score, 12);
    }
    for (size_t cut = 0; cut < saved.size(); cut += 3) {
        CTestBuffer buffer(saved.data(), cut);
        std::string why;
        ASSERT_FALSE(GameSave_LoadFromBuffer(&buffer, why)) << cut;
    }
    EXPECT_EQ(State(), before);
}

// While a file load waits every other load is refused; a buffer load still waiting is
// replaced by the next one.
TEST_F(GameSave, QueuedLoads)
{
    const std::vector<uint8_t> saved = State();
    auto copy = [&] { return std::make_unique<CTestBuffer>(saved.data(), saved.size()); };
    EXPECT_TRUE(GameSave_QueueLoad(copy()));
    EXPECT_FALSE(GameSave_FileLoadQueued());
    EXPECT_TRUE(GameSave_QueueLoad(copy(), true));
    EXPECT_TRUE(GameSave_FileLoadQueued());
    EXPECT_FALSE(GameSave_QueueLoad(copy(), true));
    EXPECT_FALSE(GameSave_QueueLoad(copy()));
    EXPECT_TRUE(GameSave_ApplyQueued());
    EXPECT_FALSE(GameSave_FileLoadQueued());
    EXPECT_FALSE(GameSave_ApplyQueued());
}
}  // namespace
