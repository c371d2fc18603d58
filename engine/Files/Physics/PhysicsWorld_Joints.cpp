// The joints a world makes between the bodies of two instances. Every value is checked against
// the library's own rules first: the library as packaged aborts the process on a failed check,
// so a refusal is reported through the physics check instead and no joint is made.
#include "Files/Physics/PhysicsJoint_Class.h"
#include "Files/Physics/PhysicsObject_Class.h"
#include "Files/Physics/PhysicsWorld_Class.h"
#include "Files/Physics/Physics_Check.h"

#include <box2d/b2_body.h>
#include <box2d/b2_distance_joint.h>
#include <box2d/b2_friction_joint.h>
#include <box2d/b2_gear_joint.h>
#include <box2d/b2_prismatic_joint.h>
#include <box2d/b2_pulley_joint.h>
#include <box2d/b2_revolute_joint.h>
#include <box2d/b2_weld_joint.h>
#include <box2d/b2_wheel_joint.h>

namespace {
// Kept on purpose: the float value of pi, as script angles have always been converted.
constexpr float kPhysicsWorldJoints_Pi = 3.1415927f;

// The two bodies a joint may join: two bodies of this world, not one body twice.
bool PhysicsWorldJoints_Bodies(const CPhysicsWorld* world, const CPhysicsObject* a, const CPhysicsObject* b,
                               const char* what)
{
    // A null object or one without a body is refused in silence; the two checks below report their
    // refusals. This test has to come first, since the lines after it call through both pointers.
    if (!a || !b || !a->Body() || !b->Body()) return false;
    if (!PhysicsCheck_Holds(a->World() == world && b->World() == world, what,
                            "both bodies belong to the room's world"))
        return false;
    // The library asserts that a joint's two bodies differ, so one object passed as both a and b
    // ends here.
    return PhysicsCheck_Holds(a->Body() != b->Body(), what, "def->bodyA != def->bodyB");
}

// An axis the library can make a unit vector of.
bool PhysicsWorldJoints_Axis(b2Vec2 axis, const char* what)
{
    // The point check runs first, so the length is taken only of a vector that passed it.
    if (!PhysicsCheck_Point(axis, what)) return false;
    // The library's Normalize leaves a vector shorter than b2_epsilon as it is, so such an axis
    // would give no direction. An axis of (3, 4) has length 5 and passes; (0, 0) is refused.
    return PhysicsCheck_Holds(axis.Length() >= b2_epsilon, what, "the axis has a length");
}

// A spring that damps: a negative damping ratio would feed the spring until the bodies' places
// stop being numbers.
bool PhysicsWorldJoints_Damping(float ratio, const char* what)
{
    // Comparisons with NaN are false, so a NaN ratio passes this test. The wheel and weld callers
    // therefore put the ratio through PhysicsCheck_Value first, and that order should stay.
    return PhysicsCheck_Holds(!(ratio < 0), what, "dampingRatio >= 0.0f");
}

// Making a joint does not wake its bodies in the library, so a sleeping pair would ignore the new
// joint until something else woke them. The callers do this after their last check, so a refused
// joint disturbs nothing.
void PhysicsWorldJoints_Wake(CPhysicsObject* a, CPhysicsObject* b)
{
    a->Body()->SetAwake(true);
    b->Body()->SetAwake(true);
}

// The common last step of the joint makers: CPhysicsJoint::Create gets the filled definition, and
// its null result becomes -1, the same answer a failed check gives. Frequency and damping ratio
// travel beside the definition because only the wheel and weld joints pass them; the other kinds
// leave both at 0.
int32_t PhysicsWorldJoints_Make(CPhysicsWorld* world, const b2JointDef& def, int32_t kind,
                                float frequency = 0, float dampingRatio = 0)
{
    const CPhysicsJoint* joint = CPhysicsJoint::Create(world, def, kind, frequency, dampingRatio);
    return joint ? joint->Id() : -1;
}
}  // namespace

