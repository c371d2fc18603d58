// Fixture definitions and binding them to instances of a running room with a physics world.
#include "Files/Physics/PhysicsFixture_Class.h"

#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Physics/PhysicsObject_Class.h"
#include "Files/Physics/PhysicsWorld_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_MainLoop.h"
#include "Files/Sprite/Sprite_Main.h"
#include "support/Test_Objects.h"
#include "support/Test_Values.h"

#include <box2d/box2d.h>
#include <gtest/gtest.h>

namespace {
// A running room with a world of 0.1 m a pixel and two instances of an object without events.
class PhysicsBodies : public ::testing::Test
{
protected:
    PhysicsBodies() : m_world(false) {}
    void SetUp() override
    {
        g_pendingRoomCode = kRoomNone;
        Object_Add("obj_crate", kObjectNoParent);
        g_roomOrder = {g_rooms.Add(std::make_unique<CRoom>(), "room")};
        Game_Start();
        ASSERT_NE(Room_Current(), nullptr);
        Room_Current()->SetPhysicsWorld(new CPhysicsWorld(0.1f, 60));
        world = Room_Current()->m_physicsWorld;
        a = Room_Current()->CreateInstance(100, 50, 0);
        b = Room_Current()->CreateInstance(200, 50, 0);
    }
    void TearDown() override
    {
        PhysicsFixture_DeleteAll();
        Room_FreeAll();
        Object_FreeAll();
        Sprite_Free();
        g_pendingRoomCode = kRoomNone;
    }
    // A box definition of half size (h, h) metres.
    CPhysicsFixture* Box(float h, float density)
    {
        CPhysicsFixture* f = PhysicsFixture_Create();
        f->SetBox(h, h);
        f->m_density = density;
        return f;
    }
    CObjectWorld m_world;
    CPhysicsWorld* world = nullptr;
    CInstance* a = nullptr;
    CInstance* b = nullptr;
};
}  // namespace

TEST(PhysicsFixtures, IdsStartAtOneAndAreNeverReused)
{
    PhysicsFixture_DeleteAll();
    const int32_t first = PhysicsFixture_Create()->Id();
    const int32_t second = PhysicsFixture_Create()->Id();
    EXPECT_GE(first, 1);
    EXPECT_EQ(second, first + 1);
    EXPECT_TRUE(PhysicsFixture_Delete(first));
    EXPECT_FALSE(PhysicsFixture_Delete(first));
    EXPECT_EQ(PhysicsFixture_Find(first), nullptr);
    EXPECT_EQ(PhysicsFixture_Create()->Id(), second + 1);
    PhysicsFixture_DeleteAll();
}

TEST(PhysicsFixtures, PolygonPointsAreCheckedAsTheyCome)
{
    CErrorRecorder errors;
    CPhysicsFixture polygon(7);
    // No shape yet: a runtime error, nothing added.
    EXPECT_FALSE(polygon.AddPoint(0, 0));
    EXPECT_EQ(errors.Text(), "physics_fixture_add_point called without shape having been set");
    errors.Clear();
    polygon.SetPolygon();
    EXPECT_TRUE(polygon.AddPoint(0, 0));
    EXPECT_TRUE(polygon.AddPoint(10, 0));
    EXPECT_TRUE(polygon.AddPoint(10, 10));  // clockwise on the screen
    EXPECT_TRUE(errors.Texts().empty());
    polygon.SetPolygon();
    polygon.AddPoint(0, 0);
    polygon.AddPoint(10, 10);
    EXPECT_FALSE(polygon.AddPoint(10, 0));
    EXPECT_EQ(errors.Text(), "ERROR: The polygon shape for fixture 7 is concave or ordered anti-clockwise");
    EXPECT_EQ(polygon.Points().size(), 3u);  // the point stays
    errors.Clear();
    // Eight points at most; collinear points pass the check.
    polygon.SetPolygon();
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(polygon.AddPoint(float(i), 0));
    EXPECT_FALSE(polygon.AddPoint(9, 0));
    EXPECT_EQ(polygon.Points().size(), 8u);
    EXPECT_TRUE(errors.Texts().empty());
    // A box has no point list; a chain takes any number.
    polygon.SetBox(1, 1);
    EXPECT_FALSE(polygon.AddPoint(1, 1));
    polygon.SetChain(false);
    for (int i = 0; i < 20; ++i) EXPECT_TRUE(polygon.AddPoint(float(i), float(i % 2)));
    EXPECT_EQ(polygon.Points().size(), 20u);
}

