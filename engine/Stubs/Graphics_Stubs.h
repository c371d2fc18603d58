#pragma once

// Display settings the frame pacing reads (owned by the back end).
// TODO(the surfaces-and-GPU issue): the display state holds them.
struct TDisplayPacing
{
    float refreshRate = 60;
    bool vsync = true;
    bool baseSyncInterval = true;
    bool timingMethodPaces = false;  // display_set_timing_method handed pacing to the back end
    bool backEndFrameWait = false;
};
// TODO(the surfaces-and-GPU issue): the pacing and the state after textures.
TDisplayPacing& GR_D3D_GetPacing();
void GR_D3D_SettleAfterTextures();
// The display-reset countdown of the main loop.

// Texture set-up steps of start-up.
void Particle_CreateTextures();  // TODO(particles)
