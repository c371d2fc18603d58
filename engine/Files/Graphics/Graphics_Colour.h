#pragma once

#include <cstdint>

// What the drawing front end keeps for the emitters.

// Four corner colours (the colour's low 24 bits, alpha byte = alpha x 255 cut toward zero,
// clamped); valid until the next call.
const uint32_t* GR_Colour_GetQuadColours(uint32_t colour, float alpha);
// The current draw alpha as a float.
float GR_Draw_GetAlpha();
// The z every emitter writes.
float GR_Draw_GetDepth();
// Sets it: clamped to -16000..16000 in 3D mode or in rooms with layers, else 0.
void GR_Draw_SetDepth(float depth);
