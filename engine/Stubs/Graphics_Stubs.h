#pragma once

// Texture set-up steps of start-up.
void Background_InitTextures();  // TODO(the room-layers issue)
void Particle_CreateTextures();  // TODO(particles)
