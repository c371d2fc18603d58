#pragma once

#include <cstdint>
#include <string>

// Game-wide state that the score, lives and health built-ins, the room start and the screen
// drawing share, with the start values Common_Init gives it.
struct TCommonState
{
    double score = 0;
    int32_t lives = -1;
    double health = 100.0;
    bool showScore = true, showLives = false, showHealth = false;
    // The captions are held by the built-in variables (Variable_Global.h).
    bool captionChanged = false;  // an action set the captions
    int32_t roomTransition = 0;
    int32_t currentView = 0;
    int32_t cursorSprite = -1;
    bool drawEventsEnabled = true;
    int64_t stepFrameCounter = 0;
    uint32_t gameId = 0;
    bool debuggerPaused = false;
    uint32_t appSurface = 0xFEEEDEAD;  // not yet created
    int32_t appSurfaceWidth = -1, appSurfaceHeight = -1;
    bool drawAppSurface = true;
    int32_t requestedAppSurfaceWidth = -1, requestedAppSurfaceHeight = -1;
};
extern TCommonState g_common;

void Common_Init();
void Common_Free();