// Both anchors are world points, scaled from pixels to metres. Initialize turns them into each
// body's local anchors and takes their present distance as the joint's length: with an m_scale of
// 0.1, anchors 50 pixels apart give a length of 5 m.
int32_t CPhysicsWorld::CreateDistanceJoint(CPhysicsObject* a, CPhysicsObject* b,
                                           const TPhysicsDistanceJointArgs& args)
{
    const b2Vec2 p1(args.x1 * m_scale, args.y1 * m_scale), p2(args.x2 * m_scale, args.y2 * m_scale);
    // The order matters in each maker: the bodies are proved first, because the later steps use
    // a->Body() and b->Body() without testing them again.
    if (!PhysicsWorldJoints_Bodies(this, a, b, "distance joint") ||
        !PhysicsCheck_Point(p1, "distance joint") || !PhysicsCheck_Point(p2, "distance joint"))
        return -1;
    PhysicsWorldJoints_Wake(a, b);
    b2DistanceJointDef def;
    def.Initialize(a->Body(), b->Body(), p1, p2);
    def.collideConnected = args.collide;
    return PhysicsWorldJoints_Make(this, def, kPhysicsJointDistance);
}

// The library has no rope any more: a distance joint without a spring, free between nothing and
// the maximum length, holds its bodies as a rope does.
int32_t CPhysicsWorld::CreateRopeJoint(CPhysicsObject* a, CPhysicsObject* b,
                                       const TPhysicsRopeJointArgs& args)
{
    const b2Vec2 p1(args.x1 * m_scale, args.y1 * m_scale), p2(args.x2 * m_scale, args.y2 * m_scale);
    const float maxLength = args.maxLength * m_scale;
    if (!PhysicsWorldJoints_Bodies(this, a, b, "rope joint") || !PhysicsCheck_Point(p1, "rope joint") ||
        !PhysicsCheck_Point(p2, "rope joint") || !PhysicsCheck_Length(maxLength, "rope joint"))
        return -1;
    PhysicsWorldJoints_Wake(a, b);
    // The definition is filled by hand because Initialize would take the length from the anchors'
    // present distance, while a rope's length comes from the caller. That leaves the local anchors
    // to be worked out here with GetLocalPoint.
    b2DistanceJointDef def;
    def.bodyA = a->Body();
    def.bodyB = b->Body();
    def.localAnchorA = a->Body()->GetLocalPoint(p1);
    def.localAnchorB = b->Body()->GetLocalPoint(p2);
    def.length = maxLength;
    // A minimum below the maximum makes the library treat the length as a range, not as a fixed
    // rod. With zero stiffness no spring pulls inside that range, so the bodies move freely until
    // the anchors are maxLength apart.
    def.minLength = 0;
    def.maxLength = maxLength;
    def.stiffness = 0;
    def.damping = 0;
    def.collideConnected = args.collide;
    return PhysicsWorldJoints_Make(this, def, kPhysicsJointRope);
}

// Limits arrive in degrees and are turned into radians, so 90 becomes about 1.5708. The motor
// speed is passed on unconverted and is therefore in the library's radians per second.
int32_t CPhysicsWorld::CreateRevoluteJoint(CPhysicsObject* a, CPhysicsObject* b,
                                           const TPhysicsRevoluteJointArgs& args)
{
    const b2Vec2 anchor(args.x * m_scale, args.y * m_scale);
    const float lower = args.lowerAngle * kPhysicsWorldJoints_Pi / 180.0f;
    const float upper = args.upperAngle * kPhysicsWorldJoints_Pi / 180.0f;
    // The limits are checked after conversion, so the numbers tested are the ones the library will
    // get.
    if (!PhysicsWorldJoints_Bodies(this, a, b, "revolute joint") ||
        !PhysicsCheck_Point(anchor, "revolute joint") || !PhysicsCheck_Value(lower, "revolute joint") ||
        !PhysicsCheck_Value(upper, "revolute joint") ||
        !PhysicsCheck_Value(args.maxMotorTorque, "revolute joint") ||
        !PhysicsCheck_Value(args.motorSpeed, "revolute joint"))
        return -1;
    PhysicsWorldJoints_Wake(a, b);
    b2RevoluteJointDef def;
    // Initialize also stores the bodies' present angle difference as the reference, so the joint's
    // angle is 0 when it is made and both limits are measured from that pose.
    def.Initialize(a->Body(), b->Body(), anchor);
    def.lowerAngle = lower;
    def.upperAngle = upper;
    def.enableLimit = args.limit;
    def.maxMotorTorque = args.maxMotorTorque;
    def.motorSpeed = args.motorSpeed;
    def.enableMotor = args.motor;
    def.collideConnected = args.collide;
    return PhysicsWorldJoints_Make(this, def, kPhysicsJointRevolute);
}

