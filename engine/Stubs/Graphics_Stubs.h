#pragma once

// Texture set-up steps of start-up.
void Particle_CreateTextures();  // TODO(particles)
