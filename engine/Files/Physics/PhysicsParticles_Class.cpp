/*
 * Simulates small round particles (water, powder, springy and rigid groups) next to a Box2D world
 * and exchanges impulses with its bodies. Each particle is one index into parallel arrays, and a
 * group is a contiguous range of those indices. Solve runs the step: it removes marked particles,
 * applies gravity, finds contacts, lets the behaviours alter velocities, limits speeds, keeps
 * particles out of bodies and moves them. Destroying a particle marks it, and Permute later closes
 * the gaps, so indices hold until the next removal or join. Contacts, weights and the sorted
 * proxies are made anew for each step, and later passes depend on them.
 */
#include "Files/Physics/PhysicsParticles_Class.h"

#include <box2d/b2_body.h>
#include <box2d/b2_chain_shape.h>
#include <box2d/b2_circle_shape.h>
#include <box2d/b2_edge_shape.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_polygon_shape.h>
#include <box2d/b2_world.h>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {
// How strongly each behaviour acts, as a share of moving a particle one diameter in a step
// (so they hold at any step length). Ours, chosen for water that settles, powder that heaps
// and soft bodies that spring back; docs/physics.md lists them.
constexpr float kSolverPressure = 0.05f;
// Pressure starts above this weight sum: particles barely touching do not push.
constexpr float kSolverRestWeight = 1.0f;
// A body's surface counts this share of its contact's weight in a particle's sum.
constexpr float kSolverBodyWeight = 0.5f;
// Water drags along bodies' surfaces by this share of its sliding a step.
constexpr float kSolverWallDrag = 0.1f;
// Speed given to each grain, in diameters per step, for each unit of weight above
// kSolverPowderWeight.
constexpr float kSolverPowderPush = 0.5f;
constexpr float kSolverPowderWeight = 0.1f;  // powder pushes only closer than this weight
// Powder pairs lose at most this times how hard they press of their sliding.
constexpr float kSolverPowderFriction = 0.8f;
// Halved where it is used, so two viscous particles at weight 1 both end up with the mean of their
// velocities.
constexpr float kSolverViscosity = 1.0f;
// Scales a pull that vanishes at weights 0 and 1 and is strongest at 0.5.
constexpr float kSolverTension = 0.2f;
// Multiplied by the group's strength and then capped at 0.5, where the two ends together close the
// whole length error in one step.
constexpr float kSolverSpringStiffness = 0.25f;
// Multiplied by the group's strength and capped at 1, which would bring a particle all the way to
// its place in the shape.
constexpr float kSolverElasticStiffness = 0.25f;
constexpr float kSolverSolidPush = 0.5f;
// At full weight this gives a share of 128 * 0.5 = 64 in 256, so each colour moves a quarter of
// the way to the other.
constexpr float kSolverMixing = 0.5f;
// A particle keeps this share of its radius between its centre and a body's surface.
constexpr float kSolverSurfaceMargin = 0.5f;
// The most a weight counts (a particle deep inside a body).
constexpr float kSolverMaxWeight = 2.0f;
// Pair cells in the search: kept within this many cells of the origin either way.
constexpr int64_t kSolverCellLimit = int64_t(1) << 30;

// The velocity of a point at r from a centre turning at w: w = 1 and r = (1, 0) give (0, 1).
b2Vec2 Particle_Cross(float w, b2Vec2 r)
{
    return b2Vec2(-w * r.y, w * r.x);
}

bool Particle_Finite(b2Vec2 v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}

// Point-to-segment: the distance and the unit direction from the segment to the point.
float Particle_SegmentDistance(b2Vec2 a, b2Vec2 b, b2Vec2 p, b2Vec2* normal)
{
    const b2Vec2 e = b - a;
    const float ee = b2Dot(e, e);
    // The nearest point as a fraction along the segment, clamped so that it stays between the
    // ends. With a = (0, 0), b = (4, 0) and p = (5, 0), t is 1.25, becomes 1, and the distance is
    // 1. A segment of no length uses its start.
    float t = ee > 0 ? b2Dot(p - a, e) / ee : 0;
    t = std::clamp(t, 0.0f, 1.0f);
    const b2Vec2 d = p - (a + t * e);
    const float len = d.Length();
    if (len > b2_epsilon) {
        *normal = (1 / len) * d;
    } else {
        // On the segment: its left normal.
        b2Vec2 n(e.y, -e.x);
        // Zero when both ends coincide; a fixed direction then stands in, so the result is still a
        // unit vector.
        const float nl = n.Length();
        *normal = nl > 0 ? (1 / nl) * n : b2Vec2(0, -1);
    }
    return len;
}
}  // namespace

// Gives the signed distance from p to one child of the shape, negative inside, with a unit normal
// leading out of it in world space. Edges and chains have no inside beyond their skin radius.
// Returns false, with the outputs untouched, for an unknown shape type, a child out of a chain's
// range or a polygon with fewer than three vertices.
bool PhysicsParticle_ShapeDistance(const b2Shape& shape, const b2Transform& xf, int32_t child, b2Vec2 p,
                                   float* distance, b2Vec2* normal)
{
    // Moving the point into the shape's frame leaves the shape's own geometry as it is; the normal
    // alone has to be turned back at the end.
    const b2Vec2 local = b2MulT(xf, p);
    b2Vec2 n(0, 0);
    float d = 0;
    switch (shape.GetType()) {
        case b2Shape::e_circle: {
            const auto& c = static_cast<const b2CircleShape&>(shape);
            const b2Vec2 r = local - c.m_p;
            const float len = r.Length();
            // At the very centre there is no direction to take, so a fixed one avoids a division
            // by zero.
            n = len > b2_epsilon ? (1 / len) * r : b2Vec2(0, -1);
            d = len - c.m_radius;
            break;
        }
        case b2Shape::e_polygon: {
            const auto& poly = static_cast<const b2PolygonShape&>(shape);
            if (poly.m_count < 3) return false;
            // Finds the face the point is farthest in front of. If that is still not positive, the
            // point is inside and this is the nearest face: in a box reaching 1 each way, (0.9, 0)
            // gives -0.1, -1.9, -1 and -1, so the distance is -0.1.
            float best = -b2_maxFloat;
            int32_t edge = 0;
            for (int32_t i = 0; i < poly.m_count; ++i) {
                const float s = b2Dot(poly.m_normals[i], local - poly.m_vertices[i]);
                if (s > best) {
                    best = s;
                    edge = i;
                }
            }
            if (best <= 0) {
                d = best;
                n = poly.m_normals[edge];
            } else {
                // Outside, the face figure is too small near corners, so the edges themselves are
                // measured. For the same box and the point (2, 2) the faces say 1, but the corner
                // is about 1.414 away.
                d = b2_maxFloat;
                for (int32_t i = 0; i < poly.m_count; ++i) {
                    b2Vec2 en;
                    const float len = Particle_SegmentDistance(
                        poly.m_vertices[i], poly.m_vertices[(i + 1) % poly.m_count], local, &en);
                    if (len < d) {
                        d = len;
                        n = en;
                    }
                }
            }
            // The polygon's skin counts as inside, as it does for the bodies.
            d -= poly.m_radius;
            break;
        }
        case b2Shape::e_edge: {
            const auto& e = static_cast<const b2EdgeShape&>(shape);
            d = Particle_SegmentDistance(e.m_vertex1, e.m_vertex2, local, &n) - e.m_radius;
            break;
        }
        case b2Shape::e_chain: {
            const auto& chain = static_cast<const b2ChainShape&>(shape);
            // GetChildEdge expects a valid index, so a bad one is turned away first.
            if (child < 0 || child >= chain.GetChildCount()) return false;
            b2EdgeShape e;
            chain.GetChildEdge(&e, child);
            d = Particle_SegmentDistance(e.m_vertex1, e.m_vertex2, local, &n) - e.m_radius;
            break;
        }
        default:
            return false;
    }
    *distance = d;
    *normal = b2Mul(xf.q, n);
    return true;
}

