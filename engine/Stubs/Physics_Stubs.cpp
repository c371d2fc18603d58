#include "Stubs/Physics_Stubs.h"

#include "Files/Object/Instance_Class.h"

#include <map>

// TODO(physics): bodies and worlds of the physics library; these keep plain records.
namespace {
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
}  // namespace

TPhysicsStubBody& PhysicsStubs_Body(const CPhysicsObject* body)
{
    return PhysicsStubs_Bodies()[body];
}
TPhysicsStubWorld& PhysicsStubs_World(const CPhysicsWorld* world)
{
    return PhysicsStubs_Worlds()[world];
}
void PhysicsStubs_Reset()
{
    PhysicsStubs_Bodies().clear();
    PhysicsStubs_Worlds().clear();
}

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
float CPhysicsObject::GetInertia() const { return PhysicsStubs_Body(this).inertia; }
float CPhysicsObject::GetWorldCenterX() const { return PhysicsStubs_Body(this).centreX; }
float CPhysicsObject::GetWorldCenterY() const { return PhysicsStubs_Body(this).centreY; }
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

// TODO(physics): rooms have no physics world yet, so no instance gets a body.
CPhysicsObject* Physics_CreateForInstance(CInstance*)
{
    return nullptr;
}
void Physics_DestroyObject(CPhysicsObject*) {}
