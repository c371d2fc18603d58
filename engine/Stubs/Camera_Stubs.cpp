/*
 * Answers what cameras ask about rooms and instances by looking up the running room, objects and
 * instances at each call. When something is missing the lookups answer null, false or -1, and
 * output parameters are left untouched.
 */
#include "Stubs/Camera_Stubs.h"

#include "Files/Code/Code_Value.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Script/Script_Main.h"

// TODO(issue 9): the room's views and the camera manager's script instance.
TViewSlot* View_Get(int index)
{
    static TViewSlot spare[kRoomViews];
    if (index < 0 || index >= kRoomViews) return nullptr;
    CRoom* room = Room_Current();
    return room ? &room->m_views[index] : &spare[index];
}

bool Camera_FindTarget(int target, float& x, float& y)
{
    if (target < 0) return false;
    CInstance* found = nullptr;
    if (target < kInstanceFirstId) {
        const CObject* object = Object_Find(target);
        if (!object) return false;
        // Inactive instances are passed over, so the target is the first active one in list order;
        // if there is none, found stays null.
        for (CInstance* instance : object->m_instances)
            if (instance->IsActive()) {
                found = instance;
                break;
            }
    } else {
        found = Instance_FindById(target);
        if (found && !found->IsActive()) found = nullptr;
    }
    if (!found) return false;
    x = found->m_x;
    y = found->m_y;
    return true;
}

bool Camera_RoomSize(int& width, int& height)
{
    const CRoom* room = Room_Current();
    if (!room) return false;
    width = room->m_width;
    height = room->m_height;
    return true;
}

int Camera_RoomViewCamera(int view)
{
    const CRoom* room = Room_Current();
    return room && view >= 0 && view < kRoomViews ? room->m_views[view].camera : -1;
}

void Camera_RunScript(int script, int)
{
    // The dummy instance stands in as both of the script's instances, as a camera has none of its
    // own. The result goes into a local holder that is not read.
    CInstance* self = Instance_DummyInstance();
    if (!self) return;
    CValueHolder result;
    Script_Perform(script, self, self, 0, result.Get(), nullptr);
}