CPhysicsParticleSystem::CPhysicsParticleSystem() = default;
CPhysicsParticleSystem::~CPhysicsParticleSystem() = default;

// A particle stands for one square of the fill lattice, so a filled shape weighs about its area
// times the density. A spacing of 0.5 and a density of 4 give a mass of 1.
float CPhysicsParticleSystem::ParticleMass() const
{
    const float spacing = kParticleFillSpacing * 2 * m_radius;
    return m_density * spacing * spacing;
}

// A maximum of zero or less, or one at or above the ceiling, means the ceiling. The result is held
// at 0 because the maximum may be lower than the present count: 100 allowed with 120 present gives
// 0. Marked particles still count until they are removed.
int32_t CPhysicsParticleSystem::Room() const
{
    const int32_t limit = m_maxCount > 0 && m_maxCount < kParticleCeiling ? m_maxCount : kParticleCeiling;
    return std::max(0, limit - Count());
}

// Adds an entry to all seven arrays at once, which keeps one index meaning the same particle in
// each. Limits and finite values are for the caller to check beforehand.
void CPhysicsParticleSystem::Push(const TParticleDef& def, CPhysicsParticleGroup* group, b2Vec2 rest)
{
    m_position.push_back(def.position);
    m_velocity.push_back(def.velocity);
    m_flags.push_back(def.flags);
    m_colour.push_back(def.colour);
    m_userData.push_back(def.userData);
    m_group.push_back(group);
    m_rest.push_back(rest);
    m_allFlags |= def.flags;
    if (def.flags & kParticleZombie) m_hasZombies = true;
}

// Returns the new index, or -1 if there is no room or the position or velocity is unusable. The
// index may change when particles are removed or groups joined.
int32_t CPhysicsParticleSystem::CreateParticle(const TParticleDef& def)
{
    if (Room() <= 0) return -1;
    if (!Particle_Finite(def.position) || !Particle_Finite(def.velocity)) return -1;
    if (std::fabs(def.position.x) > kParticleBound || std::fabs(def.position.y) > kParticleBound) return -1;
    Push(def, nullptr, b2Vec2(0, 0));
    return Count() - 1;
}

// Fills the shape with lattice points taken in its own frame, so a turned group has the same
// arrangement as an upright one. The particles go at the end of the arrays in one run, as a
// group's range requires. Returns null if nothing could be made; otherwise the system keeps
// ownership of the group.
CPhysicsParticleGroup* CPhysicsParticleSystem::CreateGroup(const TParticleGroupDef& def, const b2Shape& shape)
{
    const b2Transform xf(def.position, b2Rot(def.angle));
    b2AABB box;
    shape.ComputeAABB(&box, b2Transform(b2Vec2(0, 0), b2Rot(0)), 0);
    const float spacing = kParticleFillSpacing * 2 * m_radius;
    int32_t room = Room();
    if (room <= 0 || !(spacing > 0)) return nullptr;
    // The lattice's points k * spacing inside the shape's box, the origin among them.
    const double k0x = std::ceil(double(box.lowerBound.x) / spacing),
                 k1x = std::floor(double(box.upperBound.x) / spacing);
    // With a spacing of 0.5 and a box from -1.2 to 1.2, k runs from ceil(-2.4) = -2 to floor(2.4)
    // = 2, giving five points. Doubles are used because a huge box would overflow an integer.
    const double k0y = std::ceil(double(box.lowerBound.y) / spacing),
                 k1y = std::floor(double(box.upperBound.y) / spacing);
    // Written as negated comparisons so that NaN bounds are refused along with empty ranges.
    if (!(k1x >= k0x) || !(k1y >= k0y)) return nullptr;
    // A shape far larger than the system can hold looks at a bounded number of points.
    const double budget = 4.0 * double(kParticleCeiling) + 1024;
    double looked = 0;
    auto group = std::make_unique<CPhysicsParticleGroup>();
    // Taken before the first Push, so that the range starts at the group's own first particle.
    group->m_first = Count();
    group->m_groupFlags = def.groupFlags;
    group->m_strength = def.strength;
    group->m_destroyAutomatically = def.destroyAutomatically;
    group->m_userData = def.userData;
    group->m_transform = xf;
    const int32_t children = shape.GetChildCount();
    b2Vec2 restSum(0, 0);
    for (double ky = k0y; ky <= k1y && room > 0 && looked < budget; ++ky) {
        for (double kx = k0x; kx <= k1x && room > 0 && looked < budget; ++kx) {
            looked += 1;
            const b2Vec2 local(float(kx * spacing), float(ky * spacing));
            bool inside = false;
            for (int32_t c = 0; c < children && !inside; ++c) {
                float d;
                b2Vec2 n;
                // The lattice point is already in the shape's frame, hence the identity transform.
                // One child containing the point is enough.
                inside = PhysicsParticle_ShapeDistance(shape, b2Transform(b2Vec2(0, 0), b2Rot(0)), c, local,
                                                       &d, &n) &&
                         d <= 0;
            }
            if (!inside) continue;
            TParticleDef p;
            p.flags = def.flags;
            p.position = b2Mul(xf, local);
            // The group starts out as one turning body: the linear velocity plus the spin about
            // def.position.
            p.velocity = def.linearVelocity + Particle_Cross(def.angularVelocity, p.position - def.position);
            p.colour = def.colour;
            p.userData = def.userData;
            // Only this point is left out; the rest of the shape is still filled.
            if (!Particle_Finite(p.position) || !Particle_Finite(p.velocity) ||
                std::fabs(p.position.x) > kParticleBound || std::fabs(p.position.y) > kParticleBound)
                continue;
            Push(p, group.get(), local);
            restSum += local;
            --room;
        }
    }
    group->m_count = Count() - group->m_first;
    // Nothing was pushed in this case, so letting the unfinished group go leaves no particle
    // pointing at it.
    if (group->m_count == 0) return nullptr;
    group->m_restCentre = (1.0f / float(group->m_count)) * restSum;
    // Spring particles are tied to their neighbours at the lengths they were made with.
    if (def.flags & kParticleSpring) {
        // Links straight neighbours (1 spacing) and diagonal ones (about 1.41), but not the next
        // but one (2).
        const float reach = 1.5f * spacing;
        const int32_t first = group->m_first, end = Count();
        // Particles were made row by row, so the farthest neighbour worth testing is the diagonal
        // one in the next row. With 5 columns that is 6 places on, inside the window of 7; points
        // left out of the shape only bring it nearer. The cap keeps the cast to an integer in
        // range.
        const int32_t columns = int32_t(std::min(k1x - k0x + 1, 1e9));
        for (int32_t i = first; i < end; ++i)
            for (int32_t j = i + 1; j < end && j <= i + columns + 2; ++j) {
                const float len = b2Distance(m_position[i], m_position[j]);
                if (len < reach) m_springs.push_back({i, j, len});
            }
    }
    // Moving the owner into the list does not move the group itself, so the pointers already
    // stored for its particles stay good.
    m_groups.push_back(std::move(group));
    return m_groups.back().get();
}

