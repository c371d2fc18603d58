#include "Stubs/Camera_Stubs.h"

// TODO(issue 4): views live in the room; until rooms exist the 8 views are kept here.
TViewSlot* View_Get(int index)
{
    static TViewSlot views[8];
    return index >= 0 && index < 8 ? &views[index] : nullptr;
}
// TODO(issue 4): instances are not built yet; no target is ever found.
bool Camera_FindTarget(int, float&, float&)
{
    return false;
}
// TODO(issue 4): no room runs yet.
bool Camera_RoomSize(int&, int&)
{
    return false;
}
int Camera_RoomViewCamera(int)
{
    return -1;
}
// TODO(issue 4): scripts run through the script registry once it exists.
void Camera_RunScript(int, int) {}
