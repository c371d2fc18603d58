#pragma once

#include <cstdint>

// Keyboard, mouse and typed-text input. The window side collects what the event pump
// delivers; once per step IO_StartFrame moves it into the frame copy (or reads the frame copy
// from the playback file), and every query below reads the frame copy. Keys are virtual-key
// codes 0..255, mouse buttons 1 left, 2 right, 3 middle, devices 0..9 (only device 0 is ever
// driven by the mouse). Out-of-range keys, buttons and devices read as false or 0 and are
// ignored by setters. Main thread only.

// The mouse position of the device in room coordinates (0 for a device above 9).
double Window_GetMouseX(int device);
double Window_GetMouseY(int device);
// The current and the last pressed button (1 left, 2 right, 3 middle, 0 none); 0 for a
// device above 9. The setters keep only 1, 2 and 3.
int IO_GetMouseButton(int device);
int IO_GetMouseLastButton(int device);
void IO_SetMouseButton(int button, int device);
void IO_SetMouseLastButton(int button, int device);
// The key held now; the setter keeps only codes below 256.
int IO_GetCurrentKey();
void IO_SetCurrentKey(int key);
// The setter writes both copies and makes the current key read 0 from the next step.
int IO_GetLastKey();
void IO_SetLastKey(int key);
// The code point of the last character typed; the setter stores one signed byte.
int IO_GetLastChar();
void IO_SetLastChar(int byte);
// The typed text (at most 1024 code points) as UTF-8, in a buffer the next call overwrites;
// the setter keeps the first 1024 code points, and null or "" empties it.
const char* IO_GetKeyboardString();
void IO_SetKeyboardString(const char* text);

// Window side, as the event pump delivers it. The key map is applied to keys here.
void IO_KeyDown(int key, bool repeat);
void IO_KeyUp(int key);
void IO_CharTyped(uint32_t code);
void IO_MouseDown(int button, int x, int y);
void IO_MouseUp(int button, int x, int y);
void IO_MouseMove(int x, int y);
void IO_WheelUp();
void IO_WheelDown();
// Left and right Shift (160, 161) are polled at each step's latch: the pump records here
// whether each is held.
void IO_SetShiftHeld(bool left, bool right);

// The frame step's input update: clears the per-step flags, then latches the window side (or
// reads one playback record), maps touches onto virtual buttons and writes the record.
void IO_StartFrame();

bool IO_KeyIsDown(int key);
bool IO_KeyIsPressed(int key);
bool IO_KeyIsReleased(int key);
bool IO_ButtonDown(int button, int device);
bool IO_ButtonPressed(int button, int device);
bool IO_ButtonReleased(int button, int device);
bool IO_MouseWheelUp(int device);
bool IO_MouseWheelDown(int device);
// The key map: codes above 255 pass unchanged; the setter ignores them.
int IO_MapKey(int key);
void IO_SetKeyMap(int key, int value);
void IO_ResetKeyMap();

// keyboard_check and its pressed and released twins: 0 "no key", 1 "any key", 2..255 one key.
bool IO_KeyboardCheck(int key);
bool IO_KeyboardCheckPressed(int key);
bool IO_KeyboardCheckReleased(int key);
// keyboard_check_direct for compiled code: whether the system reports the key held now.
bool IO_KeyboardCheckDirect(int key);
// mouse_check_button and its twins: 0 "no button", -1 "any button", 1..3 one button.
bool IO_CheckMouseButton(int button, int device);
bool IO_CheckMouseButtonPressed(int button, int device);
bool IO_CheckMouseButtonReleased(int button, int device);

// keyboard_clear: the three flags of one key in both copies.
void IO_ClearKey(int key);
void IO_ClearKeyboard();
// mouse_clear: one button of one device (device 0 also on the window side).
void IO_ClearMouseButton(int button, int device);
void IO_ClearMouseDevice(int device);
// io_clear: the typed text, the keyboard and device 0's buttons and wheel; devices 1..9 stay.
void IO_ClearInput();

// The mouse position of device 0 in client pixels (frame copy).
int Window_GetMouseWindowX();
int Window_GetMouseWindowY();

// Start-up ("IO Init"): clears everything, opens the record or playback file named on the
// command line and makes the virtual-button table. IO_End closes the file and frees the table.
void IO_Init();
void IO_End();

// One touch point: the mouse's left button drives point 0.
struct TTouchPoint
{
    uint32_t flags = 0;  // 0x80000003 while pressed; bit 31: not yet seen by the virtual buttons
    int32_t x = 0, y = 0;
    uint32_t reserved = 0, stamp = 0;
};
constexpr int kTouchPoints = 128;
// The step's copy of the touch block, taken at the start of IO_StartFrame.
TTouchPoint* IO_FrameTouches();
