/*
 * Keeps keyboard, mouse, typed-text and touch state in two copies: a window copy that events write
 * as they arrive, and a frame copy that the per-step queries read. IO_StartFrame joins them once
 * per step: it clears the frame copy's one-step flags, then either reads a playback record or
 * latches the window copy and clears the one-step flags there. Held state is copied over again at
 * each latch, so a change to the keyboard or to device 0 has to reach the window copy to last
 * beyond the step. Of the mouse devices, the latch moves device 0 alone.
 */
#include "Files/IO/IO_Input.h"

#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics/Graphics_WindowM.h"
#include "Files/IO/Gamepad_Slots.h"
#include "Files/IO/IO_State.h"
#include "Files/Room/Room_Class.h"
#include "Files/Support/Support_UTF8.h"
#include "os/Window.h"

#include <cstring>

namespace {
TInputState IOMain_state;
// Mouse events write here while a step runs; the frame touches are a snapshot, so late events do
// not disturb the step in progress.
TTouchPoint IOMain_windowTouches[kTouchPoints];
TTouchPoint IOMain_frameTouches[kTouchPoints];
// Room for 1,024 code points of up to four bytes and the terminator.
char IOMain_textBuffer[kInputTextMax * 4 + 1];

bool IOMain_Key(int key)
{
    return key >= 0 && key < kInputKeys;
}
bool IOMain_Device(int device)
{
    return device >= 0 && device < kInputDevices;
}
bool IOMain_Button(int button)
{
    return button >= 1 && button <= 3;
}
// Buttons count from 1: button 2 of device 1 is slot 1 * 3 + 2 - 1 = 4. Nothing is checked here,
// so callers must have tested both arguments.
int IOMain_Slot(int button, int device)
{
    return device * 3 + button - 1;
}

// The pattern keyboard_check and its twins share over one of the three key arrays.
bool IOMain_KeyPattern(const uint8_t* flags, int key)
{
    // Key 0 is the exact opposite of key 1. On the pressed array it is therefore true in a step
    // where no key went down, even if one is still held.
    if (key == 0 || key == 1) {
        bool any = false;
        for (int k = 0; k < kInputKeys && !any; ++k) any = flags[k] != 0;
        return key == 0 ? !any : any;
    }
    return key >= 2 && key < kInputKeys && flags[key] != 0;
}

bool IOMain_ButtonPattern(const uint8_t* flags, int button, int device)
{
    // A bad device gives false even for button 0, so "no button" is not reported for a device that
    // does not exist.
    if (!IOMain_Device(device)) return false;
    const uint8_t* d = flags + device * 3;
    const bool any = d[0] || d[1] || d[2];
    if (button == 0) return !any;
    if (button == -1) return any;
    return IOMain_Button(button) && d[button - 1] != 0;
}

void IOMain_ClearKeyFlags(TInputCopy& c, int key)
{
    c.keyDown[key] = c.keyPressed[key] = c.keyReleased[key] = 0;
}

// Resets the wheel and the current and last button numbers along with the flags, which
// IO_ClearMouseButton leaves alone.
void IOMain_ClearButtons(TInputCopy& c, int device)
{
    for (int b = 1; b <= 3; ++b) {
        const int i = IOMain_Slot(b, device);
        c.mouseDown[i] = c.mousePressed[i] = c.mouseReleased[i] = 0;
    }
    c.wheelUp[device] = c.wheelDown[device] = 0;
    c.button[device] = c.lastButton[device] = 0;
}

// With setFlags false the point moves but keeps its pressed state, which lets the latch make it
// follow the cursor between press and release.
void IOMain_Touch0(int x, int y, uint32_t flags, bool setFlags)
{
    TTouchPoint& t = IOMain_windowTouches[0];
    t.x = x;
    t.y = y;
    t.stamp = 0;
    if (setFlags) t.flags = flags;
}

// Left and right Shift are polled rather than taken from key messages, without the key map.
void IOMain_PollShift(TInputState& s)
{
    for (int i = 0; i < 2; ++i) {
        const int k = 160 + i;
        if (s.shiftHeld[i]) {
            s.window.keyDown[k] = 1;
            s.window.keyReleased[k] = 0;
            // The frame's keyDown still holds the previous step, because the latch copies it after
            // this call. A newly held Shift finds 0 there and counts as pressed; one step later it
            // finds 1 and does not.
            s.window.keyPressed[k] = s.frame.keyDown[k] ? 0 : 1;
        } else {
            s.window.keyDown[k] = 0;
            s.window.keyPressed[k] = 0;
            s.window.keyReleased[k] = s.frame.keyDown[k] ? 1 : 0;
        }
    }
}

void IOMain_LatchWindowInput()
{
    TInputState& s = IOMain_state;
    TInputCopy &w = s.window, &f = s.frame;
    // Input that reached the window before the first step is dropped.
    if (!s.latchedOnce) {
        s.latchedOnce = true;
        // Taking the frame copy over the window copy discards the early events. The cursor
        // position and the Shift state lie outside both copies and survive.
        w = f;
        for (int d = 1; d < kInputDevices; ++d) IOMain_ClearButtons(w, d);
    }
    // Where the cursor is on the display is a question to the display server: only a
    // recording keeps it each frame (display_mouse_get_x and _y ask when called).
    if (IWindow* window = Window_Get(); window && IO_IsRecording())
        window->GetCursorScreenPosition(s.cursorScreenX, s.cursorScreenY);
    // Cursor moves since the last step become visible to the queries here, so the position stays
    // constant within a step.
    s.mouseX[0] = s.recordedMouseX = s.windowMouseX;
    s.mouseY[0] = s.recordedMouseY = s.windowMouseY;
    IOMain_Touch0(s.windowMouseX, s.windowMouseY, 0, false);
    IOMain_PollShift(s);

    f.lastChar = w.lastChar;
    std::memcpy(f.text, w.text, sizeof f.text);
    f.lastKey = w.lastKey;
    f.currentKey = w.currentKey;
    std::memcpy(f.keyDown, w.keyDown, sizeof f.keyDown);
    // One-step flags are added, not copied: IO_StartFrame has already cleared the frame's, so what
    // is set now are the events since the last latch.
    for (int k = 0; k < kInputKeys; ++k) {
        if (w.keyPressed[k]) f.keyPressed[k] = 1;
        if (w.keyReleased[k]) f.keyReleased[k] = 1;
    }
    f.lastButton[0] = w.lastButton[0];
    f.button[0] = w.button[0];
    for (int i = 0; i < 3; ++i) {
        f.mouseDown[i] = w.mouseDown[i];
        if (w.mousePressed[i]) f.mousePressed[i] = 1;
        if (w.mouseReleased[i]) f.mouseReleased[i] = 1;
    }
    f.wheelUp[0] = w.wheelUp[0];
    f.wheelDown[0] = w.wheelDown[0];

    // The events are in the frame copy now, and clearing them here makes them show for one step.
    // The held arrays stay, since a key that sends no new event must still read as down.
    std::memset(w.keyPressed, 0, sizeof w.keyPressed);
    std::memset(w.keyReleased, 0, sizeof w.keyReleased);
    for (int i = 0; i < 3; ++i) w.mousePressed[i] = w.mouseReleased[i] = 0;
    w.wheelUp[0] = w.wheelDown[0] = 0;
}
}  // namespace

