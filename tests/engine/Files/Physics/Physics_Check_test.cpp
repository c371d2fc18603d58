// The checks that keep bad shapes and values from the physics library, whose own checks end the
// process: each refusal is reported and the game goes on.
#include "Files/Physics/Physics_Check.h"

#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Physics/PhysicsFixture_Class.h"
#include "Files/Physics/PhysicsObject_Class.h"
#include "Files/Physics/PhysicsWorld_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Events.h"
#include "Files/Run/Run_MainLoop.h"
#include "Files/Sprite/Sprite_Main.h"
#include "support/Test_Console.h"
#include "support/Test_Console.h"
#include "support/Test_Objects.h"
#include "support/Test_Values.h"

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// A running room with a world, and one object whose instances collide with one another.
class PhysicsChecks : public ::testing::Test
{
protected:
    PhysicsChecks() : m_objects(false) {}
    void SetUp() override
    {
        g_pendingRoomCode = kRoomNone;
        m_object = Object_Add("obj_shape", kObjectNoParent);
        g_roomOrder = {g_rooms.Add(std::make_unique<CRoom>(), "room")};
        Game_Start();
        ASSERT_NE(Room_Current(), nullptr);
        g_collisionPairs.push_back({0, 0, m_object, m_object, 1});
        Room_Current()->SetPhysicsWorld(new CPhysicsWorld(0.1f, 60));
        m_world = Room_Current()->m_physicsWorld;
    }
    void TearDown() override
    {
        PhysicsFixture_DeleteAll();
        Room_FreeAll();
        Object_FreeAll();
        Object_BuildEventLists();
        Sprite_Free();
        g_pendingRoomCode = kRoomNone;
    }
    // Binds a definition to a new instance at (x, y) pixels; the fixture id or -1.
    int32_t Bind(CPhysicsFixture* fixture, float x = 100, float y = 100)
    {
        CInstance* instance = Room_Current()->CreateInstance(x, y, 0);
        return m_world->BindFixture(fixture, instance, 0, 0);
    }

    CObjectWorld m_objects;
    CObject* m_object = nullptr;
    CPhysicsWorld* m_world = nullptr;
};

struct TBadShape
{
    const char* name;
    EPhysicsShape shape;
    std::vector<float> values;  // circle: radius; box: half sizes; else points x, y, ...
    const char* report;
};

CPhysicsFixture* PhysicsCheckTest_Make(const TBadShape& c)
{
    CPhysicsFixture* f = PhysicsFixture_Create();
    f->m_density = 1;
    switch (c.shape) {
        case EPhysicsShape::Circle:
            f->SetCircle(c.values[0]);
            break;
        case EPhysicsShape::Box:
            f->SetBox(c.values[0], c.values[1]);
            break;
        case EPhysicsShape::Edge:
            f->SetEdge(c.values[0], c.values[1], c.values[2], c.values[3]);
            f->m_density = 0;
            break;
        case EPhysicsShape::Polygon:
        case EPhysicsShape::Chain:
            if (c.shape == EPhysicsShape::Polygon)
                f->SetPolygon();
            else
                f->SetChain(c.values.size() > 6);
            for (size_t i = 0; i + 1 < c.values.size(); i += 2) f->AddPoint(c.values[i], c.values[i + 1]);
            if (c.shape == EPhysicsShape::Chain) f->m_density = 0;
            break;
        default:
            break;
    }
    return f;
}
}  // namespace

