// Joints made through the built-ins in a composed physics room, stepped by the runner's frame
// step beside the same bodies and joints made and stepped with the physics library directly;
// and what becomes of joints whose bodies or partners go.
#include "Files/Physics/PhysicsJoint_Class.h"

#include "Files/Object/Instance_Class.h"
#include "Files/Physics/PhysicsFixture_Class.h"
#include "Files/Physics/PhysicsObject_Class.h"
#include "Files/Physics/PhysicsWorld_Class.h"
#include "support/Test_PhysicsGame.h"
#include "support/Test_Values.h"

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {
constexpr float kJointsTest_Scale = 0.1f;

const char* const kJointsTest_Objects = "object post sprite=0\nobject box sprite=0\n";
const char* const kJointsTest_Room =
    "room r width=320 height=240 speed=60 physics=1 gravityx=0 gravityy=10 ptm=0.1\n";

double JointsTest_Call(const char* name, CInstance* self, std::initializer_list<CValueHolder> args)
{
    CValueHolder r = Test_CallBuiltinAs(self, name, args);
    return r.Get()->Kind() == VALUE_REAL ? r.Get()->m_real : std::nan("");
}

// A fixture bound to the instance through the built-ins: a box of half size half pixels, or
// (circle) a circle of that radius; dynamic with a density, else static.
void JointsTest_Bind(CPhysicsGame& game, int32_t id, float half, float density, bool circle = false)
{
    CInstance* self = game.Instance(id);
    const double f = JointsTest_Call("physics_fixture_create", self, {});
    if (circle)
        JointsTest_Call("physics_fixture_set_circle_shape", self, {Test_Real(f), Test_Real(half)});
    else
        JointsTest_Call("physics_fixture_set_box_shape", self,
                        {Test_Real(f), Test_Real(half), Test_Real(half)});
    JointsTest_Call("physics_fixture_set_density", self, {Test_Real(f), Test_Real(density)});
    EXPECT_EQ(JointsTest_Call("physics_fixture_bind", self, {Test_Real(f), Test_Real(id)}), 0) << id;
    JointsTest_Call("physics_fixture_delete", self, {Test_Real(f)});
}

// The same bodies in a world of the library's own: made in the same order, with the shapes,
// settings and (empty) collision words the room gives them.
struct CJointsTestRaw
{
    b2World world{b2Vec2(0, 10)};
    b2Body* Add(float x, float y, float half, float density, bool circle = false)
    {
        b2BodyDef bd;
        bd.type = density > 0 ? b2_dynamicBody : b2_staticBody;
        bd.position.Set(x * kJointsTest_Scale, y * kJointsTest_Scale);
        b2Body* body = world.CreateBody(&bd);
        b2PolygonShape box;
        box.SetAsBox(half * kJointsTest_Scale, half * kJointsTest_Scale);
        b2CircleShape round;
        round.m_radius = half * kJointsTest_Scale;
        b2FixtureDef fd;
        fd.shape = circle ? static_cast<const b2Shape*>(&round) : &box;
        fd.density = density;
        fd.filter.categoryBits = 0;
        fd.filter.maskBits = 0;
        body->CreateFixture(&fd);
        return body;
    }
    void Frame()
    {
        world.Step(1.0f / 60, 10, 10);
        world.ClearForces();
    }
};

void JointsTest_ExpectAt(CPhysicsGame& game, int32_t id, const b2Body* body)
{
    SCOPED_TRACE("instance " + std::to_string(id));
    const CInstance* instance = game.Instance(id);
    ASSERT_NE(instance, nullptr);
    EXPECT_NEAR(instance->m_x, body->GetPosition().x / kJointsTest_Scale, 1e-3);
    EXPECT_NEAR(instance->m_y, body->GetPosition().y / kJointsTest_Scale, 1e-3);
    EXPECT_NEAR(instance->m_imageAngle, body->GetAngle() * -180.0f / b2_pi, 1e-3);
}
}  // namespace

