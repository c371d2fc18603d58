// Physics rooms composed from data files and run through the runner's frame step, each beside
// the same bodies built and stepped with the physics library directly: the instances must show
// what the library's bodies hold, through the runner's conversions.
#include "Files/Physics/PhysicsWorld_Class.h"

#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Physics/PhysicsObject_Class.h"
#include "Files/Room/Room_Class.h"
#include "support/Test_PhysicsGame.h"

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {
// Metres per pixel, the same as ptm=0.1 in the rooms below. A half width of 8 pixels is therefore
// 0.8 in the library, and a change to one needs a change to the other.
constexpr float kScale = 0.1f;
constexpr float kPi = 3.1415927f;

// The bodies of a room as the library alone makes and steps them.
class CRawWorld : public b2ContactListener
{
public:
    CRawWorld(float gx, float gy) : m_world(b2Vec2(0, 10))
    {
        m_world.SetGravity(b2Vec2(gx, gy));
        // The world keeps a bare pointer to its listener, so BeginContact and PostSolve reach this
        // object only while it stays at the same address.
        m_world.SetContactListener(this);
    }
    // An instance's body at (x, y) pixels, turned as image_angle, bound with an offset in
    // pixels: dynamic with a density above 0, else static.
    b2Body* Add(const b2Shape& shape, float x, float y, float imageAngle, float density, float friction,
                float restitution = 0, bool sensor = false, float ox = 0, float oy = 0)
    {
        b2BodyDef bd;
        bd.type = density > 0 ? b2_dynamicBody : b2_staticBody;
        // image_angle is in degrees and runs against the body's angle, hence the minus sign: 20
        // degrees becomes about -0.349 radians. ExpectMatches undoes this with -180 / pi.
        bd.angle = imageAngle * -b2_pi / 180.0f;
        float rx = 0, ry = 0;
        if (ox != 0 || oy != 0) {
            // The offset is turned by the body's angle and then subtracted, so the body's origin
            // lies at the instance's position minus the turned offset. With x = 100, offset (10,
            // 0) and no turn, the body is at 90 pixels.
            rx = ox * std::cos(bd.angle) - oy * std::sin(bd.angle);
            ry = ox * std::sin(bd.angle) + oy * std::cos(bd.angle);
        }
        bd.position.Set((x - rx) * kScale, (y - ry) * kScale);
        b2Body* body = m_world.CreateBody(&bd);
        b2FixtureDef fd;
        fd.shape = &shape;
        fd.density = density;
        fd.friction = friction;
        fd.restitution = restitution;
        fd.isSensor = sensor;
        // CreateFixture clones the shape, so callers may pass a shape that lives on their own
        // stack.
        body->CreateFixture(&fd);
        // m_offsets and m_bodies grow together, so the order of the Add calls is the index that
        // ExpectMatches takes for both.
        m_offsets.push_back(b2Vec2(ox, oy));
        m_bodies.push_back(body);
        return body;
    }
    b2Body* AddBox(float x, float y, float half, float density, float friction = 0.2f, float imageAngle = 0)
    {
        b2PolygonShape box;
        // The corners go in the same order as points=-8,-8,8,-8,8,8,-8,8 in the box object, only
        // scaled to metres; Set() then builds its hull from them.
        const b2Vec2 points[4] = {{-half * kScale, -half * kScale},
                                  {half * kScale, -half * kScale},
                                  {half * kScale, half * kScale},
                                  {-half * kScale, half * kScale}};
        box.Set(points, 4);
        return Add(box, x, y, imageAngle, density, friction);
    }
    // One frame: updateSpeed / roomSpeed sub-steps of 1 / updateSpeed seconds, the last a part.
    void Frame(int32_t updateSpeed, int32_t roomSpeed)
    {
        // The records are emptied before the early return, so a frame without any step leaves no
        // manifolds or sensor contacts from the frame before.
        m_solved.clear();
        m_began = 0;
        if (roomSpeed <= 0) return;
        const float dt = 1.0f / float(updateSpeed);
        // The last step may be a part of one: at exactly 1 left, remaining * dt is still a whole
        // step. 60 at 6 starts from 10 and makes ten whole steps of 1/60.
        for (float remaining = float(updateSpeed) / float(roomSpeed); remaining > 0; remaining -= 1)
            m_world.Step(remaining > 1 ? dt : remaining * dt, 10, 10);
        m_world.ClearForces();
    }
    void PostSolve(b2Contact* contact, const b2ContactImpulse*) override
    {
        b2WorldManifold wm;
        // The world manifold is worked out and copied here, during the step, because the contact's
        // own manifold is computed anew by later sub-steps. The point count is stored beside it,
        // as points[] has room for two whether or not both are in use.
        contact->GetWorldManifold(&wm);
        m_solved.push_back({wm, contact->GetManifold()->pointCount});
    }
    void BeginContact(b2Contact* contact) override
    {
        // Only contacts with a sensor are counted. Solid pairs are recorded in PostSolve, which a
        // sensor's contact does not reach because the solver skips it.
        if (contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor()) ++m_began;
    }

    b2World m_world;
    // The bodies belong to m_world and go with it; these are plain pointers for looking them up by
    // index.
    std::vector<b2Body*> m_bodies;
    std::vector<b2Vec2> m_offsets;
    struct TSolved
    {
        b2WorldManifold world;
        int32_t points;
    };
    std::vector<TSolved> m_solved;  // this frame's manifolds, in the order the solver gave them
    int m_began = 0;
};

// The instance against the raw body, through the runner's conversions.
void PhysicsWorldTest_ExpectMatches(CPhysicsGame& game, int32_t id, const CRawWorld& raw, size_t index,
                                    int32_t roomSpeed)
{
    SCOPED_TRACE("instance " + std::to_string(id));
    CInstance* instance = game.Instance(id);
    // A failed ASSERT leaves only this helper, not the test that called it. That is why the frame
    // loops look at HasFailure() after calling it.
    ASSERT_NE(instance, nullptr);
    const b2Body* body = raw.m_bodies[index];
    const b2Vec2 p = body->GetPosition(), v = body->GetLinearVelocity();
    const float a = body->GetAngle();
    const b2Vec2 off = raw.m_offsets[index];
    // The inverse of the step in Add: the instance lies at the body's origin plus the offset
    // turned by the body's present angle. The angle must be read each time, because a turning body
    // carries its instance round.
    const float ox = off.x == 0 && off.y == 0 ? 0 : off.x * std::cos(a) - off.y * std::sin(a);
    const float oy = off.x == 0 && off.y == 0 ? 0 : off.x * std::sin(a) + off.y * std::cos(a);
    // Positions are compared in pixels, so 1e-3 is 1e-4 metres: room for rounding in the
    // conversions, but not for a differing step.
    constexpr double kTolerance = 1e-3;
    EXPECT_NEAR(instance->m_x, p.x / kScale + ox, kTolerance);
    EXPECT_NEAR(instance->m_y, p.y / kScale + oy, kTolerance);
    // image_angle and phy_rotation show the same angle with opposite signs: a body at pi / 2 gives
    // -90 here and 90 on the next line.
    EXPECT_NEAR(instance->m_imageAngle, a * -180.0f / b2_pi, kTolerance);
    EXPECT_NEAR(game.Real(instance, "phy_rotation"), a * 180.0 / kPi, kTolerance);
    EXPECT_NEAR(game.Real(instance, "phy_position_x"), p.x / kScale, kTolerance);
    EXPECT_NEAR(game.Real(instance, "phy_position_y"), p.y / kScale, kTolerance);
    // Metres per second become pixels per second: a speed of 10 in the library reads as 100.
    EXPECT_NEAR(game.Real(instance, "phy_linear_velocity_x"), v.x / kScale, kTolerance);
    EXPECT_NEAR(game.Real(instance, "phy_linear_velocity_y"), v.y / kScale, kTolerance);
    EXPECT_NEAR(game.Real(instance, "phy_angular_velocity"), body->GetAngularVelocity() * 180.0 / kPi,
                kTolerance);
    // phy_speed_y is in pixels per frame, so 100 pixels per second at a room speed of 60 is about
    // 1.67. With a room speed of 0 there is no frame rate to divide by.
    if (roomSpeed > 0) EXPECT_NEAR(game.Real(instance, "phy_speed_y"), v.y / kScale / roomSpeed, kTolerance);
    EXPECT_EQ(game.Real(instance, "phy_sleeping"), body->IsAwake() ? 0 : 1);
}

// These settings have to agree with the defaults of AddBox (friction 0.2, restitution 0) and with
// the half size of 8 and density of 1 its callers pass, or the two simulations drift apart.
const char* const kPhysicsWorldTest_Box =
    "object box sprite=0 physics=1 shape=1 density=1 friction=0.2 restitution=0 lineardamping=0 "
    "angulardamping=0 awake=1 points=-8,-8,8,-8,8,8,-8,8\n";
// Density 0 makes the floor static. It is 320 by 16 pixels, so at x = 160 it spans the whole width
// of the rooms, and its top is 8 pixels above its y.
const char* const kPhysicsWorldTest_Floor =
    "object floor sprite=0 physics=1 shape=1 density=0 friction=0.2 restitution=0 lineardamping=0 "
    "angulardamping=0 awake=1 points=-160,-8,160,-8,160,8,-160,8\n";
}  // namespace

