#pragma once

#include <box2d/b2_collision.h>
#include <box2d/b2_world_callbacks.h>

#include <cstdint>
#include <vector>

class CPhysicsWorld;
class b2Contact;
class b2Fixture;

// The most manifolds one pair of fixtures keeps in a frame; more are dropped with a warning.
constexpr int32_t kPhysicsContactManifolds = 8;

// One touching pair of fixtures in a frame: every manifold the library reported for it across
// the frame's sub-steps (and a chain's children), in arrival order, with its world manifold
// (metres).
struct PhysicsContact
{
    int32_t manifoldCount = 0;
    b2Fixture* fixtureA = nullptr;  // null once the fixture was forgotten
    b2Fixture* fixtureB = nullptr;
    b2Manifold manifolds[kPhysicsContactManifolds];
    b2WorldManifold worldManifolds[kPhysicsContactManifolds];

    void AddManifold(const b2Manifold& manifold, const b2WorldManifold& world);
    int32_t PointCount() const;
    // The manifold that holds point index (counted across the manifolds in order) and the
    // point's place in it; false past the last point.
    bool FindPoint(int32_t index, int32_t& manifold, int32_t& point) const;
};

// The contacts reported during a step, merged by fixture pair, handled last pushed first.
class PhysicsContactStack
{
public:
    PhysicsContactStack();

    // Adds the contact's manifold to the record of its fixture pair (in either order), or
    // appends a new record.
    void Push(b2Contact* contact);
    // Moves the last record into out; false when the stack is empty.
    bool Pop(PhysicsContact& out);
    // Every record that names the fixture names nothing in its place.
    void Forget(const b2Fixture* fixture);
    int32_t Count() const { return int32_t(m_records.size()); }
    const PhysicsContact& At(int32_t index) const { return m_records[size_t(index)]; }

private:
    struct TSlot
    {
        const b2Fixture* a = nullptr;
        const b2Fixture* b = nullptr;
        int32_t record = -1;
        uint32_t generation = 0;
    };
    int32_t* Find(const b2Fixture* a, const b2Fixture* b);
    void Grow();

    std::vector<PhysicsContact> m_records;
    // Fixture pair -> record, open addressing; a slot of an older generation is empty, so the
    // index empties in one step whenever the stack does.
    std::vector<TSlot> m_index;
    uint32_t m_generation = 1;
    int32_t m_indexed = 0;
};

// Hands the library's contacts to the world: a sensor's at the start of its overlap, every
// other touching pair each time the solver has handled it.
class CRunnerContactListener : public b2ContactListener
{
public:
    explicit CRunnerContactListener(CPhysicsWorld* world) : m_world(world) {}
    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact*) override {}
    void PreSolve(b2Contact*, const b2Manifold*) override {}
    void PostSolve(b2Contact* contact, const b2ContactImpulse* impulse) override;

private:
    CPhysicsWorld* m_world;
};

// The world's own collision filter over 32-bit category and mask words kept in each
// fixture's user data; a common group index of the library's filter overrides them.
class CPhysicsContactFilter : public b2ContactFilter
{
public:
    bool ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB) override;
};

// The 32-bit collision words of a fixture.
uint32_t PhysicsFilter_Category(b2Fixture* fixture);
uint32_t PhysicsFilter_Mask(b2Fixture* fixture);
uintptr_t PhysicsFilter_Pack(uint32_t category, uint32_t mask);
// Gives the fixture new words; when they change, its contacts are looked at again.
void PhysicsFilter_Set(b2Fixture* fixture, uint32_t category, uint32_t mask);