// Marks and does not remove, so indices and group ranges stay valid for the caller's loop. The
// particle goes in the next RemoveZombies. Marking twice does no harm, and an index out of range
// is ignored.
void CPhysicsParticleSystem::DestroyParticle(int32_t index)
{
    if (index < 0 || index >= Count()) return;
    m_flags[index] |= kParticleZombie;
    m_allFlags |= kParticleZombie;
    m_hasZombies = true;
}

void CPhysicsParticleSystem::DestroyGroupParticles(CPhysicsParticleGroup* group)
{
    if (!group) return;
    for (int32_t i = group->m_first; i < group->m_first + group->m_count; ++i) DestroyParticle(i);
}

// Returns how many particles were newly marked. Those marked before are passed over, and the inner
// loop stops at the first child that holds the particle, so it counts once.
int32_t CPhysicsParticleSystem::DestroyParticlesInShape(const b2Shape& shape, const b2Transform& xf)
{
    int32_t marked = 0;
    const int32_t children = shape.GetChildCount();
    for (int32_t i = 0; i < Count(); ++i) {
        if (m_flags[i] & kParticleZombie) continue;
        for (int32_t c = 0; c < children; ++c) {
            float d;
            b2Vec2 n;
            if (PhysicsParticle_ShapeDistance(shape, xf, c, m_position[i], &d, &n) && d <= 0) {
                DestroyParticle(i);
                ++marked;
                break;
            }
        }
    }
    return marked;
}

// Replaces the flags entirely, so clearing the zombie bit before the next step keeps a marked
// particle. The union in m_allFlags only grows here and may hold bits no particle has any more;
// that costs an idle pass, and Permute rebuilds it.
void CPhysicsParticleSystem::SetParticleFlags(int32_t index, uint32_t flags)
{
    if (index < 0 || index >= Count()) return;
    m_flags[index] = flags;
    m_allFlags |= flags;
    if (flags & kParticleZombie) m_hasZombies = true;
}

// Reorders every particle array: new index i holds the particle that was at order[i]; particles
// left out go. Springs and groups follow.
void CPhysicsParticleSystem::Permute(const std::vector<int32_t>& order)
{
    const int32_t n = Count();
    // Maps old index to new, with -1 for a particle that goes: four particles and order {0, 2, 3}
    // give {0, -1, 1, 2}.
    std::vector<int32_t> where(size_t(n), -1);
    for (size_t i = 0; i < order.size(); ++i) where[size_t(order[i])] = int32_t(i);
    auto apply = [&](auto& v) {
        std::remove_reference_t<decltype(v)> out;
        out.reserve(order.size());
        for (int32_t o : order) out.push_back(v[size_t(o)]);
        v.swap(out);
    };
    apply(m_position);
    apply(m_velocity);
    apply(m_flags);
    apply(m_colour);
    apply(m_userData);
    apply(m_group);
    apply(m_rest);
    // A spring is kept, with its ends renumbered, only if both particles remain.
    std::vector<TSpring> springs;
    for (const TSpring& s : m_springs)
        if (where[size_t(s.a)] >= 0 && where[size_t(s.b)] >= 0)
            springs.push_back({where[size_t(s.a)], where[size_t(s.b)], s.rest});
    m_springs.swap(springs);
    // Group ranges are rebuilt from the particles. Walking down means the last write to m_first is
    // the lowest index: particles at 5, 4 and 3 leave m_first = 3 and a count of 3. The range is
    // right only if order keeps each group's particles together.
    for (auto& g : m_groups) g->m_count = 0;
    for (int32_t i = int32_t(m_group.size()) - 1; i >= 0; --i)
        if (CPhysicsParticleGroup* g = m_group[size_t(i)]) {
            g->m_first = i;
            ++g->m_count;
        }
    for (auto& g : m_groups)
        if (g->m_count == 0) g->m_first = Count();
    m_allFlags = 0;
    m_hasZombies = false;
    for (uint32_t f : m_flags) m_allFlags |= f;
    m_hasZombies = (m_allFlags & kParticleZombie) != 0;
}

void CPhysicsParticleSystem::RemoveZombies()
{
    if (!m_hasZombies) return;
    // The survivors keep their order, so the groups stay contiguous.
    std::vector<int32_t> order;
    order.reserve(m_position.size());
    for (int32_t i = 0; i < Count(); ++i)
        if (!(m_flags[i] & kParticleZombie)) order.push_back(i);
    Permute(order);
    // Emptied groups that destroy themselves go.
    for (size_t i = 0; i < m_groups.size();) {
        // The callback runs while the group still exists, so its receiver can drop references to
        // it. After the erase the next group sits at i, which is why i advances only in the other
        // branch.
        CPhysicsParticleGroup* g = m_groups[i].get();
        if (g->m_count == 0 && g->m_destroyAutomatically) {
            if (m_groupGone) m_groupGone(m_groupGoneContext, g);
            m_groups.erase(m_groups.begin() + std::ptrdiff_t(i));
        } else {
            ++i;
        }
    }
}

// Makes b part of a. The group b is freed at the end, so callers must not use its pointer
// afterwards; the callback gives notice just before. Null groups, or a group joined to itself, are
// ignored.
void CPhysicsParticleSystem::JoinGroups(CPhysicsParticleGroup* a, CPhysicsParticleGroup* b)
{
    if (!a || !b || a == b) return;
    // b's particles move to just after a's; the rest keep their order.
    std::vector<int32_t> order;
    order.reserve(m_position.size());
    const int32_t aEnd = a->m_first + a->m_count;
    // Copies every particle outside b and puts b's after the last of a. With a at 0 and 1, another
    // particle at 2 and b at 3 and 4, the order is 0, 1, 3, 4, 2.
    for (int32_t i = 0; i < Count(); ++i) {
        if (m_group[size_t(i)] != b) order.push_back(i);
        if (i == aEnd - 1 || (a->m_count == 0 && i == 0))
            for (int32_t j = b->m_first; j < b->m_first + b->m_count; ++j) order.push_back(j);
    }
    if (a->m_count == 0 && Count() == 0) return;
    // Ownership changes after the order is built, which still needs to tell b's particles apart,
    // and before Permute, which counts members by owner and so gives all of them to a.
    for (int32_t j = b->m_first; j < b->m_first + b->m_count; ++j) m_group[size_t(j)] = a;
    Permute(order);
    a->m_groupFlags |= b->m_groupFlags;
    // The joined group's shape is the one its particles have now, in a's frame.
    b2Vec2 sum(0, 0);
    for (int32_t i = a->m_first; i < a->m_first + a->m_count; ++i) {
        // Applies a's transform backwards, making the present arrangement the one that rigid and
        // elastic groups hold to from here on.
        m_rest[size_t(i)] = b2MulT(a->m_transform, m_position[size_t(i)]);
        sum += m_rest[size_t(i)];
    }
    if (a->m_count > 0) a->m_restCentre = (1.0f / float(a->m_count)) * sum;
    for (size_t i = 0; i < m_groups.size(); ++i)
        if (m_groups[i].get() == b) {
            if (m_groupGone) m_groupGone(m_groupGoneContext, b);
            m_groups.erase(m_groups.begin() + std::ptrdiff_t(i));
            break;
        }
}

