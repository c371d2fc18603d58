#pragma once

#include "Files/Physics/PhysicsContact_Class.h"
#include "Files/Physics/PhysicsJoint_Class.h"
#include "Files/Physics/PhysicsParticles_Class.h"

#include <cstdint>
#include <memory>
#include <vector>

class CInstance;
class CPhysicsDebugRender;
class IBuffer;
class CRoom;
class CPhysicsFixture;
class CPhysicsObject;
class b2World;

// A collision category slot: the object that owns it (-1 free), its bit (slot i has 1 << i)
// and the categories it collides with.
struct CollisionCategory
{
    int32_t objectIndex = -1;
    uint32_t categoryBits = 0;
    uint32_t maskBits = 0;
};

constexpr int32_t kPhysicsCategories = 32;
constexpr int32_t kPhysicsIterations = 10;

// A room's physics world. Script lengths are pixels, the library's metres: pixel values are
// multiplied by the scale (metres per pixel) on the way in and divided by it on the way out.
// An instance's image_angle is the negated body angle in degrees.
class CPhysicsWorld
{
public:
    // A world of scale metres per pixel stepped updateSpeed times a second, gravity (0, 10).
    CPhysicsWorld(float scale, int32_t updateSpeed);
    // A world with another's update speed, iterations, scale and gravity (a room's copy).
    CPhysicsWorld(const CPhysicsWorld& other);
    // Lets go of the instances' bodies first, so no instance keeps a body of a freed world.
    ~CPhysicsWorld();
    CPhysicsWorld& operator=(const CPhysicsWorld&) = delete;

    float GetPixelToMetre() const { return m_scale; }
    b2World* Library() const { return m_world.get(); }
    int32_t GetUpdateSpeed() const { return m_updateSpeed; }
    void SetUpdateSpeed(int32_t speed) { m_updateSpeed = speed; }
    int32_t GetIterations() const { return m_iterations; }
    void SetIterations(int32_t iterations) { m_iterations = iterations; }
    bool IsPaused() const { return m_paused; }
    void SetPaused(bool paused) { m_paused = paused; }
    // Metres per second squared; a non-zero gravity wakes every sleeping dynamic body.
    void SetGravity(float gx, float gy);

    // The frame's step: paths of non-dynamic bodies, then updateSpeed / roomSpeed sub-steps of
    // 1 / updateSpeed seconds (the last one a part of it), the instances moved to their
    // bodies, and the contacts turned into Collision events.
    void Update(int32_t roomSpeed, bool pathsActive);
    // The step's two halves: everything but the events (false when the world did not step),
    // then ProcessContacts.
    bool StepBodies(int32_t roomSpeed, bool pathsActive);

    // ---- collision categories ----
    int32_t AssignCategory(int32_t objectIndex);
    int32_t GetObjectCategory(int32_t objectIndex);
    int32_t FindCategoryOwner(int32_t objectIndex, int32_t pairCount) const;
    void RefreshFilters();
    const CollisionCategory& Category(int32_t slot) const { return m_categories[slot]; }

    // ---- bodies ----
    // Binds a fixture definition to an instance with an offset in pixels: the instance's
    // first bind makes its body. The fixture's id on that body, or -1.
    int32_t BindFixture(CPhysicsFixture* fixture, CInstance* instance, float offsetX, float offsetY);
    int32_t CreateBodyForInstance(CPhysicsFixture* fixture, CInstance* instance, float offsetX, float offsetY)
    {
        return BindFixture(fixture, instance, offsetX, offsetY);
    }
    // Destroys the object's body (its joints go with it); the contact records forget its
    // fixtures first.
    void DestroyBody(CPhysicsObject* object);
    // Whether self's shapes, placed at (x, y) metres turned by angle radians, overlap other's
    // where it is.
    bool TestOverlap(CInstance* self, CInstance* other, float x, float y, float angle) const;

    // ---- joints ----
    // Each wakes both bodies and joins them, answering the joint's id; -1, reported through
    // the physics check, when the library would refuse the joint (one body twice, a body of
    // another world, a value it does not take).
    int32_t CreateDistanceJoint(CPhysicsObject* a, CPhysicsObject* b, const TPhysicsDistanceJointArgs& args);
    int32_t CreateRopeJoint(CPhysicsObject* a, CPhysicsObject* b, const TPhysicsRopeJointArgs& args);
    int32_t CreateRevoluteJoint(CPhysicsObject* a, CPhysicsObject* b, const TPhysicsRevoluteJointArgs& args);
    int32_t CreatePrismaticJoint(CPhysicsObject* a, CPhysicsObject* b,
                                 const TPhysicsPrismaticJointArgs& args);
    int32_t CreatePulleyJoint(CPhysicsObject* a, CPhysicsObject* b, const TPhysicsPulleyJointArgs& args);
    int32_t CreateWheelJoint(CPhysicsObject* a, CPhysicsObject* b, const TPhysicsWheelJointArgs& args);
    int32_t CreateWeldJoint(CPhysicsObject* a, CPhysicsObject* b, const TPhysicsWeldJointArgs& args);
    int32_t CreateFrictionJoint(CPhysicsObject* a, CPhysicsObject* b, const TPhysicsFrictionJointArgs& args);
    // Gears two revolute or prismatic joints; -1 without a report for other kinds (the bodies
    // stay asleep).
    int32_t CreateGearJoint(CPhysicsObject* a, CPhysicsObject* b, CPhysicsJoint* joint1,
                            CPhysicsJoint* joint2, float ratio);
    bool DeleteJoint(int32_t id) { return CPhysicsJoint::Delete(id); }

    // physics_world_create on a world that exists: the scale and the update speed.
    void SetPixelToMetre(float scale) { m_scale = scale; }

