#include "Stubs/Graphics_Stubs.h"

// TODO(issue 8): the device layer replaces these bodies as it takes over each step.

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
