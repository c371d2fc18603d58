#pragma once

// What cameras and views need of rooms and instances.
// TODO(issue 4): the room and instance subsystems replace these.

// One of the room's 8 views as the view_* built-ins see it.
struct TViewSlot
{
    int camera = -1;
    bool visible = false;
    int xport = 0, yport = 0, wport = 640, hport = 480;
    int surface = -1;
    float viewX = 0, viewY = 0, viewWidth = 640, viewHeight = 480;
    float angle = 0;
    int borderX = 32, borderY = 32;
    int speedX = -1, speedY = -1;  // -1: no limit
    int object = -1;               // followed object or instance, -1 none
};
// Views 0..7; null outside.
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
