#include "Stubs/Graphics_Stubs.h"

// TODO(the room-layers issue): background textures.
void Background_InitTextures() {}
// TODO(particles): the particle shape textures.
void Particle_CreateTextures() {}
