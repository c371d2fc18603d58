/*
 * Turns the pressed state and positions of the input devices into tap, double-tap, drag, flick,
 * pinch and rotate events, once per call of Gesture_Update. A call samples the touches into
 * histories, lets the running gestures queue events with their data maps, fires the queue, then
 * removes finished gestures and starts new ones. A press begins as an undecided gesture that hands
 * over to a tap or a drag, while pairs of touch histories yield pinches and rotations that run
 * beside the single-finger gestures. All of it shares file-level state, and the maps of one call
 * are destroyed at the start of the next.
 */
#include "Files/IO/IO_Gesture.h"

#include "Files/Graphics/Graphics_WindowM.h"
#include "Files/IO/IO_Input.h"
#include "Files/IO/IO_State.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Run/Run_Events.h"
#include "Files/Support/Support_DS.h"
#include "Files/Support/Support_DS_Map.h"
#include "Files/Support/Support_Desktop.h"
#include "Files/Variable/Variable_Global.h"
#include "Platform/Timing.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double kGesture_Pi = 3.14159265358979323846;
constexpr double kGesture_DegreesPerRadian = 57.295776;

enum TGestureKind {
    kKindUnknown = 0,
    kKindTap = 1,
    kKindDoubleTap = 2,
    kKindDrag = 3,
    kKindPinch = 4,
    kKindRotate = 5,
};

// ---- touch histories ----

// One sample of a touch: when, where (window pixels and inches), and its velocity in inches
// per second against the sample before it (0 for the first, or when no time passed).
struct TTouchSample
{
    int64_t time = 0;
    int32_t rawX = 0, rawY = 0;
    float x = 0, y = 0;
    float velocityX = 0, velocityY = 0;
};

constexpr int kTouchHistorySamples = 64;

// A touch in progress, from the first step its device was down to the step after its release.
// The ring keeps the last 64 samples; once it is full the oldest is dropped.
struct TTouchHistory
{
    int device = 0;
    int32_t touchId = 0;
    TTouchSample first;
    // Overwritten in a circle, which is why the first sample has a copy of its own: the pinch test
    // still needs the touch-down point after 64 steps.
    TTouchSample ring[kTouchHistorySamples];
    int write = 0;  // where the next sample goes
    int count = 0;  // samples held
    bool released = false;
    int64_t releaseTime = 0;

    // n samples before the latest (0 is the latest); n must be below count.
    const TTouchSample& Back(int n) const
    {
        // Adding twice the ring size keeps the left side of % from going negative. With write 0
        // and n 0 the sum is 127, giving slot 63, the one filled last before the index wrapped.
        return ring[(write - 1 - n + 2 * kTouchHistorySamples) % kTouchHistorySamples];
    }
    const TTouchSample& Latest() const { return Back(0); }
    // Whether the latest sample is somewhere else than the one before it.
    bool Moved() const
    {
        // Without the count test, a touch with one sample would be compared with a slot that was
        // never filled.
        return count >= 2 && (Back(0).rawX != Back(1).rawX || Back(0).rawY != Back(1).rawY);
    }
};

// Its times are compared with microsecond stamps, its distances with inches, its flick speed with
// inches per second, and its angles are taken as degrees.
TGestureSettings Gesture_settings;
std::vector<TTouchHistory> Gesture_histories;  // in creation order
// Numbers presses, not devices: a finger that lifts and touches again gets a new id, so a
// two-finger gesture cannot mistake the new press for the one it started with.
int32_t Gesture_nextTouchId = 0;
float Gesture_dpiX = kPlatformDefaultDpi, Gesture_dpiY = kPlatformDefaultDpi;  // this step's

bool Gesture_Down(int device)
{
    // The second test lets a press reported for this step count as down even when the button is no
    // longer held, so a very short touch still gets a history and a gesture.
    return IO_ButtonDown(1, device) || IO_ButtonPressed(1, device);
}

// Each axis is divided by its own DPI before the length is taken, so screens with unequal
// densities measure right. At 100 DPI on both axes, 30 and 40 pixels are 0.3 and 0.4 inches, hence
// 0.5.
float Gesture_Inches(double dx, double dy)
{
    const double x = dx / Gesture_dpiX, y = dy / Gesture_dpiY;
    return float(std::sqrt(x * x + y * y));
}

void Gesture_AddSample(TTouchHistory& h, int64_t now)
{
    TTouchSample s;
    s.time = now;
    s.rawX = Zuvo_GetDeviceMouseRawX(h.device);
    s.rawY = Zuvo_GetDeviceMouseRawY(h.device);
    s.x = float(s.rawX) / Gesture_dpiX;
    s.y = float(s.rawY) / Gesture_dpiY;
    // Both conditions guard the division: there must be an earlier sample and time must have
    // passed, else the velocity stays 0. Moving 0.05 inches in 16000 microseconds gives 0.05 /
    // 0.016 = 3.125 inches per second.
    if (h.count > 0 && now > h.Latest().time) {
        const TTouchSample& before = h.Latest();
        const float seconds = float(now - before.time) / 1e6f;
        s.velocityX = (s.x - before.x) / seconds;
        s.velocityY = (s.y - before.y) / seconds;
    }
    h.ring[h.write] = s;
    h.write = (h.write + 1) % kTouchHistorySamples;
    h.count = std::min(h.count + 1, kTouchHistorySamples);
}

