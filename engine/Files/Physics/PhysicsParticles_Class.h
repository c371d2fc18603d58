#pragma once

#include <box2d/b2_collision.h>
#include <box2d/b2_math.h>

#include <cstdint>
#include <memory>
#include <vector>

class b2Shape;
class b2World;

// Particle flags (a particle's kind) and group flags, as scripts give them.
enum : uint32_t {
    kParticleWater = 0,
    kParticleZombie = 2,  // removed at the next step
    kParticleWall = 4,    // never moves
    kParticleSpring = 8,
    kParticleElastic = 16,
    kParticleViscous = 32,
    kParticlePowder = 64,
    kParticleTensile = 128,
    kParticleColourMixing = 256,
};
enum : uint32_t {
    kParticleGroupSolid = 1,
    kParticleGroupRigid = 2,
};

// The solver's own numbers (documented in docs/physics.md).
// The lattice a group is filled with, in particle diameters.
constexpr float kParticleFillSpacing = 0.8f;
// No system holds more particles than this, whatever its maximum count says.
constexpr int32_t kParticleCeiling = 100000;
// Particles never lie farther than this (metres) from the world's origin: creation beyond is
// refused and a particle that moves beyond is removed at the next step.
constexpr float kParticleBound = 1.0e6f;

// A particle's colour as its four bytes.
struct TParticleColour
{
    uint8_t r = 0, g = 0, b = 0, a = 0;
};

struct TParticleDef
{
    uint32_t flags = 0;
    b2Vec2 position{0, 0};  // metres
    b2Vec2 velocity{0, 0};  // metres per second
    TParticleColour colour;
    int32_t userData = 0;
};

struct TParticleGroupDef
{
    uint32_t flags = 0;
    uint32_t groupFlags = 0;
    b2Vec2 position{0, 0};
    float angle = 0;  // radians
    b2Vec2 linearVelocity{0, 0};
    float angularVelocity = 0;  // radians per second
    TParticleColour colour;
    float strength = 1;
    bool destroyAutomatically = true;
    int32_t userData = 0;
};

// A group: a run of consecutive particles [First(), First() + Count()) made together from a
// shape. Rigid groups move as one body; other groups keep the transform they were made with.
class CPhysicsParticleGroup
{
public:
    int32_t First() const { return m_first; }
    int32_t Count() const { return m_count; }
    uint32_t GroupFlags() const { return m_groupFlags; }
    void SetGroupFlags(uint32_t flags) { m_groupFlags = flags; }
    float Strength() const { return m_strength; }
    int32_t UserData() const { return m_userData; }
    const b2Transform& Transform() const { return m_transform; }
    float Angle() const { return m_transform.q.GetAngle(); }

private:
    friend class CPhysicsParticleSystem;
    int32_t m_first = 0, m_count = 0;
    uint32_t m_groupFlags = 0;
    float m_strength = 1;
    bool m_destroyAutomatically = true;
    int32_t m_userData = 0;
    b2Transform m_transform;
    // The rest shape's centre in the group's own frame (for rigid groups' transform).
    b2Vec2 m_restCentre{0, 0};
};

// A neighbour pair of the step: two particles closer than a diameter, the weight 1 - d / D and
// the unit direction from a to b.
struct TParticleContact
{
    int32_t a, b;
    float weight;
    b2Vec2 normal;
};

// The world's particle solver. Positions are metres, the world's own units. Particles live in
// arrays by index; destroying one marks it a zombie, and the next step removes the zombies,
// moving the later particles down (a group's particles stay consecutive).
class CPhysicsParticleSystem
{
public:
    // Told whenever a group goes (emptied and destroyed automatically, or joined into another).
    using GroupGone = void (*)(void* context, CPhysicsParticleGroup* group);
    CPhysicsParticleSystem();
    ~CPhysicsParticleSystem();
    CPhysicsParticleSystem(const CPhysicsParticleSystem&) = delete;
    CPhysicsParticleSystem& operator=(const CPhysicsParticleSystem&) = delete;
    void SetGroupGone(GroupGone callback, void* context)
    {
        m_groupGone = callback;
        m_groupGoneContext = context;
    }

    // The new particle's index, or -1 when the system is full.
    int32_t CreateParticle(const TParticleDef& def);
    // Fills the shape (in the group's frame) with a lattice of particles; null when the shape
    // holds none or the system is full. Particles past the maximum count are not made.
    CPhysicsParticleGroup* CreateGroup(const TParticleGroupDef& def, const b2Shape& shape);
    void DestroyParticle(int32_t index);
    void DestroyGroupParticles(CPhysicsParticleGroup* group);
    // Marks every particle inside the shape placed by the transform; the number marked.
    int32_t DestroyParticlesInShape(const b2Shape& shape, const b2Transform& xf);
    // Moves b's particles behind a's, into a; b goes.
    void JoinGroups(CPhysicsParticleGroup* a, CPhysicsParticleGroup* b);
    void SetParticleFlags(int32_t index, uint32_t flags);