TEST(PhysicsWorldRoom, FreeFallMatchesTheLibraryAtEachUpdateAndRoomSpeed)
{
    struct Row
    {
        const char* name;
        int32_t updateSpeed, roomSpeed;
    };
    // 60 at 30: two steps of 1/60; 60 at 40: 1/60 then 0.5/60; 30 at 60: one step of 0.5/30.
    const Row rows[] = {
        {"60 at 60", 60, 60}, {"60 at 30", 60, 30}, {"60 at 40", 60, 40}, {"30 at 60", 30, 60}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The world's update speed is the room's speed as the room is read; the room speed then
        // changes as a game would change it.
        CPhysicsGame game("fall",
                          std::string(kPhysicsWorldTest_Box) +
                              "room r width=320 height=240 speed=" + std::to_string(row.updateSpeed) +
                              " physics=1 gravityx=0 gravityy=10 ptm=0.1\ninstance 100 50 box 100001\n");
        ASSERT_TRUE(game.Loaded()) << game.Why();
        ASSERT_NE(game.World(), nullptr);
        EXPECT_EQ(game.World()->GetUpdateSpeed(), row.updateSpeed);
        Room_Current()->m_speed = row.roomSpeed;
        CRawWorld raw(0, 10);
        raw.AddBox(100, 50, 8, 1);
        for (int frame = 0; frame < 60; ++frame) {
            EXPECT_TRUE(game.Step().empty());
            raw.Frame(row.updateSpeed, row.roomSpeed);
            PhysicsWorldTest_ExpectMatches(game, 100001, raw, 0, row.roomSpeed);
            // Stops at the first frame that differs, since every later frame starts from that
            // state and would most likely report it again.
            if (HasFailure()) return;
        }
        // Each step adds g * dt to the speed before moving, so 60 steps fall 10 / 3600 * (60 * 61
        // / 2) = 5.0833 metres, or 50.833 pixels. The exact formula for free fall would give 50.
        // This ties the result to a number that does not come from the raw world.
        if (row.updateSpeed == 60 && row.roomSpeed == 60)
            EXPECT_NEAR(game.Instance(100001)->m_y, 50 + 50.833f, 1e-3);
    }
    // The main loop raises a room speed of 0 to 1 before the step; the motion phase itself,
    // given 0, steps nothing.
    CPhysicsGame game("still",
                      std::string(kPhysicsWorldTest_Box) +
                          "room r width=320 height=240 speed=60 physics=1 gravityx=0 gravityy=10 ptm=0.1\n"
                          "instance 100 50 box 100001\n");
    ASSERT_TRUE(game.Loaded()) << game.Why();
    Room_Current()->m_speed = 0;
    for (int frame = 0; frame < 5; ++frame) EXPECT_TRUE(Motion_Step(false));
    // Compared exactly: without a step the position and speed must be untouched, not merely close.
    EXPECT_EQ(game.Instance(100001)->m_y, 50);
    EXPECT_EQ(game.Real(game.Instance(100001), "phy_linear_velocity_y"), 0);
}

