// Gestures from injected mouse input on a pinned clock: each step moves the clock, latches the
// input and runs the Mouse phase; an object's global gesture events log what fired.
#include "Files/IO/IO_Gesture.h"

#include "Files/Code/Code_Compiled.h"
#include "Files/Code/Code_Record.h"
#include "Files/Graphics/Graphics_Camera.h"
#include "Files/Graphics/Graphics_Screen.h"
#include "Files/Graphics/Graphics_WindowM.h"
#include "Files/Graphics_API/Graphics_API.h"
#include "Files/IO/IO_Events.h"
#include "Files/IO/IO_Input.h"
#include "Files/IO/IO_State.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Events.h"
#include "Files/Run/Run_MainLoop.h"
#include "Main/Quillborn_Settings.h"
#include "Files/Support/Support_DS.h"
#include "Files/Support/Support_DS_Map.h"
#include "Files/Variable/Variable_Global.h"
#include "Platform/Timing.h"
#include "harness/Harness_Call.h"
#include "support/GpuEngine.h"
#include "support/Test_Objects.h"
#include "support/Test_Room.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {
int64_t GestureTest_now = 0;
int64_t GestureTest_Clock()
{
    return GestureTest_now;
}
void GestureTest_Timer(int64_t) {}

std::string GestureTest_log;
// Every event that fired, with the numbers of its event_data map.
struct TGestureSeen
{
    int type = -1;
    std::map<std::string, double> values;
    double operator[](const char* key) const
    {
        const auto at = values.find(key);
        return at == values.end() ? -12345 : at->second;
    }
};
std::vector<TGestureSeen> GestureTest_seen;

// Logs "<type>" and, when the map has them, "tapcount" and "isflick".
void GestureTest_Event(CInstance*, CInstance*, RValue*, int, RValue**)
{
    TGestureSeen seen;
    seen.type = Event_CurrentContext().eventSubtype - 64;
    if (CDS_Map* m = DS_GetMap(g_eventDataMap)) {
        for (CDS_Map::Node* n = m->FindFirst(); n; n = m->FindNext(&n->key))
            seen.values[Test_Print(&n->key)] = n->value.m_real;
    }
    GestureTest_seen.push_back(seen);
    if (seen.type >= kGesturePinchStart) return;
    GestureTest_log += std::to_string(seen.type);
    if (CDS_Map* m = DS_GetMap(g_eventDataMap)) {
        for (const char* key : {"tapcount", "isflick"}) {
            const CValueHolder k = Test_Str(key);
            if (CDS_Map::Node* n = m->Find(k.Get()))
                GestureTest_log += std::string(":") + key + "=" + Test_Print(&n->value);
        }
        const CValueHolder k = Test_Str("rawposX");
        if (CDS_Map::Node* n = m->Find(k.Get())) GestureTest_log += "@" + Test_Print(&n->value);
    }
    GestureTest_log += " ";
}
const TCompiledFunction kGestureTest_EventFn = {"qbs_Object_gesture", GestureTest_Event};

// Two-finger events in order, each of 23 keys: type, "relative<what>" and "absolute<what>".
struct TGestureWant
{
    int type;
    double relative, absolute;
};
void GestureTest_ExpectTwoFinger(const std::vector<TGestureSeen>& seen, const std::string& what,
                                 double tolerance, const std::vector<TGestureWant>& want)
{
    ASSERT_EQ(seen.size(), want.size());
    for (size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].type, want[i].type);
        EXPECT_NEAR(seen[i][("relative" + what).c_str()], want[i].relative, tolerance);
        EXPECT_NEAR(seen[i][("absolute" + what).c_str()], want[i].absolute, tolerance);
        EXPECT_EQ(seen[i].values.size(), 23u);
    }
}