    // ---- contacts ----
    void OnContact(b2Contact* contact) { m_contacts.Push(contact); }
    void ForgetFixture(const b2Fixture* fixture);
    void ProcessContacts();
    const PhysicsContactStack& Contacts() const { return m_contacts; }
    // The points and normals of the contact whose Collision events run, for one of its two
    // instances; 0 or false otherwise. Points in pixels, normals unit vectors.
    int GetCollisionPointCount(CInstance* instance) const;
    bool GetCollisionPoint(CInstance* instance, int index, float* x, float* y) const;
    bool GetCollisionNormal(CInstance* instance, int index, float* x, float* y) const;

    // ---- debug drawing ----
    // flags: 1 shapes, 2 joints, 4 centres of mass, 8 bounding boxes, 64 collision pairs (16
    // and 32 draw nothing).
    void DrawDebug(int32_t flags);

    // ---- particles (pixels and degrees in, as the built-ins give them) ----
    CPhysicsParticleSystem& Particles() { return *m_particles; }
    const CPhysicsParticleSystem& Particles() const { return *m_particles; }
    // The new particle's index, or -1 (a value refused, or the system full).
    int32_t CreateParticle(uint32_t flags, float x, float y, float vx, float vy, uint32_t colour, float alpha,
                           int32_t category);
    void BeginParticleGroup(uint32_t flags, uint32_t groupFlags, float x, float y, float angle, float vx,
                            float vy, float angularVelocity, uint32_t colour, float alpha, float strength,
                            int32_t category);
    void SetGroupCircle(float radius);
    void SetGroupBox(float halfWidth, float halfHeight);
    void SetGroupPolygon();
    void AddGroupPoint(float x, float y);
    // The group's index in the group table, or -1 when its shape is refused.
    int32_t EndParticleGroup();
    int32_t AllocGroupSlot();
    void DeleteParticle(int32_t index);
    void DeleteParticleGroup(int32_t index);
    // Each marks the particles inside (removed at the next step): the number marked.
    int32_t DeleteParticlesInCircle(float x, float y, float radius);
    int32_t DeleteParticlesInBox(float x, float y, float halfWidth, float halfHeight);
    int32_t DeleteParticlesInPolygon(const float* points, int32_t count);
    void JoinParticleGroups(int32_t a, int32_t b);
    void SetParticleFlagsByCategory(int32_t category, uint32_t flags);
    void SetParticleFlags(int32_t index, uint32_t flags);
    void SetGroupFlags(int32_t index, uint32_t flags);
    // The group an index holds, or null.
    CPhysicsParticleGroup* Group(int32_t index) const;
    int32_t GroupTableSize() const { return int32_t(m_groupTable.size()); }
    // Writes particles [from, to) into the buffer at its position, which it keeps: dataFlags 1
    // flags, 2 position, 4 velocity, 8 colour, 16 category. A fixed buffer too small for all of
    // it gets nothing.
    void WriteParticleData(IBuffer* buffer, uint32_t dataFlags, int32_t from, int32_t to);
    void DrawParticles(uint32_t typeFlags, int32_t category, int32_t sprite, int32_t subimage);
    void DrawParticlesExt(uint32_t typeFlags, int32_t category, int32_t sprite, int32_t subimage,
                          float xScale, float yScale, float angle, uint32_t colour, float alpha);

private:
    // The group definition between begin and end; its shape stays for the next group.
    enum class EGroupShape { None, Circle, Box, Polygon };
    struct TGroupShape
    {
        EGroupShape kind = EGroupShape::None;
        float radius = 0, halfWidth = 0, halfHeight = 0;
        std::vector<b2Vec2> points;
    };
    static void OnGroupGone(void* world, CPhysicsParticleGroup* group);
    bool ParticleSelected(int32_t i, uint32_t typeFlags, int32_t category) const;

    void Init();
    void ReleaseInstanceBodies();
    void PreStep();
    void UpdatePaths();
    void UpdateInstances();
    // The number of pairs of the pair list the object takes part in.
    int32_t PairCount(int32_t objectIndex) const;

    PhysicsContactStack m_contacts;
    // The record whose events are running, with its two instances; null otherwise.
    const PhysicsContact* m_current = nullptr;
    CInstance* m_currentA = nullptr;
    CInstance* m_currentB = nullptr;
    std::unique_ptr<b2World> m_world;
    std::unique_ptr<CPhysicsDebugRender> m_debugRender;
    std::unique_ptr<CRunnerContactListener> m_listener;
    CPhysicsContactFilter m_filter;
    int32_t m_updateSpeed;
    int32_t m_iterations = kPhysicsIterations;
    float m_scale;
    bool m_paused = false;
    bool m_stepping = false;
    // Set when a slot's mask changed: the bodies' fixtures take their slots' words again.
    bool m_filtersStale = false;
    CollisionCategory m_categories[kPhysicsCategories];
    std::unique_ptr<CPhysicsParticleSystem> m_particles;
    TParticleGroupDef m_groupDef;
    TGroupShape m_groupShape;
    std::vector<CPhysicsParticleGroup*> m_groupTable;
};

// How often a second the room's world steps: the game's frame rate in version-2 projects, else
// the room's speed.
int32_t PhysicsWorld_RoomRate(const CRoom& room);
// A world's scale as scripts and rooms give it: a scale that is not a positive number would turn
// every length into nothing or infinity, so 0.1 is used, with a line on the debug console
// naming where it came from.
float PhysicsWorld_CheckScale(float scale, const char* where);

// The most sub-steps one frame takes. The count comes from the update speed and the room
// speed, both of which games set; past this many a frame would never end.
constexpr int32_t kPhysicsMaxSubSteps = 10000;