TEST_F(PhysicsBodies, TheFirstBindChoosesTheBodysKindAndLaterBindsAddFixtures)
{
    // Density 0: static; density 0.5: dynamic; the kinematic flag without density: kinematic.
    CPhysicsFixture* still = Box(1, 0);
    EXPECT_EQ(world->BindFixture(still, a, 0, 0), 0);
    EXPECT_EQ(a->m_physicsObject->GetBodyKind(), kPhysicsBodyStatic);
    // A dense fixture bound later adds a fixture but leaves the body static.
    EXPECT_EQ(world->BindFixture(Box(0.5f, 2), a, 0, 0), 1);
    EXPECT_EQ(a->m_physicsObject->GetBodyKind(), kPhysicsBodyStatic);
    EXPECT_EQ(a->m_physicsObject->FixtureCount(), 2);
    EXPECT_FLOAT_EQ(a->m_physicsObject->GetDensity(1), 2);
    EXPECT_EQ(world->BindFixture(Box(1, 0.5f), b, 0, 0), 0);
    EXPECT_EQ(b->m_physicsObject->GetBodyKind(), kPhysicsBodyDynamic);
    EXPECT_FLOAT_EQ(b->m_physicsObject->GetMass(), 2);  // 2 x 2 m at 0.5
    CInstance* c = Room_Current()->CreateInstance(300, 50, 0);
    CPhysicsFixture* moving = Box(1, 0);
    moving->m_kinematic = true;
    world->BindFixture(moving, c, 0, 0);
    EXPECT_EQ(c->m_physicsObject->GetBodyKind(), kPhysicsBodyKinematic);
    // Binding copies the definition: changing it afterwards changes no body.
    still->m_friction = 0.9f;
    EXPECT_FLOAT_EQ(a->m_physicsObject->GetFriction(0), 0.2f);
    // The body is where the instance is, in metres.
    EXPECT_FLOAT_EQ(a->m_physicsObject->GetX(), 10);
    EXPECT_FLOAT_EQ(a->m_physicsObject->GetY(), 5);
}

TEST_F(PhysicsBodies, FixturesComeOffTheirBodyOnce)
{
    world->BindFixture(Box(1, 1), a, 0, 0);
    world->BindFixture(Box(0.5f, 1), a, 0, 0);
    CPhysicsObject* body = a->m_physicsObject;
    EXPECT_FLOAT_EQ(body->GetMass(), 5);
    EXPECT_TRUE(body->RemoveFixture(1));
    EXPECT_FALSE(body->RemoveFixture(1));
    EXPECT_FLOAT_EQ(body->GetMass(), 4);
    EXPECT_EQ(body->GetDensity(1), 0);  // absent ids answer 0
    body->SetDensity(0, 2);
    EXPECT_FLOAT_EQ(body->GetMass(), 8);
}

TEST_F(PhysicsBodies, VelocitiesOfStaticBodies)
{
    world->BindFixture(Box(1, 0), a, 0, 0);
    world->BindFixture(Box(1, 0), b, 0, 0);
    // A velocity turns a static body kinematic; a spin leaves it still (it cannot be woken).
    a->m_physicsObject->SetLinearVelocity(3, 0);
    EXPECT_EQ(a->m_physicsObject->GetBodyKind(), kPhysicsBodyKinematic);
    EXPECT_FLOAT_EQ(a->m_physicsObject->GetLinearVelocityX(), 3);
    b->m_physicsObject->SetAngularVelocity(90);
    EXPECT_EQ(b->m_physicsObject->GetAngularVelocity(), 0);
    EXPECT_EQ(b->m_physicsObject->GetBodyKind(), kPhysicsBodyStatic);
}