// The pinned clock and one instance of an object whose global gesture events log what fired.
class CGestureTestWorld
{
public:
    CGestureTestWorld()
    {
        Harness_Start();
        GestureTest_now = 10000000;
        Timing_SetTestClock(GestureTest_Clock, GestureTest_Timer);
        Gesture_Clear();
        GestureTest_log.clear();
        GestureTest_seen.clear();
        m_version2 = g_loader.version2;
        g_loader.version2 = true;
        // A room change an earlier test left asked for would hold back every event.
        g_pendingRoomCode = kRoomNone;
        CObject* object = Object_Add("obj_touch", kObjectNoParent);
        for (int32_t type = kGestureTap; type <= kGestureRotateEnd; ++type) {
            auto* code = new CCode(-1, 0);
            code->m_compiled = &kGestureTest_EventFn;
            code->m_name = kGestureTest_EventFn.m_name;
            object->AddEvent(EVENT_GESTURE, 64 + type, std::make_unique<CEvent>(0, code));
        }
        Object_BuildEventLists();
        m_instance = std::make_unique<CInstance>(0.0f, 0.0f, 100001, 0, false);
        m_instance->m_createCounter = g_eventCounter;
        object->m_instances.Append(m_instance.get());
        IO_MouseMove(100, 100);
        Step(0);
    }
    ~CGestureTestWorld()
    {
        for (int device = 1; device < 10; ++device) IO_ClearMouseDevice(device);
        Gesture_Clear();
        Object_Find(0)->m_instances.Clear();
        m_instance.reset();
        Object_FreeAll();
        Object_BuildEventLists();
        g_loader.version2 = m_version2;
        Timing_SetTestClock(nullptr, nullptr);
    }
    CGestureTestWorld(const CGestureTestWorld&) = delete;
    CGestureTestWorld& operator=(const CGestureTestWorld&) = delete;

    // One step after ms milliseconds.
    static void Step(int ms)
    {
        GestureTest_now += int64_t(ms) * 1000;
        IO_StartFrame();
        Event_Mouse();
    }
    static void Press(int x, int y)
    {
        IO_MouseMove(x, y);
        IO_MouseDown(1, x, y);
    }
    static void Release(int x, int y) { IO_MouseUp(1, x, y); }
    // A touch device other than the mouse, as the step's input copy holds it.
    static void Touch(int device, bool down, int x, int y)
    {
        IO_State().frame.mouseDown[device * 3] = down ? 1 : 0;
        IO_State().mouseX[device] = x;
        IO_State().mouseY[device] = y;
    }
    // The two-finger events seen, in order.
    static std::vector<TGestureSeen> TwoFinger()
    {
        std::vector<TGestureSeen> out;
        for (const TGestureSeen& e : GestureTest_seen)
            if (e.type >= kGesturePinchStart) out.push_back(e);
        return out;
    }

private:
    CObjectWorld m_objects{false};
    std::unique_ptr<CInstance> m_instance;
    bool m_version2 = false;
};

class Gestures : public ::testing::Test, protected CGestureTestWorld
{
};

// The same on the null graphics device, so that views and the GUI mapping take part.
class GesturesOnScreen : public GpuNullEngineTest
{
protected:
    void SetUp() override
    {
        GpuNullEngineTest::SetUp();
        m_world = std::make_unique<CGestureTestWorld>();
    }
    void TearDown() override
    {
        m_world.reset();
        GpuNullEngineTest::TearDown();
    }
    std::unique_ptr<CGestureTestWorld> m_world;
};
}  // namespace

TEST_F(Gestures, AQuickClickIsOneTapReportedAtTheRelease)
{
    Press(100, 100);
    Step(16);
    Step(16);
    EXPECT_EQ(GestureTest_log, "");
    Release(100, 100);
    Step(16);
    EXPECT_EQ(GestureTest_log, "0:tapcount=1@100 ");
    for (int i = 0; i < 10; ++i) Step(16);
    EXPECT_EQ(GestureTest_log, "0:tapcount=1@100 ");
}

TEST_F(Gestures, QuickClicksCountTapsAndTheSecondIsADoubleTap)
{
    for (int click = 0; click < 3; ++click) {
        Press(100, 100);
        Step(16);
        Release(100, 100);
        Step(16);
        Step(16);
    }
    EXPECT_EQ(GestureTest_log, "0:tapcount=1@100 0:tapcount=2@100 1@100 0:tapcount=3@100 ");
}

TEST_F(Gestures, WithoutTapCountingASecondClickIsOnlyADoubleTap)
{
    Gesture_Settings().tapCount = false;
    Press(100, 100);
    Step(16);
    Release(100, 100);
    Step(16);
    Press(100, 100);
    Step(16);
    Release(100, 100);
    Step(16);
    EXPECT_EQ(GestureTest_log, "1@100 ");
}

