#include "Files/Object/Instance_Class.h"
#include "Files/Physics/Physics_Object.h"

#include <algorithm>
#include <cmath>
#include <map>

// TODO(physics): bodies and worlds of the physics library; these keep plain records.
namespace {
struct TPhysicsStubBody
{
    float x = 0, y = 0, angle = 0, angularVelocity = 0, vx = 0, vy = 0;
    float angularDamping = 0, linearDamping = 0;
    bool bullet = false, fixedRotation = false, active = true, awake = true;
    float mass = 0, inertia = 0, localCentreX = 0, localCentreY = 0, previousX = 0, previousY = 0;
    int32_t kind = kPhysicsBodyDynamic;
};
struct TPhysicsStubWorld
{
    float pixelToMetre = 0.1f;
    int points = 0;
    float pointX[2] = {}, pointY[2] = {};
    bool hasNormal = false;
    float normalX = 0, normalY = 0;
};

std::map<const CPhysicsObject*, TPhysicsStubBody>& PhysicsStubs_Bodies()
{
    static auto* bodies = new std::map<const CPhysicsObject*, TPhysicsStubBody>();
    return *bodies;
}
std::map<const CPhysicsWorld*, TPhysicsStubWorld>& PhysicsStubs_Worlds()
{
    static auto* worlds = new std::map<const CPhysicsWorld*, TPhysicsStubWorld>();
    return *worlds;
}
constexpr float kPhysicsStubs_Pi = 3.1415927f;

TPhysicsStubBody& PhysicsStubs_Body(const CPhysicsObject* body)
{
    return PhysicsStubs_Bodies()[body];
}
TPhysicsStubWorld& PhysicsStubs_World(const CPhysicsWorld* world)
{
    return PhysicsStubs_Worlds()[world];
}
}  // namespace

// TODO(physics): the world's bodies, gravity and stepping; the stand-in keeps its scale only.
CPhysicsWorld::CPhysicsWorld(float pixelToMetre, int32_t)
{
    PhysicsStubs_World(this).pixelToMetre = pixelToMetre;
}
CPhysicsWorld::~CPhysicsWorld()
{
    PhysicsStubs_Worlds().erase(this);
}

float CPhysicsWorld::GetPixelToMetre() const
{
    return PhysicsStubs_World(this).pixelToMetre;
}
int CPhysicsWorld::GetCollisionPointCount(CInstance*) const
{
    return PhysicsStubs_World(this).points;
}
bool CPhysicsWorld::GetCollisionPoint(CInstance*, int index, float* x, float* y) const
{
    const TPhysicsStubWorld& w = PhysicsStubs_World(this);
    if (index < 0 || index >= w.points || index >= 2) return false;
    *x = w.pointX[index];
    *y = w.pointY[index];
    return true;
}
bool CPhysicsWorld::GetCollisionNormal(CInstance*, int, float* x, float* y) const
{
    const TPhysicsStubWorld& w = PhysicsStubs_World(this);
    if (!w.hasNormal) return false;
    *x = w.normalX;
    *y = w.normalY;
    return true;
}

void CPhysicsWorld::RecordContact(CInstance*, int points, const float* x, const float* y, bool hasNormal,
                                  float normalX, float normalY)
{
    TPhysicsStubWorld& w = PhysicsStubs_World(this);
    w.points = std::clamp(points, 0, 2);
    for (int i = 0; i < w.points; ++i)
    {
        w.pointX[i] = x[i];
        w.pointY[i] = y[i];
    }
    w.hasNormal = hasNormal;
    w.normalX = normalX;
    w.normalY = normalY;
}

CPhysicsObject::CPhysicsObject()
{
    PhysicsStubs_Bodies()[this] = TPhysicsStubBody{};
}
CPhysicsObject::~CPhysicsObject()
{
    PhysicsStubs_Bodies().erase(this);
}

