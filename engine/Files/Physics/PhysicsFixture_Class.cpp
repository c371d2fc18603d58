/*
 * Holds the fixture definitions in a table by id and turns each into a Box2D shape on demand. A
 * definition starts without a shape; a setter picks one, and polygons and chains then take their
 * points one at a time. The setters store sizes as given: numbers are judged in MakeShape, while
 * polygon order is judged as points arrive. PhysicsFixture_Bind looks up the definition and the
 * current room's world, then hands both to the world once for each matching instance.
 */
#include "Files/Physics/PhysicsFixture_Class.h"

#include "Files/Code/Code_Error.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Physics/PhysicsWorld_Class.h"
#include "Files/Physics/Physics_Check.h"
#include "Files/Room/Room_Class.h"

#include <box2d/b2_chain_shape.h>
#include <box2d/b2_circle_shape.h>
#include <box2d/b2_edge_shape.h>
#include <box2d/b2_polygon_shape.h>

#include <map>

namespace {
struct TPhysicsFixtureTable
{
    // The table owns the definitions. Since each sits behind its own pointer, a CPhysicsFixture*
    // stays valid while others are added or removed, until its own id is deleted.
    std::map<int32_t, std::unique_ptr<CPhysicsFixture>> byId;
    int32_t nextId = 1;
};
// Never destroyed: fixtures may be deleted while other statics go at exit.
TPhysicsFixtureTable& PhysicsFixture_Table()
{
    static auto* table = new TPhysicsFixtureTable();
    return *table;
}

// The hard limit for a polygon's points, but only the starting capacity for a chain's.
constexpr int32_t kPhysicsFixture_PolygonCapacity = 8;

const char* PhysicsFixture_ObjectName(const CInstance* instance)
{
    const char* name = instance ? Instance_ObjectName(instance->m_objectIndex) : nullptr;
    return name ? name : "<undefined>";
}
}  // namespace

CPhysicsFixture::CPhysicsFixture(int32_t id) : m_id(id) {}

void CPhysicsFixture::SetCircle(float radius)
{
    m_points.clear();
    m_shape = EPhysicsShape::Circle;
    m_radius = radius;
}

void CPhysicsFixture::SetBox(float halfWidth, float halfHeight)
{
    m_points.clear();
    m_shape = EPhysicsShape::Box;
    m_halfWidth = halfWidth;
    m_halfHeight = halfHeight;
}

void CPhysicsFixture::SetEdge(float x1, float y1, float x2, float y2)
{
    m_shape = EPhysicsShape::Edge;
    // Assigning the list replaces the old points, so no clear is needed first.
    m_points = {b2Vec2(x1, y1), b2Vec2(x2, y2)};
}

void CPhysicsFixture::SetPolygon()
{
    m_shape = EPhysicsShape::Polygon;
    m_points.clear();
    m_points.shrink_to_fit();
    m_points.reserve(kPhysicsFixture_PolygonCapacity);
}

void CPhysicsFixture::SetChain(bool loop)
{
    m_shape = EPhysicsShape::Chain;
    m_loop = loop;
    m_points.clear();
    m_points.shrink_to_fit();
    // Starting at 8 gives the growth step in AddPoint something to work with: half of a list of
    // one would round down to no growth.
    m_points.reserve(kPhysicsFixture_PolygonCapacity);
}

bool CPhysicsFixture::AddPoint(float x, float y)
{
    switch (m_shape) {
        case EPhysicsShape::None:
            Runtime_Error("physics_fixture_add_point called without shape having been set");
            return false;
        case EPhysicsShape::Polygon:
            // A ninth point is refused without an error message, and the list stays as it was.
            if (int32_t(m_points.size()) >= kPhysicsFixture_PolygonCapacity) return false;
            m_points.emplace_back(x, y);
            // The point stays even when the check fails.
            return CheckConvex();
        case EPhysicsShape::Chain:
            // Room for half as many again is reserved only when the list is full, so the capacity
            // goes 8, 12, 18, 27.
            if (m_points.size() == m_points.capacity()) m_points.reserve(m_points.size() * 3 / 2);
            m_points.emplace_back(x, y);
            return true;
        default:
            // A box has no point list, an edge its two points only.
            return false;
    }
}

// Points must run clockwise as seen on the y-down screen; collinear points pass.
bool CPhysicsFixture::CheckConvex() const
{
    const size_t n = m_points.size();
    // Two points or fewer have no turning direction yet, so the first points of a polygon pass.
    if (n <= 2) return true;
    // Each edge a to b, including the closing one from last to first, is tested against every
    // other point. For (0,0), (1,0), (1,1) the first edge gives cross = 1 * 1 - 1 * 0 = 1, which
    // passes. For (0,0), (0,1), (1,1) it gives 1 * 0 - 1 * 1 = -1, which fails.
    for (size_t i = 0; i < n; ++i) {
        const b2Vec2 a = m_points[i], b = m_points[(i + 1) % n];
        for (size_t j = 0; j < n; ++j) {
            if (j == i || j == (i + 1) % n) continue;
            const b2Vec2 p = m_points[j];
            const float cross = (p.y - a.y) * (b.x - a.x) - (p.x - a.x) * (b.y - a.y);
            // The small negative margin lets points on one line through despite rounding.
            if (cross <= -1e-5f) {
                Runtime_Error("ERROR: The polygon shape for fixture %d is concave or ordered anti-clockwise",
                              m_id);
                return false;
            }
        }
    }
    return true;
}