TEST_F(Gestures, HoldingStillStartsADragAndAFastReleaseIsAFlick)
{
    Press(100, 100);
    Step(16);
    Step(100);
    EXPECT_EQ(GestureTest_log, "");
    Step(100);  // past the drag time
    Step(16);
    EXPECT_EQ(GestureTest_log, "2@100 ");
    GestureTest_log.clear();
    IO_MouseMove(110, 100);
    Step(16);
    EXPECT_EQ(GestureTest_log, "3@110 ");
    GestureTest_log.clear();
    // Still in the last step before the release: no flick.
    IO_MouseMove(120, 100);
    Step(16);
    Step(16);
    Release(120, 100);
    Step(16);
    EXPECT_EQ(GestureTest_log, "3@120 4:isflick=0@120 ");
    GestureTest_log.clear();
    // A move of 0.1 inch at once starts a drag; 40 pixels in 16 ms is a flick.
    Press(200, 200);
    Step(16);
    IO_MouseMove(220, 200);
    Step(16);
    Step(16);
    IO_MouseMove(260, 200);
    Step(16);
    Release(260, 200);
    Step(16);
    EXPECT_EQ(GestureTest_log, "2@200 3@260 4:isflick=1@260 5@260 ");
}

TEST_F(Gestures, TwoFingersMovingTowardsAndApartPinch)
{
    Touch(1, true, 100, 100);
    Touch(2, true, 292, 100);
    Step(16);
    Step(16);
    // A third of an inch towards the still finger: a pinch, which reports from the next step.
    Touch(2, true, 260, 100);
    Step(16);
    EXPECT_TRUE(TwoFinger().empty());
    Step(16);
    Step(16);  // nobody moved: nothing
    Touch(2, true, 220, 100);
    Step(16);
    Touch(2, true, 340, 100);
    Step(16);
    Touch(2, false, 340, 100);
    Step(16);
    const std::vector<TGestureSeen> e = TwoFinger();
    GestureTest_ExpectTwoFinger(e, "scale", 1e-6,
                                {{kGesturePinchStart, 1, 1},
                                 {kGesturePinchIn, 0.75, 0.75},
                                 {kGesturePinchOut, 2, 1.5},
                                 {kGesturePinchEnd, 1, 1.5}});
    for (size_t i = 0; i < e.size(); ++i) {
        SCOPED_TRACE(i);
        // The midpoint stays where the pinch started; the fingers are where they are.
        EXPECT_EQ(e[i]["rawmidpointX"], 180);
        EXPECT_EQ(e[i]["touch1"], 1);
        EXPECT_EQ(e[i]["touch2"], 2);
        EXPECT_EQ(e[i]["rawposX1"], 100);
        EXPECT_EQ(e[i]["gesture"], e[0]["gesture"]);
    }
    EXPECT_EQ(e[1]["rawposX2"], 220);
    EXPECT_EQ(e[3]["rawposX2"], 340);
}

TEST_F(Gestures, AFingerTurningAboutAStillOneRotates)
{
    // Held long enough for the touch histories to wrap their 64 samples.
    Touch(1, true, 200, 200);
    Touch(2, true, 300, 200);
    for (int i = 0; i < 80; ++i) Step(16);
    // Four degrees a step about the first finger.
    const auto turn = [](int degrees) {
        const double a = degrees * 3.14159265358979323846 / 180;
        Touch(2, true, 200 + int(std::lround(100 * std::cos(a))), 200 + int(std::lround(100 * std::sin(a))));
    };
    turn(4);
    Step(16);
    EXPECT_TRUE(TwoFinger().empty());  // under the rotate angle
    turn(8);
    Step(16);
    EXPECT_TRUE(TwoFinger().empty());  // recognised now, reported from the next step
    for (int degrees : {12, 16, 20}) {
        turn(degrees);
        Step(16);
    }
    Touch(2, false, 0, 0);
    Step(16);
    const std::vector<TGestureSeen> e = TwoFinger();
    // Whole pixels make the steps a little uneven.
    GestureTest_ExpectTwoFinger(e, "angle", 0.6,
                                {{kGestureRotateStart, 0, 0},
                                 {kGestureRotating, -4, -4},
                                 {kGestureRotating, -4, -8},
                                 {kGestureRotateEnd, 0, -8}});
    for (const TGestureSeen& seen : e)
        EXPECT_EQ(seen["rawpivotX"], 249);  // between the fingers where the rotation started
}