// Hands out the live state, not a copy, so a write through the reference takes effect at once.
TInputState& IO_State()
{
    return IOMain_state;
}
TTouchPoint* IO_WindowTouches()
{
    return IOMain_windowTouches;
}
TTouchPoint* IO_FrameTouches()
{
    return IOMain_frameTouches;
}

int IO_MapKey(int key)
{
    return IOMain_Key(key) ? IOMain_state.keyMap[key] : key;
}
void IO_SetKeyMap(int key, int value)
{
    if (IOMain_Key(key)) IOMain_state.keyMap[key] = value;
}
void IO_ResetKeyMap()
{
    for (int k = 0; k < kInputKeys; ++k) IOMain_state.keyMap[k] = k;
}

void IO_KeyDown(int key, bool repeat)
{
    const int k = IO_MapKey(key);
    // Tested after mapping, because a map entry may hold a value outside the key range; such an
    // entry mutes the key.
    if (!IOMain_Key(k)) return;
    TInputState& s = IOMain_state;
    s.previousKey = s.window.currentKey;
    s.window.lastKey = s.window.currentKey = k;
    // A press needs a key that was up and an event that is not a repeat. A repeat still marks the
    // key as down and makes it the current key.
    if (!s.window.keyDown[k] && !repeat) s.window.keyPressed[k] = 1;
    s.window.keyDown[k] = 1;
}

