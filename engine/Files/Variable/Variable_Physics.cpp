// The phy_* instance variables: the instance's physics body in the room's world. Lengths are
// shown in pixels (world units divided by the world's scale) and angles in degrees.
#include "Files/Code/Code_Error.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Physics/PhysicsObject_Class.h"
#include "Files/Physics/PhysicsWorld_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/FrameTimer_Class.h"
#include "Main/Quillborn_Settings.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Variable/Variable_Global.h"
#include "Files/Variable/Variable_Value.h"

#include <cmath>

namespace {

// Kept on purpose: the float value of pi, as the body's angles have always been converted.
constexpr double kVariablePhysics_Pi = double(3.1415927f);

// The world is looked up again on every call and never kept here, so a getter or setter works with
// whatever world is current at that moment. The result can be null, which is why the two body
// helpers below test it before any scale is read.
CPhysicsWorld* VariablePhysics_World()
{
    return Variable_CurrentPhysicsWorld();
}

// Frames per second a speed is measured against.
double VariablePhysics_Steps()
{
    // The rate comes from one of two sources: the frame timer when version2 is set, otherwise the
    // current room's speed. Without a room the second path gives 0, so the result is not
    // guaranteed to be positive.
    if (g_loader.version2) return g_FrameTimer.GetFPS();
    const CRoom* room = Room_Current();
    return room ? room->m_speed : 0;
}

// The body, or null with out undefined (and, when the world is needed too, without a world).
CPhysicsObject* VariablePhysics_Body(CInstance* self, RValue* out, bool needsWorld)
{
    CPhysicsObject* body = self->m_physicsObject;
    // The world is tested only on request, so angles, damping, mass and flags can still be read
    // from a body when no world is current. A non-null result with needsWorld set also means
    // VariablePhysics_Scale can be called.
    if (!body || (needsWorld && !VariablePhysics_World())) {
        RValue_SetUndefined(out);
        return nullptr;
    }
    return body;
}

// The setters' checks, in this order: the world (only for lengths and speeds), then the body.
CPhysicsObject* VariablePhysics_BodyToWrite(CInstance* self, bool needsWorld)
{
    // An instance with no body in a room with no world gets this message for a length or speed,
    // and the object message below for an angle, damping or flag. In both cases null comes back
    // after the error is raised, and the setters turn that into false.
    if (needsWorld && !VariablePhysics_World()) {
        Runtime_Error("Can not set any physics properties as physics has not been in this room.");
        return nullptr;
    }
    if (!self->m_physicsObject) {
        // The name lookup can give null, and the message formats it with %s, so a printable text
        // has to take its place first.
        const char* name = Instance_ObjectName(self->m_objectIndex);
        if (!name) name = "<undefined>";
        Runtime_Error(
            "Can not set the physics property for object \"%s\", as physics have not been enabled "
            "for this object.",
            name);
        return nullptr;
    }
    return self->m_physicsObject;
}

// World units per pixel: getters divide by it and setters multiply. With a scale of 0.1, a body at
// 3.2 world units reads as 32 pixels, and writing 32 stores 3.2. The world is dereferenced without
// a test, so call this only after a body helper was called with needsWorld true and returned a
// body.
double VariablePhysics_Scale()
{
    return VariablePhysics_World()->GetPixelToMetre();
}

// The pattern shared by the getters: when the body helper returns null it has already written
// undefined to out, so the getter reports success and the script sees undefined rather than an
// error. The unnamed int32_t is the array index, which only the contact getters at the end use.
bool VariablePhysics_GetRotation(CInstance* self, int32_t, RValue* out)
{
    const CPhysicsObject* b = VariablePhysics_Body(self, out, false);
    // Radians to degrees. Because the divisor is pi rounded to float, a body angle of exactly that
    // float gives 180 with no residue; a double-precision pi would leave a small error in the last
    // digits.
    return !b || VarValue_Real(out, b->GetAngle() * 180.0 / kVariablePhysics_Pi);
}
bool VariablePhysics_SetRotation(CInstance* self, int32_t, RValue* v)
{
    CPhysicsObject* b = VariablePhysics_BodyToWrite(self, false);
    if (!b) return false;
    // The number is handed over as the script gave it, narrowed to float; no conversion from
    // degrees takes place at this level.
    b->SetRotation(static_cast<float>(v->Real()));
    return true;
}
bool VariablePhysics_GetPositionX(CInstance* self, int32_t, RValue* out)
{
    const CPhysicsObject* b = VariablePhysics_Body(self, out, true);
    return !b || VarValue_Real(out, b->GetX() / VariablePhysics_Scale());
}
bool VariablePhysics_SetPositionX(CInstance* self, int32_t, RValue* v)
{
    CPhysicsObject* b = VariablePhysics_BodyToWrite(self, true);
    if (!b) return false;
    // The body takes both coordinates at once, so the other one is read back and passed through.
    // It is already in world units and must not be scaled again; only the script's value is in
    // pixels.
    b->SetPosition(static_cast<float>(VarValue_Float(v) * VariablePhysics_Scale()), b->GetY());
    return true;
}
bool VariablePhysics_GetPositionY(CInstance* self, int32_t, RValue* out)
{
    const CPhysicsObject* b = VariablePhysics_Body(self, out, true);
    return !b || VarValue_Real(out, b->GetY() / VariablePhysics_Scale());
}
bool VariablePhysics_SetPositionY(CInstance* self, int32_t, RValue* v)
{
    CPhysicsObject* b = VariablePhysics_BodyToWrite(self, true);
    if (!b) return false;
    // The mirror of the x setter: x is passed back in world units and only y is scaled.
    b->SetPosition(b->GetX(), static_cast<float>(VarValue_Float(v) * VariablePhysics_Scale()));
    return true;
}
bool VariablePhysics_GetAngularVelocity(CInstance* self, int32_t, RValue* out)
{
    const CPhysicsObject* b = VariablePhysics_Body(self, out, false);
    // The same conversion as for the rotation, giving degrees per second from radians per second.
    return !b || VarValue_Real(out, b->GetAngularVelocity() * 180.0 / kVariablePhysics_Pi);
}
bool VariablePhysics_SetAngularVelocity(CInstance* self, int32_t, RValue* v)
{
    CPhysicsObject* b = VariablePhysics_BodyToWrite(self, false);
    if (!b) return false;
    // As with the rotation, the value is passed on without a unit conversion here.
    b->SetAngularVelocity(static_cast<float>(v->Real()));
    return true;
}
// Velocities in pixels per second; speeds in pixels per step.
bool VariablePhysics_GetVelocityX(CInstance* self, int32_t, RValue* out)
{
    const CPhysicsObject* b = VariablePhysics_Body(self, out, true);
    return !b || VarValue_Real(out, b->GetLinearVelocityX() / VariablePhysics_Scale());
}
bool VariablePhysics_GetVelocityY(CInstance* self, int32_t, RValue* out)
{
    const CPhysicsObject* b = VariablePhysics_Body(self, out, true);
    return !b || VarValue_Real(out, b->GetLinearVelocityY() / VariablePhysics_Scale());
}
// Shared by the velocity and speed setters. perStep turns the script's unit into pixels per
// second: 1.0 for velocities, which already are, and the step rate for speeds. isX picks the
// component to replace.
bool VariablePhysics_SetVelocity(CInstance* self, RValue* v, bool isX, double perStep)
{
    CPhysicsObject* b = VariablePhysics_BodyToWrite(self, true);
    if (!b) return false;
    // The product is formed in double and narrowed once at the end. A speed of 2 pixels per step
    // at scale 0.1 and 30 steps per second becomes 2 * 0.1 * 30 = 6 world units per second.
    const float value = static_cast<float>(VarValue_Float(v) * VariablePhysics_Scale() * perStep);
    // Velocity is also set as a pair, so the untouched component goes back in world units, exactly
    // as the body reported it.
    if (isX)
        b->SetLinearVelocity(value, b->GetLinearVelocityY());
    else
        b->SetLinearVelocity(b->GetLinearVelocityX(), value);
    return true;
}
bool VariablePhysics_SetVelocityX(CInstance* self, int32_t, RValue* v)
{
    return VariablePhysics_SetVelocity(self, v, true, 1.0);
}
bool VariablePhysics_SetVelocityY(CInstance* self, int32_t, RValue* v)
{
    return VariablePhysics_SetVelocity(self, v, false, 1.0);
}
// Undoes the speed setter's arithmetic: 6 world units per second at scale 0.1 is 60 pixels per
// second, and at 30 steps per second that is 2 pixels per step. It takes a body already checked
// with needsWorld true, since the scale needs the world.
double VariablePhysics_SpeedX(const CPhysicsObject* b)
{
    return b->GetLinearVelocityX() / VariablePhysics_Scale() / VariablePhysics_Steps();
}
double VariablePhysics_SpeedY(const CPhysicsObject* b)
{
    return b->GetLinearVelocityY() / VariablePhysics_Scale() / VariablePhysics_Steps();
}
bool VariablePhysics_GetSpeedX(CInstance* self, int32_t, RValue* out)
{
    const CPhysicsObject* b = VariablePhysics_Body(self, out, true);
    return !b || VarValue_Real(out, VariablePhysics_SpeedX(b));
}
bool VariablePhysics_GetSpeedY(CInstance* self, int32_t, RValue* out)
{
    const CPhysicsObject* b = VariablePhysics_Body(self, out, true);
    return !b || VarValue_Real(out, VariablePhysics_SpeedY(b));
}
bool VariablePhysics_SetSpeedX(CInstance* self, int32_t, RValue* v)
{
    // The step rate is read at the time of the write, so the body keeps a per-second velocity. If
    // the rate changes later, the same motion reads back as a different speed.
    return VariablePhysics_SetVelocity(self, v, true, VariablePhysics_Steps());
}
bool VariablePhysics_SetSpeedY(CInstance* self, int32_t, RValue* v)
{
    return VariablePhysics_SetVelocity(self, v, false, VariablePhysics_Steps());
}
bool VariablePhysics_GetAngularDamping(CInstance* self, int32_t, RValue* out)
{
    const CPhysicsObject* b = VariablePhysics_Body(self, out, false);
    // Damping is passed through unscaled in both directions, so no world is required to read or
    // write it.
    return !b || VarValue_Real(out, b->GetAngularDamping());
}
bool VariablePhysics_SetAngularDamping(CInstance* self, int32_t, RValue* v)
{
    CPhysicsObject* b = VariablePhysics_BodyToWrite(self, false);
    if (!b) return false;
    b->SetAngularDamping(VarValue_Float(v));
    return true;
}
bool VariablePhysics_GetLinearDamping(CInstance* self, int32_t, RValue* out)
{
    const CPhysicsObject* b = VariablePhysics_Body(self, out, false);
    return !b || VarValue_Real(out, b->GetLinearDamping());
}
bool VariablePhysics_SetLinearDamping(CInstance* self, int32_t, RValue* v)
{
    CPhysicsObject* b = VariablePhysics_BodyToWrite(self, false);
    if (!b) return false;
    b->SetLinearDamping(VarValue_Float(v));
    return true;
}
bool VariablePhysics_GetBullet(CInstance* self, int32_t, RValue* out)
{
    const CPhysicsObject* b = VariablePhysics_Body(self, out, false);
    // Flags are given to scripts as the numbers 1 and 0.
    return !b || VarValue_Real(out, b->IsBullet() ? 1 : 0);
}
bool VariablePhysics_SetBullet(CInstance* self, int32_t, RValue* v)
{
    CPhysicsObject* b = VariablePhysics_BodyToWrite(self, false);
    if (!b) return false;
    // Scripts write flags as numbers, and the threshold decides: 1 and 0.6 switch the flag on,
    // while 0.5, 0 and any negative number switch it off. The other two flag setters use the same
    // test.
    b->SetBullet(v->Real() > 0.5);
    return true;
}
bool VariablePhysics_GetFixedRotation(CInstance* self, int32_t, RValue* out)
{
    const CPhysicsObject* b = VariablePhysics_Body(self, out, false);
    return !b || VarValue_Real(out, b->IsFixedRotation() ? 1 : 0);
}
bool VariablePhysics_SetFixedRotation(CInstance* self, int32_t, RValue* v)
{
    CPhysicsObject* b = VariablePhysics_BodyToWrite(self, false);
    if (!b) return false;
    b->SetFixedRotation(v->Real() > 0.5);
    return true;
}
bool VariablePhysics_GetActive(CInstance* self, int32_t, RValue* out)
{
    const CPhysicsObject* b = VariablePhysics_Body(self, out, false);
    return !b || VarValue_Real(out, b->IsActive() ? 1 : 0);
}
bool VariablePhysics_SetActive(CInstance* self, int32_t, RValue* v)
{
    CPhysicsObject* b = VariablePhysics_BodyToWrite(self, false);
    if (!b) return false;
    b->SetActive(v->Real() > 0.5);
    return true;
}
bool VariablePhysics_GetMass(CInstance* self, int32_t, RValue* out)
{
    const CPhysicsObject* b = VariablePhysics_Body(self, out, false);
    // Mass comes straight from the body in the physics engine's own unit; the pixel scale is not
    // applied. The same holds for the inertia below.
    return !b || VarValue_Real(out, b->GetMass());
}
bool VariablePhysics_GetInertia(CInstance* self, int32_t, RValue* out)
{
    const CPhysicsObject* b = VariablePhysics_Body(self, out, false);
    return !b || VarValue_Real(out, b->GetInertia());
}
bool VariablePhysics_GetComX(CInstance* self, int32_t, RValue* out)
{
    const CPhysicsObject* b = VariablePhysics_Body(self, out, true);
    // The centre of mass is taken in world coordinates, not relative to the body, so after scaling
    // it can be compared with phy_position_x.
    return !b || VarValue_Real(out, b->GetWorldCenterX() / VariablePhysics_Scale());
}
bool VariablePhysics_GetComY(CInstance* self, int32_t, RValue* out)
{
    const CPhysicsObject* b = VariablePhysics_Body(self, out, true);
    return !b || VarValue_Real(out, b->GetWorldCenterY() / VariablePhysics_Scale());
}
// The length of the per-step velocity, so components of 3 and 4 pixels per step give 5. It is
// built from the same two helpers as phy_speed_x and phy_speed_y and therefore follows the same
// scale and step rate, but the result is rounded to float before it is stored.
bool VariablePhysics_GetSpeed(CInstance* self, int32_t, RValue* out)
{
    const CPhysicsObject* b = VariablePhysics_Body(self, out, true);
    if (!b) return true;
    const double vx = VariablePhysics_SpeedX(b), vy = VariablePhysics_SpeedY(b);
    return VarValue_Real(out, static_cast<float>(std::sqrt(vx * vx + vy * vy)));
}
bool VariablePhysics_GetDynamic(CInstance* self, int32_t, RValue* out)
{
    const CPhysicsObject* b = VariablePhysics_Body(self, out, false);
    // Dynamic and kinematic are separate comparisons against one body kind, so at most one of them
    // reads 1, and a body of another kind reads 0 for both.
    return !b || VarValue_Real(out, b->GetBodyKind() == kPhysicsBodyDynamic ? 1 : 0);
}
bool VariablePhysics_GetKinematic(CInstance* self, int32_t, RValue* out)
{
    const CPhysicsObject* b = VariablePhysics_Body(self, out, false);
    return !b || VarValue_Real(out, b->GetBodyKind() == kPhysicsBodyKinematic ? 1 : 0);
}
bool VariablePhysics_GetSleeping(CInstance* self, int32_t, RValue* out)
{
    const CPhysicsObject* b = VariablePhysics_Body(self, out, false);
    // The body reports whether it is awake, so the answer is inverted here.
    return !b || VarValue_Real(out, b->IsAwake() ? 0 : 1);
}
bool VariablePhysics_GetPreviousX(CInstance* self, int32_t, RValue* out)
{
    const CPhysicsObject* b = VariablePhysics_Body(self, out, true);
    // The previous position is kept by the body in world units, so it is scaled like the current
    // one.
    return !b || VarValue_Real(out, b->GetPreviousX() / VariablePhysics_Scale());
}
bool VariablePhysics_GetPreviousY(CInstance* self, int32_t, RValue* out)
{
    const CPhysicsObject* b = VariablePhysics_Body(self, out, true);
    return !b || VarValue_Real(out, b->GetPreviousY() / VariablePhysics_Scale());
}
bool VariablePhysics_GetCollisionPoints(CInstance* self, int32_t, RValue* out)
{
    // The body serves only as a gate here: the count is asked of the world, by instance. A script
    // thus gets undefined without physics, but a number when physics is present.
    if (!VariablePhysics_Body(self, out, true)) return true;
    return VarValue_Real(out, VariablePhysics_World()->GetCollisionPointCount(self));
}
// A contact point or the normal; out stays unset when there is none.
bool VariablePhysics_GetContact(CInstance* self, int32_t index, RValue* out, bool normal, bool wantX)
{
    if (!VariablePhysics_Body(self, out, true)) return true;
    const CPhysicsWorld* world = VariablePhysics_World();
    float x = 0, y = 0;
    // The index goes to the world unchecked, and the world's answer tells whether such a contact
    // exists. Both coordinates are fetched although one is used, and they are handed on as the
    // world gives them, with no division by the scale here.
    const bool found = normal ? world->GetCollisionNormal(self, index, &x, &y)
                              : world->GetCollisionPoint(self, index, &x, &y);
    if (found) RValue_SetReal(out, wantX ? x : y);
    return true;
}
bool VariablePhysics_GetCollisionX(CInstance* self, int32_t index, RValue* out)
{
    return VariablePhysics_GetContact(self, index, out, false, true);
}
bool VariablePhysics_GetCollisionY(CInstance* self, int32_t index, RValue* out)
{
    return VariablePhysics_GetContact(self, index, out, false, false);
}
bool VariablePhysics_GetNormalX(CInstance* self, int32_t index, RValue* out)
{
    return VariablePhysics_GetContact(self, index, out, true, true);
}
bool VariablePhysics_GetNormalY(CInstance* self, int32_t index, RValue* out)
{
    return VariablePhysics_GetContact(self, index, out, true, false);
}

}  // namespace