// Runs before the gestures are updated, since pinches and rotations read their fingers from these
// histories. A release is only flagged in its own step and the entry is erased in the next, which
// gives two-finger gestures one step in which the touch is found but marked released.
void Gesture_SampleTouches(int64_t now)
{
    Gesture_histories.erase(std::remove_if(Gesture_histories.begin(), Gesture_histories.end(),
                                           [](const TTouchHistory& h) { return h.released; }),
                            Gesture_histories.end());
    bool known[kInputDevices] = {};
    for (TTouchHistory& h : Gesture_histories) {
        known[h.device] = true;
        if (Gesture_Down(h.device)) {
            Gesture_AddSample(h, now);
        } else {
            h.released = true;
            h.releaseTime = now;
        }
    }
    // A device with a live history was sampled above, so skipping it keeps one history per held
    // device and one sample per step.
    for (int device = 0; device < kInputDevices; ++device) {
        if (known[device] || !Gesture_Down(device)) continue;
        TTouchHistory& h = Gesture_histories.emplace_back();
        h.device = device;
        h.touchId = Gesture_nextTouchId++;
        Gesture_AddSample(h, now);
        h.first = h.Latest();
    }
}

// Answers null for an id that has gone, and also finds touches flagged as released, so callers
// check both. The pointer goes into the vector and holds only until the next sampling adds or
// erases entries.
const TTouchHistory* Gesture_FindTouch(int32_t touchId)
{
    for (const TTouchHistory& h : Gesture_histories)
        if (h.touchId == touchId) return &h;
    return nullptr;
}

// ---- queued events ----

struct TQueued
{
    int32_t type = 0;
    // The queue owns this data map until Gesture_DropQueue destroys it; -1 stands for none.
    int32_t map = -1;
    std::vector<int32_t> instances;
};
std::vector<TQueued> Gesture_queue;

// A window point in room coordinates, through the view when the gesture has one.
void Gesture_ToRoom(int view, int32_t x, int32_t y, int& rx, int& ry)
{
    // This result stands when view is -1; otherwise the conversion through the view follows it.
    Window_ToRoomCoords(x, y, rx, ry);
    if (view >= 0) Window_ToRoomCoordsInView(view, x, y, rx, ry);
}

// Instances of objects with the event whose mask covers the window point.
void Gesture_InstancesAt(int32_t type, int32_t x, int32_t y, std::vector<int32_t>& out)
{
    int rx = 0, ry = 0;
    Window_ToRoomCoords(x, y, rx, ry);
    Event_Sweep(EVENT_GESTURE, type, [&](CInstance* instance) {
        if (!instance->CollidePoint(float(rx), float(ry), true)) return;
        // Adds only ids that out does not hold yet and leaves the others in place. A drag relies
        // on this to merge the instances of several event types into one list without any
        // receiving an event twice.
        if (std::find(out.begin(), out.end(), instance->m_id) == out.end()) out.push_back(instance->m_id);
    });
}

void Gesture_Push(int32_t type, int32_t map, std::vector<int32_t> instances)
{
    TQueued q;
    q.type = type;
    q.map = map;
    q.instances = std::move(instances);
    Gesture_queue.push_back(std::move(q));
}

// ---- gestures ----

class CGesture
{
public:
    virtual ~CGesture() = default;
    virtual void Update(int64_t now) = 0;
    virtual bool OwnsDevice(int device) const = 0;
    virtual bool OwnsTouch(int32_t touchId) const = 0;
    virtual int FingerCount() const = 0;

    int32_t m_id = 0;
    TGestureKind m_kind = kKindUnknown;
    std::vector<int32_t> m_instances;  // drags: who gets every event of the gesture
    // Any negative value makes the update pass skip the gesture and, after the events have fired,
    // erase it. Gesture_Add moves it from -2 to 0, so a gesture must go in through there to run.
    int32_t m_state = -2;              // -2 constructed, 0 new, 1 and 2 running, -1 finished
    // While Update runs, m_lastUpdate still holds the time of the previous update; Gesture_Update
    // sets it afterwards.
    int64_t m_start = 0, m_lastUpdate = 0;
};

std::vector<std::unique_ptr<CGesture>> Gesture_list;  // in creation order
int32_t Gesture_nextId = 0;

// May be called from inside another gesture's Update. The list can reallocate then, but it holds
// pointers, so the gestures themselves stay where they are and the caller's object remains valid.
// The returned pointer is not an owner.
template <class T>
T* Gesture_Add(std::unique_ptr<T> g, int64_t now)
{
    g->m_id = Gesture_nextId++;
    g->m_state = 0;
    g->m_start = g->m_lastUpdate = now;
    T* raw = g.get();
    Gesture_list.push_back(std::move(g));
    return raw;
}

class CSingleFingerGesture : public CGesture
{
public:
    bool OwnsDevice(int device) const override { return device == m_device; }
    // Answering false keeps single-finger gestures out of the pair test, so a drag in progress
    // does not stop its finger from joining a pinch or rotation.
    bool OwnsTouch(int32_t) const override { return false; }
    int FingerCount() const override { return 1; }
    void UpdateMotion(int64_t now);
    // Queues an event whose point is (x, y); instances, when given, receive it, else those
    // under the point.
    void Queue(int32_t type, int32_t x, int32_t y, const char* extraKey, double extra,
               const std::vector<int32_t>* instances) const;
    void Queue(int32_t type, const char* extraKey = nullptr, double extra = 0,
               const std::vector<int32_t>* instances = nullptr) const
    {
        Queue(type, m_curX, m_curY, extraKey, extra, instances);
    }
    // True while a press is still short enough and slow enough to be a tap. The distance is the
    // motion of the latest step, as UpdateMotion left it, not the way from the start point.
    bool Still(int64_t now) const
    {
        return now - m_start <= Gesture_settings.dragTime &&
               Gesture_Inches(m_moveX, m_moveY) <= Gesture_settings.dragDistance;
    }

