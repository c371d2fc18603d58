#pragma once

struct RValue;
class CInstance;
class CPhysicsWorld;

// The physics family: the world, fixture, body and joint built-ins, then the physics
// particles', 98 in all, registered in that order.
void Physics_RegisterBuiltins();

// The texts the family reports (not fatally), shared by its files.
extern const char* const kPhysicsNoWorld;  // the room has no physics world
extern const char* const kPhysicsNoBody;   // self has no body
extern const char* const kPhysicsNoJoint;  // an unknown joint id
// The current room's world, or null.
CPhysicsWorld* FunctionPhysics_World();

// The joints' built-ins (Function_Physics_Joint.cpp), in registration order.
void PhysicsJoint_RegisterBuiltins();
// The 44 physics particle built-ins (Function_Physics_Particle.cpp), registered last.
void Physics_RegisterParticleBuiltins();
