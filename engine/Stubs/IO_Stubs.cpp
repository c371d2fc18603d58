/*
 * Keeps mouse and keyboard state in one static record. Mouse events update the window position and
 * the releasing flags as they arrive, and IO_StartFrame copies both into the frame's values, which
 * the position and release queries read, so those answers hold still during a frame. Button and
 * key values skip that step and are visible at once.
 */
#include "Files/IO/IO_Input.h"

#include <string>

// TODO(the window-and-input issue): the input layer keeps this state and fills it from the
// devices; these keep what game code writes, with the same rules.
namespace {
struct TIOStubState
{
    int button[10] = {};
    int lastButton[10] = {};
    int currentKey = 0, lastKey = 0, lastChar = 0;
    std::string typed;
    int windowX = 0, windowY = 0;  // the window's last mouse position
    bool releasing[4] = {};        // released since the last frame
    int frameX = 0, frameY = 0;    // the frame's copies
    bool released[4] = {};
};
TIOStubState IOStubs_state;
bool IOStubs_ValidDevice(int device)
{
    return device >= 0 && device <= 9;
}
}  // namespace

void IO_MouseDown(int button, int x, int y)
{
    IOStubs_state.windowX = x;
    IOStubs_state.windowY = y;
    IO_SetMouseButton(button, 0);
    IO_SetMouseLastButton(button, 0);
}
void IO_MouseUp(int button, int x, int y)
{
    IOStubs_state.windowX = x;
    IOStubs_state.windowY = y;
    if (button < 1 || button > 3) return;
    // Any valid release sets device 0 to no button, whichever button it held; the last button is
    // kept.
    IOStubs_state.button[0] = 0;
    IOStubs_state.releasing[button] = true;
}
void IO_StartFrame()
{
    TIOStubState& s = IOStubs_state;
    s.frameX = s.windowX;
    s.frameY = s.windowY;
    for (int b = 0; b < 4; ++b) {
        // Hands each release to exactly one frame: button 1 let up between frames reads true after
        // the next IO_StartFrame and false after the one following, unless it is released again.
        s.released[b] = s.releasing[b];
        s.releasing[b] = false;
    }
}
bool IO_ButtonReleased(int button, int device)
{
    return device == 0 && button >= 1 && button <= 3 && IOStubs_state.released[button];
}
int Window_GetMouseWindowX()
{
    return IOStubs_state.frameX;
}
int Window_GetMouseWindowY()
{
    return IOStubs_state.frameY;
}
double Window_GetMouseX(int)
{
    return 0;
}
double Window_GetMouseY(int)
{
    return 0;
}
int IO_GetMouseButton(int device)
{
    return IOStubs_ValidDevice(device) ? IOStubs_state.button[device] : 0;
}
int IO_GetMouseLastButton(int device)
{
    return IOStubs_ValidDevice(device) ? IOStubs_state.lastButton[device] : 0;
}
void IO_SetMouseButton(int button, int device)
{
    // Only 1 to 3 are stored, so a 0 passed here does not clear the button.
    if (IOStubs_ValidDevice(device) && button >= 1 && button <= 3) IOStubs_state.button[device] = button;
}
void IO_SetMouseLastButton(int button, int device)
{
    if (IOStubs_ValidDevice(device) && button >= 1 && button <= 3) IOStubs_state.lastButton[device] = button;
}
int IO_GetCurrentKey()
{
    return IOStubs_state.currentKey;
}
void IO_SetCurrentKey(int key)
{
    if (key < 256) IOStubs_state.currentKey = key;
}
int IO_GetLastKey()
{
    return IOStubs_state.lastKey;
}
void IO_SetLastKey(int key)
{
    IOStubs_state.lastKey = key;
}
int IO_GetLastChar()
{
    return IOStubs_state.lastChar;
}
void IO_SetLastChar(int byte)
{
    // Only the low byte is kept: 0x141 is stored as 0x41.
    IOStubs_state.lastChar = byte & 0xFF;
}
const char* IO_GetKeyboardString()
{
    // The pointer is into the stored string, so it holds only until the next IO_SetKeyboardString.
    return IOStubs_state.typed.c_str();
}
void IO_SetKeyboardString(const char* text)
{
    IOStubs_state.typed.clear();
    if (!text) return;
    // At most 1024 code points; a continuation byte never starts a code point.
    int points = 0;
    for (const char* p = text; *p; ++p) {
        const bool starts = (static_cast<unsigned char>(*p) & 0xC0) != 0x80;
        // The limit is tested only at a first byte, so the 1024th code point keeps all its
        // continuation bytes.
        if (starts && ++points > 1024) break;
        IOStubs_state.typed.push_back(*p);
    }
}
