#include "Files/IO/IO_Events.h"

#include "Files/Debug/Profiler.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/IO/IO_Gesture.h"
#include "Files/IO/IO_Input.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Run/Run_Events.h"
#include "Files/Runner/Runner_Form.h"

#include <cstdint>

namespace {
constexpr int32_t kIOEvents_MouseEnter = 10, kIOEvents_MouseLeave = 11;

// One dispatch: every live instance of every object listed for (kind, subtype) that existed
// before the dispatch began and passes the test.
template <typename Test>
void IOEvents_Fire(int32_t kind, int32_t subtype, Test test)
{
    const int64_t counter = g_eventCounter++;
    for (int32_t index : Object_EventList(kind, subtype)) {
        CObject* object = Object_Find(index);
        if (!object) continue;
        // An event may destroy instances or make new ones: walk by position.
        for (size_t i = 0; i < object->m_instances.SlotCount(); ++i) {
            CInstance* instance = object->m_instances.Slot(i);
            if (!instance || !instance->IsActive() || instance->m_createCounter > counter) continue;
            if (test(instance)) PerformEvent_Instance(instance, instance, kind, subtype);
        }
    }
}

void IOEvents_Fire(int32_t kind, int32_t subtype)
{
    IOEvents_Fire(kind, subtype, [](CInstance*) { return true; });
}

void IOEvents_MouseAt(int32_t subtype, int x, int y)
{
    IOEvents_Fire(EVENT_MOUSE, subtype,
                  [x, y](CInstance* i) { return i->CollidePoint(float(x), float(y), true); });
}

void IOEvents_Held(int x, int y)
{
    bool any = false;
    for (int b = 1; b <= 3; ++b) {
        if (!IO_ButtonDown(b, 0) && !IO_ButtonPressed(b, 0)) continue;
        any = true;
        IOEvents_MouseAt(b - 1, x, y);
        IOEvents_Fire(EVENT_MOUSE, 49 + b);
    }
    if (!any) IOEvents_MouseAt(3, x, y);
}

void IOEvents_UpdateHover(int x, int y)
{
    const int64_t pass = g_eventCounter++;
    for (int32_t subtype : {kIOEvents_MouseEnter, kIOEvents_MouseLeave}) {
        for (int32_t index : Object_EventList(EVENT_MOUSE, subtype)) {
            CObject* object = Object_Find(index);
            if (!object) continue;
            for (size_t i = 0; i < object->m_instances.SlotCount(); ++i) {
                CInstance* instance = object->m_instances.Slot(i);
                if (!instance || !instance->IsActive() || instance->m_createCounter > pass) continue;
                if (instance->m_hoverPass == pass) continue;  // reached through both lists
                instance->m_hoverPass = pass;
                const uint16_t now = instance->CollidePoint(float(x), float(y), true) ? 1 : 2;
                const uint16_t old = instance->m_mouseHover & 3;
                instance->m_mouseHover = uint16_t(((old ^ now) << 2) | now);
            }
        }
    }
}
}  // namespace

void Event_Keyboard()
{
    bool held = false, pressedAny = false, releasedAny = false;
    for (int k = 8; k < 256; ++k) {
        if (IO_KeyIsDown(k) || IO_KeyIsPressed(k)) {
            IOEvents_Fire(EVENT_KEYBOARD, k);
            held = true;
            if (IO_KeyIsPressed(k)) {
                IOEvents_Fire(EVENT_KEYPRESS, k);
                pressedAny = true;
            }
        }
        if (IO_KeyIsReleased(k)) {
            IOEvents_Fire(EVENT_KEYRELEASE, k);
            releasedAny = true;
        }
    }
    IOEvents_Fire(EVENT_KEYBOARD, held ? 1 : 0);
    IOEvents_Fire(EVENT_KEYPRESS, pressedAny ? 1 : 0);
    IOEvents_Fire(EVENT_KEYRELEASE, releasedAny ? 1 : 0);
}

void Event_Mouse()
{
    CProfileSection section(kPhaseHandleMouse);
    if (g_loader.version2) Gesture_Update();
    if (!Window_GetVisible()) return;
    const int x = int(Window_GetMouseX(0)), y = int(Window_GetMouseY(0));
    const bool version2 = g_loader.version2;
    if (!version2) IOEvents_Held(x, y);
    for (int b = 1; b <= 3; ++b) {
        if (!IO_ButtonPressed(b, 0)) continue;
        IOEvents_MouseAt(b + 3, x, y);
        IOEvents_Fire(EVENT_MOUSE, 12);
        IOEvents_Fire(EVENT_MOUSE, 52 + b);
    }
    if (version2) IOEvents_Held(x, y);
    for (int b = 1; b <= 3; ++b) {
        if (!IO_ButtonReleased(b, 0)) continue;
        IOEvents_MouseAt(b + 6, x, y);
        IOEvents_Fire(EVENT_MOUSE, 13);
        IOEvents_Fire(EVENT_MOUSE, 55 + b);
    }
    IOEvents_UpdateHover(x, y);
    IOEvents_Fire(EVENT_MOUSE, kIOEvents_MouseEnter, [](CInstance* i) { return (i->m_mouseHover & 5) == 5; });
    IOEvents_Fire(EVENT_MOUSE, kIOEvents_MouseLeave,
                  [](CInstance* i) { return (i->m_mouseHover & 10) == 10; });
    if (IO_MouseWheelUp(0)) IOEvents_Fire(EVENT_MOUSE, 60);
    if (IO_MouseWheelDown(0)) IOEvents_Fire(EVENT_MOUSE, 61);
}

void Event_FireMouse(int subtype)
{
    IOEvents_Fire(EVENT_MOUSE, subtype);
}
