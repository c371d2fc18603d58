#pragma once

#include <cstdint>

struct TDisplayPacing;

// What the step or a built-in asks the loop to do between frames: -1 nothing, 0 or more go to
// that room, -100 end the game, -200 restart, -300 load a saved game, -400 stop (another
// game file runs next).
constexpr int32_t kRoomNone = -1, kRoomEndGame = -100, kRoomRestart = -200, kRoomLoadGame = -300,
                  kRoomStop = -400;
extern int32_t g_pendingRoomCode;

// The loop's timing, all microseconds from the runner's clock.
struct TLoopTiming
{
    int64_t frameStart = 0;
    int64_t stepStart = 0;
    int64_t fpsSecondStart = 0;
    int32_t fpsCounter = 0;
    int32_t measuredFps = 0;  // the fps built-in variable
    int64_t wallClockSeconds = 0;
    int64_t framesTicked = 0;  // passes that got past the wait
};
extern TLoopTiming g_loopTiming;
// Published for the graphics back end: the rate of this pass and the vertical blanks to wait.
extern int32_t g_TargetFrameRate;
extern int32_t g_SyncInterval;

// One pass of the frame loop; returns the target rate used.
int Main_Tick();
// Whether a pass waits out the rest of its frame budget (on at start). The call harness turns
// it off to step a game without waiting on the clock.
void Main_SetPacing(bool on);
// The frame-start and frames-per-second state start afresh (entering the main loop).
void Main_ResetTiming();
void Main_MarkStepStart();

// The wait of one pass: the frame budget less the time already spent, never negative and at
// most one second (a target of 0, from a rate below one, waits the second); 0 when timing is off.
int64_t Main_SleepTime(bool timingOn, int targetRate, int64_t elapsed);
// With vsync, a target whose ratio to the refresh rate is within 0.1 of a whole number below
// 5 waits that many vertical blanks instead of sleeping.
void Main_ApplyVsync(const TDisplayPacing& pacing, bool timingOn, int targetRate, int64_t& sleep,
                     int32_t& syncInterval);

// Test runs: when the environment names ZV_TEST_MAX_FRAMES=N, the game ends (as with game_end)
// after N frames. A headless run with no room ends after kHeadlessFramesWithoutRoom frames.
constexpr int64_t kHeadlessFramesWithoutRoom = 60;
void Main_ReadTestStop();
