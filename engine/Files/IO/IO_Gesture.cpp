#include "Files/IO/IO_Gesture.h"

#include "Files/Graphics/Graphics_WindowM.h"
#include "Files/IO/IO_Input.h"
#include "Files/IO/IO_State.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Run/Run_Events.h"
#include "Files/Support/Support_DS.h"
#include "Files/Support/Support_DS_Map.h"
#include "Files/Variable/Variable_Global.h"
#include "Platform/Timing.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// The display density the thresholds are measured in.
// TODO(the window-and-input issue): the display's own density; 96 is the fallback.
constexpr float kGesture_Dpi = 96.0f;

enum TGestureKind
{
    kKindUnknown = 0,
    kKindTap = 1,
    kKindDoubleTap = 2,
    kKindDrag = 3,
};

struct TGesture
{
    int32_t id = 0;
    TGestureKind kind = kKindUnknown;
    int32_t state = 0;  // 0 new, 1 and 2 running, -1 finished
    int device = 0;
    int64_t start = 0, lastUpdate = 0;
    int32_t curX = 0, curY = 0, prevX = 0, prevY = 0, startX = 0, startY = 0;
    int32_t moveX = 0, moveY = 0;
    int32_t tapCount = 0;
    std::vector<int32_t> instances;  // drags: who gets every event of the gesture
};

struct TQueued
{
    int32_t type = 0;
    int32_t map = -1;
    std::vector<int32_t> instances;
};

TGestureSettings Gesture_settings;
std::vector<std::unique_ptr<TGesture>> Gesture_list;
std::vector<TQueued> Gesture_queue;
int32_t Gesture_nextId = 0;

bool Gesture_Down(int device)
{
    return IO_ButtonDown(1, device) || IO_ButtonPressed(1, device);
}

float Gesture_Inches(int32_t dx, int32_t dy)
{
    const float x = float(dx) / kGesture_Dpi, y = float(dy) / kGesture_Dpi;
    return std::sqrt(x * x + y * y);
}

TGesture* Gesture_Start(TGestureKind kind, int device, int64_t now, int32_t x, int32_t y)
{
    auto g = std::make_unique<TGesture>();
    g->id = Gesture_nextId++;
    g->kind = kind;
    g->device = device;
    g->start = g->lastUpdate = now;
    g->curX = g->prevX = g->startX = x;
    g->curY = g->prevY = g->startY = y;
    Gesture_list.push_back(std::move(g));
    return Gesture_list.back().get();
}

void Gesture_UpdateMotion(TGesture& g)
{
    if (!Gesture_Down(g.device)) return;
    g.prevX = g.curX;
    g.prevY = g.curY;
    g.curX = IO_State().mouseX[g.device];
    g.curY = IO_State().mouseY[g.device];
    g.moveX = g.curX - g.prevX;
    g.moveY = g.curY - g.prevY;
}

// Instances of objects with the event whose mask covers the window point.
void Gesture_InstancesAt(int32_t type, int32_t x, int32_t y, std::vector<int32_t>& out)
{
    int rx = 0, ry = 0;
    Window_ToRoomCoords(x, y, rx, ry);
    for (int32_t index : Object_EventList(EVENT_GESTURE, type)) {
        CObject* object = Object_Find(index);
        if (!object) continue;
        for (size_t i = 0; i < object->m_instances.SlotCount(); ++i) {
            CInstance* instance = object->m_instances.Slot(i);
            if (!instance || !instance->IsActive() || !instance->CollidePoint(float(rx), float(ry), true)) continue;
            if (std::find(out.begin(), out.end(), instance->m_id) == out.end()) out.push_back(instance->m_id);
        }
    }
}

