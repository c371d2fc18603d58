#pragma once

#include <cstdint>

// The twelve legacy effects (explosion, ring, ellipse, firework, smoke, smoke rising, star,
// spark, flare, cloud, rain, snow) in three sizes (0 small, 2 large, anything else medium).
// They live in two particle systems of their own, one drawn below the instances and one above,
// with particle types of their own that each effect sets up again before it runs.

constexpr int32_t kEffectKindCount = 12;  // ef_explosion .. ef_snow
constexpr int32_t kEffectTypeCount = 38;

// Makes the systems and types when needed, then starts the effect in the system below the
// instances (below) or the one above. Kinds outside 0..11 start nothing.
void Effect_Create(bool below, int32_t kind, float x, float y, int32_t size, uint32_t colour);
// Removes the particles of both systems (each when it exists). Also run at every room start.
void Effect_Clear();
// The time scale of every effect parameter, from room_speed and the measured frame rate.
float Effect_SpeedFactor();
// The same for a room speed and a measured frame rate.
float Effect_SpeedFactorFor(int32_t roomSpeed, double measuredFps);

// The two systems' indices, -1 before the first effect.
int32_t Effect_BelowSystem();
int32_t Effect_AboveSystem();
// The effect types are gone (every type was destroyed): they are made again on next use.
void Effect_ForgetTypes();
// A system was destroyed: when it was one of the effects', the effects make a new one, so a
// script's own system that takes the slot never receives effects.
void Effect_ForgetSystem(int32_t system);
// Start-up and shutdown: no systems, no types.
void Effect_Reset();
