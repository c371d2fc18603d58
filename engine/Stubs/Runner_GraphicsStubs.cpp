#include "Stubs/Graphics_Stubs.h"

// TODO(display modes issue, sprite drawing issue, particles issue): the display pacing and
// mode changes, and the texture set-up of sprites, backgrounds and particles.

TDisplayPacing& GR_D3D_GetPacing()
{
    // The stand-in device has no vertical blank to wait for, so the main loop sleeps instead.
    static TDisplayPacing pacing = [] {
        TDisplayPacing p;
        p.vsync = false;
        return p;
    }();
    return pacing;
}
void GR_D3D_ServiceResetCountdown() {}
bool GR_D3D_ChangeDisplayMode(int, int, int, int) { return false; }
void GR_D3D_SettleAfterTextures() {}

void Background_InitTextures() {}
void Sprite_InitTextures() {}
void Particle_CreateTextures() {}