// Ties each script-visible name to its getter and setter. The functions above have internal
// linkage, so this table is the only way they are reached from outside. A new variable needs a row
// here, with a getter and setter of the same signatures.
void Variable_Physics_Register()
{
    Variable_BuiltIn_Add("phy_rotation", VariablePhysics_GetRotation, VariablePhysics_SetRotation);
    Variable_BuiltIn_Add("phy_position_x", VariablePhysics_GetPositionX, VariablePhysics_SetPositionX);
    Variable_BuiltIn_Add("phy_position_y", VariablePhysics_GetPositionY, VariablePhysics_SetPositionY);
    Variable_BuiltIn_Add("phy_angular_velocity", VariablePhysics_GetAngularVelocity,
                         VariablePhysics_SetAngularVelocity);
    Variable_BuiltIn_Add("phy_linear_velocity_x", VariablePhysics_GetVelocityX, VariablePhysics_SetVelocityX);
    Variable_BuiltIn_Add("phy_linear_velocity_y", VariablePhysics_GetVelocityY, VariablePhysics_SetVelocityY);
    Variable_BuiltIn_Add("phy_speed_x", VariablePhysics_GetSpeedX, VariablePhysics_SetSpeedX);
    Variable_BuiltIn_Add("phy_speed_y", VariablePhysics_GetSpeedY, VariablePhysics_SetSpeedY);
    Variable_BuiltIn_Add("phy_angular_damping", VariablePhysics_GetAngularDamping,
                         VariablePhysics_SetAngularDamping);
    Variable_BuiltIn_Add("phy_linear_damping", VariablePhysics_GetLinearDamping,
                         VariablePhysics_SetLinearDamping);
    Variable_BuiltIn_Add("phy_bullet", VariablePhysics_GetBullet, VariablePhysics_SetBullet);
    Variable_BuiltIn_Add("phy_fixed_rotation", VariablePhysics_GetFixedRotation,
                         VariablePhysics_SetFixedRotation);
    Variable_BuiltIn_Add("phy_active", VariablePhysics_GetActive, VariablePhysics_SetActive);
    // From here on the setter is null: these values are derived from the body or the world, and
    // this file offers no way to write them.
    Variable_BuiltIn_Add("phy_mass", VariablePhysics_GetMass, nullptr);
    Variable_BuiltIn_Add("phy_inertia", VariablePhysics_GetInertia, nullptr);
    Variable_BuiltIn_Add("phy_com_x", VariablePhysics_GetComX, nullptr);
    Variable_BuiltIn_Add("phy_com_y", VariablePhysics_GetComY, nullptr);
    Variable_BuiltIn_Add("phy_speed", VariablePhysics_GetSpeed, nullptr);
    Variable_BuiltIn_Add("phy_dynamic", VariablePhysics_GetDynamic, nullptr);
    Variable_BuiltIn_Add("phy_kinematic", VariablePhysics_GetKinematic, nullptr);
    Variable_BuiltIn_Add("phy_sleeping", VariablePhysics_GetSleeping, nullptr);
    Variable_BuiltIn_Add("phy_position_xprevious", VariablePhysics_GetPreviousX, nullptr);
    Variable_BuiltIn_Add("phy_position_yprevious", VariablePhysics_GetPreviousY, nullptr);
    Variable_BuiltIn_Add("phy_collision_points", VariablePhysics_GetCollisionPoints, nullptr);
    // These four getters take the script's array index as the contact number, to be used together
    // with the count from phy_collision_points.
    Variable_BuiltIn_Add("phy_collision_x", VariablePhysics_GetCollisionX, nullptr);
    Variable_BuiltIn_Add("phy_collision_y", VariablePhysics_GetCollisionY, nullptr);
    Variable_BuiltIn_Add("phy_col_normal_x", VariablePhysics_GetNormalX, nullptr);
    Variable_BuiltIn_Add("phy_col_normal_y", VariablePhysics_GetNormalY, nullptr);
}
