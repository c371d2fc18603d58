/*
 * Merges the contacts the physics library reports into one record per fixture pair, and decides
 * which fixtures may collide. Push looks a pair up in a hash index beside the record list, then
 * adds to its record or appends a new one; Pop takes records off the end. The listener chooses
 * which library callback passes a contact to the world. The filter works on two 32-bit words
 * packed into a fixture's user data.
 */
#include "Files/Physics/PhysicsContact_Class.h"

#include "Files/Base/Console.h"
#include "Files/Physics/PhysicsWorld_Class.h"

#include <box2d/b2_contact.h>
#include <box2d/b2_fixture.h>

#include <functional>

namespace {
size_t PhysicsContact_Hash(const b2Fixture* a, const b2Fixture* b)
{
    const uintptr_t x = reinterpret_cast<uintptr_t>(a), y = reinterpret_cast<uintptr_t>(b);
    return std::hash<uintptr_t>()(x * 0x9E3779B97F4A7C15ull ^
                                  (y + 0x632BE59BD9B4E019ull + (x << 6) + (x >> 2)));
}
}  // namespace

// ---- records ----

void PhysicsContact::AddManifold(const b2Manifold& manifold, const b2WorldManifold& world)
{
    if (manifoldCount >= kPhysicsContactManifolds) {
        g_debugConsole->Output("WARNING: Too many manifolds in collision\n");
        return;
    }
    manifolds[manifoldCount] = manifold;
    worldManifolds[manifoldCount] = world;
    ++manifoldCount;
}

int32_t PhysicsContact::PointCount() const
{
    int32_t total = 0;
    for (int32_t i = 0; i < manifoldCount; ++i) total += manifolds[i].pointCount;
    return total;
}

// Walks the manifolds with a running total. With 2, 1 and 2 points, index 3 passes the totals 2
// and 3 and stops at 5, giving manifold 2, point 0. On false the outputs keep their old values.
bool PhysicsContact::FindPoint(int32_t index, int32_t& manifold, int32_t& point) const
{
    if (index < 0) return false;
    int32_t before = 0;
    for (int32_t i = 0; i < manifoldCount; ++i) {
        const int32_t through = before + manifolds[i].pointCount;
        if (through > index) {
            manifold = i;
            point = index - before;
            return true;
        }
        before = through;
    }
    return false;
}

// ---- the stack ----

PhysicsContactStack::PhysicsContactStack()
{
    m_records.reserve(10);
}

// Linear probing that wraps by a mask, so the table size must be a power of two. The loop ends
// only at a match or an empty slot, which Push ensures by keeping the table at most half full. A
// miss claims the slot with record -1, and the caller must then store a record number there.
int32_t* PhysicsContactStack::Find(const b2Fixture* a, const b2Fixture* b)
{
    if (a > b) std::swap(a, b);
    if (m_index.empty()) return nullptr;
    const size_t mask = m_index.size() - 1;
    for (size_t at = PhysicsContact_Hash(a, b) & mask;; at = (at + 1) & mask) {
        TSlot& slot = m_index[at];
        if (slot.generation != m_generation) {
            // An empty slot ends the search; the caller may fill it.
            slot = TSlot{a, b, -1, m_generation};
            return &slot.record;
        }
        if (slot.a == a && slot.b == b) return &slot.record;
    }
}

void PhysicsContactStack::Grow()
{
    const size_t size = m_index.empty() ? 64 : m_index.size() * 2;
    // Fresh slots carry generation 0 and the counter starts at 1, so they read as empty while the
    // records are entered again.
    m_index.assign(size, TSlot{});
    ++m_generation;
    m_indexed = 0;
    for (size_t i = 0; i < m_records.size(); ++i) {
        const PhysicsContact& r = m_records[i];
        *Find(r.fixtureA, r.fixtureB) = int32_t(i);
        ++m_indexed;
    }
}