// ---- group figures ----

float CPhysicsParticleSystem::GroupMass(const CPhysicsParticleGroup& g) const
{
    return ParticleMass() * float(g.m_count);
}

// The plain mean is the centre of mass, since all particles weigh the same. An empty group gives
// (0, 0).
b2Vec2 CPhysicsParticleSystem::GroupCentre(const CPhysicsParticleGroup& g) const
{
    if (g.m_count <= 0) return b2Vec2(0, 0);
    b2Vec2 sum(0, 0);
    for (int32_t i = g.m_first; i < g.m_first + g.m_count; ++i) sum += m_position[size_t(i)];
    return (1.0f / float(g.m_count)) * sum;
}

b2Vec2 CPhysicsParticleSystem::GroupLinearVelocity(const CPhysicsParticleGroup& g) const
{
    if (g.m_count <= 0) return b2Vec2(0, 0);
    b2Vec2 sum(0, 0);
    for (int32_t i = g.m_first; i < g.m_first + g.m_count; ++i) sum += m_velocity[size_t(i)];
    return (1.0f / float(g.m_count)) * sum;
}

// Counts particles as points about the group's centre, so a single particle has no inertia.
float CPhysicsParticleSystem::GroupInertia(const CPhysicsParticleGroup& g) const
{
    const b2Vec2 c = GroupCentre(g);
    float sum = 0;
    for (int32_t i = g.m_first; i < g.m_first + g.m_count; ++i)
        sum += (m_position[size_t(i)] - c).LengthSquared();
    return ParticleMass() * sum;
}

// Angular momentum over inertia, with the equal masses cancelled. Particles at (1, 0) and (-1, 0)
// moving at (0, 2) and (0, -2) give 4 / 2 = 2. With no spread about the centre the answer is 0.
float CPhysicsParticleSystem::GroupAngularVelocity(const CPhysicsParticleGroup& g) const
{
    const b2Vec2 c = GroupCentre(g), v = GroupLinearVelocity(g);
    float moment = 0, inertia = 0;
    for (int32_t i = g.m_first; i < g.m_first + g.m_count; ++i) {
        const b2Vec2 r = m_position[size_t(i)] - c;
        moment += b2Cross(r, m_velocity[size_t(i)] - v);
        inertia += r.LengthSquared();
    }
    return inertia > 0 ? moment / inertia : 0;
}

// ---- the step ----

uint64_t CPhysicsParticleSystem::CellKey(b2Vec2 p) const
{
    // Cells are one diameter wide, so two particles closer than that are in the same cell or in
    // adjoining ones.
    const float inverse = 1.0f / (2 * m_radius);
    const int64_t cx =
        std::clamp<int64_t>(int64_t(std::floor(p.x * inverse)), -kSolverCellLimit, kSolverCellLimit);
    const int64_t cy =
        std::clamp<int64_t>(int64_t(std::floor(p.y * inverse)), -kSolverCellLimit, kSolverCellLimit);
    // The row goes in the high 32 bits and the column in the low 32, so sorting by key sorts by
    // row and then by column. Adding 2^31 makes negative cells positive in the right order, and
    // the clamp to 2^30 leaves room for a column to go one up or down without spilling into the
    // row. With radius 0.5, (2.3, -0.4) is column 2, row -1.
    return (uint64_t(cy + (int64_t(1) << 31)) << 32) | uint64_t(cx + (int64_t(1) << 31));
}

// Rebuilds the bounds, the sorted proxies and the list of touching pairs. ForEachIn and the passes
// over bodies read the first two, so this comes before them and the particles must not move in
// between.
void CPhysicsParticleSystem::FindContacts()
{
    m_contacts.clear();
    const int32_t n = Count();
    m_proxies.resize(size_t(n));
    if (n == 0) return;
    uint64_t lowY = UINT64_MAX, highY = 0;
    uint32_t lowX = UINT32_MAX, highX = 0;
    m_bounds.lowerBound = m_bounds.upperBound = m_position[0];
    for (int32_t i = 0; i < n; ++i) {
        m_bounds.lowerBound = b2Min(m_bounds.lowerBound, m_position[size_t(i)]);
        m_bounds.upperBound = b2Max(m_bounds.upperBound, m_position[size_t(i)]);
        const uint64_t key = CellKey(m_position[size_t(i)]);
        m_proxies[size_t(i)] = {key, i};
        lowY = std::min(lowY, key >> 32);
        highY = std::max(highY, key >> 32);
        lowX = std::min(lowX, uint32_t(key));
        highX = std::max(highX, uint32_t(key));
    }
    // By cell, row by row: counted into place when the particles' cells are few enough, else
    // sorted.
    const uint64_t width = uint64_t(highX - lowX) + 1, height = highY - lowY + 1;
    // Width and height are each limited before they are multiplied, so the product cannot
    // overflow.
    if (width <= uint64_t(4 * n + 1024) && height <= uint64_t(4 * n + 1024) &&
        width * height <= uint64_t(4 * n + 1024)) {
        std::vector<int32_t> start(size_t(width * height) + 1, 0);
        auto cell = [&](uint64_t key) {
            return size_t(((key >> 32) - lowY) * width + (uint32_t(key) - lowX));
        };
        // Each count is stored one cell late, so the running sum turns counts into starting
        // places. Particles in cells 0, 2 and 2 give {0, 1, 0, 2}, then {0, 1, 1, 3}: cell 0
        // starts at 0 and cell 2 at 1.
        for (const auto& p : m_proxies) ++start[cell(p.first) + 1];
        std::partial_sum(start.begin(), start.end(), start.begin());
        std::vector<std::pair<uint64_t, int32_t>> sorted(m_proxies.size());
        // Particles of one cell are placed in index order, which is the same order that the sort
        // in the other branch gives.
        for (const auto& p : m_proxies) sorted[size_t(start[cell(p.first)]++)] = p;
        m_proxies.swap(sorted);
    } else {
        std::sort(m_proxies.begin(), m_proxies.end());
    }
    const float diameter = 2 * m_radius, d2 = diameter * diameter, inverse = 1 / diameter;
    auto test = [&](int32_t a, int32_t b) {
        const b2Vec2 d = m_position[size_t(b)] - m_position[size_t(a)];
        const float dd = b2Dot(d, d);
        if (dd >= d2) return;
        // The weight runs from 1 for centres in the same place down to 0 at one diameter: with
        // radius 0.5 and a distance of 0.75 it is 0.25. The normal points from a to b, and the
        // passes rely on that sign; centres that coincide get a fixed direction.
        const float len = std::sqrt(dd);
        const b2Vec2 normal = len > b2_epsilon ? (1 / len) * d : b2Vec2(0, 1);
        m_contacts.push_back({a, b, 1 - len * inverse, normal});
    };
    // Keys rise with i, so the start of the window in the next row only moves forward and need not
    // be searched for again.
    size_t below = 0;
    for (size_t i = 0; i < m_proxies.size(); ++i) {
        const uint64_t key = m_proxies[i].first;
        const uint64_t rightEnd = key + 1;  // the same row, this cell and the next
        // Looks ahead only: the rest of this cell, the next one, and three cells in the following
        // row. The cells behind have already looked this way, so a pair is tested once.
        for (size_t j = i + 1; j < m_proxies.size() && m_proxies[j].first <= rightEnd; ++j)
            test(m_proxies[i].second, m_proxies[j].second);
        // The row below: cells x - 1 to x + 1.
        const uint64_t lo = key + (uint64_t(1) << 32) - 1, hi = key + (uint64_t(1) << 32) + 1;
        while (below < m_proxies.size() && m_proxies[below].first < lo) ++below;
        for (size_t j = below; j < m_proxies.size() && m_proxies[j].first <= hi; ++j)
            test(m_proxies[i].second, m_proxies[j].second);
    }
}

