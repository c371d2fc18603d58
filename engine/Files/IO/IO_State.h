#pragma once

#include "Files/IO/IO_Input.h"

#include <cstdint>

// The input state's two copies, for the input layer's own files (record, playback, virtual
// buttons). Everyone else goes through IO_Input.h.

constexpr int kInputKeys = 256, kInputDevices = 10, kInputTextMax = 1024;

struct TInputCopy
{
    int32_t lastChar = 0;
    uint32_t text[kInputTextMax + 1] = {};  // zero-terminated code points
    int32_t lastKey = 0, currentKey = 0;
    uint8_t keyDown[kInputKeys] = {}, keyReleased[kInputKeys] = {}, keyPressed[kInputKeys] = {};
    int32_t lastButton[kInputDevices] = {}, button[kInputDevices] = {};
    // Index device * 3 + button - 1.
    uint8_t mouseDown[kInputDevices * 3] = {}, mouseReleased[kInputDevices * 3] = {},
                                      mousePressed[kInputDevices * 3] = {};
    uint8_t wheelUp[kInputDevices] = {}, wheelDown[kInputDevices] = {};
};

struct TInputState
{
    TInputState()
    {
        for (int k = 0; k < kInputKeys; ++k) keyMap[k] = k;  // identity before start-up too
    }
    TInputCopy frame, window;  // the window side uses device 0 only
    int32_t previousKey = 0;   // window side: repairs the current key on a release
    int32_t textLength = 0;    // one length for both copies
    int32_t mouseX[kInputDevices] = {}, mouseY[kInputDevices] = {};  // frame, client pixels
    int32_t cursorScreenX = 0, cursorScreenY = 0;                    // recorded
    int32_t recordedMouseX = 0, recordedMouseY = 0;
    int32_t windowMouseX = 0, windowMouseY = 0;  // last position the pump delivered
    int32_t keyMap[kInputKeys] = {};
    bool shiftHeld[2] = {};
    bool latchedOnce = false;
};
TInputState& IO_State();
TTouchPoint* IO_WindowTouches();

// Record and playback (IO_Record.cpp): the record format is 5,086 bytes per step.
constexpr int kInputRecordSize = 5086;
bool IO_IsPlayingBack();
bool IO_IsRecording();
void IO_OpenRecordFile();
void IO_CloseRecordFile();
void IO_PlaybackReadFrame();
void IO_RecordWriteFrame();
// The record of one frame copy in the file's byte layout, and back.
void IO_EncodeRecord(const TInputState& state, uint8_t out[kInputRecordSize]);
void IO_DecodeRecord(const uint8_t in[kInputRecordSize], TInputState& state);

// Virtual buttons (IO_VirtualButtons.cpp).
void IO_CreateVirtualButtons();
void IO_FreeVirtualButtons();
void IO_MapTouchesToVirtualButtons();