TEST_F(PhysicsChecks, BadShapesAreRefusedWithTheRuleTheyBreak)
{
    const TBadShape cases[] = {
        {"collinear polygon",
         EPhysicsShape::Polygon,
         {0, 0, 1, 1, 2, 2},
         "polygon shape: the points are collinear "},
        {"points welded together",
         EPhysicsShape::Polygon,
         {0, 0, 0.001f, 0, 0.001f, 0.001f},
         "polygon shape: the points lie closer together than b2_linearSlop "},
        {"a sliver",
         EPhysicsShape::Polygon,
         {0, 0, 100, 0, 50, 0.001f},
         "polygon shape: area > b2_epsilon (the points are too nearly collinear) "},
        {"a polygon of NaN",
         EPhysicsShape::Polygon,
         {0, 0, kNaN, 0, 1, 1},
         "polygon shape: b2IsValid(value) "},
        {"a huge polygon",
         EPhysicsShape::Polygon,
         {0, 0, 1e30f, 0, 1e30f, 1e30f},
         "polygon shape: the length is too large "},
        {"no radius", EPhysicsShape::Circle, {0}, "circle shape: radius > 0.0f "},
        {"an infinite radius", EPhysicsShape::Circle, {kInf}, "circle shape: b2IsValid(value) "},
        {"a flat box", EPhysicsShape::Box, {1, 0}, "box shape: hx > 0.0f && hy > 0.0f "},
        {"a tiny box",
         EPhysicsShape::Box,
         {1e-4f, 1e-4f},
         "polygon shape: area > b2_epsilon (no area, or points not in clockwise order) "},
        {"an edge of one point",
         EPhysicsShape::Edge,
         {1, 1, 1, 1},
         "edge shape: b2DistanceSquared(v1, v2) > b2_linearSlop * b2_linearSlop "},
        {"a chain of one point", EPhysicsShape::Chain, {0, 0}, "chain shape: count >= 2 "},
        {"a loop with two points in one place",
         EPhysicsShape::Chain,
         {0, 0, 1, 0, 1, 1, 0, 0},
         "chain shape: b2DistanceSquared(v1, v2) > b2_linearSlop * b2_linearSlop "},
    };
    for (const TBadShape& c : cases) {
        SCOPED_TRACE(c.name);
        CErrorRecorder errors;
        EXPECT_EQ(Bind(PhysicsCheckTest_Make(c)), -1);
        EXPECT_EQ(errors.Text(), c.report);
    }
    // The game goes on: nothing was made, and the world steps.
    EXPECT_EQ(m_world->Library()->GetBodyCount(), 0);
    m_world->Update(60, false);
}

TEST_F(PhysicsChecks, AValueTheLibraryWouldRefuseIsReportedAndZeroTaken)
{
    CErrorRecorder errors;
    CPhysicsFixture* box = PhysicsFixture_Create();
    box->SetBox(1, 1);
    box->m_density = 1;
    box->m_friction = -0.5f;
    box->m_linearDamping = kNaN;
    EXPECT_EQ(Bind(box), 0);
    EXPECT_EQ(errors.Texts(),
              (std::vector<std::string>{"fixture friction: b2IsValid(value) && value >= 0.0f ",
                                        "linear damping: b2IsValid(value) && value >= 0.0f "}));
    CPhysicsObject* body = Room_Current()->m_active.tail->m_physicsObject;
    EXPECT_EQ(body->GetFriction(0), 0);
    EXPECT_EQ(body->GetLinearDamping(), 0);
}

TEST_F(PhysicsChecks, ABodyWhoseShapesLieFarFromItsOriginIsRefused)
{
    // A small triangle 10 km from its body's origin: its inertia about its centre is lost in
    // the rounding of the inertia about the origin.
    CErrorRecorder errors;
    CPhysicsFixture* far = PhysicsFixture_Create();
    far->SetPolygon();
    far->AddPoint(10000, 10000);
    far->AddPoint(10000.5f, 10000);
    far->AddPoint(10000.5f, 10000.5f);
    far->m_density = 1;
    EXPECT_EQ(Bind(far), -1);
    EXPECT_EQ(errors.Text(), "body mass: m_I > 0.0f (the shapes lie too far from the body's origin) ");
    // Static, its mass is never computed: it is made.
    errors.Clear();
    far->m_density = 0;
    EXPECT_EQ(Bind(far), 0);
    EXPECT_TRUE(errors.Texts().empty());
}

TEST_F(PhysicsChecks, AStepIsNeverStartedInsideAStep)
{
    // A contact listener that asks for another step while the library steps.
    struct TAgain : b2ContactListener
    {
        CPhysicsWorld* world;
        int asked = 0;
        void BeginContact(b2Contact*) override
        {
            ++asked;
            world->Update(60, false);
        }
    } again;
    again.world = m_world;
    CPhysicsFixture* box = PhysicsFixture_Create();
    box->SetBox(1, 1);
    box->m_density = 1;
    Bind(box, 100, 100);
    Bind(box, 100, 115);
    m_world->Library()->SetContactListener(&again);
    CErrorRecorder errors;
    m_world->Update(60, false);
    m_world->Library()->SetContactListener(nullptr);
    ASSERT_GE(again.asked, 1);
    ASSERT_FALSE(errors.Texts().empty());
    EXPECT_EQ(errors.Texts().front(), "physics world: IsLocked() == false ");
}