float CPhysicsObject::GetX() const { return PhysicsStubs_Body(this).x; }
float CPhysicsObject::GetY() const { return PhysicsStubs_Body(this).y; }
float CPhysicsObject::GetAngle() const { return PhysicsStubs_Body(this).angle; }
float CPhysicsObject::GetAngularVelocity() const { return PhysicsStubs_Body(this).angularVelocity; }
float CPhysicsObject::GetLinearVelocityX() const { return PhysicsStubs_Body(this).vx; }
float CPhysicsObject::GetLinearVelocityY() const { return PhysicsStubs_Body(this).vy; }
float CPhysicsObject::GetAngularDamping() const { return PhysicsStubs_Body(this).angularDamping; }
float CPhysicsObject::GetLinearDamping() const { return PhysicsStubs_Body(this).linearDamping; }
void CPhysicsObject::SetAngularDamping(float value) { PhysicsStubs_Body(this).angularDamping = value; }
void CPhysicsObject::SetLinearDamping(float value) { PhysicsStubs_Body(this).linearDamping = value; }
bool CPhysicsObject::IsBullet() const { return PhysicsStubs_Body(this).bullet; }
void CPhysicsObject::SetBullet(bool on) { PhysicsStubs_Body(this).bullet = on; }
bool CPhysicsObject::IsFixedRotation() const { return PhysicsStubs_Body(this).fixedRotation; }
void CPhysicsObject::SetFixedRotation(bool on) { PhysicsStubs_Body(this).fixedRotation = on; }
bool CPhysicsObject::IsActive() const { return PhysicsStubs_Body(this).active; }
void CPhysicsObject::SetActive(bool on) { PhysicsStubs_Body(this).active = on; }
bool CPhysicsObject::IsAwake() const { return PhysicsStubs_Body(this).awake; }
float CPhysicsObject::GetMass() const { return PhysicsStubs_Body(this).mass; }
float CPhysicsObject::GetInertia() const
{
    const TPhysicsStubBody& b = PhysicsStubs_Body(this);
    return b.inertia + b.mass * (b.localCentreX * b.localCentreX + b.localCentreY * b.localCentreY);
}
float CPhysicsObject::GetWorldCenterX() const
{
    const TPhysicsStubBody& b = PhysicsStubs_Body(this);
    return b.x + std::cos(b.angle) * b.localCentreX - std::sin(b.angle) * b.localCentreY;
}
float CPhysicsObject::GetWorldCenterY() const
{
    const TPhysicsStubBody& b = PhysicsStubs_Body(this);
    return b.y + std::sin(b.angle) * b.localCentreX + std::cos(b.angle) * b.localCentreY;
}
int32_t CPhysicsObject::GetBodyKind() const { return PhysicsStubs_Body(this).kind; }
float CPhysicsObject::GetPreviousX() const { return PhysicsStubs_Body(this).previousX; }
float CPhysicsObject::GetPreviousY() const { return PhysicsStubs_Body(this).previousY; }

void CPhysicsObject::SetPosition(float x, float y)
{
    TPhysicsStubBody& b = PhysicsStubs_Body(this);
    b.x = x;
    b.y = y;
    b.awake = true;
}
void CPhysicsObject::SetRotation(float degrees)
{
    TPhysicsStubBody& b = PhysicsStubs_Body(this);
    b.angle = degrees * kPhysicsStubs_Pi / 180.0f;
    b.awake = true;
}
void CPhysicsObject::SetAngularVelocity(float degrees)
{
    TPhysicsStubBody& b = PhysicsStubs_Body(this);
    if (b.kind != kPhysicsBodyStatic) b.angularVelocity = degrees * kPhysicsStubs_Pi / 180.0f;
    b.awake = true;
}
void CPhysicsObject::SetLinearVelocity(float vx, float vy)
{
    TPhysicsStubBody& b = PhysicsStubs_Body(this);
    b.vx = vx;
    b.vy = vy;
}
void CPhysicsObject::SetMassProperties(float mass, float localCentreX, float localCentreY, float inertia)
{
    TPhysicsStubBody& b = PhysicsStubs_Body(this);
    b.mass = mass;
    b.localCentreX = localCentreX;
    b.localCentreY = localCentreY;
    b.inertia = inertia;
}

// TODO(physics): rooms have no physics world yet, so no instance gets a body.
CPhysicsObject* Physics_CreateForInstance(CInstance*)
{
    return nullptr;
}
void Physics_DestroyObject(CPhysicsObject*) {}
