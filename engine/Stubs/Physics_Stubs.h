#pragma once

// The physics particles' 44 built-ins, registered after the joints' in the physics family.
void Physics_RegisterParticleBuiltins();
