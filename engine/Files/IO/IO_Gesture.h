#pragma once

#include <cstdint>

// Gestures recognised from the touch devices' press, move and release history: tap, double
// tap, drag start, dragging, drag end, flick, and with two fingers pinch and rotate, fired as
// Gesture events (kind 13) with an event_data map, on the instances under the gesture's point
// and as the global gesture events (64 + type). Thresholds are in inches (at the display's
// density), seconds and degrees. Main thread.

enum TGestureEvent : int32_t {
    kGestureTap = 0,
    kGestureDoubleTap = 1,
    kGestureDragStart = 2,
    kGestureDragging = 3,
    kGestureDragEnd = 4,
    kGestureFlick = 5,
    kGesturePinchStart = 6,
    kGesturePinchIn = 7,
    kGesturePinchOut = 8,
    kGesturePinchEnd = 9,
    kGestureRotateStart = 10,
    kGestureRotating = 11,
    kGestureRotateEnd = 12,
};

struct TGestureSettings
{
    int64_t dragTime = 160000;  // microseconds
    float dragDistance = 0.1f;  // inches
    float flickSpeed = 2.0f;    // inches per second
    int64_t doubleTapTime = 100000;
    float doubleTapDistance = 0.1f;
    float pinchDistance = 0.1f;
    float pinchAngleTowards = 45, pinchAngleAway = 45;  // degrees
    float pinchOppositeAngle = 45;                      // how far from opposite two moving fingers may go
    int64_t rotateTime = 160000;
    float rotateAngle = 5;  // degrees
    bool tapCount = true;
};
TGestureSettings& Gesture_Settings();

// The first thing of the Mouse phase in version-2 projects: samples the devices into the
// touch histories, updates the gestures, fires the events they queued and starts new ones.
// The previous step's event maps go first.
void Gesture_Update();
// Forgets every gesture, touch history and queued event (shutdown, tests) and puts the
// settings back.
void Gesture_Clear();