bool CPhysicsFixture::ApplyShapePoints(CInstance* instance)
{
    // Only polygons are tested here; the other shapes pass and are left to MakeShape. The
    // definition itself is not changed.
    if (m_shape == EPhysicsShape::Polygon && m_points.size() <= 2) {
        Runtime_Error("Too few vertices in polygon shape fixture for %s",
                      PhysicsFixture_ObjectName(instance));
        return false;
    }
    return true;
}

// Builds a new shape on each call, owned by the caller. Every case runs its check before touching
// the library, so a refused definition gives null and no half-built shape.
std::unique_ptr<b2Shape> CPhysicsFixture::MakeShape() const
{
    const int32_t count = int32_t(m_points.size());
    switch (m_shape) {
        case EPhysicsShape::Circle: {
            if (!PhysicsCheck_Circle(m_radius)) return nullptr;
            auto circle = std::make_unique<b2CircleShape>();
            circle->m_radius = m_radius;
            return circle;
        }
        case EPhysicsShape::Box: {
            if (!PhysicsCheck_Box(m_halfWidth, m_halfHeight)) return nullptr;
            auto box = std::make_unique<b2PolygonShape>();
            // SetAsBox takes half sizes: 1 and 0.5 make a box 2 by 1 metres, centred on the body's
            // origin.
            box->SetAsBox(m_halfWidth, m_halfHeight);
            return box;
        }
        case EPhysicsShape::Edge: {
            // The count is tested first so that both points exist when they are read.
            if (count != 2 || !PhysicsCheck_Edge(m_points[0], m_points[1])) return nullptr;
            auto edge = std::make_unique<b2EdgeShape>();
            edge->SetTwoSided(m_points[0], m_points[1]);
            return edge;
        }
        case EPhysicsShape::Polygon: {
            if (!PhysicsCheck_Polygon(m_points.data(), count)) return nullptr;
            auto polygon = std::make_unique<b2PolygonShape>();
            polygon->Set(m_points.data(), count);
            return polygon;
        }
        case EPhysicsShape::Chain: {
            if (!PhysicsCheck_Chain(m_points.data(), count, m_loop)) return nullptr;
            auto chain = std::make_unique<b2ChainShape>();
            if (m_loop) {
                chain->CreateLoop(m_points.data(), count);
            } else {
                // The ends continue straight on: the first and last edges have no neighbour.
                const b2Vec2 before = 2.0f * m_points[0] - m_points[1];
                // For the open chain (0,0), (2,0), (2,3), before is (-2,0) and after is 2 * (2,3)
                // - (2,0) = (2,6).
                const b2Vec2 after = 2.0f * m_points[size_t(count - 1)] - m_points[size_t(count - 2)];
                chain->CreateChain(m_points.data(), count, before, after);
            }
            return chain;
        }
        case EPhysicsShape::None:
            break;
    }
    return nullptr;
}

CPhysicsFixture* PhysicsFixture_Create()
{
    TPhysicsFixtureTable& table = PhysicsFixture_Table();
    const int32_t id = table.nextId++;
    auto fixture = std::make_unique<CPhysicsFixture>(id);
    CPhysicsFixture* made = fixture.get();
    table.byId[id] = std::move(fixture);
    return made;
}

CPhysicsFixture* PhysicsFixture_Find(int32_t id)
{
    TPhysicsFixtureTable& table = PhysicsFixture_Table();
    const auto found = table.byId.find(id);
    return found == table.byId.end() ? nullptr : found->second.get();
}

bool PhysicsFixture_Delete(int32_t id)
{
    return PhysicsFixture_Table().byId.erase(id) != 0;
}

void PhysicsFixture_DeleteAll()
{
    // The id counter is left alone, so an old id cannot come to name a later definition.
    PhysicsFixture_Table().byId.clear();
}

int32_t PhysicsFixture_Bind(CInstance* self, CInstance* other, int32_t fixtureId, int32_t target,
                            float offsetX, float offsetY)
{
    CPhysicsFixture* fixture = PhysicsFixture_Find(fixtureId);
    if (!fixture) {
        Error_ReportFatal("The physics fixture does not exist", false);
        return -1;
    }
    CRoom* room = Room_Current();
    CPhysicsWorld* world = room ? room->m_physicsWorld : nullptr;
    if (!world) {
        Error_ReportFatal("Cannot bind a fixture if no physics world exists for the current room", false);
        return -1;
    }
    int32_t id = -1;
    InstanceIterator it;
    for (it.Init(target, self, other, false); it.Current(); it.Next()) {
        CInstance* instance = it.Current();
        // A skipped instance leaves id as it was, so the result is that of the last instance
        // actually bound.
        if (instance->m_objectKind != OBJECT_KIND_INSTANCE || !instance->IsActive()) continue;
        id = world->BindFixture(fixture, instance, offsetX, offsetY);
    }
    return id;
}