namespace {
class CParticleFixtureQuery : public b2QueryCallback
{
public:
    std::vector<b2Fixture*> fixtures;
    bool ReportFixture(b2Fixture* fixture) override
    {
        fixtures.push_back(fixture);
        // True asks Box2D to go on to the next fixture.
        return true;
    }
};
}  // namespace

// Calls f with the index of each particle whose stored position lies in the area. It searches the
// sorted proxies, so FindContacts must have run for the present positions.
template <typename F>
void CPhysicsParticleSystem::ForEachIn(const b2AABB& area, F&& f) const
{
    b2AABB box;
    // Clipping to the particles' bounds keeps a huge body from making the loop walk through empty
    // rows.
    box.lowerBound = b2Max(area.lowerBound, m_bounds.lowerBound);
    box.upperBound = b2Min(area.upperBound, m_bounds.upperBound);
    if (!(box.lowerBound.x <= box.upperBound.x) || !(box.lowerBound.y <= box.upperBound.y)) return;
    const uint64_t k0 = CellKey(box.lowerBound), k1 = CellKey(box.upperBound);
    for (uint64_t row = k0 >> 32; row <= k1 >> 32; ++row) {
        const uint64_t from = (row << 32) | uint32_t(k0), to = (row << 32) | uint32_t(k1);
        // INT32_MIN sorts before any index, so the search lands on the first particle of the cell.
        // The run then goes along the row, and the position test drops those in the cell but
        // outside the area.
        auto it = std::lower_bound(m_proxies.begin(), m_proxies.end(), std::make_pair(from, INT32_MIN));
        for (; it != m_proxies.end() && it->first <= to; ++it) {
            const b2Vec2 p = m_position[size_t(it->second)];
            if (p.x >= box.lowerBound.x && p.x <= box.upperBound.x && p.y >= box.lowerBound.y &&
                p.y <= box.upperBound.y)
                f(it->second);
        }
    }
}

// Lists the particles whose centre is less than a radius from a solid fixture, along with what the
// later passes need to share an impulse with the body.
void CPhysicsParticleSystem::FindBodyContacts(b2World* world)
{
    m_bodyContacts.clear();
    if (!world || m_proxies.empty()) return;
    const b2Vec2 reach(m_radius, m_radius);
    b2AABB all = m_bounds;
    all.lowerBound -= reach;
    all.upperBound += reach;
    CParticleFixtureQuery query;
    world->QueryAABB(&query, all);
    const float mass = ParticleMass(), inverseParticle = mass > 0 ? 1 / mass : 0;
    for (b2Fixture* fixture : query.fixtures) {
        // Sensors detect overlap without blocking, so particles pass through them.
        if (fixture->IsSensor()) continue;
        b2Body* body = fixture->GetBody();
        const b2Shape& shape = *fixture->GetShape();
        const b2Transform& xf = body->GetTransform();
        const bool dynamic = body->GetType() == b2_dynamicBody && body->GetMass() > 0;
        // Static and kinematic bodies get an inverse mass of 0 and so count as immovable.
        const float inverseMass = dynamic ? 1 / body->GetMass() : 0;
        // Taken about the centre of mass, since GetInertia answers about the body origin.
        const float inertia = dynamic ? body->GetInertia() - body->GetMass() * b2Dot(body->GetLocalCenter(),
                                                                                     body->GetLocalCenter())
                                      : 0;
        const float inverseInertia = dynamic && inertia > 0 ? 1 / inertia : 0;
        for (int32_t child = 0; child < shape.GetChildCount(); ++child) {
            b2AABB box = fixture->GetAABB(child);
            box.lowerBound -= reach;
            box.upperBound += reach;
            ForEachIn(box, [&](int32_t i) {
                const b2Vec2 p = m_position[size_t(i)];
                float d;
                b2Vec2 n;
                if (!PhysicsParticle_ShapeDistance(shape, xf, child, p, &d, &n) || d >= m_radius) return;
                // The weight is 0 at a radius from the surface, 1 with the centre on it and more
                // inside: with radius 0.5 and d = -0.25 it is 1.5. The cap limits the push on a
                // particle buried deep.
                const float w = std::min(kSolverMaxWeight, 1 - d / m_radius);
                const b2Vec2 r = p - body->GetWorldCenter();
                const float rn = b2Cross(r, n);
                // Gives the mass felt along the normal, including how easily the body turns about
                // its centre. A particle of 1 against a body of 4, hit in line with its centre,
                // gives 1 / (1 + 0.25) = 0.8; against a static body it is the particle's own mass.
                const float inverseSum = inverseParticle + inverseMass + inverseInertia * rn * rn;
                // The normal leaves the shape; the contact's points from the particle into it.
                m_bodyContacts.push_back({i, body, w, -n, inverseSum > 0 ? 1 / inverseSum : 0});
            });
        }
    }
}

float CPhysicsParticleSystem::Pressure(int32_t i) const
{
    // A weight sum of 1.5 gives 0.5, and 0.8 gives 0, so loose particles are pushed apart but not
    // drawn together. It reads the sums that SolvePressure has filled in.
    return std::max(0.0f, m_weight[size_t(i)] - kSolverRestWeight);
}

// Adds up how crowded each particle is, then pushes touching pairs apart in proportion to the
// pressure of both. All sums must be complete before the first push, hence the separate loops.
// SolveKinds uses the same sums later.
void CPhysicsParticleSystem::SolvePressure(float dt)
{
    const int32_t n = Count();
    m_weight.assign(size_t(n), 0);
    for (const TParticleContact& c : m_contacts) {
        m_weight[size_t(c.a)] += c.weight;
        m_weight[size_t(c.b)] += c.weight;
    }
    for (const TBodyContact& c : m_bodyContacts) m_weight[size_t(c.index)] += kSolverBodyWeight * c.weight;
    const float speed = kSolverPressure * 2 * m_radius / dt;
    const float mass = ParticleMass();
    auto pressure = [&](int32_t i) { return Pressure(i); };
    for (const TParticleContact& c : m_contacts) {
        const float h = pressure(c.a) + pressure(c.b);
        if (h <= 0) continue;
        // With radius 0.5 and a step of 0.1, speed is 0.5; pressures of 0.5 each and a weight of
        // 0.5 give 0.25. Both particles have the same mass, so opposite changes of equal size keep
        // the momentum.
        const b2Vec2 f = (speed * h * c.weight) * c.normal;
        m_velocity[size_t(c.a)] -= f;
        m_velocity[size_t(c.b)] += f;
    }
    for (const TBodyContact& c : m_bodyContacts) {
        const float h = pressure(c.index);
        if (h <= 0) continue;
        const b2Vec2 f = (speed * h * c.weight) * c.normal;
        m_velocity[size_t(c.index)] -= f;
        // The body gets the momentum that the particle loses. Other body types take no impulse.
        auto* body = static_cast<b2Body*>(c.body);
        if (body->GetType() == b2_dynamicBody)
            body->ApplyLinearImpulse(mass * f, m_position[size_t(c.index)], true);
    }
}