    // One step of dt seconds under the gravity (metres per second squared), pushing and pushed
    // by the world's bodies; fullStep is the world's whole sub-step, which dt may be a part of.
    void Solve(float dt, b2Vec2 gravity, b2World* world, float fullStep = 0);

    int32_t Count() const { return int32_t(m_position.size()); }
    const b2Vec2* Positions() const { return m_position.data(); }
    const b2Vec2* Velocities() const { return m_velocity.data(); }
    const uint32_t* Flags() const { return m_flags.data(); }
    const TParticleColour* Colours() const { return m_colour.data(); }
    const int32_t* UserData() const { return m_userData.data(); }
    const std::vector<std::unique_ptr<CPhysicsParticleGroup>>& Groups() const { return m_groups; }

    // Group figures, from the particles as they are: mass (kg), rotational inertia about the
    // centre of mass, centre of mass, mean velocity and angular velocity (radians a second).
    float GroupMass(const CPhysicsParticleGroup& g) const;
    float GroupInertia(const CPhysicsParticleGroup& g) const;
    b2Vec2 GroupCentre(const CPhysicsParticleGroup& g) const;
    b2Vec2 GroupLinearVelocity(const CPhysicsParticleGroup& g) const;
    float GroupAngularVelocity(const CPhysicsParticleGroup& g) const;

    // Settings. The maximum count 0 means no limit but the ceiling.
    int32_t GetMaxCount() const { return m_maxCount; }
    void SetMaxCount(int32_t count) { m_maxCount = count; }
    float GetRadius() const { return m_radius; }
    void SetRadius(float radius) { m_radius = radius; }
    float GetDensity() const { return m_density; }
    void SetDensity(float density) { m_density = density; }
    float GetDamping() const { return m_damping; }
    void SetDamping(float damping) { m_damping = damping; }
    float GetGravityScale() const { return m_gravityScale; }
    void SetGravityScale(float scale) { m_gravityScale = scale; }
    // One particle's mass: density times the square of the fill spacing.
    float ParticleMass() const;

    // The neighbour pairs of the particles as they lie now (the step's first search); exposed
    // for the benchmark.
    void FindContacts();
    const std::vector<TParticleContact>& Contacts() const { return m_contacts; }

private:
    struct TSpring
    {
        int32_t a, b;
        float rest;
    };
    struct TBodyContact
    {
        int32_t index;
        void* body;  // b2Body*
        float weight;
        b2Vec2 normal;  // from the particle into the body
        float mass;     // the pair's reduced mass along the normal
    };
    int32_t Room() const;
    void Push(const TParticleDef& def, CPhysicsParticleGroup* group, b2Vec2 rest);
    void RemoveZombies();
    void Permute(const std::vector<int32_t>& order);
    void FindBodyContacts(b2World* world);
    // A particle's pressure from its weight sum.
    float Pressure(int32_t i) const;
    void SolvePressure(float dt);
    void SolveDamping();
    void SolveKinds(float dt);
    void SolveSprings(float dt);
    void SolveShapes(float dt);
    void SolveColourMixing();
    void SolveCollisions(float dt, b2World* world);
    void UpdateRigidTransforms();
    // The grid cell of a position, for the pair search.
    uint64_t CellKey(b2Vec2 p) const;
    // Calls f with each particle inside the box, through the search's cells.
    template <typename F>
    void ForEachIn(const b2AABB& area, F&& f) const;

    std::vector<b2Vec2> m_position, m_velocity;
    std::vector<uint32_t> m_flags;
    std::vector<TParticleColour> m_colour;
    std::vector<int32_t> m_userData;
    std::vector<CPhysicsParticleGroup*> m_group;
    // Each particle's place in its group's rest shape (the group's frame at its creation).
    std::vector<b2Vec2> m_rest;
    std::vector<std::unique_ptr<CPhysicsParticleGroup>> m_groups;
    std::vector<TSpring> m_springs;

    // Per step.
    std::vector<float> m_weight;
    std::vector<b2Vec2> m_shift;  // a place put right by a body's surface
    std::vector<TParticleContact> m_contacts;
    std::vector<TBodyContact> m_bodyContacts;
    std::vector<std::pair<uint64_t, int32_t>> m_proxies;
    b2AABB m_bounds{};  // of the particles at the search
    uint32_t m_allFlags = 0;
    float m_unitStep = 1;
    bool m_hasZombies = false;

    int32_t m_maxCount = 0;
    float m_radius = 1;
    float m_density = 1;
    float m_damping = 1;
    float m_gravityScale = 1;
    GroupGone m_groupGone = nullptr;
    void* m_groupGoneContext = nullptr;
};

// The signed distance (metres) from a point to a shape's child placed by xf, negative inside,
// and the unit normal pointing out of the shape at the nearest surface point. False for a
// shape of no extent.
bool PhysicsParticle_ShapeDistance(const b2Shape& shape, const b2Transform& xf, int32_t child, b2Vec2 p,
                                   float* distance, b2Vec2* normal);
