#include "Stubs/Graphics_Stubs.h"

// TODO(particles): the particle shape textures.
void Particle_CreateTextures() {}
