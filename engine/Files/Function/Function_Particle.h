#pragma once

// The particle family: the part_type_*, part_system_*, part_particles_*, part_emitter_* and
// effect_* built-ins, registered in one table.
void Particle_RegisterFunctions();