    int m_device = 0;
    int m_view = -1;  // the view under the start point, from the first motion update
    int32_t m_curX = 0, m_curY = 0, m_prevX = 0, m_prevY = 0, m_startX = 0, m_startY = 0;
    int32_t m_moveX = 0, m_moveY = 0;
    float m_speed = 0;  // inches per second
};

// A single-finger gesture of the device, with its start and current point at (x, y).
template <class T>
T* Gesture_StartSingle(int device, int64_t now, int32_t x, int32_t y)
{
    auto g = std::make_unique<T>();
    g->m_device = device;
    // Previous and current point both begin at the start, so the first UpdateMotion measures its
    // movement from there.
    g->m_curX = g->m_prevX = g->m_startX = x;
    g->m_curY = g->m_prevY = g->m_startY = y;
    return Gesture_Add(std::move(g), now);
}

// Called before Update in each step. Once the finger is up it changes nothing, so the current and
// previous points remain those of the last step in which the finger was down; tap positions and
// the flick speed at the end of a drag depend on that.
void CSingleFingerGesture::UpdateMotion(int64_t now)
{
    if (!Gesture_Down(m_device)) return;
    m_prevX = m_curX;
    m_prevY = m_curY;
    m_curX = Zuvo_GetDeviceMouseRawX(m_device);
    m_curY = Zuvo_GetDeviceMouseRawY(m_device);
    m_moveX = m_curX - m_prevX;
    m_moveY = m_curY - m_prevY;
    // In the step that creates the gesture no time has passed since m_lastUpdate, and the speed
    // keeps its old value instead of being divided by zero.
    if (now > m_lastUpdate) m_speed = Gesture_Inches(m_moveX, m_moveY) / (float(now - m_lastUpdate) / 1e6f);
    // Looked up only while it is still -1, so a gesture that moves into another view goes on using
    // the view it began in.
    if (m_view == -1) m_view = Window_ViewAtPoint(m_curX, m_curY);
}

void CSingleFingerGesture::Queue(int32_t type, int32_t x, int32_t y, const char* extraKey, double extra,
                                 const std::vector<int32_t>* instances) const
{
    // The event's point, the previous point and the start point are each converted to room and GUI
    // space, and the differences are taken after that. The diff keys therefore follow the scale of
    // the view, while the rawdiff keys stay in window pixels.
    int rx = 0, ry = 0, px = 0, py = 0, sx = 0, sy = 0;
    Gesture_ToRoom(m_view, x, y, rx, ry);
    Gesture_ToRoom(m_view, m_prevX, m_prevY, px, py);
    Gesture_ToRoom(m_view, m_startX, m_startY, sx, sy);
    float gx, gy, gpx, gpy, gsx, gsy;
    Zuvo_WindowToGUI(float(x), float(y), gx, gy);
    Zuvo_WindowToGUI(float(m_prevX), float(m_prevY), gpx, gpy);
    Zuvo_WindowToGUI(float(m_startX), float(m_startY), gsx, gsy);
    // The count has to match the triples of key, number and null that follow: 20 fixed ones, or 21
    // with the extra key. The last triple is passed in both cases and left out of the count when
    // there is no extra key.
    const int32_t map = DS_CreateMapWithEntries(
        extraKey ? 21 : 20, "gesture", double(m_id), nullptr, "touch", double(m_device), nullptr, "posX",
        double(rx), nullptr, "posY", double(ry), nullptr, "rawposX", double(x), nullptr, "rawposY", double(y),
        nullptr, "guiposX", double(gx), nullptr, "guiposY", double(gy), nullptr, "diffX", double(rx - px),
        nullptr, "diffY", double(ry - py), nullptr, "rawdiffX", double(x - m_prevX), nullptr, "rawdiffY",
        double(y - m_prevY), nullptr, "guidiffX", double(gx - gpx), nullptr, "guidiffY", double(gy - gpy),
        nullptr, "rawstartposX", double(m_startX), nullptr, "rawstartposY", double(m_startY), nullptr,
        "guistartposX", double(gsx), nullptr, "guistartposY", double(gsy), nullptr, "viewstartposX",
        double(sx), nullptr, "viewstartposY", double(sy), nullptr, extraKey ? extraKey : "", extra, nullptr);
    std::vector<int32_t> receivers;
    if (instances)
        receivers = *instances;
    else
        Gesture_InstancesAt(type, x, y, receivers);
    Gesture_Push(type, map, std::move(receivers));
}

class CGestureDrag : public CSingleFingerGesture
{
public:
    CGestureDrag() { m_kind = kKindDrag; }
    void Update(int64_t now) override;
};

class CGestureTap : public CSingleFingerGesture
{
public:
    CGestureTap() { m_kind = kKindTap; }
    void Update(int64_t now) override;
    int32_t m_tapCount = 0;

private:
    void UpdateCounting(int64_t now);
};

