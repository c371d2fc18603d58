#pragma once

#include <box2d/b2_math.h>

#include <cstdint>
#include <memory>
#include <vector>

class CInstance;
class b2Shape;

// The shape of a fixture definition.
enum class EPhysicsShape : uint8_t {
    None,
    Circle,
    Box,
    Edge,
    Polygon,
    Chain,
};

// A fixture definition that scripts describe and bind to instances: the shape (sizes in
// metres) and the settings a bound fixture and a new body take from it. Binding copies it into
// the library, so changing or deleting a definition leaves bound fixtures alone.
class CPhysicsFixture
{
public:
    explicit CPhysicsFixture(int32_t id);

    // Each replaces the shape (and its point list) the definition had.
    void SetCircle(float radius);
    void SetBox(float halfWidth, float halfHeight);
    void SetEdge(float x1, float y1, float x2, float y2);
    void SetPolygon();
    void SetChain(bool loop);
    // Appends a point to a polygon (at most 8, the answer the convexity check's) or a chain
    // (no limit); false for any other shape. Without a shape: a runtime error, nothing added.
    bool AddPoint(float x, float y);
    // At bind time: the point list becomes the shape. False after the fatal error for a
    // polygon of two points or fewer (named after the instance's object).
    bool ApplyShapePoints(CInstance* instance);
    // The library shape the definition describes, or null (reported through the physics check)
    // when the library would refuse it. Circles, boxes and edges are checked here too.
    std::unique_ptr<b2Shape> MakeShape() const;

    int32_t Id() const { return m_id; }
    EPhysicsShape Shape() const { return m_shape; }
    const std::vector<b2Vec2>& Points() const { return m_points; }
    float Radius() const { return m_radius; }

    float m_linearDamping = 0;
    float m_angularDamping = 0;
    bool m_awake = true;
    bool m_kinematic = false;
    // The library fixture's settings.
    float m_friction = 0.2f;
    float m_restitution = 0;
    float m_density = 0;
    bool m_sensor = false;
    // Collision filter: 32-bit category and mask words (tested by the world's own filter) and
    // the library's 16-bit group index.
    uint32_t m_categoryBits = 1;
    uint32_t m_maskBits = 0xFFFF;
    int16_t m_groupIndex = 0;

private:
    bool CheckConvex() const;

    int32_t m_id;
    EPhysicsShape m_shape = EPhysicsShape::None;
    bool m_loop = false;
    float m_radius = 0;
    float m_halfWidth = 0, m_halfHeight = 0;
    // Polygon and chain points, or the two points of an edge. A polygon's list holds at most
    // 8; a chain's grows by half of what it holds when full.
    std::vector<b2Vec2> m_points;
};

// The global table of fixture definitions. Ids start at 1 and are never reused.
CPhysicsFixture* PhysicsFixture_Create();
CPhysicsFixture* PhysicsFixture_Find(int32_t id);
bool PhysicsFixture_Delete(int32_t id);
// Deletes every definition (the end of the process, tests).
void PhysicsFixture_DeleteAll();

// Binds the definition to every instance of the target (-1 self, -2 other, an instance id or an
// object) that is neither destroyed nor deactivated, with an offset in pixels: the fixture id on
// the last one, -1 when there was none. An unknown definition or a room without a world is
// reported (not fatally) and gives -1.
int32_t PhysicsFixture_Bind(CInstance* self, CInstance* other, int32_t fixtureId, int32_t target,
                            float offsetX, float offsetY);