TEST(PhysicsWorldRoom, ABoxSlidesDownASlopeWithFrictionAsTheLibrarySlidesIt)
{
    // The slope turned by 20 degrees (image_angle), the box resting on it; they collide only
    // because the box has a Collision event with it.
    CPhysicsGame game("slope",
                      std::string(kPhysicsWorldTest_Floor) +
                          "object slider sprite=0 physics=1 shape=1 density=2 friction=0.3 restitution=0 "
                          "lineardamping=0 angulardamping=0 awake=1 points=-8,-8,8,-8,8,8,-8,8\n"
                          "event 4 floor noop\n"
                          "room r width=320 height=240 speed=60 physics=1 gravityx=0 gravityy=10 ptm=0.1\n"
                          "instance 160 150 floor 100001 angle=20\n"
                          "instance 160 126 slider 100002 angle=20\n");
    ASSERT_TRUE(game.Loaded()) << game.Why();
    CRawWorld raw(0, 10);
    b2PolygonShape floor;
    const b2Vec2 fp[4] = {{-16, -0.8f}, {16, -0.8f}, {16, 0.8f}, {-16, 0.8f}};
    floor.Set(fp, 4);
    // Add leaves the library's default filter in place, under which all fixtures collide. The raw
    // pair therefore needs nothing to match the Collision event that the room's slider has.
    raw.Add(floor, 160, 150, 20, 0, 0.2f);
    b2PolygonShape box;
    const b2Vec2 bp[4] = {{-0.8f, -0.8f}, {0.8f, -0.8f}, {0.8f, 0.8f}, {-0.8f, 0.8f}};
    box.Set(bp, 4);
    // The centres are 24 pixels apart vertically, which is 24 * cos 20 = 22.6 across the slope.
    // The two half heights take up 16, so the box first drops a little and then slides.
    raw.Add(box, 160, 126, 20, 2, 0.3f);
    for (int frame = 0; frame < 120; ++frame) {
        game.Step();
        raw.Frame(60, 60);
        // The index follows the order of the Add calls above: the floor is 0 and the slider 1.
        PhysicsWorldTest_ExpectMatches(game, 100002, raw, 1, 60);
        PhysicsWorldTest_ExpectMatches(game, 100001, raw, 0, 60);
        if (HasFailure()) return;
    }
    // It slid down to the left and kept the slope's angle.
    EXPECT_LT(game.Instance(100002)->m_x, 150);
    EXPECT_NEAR(game.Instance(100002)->m_imageAngle, 20, 0.5);
}