// The limits are distances along the axis and are scaled to metres, while the axis is only a
// direction and stays unscaled. With an m_scale of 0.1, limits of -20 and 40 pixels become -2 and
// 4 m, measured from the pose the bodies have now.
int32_t CPhysicsWorld::CreatePrismaticJoint(CPhysicsObject* a, CPhysicsObject* b,
                                            const TPhysicsPrismaticJointArgs& args)
{
    const b2Vec2 anchor(args.x * m_scale, args.y * m_scale), axis(args.axisX, args.axisY);
    const float lower = args.lower * m_scale, upper = args.upper * m_scale;
    // The order of the limits is tested even when args.limit is false, because the library asserts
    // it whether or not the limit is enabled.
    if (!PhysicsWorldJoints_Bodies(this, a, b, "prismatic joint") ||
        !PhysicsCheck_Point(anchor, "prismatic joint") || !PhysicsWorldJoints_Axis(axis, "prismatic joint") ||
        !PhysicsCheck_Length(lower, "prismatic joint") || !PhysicsCheck_Length(upper, "prismatic joint") ||
        !PhysicsCheck_Holds(lower <= upper, "prismatic joint", "m_lowerTranslation <= m_upperTranslation") ||
        !PhysicsCheck_Value(args.maxMotorForce, "prismatic joint") ||
        !PhysicsCheck_Value(args.motorSpeed, "prismatic joint"))
        return -1;
    PhysicsWorldJoints_Wake(a, b);
    b2PrismaticJointDef def;
    def.Initialize(a->Body(), b->Body(), anchor, axis);
    def.lowerTranslation = lower;
    def.upperTranslation = upper;
    def.enableLimit = args.limit;
    def.maxMotorForce = args.maxMotorForce;
    def.motorSpeed = args.motorSpeed;
    def.enableMotor = args.motor;
    def.collideConnected = args.collide;
    return PhysicsWorldJoints_Make(this, def, kPhysicsJointPrismatic);
}

