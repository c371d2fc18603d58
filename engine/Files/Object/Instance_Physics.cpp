// The physics body of an instance: a fixture built from its object's physics settings and the
// instance's scales, bound in the room's world.
#include "Files/Object/Instance_Class.h"

#include "Files/Code/Code_Error.h"
#include "Files/Object/Object_Class.h"
#include "Files/Physics/PhysicsFixture_Class.h"
#include "Files/Physics/PhysicsObject_Class.h"
#include "Files/Physics/PhysicsWorld_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Sprite/Sprite_Class.h"

#include <cmath>
#include <cstdio>

namespace {
void InstancePhysics_Error(const char* format, const std::string& name)
{
    char text[1024];
    std::snprintf(text, sizeof text, format, name.c_str());
    Error_ReportFatal(text, false);
}

// The shape from the object's points, in metres; false (with the message shown) when there is
// no shape to make. offset is the bind offset in pixels.
bool InstancePhysics_Shape(const CObject& object, float k, float sx, float sy, CPhysicsFixture& fixture,
                           float& offsetX, float& offsetY)
{
    const std::vector<TPhysicsPoint>& points = object.m_physicsPoints;
    offsetX = offsetY = 0;
    if (object.m_physicsShape == 1 || object.m_physicsShape == 2) {
        fixture.SetPolygon();
        // Mirrored on one axis the points would run the other way round.
        const bool reversed = sx * sy < 0;
        for (size_t n = 0; n < points.size(); ++n) {
            const TPhysicsPoint& p = points[reversed ? points.size() - 1 - n : n];
            fixture.AddPoint(p.x * k * sx, p.y * k * sy);
        }
        return true;
    }
    if (object.m_physicsShape != 0) return true;  // no shape: the bind reports it
    if (points.size() < 2) {
        // Without a second point there is no radius to give a body.
        InstancePhysics_Error("Corrupt shape data for %s\n", object.m_name);
        return false;
    }
    float d = sx;
    if (!(std::fabs(sx - sy) < 0.0001f)) {
        InstancePhysics_Error(
            "Image scale for physics object using circle collision should not vary across axes: %s\n",
            object.m_name);
        d = 1;
    }
    fixture.SetCircle(points[1].x * k * d);
    offsetX = -d * points[0].x;
    offsetY = -d * points[0].y;
    return true;
}
}  // namespace

void CInstance::CreatePhysicsObject(CRoom* room)
{
    const CObject* object = m_object;
    if (!object || !object->m_usesPhysics || !Sprite_Exists(m_spriteIndex) || !room || !room->m_physicsWorld)
        return;
    CPhysicsWorld* world = room->m_physicsWorld;
    CPhysicsFixture* fixture = PhysicsFixture_Create();
    const int32_t id = fixture->Id();
    float offsetX = 0, offsetY = 0;
    if (InstancePhysics_Shape(*object, world->GetPixelToMetre(), m_imageXScale, m_imageYScale, *fixture,
                              offsetX, offsetY)) {
        fixture->m_linearDamping = object->m_linearDamping;
        fixture->m_angularDamping = object->m_angularDamping;
        fixture->m_sensor = object->m_isSensor;
        // The library's group index has 16 bits.
        fixture->m_groupIndex = int16_t(object->m_physicsGroup);
        fixture->m_density = object->m_density;
        fixture->m_restitution = object->m_restitution;
        fixture->m_friction = object->m_physicsFriction;
        fixture->m_awake = object->m_awake;
        if (object->m_kinematic) fixture->m_kinematic = true;
        world->CreateBodyForInstance(fixture, this, offsetX, offsetY);
    }
    PhysicsFixture_Delete(id);
}

void CInstance::RecreatePhysics(CRoom* room)
{
    delete m_physicsObject;
    m_physicsObject = nullptr;
    if (m_object && m_object->m_usesPhysics) CreatePhysicsObject(room);
}