TEST(PhysicsWorldRoom, ASpinningBodyTurnsAsTheLibraryTurnsIt)
{
    // Its Create event sets the spin and a speed; there is no gravity.
    CPhysicsGame game("spin",
                      std::string(kPhysicsWorldTest_Box) +
                          "event 0 0 spin_create\n"
                          "room r width=320 height=240 speed=60 physics=1 gravityx=0 gravityy=0 ptm=0.1\n"
                          "instance 100 100 box 100001\n",
                      ".builtin phy_angular_velocity phy_linear_velocity_x\n"
                      ".code spin_create\n    push.d 180\n    pop.i.d self.phy_angular_velocity\n"
                      "    push.d 30\n    pop.i.d self.phy_linear_velocity_x\n");
    ASSERT_TRUE(game.Loaded()) << game.Why();
    EXPECT_EQ(game.StartErrors(), std::vector<std::string>{});
    CRawWorld raw(0, 0);
    b2Body* body = raw.AddBox(100, 100, 8, 1);
    // The built-ins take degrees and pixels per second, the library radians and metres: 180
    // becomes pi, and the 30 of the next line becomes 3.
    body->SetAngularVelocity(180 * kPi / 180.0f);
    body->SetLinearVelocity(b2Vec2(30 * kScale, 0));
    for (int frame = 0; frame < 90; ++frame) {
        game.Step();
        raw.Frame(60, 60);
        PhysicsWorldTest_ExpectMatches(game, 100001, raw, 0, 60);
        if (HasFailure()) return;
    }
    // One and a half turns: image_angle is the negated body angle.
    EXPECT_NEAR(game.Real(game.Instance(100001), "phy_rotation"), 270, 0.5);
    EXPECT_NEAR(game.Instance(100001)->m_imageAngle, -270, 0.5);
}

namespace {
// A box resting on the floor, each with a Collision event that prints, and the same in the
// library; one instance of each.
struct TRestingPair
{
    // The manifest and the raw world have to describe the same two bodies in the same order, floor
    // first and then the box or circle.
    std::string manifest;
    CRawWorld raw{0, 10};
};
// The speed goes into the room's data and so becomes the world's update speed. A test that wants
// several sub-steps per frame lowers the room speed after loading.
TRestingPair PhysicsWorldTest_RestingPair(bool circle, int32_t speed)
{
    TRestingPair out;
    // For the circle, the third value of points is the radius: 8 pixels, hence 0.8 in the raw
    // world below.
    const std::string resting =
        circle ? "object box sprite=0 physics=1 shape=0 density=1 friction=0.2 restitution=0 "
                 "lineardamping=0 angulardamping=0 awake=1 points=0,0,8,0\n"
               : kPhysicsWorldTest_Box;
    // Each event line belongs to the object before it, so both the floor and the box get one and a
    // contact gives two hits. The floor at 200 and the box at 184 are 16 pixels apart, the sum of
    // their half heights, so they touch from the start.
    out.manifest = std::string(kPhysicsWorldTest_Floor) + "event 4 box hit\n" + resting +
                   "event 4 floor hit\nroom r width=320 height=240 speed=" + std::to_string(speed) +
                   " physics=1 gravityx=0 gravityy=10 ptm=0.1\ninstance 160 200 floor 100001\n"
                   "instance 160 184 box 100002\n";
    b2PolygonShape floor;
    const b2Vec2 fp[4] = {{-16, -0.8f}, {16, -0.8f}, {16, 0.8f}, {-16, 0.8f}};
    floor.Set(fp, 4);
    out.raw.Add(floor, 160, 200, 0, 0, 0.2f);
    if (circle) {
        b2CircleShape ball;
        ball.m_radius = 0.8f;
        out.raw.Add(ball, 160, 184, 0, 1, 0.2f);
    } else {
        out.raw.AddBox(160, 184, 8, 1);
    }
    return out;
}

// The frame's events against the manifolds the library solved in it, in order.
void PhysicsWorldTest_ExpectHits(const std::vector<TPhysicsHit>& hits, const CRawWorld& raw)
{
    int32_t points = 0;
    std::vector<b2Vec2> where, normals;
    // The manifolds of all sub-steps are joined into one list of points, each with its manifold's
    // normal. Two manifolds of two points give indexes 0 to 3, and the event must number its
    // points in the same order.
    for (const CRawWorld::TSolved& s : raw.m_solved) {
        points += s.points;
        for (int32_t p = 0; p < s.points; ++p) {
            where.push_back(s.world.points[p]);
            normals.push_back(s.world.normal);
        }
    }
    // The frame gives either no hit at all or one for each side, however many manifolds were
    // solved in it.
    ASSERT_EQ(hits.size(), raw.m_solved.empty() ? 0u : 2u);
    for (const TPhysicsHit& h : hits) {
        // The box's event and the floor's: each with the other, the same points and normals.
        EXPECT_EQ(h.self + h.other, 100001 + 100002);
        ASSERT_EQ(h.points, points);
        for (size_t p = 0; p < h.x.size(); ++p) {
            EXPECT_NEAR(h.x[p], where[p].x / kScale, 1e-3);
            EXPECT_NEAR(h.y[p], where[p].y / kScale, 1e-3);
            // Normals are unit directions and are not scaled. Both hits are held against the same
            // normal, so it is not turned round for the other side of the pair.
            EXPECT_NEAR(h.nx[p], normals[p].x, 1e-3);
            EXPECT_NEAR(h.ny[p], normals[p].y, 1e-3);
        }
    }
}
}  // namespace