void IO_KeyUp(int key)
{
    const int k = IO_MapKey(key);
    if (!IOMain_Key(k)) return;
    TInputState& s = IOMain_state;
    // With 65 held and 66 pressed after it, releasing 66 makes 65 current again. If 65 went up
    // first it is no longer down, and the current key becomes 0. A single earlier key is
    // remembered.
    if (s.window.currentKey == k) {
        const int p = s.previousKey;
        s.window.currentKey = IOMain_Key(p) && p != k && s.window.keyDown[p] ? p : 0;
    }
    // keyPressed is left set, so a key tapped between two steps reports both its press and its
    // release while reading as not down.
    s.window.keyDown[k] = 0;
    s.window.keyReleased[k] = 1;  // even when it was not down
}

void IO_CharTyped(uint32_t code)
{
    TInputState& s = IOMain_state;
    uint32_t* text = s.window.text;
    s.window.lastChar = int32_t(code);
    // A full text starts over from its last character.
    if (s.textLength >= kInputTextMax - 1) {
        text[0] = s.textLength > 0 ? text[s.textLength - 1] : 0;
        s.textLength = 1;
    }
    // Backspace (8) takes off the last code point. Other codes below 32 leave the text alone,
    // though they have already become lastChar.
    if (code == 8 && s.textLength > 0) {
        --s.textLength;
    } else if (code >= 32) {
        text[s.textLength++] = code;
    }
    text[s.textLength] = 0;
}

void IO_MouseDown(int button, int x, int y)
{
    if (!IOMain_Button(button)) return;
    TInputCopy& w = IOMain_state.window;
    w.button[0] = w.lastButton[0] = button;
    const int i = IOMain_Slot(button, 0);
    // A second down event for a button already held raises no new press.
    if (!w.mouseDown[i]) w.mousePressed[i] = 1;
    w.mouseDown[i] = 1;
    if (button == 1) IOMain_Touch0(x, y, 0x80000003u, true);
}

void IO_MouseUp(int button, int x, int y)
{
    if (!IOMain_Button(button)) return;
    TInputCopy& w = IOMain_state.window;
    w.button[0] = 0;
    const int i = IOMain_Slot(button, 0);
    // Unlike a key, a button loses a press that was not yet latched: a click that starts and ends
    // between two steps reports its release alone.
    w.mouseDown[i] = w.mousePressed[i] = 0;
    w.mouseReleased[i] = 1;
    if (button == 1) IOMain_Touch0(x, y, 0, true);
}

void IO_MouseMove(int x, int y)
{
    IOMain_state.windowMouseX = x;
    IOMain_state.windowMouseY = y;
}

void IO_WheelUp()
{
    IOMain_state.window.wheelUp[0] = 1;
}
void IO_WheelDown()
{
    IOMain_state.window.wheelDown[0] = 1;
}

void IO_SetShiftHeld(bool left, bool right)
{
    IOMain_state.shiftHeld[0] = left;
    IOMain_state.shiftHeld[1] = right;
}

void IO_StartFrame()
{
    TInputState& s = IOMain_state;
    // Copied before the latch moves point 0 to the cursor, so that move reaches the frame touches
    // one step later.
    std::memcpy(IOMain_frameTouches, IOMain_windowTouches, sizeof IOMain_frameTouches);
    std::memset(s.frame.keyPressed, 0, sizeof s.frame.keyPressed);
    std::memset(s.frame.keyReleased, 0, sizeof s.frame.keyReleased);
    std::memset(s.frame.mousePressed, 0, sizeof s.frame.mousePressed);
    std::memset(s.frame.mouseReleased, 0, sizeof s.frame.mouseReleased);
    std::memset(s.frame.wheelUp, 0, sizeof s.frame.wheelUp);
    std::memset(s.frame.wheelDown, 0, sizeof s.frame.wheelDown);
    // Playback supplies the step's input by itself; the window copy, gamepads and virtual buttons
    // are passed over.
    if (IO_IsPlayingBack()) {
        IO_PlaybackReadFrame();
        return;
    }
    IOMain_LatchWindowInput();
    IO_PollGamepads();
    IO_MapTouchesToVirtualButtons();
    // Comes last, so what the virtual buttons add to the step is in place when the record is
    // written.
    if (IO_IsRecording()) IO_RecordWriteFrame();
}