void Gesture_Queue(const TGesture& g, int32_t type, const char* extraKey, double extra,
                   const std::vector<int32_t>* instances)
{
    int rx = 0, ry = 0, px = 0, py = 0;
    Window_ToRoomCoords(g.curX, g.curY, rx, ry);
    Window_ToRoomCoords(g.prevX, g.prevY, px, py);
    TQueued q;
    q.type = type;
    // TODO(the window-and-input issue): the GUI layer's own mapping; the GUI keys carry the
    // window position until it exists.
    q.map = DS_CreateMapWithEntries(
        extraKey ? 21 : 20, "gesture", double(g.id), nullptr, "touch", double(g.device), nullptr, "posX", double(rx),
        nullptr, "posY", double(ry), nullptr, "rawposX", double(g.curX), nullptr, "rawposY", double(g.curY), nullptr,
        "guiposX", double(g.curX), nullptr, "guiposY", double(g.curY), nullptr, "diffX", double(rx - px), nullptr,
        "diffY", double(ry - py), nullptr, "rawdiffX", double(g.curX - g.prevX), nullptr, "rawdiffY",
        double(g.curY - g.prevY), nullptr, "guidiffX", double(g.curX - g.prevX), nullptr, "guidiffY",
        double(g.curY - g.prevY), nullptr, "rawstartposX", double(g.startX), nullptr, "rawstartposY",
        double(g.startY), nullptr, "guistartposX", double(g.startX), nullptr, "guistartposY", double(g.startY),
        nullptr, "viewstartposX", double(g.startX), nullptr, "viewstartposY", double(g.startY), nullptr,
        extraKey ? extraKey : "", extra, nullptr);
    if (instances)
        q.instances = *instances;
    else
        Gesture_InstancesAt(type, g.curX, g.curY, q.instances);
    Gesture_queue.push_back(std::move(q));
}

void Gesture_UpdateUnknown(TGesture& g, int64_t now)
{
    const TGestureSettings& s = Gesture_settings;
    if (Gesture_Down(g.device)) {
        if (now - g.start > s.dragTime || Gesture_Inches(g.moveX, g.moveY) > s.dragDistance) {
            Gesture_Start(kKindDrag, g.device, now, g.startX, g.startY);
            g.state = -1;
        }
        return;
    }
    TGesture* tap = Gesture_Start(kKindTap, g.device, now, g.startX, g.startY);
    tap->curX = g.curX;
    tap->curY = g.curY;
    g.state = -1;
}

bool Gesture_Still(const TGesture& g, int64_t now)
{
    return now - g.start <= Gesture_settings.dragTime &&
           Gesture_Inches(g.moveX, g.moveY) <= Gesture_settings.dragDistance;
}

float Gesture_FromStart(const TGesture& g)
{
    return Gesture_Inches(IO_State().mouseX[g.device] - g.startX, IO_State().mouseY[g.device] - g.startY);
}

void Gesture_UpdateTap(TGesture& g, int64_t now)
{
    const TGestureSettings& s = Gesture_settings;
    const bool down = Gesture_Down(g.device);
    if (!s.tapCount) {
        if (now - g.start > s.doubleTapTime) {
            Gesture_Queue(g, kGestureTap, "tapcount", 1, nullptr);
            g.state = -1;
        } else if (down) {
            if (Gesture_FromStart(g) < s.doubleTapDistance)
                Gesture_Start(kKindDoubleTap, g.device, now, g.curX, g.curY);
            else
                Gesture_Queue(g, kGestureTap, "tapcount", 1, nullptr);
            g.state = -1;
        }
        return;
    }
    switch (g.state) {
    case 0:
        g.tapCount = 1;
        Gesture_Queue(g, kGestureTap, "tapcount", 1, nullptr);
        g.start = now;
        g.state = 1;
        break;
    case 1:
        if (now - g.start <= s.doubleTapTime && !down) break;
        if (now - g.start <= s.doubleTapTime && Gesture_FromStart(g) < s.doubleTapDistance) {
            g.start = now;
            g.state = 2;
            if (g.tapCount == 1) Gesture_Start(kKindDoubleTap, g.device, now, g.curX, g.curY);
        } else {
            g.state = -1;
        }
        break;
    default:
        if (down) {
            if (!Gesture_Still(g, now)) {
                Gesture_Start(kKindDrag, g.device, now, g.startX, g.startY);
                g.state = -1;
            }
        } else {
            ++g.tapCount;
            Gesture_Queue(g, kGestureTap, "tapcount", g.tapCount, nullptr);
            g.start = now;
            g.state = 1;
        }
        break;
    }
}

void Gesture_UpdateDoubleTap(TGesture& g, int64_t now)
{
    if (Gesture_Down(g.device)) {
        if (Gesture_Still(g, now)) return;
        if (!Gesture_settings.tapCount) {
            Gesture_Start(kKindDrag, g.device, now, g.startX, g.startY);
            Gesture_Queue(g, kGestureTap, "tapcount", 1, nullptr);
        }
        g.state = -1;
        return;
    }
    Gesture_Queue(g, kGestureDoubleTap, nullptr, 0, nullptr);
    g.state = -1;
}

