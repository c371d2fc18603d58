#pragma once

#include <cstdint>
#include <map>

class CPhysicsWorld;
class b2Body;
class b2Fixture;

// Body kinds, as the library numbers them.
constexpr int32_t kPhysicsBodyStatic = 0, kPhysicsBodyKinematic = 1, kPhysicsBodyDynamic = 2;

// An instance's body in its room's world, with the fixtures bound to it. Owned by the
// instance. Positions are in metres, velocities in metres per second, angles in radians
// unless a name says degrees. Setters refuse values the library would not take (reported
// through the physics check) and leave the body as it was.
class CPhysicsObject
{
public:
    // A body of world, bound with an offset (pixels) and holding the category slot of the
    // instance's object (-1 none).
    CPhysicsObject(CPhysicsWorld* world, b2Body* body, int32_t category, float offsetX, float offsetY);
    // Destroys the body (and the joints on it) in its world, unless the world let go of it.
    ~CPhysicsObject();
    CPhysicsObject(const CPhysicsObject&) = delete;
    CPhysicsObject& operator=(const CPhysicsObject&) = delete;

    b2Body* Body() const { return m_body; }
    CPhysicsWorld* World() const { return m_world; }
    int32_t Category() const { return m_category; }
    float OffsetX() const { return m_offsetX; }
    float OffsetY() const { return m_offsetY; }
    // The world forgets the body before the library frees it: nothing is destroyed afterwards.
    void ReleaseBody();

    float GetX() const;
    float GetY() const;
    float GetAngle() const;
    float GetAngularVelocity() const;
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
    // About the body origin: the inertia about the centre of mass plus mass times the squared
    // distance of the centre from the origin.
    float GetInertia() const;
    float GetWorldCenterX() const;
    float GetWorldCenterY() const;
    int32_t GetBodyKind() const;
    // The body position before the last step (at first, where it was made).
    float GetPreviousX() const { return m_previousX; }
    float GetPreviousY() const { return m_previousY; }
    void SavePreviousPosition();

    // Moves the body, keeping its angle, and wakes it.
    void SetPosition(float x, float y);
    // Turns the body to degrees, keeping its position, and wakes it.
    void SetRotation(float degrees);
    // A non-static body takes degrees per second; the body is woken in any case.
    void SetAngularVelocity(float degrees);
    // A static body given a non-zero velocity becomes kinematic first; a non-static body
    // takes the velocity; the body is woken in any case.
    void SetLinearVelocity(float vx, float vy);
    // The body's mass data: its mass, its centre of mass in the body frame and its rotational
    // inertia about the body origin (what the inertia reads back).
    void SetMassProperties(float mass, float localCentreX, float localCentreY, float inertia);

    // Forces and impulses at a world point (or, for the local forms, a point and vector in the
    // body's frame); only dynamic bodies are affected, and each wakes a sleeping one.
    void ApplyForce(float px, float py, float fx, float fy);
    void ApplyImpulse(float px, float py, float ix, float iy);
    void ApplyLocalForce(float px, float py, float fx, float fy);
    void ApplyLocalImpulse(float px, float py, float ix, float iy);
    void ApplyTorque(float torque);
    void ApplyAngularImpulse(float impulse);

    // The fixtures bound to this body, numbered 0, 1, 2 ... in bind order.
    int32_t AddFixture(b2Fixture* fixture);
    bool RemoveFixture(int32_t id);
    b2Fixture* FindFixture(int32_t id) const;
    int32_t FixtureCount() const { return int32_t(m_fixtures.size()); }
    float GetDensity(int32_t id) const;
    float GetFriction(int32_t id) const;
    float GetRestitution(int32_t id) const;
    void SetDensity(int32_t id, float density);
    void SetFriction(int32_t id, float friction);
    void SetRestitution(int32_t id, float restitution);

    // physics_draw_debug: the body's shapes and joints in the current draw colour.
    void DebugDraw(float invScale) const;

private:
    void DrawShapes(float invScale) const;
    void DrawJoints(float invScale) const;
    bool Changeable() const;

    CPhysicsWorld* m_world;
    b2Body* m_body;
    float m_offsetX, m_offsetY;
    float m_previousX = 0, m_previousY = 0;
    int32_t m_category;
    int32_t m_nextFixtureId = 0;
    std::map<int32_t, b2Fixture*> m_fixtures;
};