bool IO_KeyIsDown(int key)
{
    return IOMain_Key(key) && IOMain_state.frame.keyDown[key];
}
bool IO_KeyIsPressed(int key)
{
    return IOMain_Key(key) && IOMain_state.frame.keyPressed[key];
}
bool IO_KeyIsReleased(int key)
{
    return IOMain_Key(key) && IOMain_state.frame.keyReleased[key];
}

bool IO_ButtonDown(int button, int device)
{
    return IOMain_Button(button) && IOMain_Device(device) &&
           IOMain_state.frame.mouseDown[IOMain_Slot(button, device)];
}
bool IO_ButtonPressed(int button, int device)
{
    return IOMain_Button(button) && IOMain_Device(device) &&
           IOMain_state.frame.mousePressed[IOMain_Slot(button, device)];
}
bool IO_ButtonReleased(int button, int device)
{
    return IOMain_Button(button) && IOMain_Device(device) &&
           IOMain_state.frame.mouseReleased[IOMain_Slot(button, device)];
}
bool IO_MouseWheelUp(int device)
{
    return IOMain_Device(device) && IOMain_state.frame.wheelUp[device];
}
bool IO_MouseWheelDown(int device)
{
    return IOMain_Device(device) && IOMain_state.frame.wheelDown[device];
}

bool IO_KeyboardCheck(int key)
{
    return IOMain_KeyPattern(IOMain_state.frame.keyDown, key);
}
bool IO_KeyboardCheckPressed(int key)
{
    return IOMain_KeyPattern(IOMain_state.frame.keyPressed, key);
}
bool IO_KeyboardCheckReleased(int key)
{
    return IOMain_KeyPattern(IOMain_state.frame.keyReleased, key);
}
// Asks the window directly, bypassing the frame copy and the key map, so the answer can change
// within a step. Without a window it is false.
bool IO_KeyboardCheckDirect(int key)
{
    IWindow* window = Window_Get();
    return window && IOMain_Key(key) && window->IsKeyDownNow(key);
}
bool IO_CheckMouseButton(int button, int device)
{
    return IOMain_ButtonPattern(IOMain_state.frame.mouseDown, button, device);
}
bool IO_CheckMouseButtonPressed(int button, int device)
{
    return IOMain_ButtonPattern(IOMain_state.frame.mousePressed, button, device);
}
bool IO_CheckMouseButtonReleased(int button, int device)
{
    return IOMain_ButtonPattern(IOMain_state.frame.mouseReleased, button, device);
}

int IO_GetCurrentKey()
{
    return IOMain_state.frame.currentKey;
}
// Changes the frame copy alone, so the value holds until the next latch brings in the window
// side's key.
void IO_SetCurrentKey(int key)
{
    if (IOMain_Key(key)) IOMain_state.frame.currentKey = key;
}
int IO_GetLastKey()
{
    return IOMain_state.frame.lastKey;
}
void IO_SetLastKey(int key)
{
    IOMain_state.frame.lastKey = IOMain_state.window.lastKey = key;
    IOMain_state.window.currentKey = 0;
}
int IO_GetLastChar()
{
    return IOMain_state.frame.lastChar;
}
void IO_SetLastChar(int byte)
{
    // The low byte is taken as signed: 65 stays 65, but 200 is stored as -56.
    IOMain_state.frame.lastChar = IOMain_state.window.lastChar = int32_t(int8_t(byte & 0xFF));
}

const char* IO_GetKeyboardString()
{
    char* out = IOMain_textBuffer;
    for (const uint32_t* p = IOMain_state.frame.text; *p; ++p) {
        // The buffer allows four bytes per code point, so a longer encoding ends the text here
        // instead of overrunning it.
        if (UTF8_EncodedLength(*p) > 4) break;
        UTF8_EncodeChar(&out, *p);
    }
    *out = 0;
    return IOMain_textBuffer;
}

void IO_SetKeyboardString(const char* text)
{
    TInputState& s = IOMain_state;
    int n = 0;
    if (text) {
        while (*text && n < kInputTextMax) s.frame.text[n++] = UTF8_DecodeChar(&text);
    }
    s.frame.text[n] = 0;
    // The typing position has to follow the new text, or the next character would land at the old
    // end. The window copy gets the text too, because the latch copies it back from there.
    s.textLength = n;
    std::memcpy(s.window.text, s.frame.text, sizeof s.window.text);
}