TEST_F(Gestures, FingersMovingTogetherOrAloneNeitherPinchNorRotate)
{
    // Two fingers dragged side by side.
    Touch(1, true, 100, 100);
    Touch(2, true, 100, 200);
    Step(16);
    for (int x = 120; x <= 200; x += 20) {
        Touch(1, true, x, 100);
        Touch(2, true, x, 200);
        Step(16);
    }
    Touch(1, false, 200, 100);
    Touch(2, false, 200, 200);
    Step(16);
    // One finger alone, moving far.
    Touch(3, true, 100, 100);
    Step(16);
    Touch(3, true, 300, 300);
    Step(16);
    Touch(3, false, 300, 300);
    Step(16);
    EXPECT_TRUE(TwoFinger().empty());
    EXPECT_FALSE(GestureTest_seen.empty());  // their drags were seen
}

TEST_F(Gestures, ALegacyProjectFiresNone)
{
    g_loader.version2 = false;
    Touch(1, true, 100, 100);
    Touch(2, true, 300, 100);
    Step(16);
    Touch(2, true, 200, 100);
    Step(16);
    Step(16);
    Touch(1, false, 100, 100);
    Touch(2, false, 200, 100);
    for (int i = 0; i < 2; ++i) {
        Press(100, 100);
        Step(16);
        Release(100, 100);
        Step(16);
    }
    Press(100, 100);
    Step(300);
    Step(16);
    Release(100, 100);
    Step(16);
    EXPECT_EQ(GestureTest_log, "");
    EXPECT_TRUE(GestureTest_seen.empty());
}

TEST_F(GesturesOnScreen, PositionsGoThroughTheViewUnderTheStartAndTheGuiMapping)
{
    CTestRoom running;
    CRoom* room = running.Room();
    room->m_width = 640;
    room->m_height = 480;
    room->m_viewsEnabled = true;
    // View 0 shows the room's left half over the whole window; view 1 a part far off through
    // the window's right half. Each looks through a camera of its own.
    g_CM.FreeAll();
    const struct
    {
        int index;
        float viewX;
        int portX, portWidth;
    } views[] = {{0, 0, 0, 640}, {1, 1000, 320, 320}};
    for (const auto& v : views) {
        room->m_views[v.index].visible = true;
        TWindowViewRegion r;
        r.viewX = v.viewX;
        r.viewWidth = 320;
        r.viewHeight = 480;
        r.portX = v.portX;
        r.portWidth = v.portWidth;
        r.portHeight = 480;
        r.camera = int32_t(Test_CallBuiltin("camera_create_view", {Test_Real(v.viewX), Test_Real(0),
                                                                   Test_Real(320), Test_Real(480)})
                               .Get()
                               ->m_real);
        Window_SetViewRegion(v.index, r);
    }
    // The GUI layer at half the window's size.
    Display_GUISettings().width = 320;
    Display_GUISettings().height = 240;
    GR_SetupGUIPass();

    CGestureTestWorld::Press(480, 10);
    for (int ms : {16, 100, 100}) CGestureTestWorld::Step(ms);
    IO_MouseMove(200, 10);
    CGestureTestWorld::Step(16);
    ASSERT_EQ(GestureTest_seen.size(), 2u);
    const TGestureSeen &start = GestureTest_seen[0], &drag = GestureTest_seen[1];
    EXPECT_EQ(start.type, kGestureDragStart);
    EXPECT_EQ(drag.type, kGestureDragging);
    const struct
    {
        const char* key;
        double atStart, dragging;
    } want[] = {
        {"rawposX", 480, 200},         {"posX", 1160, 880},  // through view 1, where the drag began
        {"guiposX", 240, 100},         {"rawdiffX", 0, -280},      {"diffX", 0, -280},
        {"guidiffX", 0, -140},         {"rawstartposX", 480, 480}, {"guistartposX", 240, 240},
        {"viewstartposX", 1160, 1160}, {"guiposY", 5, 5},          {"touch", 0, 0},
    };
    for (const auto& w : want) {
        SCOPED_TRACE(w.key);
        EXPECT_EQ(start[w.key], w.atStart);
        EXPECT_EQ(drag[w.key], w.dragging);
    }
    EXPECT_EQ(start.values.size(), 20u);
    Display_GUISettings() = TGUISettings{};
    GR_SetupGUIPass();
    Window_ResetViewMappings();
    g_CM.FreeAll();
}
