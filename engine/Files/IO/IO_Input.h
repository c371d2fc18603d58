#pragma once

#include <cstdint>

// The mouse and keyboard state that game code reads and writes through the built-in
// variables. Devices are 0 to 9; main thread only.

// The mouse position of the device in room coordinates.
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
int IO_GetLastKey();
void IO_SetLastKey(int key);
// The code point of the last character typed; the setter stores one byte.
int IO_GetLastChar();
void IO_SetLastChar(int byte);
// The typed text (at most 1024 code points) as UTF-8; the setter keeps the first 1024 code
// points, and null or "" empties it.
const char* IO_GetKeyboardString();
void IO_SetKeyboardString(const char* text);

// Mouse input as the window reports it: a button (1 left, 2 right, 3 middle) of device 0
// pressed or released at client position (x, y). IO_StartFrame takes what came since the
// last frame into the frame's state, which the queries below read.
void IO_MouseDown(int button, int x, int y);
void IO_MouseUp(int button, int x, int y);
void IO_StartFrame();
// Whether the button (1 to 3) of the device (0 to 9) was released before this frame; false
// outside those ranges.
bool IO_ButtonReleased(int button, int device);
// The mouse position of device 0 in client pixels.
int Window_GetMouseWindowX();
int Window_GetMouseWindowY();