// Takes away part of the speed at which touching things approach each other. A damping of zero or
// less also skips the drag along surfaces below.
void CPhysicsParticleSystem::SolveDamping()
{
    const float damping = std::clamp(m_damping, 0.0f, 1.0f);
    if (damping <= 0) return;
    for (const TParticleContact& c : m_contacts) {
        const b2Vec2 dv = m_velocity[size_t(c.b)] - m_velocity[size_t(c.a)];
        const float vn = b2Dot(dv, c.normal);
        // The normal points from a to b, so a negative figure means closing in; pairs moving apart
        // are left alone. With damping 1, weight 1 and vn = -2, each particle changes by 1 and the
        // approach stops.
        if (vn >= 0) continue;
        const b2Vec2 f = (0.5f * damping * std::min(1.0f, c.weight) * vn) * c.normal;
        m_velocity[size_t(c.a)] += f;
        m_velocity[size_t(c.b)] -= f;
    }
    const float mass = ParticleMass();
    for (const TBodyContact& c : m_bodyContacts) {
        auto* body = static_cast<b2Body*>(c.body);
        const b2Vec2 p = m_position[size_t(c.index)];
        const b2Vec2 dv = body->GetLinearVelocityFromWorldPoint(p) - m_velocity[size_t(c.index)];
        const float vn = b2Dot(dv, c.normal);
        if (vn >= 0) continue;
        // Shared by the particle and the body as their masses at the point say.
        const float impulse = damping * std::min(1.0f, c.weight) * vn * c.mass;
        // The impulse is negative here, so the particle is sent away from the body and the body
        // gets the opposite. Against a static body c.mass equals mass, and the change is the
        // damped share of vn.
        m_velocity[size_t(c.index)] += (mass > 0 ? impulse / mass : 0) * c.normal;
        if (body->GetType() == b2_dynamicBody) body->ApplyLinearImpulse(-impulse * c.normal, p, true);
    }
    // Sliding along a surface is dragged a little.
    for (const TBodyContact& c : m_bodyContacts) {
        auto* body = static_cast<b2Body*>(c.body);
        const b2Vec2 p = m_position[size_t(c.index)];
        const b2Vec2 dv = body->GetLinearVelocityFromWorldPoint(p) - m_velocity[size_t(c.index)];
        // Removing the part along the normal leaves the sliding. Body velocities are read again
        // because the loop above may have changed them.
        const b2Vec2 tangent = dv - b2Dot(dv, c.normal) * c.normal;
        const b2Vec2 drag = (kSolverWallDrag * std::min(1.0f, c.weight)) * tangent;
        m_velocity[size_t(c.index)] += drag;
        if (body->GetType() == b2_dynamicBody) body->ApplyLinearImpulse(-mass * drag, p, true);
    }
}

// Applies the behaviours chosen by particle flags, and the push around solid groups. It needs the
// weights from SolvePressure. Powder acts if either particle of a pair has the flag; viscosity and
// tension need both.
void CPhysicsParticleSystem::SolveKinds(float dt)
{
    const uint32_t kinds = m_allFlags;
    const float unit = 2 * m_radius / dt;
    if (kinds & (kParticlePowder | kParticleViscous | kParticleTensile)) {
        for (const TParticleContact& c : m_contacts) {
            const uint32_t fa = m_flags[size_t(c.a)], fb = m_flags[size_t(c.b)];
            const uint32_t both = fa | fb;
            // References, so each behaviour below sees what the one before it did to the pair.
            b2Vec2& va = m_velocity[size_t(c.a)];
            b2Vec2& vb = m_velocity[size_t(c.b)];
            if (both & kParticlePowder) {
                // Grains push apart when pressed closer than they lie, and rub: the sliding
                // they lose is at most the friction times how hard they press.
                float press = kSolverPressure * unit * (Pressure(c.a) + Pressure(c.b)) * c.weight;
                if (c.weight > kSolverPowderWeight) {
                    // At weight 0.3 this is 0.5 * 0.2 = 0.1 of a diameter per step for each grain.
                    // It also adds to the pressing force that limits the friction below.
                    const float push = kSolverPowderPush * unit * (c.weight - kSolverPowderWeight);
                    va -= push * c.normal;
                    vb += push * c.normal;
                    press += push;
                }
                const b2Vec2 dv = vb - va;
                const b2Vec2 tangent = dv - b2Dot(dv, c.normal) * c.normal;
                const float sliding = tangent.Length();
                if (sliding > 0) {
                    // Half the sliding on each side stops it completely, so friction cannot turn
                    // the motion round. Lightly pressed grains reach the friction limit first and
                    // go on sliding.
                    const float rub = std::min(0.5f * sliding, kSolverPowderFriction * press);
                    va += (rub / sliding) * tangent;
                    vb -= (rub / sliding) * tangent;
                }
            }
            if ((fa & kParticleViscous) && (fb & kParticleViscous)) {
                const b2Vec2 f = (0.5f * kSolverViscosity * std::min(1.0f, c.weight)) * (vb - va);
                va += f;
                vb -= f;
            }
            if ((fa & kParticleTensile) && (fb & kParticleTensile)) {
                // Surface tension: particles with few neighbours pull the others towards them.
                const float lack =
                    std::max(0.0f, 2.0f - 0.5f * (m_weight[size_t(c.a)] + m_weight[size_t(c.b)]));
                // The pull fades to nothing when just touching and when fully overlapped. It also
                // ends once the two weight sums total 4, so it acts at the surface and not deep in
                // the liquid; sums of 1 each leave a lack of 1.
                const b2Vec2 f =
                    (kSolverTension * unit * c.weight * (1 - c.weight) * lack * 0.25f) * c.normal;
                va += f;
                vb -= f;
            }
        }
    }
    if (kinds & kParticlePowder) {
        // Grains rub on bodies too.
        for (const TBodyContact& c : m_bodyContacts) {
            if (!(m_flags[size_t(c.index)] & kParticlePowder)) continue;
            auto* body = static_cast<b2Body*>(c.body);
            const b2Vec2 p = m_position[size_t(c.index)];
            const b2Vec2 dv = body->GetLinearVelocityFromWorldPoint(p) - m_velocity[size_t(c.index)];
            const b2Vec2 tangent = dv - b2Dot(dv, c.normal) * c.normal;
            // Takes off four fifths of the grain's sliding relative to the body. The body itself
            // is not changed here.
            m_velocity[size_t(c.index)] += std::min(1.0f, kSolverPowderFriction) * tangent;
        }
    }
    // Particles of different groups, one of them solid, keep out of each other.
    bool solid = false;
    for (const auto& g : m_groups) solid |= (g->m_groupFlags & kParticleGroupSolid) != 0;
    if (solid) {
        for (const TParticleContact& c : m_contacts) {
            CPhysicsParticleGroup* ga = m_group[size_t(c.a)];
            CPhysicsParticleGroup* gb = m_group[size_t(c.b)];
            // Also passes over pairs in which neither particle has a group, since both pointers
            // are then null.
            if (ga == gb) continue;
            const bool any = (ga && (ga->m_groupFlags & kParticleGroupSolid)) ||
                             (gb && (gb->m_groupFlags & kParticleGroupSolid));
            if (!any) continue;
            const b2Vec2 f = (kSolverSolidPush * unit * c.weight) * c.normal;
            m_velocity[size_t(c.a)] -= f;
            m_velocity[size_t(c.b)] += f;
        }
    }
}

