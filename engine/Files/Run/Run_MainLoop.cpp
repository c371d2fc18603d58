#include "Files/Run/Run_MainLoop.h"

#include "Files/Base/Console.h"
#include "Files/Code/Code_Args.h"
#include "Files/Debug/Debug_NetworkInterface.h"
#include "Files/Debug/Profiler.h"
#include "Files/Graphics_API/Graphics_API.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/FrameTimer_Class.h"
#include "Files/Run/Run_FrameTimes.h"
#include "Files/Run/Run_Common.h"
#include "Files/Runner/Runner_Form.h"
#include "Main/Quillborn_Settings.h"
#include "Files/Sound/Sound_Hardware.h"
#include "Main/Quillborn.h"
#include "Platform/MemoryManager.h"
#include "Platform/Timing.h"
#include "Files/Graphics/Graphics_WindowM.h"
#include "Files/IO/Gamepad_Class.h"
#include "Files/IO/IO_VirtualButtons.h"
#include "os/Clock.h"
#include "os/Process.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>

int32_t g_pendingRoomCode = kRoomNone;
TLoopTiming g_loopTiming;
int32_t g_TargetFrameRate = 60;
int32_t g_SyncInterval = 1;

namespace {
int64_t MainLoop_testMaxFrames = 0;
int64_t MainLoop_testFirstFrame = 0;  // start of the first frame of a test-stopped run
int64_t MainLoop_testLastFrame = 0;
int64_t MainLoop_testShortest = 0;  // the shortest frame interval seen, microseconds
bool MainLoop_paced = true;

// A frame timer's rate as the loop's whole target: truncated, 0 for a rate below one, and kept
// within int (a rate of 1e30 or infinity must not overflow the conversion).
int MainLoop_TimerRate(double fps)
{
    if (!(fps > 0)) return 0;
    return fps >= double(INT32_MAX) ? INT32_MAX : int(fps);
}

int MainLoop_RoomRate()
{
    CRoom* room = Room_Current();
    if (!room) return 60;
    if (Room_GetSpeed(room) <= 0) Room_SetSpeed(room, 1);
    return Room_GetSpeed(room);
}

// The test frame limit (ZV_TEST_MAX_FRAMES), and the end of a headless game that has no room.
void MainLoop_CheckTestStop()
{
    const int64_t frames = g_loopTiming.framesTicked;
    if (MainLoop_testMaxFrames > 0) {
        const int64_t start = g_loopTiming.frameStart;
        if (frames == 1) {
            MainLoop_testFirstFrame = start;
            MainLoop_testShortest = INT64_MAX;
        } else if (start - MainLoop_testLastFrame < MainLoop_testShortest) {
            MainLoop_testShortest = start - MainLoop_testLastFrame;
        }
        MainLoop_testLastFrame = start;
    }
    if (MainLoop_testMaxFrames > 0 && frames >= MainLoop_testMaxFrames) {
        // Tests read the loop's own time: start-up time varies too much on a loaded machine, and
        // the shortest interval shows the frame rate even when load stretches some frames.
        g_debugConsole->Output("Test stop after %lld frames in %lld us, shortest frame %lld us\n",
                               (long long)frames,
                               (long long)(g_loopTiming.frameStart - MainLoop_testFirstFrame),
                               (long long)(frames > 1 ? MainLoop_testShortest : 0));
        g_pendingRoomCode = kRoomEndGame;
    }
    if (g_runnerSettings.headless && !g_runnerSettings.headlessRunsOn && !Room_Current() &&
        frames >= kHeadlessFramesWithoutRoom)
        g_pendingRoomCode = kRoomEndGame;
}
}  // namespace

void Main_ReadTestStop()
{
    const std::string value = Process_GetEnv("ZV_TEST_MAX_FRAMES");
    MainLoop_testMaxFrames = value.empty() ? 0 : std::atoll(value.c_str());
}

void Main_ResetTiming()
{
    const int64_t now = Timing_NowMicroseconds();
    g_loopTiming.frameStart = now;
    g_loopTiming.fpsSecondStart = now;
    g_loopTiming.measuredFps = 0;
    g_loopTiming.fpsCounter = 0;
    g_loopTiming.framesTicked = 0;
    g_pendingRoomCode = kRoomNone;
}

void Main_SetPacing(bool on)
{
    MainLoop_paced = on;
}

void Main_MarkStepStart()
{
    g_loopTiming.stepStart = Timing_NowMicroseconds();
}

int64_t Main_SleepTime(bool timingOn, int targetRate, int64_t elapsed)
{
    if (!timingOn) return 0;
    // A rate below one frame a second (truncated to 0) waits the longest frame, not none.
    if (targetRate <= 0) return 1000000;
    const double sleep = 1000000.0 / double(targetRate) - double(elapsed);
    if (sleep <= 0) return 0;
    return std::min<int64_t>(int64_t(sleep), 1000000);
}