class CGestureDoubleTap : public CGestureTap
{
public:
    CGestureDoubleTap() { m_kind = kKindDoubleTap; }
    void Update(int64_t now) override;
};

class CGestureUnknown : public CSingleFingerGesture
{
public:
    // Decides what a press is. While it is held, too long a time or too large a step makes it a
    // drag; a release before that makes it a tap. The successor goes to the end of the list, so
    // the same pass updates it, and this gesture ends.
    void Update(int64_t now) override
    {
        if (Gesture_Down(m_device)) {
            if (now - m_start > Gesture_settings.dragTime ||
                Gesture_Inches(m_moveX, m_moveY) > Gesture_settings.dragDistance) {
                Gesture_StartSingle<CGestureDrag>(m_device, now, m_startX, m_startY);
                m_state = -1;
            }
            return;
        }
        CGestureTap* tap = Gesture_StartSingle<CGestureTap>(m_device, now, m_startX, m_startY);
        // The tap starts at the touch-down point but is reported where the finger was last seen.
        // It sets its own m_start to the release, so the double-tap time runs from there.
        tap->m_curX = m_curX;
        tap->m_curY = m_curY;
        m_state = -1;
    }
};

// How far the device now is from the tap's start point, in inches.
float Gesture_FromStart(const CSingleFingerGesture& g)
{
    return Gesture_Inches(Zuvo_GetDeviceMouseRawX(g.m_device) - g.m_startX,
                          Zuvo_GetDeviceMouseRawY(g.m_device) - g.m_startY);
}

void CGestureTap::Update(int64_t now)
{
    if (Gesture_settings.tapCount) {
        UpdateCounting(now);
        return;
    }
    // Without tap counting the tap is held back until it is sure that no second one follows. A new
    // press in time and near the start point hands over to a double tap and reports nothing yet; a
    // press too far away releases the tap at once.
    if (now - m_start > Gesture_settings.doubleTapTime) {
        Queue(kGestureTap, "tapcount", 1);
        m_state = -1;
    } else if (Gesture_Down(m_device)) {
        if (Gesture_FromStart(*this) < Gesture_settings.doubleTapDistance)
            Gesture_StartSingle<CGestureDoubleTap>(m_device, now, m_curX, m_curY);
        else
            Queue(kGestureTap, "tapcount", 1);
        // Ending here frees the device. After a press that was too far away, no gesture owns it,
        // and Gesture_Update starts an undecided gesture for it in the same step.
        m_state = -1;
    }
}

// Reports each tap at once with a running number. State 1 waits for the next press and state 2 for
// its release, each with m_start reset. Three quick taps in one spot queue tapcount 1, 2 and 3,
// with one double tap after the second.
void CGestureTap::UpdateCounting(int64_t now)
{
    const TGestureSettings& s = Gesture_settings;
    const bool down = Gesture_Down(m_device);
    switch (m_state) {
        case 0:
            m_tapCount = 1;
            Queue(kGestureTap, "tapcount", 1);
            m_start = now;
            m_state = 1;
            break;
        case 1:
            if (now - m_start <= s.doubleTapTime && !down) break;
            if (now - m_start <= s.doubleTapTime && Gesture_FromStart(*this) < s.doubleTapDistance) {
                m_start = now;
                m_state = 2;
                // Only the second press of a series starts a double tap, so a third or fourth tap
                // does not report another. It runs beside this gesture, which goes on counting.
                if (m_tapCount == 1) Gesture_StartSingle<CGestureDoubleTap>(m_device, now, m_curX, m_curY);
            } else {
                // Reached when the time ran out, or when the new press is too far from the start
                // point. In the second case the press gets an undecided gesture of its own at the
                // end of the step.
                m_state = -1;
            }
            break;
        default:
            if (down) {
                if (!Still(now)) {
                    // The drag begins at the first tap's start point, and the series ends without
                    // counting this press.
                    Gesture_StartSingle<CGestureDrag>(m_device, now, m_startX, m_startY);
                    m_state = -1;
                }
            } else {
                ++m_tapCount;
                Queue(kGestureTap, "tapcount", m_tapCount);
                m_start = now;
                m_state = 1;
            }
            break;
    }
}

void CGestureDoubleTap::Update(int64_t now)
{
    if (Gesture_Down(m_device)) {
        if (Still(now)) return;
        // With tap counting on, the counting tap sees the same press turn into a drag and starts
        // the drag itself, so doing it here too would make two. With counting off, the first tap
        // was held back and is reported now.
        if (!Gesture_settings.tapCount) {
            Gesture_StartSingle<CGestureDrag>(m_device, now, m_startX, m_startY);
            Queue(kGestureTap, "tapcount", 1);
        }
        m_state = -1;
        return;
    }
    Queue(kGestureDoubleTap);
    m_state = -1;
}