TEST(PhysicsWorldContacts, RestingBodiesRaiseOneEventEachPerFrameWithTheLibrarysPoints)
{
    struct Row
    {
        const char* name;
        bool circle;
        int32_t roomSpeed;
        size_t manifolds;
        int32_t points;
    };
    // One sub-step: one manifold of 2 points. Two sub-steps of a circle: two manifolds of 1,
    // so point 1 is the second manifold's.
    const Row rows[] = {{"box, one sub-step", false, 60, 1, 2},
                        {"circle, two sub-steps", true, 30, 2, 2},
                        {"box, two sub-steps", false, 30, 2, 4}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TRestingPair pair = PhysicsWorldTest_RestingPair(row.circle, 60);
        CPhysicsGame game("resting", pair.manifest);
        ASSERT_TRUE(game.Loaded()) << game.Why();
        // The update speed stays 60 from loading, so a room speed of 30 gives two sub-steps per
        // frame.
        Room_Current()->m_speed = row.roomSpeed;
        int framesAsTheRow = 0;
        for (int frame = 0; frame < 20; ++frame) {
            game.Step();
            pair.raw.Frame(60, row.roomSpeed);
            // The printed text is taken in every frame, so the hits of one frame are never
            // compared with the manifolds of another.
            const std::vector<TPhysicsHit> hits = Test_ParsePhysicsHits(game.TakePrinted());
            PhysicsWorldTest_ExpectHits(hits, pair.raw);
            // (The first frame reports the first impact once more, and a sleeping pair nothing.)
            if (!hits.empty() && pair.raw.m_solved.size() == row.manifolds && hits[0].points == row.points)
                ++framesAsTheRow;
            // Outside the events there is no contact.
            EXPECT_EQ(game.Real(game.Instance(100002), "phy_collision_points"), 0);
            EXPECT_TRUE(std::isnan(game.Real(game.Instance(100002), "phy_collision_x", 0)));
            if (HasFailure()) return;
        }
        // Not all 20 frames can count. The library lets bodies sleep after half a second at rest,
        // which at a room speed of 30 is about 15 frames, and the first frame has an extra
        // manifold; 10 leaves room for both.
        EXPECT_GE(framesAsTheRow, 10);
    }
}

TEST(PhysicsWorldContacts, ASensorRaisesItsEventsOnlyWhereTheOverlapBegins)
{
    // Only the box has a Collision event, so a contact raises a single hit, with the box as self,
    // and not the two of the resting pair.
    CPhysicsGame game("sensor",
                      std::string(kPhysicsWorldTest_Box) +
                          "event 4 gate hit\n"
                          "object gate sprite=0 physics=1 sensor=1 shape=1 density=0 friction=0.2 "
                          "restitution=0 lineardamping=0 angulardamping=0 awake=1 "
                          "points=-40,-8,40,-8,40,8,-40,8\n"
                          "room r width=320 height=240 speed=60 physics=1 gravityx=0 gravityy=10 ptm=0.1\n"
                          "instance 160 20 box 100001\ninstance 160 120 gate 100002\n");
    ASSERT_TRUE(game.Loaded()) << game.Why();
    CRawWorld raw(0, 10);
    raw.AddBox(160, 20, 8, 1);
    b2PolygonShape gate;
    const b2Vec2 gp[4] = {{-4, -0.8f}, {4, -0.8f}, {4, 0.8f}, {-4, 0.8f}};
    gate.Set(gp, 4);
    raw.Add(gate, 160, 120, 0, 0, 0.2f, 0, true);
    int began = 0;
    for (int frame = 0; frame < 120; ++frame) {
        game.Step();
        raw.Frame(60, 60);
        const std::vector<TPhysicsHit> hits = Test_ParsePhysicsHits(game.TakePrinted());
        // The number of hits is checked in each frame, so an event in the wrong frame fails even
        // if the total comes out as 1.
        ASSERT_EQ(hits.size(), size_t(raw.m_began)) << "frame " << frame;
        for (const TPhysicsHit& h : hits) {
            EXPECT_EQ(h.self, 100001);
            EXPECT_EQ(h.points, 0);  // a sensor's contact has no points
        }
        began += raw.m_began;
    }
    EXPECT_EQ(began, 1);
    // The gate ends at y = 128, so a box with its centre past 136 has left it. Free fall covers
    // 120 * 121 / 72 = 202 pixels in these frames, to about y = 222.
    EXPECT_GT(game.Instance(100001)->m_y, 140);  // it fell through
}