void CPhysicsParticleSystem::SolveSprings(float dt)
{
    for (const TSpring& s : m_springs) {
        const b2Vec2 d = m_position[size_t(s.b)] - m_position[size_t(s.a)];
        const float len = d.Length();
        // Ends in the same place give no direction to push along, and would divide by zero.
        if (len <= b2_epsilon) continue;
        const float strength = m_group[size_t(s.a)] ? m_group[size_t(s.a)]->m_strength : 1.0f;
        const float k = std::clamp(kSolverSpringStiffness * strength, 0.0f, 0.5f);
        // Dividing by len makes d a unit vector, and dividing by dt turns the length error into a
        // speed. With rest 1, length 1.2, k 0.25 and a step of 0.1, each end gets 0.5 and the two
        // together close 0.1 of the 0.2. A spring that is too short gives a negative figure and
        // pushes.
        const b2Vec2 f = (k * (len - s.rest) / (len * dt)) * d;
        m_velocity[size_t(s.a)] += f;
        m_velocity[size_t(s.b)] -= f;
    }
}

// Rigid groups move as one body; elastic particles are pulled back towards their group's shape
// as it now lies (its best fit, turned and moved).
void CPhysicsParticleSystem::SolveShapes(float dt)
{
    for (const auto& gp : m_groups) {
        CPhysicsParticleGroup& g = *gp;
        const bool rigid = (g.m_groupFlags & kParticleGroupRigid) != 0;
        // The union of flags gives a cheap way out; the scan below then finds whether this group
        // really has an elastic particle.
        if (g.m_count <= 0 || (!rigid && !(m_allFlags & kParticleElastic))) continue;
        const int32_t first = g.m_first, end = g.m_first + g.m_count;
        bool elastic = false;
        for (int32_t i = first; i < end && !elastic; ++i)
            elastic = (m_flags[size_t(i)] & kParticleElastic) != 0;
        if (!rigid && !elastic) continue;
        b2Vec2 c(0, 0), rc(0, 0), v(0, 0);
        for (int32_t i = first; i < end; ++i) {
            c += m_position[size_t(i)];
            rc += m_rest[size_t(i)];
            v += m_velocity[size_t(i)];
        }
        const float inverse = 1.0f / float(g.m_count);
        c *= inverse;
        rc *= inverse;
        v *= inverse;
        // Compares each particle's place in the rest shape (q) with its present one (p), both from
        // their centres. The angle of the summed dot and cross products is the best-fitting turn:
        // rest offsets (1, 0) and (-1, 0) now at (0, 1) and (0, -1) give 0 and 2, a quarter turn.
        float dotSum = 0, crossSum = 0, moment = 0, inertia = 0;
        for (int32_t i = first; i < end; ++i) {
            const b2Vec2 q = m_rest[size_t(i)] - rc, p = m_position[size_t(i)] - c;
            dotSum += b2Dot(q, p);
            crossSum += b2Cross(q, p);
            moment += b2Cross(p, m_velocity[size_t(i)] - v);
            inertia += p.LengthSquared();
        }
        // With both sums zero, as for a single particle, there is no angle to find and none is
        // applied.
        const b2Rot turn(dotSum == 0 && crossSum == 0 ? 0.0f : std::atan2(crossSum, dotSum));
        const float w = inertia > 0 ? moment / inertia : 0;
        const float k = std::clamp(kSolverElasticStiffness * g.m_strength, 0.0f, 1.0f);
        for (int32_t i = first; i < end; ++i) {
            const b2Vec2 goal = c + b2Mul(turn, m_rest[size_t(i)] - rc);
            // The velocity that would reach the goal in exactly this step, which is why Solve
            // passes the real dt here. A rigid group takes all of it on top of its common motion,
            // replacing whatever its particles had one by one; an elastic particle adds the share
            // k.
            const b2Vec2 pull = (1 / dt) * (goal - m_position[size_t(i)]);
            if (rigid)
                m_velocity[size_t(i)] = v + Particle_Cross(w, m_position[size_t(i)] - c) + pull;
            else if (m_flags[size_t(i)] & kParticleElastic)
                m_velocity[size_t(i)] += k * pull;
        }
    }
}

// Moves the colours of touching particles towards each other when both carry the flag.
void CPhysicsParticleSystem::SolveColourMixing()
{
    for (const TParticleContact& c : m_contacts) {
        if (!(m_flags[size_t(c.a)] & m_flags[size_t(c.b)] & kParticleColourMixing)) continue;
        TParticleColour& a = m_colour[size_t(c.a)];
        TParticleColour& b = m_colour[size_t(c.b)];
        const int32_t share = int32_t(128 * kSolverMixing * std::min(1.0f, c.weight));
        auto mix = [share](uint8_t& x, uint8_t& y) {
            // What one channel gains the other loses, so both stay within a byte: 0 and 200 with
            // share 64 become 50 and 150. The division drops fractions, so at that share a
            // difference below 4 no longer changes.
            const int32_t d = ((int32_t(y) - int32_t(x)) * share) / 256;
            x = uint8_t(int32_t(x) + d);
            y = uint8_t(int32_t(y) - d);
        };
        mix(a.r, b.r);
        mix(a.g, b.g);
        mix(a.b, b.b);
        mix(a.a, b.a);
    }
}

