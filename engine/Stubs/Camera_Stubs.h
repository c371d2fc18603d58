#pragma once

#include "Files/Room/Room_Class.h"

// What cameras and views need of rooms, instances and scripts.
// TODO(issue 9): the room's view records and the script registry take these over.

// One of the room's 8 views as the view_* built-ins see it: the running room's view record.
using TViewSlot = TRoomView;
// Views 0..7 of the running room (of a spare set while no room runs); null outside.
TViewSlot* View_Get(int index);
// The position of a followed target: an object index below 100000 (its first live instance)
// or an instance id; false when there is none.
bool Camera_FindTarget(int target, float& x, float& y);
// The current room's size; false without a room.
bool Camera_RoomSize(int& width, int& height);
// The camera id of view i of the current room, -1 when none.
int Camera_RoomViewCamera(int view);
// Runs a script for a camera (the camera id is the current context); nothing without a way to.
void Camera_RunScript(int script, int cameraId);
