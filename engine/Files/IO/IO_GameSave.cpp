#include "Files/IO/IO_GameSave.h"

#include "Files/Base/Console.h"
#include "Files/Buffer/Buffer_Typed.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Collision/Collision_Tree.h"
#include "Files/Graphics/Graphics_Camera.h"
#include "Files/IO/IO_RoomRecord.h"
#include "Files/Object/Object_Class.h"
#include "Files/Room/Room_Class.h"

#include <unordered_set>

namespace {
std::unique_ptr<IBuffer> GameSave_queued;

bool GameSave_CheckInstances(const TSavedRoom& room, std::string& why)
{
    std::unordered_set<int32_t> ids;
    for (const auto* list : {&room.active, &room.inactive}) {
        for (const TSavedInstance& i : *list) {
            if (!Object_Find(i.objectIndex)) {
                why = "instance " + std::to_string(i.id) + " is of an unknown object " + std::to_string(i.objectIndex);
                return false;
            }
            if (!ids.insert(i.id).second) {
                why = "instance id " + std::to_string(i.id) + " is saved twice";
                return false;
            }
        }
    }
    return true;
}
}  // namespace

bool GameSave_SaveToBuffer(IBuffer* buffer, std::string& why)
{
    CRoom* room = Room_Current();
    if (!room) {
        why = "no room is running";
        return false;
    }
    Buffer_WriteS32(buffer, Room_CurrentIndex());
    Variable_SaveGlobals(buffer);
    if (!room->SaveToBuffer(buffer)) {
        why = "the room cannot be saved";
        return false;
    }
    g_CM.Serialize(buffer);
    return true;
}

bool GameSave_LoadFromBuffer(IBuffer* buffer, std::string& why)
{
    CRoom* room = Room_Current();
    if (!room) {
        why = "no room is running";
        return false;
    }
    int32_t index = 0;
    TSavedGlobals globals;
    TSavedRoom saved;
    TSavedCameras cameras;
    if (!Buffer_ReadS32(buffer, &index)) {
        why = "the save is empty";
        return false;
    }
    if (index != Room_CurrentIndex()) {
        // TODO(saves issue): the whole saved game (every room, the runner block, the file and
        // the queued load) switches to the saved room through the room flow.
        why = "the save is of room " + std::to_string(index) + ", not the running one";
        return false;
    }
    if (!SaveRecord_ReadGlobals(buffer, globals, why) ||
        !SaveRecord_ReadRoom(buffer, Variable_InstanceVariableCount() != 0, saved, why) ||
        !GameSave_CheckInstances(saved, why) || !CCameraManager::Parse(buffer, cameras, why)) {
        return false;
    }
    if (buffer->Remaining() != 0) {
        why = "bytes follow the end of the save";
        return false;
    }
    SaveRecord_ApplyGlobals(globals);
    SaveRecord_ApplyRoom(*room, saved, true);
    Collision_RebuildTree(true);  // the tree answers for the loaded instances only
    // After the room: the view-camera table is filled from the loaded views.
    g_CM.ApplySaved(cameras);
    return true;
}

void GameSave_QueueLoad(std::unique_ptr<IBuffer> buffer)
{
    GameSave_queued = std::move(buffer);
}

bool GameSave_ApplyQueued()
{
    if (!GameSave_queued) return false;
    const std::unique_ptr<IBuffer> buffer = std::move(GameSave_queued);
    std::string why;
    if (!GameSave_LoadFromBuffer(buffer.get(), why)) {
        g_debugConsole->Output("game_load: %s\n", why.c_str());
        return false;
    }
    return true;
}