void Gesture_UpdateDrag(TGesture& g, int64_t now)
{
    if (g.state == 0) {
        Gesture_InstancesAt(kGestureDragStart, g.startX, g.startY, g.instances);
        for (int32_t type : {kGestureDragging, kGestureDragEnd, kGestureFlick})
            Gesture_InstancesAt(type, g.startX, g.startY, g.instances);
        const int32_t cx = g.curX, cy = g.curY;
        g.curX = g.startX;
        g.curY = g.startY;
        Gesture_Queue(g, kGestureDragStart, nullptr, 0, &g.instances);
        g.curX = cx;
        g.curY = cy;
        g.state = 1;
        return;
    }
    if (Gesture_Down(g.device)) {
        if (g.curX != g.prevX || g.curY != g.prevY) Gesture_Queue(g, kGestureDragging, nullptr, 0, &g.instances);
        return;
    }
    const double seconds = double(now - g.lastUpdate) / 1e6;
    double vx = 0, vy = 0;
    if (seconds > 0) {
        vx = std::trunc(double(g.curX - g.prevX) / seconds) / kGesture_Dpi;
        vy = std::trunc(double(g.curY - g.prevY) / seconds) / kGesture_Dpi;
    }
    const bool flick = std::sqrt(vx * vx + vy * vy) > Gesture_settings.flickSpeed;
    Gesture_Queue(g, kGestureDragEnd, "isflick", flick ? 1 : 0, &g.instances);
    if (flick) {
        std::vector<int32_t> with = g.instances;
        Gesture_InstancesAt(kGestureFlick, g.curX, g.curY, with);
        Gesture_Queue(g, kGestureFlick, nullptr, 0, &with);
    }
    g.state = -1;
}

void Gesture_Fire()
{
    for (const TQueued& q : Gesture_queue) {
        g_eventDataMap = q.map;
        const int64_t counter = g_eventCounter++;
        for (int32_t id : q.instances) {
            CInstance* instance = Instance_FindById(id);
            if (!instance || !instance->IsActive() || instance->m_createCounter > counter) continue;
            const CObject* object = Object_Find(instance->m_objectIndex);
            if (object && object->HasEvent(EVENT_GESTURE, q.type))
                PerformEvent_Instance(instance, instance, EVENT_GESTURE, q.type);
        }
        const int32_t global = 64 + q.type;
        for (int32_t index : Object_EventList(EVENT_GESTURE, global)) {
            CObject* object = Object_Find(index);
            if (!object) continue;
            for (size_t i = 0; i < object->m_instances.SlotCount(); ++i) {
                CInstance* instance = object->m_instances.Slot(i);
                if (!instance || !instance->IsActive() || instance->m_createCounter > counter) continue;
                PerformEvent_Instance(instance, instance, EVENT_GESTURE, global);
            }
        }
        g_eventDataMap = -1;
    }
}

void Gesture_DropQueue()
{
    for (const TQueued& q : Gesture_queue)
        if (q.map >= 0) DS_DestroyMapById(q.map);
    Gesture_queue.clear();
}

}  // namespace

TGestureSettings& Gesture_Settings()
{
    return Gesture_settings;
}

void Gesture_Update()
{
    Gesture_DropQueue();
    const int64_t now = Timing_NowMicroseconds();
    // Gestures started during the pass are updated in the same pass (a tap is reported in the
    // step of its release): walk by index.
    for (size_t i = 0; i < Gesture_list.size(); ++i) {
        TGesture& g = *Gesture_list[i];
        if (g.state < 0) continue;
        Gesture_UpdateMotion(g);
        switch (g.kind) {
        case kKindUnknown: Gesture_UpdateUnknown(g, now); break;
        case kKindTap: Gesture_UpdateTap(g, now); break;
        case kKindDoubleTap: Gesture_UpdateDoubleTap(g, now); break;
        case kKindDrag: Gesture_UpdateDrag(g, now); break;
        }
        Gesture_list[i]->lastUpdate = now;
    }
    Gesture_Fire();
    Gesture_list.erase(std::remove_if(Gesture_list.begin(), Gesture_list.end(),
                                      [](const std::unique_ptr<TGesture>& g) { return g->state < 0; }),
                       Gesture_list.end());
    // TODO(the window-and-input issue): two-finger pinch and rotate; only device 0 is ever down.
    for (int device = 0; device < kInputDevices; ++device) {
        if (!Gesture_Down(device)) continue;
        const bool owned = std::any_of(Gesture_list.begin(), Gesture_list.end(),
                                       [device](const std::unique_ptr<TGesture>& g) { return g->device == device; });
        if (!owned) Gesture_Start(kKindUnknown, device, now, IO_State().mouseX[device], IO_State().mouseY[device]);
    }
}

void Gesture_Clear()
{
    Gesture_DropQueue();
    Gesture_list.clear();
    Gesture_settings = TGestureSettings{};
}
