#pragma once

#include "Files/Physics/Physics_Object.h"

// The state behind the physics stand-ins, for tests to set and read.
// TODO(physics): the physics subsystem's bodies and worlds replace these.
struct TPhysicsStubBody
{
    float x = 0, y = 0, angle = 0, angularVelocity = 0, vx = 0, vy = 0;
    float angularDamping = 0, linearDamping = 0;
    bool bullet = false, fixedRotation = false, active = true, awake = true;
    float mass = 0, inertia = 0, centreX = 0, centreY = 0, previousX = 0, previousY = 0;
    int32_t kind = kPhysicsBodyDynamic;
};
struct TPhysicsStubWorld
{
    float pixelToMetre = 0.1f;
    int points = 0;
    float pointX[2] = {}, pointY[2] = {};
    bool hasNormal = false;
    float normalX = 0, normalY = 0;
};
TPhysicsStubBody& PhysicsStubs_Body(const CPhysicsObject* body);
TPhysicsStubWorld& PhysicsStubs_World(const CPhysicsWorld* world);
void PhysicsStubs_Reset();
