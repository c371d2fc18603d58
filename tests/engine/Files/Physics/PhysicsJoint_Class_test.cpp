// Joints made and read through the physics built-ins in a composed physics room: every
// property code on every kind in the units scripts see, the writes, the library's rules checked
// before it would abort, and random hostile calls that never reach the library's checks.
#include "Files/Physics/PhysicsJoint_Class.h"

#include "Files/Code/Code_Function.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Physics/PhysicsObject_Class.h"
#include "Files/Physics/PhysicsWorld_Class.h"
#include "support/Test_PhysicsGame.h"
#include "support/Test_Values.h"

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {
// Metres to a pixel, the ptm=0.1 of the room text below. Library figures are divided by it to get
// pixels, so the two must change together: 5 m / 0.1 = 50 pixels.
constexpr float kJointTest_Scale = 0.1f;
// Radians in one degree. It is needed for the weld joint's angle, which is given in degrees and
// read back in radians.
constexpr double kJointTest_Degree = 3.1415927f / 180.0f;

// Posts are static, boxes dynamic; none of the objects has a Collision event, so no two bodies
// touch. Instances 100001.. in this order.
const char* const kJointTest_Room =
    "object post sprite=0\n"
    "object box sprite=0\n"
    "room r width=320 height=240 speed=60 physics=1 gravityx=0 gravityy=10 ptm=0.1\n"
    "instance 40 40 post 100001\n"    // P1: revolute
    "instance 70 40 box 100002\n"     // B1
    "instance 120 40 post 100003\n"   // P2: prismatic
    "instance 150 40 box 100004\n"    // B2
    "instance 40 120 box 100005\n"    // B3: distance
    "instance 90 120 box 100006\n"    // B4
    "instance 140 140 box 100007\n"   // B5: pulley
    "instance 200 140 box 100008\n"   // B6
    "instance 40 200 box 100009\n"    // B7: wheel (chassis)
    "instance 40 220 post 100010\n"   // P3
    "instance 120 200 box 100011\n"   // B8: weld
    "instance 140 200 box 100012\n"   // B9
    "instance 200 200 post 100013\n"  // P4: friction
    "instance 220 200 box 100014\n"   // B10
    "instance 280 40 post 100015\n"   // P5: rope
    "instance 280 80 box 100016\n"    // B11
    "instance 300 200 box 100017\n";  // a box without a body

// Wraps a number as a script value. Tests that pass long argument lists alias it as R.
CValueHolder JointTest_R(double v)
{
    return Test_Real(v);
}

// Runs a built-in by name, as a script would, with self as the calling instance (null for none).
// An answer that is not a real comes back as NaN, which fails the equality, greater-than and near
// checks made on it, so a wrong kind of answer cannot pass for a number there.
double JointTest_Call(const char* name, CInstance* self, std::initializer_list<CValueHolder> args)
{
    CValueHolder r = Test_CallBuiltinAs(self, name, args);
    return r.Get()->Kind() == VALUE_REAL ? r.Get()->m_real : std::nan("");
}

// A box of half size half pixels bound to the instance: dynamic with a density, else static.
void JointTest_Bind(CPhysicsGame& game, int32_t id, float half, float density)
{
    // The definition lives only for this call. Binding copies what it holds, so deleting it at the
    // end leaves the body its fixture, and no definitions pile up between calls.
    CInstance* self = game.Instance(id);
    const double f = JointTest_Call("physics_fixture_create", self, {});
    JointTest_Call("physics_fixture_set_box_shape", self,
                   {JointTest_R(f), JointTest_R(half), JointTest_R(half)});
    JointTest_Call("physics_fixture_set_density", self, {JointTest_R(f), JointTest_R(density)});
    // The answer 0 is the index of a body's first fixture. An instance bound a second time would
    // answer 1 and fail here, so each id may be passed once per game.
    EXPECT_EQ(JointTest_Call("physics_fixture_bind", self, {JointTest_R(f), JointTest_R(id)}), 0) << id;
    JointTest_Call("physics_fixture_delete", self, {JointTest_R(f)});
}

// Reads one property through the built-in, not from the joint object, so the unit conversion
// scripts get is part of what is tested.
double JointTest_Get(int32_t joint, int32_t code)
{
    return JointTest_Call("physics_joint_get_value", nullptr, {JointTest_R(joint), JointTest_R(code)});
}

// Writes one property through the built-in and drops the answer. Callers see the effect by reading
// a code back or by looking at the recorded errors.
void JointTest_Set(int32_t joint, int32_t code, double value)
{
    JointTest_Call("physics_joint_set_value", nullptr,
                   {JointTest_R(joint), JointTest_R(code), JointTest_R(value)});
}

// The nine joints of the room, by kind.
struct TJointSet
{
    // From joint kind to joint id. There is one entry a kind, so a second joint of the same kind
    // would replace the first.
    std::map<int32_t, int32_t> byKind;
};

// Binds a body to every instance but 100017, then makes one joint of each kind. It needs a freshly
// loaded game, since each bind expects to be the first on its instance. The arguments given here
// are the figures JointTest_Expected looks for, so a change in one needs the same change in the
// other.
TJointSet JointTest_MakeAll(CPhysicsGame& game)
{
    // Density 0 makes the posts static, as the first fixture bound chooses the kind of the body.
    for (int32_t id : {100001, 100003, 100010, 100013, 100015}) JointTest_Bind(game, id, 4, 0);
    // Density 1 makes these dynamic, so gravity and the motors can move them.
    for (int32_t id :
         {100002, 100004, 100005, 100006, 100007, 100008, 100009, 100011, 100012, 100014, 100016})
        JointTest_Bind(game, id, 8, 1);
    const auto R = JointTest_R;
    TJointSet s;
    // Makes a joint and files its id under its kind. The id is stored even when the check fails,
    // so a refused constructor is reported here by name before later reads trip over it.
    auto make = [&](int32_t kind, const char* name, std::initializer_list<CValueHolder> args) {
        const double id = JointTest_Call(name, nullptr, args);
        EXPECT_GT(id, 0) << name;
        s.byKind[kind] = int32_t(id);
    };
    // Anchored on the post: limits of -30 to 45 degrees switched on, then maximum torque 50, speed
    // 1 and the motor switched on.
    make(kPhysicsJointRevolute, "physics_joint_revolute_create",
         {R(100001), R(100002), R(40), R(40), R(-30), R(45), R(1), R(50), R(1), R(1), R(0)});
    // The axis (1, 1) is deliberately not of unit length; only an axis of length 0 is refused.
    // Limits -10 to 20 are on, then maximum force 30 and speed -2 with the motor on. The negative
    // speed is why the translation is later expected below 0.
    make(kPhysicsJointPrismatic, "physics_joint_prismatic_create",
         {R(100003), R(100004), R(150), R(40), R(1), R(1), R(-10), R(20), R(1), R(30), R(-2), R(1), R(0)});
    // The anchors lie 90 - 40 = 50 pixels apart, which is the length read back.
    make(kPhysicsJointDistance, "physics_joint_distance_create",
         {R(100005), R(100006), R(40), R(120), R(90), R(120), R(0)});
    // The ground anchors sit at y 100 above bodies at y 140, with no local offset, so each side of
    // the pulley is 40 pixels long. The ratio is 1.
    make(kPhysicsJointPulley, "physics_joint_pulley_create",
         {R(100007), R(100008), R(140), R(100), R(200), R(100), R(0), R(0), R(0), R(0), R(1), R(0)});
    // Must come after the revolute and prismatic joints, whose ids it takes. Its two bodies are
    // the second, moving bodies of those joints.
    make(kPhysicsJointGear, "physics_joint_gear_create",
         {R(100002), R(100004), R(s.byKind[kPhysicsJointRevolute]), R(s.byKind[kPhysicsJointPrismatic]),
          R(2)});
    // Axis (0, 1), motor on with maximum torque 10 and speed 3, then spring frequency 4 and
    // damping ratio 0.5. The second body is a static post, so it is the chassis that moves.
    make(kPhysicsJointWheel, "physics_joint_wheel_create",
         {R(100009), R(100010), R(40), R(220), R(0), R(1), R(1), R(10), R(3), R(4), R(0.5), R(0)});
    // The anchor is midway between the boxes at x 120 and 140. After it come the angle in degrees,
    // the frequency and the damping ratio.
    make(kPhysicsJointWeld, "physics_joint_weld_create",
         {R(100011), R(100012), R(130), R(200), R(10), R(3), R(0.2), R(0)});
    // Maximum force 5 comes before maximum torque 2.
    make(kPhysicsJointFriction, "physics_joint_friction_create",
         {R(100013), R(100014), R(210), R(200), R(5), R(2), R(0)});
    // The anchors are 40 pixels apart and the maximum length is 60, so the rope starts with 20
    // pixels of slack.
    make(kPhysicsJointRope, "physics_joint_rope_create",
         {R(100015), R(100016), R(280), R(40), R(280), R(80), R(60), R(0)});
    return s;
}

// Names a kind for the failure trace, so a failed code can be told from the same code on another
// joint. No check depends on the text.
const char* JointTest_KindName(int32_t kind)
{
    switch (kind) {
        case kPhysicsJointRevolute:
            return "revolute";
        case kPhysicsJointPrismatic:
            return "prismatic";
        case kPhysicsJointDistance:
            return "distance";
        case kPhysicsJointPulley:
            return "pulley";
        case kPhysicsJointGear:
            return "gear";
        case kPhysicsJointWheel:
            return "wheel";
        case kPhysicsJointWeld:
            return "weld";
        case kPhysicsJointFriction:
            return "friction";
        case kPhysicsJointRope:
            return "rope";
        default:
            return "?";
    }
}

// What each code of a kind reads: the values the constructors were given, in the units the
// codes read them, and the library's own figures for what moves. Rate-based figures are asked
// with the step length (1/60 s), where the library expects its inverse.
std::map<int32_t, double> JointTest_Expected(int32_t kind, b2Joint* j)
{
    // The library multiplies its stored impulse by this argument to get a force. With 1/60 in
    // place of 60 the figure comes out 60 x 60 = 3600 times smaller, and the codes are expected to
    // match that.
    constexpr float step = 1.0f / 60;
    // The codes that every kind answers. Anchors go from metres to pixels, while forces and
    // torques stay in the library's units. A code that ends up with no entry in this map is
    // expected to read 0.
    std::map<int32_t, double> want = {
        {kJointAnchor1X, j->GetAnchorA().x / kJointTest_Scale},
        {kJointAnchor1Y, j->GetAnchorA().y / kJointTest_Scale},
        {kJointAnchor2X, j->GetAnchorB().x / kJointTest_Scale},
        {kJointAnchor2Y, j->GetAnchorB().y / kJointTest_Scale},
        {kJointReactionForceX, j->GetReactionForce(step).x},
        {kJointReactionForceY, j->GetReactionForce(step).y},
        {kJointReactionTorque, j->GetReactionTorque(step)},
    };
    switch (kind) {
        // Two units meet in this kind: the limits read in degrees, as they were given, but the
        // current angle reads in radians, straight from the library.
        case kPhysicsJointRevolute: {
            auto* r = static_cast<b2RevoluteJoint*>(j);
            want[kJointMotorSpeed] = 1;
            want[kJointAngle] = r->GetJointAngle();
            want[kJointMotorTorque] = r->GetMotorTorque(step);
            want[kJointMaxMotorTorque] = 50;
            want[kJointLowerAngleLimit] = -30;
            want[kJointUpperAngleLimit] = 45;
            want[kJointAngleLimits] = 1;
            break;
        }
        // The translation is turned into pixels, but the speed stays in metres a second. The
        // limits have no entry, so the limit codes must read 0 on this kind even though limits
        // were set.
        case kPhysicsJointPrismatic: {
            auto* p = static_cast<b2PrismaticJoint*>(j);
            want[kJointMotorSpeed] = -2;
            want[kJointTranslation] = p->GetJointTranslation() / kJointTest_Scale;
            want[kJointSpeed] = p->GetJointSpeed();
            want[kJointMotorForce] = p->GetMotorForce(step);
            want[kJointMaxMotorForce] = 30;
            break;
        }
        // The joint is made without a spring, so frequency and damping ratio have no entry and
        // must read 0 until a script writes them.
        case kPhysicsJointDistance:
            want[kJointLength1] = 50;
            break;
        case kPhysicsJointPulley:
            want[kJointLength1] = 40;
            want[kJointLength2] = 40;
            break;
        // As on the prismatic joint, the translation is in pixels and the speed in metres a
        // second. Frequency and damping ratio read back as given, not as the stiffness and damping
        // the library works with.
        case kPhysicsJointWheel: {
            auto* w = static_cast<b2WheelJoint*>(j);
            want[kJointMotorSpeed] = 3;
            want[kJointMotorTorque] = w->GetMotorTorque(step);
            want[kJointMaxMotorTorque] = 10;
            want[kJointTranslation] = w->GetJointTranslation() / kJointTest_Scale;
            want[kJointSpeed] = w->GetJointLinearSpeed();
            want[kJointDampingRatio] = 0.5;
            want[kJointFrequency] = 4;
            break;
        }
        case kPhysicsJointWeld:
            // This is the angle given to the constructor, 10 degrees as about 0.1745 radians. It
            // is not the angle the bodies have at the moment.
            want[kJointAngle] = 10 * kJointTest_Degree;
            want[kJointDampingRatio] = 0.2f;
            want[kJointFrequency] = 3;
            break;
        case kPhysicsJointFriction:
            want[kJointMaxTorque] = 2;
            want[kJointMaxForce] = 5;
            break;
        // The length as given in pixels, not the present distance between the anchors.
        case kPhysicsJointRope:
            want[kJointMaxLength] = 60;
            break;
        // The gear joint ends here: it answers the common codes only, and its ratio can be read
        // through none of them.
        default:
            break;
    }
    return want;
}
}  // namespace