void Main_ApplyVsync(const TDisplayPacing& pacing, bool timingOn, int targetRate, int64_t& sleep,
                     int32_t& syncInterval)
{
    if (!pacing.vsync || pacing.timingMethodPaces || pacing.backEndFrameWait) return;
    syncInterval = pacing.baseSyncInterval ? 1 : 0;
    if (!timingOn || targetRate <= 0) return;
    const float ratio = pacing.refreshRate / float(targetRate);
    const float fraction = ratio - std::floor(ratio);
    const float whole = fraction > 0.5f ? std::ceil(ratio) : std::floor(ratio);
    const float distance = std::fabs(ratio - whole);
    if (distance < 0.1f && whole < 5) {
        sleep = 0;
        syncInterval = std::max(syncInterval, int32_t(whole));
    }
}

int Main_Tick()
{
    Arg_ResetArena();
    // A game paused for the debugger runs no step: its passes are not profiled frames.
    Profiler::SetSuspended(g_common.debuggerPaused);
    Profiler::FrameStart();
    MemoryManager::NewFrame();
    TLoopTiming& t = g_loopTiming;
    int64_t now = Timing_NowMicroseconds();
    if (now < t.frameStart) t.frameStart = now;

    int target = 60;
    bool timingOn = true;
    if (g_loader.version2) {
        g_FrameTimer.Tick();
        if (g_FrameTimer.m_targetRate > 0)
            target = MainLoop_TimerRate(g_FrameTimer.GetFPS());
        else
            timingOn = false;
    } else {
        target = MainLoop_RoomRate();
    }
    g_TargetFrameRate = target;

    t.wallClockSeconds = Clock_WallSeconds();
    const TDisplayPacing pacing = GR_D3D_GetPacing();
    const auto sleepFor = [&] {
        const int64_t elapsed = now - t.frameStart - (g_profilerActive ? g_profilerLastOverhead : 0);
        int64_t wait = Main_SleepTime(timingOn, target, elapsed);
        Main_ApplyVsync(pacing, timingOn, target, wait, g_SyncInterval);
        return wait;
    };
    int64_t sleep = sleepFor();
    // The last frame, still trailing, is shown before the loop waits or stops stepping; the
    // wait is then what is left of the frame.
    if (GR_D3D_PresentWaiting() &&
        ((MainLoop_paced && sleep > 0) || g_common.debuggerPaused || g_runnerSettings.runState == 0)) {
        GR_D3D_FinishPresent();
        now = std::max(now, Timing_NowMicroseconds());
        sleep = sleepFor();
    }
    // The present's own wait paces the frame in place of the sleep only while vsync is on.
    g_framePacing.targetFrameRate = target;
    g_framePacing.vblanksPerFrame = pacing.vsync ? g_SyncInterval : 0;
    if (MainLoop_paced) {
        CProfileSection wait(kPhaseRoomSpeedSync);
        Timing_SleepMicroseconds(sleep);
    }
    if (g_runnerSettings.runState == 0) {
        Profiler::FrameEnd();
        return 60;
    }

    now = Timing_NowMicroseconds();
    t.frameStart = now;
    if (now < t.fpsSecondStart) t.fpsSecondStart = now;
    if (now / 1000000 > t.fpsSecondStart / 1000000) {
        t.measuredFps = t.fpsCounter;
        t.fpsCounter = 0;
        t.fpsSecondStart = now;
    }
    ++t.fpsCounter;
    ++t.framesTicked;
    FrameTimes_FrameStart();
    const int32_t frameRoom = FrameTimes_On() ? Room_CurrentIndex() : -1;

    Sound_Tick();
    if (!g_common.debuggerPaused) {
        GR_D3D_ServiceResetCountdown();
        GR_D3D_StartFrame();
        if (g_profilerActive) {
            Profiler::StepStart();
            Main_Step();
            Profiler::StepEnd();
        } else {
            Main_Step();
        }
        IO_DrawVirtualButtons();
        FrameTimes_PresentStart();
        GR_D3D_EndFrame(g_pendingRoomCode < 0 && g_common.drawEventsEnabled, true);
        FrameTimes_FrameEnd(t.framesTicked, frameRoom);
        if (g_nextGameRequest.requested) g_pendingRoomCode = kRoomStop;
        MainLoop_CheckTestStop();
        const int32_t code = g_pendingRoomCode;
        if (code == kRoomEndGame || code == kRoomStop) {
            g_runnerSettings.runState = 0;
            Profiler::FrameEnd();
            return 60;
        }
        if (code == kRoomRestart) {
            g_pendingRoomCode = kRoomNone;
            Game_End();
            Gamepad_AnnounceAll();
            Debug_RearmAfterRestart();
            Game_Start();
        } else if (code == kRoomLoadGame) {
            g_pendingRoomCode = kRoomNone;
            Game_Load();
        } else if (code >= 0) {
            Room_SwitchRoom(code);
        }
    }
    Profiler::FrameEnd();
    {
        CProfileSection tick(kPhaseTickDebugger);
        Debug_Tick();
    }
    return g_loader.version2 ? MainLoop_TimerRate(g_FrameTimer.GetFPS()) : MainLoop_RoomRate();
}
