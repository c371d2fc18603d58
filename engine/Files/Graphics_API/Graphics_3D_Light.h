#pragma once

#include <cstdint>

// The ambient colour and the eight lights of the lit 3D shaders. Two copies are kept: the
// table the back end fills the lighting constants from, and what the light built-ins report.
// Main thread only.

// The back end's table. Every change marks the lighting constants dirty.
struct TLightTable
{
    bool enabled[8];
    int kind[8];         // 0 directional, 1 point
    float pos[8][4];     // x, y, z (direction or position), range
    float colour[8][4];  // each byte / 255, alpha 1
    uint32_t ambient;    // red in the low byte; alpha 255
};
const TLightTable& D3D_GetLightTable();

// Back-end setters; an index outside 0..7 changes nothing.
void GR_3D_SetAmbientLight(uint32_t colour);
void GR_3D_SetDirectionalLight(int index, float x, float y, float z, uint32_t colour);
void GR_3D_SetPointLight(int index, float x, float y, float z, float range, uint32_t colour);
void GR_3D_EnableLight(int index, bool enable);

// What the light built-ins keep and report, per light.
struct TLightReport
{
    float enabled;       // 0 or 1
    int type;            // 0 directional, 1 point
    float direction[4];  // the way the light shines from, reversed; w 1 once defined
    float point[4];      // x, y, z, range
    float colour[4];     // RGBA in 0..1
};
// Both copies at once. Index errors are the callers' to report (see Light_IndexValid).
bool Light_IndexValid(int32_t index);
void Light_DefineAmbient(uint32_t colour);
void Light_DefineDirection(int index, float dx, float dy, float dz, uint32_t colour);
void Light_DefinePoint(int index, float x, float y, float z, float range, uint32_t colour);
void Light_Enable(int index, bool enable);
void Light_SetLighting(bool enable);
bool Light_GetLighting();
uint32_t Light_GetAmbient();
const TLightReport& Light_Get(int index);
// The seven values draw_light_get answers: enabled, type, the slot of the type, colour word.
void Light_GetValues(int index, double out[7]);