void CGestureDrag::Update(int64_t now)
{
    if (m_state == 0) {
        // The receivers are fixed here, at the start point: every instance with any of the four
        // drag events. They keep getting the drag's events after the finger has left them, and
        // Gesture_Fire skips those without the event being fired.
        Gesture_InstancesAt(kGestureDragStart, m_startX, m_startY, m_instances);
        for (int32_t type : {kGestureDragging, kGestureDragEnd, kGestureFlick})
            Gesture_InstancesAt(type, m_startX, m_startY, m_instances);
        Queue(kGestureDragStart, m_startX, m_startY, nullptr, 0, &m_instances);
        m_state = 1;
        return;
    }
    if (Gesture_Down(m_device)) {
        if (m_curX != m_prevX || m_curY != m_prevY) Queue(kGestureDragging, nullptr, 0, &m_instances);
        return;
    }
    // The finger is up, so the two points are those of the last held step and the time is what
    // passed since that step. The speed is cut to whole pixels per second before the DPI division:
    // 7 pixels in 0.016 seconds are 437.5, cut to 437, which at 96 DPI is about 4.55 inches per
    // second.
    const double seconds = double(now - m_lastUpdate) / 1e6;
    double vx = 0, vy = 0;
    if (seconds > 0) {
        vx = std::trunc(double(m_curX - m_prevX) / seconds) / Gesture_dpiX;
        vy = std::trunc(double(m_curY - m_prevY) / seconds) / Gesture_dpiY;
    }
    const bool flick = std::sqrt(vx * vx + vy * vy) > Gesture_settings.flickSpeed;
    Queue(kGestureDragEnd, "isflick", flick ? 1 : 0, &m_instances);
    if (flick) {
        // A copy, because the flick also goes to instances under the point of release, which are
        // not part of the drag.
        std::vector<int32_t> with = m_instances;
        Gesture_InstancesAt(kGestureFlick, m_curX, m_curY, with);
        Queue(kGestureFlick, nullptr, 0, &with);
    }
    m_state = -1;
}

// ---- two fingers ----

// The two touches of a pinch or rotation and where they were last seen (kept once a touch's
// history is gone, so the end event still has them).
struct TGestureFingers
{
    int32_t touch[2] = {-1, -1};
    int device[2] = {-1, -1};
    int32_t rawX[2] = {}, rawY[2] = {};
    float x[2] = {}, y[2] = {};  // inches
    // Stays true once set, so a finger lost between the start of the gesture and its first update
    // still leads to a start event and then, one step later, an end event.
    bool ended = false;          // either touch released or gone
    bool moved = false;          // either finger moved since its previous sample

    void Read()
    {
        moved = false;
        for (int i = 0; i < 2; ++i) {
            const TTouchHistory* h = Gesture_FindTouch(touch[i]);
            if (!h || h->released) {
                ended = true;
                // Leaves the old position of this finger in place, so the end event can still
                // measure a distance and an angle.
                continue;
            }
            device[i] = h->device;
            rawX[i] = h->Latest().rawX;
            rawY[i] = h->Latest().rawY;
            x[i] = h->Latest().x;
            y[i] = h->Latest().y;
            moved = moved || h->Moved();
        }
    }
    bool OwnsDevice(int d) const
    {
        for (int32_t id : touch)
            if (const TTouchHistory* h = Gesture_FindTouch(id); h && h->device == d) return true;
        return false;
    }
    bool OwnsTouch(int32_t id) const { return touch[0] == id || touch[1] == id; }
    float Distance() const { return std::hypot(x[1] - x[0], y[1] - y[0]); }
};

// The direction from finger A to finger B in radians, 0..2 pi from the y axis; false when the
// two are in one place.
bool Gesture_Angle(float ax, float ay, float bx, float by, double& angle)
{
    const double dx = bx - ax, dy = by - ay, length = std::sqrt(dx * dx + dy * dy);
    if (length <= 0) return false;
    // The arc cosine covers only half the circle, so the sign of dx picks the half: (1, 0) gives
    // pi/2 and (-1, 0) gives 3 pi/2. Rounding can push the quotient just past 1, where the arc
    // cosine has no value; the clamp prevents that.
    angle = std::acos(std::clamp(dy / length, -1.0, 1.0));
    if (dx < 0) angle = 2 * kGesture_Pi - angle;
    return true;
}

// Brings the difference of two directions to the shorter way round. Turning from 350 to 10 degrees
// is a difference of -340, which becomes 20.
double Gesture_Wrap(double a)
{
    while (a > kGesture_Pi) a -= 2 * kGesture_Pi;
    while (a < -kGesture_Pi) a += 2 * kGesture_Pi;
    return a;
}