TEST_F(PhysicsBodies, ForcesAndImpulsesMoveOnlyDynamicBodies)
{
    world->BindFixture(Box(1, 0.25f), a, 0, 0);  // mass 1
    world->BindFixture(Box(1, 0), b, 0, 0);
    CPhysicsObject* body = a->m_physicsObject;
    // An impulse at the centre: velocity impulse / mass. At a point off the centre it also turns.
    body->ApplyImpulse(10, 5, 2, 0);
    EXPECT_FLOAT_EQ(body->GetLinearVelocityX(), 2);
    EXPECT_EQ(body->GetAngularVelocity(), 0);
    body->ApplyImpulse(10, 6, 1, 0);
    EXPECT_FLOAT_EQ(body->GetLinearVelocityX(), 3);
    EXPECT_LT(body->GetAngularVelocity(), 0);
    // A local impulse is turned by the body first.
    body->SetRotation(90);
    body->SetAngularVelocity(0);
    body->ApplyLocalImpulse(0, 0, 1, 0);
    EXPECT_NEAR(body->GetLinearVelocityY(), 1, 1e-5);
    b->m_physicsObject->ApplyImpulse(20, 5, 5, 0);
    EXPECT_EQ(b->m_physicsObject->GetLinearVelocityX(), 0);
}

TEST_F(PhysicsBodies, RefusedValuesLeaveTheBodyAsItWas)
{
    world->BindFixture(Box(1, 1), a, 0, 0);
    CPhysicsObject* body = a->m_physicsObject;
    CErrorRecorder errors;
    body->SetPosition(NAN, 1);
    body->SetLinearVelocity(INFINITY, 0);
    body->SetLinearDamping(-1);
    body->ApplyForce(0, 0, NAN, 0);
    body->SetDensity(0, -2);
    // An inertia about the origin below what the mass alone gives there: no positive inertia
    // is left about the centre.
    body->SetMassProperties(1, 2, 0, 1);
    EXPECT_EQ(errors.Texts().size(), 6u) << errors.Text();
    EXPECT_FLOAT_EQ(body->GetX(), 10);
    EXPECT_EQ(body->GetLinearVelocityX(), 0);
    EXPECT_EQ(body->GetLinearDamping(), 0);
    EXPECT_FLOAT_EQ(body->GetMass(), 4);
    EXPECT_EQ(errors.Texts().front(), "body position: b2IsValid(value) ");
    // Accepted, it reads back: the inertia about the origin.
    body->SetMassProperties(2, 1, 0, 2.5f);
    EXPECT_FLOAT_EQ(body->GetMass(), 2);
    EXPECT_FLOAT_EQ(body->GetInertia(), 2.5f);
}

TEST_F(PhysicsBodies, OverlapsAreTestedWithTheLibrarysShapes)
{
    world->BindFixture(Box(1, 0), a, 0, 0);
    CPhysicsFixture* ball = PhysicsFixture_Create();
    ball->SetCircle(1);
    world->BindFixture(ball, b, 0, 0);
    // a placed at b's centre, then 2.5 m away, then 1.5 m away turned by 45 degrees (its
    // corner, 1.41 m out, reaches into the circle).
    EXPECT_TRUE(world->TestOverlap(a, b, 20, 5, 0));
    EXPECT_FALSE(world->TestOverlap(a, b, 22.5f, 5, 0));
    EXPECT_FALSE(world->TestOverlap(a, b, 22.5f, 5, 0.785398f));
    EXPECT_TRUE(world->TestOverlap(a, b, 17.6f, 5, 0.785398f));
    EXPECT_FALSE(world->TestOverlap(a, Room_Current()->CreateInstance(0, 0, 0), 20, 5, 0));
}