// Random shapes of every kind (degenerate, collinear, huge, NaN), bound to dynamic and static
// bodies that then collide, with the library's own checks live: the process must never end, and
// each accepted body stays finite. The last rounds also push bodies about with values of any
// size (densities, impulses, mass data): the library takes them without a check of its own, and
// what such bodies then do is their own affair, but nothing may end the process.
TEST_F(PhysicsChecks, RandomShapesNeverReachTheLibrarysChecks)
{
    const uint32_t seed = 20240664;
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> unit(0, 1);
    const auto coordinate = [&](float base) -> float {
        const float r = unit(rng);
        if (r < 0.03f) return kNaN;
        if (r < 0.05f) return unit(rng) < 0.5f ? kInf : -kInf;
        if (r < 0.08f) return (unit(rng) - 0.5f) * 2e30f;
        if (r < 0.15f) return base + (unit(rng) - 0.5f) * 1e-4f;  // nearly on top of another
        if (r < 0.17f) return (unit(rng) - 0.5f) * 2e6f;
        return (unit(rng) - 0.5f) * 8;
    };
    CErrorRecorder errors;
    CConsoleRecorder console;  // piles of bodies warn of their many manifolds
    int accepted = 0;
    constexpr int kRounds = 30, kWildFrom = 24;
    for (int round = 0; round < kRounds; ++round) {
        const bool wild = round >= kWildFrom;
        const auto value = [&](float scale) { return wild ? coordinate(0) : (unit(rng) - 0.5f) * scale; };
        for (int n = 0; n < 40; ++n) {
            CPhysicsFixture* f = PhysicsFixture_Create();
            const int kind = int(unit(rng) * 4);
            const float density = unit(rng) < 0.2f ? 0 : wild ? value(1) : unit(rng) * 3;
            const int count = 1 + int(unit(rng) * 9);
            float lineX = coordinate(0), lineY = coordinate(0);
            const bool collinear = unit(rng) < 0.2f;
            if (kind == 0) {
                f->SetCircle(unit(rng) < 0.8f ? unit(rng) * 3 : coordinate(0));
            } else if (kind == 1) {
                f->SetEdge(coordinate(0), coordinate(0), coordinate(lineX), coordinate(lineY));
            } else {
                if (kind == 2)
                    f->SetPolygon();
                else
                    f->SetChain(unit(rng) < 0.5f);
                for (int p = 0; p < count; ++p) {
                    // Collinear runs step along one line; others scatter, some onto the last.
                    const float x = collinear ? lineX + float(p) : coordinate(lineX);
                    const float y = collinear ? lineY + 2 * float(p) : coordinate(lineY);
                    f->AddPoint(x, y);
                    lineX = x;
                    lineY = y;
                }
            }
            f->m_density = kind == 1 || kind == 3 ? 0 : density;
            f->m_friction = unit(rng) < 0.05f ? -1 : unit(rng);
            f->m_restitution = unit(rng) * 0.5f;
            const int32_t id = Bind(f, 50 + unit(rng) * 100, 50 + unit(rng) * 100);
            PhysicsFixture_Delete(f->Id());
            if (id >= 0) ++accepted;
        }
        for (CInstance* i = Room_Current()->m_active.head; i; i = i->m_next) {
            CPhysicsObject* body = i->m_physicsObject;
            if (!body) continue;
            body->ApplyImpulse(body->GetX() + value(1), body->GetY(), value(10), value(10));
            if (unit(rng) < 0.1f) body->SetFixedRotation(unit(rng) < 0.5f);
            if (unit(rng) < 0.05f) body->SetDensity(0, wild ? value(1) : unit(rng) * 3);
            if (wild && unit(rng) < 0.1f) body->SetMassProperties(value(1), value(1), value(1), value(1));
        }
        for (int frame = 0; frame < 5; ++frame) m_world->Update(60, false);
        for (CInstance* i = Room_Current()->m_active.head; i;) {
            CInstance* next = i->m_next;
            const CPhysicsObject* body = i->m_physicsObject;
            if (body && !wild)
                EXPECT_TRUE(std::isfinite(body->GetX()) && std::isfinite(body->GetLinearVelocityX()) &&
                            std::isfinite(body->GetAngularVelocity()))
                    << "round " << round << ", instance " << i->m_id;
            if (unit(rng) < 0.5f) Room_Current()->DeleteInstance(i);
            i = next;
        }
    }
    EXPECT_GT(accepted, 300);
    EXPECT_GT(errors.Texts().size(), 300u);  // and the rest were reported
}