TEST(PhysicsWorldContacts, MoreThanEightManifoldsInAFrameAreDroppedWithAWarning)
{
    // Ten sub-steps a frame: the pair keeps 8 manifolds of 2 points, and two go.
    TRestingPair pair = PhysicsWorldTest_RestingPair(false, 60);
    CPhysicsGame game("manifolds", pair.manifest);
    ASSERT_TRUE(game.Loaded()) << game.Why();
    // 60 / 6 makes ten sub-steps in a frame.
    Room_Current()->m_speed = 6;
    game.Step();
    pair.raw.Frame(60, 6);
    // The output of the first frame is thrown away, as the first impact adds a manifold of its own
    // and would upset the counts below.
    game.TakePrinted();
    game.Step();
    pair.raw.Frame(60, 6);
    // Makes sure that the library did solve the pair in every sub-step. After two frames only 20 /
    // 60 of a second has passed, less than the half second a body needs to fall asleep.
    ASSERT_EQ(pair.raw.m_solved.size(), 10u);
    const std::string printed = game.TakePrinted();
    size_t warnings = 0;
    for (size_t at = printed.find("WARNING: Too many manifolds in collision\n"); at != std::string::npos;
         at = printed.find("WARNING: Too many manifolds in collision\n", at + 1))
        ++warnings;
    // One warning for each manifold dropped, 10 - 8, and not one per frame or per event.
    EXPECT_EQ(warnings, 2u);
    const std::vector<TPhysicsHit> hits = Test_ParsePhysicsHits(printed);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].points, 16);
}

TEST(PhysicsWorldCategories, OnlyObjectsWithACollisionEventBetweenThemCollide)
{
    // The plain box has no Collision event: it falls through the floor. The children of the
    // parent that has one use its category and land on it.
    CPhysicsGame game(
        "categories",
        std::string(kPhysicsWorldTest_Floor) + kPhysicsWorldTest_Box +
            "object parent sprite=0\nevent 4 floor noop\n"
            "object kid sprite=0 parent=parent physics=1 shape=1 density=1 friction=0.2 restitution=0 "
            "lineardamping=0 angulardamping=0 awake=1 points=-8,-8,8,-8,8,8,-8,8\n"
            "object kid2 sprite=0 parent=parent physics=1 shape=1 density=1 friction=0.2 "
            "restitution=0 lineardamping=0 angulardamping=0 awake=1 points=-8,-8,8,-8,8,8,-8,8\n"
            "room r width=320 height=240 speed=60 physics=1 gravityx=0 gravityy=10 ptm=0.1\n"
            "instance 160 200 floor 100001\ninstance 60 150 box 100002\n"
            "instance 160 150 kid 100003\ninstance 260 150 kid2 100004\n");
    ASSERT_TRUE(game.Loaded()) << game.Why();
    game.Step(90);
    // At x = 60 the box is above the floor, which runs from 0 to 320, so being below y = 200 means
    // it passed through and did not miss it.
    EXPECT_GT(game.Instance(100002)->m_y, 200);
    for (int32_t id : {100003, 100004}) {
        CInstance* kid = game.Instance(id);
        // Resting height: the floor's 200 less the two half heights of 8.
        EXPECT_NEAR(kid->m_y, 184, 0.5) << id;
        const int32_t slot = kid->m_physicsObject->Category();
        ASSERT_GE(slot, 0);
        // Both kids must share the slot of the object that holds the event. The slot's index names
        // the parent, not the kid's own object.
        EXPECT_EQ(game.World()->Category(slot).objectIndex, Object_Find("parent"));
    }
    EXPECT_EQ(game.Instance(100002)->m_physicsObject->Category(), -1);
}

