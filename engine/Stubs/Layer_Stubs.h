#pragma once

#include <cstdint>

// What the view drawing reads of the particle subsystem, until that subsystem holds it.

// TODO(particles): particle systems drawn automatically in rooms without layers (the
// greatest depth below the given one, -1e9 when none, and the drawing of those at one depth),
// and a layer's particle system.
float Particle_NextDepth(float below);
void Particle_DrawAtDepth(float depth);
void Particle_DrawSystem(int32_t system);