TEST(PhysicsJointsAgainstTheLibrary, APendulumSwingsAsTheLibrarySwingsIt)
{
    CPhysicsGame game("joint_pendulum", std::string(kJointsTest_Objects) + kJointsTest_Room +
                                            "instance 160 40 post 100001\ninstance 220 40 box 100002\n");
    ASSERT_TRUE(game.Loaded()) << game.Why();
    JointsTest_Bind(game, 100001, 4, 0);
    JointsTest_Bind(game, 100002, 8, 1);
    EXPECT_EQ(JointsTest_Call(
                  "physics_joint_revolute_create", nullptr,
                  {Test_Real(100001), Test_Real(100002), Test_Real(160), Test_Real(40), Test_Real(0),
                   Test_Real(0), Test_Real(0), Test_Real(0), Test_Real(0), Test_Real(0), Test_Real(0)}) > 0,
              true);
    CJointsTestRaw raw;
    b2Body* post = raw.Add(160, 40, 4, 0);
    b2Body* bob = raw.Add(220, 40, 8, 1);
    b2RevoluteJointDef def;
    def.Initialize(post, bob, b2Vec2(160 * kJointsTest_Scale, 40 * kJointsTest_Scale));
    raw.world.CreateJoint(&def);
    for (int frame = 0; frame < 90; ++frame) {
        ASSERT_TRUE(game.Step().empty());
        raw.Frame();
        JointsTest_ExpectAt(game, 100002, bob);
        if (HasFailure()) return;
    }
    // It has swung down through the bottom of its arc.
    EXPECT_GT(game.Instance(100002)->m_y, 80);
}

TEST(PhysicsJointsAgainstTheLibrary, ADistanceJointPairMovesAsTheLibraryMovesIt)
{
    CPhysicsGame game("joint_pair", std::string(kJointsTest_Objects) + kJointsTest_Room +
                                        "instance 100 150 box 100001\ninstance 140 130 box 100002\n");
    ASSERT_TRUE(game.Loaded()) << game.Why();
    JointsTest_Bind(game, 100001, 8, 1);
    JointsTest_Bind(game, 100002, 6, 2);
    EXPECT_GT(JointsTest_Call("physics_joint_distance_create", nullptr,
                              {Test_Real(100001), Test_Real(100002), Test_Real(104), Test_Real(150),
                               Test_Real(140), Test_Real(126), Test_Real(0)}),
              0);
    JointsTest_Call("physics_apply_impulse", game.Instance(100002),
                    {Test_Real(140), Test_Real(130), Test_Real(3), Test_Real(-2)});
    CJointsTestRaw raw;
    b2Body* a = raw.Add(100, 150, 8, 1);
    b2Body* b = raw.Add(140, 130, 6, 2);
    b2DistanceJointDef def;
    def.Initialize(a, b, b2Vec2(104 * kJointsTest_Scale, 150 * kJointsTest_Scale),
                   b2Vec2(140 * kJointsTest_Scale, 126 * kJointsTest_Scale));
    raw.world.CreateJoint(&def);
    b->ApplyLinearImpulse(b2Vec2(3, -2), b2Vec2(140 * kJointsTest_Scale, 130 * kJointsTest_Scale), true);
    for (int frame = 0; frame < 90; ++frame) {
        ASSERT_TRUE(game.Step().empty());
        raw.Frame();
        JointsTest_ExpectAt(game, 100001, a);
        JointsTest_ExpectAt(game, 100002, b);
        if (HasFailure()) return;
    }
    // The pair tumbles: the joint turned them both.
    EXPECT_GT(std::fabs(game.Instance(100001)->m_imageAngle), 1);
}

