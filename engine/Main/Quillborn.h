#pragma once

#include <cstdint>
#include <ctime>
#include <string>

// Start-up, shutdown and relaunch of one pass of the runner.

// Filled by the game when it asks to run another game file next (zvg_player_run).
struct TNextGameRequest
{
    bool requested = false;
    std::string game;        // the game file to run next
    std::string returnGame;  // the game to come back to, or empty
    std::string saveFolder;  // the save prefix for the next game
};
extern TNextGameRequest g_nextGameRequest;
extern std::time_t g_startTime;

bool Runner_InitSubsystems();
void Runner_Start();
bool Runner_InitGraphics();
void Runner_RegisterBuiltinFamilies();
bool Runner_DoTheWork();
bool PrepareGame();
void Run_Start();
bool Splash_IsWanted();
// Draws splash frame i (0 to 4) fitted into the window; -1 releases the picture.
void Splash_Draw(int frame);
void Runner_ShowSplash();
void Runner_ProcessMessages();
// Whether code that runs now is to be cut short: a quit (a signal, the window closed) has been
// taken and the frame loop has not ended yet, so a script that would loop for ever lets the game
// end. Runner_EndCodeCut, once the loop has ended, lets the shutdown's own events run whole
// (until another quit). Main thread.
bool Runner_QuitCutsCode();
void Runner_EndCodeCut();
void Runner_EndRun();
void Runner_Shutdown();
// Ends the process at once with the exit code, from anywhere in a pass (a fatal error). Only
// what must not be lost or left running is done first: the audio device is closed, the
// graphics device and then the window are destroyed, and the console text is flushed.
[[noreturn]] void Runner_ExitProcess(int exitCode);
void Runner_PrepareRelaunch();
// Whether the calling thread is the one the entry routine runs on.
bool Runner_IsMainThread();
void Runner_MarkMainThread();
// Whether the game of this pass got as far as being started (Run_Start ran).
bool Runner_GameStarted();