// Makes all nine joints, runs ten steps so that angles, speeds and reactions are no longer at
// their starting values, then compares each code on each kind with the figures of the live library
// joint.
TEST(PhysicsJointCodes, EveryCodeOnEveryKindReadsInItsUnits)
{
    CPhysicsGame game("joint_codes", kJointTest_Room);
    ASSERT_TRUE(game.Loaded()) << game.Why();
    CErrorRecorder errors;
    const TJointSet joints = JointTest_MakeAll(game);
    ASSERT_EQ(joints.byKind.size(), 9u);
    EXPECT_EQ(errors.Text(), "");
    // Step answers with what was reported while it ran; empty means the frames passed without an
    // error.
    EXPECT_TRUE(game.Step(10).empty());
    for (const auto& [kind, id] : joints.byKind) {
        SCOPED_TRACE(JointTest_KindName(kind));
        const CPhysicsJoint* joint = CPhysicsJoint::Find(id);
        ASSERT_NE(joint, nullptr);
        EXPECT_EQ(joint->Kind(), kind);
        // Worked out after the steps and with no step before the reads below, so both sides see
        // the same state of the world.
        const std::map<int32_t, double> want = JointTest_Expected(kind, joint->Library());
        // Runs one code past each end: -1 and 25 name no property and must read 0, as must codes
        // that belong to other kinds.
        for (int32_t code = -1; code <= 25; ++code) {
            const auto found = want.find(code);
            const double expected = found == want.end() ? 0 : found->second;
            // The tolerance is relative for large figures and absolute for small ones: 0.006 for
            // an expected 60, 0.0001 for an expected 0.
            EXPECT_NEAR(JointTest_Get(id, code), expected, 1e-4 * std::fmax(1, std::fabs(expected)))
                << "code " << code;
        }
    }
    // The joints move: the motors have turned the revolute joint and pushed the prismatic one.
    EXPECT_NE(JointTest_Get(joints.byKind.at(kPhysicsJointRevolute), kJointAngle), 0);
    // Guards the comparison above against a world at rest, where a code that reads 0 for lack of
    // support would look the same as a right answer.
    EXPECT_LT(JointTest_Get(joints.byKind.at(kPhysicsJointPrismatic), kJointTranslation), 0);
    EXPECT_EQ(errors.Text(), "");
}

