#pragma once

#include <cstdint>

class CInstance;

// The room's physics world and an instance's body, as far as the instance variables read and
// write them. Lengths are in world units (metres), angles in radians, unless a name says so.

// Body kinds.
constexpr int32_t kPhysicsBodyStatic = 0, kPhysicsBodyKinematic = 1, kPhysicsBodyDynamic = 2;

class CPhysicsWorld
{
public:
    // A room's world: pixelToMetre world units per pixel, stepped updateSpeed times a second.
    CPhysicsWorld(float pixelToMetre, int32_t updateSpeed);
    ~CPhysicsWorld();
    CPhysicsWorld(const CPhysicsWorld&) = delete;
    CPhysicsWorld& operator=(const CPhysicsWorld&) = delete;

    // World units per pixel: lengths in pixels are multiplied by it.
    float GetPixelToMetre() const;
    // The contact points and normal of the collision being handled for the instance, in pixels.
    int GetCollisionPointCount(CInstance* instance) const;
    bool GetCollisionPoint(CInstance* instance, int index, float* x, float* y) const;
    bool GetCollisionNormal(CInstance* instance, int index, float* x, float* y) const;
    // Records the contact of the collision about to be handled for the instance: up to two points
    // and, when hasNormal, the normal, all in pixels. The contact listener calls it before the
    // instance's collision event runs.
    void RecordContact(CInstance* instance, int points, const float* x, const float* y, bool hasNormal, float normalX,
                       float normalY);
};

// One instance's body in the world.
class CPhysicsObject
{
public:
    CPhysicsObject();
    ~CPhysicsObject();
    CPhysicsObject(const CPhysicsObject&) = delete;
    CPhysicsObject& operator=(const CPhysicsObject&) = delete;

    float GetX() const;
    float GetY() const;
    float GetAngle() const;  // radians
    float GetAngularVelocity() const;  // radians per second
    float GetLinearVelocityX() const;
    float GetLinearVelocityY() const;
    float GetAngularDamping() const;
    float GetLinearDamping() const;
    void SetAngularDamping(float value);
    void SetLinearDamping(float value);
    bool IsBullet() const;
    void SetBullet(bool on);
    bool IsFixedRotation() const;
    void SetFixedRotation(bool on);
    bool IsActive() const;
    void SetActive(bool on);
    bool IsAwake() const;
    float GetMass() const;
    // About the body origin: the inertia about the centre plus mass times the squared distance.
    float GetInertia() const;
    float GetWorldCenterX() const;
    float GetWorldCenterY() const;
    int32_t GetBodyKind() const;
    float GetPreviousX() const;
    float GetPreviousY() const;

    // Moves the body, keeping its angle, and wakes it.
    void SetPosition(float x, float y);
    // degrees; the body is woken.
    void SetRotation(float degrees);
    // degrees per second; static bodies keep 0.
    void SetAngularVelocity(float degrees);
    void SetLinearVelocity(float vx, float vy);
    // The body's mass, its centre of mass relative to the body origin in body space, and its
    // rotational inertia about that centre.
    void SetMassProperties(float mass, float localCentreX, float localCentreY, float inertia);
};