void PhysicsContactStack::Push(b2Contact* contact)
{
    b2Fixture* a = contact->GetFixtureA();
    b2Fixture* b = contact->GetFixtureB();
    b2WorldManifold world;
    world.normal.SetZero();
    for (int32_t i = 0; i < b2_maxManifoldPoints; ++i) {
        world.points[i].SetZero();
        world.separations[i] = 0;
    }
    // A sensor's manifold holds no points: its world manifold stays zero.
    contact->GetWorldManifold(&world);
    // Grow replaces the slots, so it must come before Find, whose result points into them. An
    // empty table grows here too (2 > 0), and 64 slots double at the 33rd pair.
    if (size_t(m_indexed + 1) * 2 > m_index.size()) Grow();
    int32_t* record = Find(a, b);
    if (*record >= 0 && *record < int32_t(m_records.size())) {
        m_records[size_t(*record)].AddManifold(*contact->GetManifold(), world);
        return;
    }
    *record = int32_t(m_records.size());
    ++m_indexed;
    PhysicsContact& added = m_records.emplace_back();
    added.fixtureA = a;
    added.fixtureB = b;
    added.AddManifold(*contact->GetManifold(), world);
}

bool PhysicsContactStack::Pop(PhysicsContact& out)
{
    if (m_records.empty()) return false;
    out = m_records.back();
    m_records.pop_back();
    if (m_records.empty()) {
        ++m_generation;
        m_indexed = 0;
    }
    return true;
}

// The record itself stays in the stack, so whoever reads it must test both pointers for null.
void PhysicsContactStack::Forget(const b2Fixture* fixture)
{
    // Only while records wait for their events; the index is not consulted then.
    for (PhysicsContact& r : m_records) {
        if (r.fixtureA == fixture) r.fixtureA = nullptr;
        if (r.fixtureB == fixture) r.fixtureB = nullptr;
    }
}

// ---- the listener and the filter ----

void CRunnerContactListener::BeginContact(b2Contact* contact)
{
    // The solver skips sensors, so PostSolve never comes for them; reporting other pairs here as
    // well would add a manifold too many.
    if (contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor()) m_world->OnContact(contact);
}

void CRunnerContactListener::PostSolve(b2Contact* contact, const b2ContactImpulse*)
{
    m_world->OnContact(contact);
}

uint32_t PhysicsFilter_Category(b2Fixture* fixture)
{
    return uint32_t(fixture->GetUserData().pointer & 0xFFFFFFFFu);
}

uint32_t PhysicsFilter_Mask(b2Fixture* fixture)
{
    return uint32_t(uint64_t(fixture->GetUserData().pointer) >> 32);
}

// The mask takes the upper half: category 1 and mask 6 give 0x0000000600000001. It is widened
// first, as a 32-bit value cannot be shifted by 32.
uintptr_t PhysicsFilter_Pack(uint32_t category, uint32_t mask)
{
    static_assert(sizeof(uintptr_t) >= 8, "the two words share the fixture's user data");
    return uintptr_t(uint64_t(mask) << 32 | category);
}

void PhysicsFilter_Set(b2Fixture* fixture, uint32_t category, uint32_t mask)
{
    const uintptr_t packed = PhysicsFilter_Pack(category, mask);
    if (fixture->GetUserData().pointer == packed) return;
    fixture->GetUserData().pointer = packed;
    fixture->Refilter();
}

// A shared non-zero group decides alone: positive collides, negative does not. Otherwise both
// sides must agree: category 1, mask 2 against category 2, mask 4 fails, since 2 & 2 passes but 4
// & 1 is 0.
bool CPhysicsContactFilter::ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB)
{
    const int16_t groupA = fixtureA->GetFilterData().groupIndex,
                  groupB = fixtureB->GetFilterData().groupIndex;
    if (groupA == groupB && groupA != 0) return groupA > 0;
    return (PhysicsFilter_Mask(fixtureA) & PhysicsFilter_Category(fixtureB)) != 0 &&
           (PhysicsFilter_Mask(fixtureB) & PhysicsFilter_Category(fixtureA)) != 0;
}