// The 23 keys of a two-finger event around its centre (the pinch's midpoint or the
// rotation's pivot), whose name is "midpoint" or "pivot".
void Gesture_QueueTwoFinger(int32_t type, int32_t id, int view, const TGestureFingers& f, float cx, float cy,
                            const char* centre, const char* relativeKey, double relative,
                            const char* absoluteKey, double absolute)
{
    int rx[2], ry[2], mx, my;
    float gx[2], gy[2], gmx, gmy;
    for (int i = 0; i < 2; ++i) {
        Gesture_ToRoom(view, f.rawX[i], f.rawY[i], rx[i], ry[i]);
        Zuvo_WindowToGUI(float(f.rawX[i]), float(f.rawY[i]), gx[i], gy[i]);
    }
    Gesture_ToRoom(view, int32_t(cx), int32_t(cy), mx, my);
    Zuvo_WindowToGUI(cx, cy, gmx, gmy);
    const std::string c = centre;
    // The key strings built from the centre's name are temporaries that last until the end of this
    // statement, so their pointers are good for the call only. The count of 23 must match the
    // triples.
    const int32_t map = DS_CreateMapWithEntries(
        23, "gesture", double(id), nullptr, "touch1", double(f.device[0]), nullptr, "touch2",
        double(f.device[1]), nullptr, "posX1", double(rx[0]), nullptr, "posY1", double(ry[0]), nullptr,
        "rawposX1", double(f.rawX[0]), nullptr, "rawposY1", double(f.rawY[0]), nullptr, "guiposX1",
        double(gx[0]), nullptr, "guiposY1", double(gy[0]), nullptr, "posX2", double(rx[1]), nullptr, "posY2",
        double(ry[1]), nullptr, "rawposX2", double(f.rawX[1]), nullptr, "rawposY2", double(f.rawY[1]),
        nullptr, "guiposX2", double(gx[1]), nullptr, "guiposY2", double(gy[1]), nullptr, (c + "X").c_str(),
        double(mx), nullptr, (c + "Y").c_str(), double(my), nullptr, ("raw" + c + "X").c_str(), double(cx),
        nullptr, ("raw" + c + "Y").c_str(), double(cy), nullptr, ("gui" + c + "X").c_str(), double(gmx),
        nullptr, ("gui" + c + "Y").c_str(), double(gmy), nullptr, relativeKey, relative, nullptr, absoluteKey,
        absolute, nullptr);
    std::vector<int32_t> receivers;
    // Looked up again for each event, unlike a drag's receivers, so an instance that moves off the
    // centre stops getting the events.
    Gesture_InstancesAt(type, int32_t(cx), int32_t(cy), receivers);
    Gesture_Push(type, map, std::move(receivers));
}

class CGesturePinch : public CGesture
{
public:
    CGesturePinch() { m_kind = kKindPinch; }
    void Update(int64_t now) override;
    bool OwnsDevice(int device) const override { return m_fingers.OwnsDevice(device); }
    bool OwnsTouch(int32_t touchId) const override { return m_fingers.OwnsTouch(touchId); }
    int FingerCount() const override { return 2; }

    TGestureFingers m_fingers;
    float m_midX = 0, m_midY = 0;                       // window pixels, at the start
    float m_startDistance = 0, m_previousDistance = 0;  // inches
    int m_view = -1;

private:
    void Queue(int32_t type, double relative, double absolute) const
    {
        Gesture_QueueTwoFinger(type, m_id, m_view, m_fingers, m_midX, m_midY, "midpoint", "relativescale",
                               relative, "absolutescale", absolute);
    }
};

void CGesturePinch::Update(int64_t)
{
    m_fingers.Read();
    if (m_state == 0) {
        // The midpoint is taken once and kept, so every event of the pinch reports this centre
        // however the fingers travel.
        m_midX = float(m_fingers.rawX[0] + m_fingers.rawX[1]) / 2;
        m_midY = float(m_fingers.rawY[0] + m_fingers.rawY[1]) / 2;
        m_startDistance = m_previousDistance = m_fingers.Distance();
        m_view = Window_ViewAtPoint(int(m_midX), int(m_midY));
        Queue(kGesturePinchStart, 1, 1);
        m_state = 1;
        return;
    }
    const float d = m_fingers.Distance();
    // A start distance of 0 gives no scale, and 1 is reported instead. With a start of 2 inches,
    // 2.5 at the last move and 3 now, the absolute scale is 1.5 and the relative one 1.2, a pinch
    // out.
    const double absolute = m_startDistance > 0 ? d / m_startDistance : 1;
    if (m_fingers.ended) {
        Queue(kGesturePinchEnd, m_previousDistance > 0 ? d / m_previousDistance : 1, absolute);
        m_state = -1;
        return;
    }
    if (!m_fingers.moved) return;
    // Fingers that met are not a scale to divide by: the next move measures from here.
    const float previous = m_previousDistance;
    m_previousDistance = d;
    if (previous <= 0) return;
    const double relative = d / previous;
    if (relative > 1)
        Queue(kGesturePinchOut, relative, absolute);
    else if (relative < 1)
        Queue(kGesturePinchIn, relative, absolute);
}

class CGestureRotate : public CGesture
{
public:
    CGestureRotate() { m_kind = kKindRotate; }
    void Update(int64_t now) override;
    bool OwnsDevice(int device) const override { return m_fingers.OwnsDevice(device); }
    bool OwnsTouch(int32_t touchId) const override { return m_fingers.OwnsTouch(touchId); }
    int FingerCount() const override { return 2; }

    TGestureFingers m_fingers;
    float m_pivotX = 0, m_pivotY = 0;
    double m_startAngle = 0, m_previousAngle = 0, m_angle = 0;  // radians; m_angle accumulated
    int m_view = -1;

private:
    void Queue(int32_t type, double change) const
    {
        Gesture_QueueTwoFinger(type, m_id, m_view, m_fingers, m_pivotX, m_pivotY, "pivot", "relativeangle",
                               change * kGesture_DegreesPerRadian, "absoluteangle",
                               m_angle * kGesture_DegreesPerRadian);
    }
};

