#pragma once

#include <cstdint>

struct GPUTexture;

// Drawing particle systems, the textures of the built-in shapes, and the particle engine's
// shutdown.

// Draws the system in its draw order (oldest first unless its draw order says otherwise),
// offset by its position. A particle with no life left, a shape outside 0..13 or a sprite
// without frames ends the drawing of the system there; particles of a destroyed type are
// skipped. The blend mode is normal again afterwards.
void ParticleSystem_Draw(int32_t system);
// The same when the system's automatic drawing is on (a layer's particle element).
void ParticleSystem_DrawIfAuto(int32_t system);
// Rooms without layers merge the automatically drawn systems with the instances by depth: the
// greatest depth among them (-1e9 for none), the greatest below d (-1e9 for none), and the
// drawing, in table order, of every one within 0.01 of d.
float ParticleSystem_GetMaxDepth();
float ParticleSystem_GetNextDepthBelow(float depth);
void ParticleSystem_DrawAtDepth(float depth);

// Start-up: the 14 shapes from the runner's own images (0..13, in pt_shape order), a white
// texture and the extra texture of image 16. Made again when called again.
void Particle_CreateDefaultTextures();
// After the data file's embedded images are read: each shape whose name (pt_shape_pixel ..
// pt_shape_snow) an embedded image's name contains is drawn from that image instead.
void Particle_CreateShapeTextures();
// The default texture of a shape (0..13), 14 for the white one, 15 for the extra one; null
// before start-up made them.
GPUTexture* Particle_DefaultTexture(int32_t index);
// Whether the data file gave the shape an image of its own.
bool Particle_HasShapeImage(int32_t shape);
// Every system's particles and emitters, every type and system, the effects and the textures.
void Particle_Shutdown();
