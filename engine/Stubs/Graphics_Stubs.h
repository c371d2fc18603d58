#pragma once

#include <cstdint>

#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/Graphics_API.h"

// Display settings the frame pacing reads (owned by the back end).
struct TDisplayPacing
{
    float refreshRate = 60;
    bool vsync = true;
    bool baseSyncInterval = true;
    bool timingMethodPaces = false;  // display_set_timing_method handed pacing to the back end
    bool backEndFrameWait = false;
};
TDisplayPacing& GR_D3D_GetPacing();
// The display-reset countdown of the main loop.
void GR_D3D_ServiceResetCountdown();
// A display-mode change at start; -1 leaves that part unchanged.
bool GR_D3D_ChangeDisplayMode(int width, int height, int refresh, int depth);
void GR_D3D_SettleAfterTextures();

// Chunk readers and start-up steps of the graphics side.
void Splash_Draw(int frame);
void Background_InitTextures();
void Sprite_InitTextures();
void Particle_CreateTextures();