TEST(PhysicsWorldCategories, TheThirtyThirdCategoryIsRefusedAndTheGameGoesOn)
{
    std::string body = std::string(kPhysicsWorldTest_Floor);
    // With the floor there are 33 objects that need a category. The floor and o0 to o30 take 32 of
    // them, so o31 is the one refused.
    for (int i = 0; i < 32; ++i)
        body += "object o" + std::to_string(i) +
                " sprite=0 physics=1 shape=1 density=1 friction=0.2 restitution=0 lineardamping=0 "
                "angulardamping=0 "
                "awake=1 points=-2,-2,2,-2,2,2,-2,2\nevent 4 floor noop\n";
    body +=
        "room r width=320 height=240 speed=60 physics=1 gravityx=0 gravityy=10 ptm=0.1\n"
        "instance 160 200 floor 100001\n";
    // The boxes are 4 pixels wide and 9 apart, so they never touch one another and each meets only
    // the floor.
    for (int i = 0; i < 32; ++i)
        body += "instance " + std::to_string(5 + 9 * i) + " 100 o" + std::to_string(i) + " " +
                std::to_string(100002 + i) + "\n";
    CPhysicsGame game("thirty_three", body);
    ASSERT_TRUE(game.Loaded()) << game.Why();
    EXPECT_EQ(game.StartErrors(), std::vector<std::string>{
                                      "Unable to assign a collision category for object o31.\nConsider using "
                                      "parenting to reduce collision overheads where possible."});
    EXPECT_TRUE(game.Step(120).empty());
    // Its body was made without a category: it falls through; the others land.
    EXPECT_GT(game.Instance(100033)->m_y, 200);
    // Instance 100032 is o30, the last object to get a category. It rests at 200 - 8 - 2 = 190.
    EXPECT_NEAR(game.Instance(100032)->m_y, 190, 0.5);
}

TEST(PhysicsWorldBodies, ObjectShapesFollowTheInstancesScalesAndOffsets)
{
    CPhysicsGame game(
        "shapes",
        "object ball sprite=0 physics=1 shape=0 density=1 friction=0.2 restitution=0 lineardamping=0 "
        "angulardamping=0 awake=1 points=0,0,8,0\n"
        "object wedge sprite=0 physics=1 shape=2 density=1 friction=0.2 restitution=0 lineardamping=0 "
        "angulardamping=0 awake=1 points=0,0,16,0,16,16\n"
        "object wheel sprite=0 physics=1 shape=0 density=0 friction=0.2 restitution=0 lineardamping=0 "
        "angulardamping=0 awake=1 points=-10,0,4,0\n"
        "object dot sprite=0 physics=1 shape=0 density=1 points=5,5\n"
        "object sliver sprite=0 physics=1 shape=2 density=1 points=0,0,8,8,16,16\n"
        "room r width=320 height=240 speed=60 physics=1 gravityx=0 gravityy=0 ptm=0.1\n"
        "instance 40 40 ball 100001 xscale=2 yscale=1\n"
        "instance 100 40 wedge 100002 xscale=-1\n"
        "instance 100 100 wheel 100003\n"
        "instance 200 40 dot 100004\n"
        "instance 200 100 sliver 100005\n");
    ASSERT_TRUE(game.Loaded()) << game.Why();
    EXPECT_EQ(game.StartErrors(),
              (std::vector<std::string>{
                  "Image scale for physics object using circle collision should not vary across axes: ball\n",
                  "Corrupt shape data for dot\n", "polygon shape: the points are collinear "}));
    // Unequal scales: a body all the same, of the unscaled radius.
    EXPECT_NEAR(game.Real(game.Instance(100001), "phy_mass"), 3.1415927 * 0.8 * 0.8, 1e-4);
    // Mirrored on x: the points are taken in the other order, so they still run clockwise.
    CInstance* wedge = game.Instance(100002);
    ASSERT_NE(wedge->m_physicsObject, nullptr);
    // The centre of mass is the mean of the corners. Mirrored, they are (0, 0), (-16, 0) and (-16,
    // 16), which gives -32 / 3 and 16 / 3 from the instance at (100, 40).
    EXPECT_NEAR(game.Real(wedge, "phy_com_x"), 100 - 32.0 / 3, 1e-3);
    EXPECT_NEAR(game.Real(wedge, "phy_com_y"), 40 + 16.0 / 3, 1e-3);
    // No radius, or no area: no body.
    EXPECT_EQ(game.Instance(100004)->m_physicsObject, nullptr);
    EXPECT_EQ(game.Instance(100005)->m_physicsObject, nullptr);
    // Bound with the offset (10, 0): the body lies 10 px to the left, and turned by 90 degrees
    // its instance is 10 px below it.
    CInstance* wheel = game.Instance(100003);
    EXPECT_NEAR(game.Real(wheel, "phy_position_x"), 90, 1e-3);
    EXPECT_TRUE(game.Set(wheel, "phy_rotation", 90));
    EXPECT_TRUE(game.Step().empty());
    // The body stays at (90, 100), being static, and the offset (10, 0) turned by 90 degrees
    // becomes (0, 10), which puts the instance at (90, 110).
    EXPECT_NEAR(wheel->m_x, 90, 1e-3);
    EXPECT_NEAR(wheel->m_y, 110, 1e-3);
    EXPECT_NEAR(wheel->m_imageAngle, -90, 1e-3);
}