void CGestureRotate::Update(int64_t)
{
    m_fingers.Read();
    const TGestureFingers& f = m_fingers;
    // Gesture_Angle leaves its output alone when the fingers are in one place, so the previous
    // direction is kept and the next measured change counts from it.
    double angle = m_previousAngle;
    const bool measured = Gesture_Angle(f.x[0], f.y[0], f.x[1], f.y[1], angle);
    if (m_state == 0) {
        m_pivotX = float(f.rawX[0] + f.rawX[1]) / 2;
        m_pivotY = float(f.rawY[0] + f.rawY[1]) / 2;
        m_startAngle = m_previousAngle = angle;
        m_angle = 0;
        m_view = Window_ViewAtPoint(int(m_pivotX), int(m_pivotY));
        Queue(kGestureRotateStart, 0);
        m_state = 1;
        return;
    }
    const double change = measured ? Gesture_Wrap(angle - m_previousAngle) : 0;
    // Sums the wrapped changes instead of comparing with the start direction, so turning past a
    // full circle goes on counting beyond 360 degrees.
    m_angle += change;
    m_previousAngle = angle;
    if (f.ended) {
        Queue(kGestureRotateEnd, change);
        m_state = -1;
    } else if (change != 0) {
        Queue(kGestureRotating, change);
    }
}

// Whether the pair may start a gesture of this kind: not when one of the kind already has
// both touches, nor when any two-finger gesture has exactly one of them.
bool Gesture_PairFree(TGestureKind kind, int32_t a, int32_t b)
{
    for (const auto& g : Gesture_list) {
        // Gestures started earlier in the same step are in the list with state 0 and count here.
        // If touches 1 and 2 pinch, they may also rotate, but 1 and 3 can start neither.
        if (g->m_state < 0) continue;
        const bool hasA = g->OwnsTouch(a), hasB = g->OwnsTouch(b);
        if (g->m_kind == kind && hasA && hasB) return false;
        if (g->FingerCount() == 2 && hasA != hasB) return false;
    }
    return true;
}

template <class T>
void Gesture_StartPair(const TTouchHistory& a, const TTouchHistory& b, int64_t now)
{
    auto g = std::make_unique<T>();
    g->m_fingers.touch[0] = a.touchId;
    g->m_fingers.touch[1] = b.touchId;
    // Fills in devices and positions while both histories are known to exist; the first Update
    // comes only in the next step.
    g->m_fingers.Read();
    Gesture_Add(std::move(g), now);
}

// Two fingers pinch when at least one moved far enough from where it touched down, towards or
// away from the other (and, when both moved, in roughly opposite directions).
bool Gesture_IsPinch(const TTouchHistory& a, const TTouchHistory& b)
{
    const TGestureSettings& s = Gesture_settings;
    const double ax = a.Latest().x - a.first.x, ay = a.Latest().y - a.first.y;
    const double bx = b.Latest().x - b.first.x, by = b.Latest().y - b.first.y;
    const double la = std::hypot(ax, ay), lb = std::hypot(bx, by);
    if (!(la > s.pinchDistance || lb > s.pinchDistance)) return false;
    // The unit vector from A to B. Both fingers in one place have no such direction, and the zero
    // vector makes both cosines below 0.
    double ux = b.Latest().x - a.Latest().x, uy = b.Latest().y - a.Latest().y;
    const double lu = std::hypot(ux, uy);
    ux = lu > 0 ? ux / lu : 0;
    uy = lu > 0 ? uy / lu : 0;
    const double toRadians = kGesture_Pi / 180;
    // Limits as cosines, so a larger cosine means a smaller angle. For an away angle of 45 degrees
    // cW is about -0.707, and a finger moves away when its cosine is below that.
    const double cT = std::cos(s.pinchAngleTowards * toRadians), cW = -std::cos(s.pinchAngleAway * toRadians),
                 cO = -std::cos(s.pinchOppositeAngle * toRadians);
    const double cA = la > 0 ? (ax * ux + ay * uy) / la : 0;
    // Negated because the vector points from A to B: for either finger, 1 now means straight
    // towards the other and -1 straight away.
    const double cB = lb > 0 ? -(bx * ux + by * uy) / lb : 0;
    // A finger that has hardly moved has no usable direction, so the other one decides alone. This
    // also keeps zero lengths out of the division below.
    if (la < 0.001) return cB > cT || cB < cW;
    if (lb < 0.001) return cA > cT || cA < cW;
    if ((ax * bx + ay * by) / (la * lb) >= cO) return false;
    return cA > cT || cA < cW || cB > cT || cB < cW;
}

// Two fingers rotate when, walking back over the last rotate time of both histories, the
// direction between them turned one way only, by more than the rotate angle.
bool Gesture_IsRotation(const TTouchHistory& a, const TTouchHistory& b, int64_t now)
{
    const int64_t oldest = now - Gesture_settings.rotateTime;
    int ia = 0, ib = 0;
    double previous = 0, sum = 0;
    bool have = false;
    for (;;) {
        const TTouchSample &sa = a.Back(ia), &sb = b.Back(ib);
        double angle = 0;
        if (Gesture_Angle(sa.x, sa.y, sb.x, sb.y, angle)) {
            if (have) {
                // The walk goes back in time, so previous is the newer direction and the sum is
                // the turn in forward order. Steps without a change are accepted; one against the
                // sum so far rejects the pair.
                const double change = Gesture_Wrap(previous - angle);
                if (change != 0 && sum != 0 && (change > 0) != (sum > 0)) return false;
                sum += change;
            }
            previous = angle;
            have = true;
        }
        if (std::max(sa.time, sb.time) <= oldest) break;
        // The later of the two steps back; a touch younger than the rotate time cannot start one.
        const bool canA = ia + 1 < a.count, canB = ib + 1 < b.count;
        // With equal times A steps first if it can, then B, whose sample is now the later one.
        // From 30 and 30 the walk goes to 20 and 30, then 20 and 20. As a ring holds 64 samples, a
        // rotate time longer than they cover finds no rotation.
        const bool stepA = sa.time != sb.time ? sa.time > sb.time : canA;
        if (stepA ? !canA : !canB) return false;
        if (stepA)
            ++ia;
        else
            ++ib;
    }
    return std::fabs(sum) > double(Gesture_settings.rotateAngle) * kGesture_Pi / 180;
}

