#include "Stubs/Layer_Stubs.h"

// TODO(particles): no particle system exists yet, so none is drawn.
float Particle_NextDepth(float)
{
    return -1e9f;
}
void Particle_DrawAtDepth(float) {}
void Particle_DrawSystem(int32_t) {}
