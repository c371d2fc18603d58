#include "Stubs/Graphics_Stubs.h"

// TODO(the surfaces-and-GPU issue): the display's timing method and vsync.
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
// TODO(the surfaces-and-GPU issue): the state after texture creation.
void GR_D3D_SettleAfterTextures() {}

// TODO(particles): the particle shape textures.
void Particle_CreateTextures() {}
