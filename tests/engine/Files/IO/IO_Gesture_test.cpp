// Gestures from injected mouse input on a pinned clock: each step moves the clock, latches the
// input and runs the Mouse phase; an object's global gesture events log what fired.
#include "Files/IO/IO_Gesture.h"

#include "Files/Code/Code_Compiled.h"
#include "Files/Code/Code_Record.h"
#include "Files/IO/IO_Events.h"
#include "Files/IO/IO_Input.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Run/Run_Events.h"
#include "Files/Run/Run_MainLoop.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Support/Support_DS.h"
#include "Files/Support/Support_DS_Map.h"
#include "Files/Variable/Variable_Global.h"
#include "Platform/Timing.h"
#include "harness/Harness_Call.h"
#include "support/Test_Objects.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {
int64_t GestureTest_now = 0;
int64_t GestureTest_Clock()
{
    return GestureTest_now;
}
void GestureTest_Timer(int64_t) {}

std::string GestureTest_log;

// Logs "<type>" and, when the map has them, "tapcount" and "isflick".
void GestureTest_Event(CInstance*, CInstance*, RValue*, int, RValue**)
{
    GestureTest_log += std::to_string(Event_CurrentContext().eventSubtype - 64);
    if (CDS_Map* m = DS_GetMap(g_eventDataMap)) {
        for (const char* key : {"tapcount", "isflick"}) {
            const CValueHolder k = Test_Str(key);
            if (CDS_Map::Node* n = m->Find(k.Get())) GestureTest_log += std::string(":") + key + "=" + Test_Print(&n->value);
        }
        const CValueHolder k = Test_Str("rawposX");
        if (CDS_Map::Node* n = m->Find(k.Get())) GestureTest_log += "@" + Test_Print(&n->value);
    }
    GestureTest_log += " ";
}
const TCompiledFunction kGestureTest_EventFn = {"qbs_Object_gesture", GestureTest_Event};

class Gestures : public ::testing::Test
{
protected:
    Gestures() : m_world(false) {}
    void SetUp() override
    {
        Harness_Start();
        GestureTest_now = 10000000;
        Timing_SetTestClock(GestureTest_Clock, GestureTest_Timer);
        Gesture_Clear();
        GestureTest_log.clear();
        m_version2 = g_loader.version2;
        g_loader.version2 = true;
        CObject* object = Object_Add("obj_touch", kObjectNoParent);
        for (int32_t type = kGestureTap; type <= kGestureFlick; ++type) {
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
    void TearDown() override
    {
        Gesture_Clear();
        Object_Find(0)->m_instances.Clear();
        m_instance.reset();
        Object_FreeAll();
        Object_BuildEventLists();
        g_loader.version2 = m_version2;
        Timing_SetTestClock(nullptr, nullptr);
    }
    // One step after ms milliseconds.
    void Step(int ms)
    {
        GestureTest_now += int64_t(ms) * 1000;
        IO_StartFrame();
        Event_Mouse();
    }
    void Press(int x, int y)
    {
        IO_MouseMove(x, y);
        IO_MouseDown(1, x, y);
    }
    void Release(int x, int y) { IO_MouseUp(1, x, y); }
    CObjectWorld m_world;
    std::unique_ptr<CInstance> m_instance;
    bool m_version2 = false;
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

TEST_F(Gestures, ALegacyProjectFiresNone)
{
    g_loader.version2 = false;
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
}