int32_t CPhysicsWorld::CreatePulleyJoint(CPhysicsObject* a, CPhysicsObject* b,
                                         const TPhysicsPulleyJointArgs& args)
{
    const b2Vec2 groundA(args.groundX1 * m_scale, args.groundY1 * m_scale);
    const b2Vec2 groundB(args.groundX2 * m_scale, args.groundY2 * m_scale);
    // Kept on purpose: the local anchors are metres already, unlike the ground anchors.
    const b2Vec2 localA(args.localX1, args.localY1), localB(args.localX2, args.localY2);
    // A pulley keeps lengthA + ratio * lengthB constant. With a ratio of 2 and lengths of 3 and 4
    // the sum is 11, so shortening B's side by 1 lets A's side grow to 5. A zero or negative ratio
    // fails the b2_epsilon test, which Initialize asserts as well.
    if (!PhysicsWorldJoints_Bodies(this, a, b, "pulley joint") ||
        !PhysicsCheck_Point(groundA, "pulley joint") || !PhysicsCheck_Point(groundB, "pulley joint") ||
        !PhysicsCheck_Point(localA, "pulley joint") || !PhysicsCheck_Point(localB, "pulley joint") ||
        !PhysicsCheck_Value(args.ratio, "pulley joint") ||
        !PhysicsCheck_Holds(args.ratio > b2_epsilon, "pulley joint", "ratio > b2_epsilon") ||
        !PhysicsCheck_Holds(b2DistanceSquared(groundA, groundB) > b2_linearSlop * b2_linearSlop,
                            "pulley joint", "the ground anchors lie apart"))
        return -1;
    // Initialize expects world anchors and makes them local again itself, so the local ones are
    // carried through each body's transform first. This must wait until the bodies are known to
    // exist, and the results are checked anew because the transform has produced new values.
    const b2Vec2 anchorA = a->Body()->GetWorldPoint(localA), anchorB = b->Body()->GetWorldPoint(localB);
    if (!PhysicsCheck_Point(anchorA, "pulley joint") || !PhysicsCheck_Point(anchorB, "pulley joint"))
        return -1;
    PhysicsWorldJoints_Wake(a, b);
    b2PulleyJointDef def;
    def.Initialize(a->Body(), b->Body(), groundA, groundB, anchorA, anchorB, args.ratio);
    def.collideConnected = args.collide;
    return PhysicsWorldJoints_Make(this, def, kPhysicsJointPulley);
}

// The spring is kept as a frequency and damping ratio and given to the library as stiffness
// and damping for the bodies' masses.
int32_t CPhysicsWorld::CreateWheelJoint(CPhysicsObject* a, CPhysicsObject* b,
                                        const TPhysicsWheelJointArgs& args)
{
    const b2Vec2 anchor(args.x * m_scale, args.y * m_scale), axis(args.axisX, args.axisY);
    if (!PhysicsWorldJoints_Bodies(this, a, b, "wheel joint") || !PhysicsCheck_Point(anchor, "wheel joint") ||
        !PhysicsWorldJoints_Axis(axis, "wheel joint") ||
        !PhysicsCheck_Value(args.maxMotorTorque, "wheel joint") ||
        !PhysicsCheck_Value(args.motorSpeed, "wheel joint") ||
        !PhysicsCheck_Value(args.frequency, "wheel joint") ||
        !PhysicsCheck_Value(args.dampingRatio, "wheel joint") ||
        !PhysicsWorldJoints_Damping(args.dampingRatio, "wheel joint"))
        return -1;
    PhysicsWorldJoints_Wake(a, b);
    b2WheelJointDef def;
    // The definition's own stiffness and damping stay at their defaults here; the spring reaches
    // CPhysicsJoint::Create as the last two arguments of the Make call.
    def.Initialize(a->Body(), b->Body(), anchor, axis);
    def.enableMotor = args.motor;
    def.maxMotorTorque = args.maxMotorTorque;
    def.motorSpeed = args.motorSpeed;
    def.collideConnected = args.collide;
    return PhysicsWorldJoints_Make(this, def, kPhysicsJointWheel, args.frequency, args.dampingRatio);
}

int32_t CPhysicsWorld::CreateWeldJoint(CPhysicsObject* a, CPhysicsObject* b,
                                       const TPhysicsWeldJointArgs& args)
{
    const b2Vec2 anchor(args.x * m_scale, args.y * m_scale);
    // The reference angle is the library's angle (as phy_rotation), in degrees.
    const float reference = args.referenceAngle * kPhysicsWorldJoints_Pi / 180.0f;
    if (!PhysicsWorldJoints_Bodies(this, a, b, "weld joint") || !PhysicsCheck_Point(anchor, "weld joint") ||
        !PhysicsCheck_Value(reference, "weld joint") || !PhysicsCheck_Value(args.frequency, "weld joint") ||
        !PhysicsCheck_Value(args.dampingRatio, "weld joint") ||
        !PhysicsWorldJoints_Damping(args.dampingRatio, "weld joint"))
        return -1;
    PhysicsWorldJoints_Wake(a, b);
    b2WeldJointDef def;
    def.Initialize(a->Body(), b->Body(), anchor);
    // This must follow Initialize, which writes the bodies' present angle difference into the same
    // field. For two bodies both at angle 0, a reference of 90 degrees makes the joint hold b
    // about 1.5708 radians ahead of a.
    def.referenceAngle = reference;
    def.collideConnected = args.collide;
    return PhysicsWorldJoints_Make(this, def, kPhysicsJointWeld, args.frequency, args.dampingRatio);
}