void Gesture_StartTwoFinger(int64_t now)
{
    const size_t n = Gesture_histories.size();
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 1; j < n; ++j) {
            const TTouchHistory &a = Gesture_histories[i], &b = Gesture_histories[j];
            if (a.released || b.released) continue;
            if (Gesture_PairFree(kKindPinch, a.touchId, b.touchId) && Gesture_IsPinch(a, b))
                Gesture_StartPair<CGesturePinch>(a, b, now);
        }
    // A second pass, so that all pinches are in the list before a rotation is tried. A pinch on
    // touches 1 and 2 thereby rules out a rotation of 2 and 3 in the same step.
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 1; j < n; ++j) {
            const TTouchHistory &a = Gesture_histories[i], &b = Gesture_histories[j];
            if (a.released || b.released) continue;
            if (Gesture_PairFree(kKindRotate, a.touchId, b.touchId) && Gesture_IsRotation(a, b, now))
                Gesture_StartPair<CGestureRotate>(a, b, now);
        }
}

// ---- firing ----

void Gesture_Fire()
{
    for (const TQueued& q : Gesture_queue) {
        g_eventDataMap = q.map;
        // Taken before any event of this entry runs: instances created by those events carry a
        // higher counter and are left out, both here and in the sweep below.
        const int64_t counter = Event_TakeCounter();
        for (int32_t id : q.instances) {
            // Looked up by id for each call, since an event run before this one may have removed
            // or deactivated the instance.
            CInstance* instance = Instance_FindById(id);
            if (!instance || !instance->IsActive() || instance->m_createCounter > counter) continue;
            const CObject* object = Object_Find(instance->m_objectIndex);
            if (object && object->HasEvent(EVENT_GESTURE, q.type))
                PerformEvent_Instance(instance, instance, EVENT_GESTURE, q.type);
        }
        // The global form of each gesture event is its number plus 64. It goes to the instances
        // that have that event wherever the gesture took place.
        const int32_t global = 64 + q.type;
        Event_Sweep(EVENT_GESTURE, global, counter, [global](CInstance* instance) {
            PerformEvent_Instance(instance, instance, EVENT_GESTURE, global);
        });
        // Ends the map's use as the current event data only; Gesture_DropQueue destroys the map
        // itself.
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

// Hands out the live settings, so a change also applies to gestures already in progress from their
// next update on.
TGestureSettings& Gesture_Settings()
{
    return Gesture_settings;
}

void Gesture_Update()
{
    Gesture_DropQueue();
    const int64_t now = Timing_NowMicroseconds();
    Gesture_dpiX = Platform_GetDPIX();
    Gesture_dpiY = Platform_GetDPIY();
    Gesture_SampleTouches(now);
    // Gestures started during the pass are updated in the same pass (a tap is reported in the
    // step of its release): walk by index.
    for (size_t i = 0; i < Gesture_list.size(); ++i) {
        // Refers to the gesture, not to its slot in the list, so it stays valid when Update adds
        // gestures and the list grows.
        CGesture& g = *Gesture_list[i];
        if (g.m_state < 0) continue;
        // The cast rests on the rule that only classes derived from CSingleFingerGesture answer 1.
        // A new gesture class with one finger has to derive from it.
        if (g.FingerCount() == 1) static_cast<CSingleFingerGesture&>(g).UpdateMotion(now);
        g.Update(now);
        g.m_lastUpdate = now;
    }
    Gesture_Fire();
    // Must come before the ownership test below, or a device whose gesture has just ended would
    // still count as owned and its press would wait a step for a new gesture.
    Gesture_list.erase(std::remove_if(Gesture_list.begin(), Gesture_list.end(),
                                      [](const std::unique_ptr<CGesture>& g) { return g->m_state < 0; }),
                       Gesture_list.end());
    for (int device = 0; device < kInputDevices; ++device) {
        if (!Gesture_Down(device)) continue;
        const bool owned =
            std::any_of(Gesture_list.begin(), Gesture_list.end(),
                        [device](const std::unique_ptr<CGesture>& g) { return g->OwnsDevice(device); });
        // The new gesture is first updated in the next step. A finger held by a pinch or rotation
        // counts as owned as well, so it does not start over as a tap or drag.
        if (!owned)
            Gesture_StartSingle<CGestureUnknown>(device, now, Zuvo_GetDeviceMouseRawX(device),
                                                 Zuvo_GetDeviceMouseRawY(device));
    }
    Gesture_StartTwoFinger(now);
}

// Drops everything in progress without firing end events and puts the settings back to their
// defaults. The id counters run on, so later gestures and touches do not repeat the ids given out
// before.
void Gesture_Clear()
{
    Gesture_DropQueue();
    Gesture_list.clear();
    Gesture_histories.clear();
    Gesture_settings = TGestureSettings{};
}