int IO_GetMouseButton(int device)
{
    return IOMain_Device(device) ? IOMain_state.frame.button[device] : 0;
}
int IO_GetMouseLastButton(int device)
{
    return IOMain_Device(device) ? IOMain_state.frame.lastButton[device] : 0;
}
// For device 0 this lasts until the next latch; the latch does not touch the other devices.
void IO_SetMouseButton(int button, int device)
{
    if (IOMain_Device(device) && IOMain_Button(button)) IOMain_state.frame.button[device] = button;
}
void IO_SetMouseLastButton(int button, int device)
{
    if (IOMain_Device(device) && IOMain_Button(button)) IOMain_state.frame.lastButton[device] = button;
}

// Clearing the frame copy alone would last one step, as the latch brings keyDown back from the
// window side. The two Shift keys are polled and return at the next latch if still held.
void IO_ClearKey(int key)
{
    if (!IOMain_Key(key)) return;
    IOMain_ClearKeyFlags(IOMain_state.frame, key);
    IOMain_ClearKeyFlags(IOMain_state.window, key);
}

void IO_ClearKeyboard()
{
    for (TInputCopy* c : {&IOMain_state.frame, &IOMain_state.window}) {
        for (int k = 0; k < kInputKeys; ++k) IOMain_ClearKeyFlags(*c, k);
        c->currentKey = c->lastKey = c->lastChar = 0;
    }
}

void IO_ClearMouseButton(int button, int device)
{
    if (!IOMain_Button(button) || !IOMain_Device(device)) return;
    const int i = IOMain_Slot(button, device);
    TInputCopy& f = IOMain_state.frame;
    f.mouseDown[i] = f.mousePressed[i] = f.mouseReleased[i] = 0;
    // Devices 1 to 9 are not latched, so for them the frame copy is enough.
    if (device == 0) {
        TInputCopy& w = IOMain_state.window;
        w.mouseDown[i] = w.mousePressed[i] = w.mouseReleased[i] = 0;
    }
}

void IO_ClearMouseDevice(int device)
{
    if (!IOMain_Device(device)) return;
    IOMain_ClearButtons(IOMain_state.frame, device);
    if (device == 0) IOMain_ClearButtons(IOMain_state.window, 0);
}

void IO_ClearInput()
{
    TInputState& s = IOMain_state;
    s.frame.text[0] = 0;
    // Goes to 0 together with the terminator, so typing starts again at the front.
    s.textLength = 0;
    std::memcpy(s.window.text, s.frame.text, sizeof s.window.text);
    IO_ClearKeyboard();
    IOMain_ClearButtons(s.frame, 0);
    IOMain_ClearButtons(s.window, 0);
}

int Window_GetMouseWindowX()
{
    return IOMain_state.mouseX[0];
}
int Window_GetMouseWindowY()
{
    return IOMain_state.mouseY[0];
}

// The conversion takes both coordinates although one is returned. With no current room the client
// pixel position comes back unconverted.
double Window_GetMouseX(int device)
{
    if (!IOMain_Device(device)) return 0;
    const int x = IOMain_state.mouseX[device], y = IOMain_state.mouseY[device];
    if (!Room_Current()) return x;
    int rx = 0, ry = 0;
    Window_ToRoomCoords(x, y, rx, ry);
    return rx;
}

double Window_GetMouseY(int device)
{
    if (!IOMain_Device(device)) return 0;
    const int x = IOMain_state.mouseX[device], y = IOMain_state.mouseY[device];
    if (!Room_Current()) return y;
    int rx = 0, ry = 0;
    Window_ToRoomCoords(x, y, rx, ry);
    return ry;
}

void IO_Init()
{
    std::memset(IOMain_frameTouches, 0, sizeof IOMain_frameTouches);
    IO_ClearInput();
    // Set separately because IO_ClearInput leaves the key map alone; from here each key stands for
    // itself.
    IO_ResetKeyMap();
    IO_OpenRecordFile();
    IO_CreateVirtualButtons();
}

void IO_End()
{
    Gamepad_Shutdown();
    IO_CloseRecordFile();
    IO_FreeVirtualButtons();
}