// Nothing ends a step inside a body: a particle that would is put back on the body's surface
// (a share of its radius off it), losing the speed it had into the body, which takes it.
void CPhysicsParticleSystem::SolveCollisions(float dt, b2World* world)
{
    // The proxies are those of the start of the step; nothing has moved since, so they still match
    // the positions.
    if (!world || m_proxies.empty()) return;
    const float mass = ParticleMass();
    const float margin = kSolverSurfaceMargin * m_radius;
    auto collide = [&](int32_t i, b2Fixture* fixture, int32_t child) {
        b2Body* body = fixture->GetBody();
        const b2Vec2 p = m_position[size_t(i)];
        // Where the particle would end. Testing this and not the present place stops it before it
        // enters.
        const b2Vec2 next = p + dt * m_velocity[size_t(i)];
        float d;
        b2Vec2 n;
        const b2Shape& shape = *fixture->GetShape();
        if (!PhysicsParticle_ShapeDistance(shape, body->GetTransform(), child, next, &d, &n) || d >= margin)
            return;
        // Coming from outside, the particle stays on the side it came from: its distance is
        // taken from the surface it started beside, not from the nearest one where it ends
        // (the far side of a thin body).
        float dp;
        b2Vec2 np;
        if (PhysicsParticle_ShapeDistance(shape, body->GetTransform(), child, p, &dp, &np) && dp >= 0) {
            // Measures against the plane of the surface it started beside. A particle 0.2 above a
            // thin plate and falling 0.5 gets d = -0.3, and with a margin of 0.25 is put back
            // 0.55, ending 0.25 above, where the nearest surface could have sent it out below.
            d = dp + b2Dot(next - p, np);
            n = np;
            if (d >= margin) return;
        }
        const b2Vec2 place = next + (margin - d) * n;
        const b2Vec2 old = m_velocity[size_t(i)];
        // The speed into the body is lost; the way back out is a shift of place, not speed.
        const b2Vec2 bodyVelocity = body->GetLinearVelocityFromWorldPoint(place);
        b2Vec2 v = old;
        // Measured against the body's own motion at that point, so a body moving into a resting
        // particle pushes it along.
        const float vn = b2Dot(v - bodyVelocity, n);
        if (vn < 0) v -= vn * n;
        m_velocity[size_t(i)] = v;
        // Chosen so that the move at the end of Solve lands exactly on place. Kept apart from the
        // velocity, it adds no bounce in the next step.
        m_shift[size_t(i)] = place - (p + dt * v);
        if (body->GetType() == b2_dynamicBody && vn < 0)
            body->ApplyLinearImpulse((mass * vn) * n, place, true);
    };
    // A particle moves at most a diameter a step: those that can reach a fixture lie within a
    // diameter and the skin of it.
    const float reach = 2 * m_radius + margin;
    b2AABB all = m_bounds;
    all.lowerBound -= b2Vec2(reach, reach);
    all.upperBound += b2Vec2(reach, reach);
    CParticleFixtureQuery query;
    world->QueryAABB(&query, all);
    for (b2Fixture* fixture : query.fixtures) {
        if (fixture->IsSensor()) continue;
        for (int32_t child = 0; child < fixture->GetShape()->GetChildCount(); ++child) {
            b2AABB box = fixture->GetAABB(child);
            box.lowerBound -= b2Vec2(reach, reach);
            box.upperBound += b2Vec2(reach, reach);
            ForEachIn(box, [&](int32_t i) {
                // Wall particles hold their place even where they overlap a body.
                if (!(m_flags[size_t(i)] & kParticleWall)) collide(i, fixture, child);
            });
        }
    }
}

// Brings each rigid group's transform in line with where its particles are now, using the same fit
// as SolveShapes. It runs after the move so that the transform matches the final positions.
void CPhysicsParticleSystem::UpdateRigidTransforms()
{
    for (const auto& gp : m_groups) {
        CPhysicsParticleGroup& g = *gp;
        if (!(g.m_groupFlags & kParticleGroupRigid) || g.m_count <= 0) continue;
        b2Vec2 c(0, 0), rc(0, 0);
        for (int32_t i = g.m_first; i < g.m_first + g.m_count; ++i) {
            c += m_position[size_t(i)];
            rc += m_rest[size_t(i)];
        }
        c *= 1.0f / float(g.m_count);
        rc *= 1.0f / float(g.m_count);
        float dotSum = 0, crossSum = 0;
        for (int32_t i = g.m_first; i < g.m_first + g.m_count; ++i) {
            const b2Vec2 q = m_rest[size_t(i)] - rc, p = m_position[size_t(i)] - c;
            dotSum += b2Dot(q, p);
            crossSum += b2Cross(q, p);
        }
        // Where the fit gives no angle, as for a single particle, the last one is kept.
        if (dotSum != 0 || crossSum != 0) g.m_transform.q.Set(std::atan2(crossSum, dotSum));
        // Placed so that the transform carries the rest centre onto the present centre: with rc =
        // (1, 0), no turn and c = (5, 2), p is (4, 2).
        g.m_transform.p = c - b2Mul(g.m_transform.q, rc);
    }
}

// Runs one step; the order of the passes matters. Forces and contacts alter velocities first, the
// speed limit follows, and collisions see the final velocity before positions change. A step that
// is zero, negative or not finite does nothing, not even removing marked particles.
void CPhysicsParticleSystem::Solve(float dt, b2Vec2 gravity, b2World* world, float fullStep)
{
    if (!(dt > 0) || !std::isfinite(dt)) return;
    // The behaviours' strengths and the speed limit are for the world's whole sub-step, so a
    // frame's short last sub-step moves the particles less but never pushes them harder.
    m_unitStep = fullStep > dt && std::isfinite(fullStep) ? fullStep : dt;
    RemoveZombies();
    // Stays right through the whole step, as destroying a particle from here on only marks it.
    const int32_t n = Count();
    if (n == 0 || !(m_radius > 0)) return;
    const b2Vec2 g = (dt * m_gravityScale) * gravity;
    if (Particle_Finite(g))
        for (int32_t i = 0; i < n; ++i)
            if (!(m_flags[size_t(i)] & kParticleWall)) m_velocity[size_t(i)] += g;
    // First of the passes, since it sorts the proxies that the search for body contacts needs.
    // Pressure then comes before the kinds, which read its weight sums.
    FindContacts();
    FindBodyContacts(world);
    SolvePressure(m_unitStep);
    SolveDamping();
    SolveKinds(m_unitStep);
    if (!m_springs.empty()) SolveSprings(m_unitStep);
    SolveShapes(dt);
    if (m_allFlags & kParticleColourMixing) SolveColourMixing();
    // No faster than a diameter a step, so that no pair is skipped; walls hold still.
    const float limit = 2 * m_radius / m_unitStep, limit2 = limit * limit;
    for (int32_t i = 0; i < n; ++i) {
        b2Vec2& v = m_velocity[size_t(i)];
        if (m_flags[size_t(i)] & kParticleWall) {
            // Walls took part in the passes and pushed their neighbours; whatever speed they
            // gained is dropped here.
            v.SetZero();
            continue;
        }
        const float vv = b2Dot(v, v);
        // The negated test also catches NaN, and a speed that is not finite becomes zero so that
        // it cannot spread to other particles.
        if (!(vv <= limit2)) v = std::isfinite(vv) && vv > 0 ? (limit / std::sqrt(vv)) * v : b2Vec2(0, 0);
    }
    // Cleared for all, because collisions write a shift only for particles they put back.
    m_shift.assign(size_t(n), b2Vec2(0, 0));
    SolveCollisions(dt, world);
    for (int32_t i = 0; i < n; ++i) {
        b2Vec2& p = m_position[size_t(i)];
        p += dt * m_velocity[size_t(i)] + m_shift[size_t(i)];
        if (!Particle_Finite(p) || std::fabs(p.x) > kParticleBound || std::fabs(p.y) > kParticleBound) {
            // Out of the world: held where it was and removed at the next step.
            p -= dt * m_velocity[size_t(i)] + m_shift[size_t(i)];
            // Taking the move off again does not recover a position once it is NaN or infinite, so
            // the origin is used until the particle is removed.
            if (!Particle_Finite(p)) p.SetZero();
            m_velocity[size_t(i)].SetZero();
            DestroyParticle(i);
        }
    }
    UpdateRigidTransforms();
}