// A check on the reaction codes against plain arithmetic, not against the library's own call, and
// with a much tighter tolerance than the test of all codes can give to such small forces.
TEST(PhysicsJointCodes, ReactionsAreAskedWithTheStepLength)
{
    // A box hanging at rest on a rope from a post: the rope carries its weight, m g, which the
    // library gives for its inverse step (60); the codes read it for the step length (1/60),
    // 3600 times smaller.
    CPhysicsGame game("joint_reaction", kJointTest_Room);
    ASSERT_TRUE(game.Loaded()) << game.Why();
    JointTest_Bind(game, 100015, 4, 0);
    JointTest_Bind(game, 100016, 8, 1);
    // The link is a revolute joint at the post's centre with limit and motor off. The box starts
    // straight below it, 40 pixels down, so it does not swing and its weight is the only load.
    const double id = JointTest_Call(
        "physics_joint_revolute_create", nullptr,
        {JointTest_R(100015), JointTest_R(100016), JointTest_R(280), JointTest_R(40), JointTest_R(0),
         JointTest_R(0), JointTest_R(0), JointTest_R(0), JointTest_R(0), JointTest_R(0), JointTest_R(0)});
    ASSERT_GT(id, 0);
    // Thirty steps let the solver's impulse settle at the value that holds the weight.
    EXPECT_TRUE(game.Step(30).empty());
    const double mass = game.Instance(100016)->m_physicsObject->GetMass();
    // Gravity is +10, down the screen, so the force that holds the box up is negative. A mass of
    // 2.56, for example, would read -25.6 / 3600, about -0.0071. The mass is taken from the body,
    // so the check does not depend on the size of the box.
    EXPECT_NEAR(JointTest_Get(int32_t(id), kJointReactionForceY), -mass * 10 / 3600, 1e-4 * mass * 10 / 3600);
    EXPECT_NEAR(JointTest_Get(int32_t(id), kJointReactionForceX), 0, 1e-6);
}

