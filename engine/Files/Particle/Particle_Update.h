#pragma once

#include <cstdint>

// Moving the particles of the particle systems forward one step at a time.

// Updates every system whose automatic update is on, in table order (the frame step runs it
// once per frame, after the End Step events).
void ParticleSystem_UpdateAll();
// One step of one system: ageing (deaths and step spawns), motion, change of size, colour and
// alpha, then the streams of its emitters. Only the particles present when the step began
// age in it: what they spawn ages from the next step on, so types that spawn each other (or
// themselves) on death multiply from step to step instead of never finishing one.
void ParticleSystem_Update(int32_t system);