TEST(PhysicsJointsAgainstTheLibrary, AWheelWithTheDefaultSpringMovesAsTheLibrarysTwoHertzSpring)
{
    // The chassis hangs from a fixed wheel on the suspension's spring, along a vertical axis.
    CPhysicsGame game("joint_wheel", std::string(kJointsTest_Objects) + kJointsTest_Room +
                                         "instance 160 100 box 100001\ninstance 160 130 post 100002\n");
    ASSERT_TRUE(game.Loaded()) << game.Why();
    JointsTest_Bind(game, 100001, 8, 1);
    JointsTest_Bind(game, 100002, 8, 0, true);
    EXPECT_GT(JointsTest_Call("physics_joint_wheel_create", nullptr,
                              {Test_Real(100001), Test_Real(100002), Test_Real(160), Test_Real(130),
                               Test_Real(0), Test_Real(1), Test_Real(0), Test_Real(0), Test_Real(0),
                               Test_Real(2), Test_Real(0.7), Test_Real(0)}),
              0);
    CJointsTestRaw raw;
    b2Body* chassis = raw.Add(160, 100, 8, 1);
    b2Body* wheel = raw.Add(160, 130, 8, 0, true);
    b2WheelJointDef def;
    def.Initialize(chassis, wheel, b2Vec2(160 * kJointsTest_Scale, 130 * kJointsTest_Scale), b2Vec2(0, 1));
    b2LinearStiffness(def.stiffness, def.damping, 2, 0.7f, chassis, wheel);
    raw.world.CreateJoint(&def);
    for (int frame = 0; frame < 120; ++frame) {
        ASSERT_TRUE(game.Step().empty());
        raw.Frame();
        JointsTest_ExpectAt(game, 100001, chassis);
        if (HasFailure()) return;
    }
    // The spring holds it: it sinks by g / (2 pi 2 Hz)^2, about 0.63 pixels, not 200 in free fall.
    EXPECT_NEAR(game.Instance(100001)->m_y, 100.63, 0.2);
}

TEST(PhysicsJointsAgainstTheLibrary, ARopeHoldsItsBodyWithinItsLengthOnly)
{
    CPhysicsGame game("joint_rope", std::string(kJointsTest_Objects) + kJointsTest_Room +
                                        "instance 160 40 post 100001\ninstance 160 80 box 100002\n");
    ASSERT_TRUE(game.Loaded()) << game.Why();
    JointsTest_Bind(game, 100001, 4, 0);
    JointsTest_Bind(game, 100002, 8, 1);
    const double id = JointsTest_Call("physics_joint_rope_create", nullptr,
                                      {Test_Real(100001), Test_Real(100002), Test_Real(160), Test_Real(40),
                                       Test_Real(160), Test_Real(80), Test_Real(60), Test_Real(0)});
    ASSERT_GT(id, 0);
    // Slack at first: the box falls freely until the rope is taut, then hangs at 60 pixels.
    ASSERT_TRUE(game.Step(6).empty());
    EXPECT_NEAR(game.Instance(100002)->m_y, 80 + 0.5 * 10 * (6 / 60.0) * (7 / 60.0) / kJointsTest_Scale,
                0.05);
    ASSERT_TRUE(game.Step(60).empty());
    EXPECT_NEAR(game.Instance(100002)->m_y, 100, 0.1);
    // Pushed up, it comes closer than the rope's length.
    JointsTest_Call("physics_apply_impulse", game.Instance(100002),
                    {Test_Real(160), Test_Real(100), Test_Real(0), Test_Real(-20)});
    ASSERT_TRUE(game.Step(6).empty());
    EXPECT_LT(game.Instance(100002)->m_y, 95);
    EXPECT_EQ(
        JointsTest_Call("physics_joint_get_value", nullptr, {Test_Real(id), Test_Real(kJointMaxLength)}), 60);
}