int32_t CPhysicsWorld::CreateFrictionJoint(CPhysicsObject* a, CPhysicsObject* b,
                                           const TPhysicsFrictionJointArgs& args)
{
    const b2Vec2 anchor(args.x * m_scale, args.y * m_scale);
    if (!PhysicsWorldJoints_Bodies(this, a, b, "friction joint") ||
        !PhysicsCheck_Point(anchor, "friction joint") ||
        !PhysicsCheck_Value(args.maxForce, "friction joint") ||
        !PhysicsCheck_Value(args.maxTorque, "friction joint"))
        return -1;
    PhysicsWorldJoints_Wake(a, b);
    b2FrictionJointDef def;
    def.Initialize(a->Body(), b->Body(), anchor);
    // Both caps go to the library unscaled, so they are in its own force and torque units, not in
    // pixels. The joint resists relative sliding and turning up to these amounts and no further.
    def.maxForce = args.maxForce;
    def.maxTorque = args.maxTorque;
    def.collideConnected = args.collide;
    return PhysicsWorldJoints_Make(this, def, kPhysicsJointFriction);
}

// Ties the motion of two existing joints together: the first joint's coordinate plus ratio times
// the second's stays constant. With a ratio of 2 and two revolute joints, turning the second by
// 0.5 radians turns the first by -1.
int32_t CPhysicsWorld::CreateGearJoint(CPhysicsObject* a, CPhysicsObject* b, CPhysicsJoint* joint1,
                                       CPhysicsJoint* joint2, float ratio)
{
    if (!joint1 || !joint2) return -1;
    // The library can gear only revolute and prismatic joints and asserts on others. A missing
    // joint or one of another kind gives -1 without a report, and this comes before the body
    // checks.
    const auto geared = [](const CPhysicsJoint* j) {
        return j->Kind() == kPhysicsJointRevolute || j->Kind() == kPhysicsJointPrismatic;
    };
    if (!geared(joint1) || !geared(joint2)) return -1;
    if (!PhysicsWorldJoints_Bodies(this, a, b, "gear joint") ||
        !PhysicsCheck_Holds(joint1->World() == this && joint2->World() == this, "gear joint",
                            "both joints belong to the room's world") ||
        !PhysicsCheck_Value(ratio, "gear joint"))
        return -1;
    // The library moves the second body of each joint.
    if (!PhysicsCheck_Holds(joint1->Library()->GetBodyB()->GetType() == b2_dynamicBody, "gear joint",
                            "m_bodyA->m_type == b2_dynamicBody") ||
        !PhysicsCheck_Holds(joint2->Library()->GetBodyB()->GetType() == b2_dynamicBody, "gear joint",
                            "m_bodyB->m_type == b2_dynamicBody"))
        return -1;
    PhysicsWorldJoints_Wake(a, b);
    b2GearJointDef def;
    // The library takes the bodies it drives from the two joints, yet its joint base still asserts
    // that the definition names two different bodies, so these fields must be filled.
    def.bodyA = a->Body();
    def.bodyB = b->Body();
    // The library keeps pointers to both joints for as long as the gear exists, so the gear has to
    // be destroyed before either of them.
    def.joint1 = joint1->Library();
    def.joint2 = joint2->Library();
    def.ratio = ratio;
    def.collideConnected = false;
    return PhysicsWorldJoints_Make(this, def, kPhysicsJointGear);
}