// Writes each property and reads it back at once, with no step between. It also covers codes that
// a kind does not have, whose writes must change nothing and report nothing.
TEST(PhysicsJointCodes, WritesTakeTheirKindsAndUnits)
{
    CPhysicsGame game("joint_writes", kJointTest_Room);
    ASSERT_TRUE(game.Loaded()) << game.Why();
    CErrorRecorder errors;
    const TJointSet joints = JointTest_MakeAll(game);
    // One write and the read that follows it. want is in the units of the read, which for lengths
    // are not those of the write.
    struct Row
    {
        const char* name;
        int32_t kind, code;
        double value;
        int32_t readCode;
        double want;
    };
    // Rows run in order on the same joints, so they build on each other: the last row expects the
    // 2.5 that the first one wrote. The limit switch is on only above 0.5, hence 0.5 for off and
    // 0.6 for on. Lengths are written in metres and read in pixels: 100 / 0.1 = 1000 for the
    // distance joint and 5 / 0.1 = 50 for the rope.
    const Row rows[] = {
        {"revolute motor speed", kPhysicsJointRevolute, kJointMotorSpeed, 2.5, kJointMotorSpeed, 2.5},
        {"revolute maximum torque", kPhysicsJointRevolute, kJointMaxMotorTorque, 7, kJointMaxMotorTorque, 7},
        {"revolute lower limit in degrees", kPhysicsJointRevolute, kJointLowerAngleLimit, -60,
         kJointLowerAngleLimit, -60},
        {"revolute upper limit in degrees", kPhysicsJointRevolute, kJointUpperAngleLimit, 90,
         kJointUpperAngleLimit, 90},
        {"revolute limit off", kPhysicsJointRevolute, kJointAngleLimits, 0.5, kJointAngleLimits, 0},
        {"revolute limit on", kPhysicsJointRevolute, kJointAngleLimits, 0.6, kJointAngleLimits, 1},
        {"revolute takes no length", kPhysicsJointRevolute, kJointLength1, 5, kJointLength1, 0},
        {"prismatic motor speed", kPhysicsJointPrismatic, kJointMotorSpeed, 4, kJointMotorSpeed, 4},
        {"prismatic maximum force", kPhysicsJointPrismatic, kJointMaxMotorForce, 12, kJointMaxMotorForce, 12},
        {"prismatic takes no torque", kPhysicsJointPrismatic, kJointMaxMotorTorque, 12, kJointMaxMotorTorque,
         0},
        {"distance length in metres, read in pixels", kPhysicsJointDistance, kJointLength1, 100,
         kJointLength1, 1000},
        {"distance frequency", kPhysicsJointDistance, kJointFrequency, 5, kJointFrequency, 5},
        {"distance damping ratio", kPhysicsJointDistance, kJointDampingRatio, 0.25, kJointDampingRatio, 0.25},
        {"wheel motor speed", kPhysicsJointWheel, kJointMotorSpeed, -1, kJointMotorSpeed, -1},
        {"wheel maximum torque", kPhysicsJointWheel, kJointMaxMotorTorque, 3, kJointMaxMotorTorque, 3},
        {"wheel frequency", kPhysicsJointWheel, kJointFrequency, 1, kJointFrequency, 1},
        {"weld damping ratio", kPhysicsJointWeld, kJointDampingRatio, 0.75, kJointDampingRatio, 0.75},
        {"weld takes no motor speed", kPhysicsJointWeld, kJointMotorSpeed, 9, kJointMotorSpeed, 0},
        {"weld keeps its angle", kPhysicsJointWeld, kJointAngle, 1, kJointAngle, 10 * kJointTest_Degree},
        {"friction torque", kPhysicsJointFriction, kJointMaxTorque, 8, kJointMaxTorque, 8},
        {"friction force", kPhysicsJointFriction, kJointMaxForce, 9, kJointMaxForce, 9},
        {"rope maximum length in metres, read in pixels", kPhysicsJointRope, kJointMaxLength, 5,
         kJointMaxLength, 50},
        {"rope has no length", kPhysicsJointRope, kJointLength1, 5, kJointLength1, 0},
        {"rope has no torque", kPhysicsJointRope, kJointMaxTorque, 5, kJointMaxTorque, 0},
        {"a code past 24", kPhysicsJointRevolute, 25, 5, kJointMotorSpeed, 2.5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const int32_t id = joints.byKind.at(row.kind);
        JointTest_Set(id, row.code, row.value);
        EXPECT_NEAR(JointTest_Get(id, row.readCode), row.want, 1e-4 * std::fmax(1, std::fabs(row.want)));
    }
    // Writes to codes a kind does not have are ignored silently; they are not errors.
    EXPECT_EQ(errors.Text(), "");
    // A spring on a distance joint: the library's stiffness for the bodies' masses, and the
    // joint free within any length; without one it holds its length.
    const CPhysicsJoint* distance = CPhysicsJoint::Find(joints.byKind.at(kPhysicsJointDistance));
    const auto* d = static_cast<const b2DistanceJoint*>(distance->Library());
    float k = 0, c = 0;
    // Frequency 5 and ratio 0.25 are the values the rows above left on the distance joint, so a
    // change there must be repeated here.
    b2LinearStiffness(k, c, 5, 0.25f, distance->Library()->GetBodyA(), distance->Library()->GetBodyB());
    EXPECT_FLOAT_EQ(d->GetStiffness(), k);
    EXPECT_FLOAT_EQ(d->GetDamping(), c);
    EXPECT_LT(d->GetMinLength(), d->GetLength());
    // Frequency 0 takes the spring away. Stiffness drops to 0 and the minimum and maximum close on
    // the length, which makes the joint rigid again.
    JointTest_Set(distance->Id(), kJointFrequency, 0);
    EXPECT_EQ(d->GetStiffness(), 0);
    EXPECT_EQ(d->GetMinLength(), d->GetLength());
    EXPECT_EQ(d->GetMaxLength(), d->GetLength());
    // The motors switch on the kinds that have one.
    const auto* revolute = static_cast<const b2RevoluteJoint*>(
        CPhysicsJoint::Find(joints.byKind.at(kPhysicsJointRevolute))->Library());
    JointTest_Call("physics_joint_enable_motor", nullptr,
                   {JointTest_R(joints.byKind.at(kPhysicsJointRevolute)), JointTest_R(0)});
    EXPECT_FALSE(revolute->IsMotorEnabled());
    // A weld joint has no motor to switch. The call must do no harm, and the five steps after it
    // must stay without reports.
    JointTest_Call("physics_joint_enable_motor", nullptr,
                   {JointTest_R(joints.byKind.at(kPhysicsJointWeld)), JointTest_R(1)});
    EXPECT_TRUE(game.Step(5).empty());
}

// Feeds constructors and setters values that would fail a check in the library and end the
// program. Each must be caught before that, answer or keep its old value, and report the exact
// text of the rule it broke.
TEST(PhysicsJointRules, ValuesTheLibraryWouldAbortOnAreRefusedAndTheGameGoesOn)
{
    CPhysicsGame game("joint_rules", kJointTest_Room);
    ASSERT_TRUE(game.Loaded()) << game.Why();
    // Made first because the rows use its bodies and joint ids, and the writes further down rely
    // on its limits.
    const TJointSet joints = JointTest_MakeAll(game);
    const auto R = JointTest_R;
    const double nan = std::nan("");
    // A revolute joint whose second body is the static post: the library gears only joints
    // whose second body moves.
    const double pinned =
        JointTest_Call("physics_joint_revolute_create", nullptr,
                       {R(100002), R(100001), R(40), R(40), R(0), R(0), R(0), R(0), R(0), R(0), R(0)});
    ASSERT_GT(pinned, 0);
    // One constructor call with the full text of the error it must give, trailing space included.
    // An empty text means a refusal that reports nothing.
    struct Row
    {
        const char* name;
        const char* builtin;
        std::vector<double> args;
        const char* error;
    };
    // Each row breaks the rule named in its error text. Instance -1 stands for the caller, so
    // passing it twice is one body twice. The torque of 1e12 is a finite number and still refused,
    // by a limit on size. A ratio of 0 and one of -1 fail the same check, since the ratio must be
    // above a small positive bound.
    const std::vector<Row> rows = {
        {"one body twice",
         "physics_joint_revolute_create",
         {100002, 100002, 70, 40, 0, 0, 0, 0, 0, 0, 0},
         "revolute joint: def->bodyA != def->bodyB "},
        {"self twice",
         "physics_joint_weld_create",
         {-1, -1, 0, 0, 0, 0, 0, 0},
         "weld joint: def->bodyA != def->bodyB "},
        {"a prismatic axis of no length",
         "physics_joint_prismatic_create",
         {100003, 100004, 150, 40, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         "prismatic joint: the axis has a length "},
        {"a wheel axis of no length",
         "physics_joint_wheel_create",
         {100009, 100010, 40, 220, 0, 0, 0, 0, 0, 2, 0.7, 0},
         "wheel joint: the axis has a length "},
        {"prismatic limits crossed",
         "physics_joint_prismatic_create",
         {100003, 100004, 150, 40, 1, 0, 20, -10, 1, 0, 0, 0, 0},
         "prismatic joint: m_lowerTranslation <= m_upperTranslation "},
        {"a pulley ratio of 0",
         "physics_joint_pulley_create",
         {100007, 100008, 140, 100, 200, 100, 0, 0, 0, 0, 0, 0},
         "pulley joint: ratio > b2_epsilon "},
        {"a negative pulley ratio",
         "physics_joint_pulley_create",
         {100007, 100008, 140, 100, 200, 100, 0, 0, 0, 0, -1, 0},
         "pulley joint: ratio > b2_epsilon "},
        {"one ground anchor for both",
         "physics_joint_pulley_create",
         {100007, 100008, 170, 100, 170, 100, 0, 0, 0, 0, 1, 0},
         "pulley joint: the ground anchors lie apart "},
        {"an anchor that is no number",
         "physics_joint_distance_create",
         {100005, 100006, nan, 0, 0, 0, 0},
         "distance joint: b2IsValid(value) "},
        {"a motor speed that is no number",
         "physics_joint_revolute_create",
         {100001, 100002, 40, 40, 0, 0, 0, 0, nan, 0, 0},
         "revolute joint: b2IsValid(value) "},
        {"a motor torque past what the solver sums",
         "physics_joint_revolute_create",
         {100001, 100002, 40, 40, 0, 0, 0, 1e12, 1, 1, 0},
         "revolute joint: the value is too large "},
        {"an infinite rope",
         "physics_joint_rope_create",
         {100015, 100016, 0, 0, 0, 0, INFINITY, 0},
         "rope joint: b2IsValid(value) "},
        {"a wheel spring that feeds itself",
         "physics_joint_wheel_create",
         {100009, 100010, 40, 220, 0, 1, 0, 0, 0, 2, -0.5, 0},
         "wheel joint: dampingRatio >= 0.0f "},
        {"a weld spring that is no number",
         "physics_joint_weld_create",
         {100011, 100012, 0, 0, 0, nan, 0, 0},
         "weld joint: b2IsValid(value) "},
        {"a gear of a joint whose second body is static",
         "physics_joint_gear_create",
         {100002, 100004, pinned, double(joints.byKind.at(kPhysicsJointPrismatic)), 1},
         "gear joint: m_bodyA->m_type == b2_dynamicBody "},
        {"a gear of one body twice",
         "physics_joint_gear_create",
         {100002, 100002, double(joints.byKind.at(kPhysicsJointRevolute)),
          double(joints.byKind.at(kPhysicsJointPrismatic)), 1},
         "gear joint: def->bodyA != def->bodyB "},
        {"a gear with a wheel is refused without a word",
         "physics_joint_gear_create",
         {100002, 100004, double(joints.byKind.at(kPhysicsJointRevolute)),
          double(joints.byKind.at(kPhysicsJointWheel)), 1},
         ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new recorder for each row, so the text compared below holds this row's errors alone.
        CErrorRecorder errors;
        std::vector<CValueHolder> values;
        for (double v : row.args) values.push_back(R(v));
        int32_t fn = -1;
        ASSERT_TRUE(Code_Function_Find(row.builtin, &fn));
        // The pointers go into values, so they are taken only once it is full: a push_back in
        // between could move its elements and leave them dangling.
        std::vector<RValue*> pointers;
        for (const CValueHolder& v : values) pointers.push_back(const_cast<RValue*>(v.Get()));
        CValueHolder result;
        // Called directly because the number of arguments is known only at run time, while
        // JointTest_Call takes a list written out in the source. Box 100002 is the caller, which
        // is what -1 in a row refers to.
        VM_CallBuiltin(game.Instance(100002), game.Instance(100002), result.Get(), int(pointers.size()), fn,
                       pointers.data());
        // A refused constructor answers -1, with or without an error text.
        EXPECT_EQ(result.Get()->m_real, -1);
        EXPECT_EQ(errors.Text(), row.error);
    }
    // The writes the library would abort on.
    struct WriteRow
    {
        // As Row, but for a write to an existing joint, which has no answer to check.
        const char* name;
        int32_t kind, code;
        double value;
        const char* error;
    };
    // The limit rows depend on the -30 and 45 set by JointTest_MakeAll: a lower limit of 50 passes
    // above 45, and an upper limit of -40 falls below -30. The length of 1e300 is a finite double
    // but too large for a float, so it fails the check for a valid number.
    const WriteRow writes[] = {
        {"a lower limit above the upper", kPhysicsJointRevolute, kJointLowerAngleLimit, 50,
         "revolute joint: lower <= upper "},
        {"an upper limit below the lower", kPhysicsJointRevolute, kJointUpperAngleLimit, -40,
         "revolute joint: lower <= upper "},
        {"a negative friction force", kPhysicsJointFriction, kJointMaxForce, -1,
         "friction joint force: b2IsValid(value) && value >= 0.0f "},
        {"a friction torque that is no number", kPhysicsJointFriction, kJointMaxTorque, nan,
         "friction joint torque: b2IsValid(value) && value >= 0.0f "},
        {"a negative damping ratio", kPhysicsJointWeld, kJointDampingRatio, -1,
         "joint value: dampingRatio >= 0.0f "},
        {"a length too large for a float", kPhysicsJointDistance, kJointLength1, 1e300,
         "joint length: b2IsValid(value) "},
        {"a motor speed that is no number", kPhysicsJointWheel, kJointMotorSpeed, nan,
         "joint value: b2IsValid(value) "},
    };
    for (const WriteRow& row : writes) {
        SCOPED_TRACE(row.name);
        CErrorRecorder errors;
        const int32_t id = joints.byKind.at(row.kind);
        const double before = JointTest_Get(id, row.code);
        JointTest_Set(id, row.code, row.value);
        EXPECT_EQ(errors.Text(), row.error);
        // Compared exactly, with no tolerance: a refused write must leave the property untouched.
        EXPECT_EQ(JointTest_Get(id, row.code), before);
    }
    EXPECT_TRUE(game.Step(5).empty());
}

TEST(PhysicsJointProperty, RandomConstructorsAndSettersNeverReachTheLibrarysAborts)
{
    // Boxes fall onto posts and onto each other (both pairs have Collision events, so bodies
    // touch), while joints are made, written, read and deleted with hostile values: numbers
    // that are not finite, 0, huge ones, the same instance twice, instances destroyed or
    // without a body, joints deleted or never made; boxes are destroyed and new ones made. The
    // library keeps its checks live, so any value that reached one would end this program.
    std::string room = std::string("object post sprite=0\nobject box sprite=0\n") +
                       "event 4 0 noop\nevent 4 1 noop\n"
                       "room r width=320 height=240 speed=60 physics=1 gravityx=0 gravityy=10 ptm=0.1\n";
    // Four static posts in a row at x 40, 120, 200 and 280, under the area where the boxes appear.
    for (int i = 0; i < 4; ++i)
        room += "instance " + std::to_string(40 + 80 * i) + " 200 post " + std::to_string(100001 + i) + "\n";
    room += "instance 300 20 box 100005\n";  // never gets a body
    CPhysicsGame game("joint_property", room);
    ASSERT_TRUE(game.Loaded()) << game.Why();
    for (int i = 0; i < 4; ++i) JointTest_Bind(game, 100001 + i, 12, 0);
    // One definition serves every box, including those made in the middle of the run, so it is
    // kept and not deleted after a bind.
    const double boxFixture = JointTest_Call("physics_fixture_create", nullptr, {});
    JointTest_Call("physics_fixture_set_box_shape", nullptr,
                   {JointTest_R(boxFixture), JointTest_R(6), JointTest_R(6)});
    JointTest_Call("physics_fixture_set_density", nullptr, {JointTest_R(boxFixture), JointTest_R(1)});
    // The seed is fixed and goes into the failure trace, so a failing run can be repeated.
    const uint32_t seed = 6502;
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // The pool that calls draw from: the caller, an id with no instance, the four posts and the
    // box without a body. Box ids are added as boxes are made and none is taken out, so destroyed
    // instances keep being drawn.
    std::vector<double> instances = {-1, 123456, 100001, 100002, 100003, 100004, 100005};
    std::vector<double> boxes;
    // Makes an instance of object 1, the box, at x 20 to 299 and y 20 to 139, above the posts, and
    // gives it a dynamic body.
    auto newBox = [&]() {
        const double id = JointTest_Call(
            "instance_create", nullptr,
            {JointTest_R(20 + random() % 280), JointTest_R(20 + random() % 120), JointTest_R(1)});
        JointTest_Call("physics_fixture_bind", nullptr, {JointTest_R(boxFixture), JointTest_R(id)});
        instances.push_back(id);
        boxes.push_back(id);
    };
    for (int i = 0; i < 12; ++i) newBox();
    // Covers not-a-number, both infinities, both zeros, a tiny number, values near the top of the
    // float range, and 1e300, which fits a double but not a float.
    const double values[] = {std::nan(""), INFINITY, -INFINITY, 0,    -0.0,  1e-30, -1, 0.5, 1, 2,
                             50,           1e6,      1e30,      3e38, -3e38, 1e300};
    // One draw in three is from the table above; the others are ordinary numbers from -125 to 125
    // in quarters, so that a good share of calls succeeds. The cast comes before the subtraction
    // because the draw is unsigned and would wrap below 500.
    auto value = [&]() {
        if (random() % 3 == 0) return values[random() % std::size(values)];
        return double(int32_t(random() % 1001) - 500) / 4;
    };
    // Starts with ids that name no joint, which also keeps the pool from being empty when the
    // first joint is drawn. Deleted joints stay in it.
    std::vector<double> joints = {-1, 0, 999};
    auto instance = [&]() { return instances[random() % instances.size()]; };
    auto joint = [&]() { return joints[random() % joints.size()]; };
    struct TCall
    {
        const char* name;
        int args;  // after the two instances
    };
    // The count leaves out the two instances: distance takes 5 more, 7 in all. There must be eight
    // entries, as the loop picks one with pick % 8. The gear joint is absent because it needs
    // joint ids and has a branch of its own.
    const TCall constructors[] = {
        {"physics_joint_distance_create", 5}, {"physics_joint_rope_create", 6},
        {"physics_joint_revolute_create", 9}, {"physics_joint_prismatic_create", 11},
        {"physics_joint_pulley_create", 10},  {"physics_joint_wheel_create", 10},
        {"physics_joint_weld_create", 6},     {"physics_joint_friction_create", 5},
    };
    CErrorRecorder errors;
    size_t reported = 0, made = 0, frames = 0;
    // Out of 40 picks, 16 make a joint, 3 a gear, 9 write, 3 read, 2 switch a motor, 2 delete, 1
    // swaps a box and 4 run a frame. That gives about 150 frames in 1500 calls, spread among the
    // others so that the solver meets whatever state they left.
    for (int call = 0; call < 1500; ++call) {
        const uint32_t pick = random() % 40;
        if (pick < 16) {
            const TCall& c = constructors[pick % 8];
            std::vector<CValueHolder> args = {Test_Real(instance()), Test_Real(instance())};
            for (int i = 0; i < c.args; ++i) args.push_back(Test_Real(value()));
            int32_t fn = -1;
            ASSERT_TRUE(Code_Function_Find(c.name, &fn));
            std::vector<RValue*> pointers;
            for (const CValueHolder& v : args) pointers.push_back(const_cast<RValue*>(v.Get()));
            CValueHolder result;
            VM_CallBuiltin(game.Instance(100001), game.Instance(100001), result.Get(), int(pointers.size()),
                           fn, pointers.data());
            // Only ids above 0 are joints; a refusal answers -1 and is not added.
            if (result.Get()->m_real > 0) joints.push_back(result.Get()->m_real), ++made;
        } else if (pick < 19) {
            const double id = JointTest_Call("physics_joint_gear_create", nullptr,
                                             {Test_Real(instance()), Test_Real(instance()),
                                              Test_Real(joint()), Test_Real(joint()), Test_Real(value())});
            if (id > 0) joints.push_back(id), ++made;
        } else if (pick < 28) {
            // Codes run from -2 to 25, so both ends go past the valid ones.
            JointTest_Set(int32_t(joint()), int32_t(random() % 28) - 2, value());
        } else if (pick < 31) {
            // The answer does not matter here; the read only has to come back, whatever the id and
            // the code.
            JointTest_Get(int32_t(joint()), int32_t(random() % 28) - 2);
        } else if (pick < 33) {
            JointTest_Call("physics_joint_enable_motor", nullptr, {Test_Real(joint()), Test_Real(value())});
        } else if (pick < 35) {
            // The id is left in the pool, so later calls write, read, gear and delete a joint that
            // is gone.
            JointTest_Call("physics_joint_delete", nullptr, {Test_Real(joint())});
        } else if (pick == 35) {
            // A box goes (its id stays in the pools) and a new one comes.
            CInstance* victim = game.Instance(int32_t(boxes[random() % boxes.size()]));
            // The same id can be drawn again after its box was destroyed, hence both checks.
            // Joints may still be attached to the box, which is one of the cases wanted here. A
            // new box is made either way, so the number of living boxes does not fall.
            if (victim && !victim->IsDestroyed()) JointTest_Call("instance_destroy", victim, {});
            newBox();
        } else {
            reported += game.Step(1).size();
            ++frames;
        }
    }
    // Ten more frames, so that what the last calls left behind goes through the solver too.
    reported += game.Step(10).size();
    reported += errors.Texts().size();
    // The hostile calls were refused and reported, and the game went on making joints.
    EXPECT_GT(reported, 100u);
    // These bounds lie well below what the mix of calls should give. They catch a run that proves
    // little, such as one where nearly every constructor is refused or hardly any frame is run.
    EXPECT_GT(made, 40u);
    EXPECT_GT(frames, 100u);
    // Asks the library itself, so the ids counted above are shown to stand for joints really in
    // the world at the end.
    EXPECT_GT(game.World()->Library()->GetJointCount(), 0);
}
