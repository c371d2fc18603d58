/*
 * Turns the input state of the current step into keyboard and mouse events. Keys and global
 * buttons go to each handler through Event_SweepFire, while events bound to the pointer first test
 * the instance's collision with the mouse position. Enter and leave need two passes: one records
 * the change of hover in every listening instance, the next fires on those records.
 */
#include "Files/IO/IO_Events.h"

#include "Files/Debug/Profiler.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/IO/IO_Gesture.h"
#include "Files/IO/IO_Input.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Run/Run_Events.h"
#include "Main/Quillborn_Settings.h"

#include <cstdint>

namespace {
constexpr int32_t kIOEvents_MouseEnter = 10, kIOEvents_MouseLeave = 11;

void IOEvents_MouseAt(int32_t subtype, int x, int y)
{
    Event_SweepFire(EVENT_MOUSE, subtype,
                    [x, y](CInstance* i) { return i->CollidePoint(float(x), float(y), true); });
}

void IOEvents_Held(int x, int y)
{
    // A button pressed this step counts as held even if it is already up again, so a quick click
    // still fires. Button 2 gives subtype 1 under the mouse and 51 everywhere.
    bool any = false;
    for (int b = 1; b <= 3; ++b) {
        if (!IO_ButtonDown(b, 0) && !IO_ButtonPressed(b, 0)) continue;
        any = true;
        IOEvents_MouseAt(b - 1, x, y);
        Event_SweepFire(EVENT_MOUSE, 49 + b);
    }
    if (!any) IOEvents_MouseAt(3, x, y);
}

void IOEvents_UpdateHover(int x, int y)
{
    // One dispatch over both lists; an instance listed in both is updated once.
    const int64_t pass = Event_TakeCounter();
    for (int32_t subtype : {kIOEvents_MouseEnter, kIOEvents_MouseLeave})
        Event_Sweep(EVENT_MOUSE, subtype, pass, [&](CInstance* instance) {
            // A second update in the same pass would find old equal to now and wipe the change
            // bits.
            if (instance->m_hoverPass == pass) return;
            instance->m_hoverPass = pass;
            const uint16_t now = instance->CollidePoint(float(x), float(y), true) ? 1 : 2;
            const uint16_t old = instance->m_mouseHover & 3;
            // Low bits: 1 inside, 2 outside; the next two hold what changed. Going from outside to
            // inside gives (2^1)<<2|1 = 13, and 13&5 is 5, so enter fires; staying inside gives 1
            // and fires nothing.
            instance->m_mouseHover = uint16_t(((old ^ now) << 2) | now);
        });
}
}  // namespace

void Event_Keyboard()
{
    bool held = false, pressedAny = false, releasedAny = false;
    for (int k = 8; k < 256; ++k) {
        if (IO_KeyIsDown(k) || IO_KeyIsPressed(k)) {
            Event_SweepFire(EVENT_KEYBOARD, k);
            held = true;
            if (IO_KeyIsPressed(k)) {
                Event_SweepFire(EVENT_KEYPRESS, k);
                pressedAny = true;
            }
        }
        if (IO_KeyIsReleased(k)) {
            Event_SweepFire(EVENT_KEYRELEASE, k);
            releasedAny = true;
        }
    }
    Event_SweepFire(EVENT_KEYBOARD, held ? 1 : 0);
    Event_SweepFire(EVENT_KEYPRESS, pressedAny ? 1 : 0);
    Event_SweepFire(EVENT_KEYRELEASE, releasedAny ? 1 : 0);
}

void Event_Mouse()
{
    CProfileSection section(kPhaseHandleMouse);
    // Gestures are updated even while the window is hidden.
    if (g_loader.version2) Gesture_Update();
    if (!Window_GetVisible()) return;
    const int x = int(Window_GetMouseX(0)), y = int(Window_GetMouseY(0));
    const bool version2 = g_loader.version2;
    // Held events come before the press events here, but after them under version2.
    if (!version2) IOEvents_Held(x, y);
    for (int b = 1; b <= 3; ++b) {
        if (!IO_ButtonPressed(b, 0)) continue;
        IOEvents_MouseAt(b + 3, x, y);
        Event_SweepFire(EVENT_MOUSE, 12);
        Event_SweepFire(EVENT_MOUSE, 52 + b);
    }
    if (version2) IOEvents_Held(x, y);
    for (int b = 1; b <= 3; ++b) {
        if (!IO_ButtonReleased(b, 0)) continue;
        IOEvents_MouseAt(b + 6, x, y);
        Event_SweepFire(EVENT_MOUSE, 13);
        Event_SweepFire(EVENT_MOUSE, 55 + b);
    }
    IOEvents_UpdateHover(x, y);
    Event_SweepFire(EVENT_MOUSE, kIOEvents_MouseEnter,
                    [](CInstance* i) { return (i->m_mouseHover & 5) == 5; });
    Event_SweepFire(EVENT_MOUSE, kIOEvents_MouseLeave,
                    [](CInstance* i) { return (i->m_mouseHover & 10) == 10; });
    if (IO_MouseWheelUp(0)) Event_SweepFire(EVENT_MOUSE, 60);
    if (IO_MouseWheelDown(0)) Event_SweepFire(EVENT_MOUSE, 61);
}

void Event_FireMouse(int subtype)
{
    Event_SweepFire(EVENT_MOUSE, subtype);
}
