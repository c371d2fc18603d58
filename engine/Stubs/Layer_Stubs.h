#pragma once

#include "Files/Background/Background_Main.h"  // TTileset, for the test stand-ins below

#include <cstdint>
#include <vector>

// What the view drawing reads of the particle subsystem, until that subsystem holds it.

// TODO(the room-layers issue): tilesets that tests add beside the registry's, until those
// tests build their tilesets through a data file; Background_Tileset finds them after the
// registry's own.
int32_t Background_AddTileset(const TTileset& tileset);  // tests
void Background_ClearTilesets();                         // tests
const TTileset* LayerStubs_AddedTileset(int32_t index);

// TODO(particles): particle systems drawn automatically in rooms without layers (the
// greatest depth below the given one, -1e9 when none, and the drawing of those at one depth),
// and a layer's particle system.
float Particle_NextDepth(float below);
void Particle_DrawAtDepth(float depth);
void Particle_DrawSystem(int32_t system);