TEST(PhysicsWorldBodies, PathsMoveBodiesTheWorldDoesNotAndADestroyedInstancesBodyGoes)
{
    CPhysicsGame game("paths",
                      std::string(kPhysicsWorldTest_Box) +
                          "object rail sprite=0 physics=1 shape=1 density=0 kinematic=1 awake=1 "
                          "points=-8,-8,8,-8,8,8,-8,8\n"
                          "path line kind=0 closed=0 precision=4\npoint 0 0 100\npoint 100 0 100\n"
                          "room r width=320 height=240 speed=60 physics=1 gravityx=0 gravityy=0 ptm=0.1\n"
                          "instance 50 50 rail 100001\ninstance 50 150 box 100002\n");
    ASSERT_TRUE(game.Loaded()) << game.Why();
    CInstance* rail = game.Instance(100001);
    CInstance* box = game.Instance(100002);
    EXPECT_EQ(game.Real(rail, "phy_kinematic"), 1);
    // The path moves an instance 2 pixels per frame, so the five frames below take it from 50 to
    // 60.
    rail->StartPath(0, 2, 1, 0, true, 0);
    box->StartPath(0, 2, 1, 0, true, 0);
    // With the world paused, whatever moves in these frames is moved by the path and not by the
    // library.
    game.World()->SetPaused(true);
    game.Step(5);
    // The kinematic body follows its instance; the dynamic one stays, its instance moves on.
    EXPECT_NEAR(rail->m_x, 60, 1e-3);
    EXPECT_NEAR(game.Real(rail, "phy_position_x"), 60, 1e-3);
    EXPECT_NEAR(box->m_x, 60, 1e-3);
    EXPECT_NEAR(game.Real(box, "phy_position_x"), 50, 1e-3);

    game.World()->SetPaused(false);
    b2World* library = game.World()->Library();
    EXPECT_EQ(library->GetBodyCount(), 2);
    // The flag alone leaves the body in the world. The motion phase that follows removes it and
    // clears the instance's pointer to its physics object.
    box->m_instanceFlags |= kInstanceFlagDestroyed;
    Motion_Step(false);
    EXPECT_EQ(library->GetBodyCount(), 1);
    EXPECT_EQ(box->m_physicsObject, nullptr);
}

TEST(PhysicsWorldRoom, AStackOfFiveBoxesComesToRestAsleep)
{
    // The box needs an event with its own object as well as with the floor, or the boxes would
    // fall through each other.
    std::string body = std::string(kPhysicsWorldTest_Floor) + kPhysicsWorldTest_Box +
                       "event 4 floor noop\nevent 4 box noop\n"
                       "room r width=320 height=240 speed=60 physics=1 gravityx=0 gravityy=10 ptm=0.1\n"
                       "instance 160 200 floor 100001\n";
    CRawWorld raw(0, 10);
    b2PolygonShape floor;
    const b2Vec2 fp[4] = {{-16, -0.8f}, {16, -0.8f}, {16, 0.8f}, {-16, 0.8f}};
    floor.Set(fp, 4);
    raw.Add(floor, 160, 200, 0, 0, 0.2f);
    for (int i = 0; i < 5; ++i) {
        // The centres are 184, 168, 152, 136 and 120, a box height of 16 apart, so the stack
        // starts with its faces touching.
        const int y = 184 - 16 * i;
        body += "instance 160 " + std::to_string(y) + " box " + std::to_string(100002 + i) + "\n";
        // The bodies are added in the order of the instance lines. The solver works through
        // contacts one after another, so another order could give slightly different positions.
        raw.AddBox(160, float(y), 8, 1);
    }
    CPhysicsGame game("stack", body);
    ASSERT_TRUE(game.Loaded()) << game.Why();
    // 600 frames are ten seconds, far more than the half second at rest after which the library
    // lets bodies sleep.
    for (int frame = 0; frame < 600; ++frame) {
        game.Step();
        raw.Frame(60, 60);
    }
    for (int i = 0; i < 5; ++i) {
        // Index 0 is the floor, so box i is body i + 1.
        PhysicsWorldTest_ExpectMatches(game, 100002 + i, raw, size_t(i + 1), 60);
        CInstance* box = game.Instance(100002 + i);
        EXPECT_EQ(game.Real(box, "phy_sleeping"), 1);
        EXPECT_NEAR(box->m_x, 160, 1);
        EXPECT_NEAR(box->m_y, 184 - 16 * i, 1);
    }
}