TEST(PhysicsJointLifetime, AGearGoesWithEitherOfItsJoints)
{
    // Two revolute joints on one post, and a gear between them; the library would leave a gear
    // pointing at a joint destroyed under it.
    CPhysicsGame game("joint_gear_life", std::string(kJointsTest_Objects) + kJointsTest_Room +
                                             "instance 160 40 post 100001\ninstance 200 40 box 100002\n"
                                             "instance 120 40 box 100003\n");
    ASSERT_TRUE(game.Loaded()) << game.Why();
    JointsTest_Bind(game, 100001, 4, 0);
    JointsTest_Bind(game, 100002, 8, 1);
    JointsTest_Bind(game, 100003, 8, 1);
    auto revolute = [](double b, double x) {
        return JointsTest_Call(
            "physics_joint_revolute_create", nullptr,
            {Test_Real(100001), Test_Real(b), Test_Real(x), Test_Real(40), Test_Real(0), Test_Real(0),
             Test_Real(0), Test_Real(0), Test_Real(0), Test_Real(0), Test_Real(0)});
    };
    auto gear = [](double j1, double j2) {
        return JointsTest_Call(
            "physics_joint_gear_create", nullptr,
            {Test_Real(100002), Test_Real(100003), Test_Real(j1), Test_Real(j2), Test_Real(1)});
    };
    const double first = revolute(100002, 200), second = revolute(100003, 120);
    const double geared = gear(first, second);
    ASSERT_GT(geared, 0);
    ASSERT_TRUE(game.Step(3).empty());
    CErrorRecorder errors;
    JointsTest_Call("physics_joint_delete", nullptr, {Test_Real(first)});
    EXPECT_EQ(JointsTest_Call("physics_joint_get_value", nullptr, {Test_Real(geared), Test_Real(0)}), -1);
    EXPECT_EQ(errors.Text(), "A joint does not exist");
    EXPECT_GT(JointsTest_Call("physics_joint_get_value", nullptr, {Test_Real(second), Test_Real(0)}), 0);
    ASSERT_TRUE(game.Step(3).empty());
    // The post goes with its joints; the gear on them (not on the post itself) goes too.
    const double third = revolute(100002, 200);
    const double regeared = gear(third, second);
    ASSERT_GT(regeared, 0);
    errors.Clear();
    delete game.Instance(100001)->m_physicsObject;
    game.Instance(100001)->m_physicsObject = nullptr;
    for (double id : {third, second, regeared})
        EXPECT_EQ(JointsTest_Call("physics_joint_get_value", nullptr, {Test_Real(id), Test_Real(0)}), -1);
    EXPECT_EQ(game.World()->Library()->GetJointCount(), 0);
    ASSERT_TRUE(game.Step(3).empty());
}

TEST(PhysicsJointLifetime, ABodyOfAnotherWorldIsRefused)
{
    CPhysicsGame game("joint_other_world", std::string(kJointsTest_Objects) + kJointsTest_Room +
                                               "instance 160 40 post 100001\ninstance 200 40 box 100002\n");
    ASSERT_TRUE(game.Loaded()) << game.Why();
    JointsTest_Bind(game, 100001, 4, 0);
    {
        // The box's body lives in a world that is not the room's (as a body kept from another room).
        CPhysicsWorld other(kJointsTest_Scale, 60);
        CPhysicsFixture* fixture = PhysicsFixture_Create();
        fixture->SetBox(0.8f, 0.8f);
        fixture->m_density = 1;
        ASSERT_EQ(other.BindFixture(fixture, game.Instance(100002), 0, 0), 0);
        PhysicsFixture_Delete(fixture->Id());
        CErrorRecorder errors;
        EXPECT_EQ(JointsTest_Call("physics_joint_weld_create", nullptr,
                                  {Test_Real(100001), Test_Real(100002), Test_Real(180), Test_Real(40),
                                   Test_Real(0), Test_Real(0), Test_Real(0), Test_Real(0)}),
                  -1);
        EXPECT_EQ(errors.Text(), "weld joint: both bodies belong to the room's world ");
        EXPECT_EQ(game.World()->Library()->GetJointCount(), 0);
        EXPECT_EQ(other.Library()->GetJointCount(), 0);
    }
    // The other world let go of the box's body as it went.
    EXPECT_EQ(game.Instance(100002)->m_physicsObject, nullptr);
    ASSERT_TRUE(game.Step(2).empty());
}
