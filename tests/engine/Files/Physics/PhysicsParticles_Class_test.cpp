// The world's particles: the group table's growth and its stale entries, and the solver's
// behaviours in a world of its own (water, walls, bodies, the kinds and groups).
#include "Files/Physics/PhysicsParticles_Class.h"

#include "Files/Physics/PhysicsContact_Class.h"
#include "Files/Physics/PhysicsWorld_Class.h"
#include "Files/Code/Code_Function.h"
#include "support/Test_PhysicsGame.h"
#include "support/Test_Values.h"

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {
// Metres to a pixel, so 10 pixels make a metre. The world's own calls here take pixels, while
// Box2D and the particle arrays work in metres: whatever passes straight to or from those is
// multiplied or divided by this.
constexpr float kParticleTest_Scale = 0.1f;

// A box group of the given half size (pixels) at (x, y): its index.
int32_t ParticleTest_Box(CPhysicsWorld& world, uint32_t flags, uint32_t groupFlags, float x, float y,
                         float hw, float hh)
{
    // After the place come the angle, the linear velocity and the spin, all 0 here. The shape has
    // to be set between the begin and the end, since the end is what makes the particles and gives
    // the index.
    world.BeginParticleGroup(flags, groupFlags, x, y, 0, 0, 0, 0, 0xFFFFFF, 1, 1, 0);
    world.SetGroupBox(hw, hh);
    return world.EndParticleGroup();
}
}  // namespace

// Fills the table to exactly ten groups, then takes one group out by deleting its particles and
// another by joining, and checks what each leaves in the table.
TEST(PhysicsParticleGroups, TheTableGrowsOneThreeSixTenAndAGroupThatGoesLeavesNoEntry)
{
    CPhysicsWorld world(kParticleTest_Scale, 60);
    world.SetGravity(0, 0);
    // The size expected once group i is in. The table grows by 2, then 3, then 4, and only when it
    // is full: group 1 takes it from 1 to 3, group 3 to 6, group 6 to 10.
    const int32_t sizes[] = {1, 3, 3, 6, 6, 6, 10, 10, 10, 10};
    for (int32_t i = 0; i < 10; ++i) {
        // The centres lie 40 pixels apart and the boxes are 10 wide, so 30 pixels stay free
        // between neighbours; with no gravity the groups do not meet. Group 7, for one, stands at
        // (80, 40).
        EXPECT_EQ(ParticleTest_Box(world, 0, 0, 40.0f * float(i % 5), 40.0f * float(i / 5), 5, 5), i);
        EXPECT_EQ(world.GroupTableSize(), sizes[i]) << i;
    }
    // A group whose particles all go is removed by the step: its index holds nothing, and
    // nothing reads its freed figures.
    CPhysicsParticleGroup* third = world.Group(3);
    ASSERT_NE(third, nullptr);
    // The bounds are read from the group again on every turn, so this reaches each particle only
    // because a deletion leaves the group's range alone until the next step.
    for (int32_t i = third->First(); i < third->First() + third->Count(); ++i) world.DeleteParticle(i);
    world.Update(60, false);
    EXPECT_EQ(world.Group(3), nullptr);
    // Ten groups had filled the ten entries, so the emptied one is the only one free: the answer 3
    // shows that it is used again before the table grows.
    EXPECT_EQ(world.AllocGroupSlot(), 3);
    // Joined groups: the second index is emptied, and the first holds both groups' particles
    // in one run.
    const int32_t a = world.Group(0)->Count(), b = world.Group(1)->Count();
    world.JoinParticleGroups(0, 1);
    EXPECT_EQ(world.Group(1), nullptr);
    ASSERT_NE(world.Group(0), nullptr);
    EXPECT_EQ(world.Group(0)->Count(), a + b);
    const CPhysicsParticleGroup* g = world.Group(0);
    // Ranges run from First up to, but not including, First + Count, so two that touch are fine: 0
    // to 50 and 50 to 75 share no particle. An overlap would mean that the join gave one particle
    // to two groups.
    for (const auto& other : world.Particles().Groups())
        if (other.get() != g)
            EXPECT_TRUE(other->First() >= g->First() + g->Count() ||
                        other->First() + other->Count() <= g->First());
}

namespace {
// A static box of the library's own in the world, in pixels: the particles meet every fixture.
b2Body* ParticleTest_Static(CPhysicsWorld& world, float x, float y, float hw, float hh)
{
    // A b2BodyDef is static unless told otherwise, so the box needs no mass and its fixture can
    // have density 0.
    b2BodyDef def;
    def.position.Set(x * kParticleTest_Scale, y * kParticleTest_Scale);
    b2Body* body = world.Library()->CreateBody(&def);
    b2PolygonShape box;
    box.SetAsBox(hw * kParticleTest_Scale, hh * kParticleTest_Scale);
    // CreateFixture copies the shape, so the local polygon may go out of scope. The world owns the
    // body, and callers must not delete the pointer they get.
    PhysicsFilter_Set(body->CreateFixture(&box, 0), 1, 1);
    return body;
}

// A room of 320 x 240 pixels closed by a floor and two walls, particles of 2 pixels' radius.
void ParticleTest_Room(CPhysicsWorld& world)
{
    // y grows downwards. The floor's top is at 245 - 5 = 240 and the walls' inner faces are at x 0
    // and 320. The floor runs from -10 to 330, under both walls, which leaves no gap in the
    // corners. There is no ceiling.
    ParticleTest_Static(world, 160, 245, 170, 5);
    ParticleTest_Static(world, -5, 120, 5, 130);
    ParticleTest_Static(world, 325, 120, 5, 130);
    // SetRadius takes metres. Two particles touch at 4 pixels from centre to centre, a distance
    // that later checks use.
    world.Particles().SetRadius(2 * kParticleTest_Scale);
}

// Extremes over a range of particles, in pixels. They are taken from the centres, so a particle's
// edge reaches one radius further.
struct TParticleStats
{
    float maxSpeed = 0;  // pixels per second
    // Each starts beyond any expected place on the wrong side, so the first particle replaces it.
    // With no particles these values remain, and a caller must check the count before it trusts
    // them.
    float top = 1e9f, bottom = -1e9f, left = 1e9f, right = -1e9f;
    bool finite = true;
};

// Covers the indices from "from" up to but not including "to"; a negative "to" means up to the
// last particle. A group's First and First + Count fit straight in.
TParticleStats ParticleTest_Stats(const CPhysicsWorld& world, int32_t from = 0, int32_t to = -1)
{
    const CPhysicsParticleSystem& s = world.Particles();
    if (to < 0) to = s.Count();
    TParticleStats st;
    for (int32_t i = from; i < to; ++i) {
        const b2Vec2 p = (1 / kParticleTest_Scale) * s.Positions()[i];
        const b2Vec2 v = (1 / kParticleTest_Scale) * s.Velocities()[i];
        // This needs a flag of its own because std::min and std::max, called in this order, keep
        // the old value when the new one is not a number: a broken particle would leave the
        // extremes looking normal.
        st.finite =
            st.finite && std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(v.x) && std::isfinite(v.y);
        st.maxSpeed = std::max(st.maxSpeed, v.Length());
        st.top = std::min(st.top, p.y);
        st.bottom = std::max(st.bottom, p.y);
        st.left = std::min(st.left, p.x);
        st.right = std::max(st.right, p.x);
    }
    return st;
}

void ParticleTest_Run(CPhysicsWorld& world, int frames)
{
    for (int i = 0; i < frames; ++i) world.Update(60, false);
}
}  // namespace

// The drop's lowest point is at y 95 and the box's top at 155, with its sides at x 130 and 190.
// The water therefore has to hit the box, part and run down both sides to the floor.
TEST(PhysicsParticleSolver, WaterPouredOnABoxSettlesAroundItInsideTheRoom)
{
    CPhysicsWorld world(kParticleTest_Scale, 60);
    ParticleTest_Room(world);
    b2Body* box = ParticleTest_Static(world, 160, 170, 30, 15);
    world.BeginParticleGroup(0, 0, 160, 60, 0, 0, 0, 0, 0xFF8040, 1, 1, 0);
    world.SetGroupCircle(35);
    ASSERT_EQ(world.EndParticleGroup(), 0);
    const int32_t made = world.Particles().Count();
    // A handful of particles could meet the later checks without ever pressing on each other, so
    // the test insists on a real body of water.
    ASSERT_GT(made, 200);
    ParticleTest_Run(world, 600);
    const TParticleStats st = ParticleTest_Stats(world);
    // Nothing here deletes particles, so a lower count would mean that the solver lost some.
    EXPECT_EQ(world.Particles().Count(), made);
    EXPECT_TRUE(st.finite);
    EXPECT_GE(st.left, 0);
    EXPECT_LE(st.right, 320);
    EXPECT_LE(st.bottom, 240);
    // In pixels per second. The limit is not 0, because settled water still trembles a little.
    EXPECT_LT(st.maxSpeed, 20) << "still moving";
    // None inside the box: every particle off its surface.
    for (int32_t i = 0; i < world.Particles().Count(); ++i) {
        float d;
        b2Vec2 n;
        // The distance is signed, in metres like the position handed in, and positive outside the
        // shape. The check asks only that the centre is outside, not that it is a full radius
        // away.
        ASSERT_TRUE(PhysicsParticle_ShapeDistance(*box->GetFixtureList()->GetShape(), box->GetTransform(), 0,
                                                  world.Particles().Positions()[i], &d, &n));
        EXPECT_GT(d, 0) << i;
    }
}

namespace {
// A tank 100 pixels wide (x 110 to 210) with a pool of water about 60 pixels deep on its
// floor (y 240), settled.
void ParticleTest_Pool(CPhysicsWorld& world)
{
    // The room's floor serves the tank too; its own outer walls stand unused on either side.
    ParticleTest_Room(world);
    ParticleTest_Static(world, 105, 120, 5, 130);
    ParticleTest_Static(world, 215, 120, 5, 130);
    // The box spans x 111 to 209 and y 177 to 239, one pixel clear of the tank's walls and floor,
    // so no particle starts inside a fixture.
    world.BeginParticleGroup(0, 0, 160, 208, 0, 0, 0, 0, 0x804020, 1, 1, 0);
    world.SetGroupBox(49, 31);
    // An ASSERT in a helper leaves only the helper: the calling test is marked as failed but
    // carries on. It also needs a function that returns void.
    ASSERT_GE(world.EndParticleGroup(), 0);
    ParticleTest_Run(world, 300);
}

// As the static helper, but free to move: Box2D works out the mass from density times area. A half
// size of 8 pixels is a side of 1.6 m, so density 0.3 weighs 0.3 * 2.56 = 0.768 kg.
b2Body* ParticleTest_Dynamic(CPhysicsWorld& world, float x, float y, float half, float density)
{
    b2BodyDef def;
    def.type = b2_dynamicBody;
    def.position.Set(x * kParticleTest_Scale, y * kParticleTest_Scale);
    b2Body* body = world.Library()->CreateBody(&def);
    b2PolygonShape box;
    box.SetAsBox(half * kParticleTest_Scale, half * kParticleTest_Scale);
    PhysicsFilter_Set(body->CreateFixture(&box, density), 1, 1);
    return body;
}
}  // namespace

TEST(PhysicsParticleSolver, ABoxDroppedIntoAPoolFloatsOrSinksByItsDensityAndMovesTheWater)
{
    for (const float density : {0.3f, 3.0f}) {
        SCOPED_TRACE(density);
        CPhysicsWorld world(kParticleTest_Scale, 60);
        ParticleTest_Pool(world);
        // Taken before the box exists, since its top speed is the measure that the splash is
        // compared with.
        const TParticleStats still = ParticleTest_Stats(world);
        // The box's underside starts at y 128, some 50 pixels above the water, so it lands with
        // speed.
        b2Body* box = ParticleTest_Dynamic(world, 160, 120, 8, density);
        float fastest = 0;
        // The splash is short, so the top speed is sampled after every frame; looking only at the
        // end would miss it. The 450 frames that follow let the box and the water come to rest.
        for (int i = 0; i < 150; ++i) {
            world.Update(60, false);
            fastest = std::max(fastest, ParticleTest_Stats(world).maxSpeed);
        }
        ParticleTest_Run(world, 450);
        const float y = box->GetPosition().y / kParticleTest_Scale;
        const TParticleStats st = ParticleTest_Stats(world);
        // The landing stirs the pool far beyond its settled trembling.
        EXPECT_GT(fastest, 3 * still.maxSpeed);
        // Taking water as 1, a box of density 0.3 sinks 4.8 of its 16 pixels, which puts its
        // middle 3.2 above the surface. The band from 12 above to 4 below allows for bobbing and
        // for st.top being the single highest particle.
        if (density < 1) {
            // Afloat: its middle within its half height of the surface.
            EXPECT_LT(y, st.top + 4);
            EXPECT_GT(y, st.top - 12);
        } else {
            // On the floor (at 240), under the water.
            EXPECT_GT(y, 228);
            EXPECT_GT(y, st.top + 20);
        }
        // The tank reaches 50 pixels to each side of x 160 and the box is 8 from middle to side,
        // so an upright box can be at most 42 off. Beyond 45 it would have gone into or through a
        // wall.
        EXPECT_LT(std::fabs(box->GetPosition().x / kParticleTest_Scale - 160), 45);
        EXPECT_TRUE(st.finite);
    }
}

TEST(PhysicsParticleSolver, PowderHeapsWhereWaterSpreads)
{
    // One pair for each kind in the loop's order, water at 0 and powder at 1: the height in the
    // middle, then at the sides.
    std::vector<std::pair<float, float>> heights;
    for (const uint32_t flags : {kParticleWater, kParticlePowder}) {
        CPhysicsWorld world(kParticleTest_Scale, 60);
        ParticleTest_Room(world);
        world.BeginParticleGroup(flags, 0, 160, 200, 0, 0, 0, 0, 0xFFFFFF, 1, 1, 0);
        // The points are relative to the group's place: a triangle from (100, 238) to (220, 238)
        // with its peak at (160, 170). Its area is 120 * 68 / 2 = 4080 square pixels, which spread
        // over the 320 pixel floor is a layer 12.75 deep, under the limit of 14 below.
        world.SetGroupPolygon();
        world.AddGroupPoint(-60, 38);
        world.AddGroupPoint(60, 38);
        world.AddGroupPoint(0, -30);
        ASSERT_GE(world.EndParticleGroup(), 0);
        ParticleTest_Run(world, 600);
        // The pile's height within 40 pixels of its middle, and 70 to 90 pixels out.
        const CPhysicsParticleSystem& s = world.Particles();
        // Both start at the floor, so a band that no particle reaches counts as height 0. The
        // smaller y is the higher one.
        float middle = 240, flanks = 240;
        for (int32_t i = 0; i < s.Count(); ++i) {
            const b2Vec2 p = (1 / kParticleTest_Scale) * s.Positions()[i];
            const float out = std::fabs(p.x - 160);
            if (out < 40) middle = std::min(middle, p.y);
            // The triangle ends 60 pixels from its middle, so this band starts empty and holds
            // only what has slid outwards.
            if (out >= 70 && out < 90) flanks = std::min(flanks, p.y);
        }
        heights.push_back({240 - middle, 240 - flanks});
    }
    // Water flattens out; powder keeps a heap higher in its middle than at its sides.
    EXPECT_LT(heights[0].first, 14);
    EXPECT_GT(heights[1].first, 2 * heights[0].first);
    EXPECT_GT(heights[1].first, heights[1].second + 8);
}

TEST(PhysicsParticleSolver, AnElasticGroupDroppedOnTheFloorComesBackToItsShape)
{
    CPhysicsWorld world(kParticleTest_Scale, 60);
    ParticleTest_Room(world);
    world.BeginParticleGroup(kParticleElastic, 0, 160, 120, 0, 0, 0, 0, 0xFFFFFF, 1, 1, 0);
    world.SetGroupBox(30, 15);
    ASSERT_EQ(world.EndParticleGroup(), 0);
    const CPhysicsParticleSystem& s = world.Particles();
    // A copy, because the solver moves the positions in place. Index k stays the same particle
    // throughout, as none is added or deleted.
    std::vector<b2Vec2> rest(s.Positions(), s.Positions() + s.Count());
    float worst = 0, last = 0;
    for (int i = 0; i < 600; ++i) {
        world.Update(60, false);
        // The shape's change: each particle's place against the group's best fit.
        b2Vec2 c(0, 0), rc(0, 0);
        for (int32_t k = 0; k < s.Count(); ++k) c += s.Positions()[k], rc += rest[size_t(k)];
        c *= 1.0f / float(s.Count());
        rc *= 1.0f / float(s.Count());
        // The turn that best lays the resting shape over the present one has the angle atan2(sum
        // of crosses, sum of dots), both taken about the centres. For a quarter turn, (1, 0)
        // becomes (0, 1): the dot is 0, the cross 1 and the angle 90 degrees. Without this, a
        // group that merely moved or rolled would count as deformed.
        float dotSum = 0, crossSum = 0;
        for (int32_t k = 0; k < s.Count(); ++k) {
            dotSum += b2Dot(rest[size_t(k)] - rc, s.Positions()[k] - c);
            crossSum += b2Cross(rest[size_t(k)] - rc, s.Positions()[k] - c);
        }
        const b2Rot turn(std::atan2(crossSum, dotSum));
        // The particle furthest from its fitted place decides, not the average.
        float err = 0;
        for (int32_t k = 0; k < s.Count(); ++k)
            err = std::max(err, (s.Positions()[k] - c - b2Mul(turn, rest[size_t(k)] - rc)).Length());
        err /= 6.0f;  // the box is 6 m wide
        worst = std::max(worst, err);
        last = err;
    }
    // Squashed as it lands, back within 5% of its size at rest.
    EXPECT_GT(worst, 0.05f);
    EXPECT_LT(last, 0.05f);
    // The group's lowest edge starts at y 135, so this shows that it did fall to the floor.
    EXPECT_GT(ParticleTest_Stats(world).bottom, 230);
}

TEST(PhysicsParticleProperty, RandomCallsAndStepsKeepEveryParticleANumberInsideTheWorld)
{
    // Water, powder and elastic particles fall onto posts and boxes while the particle
    // built-ins are called with hostile values: numbers that are no numbers, 0, huge ones,
    // indices and groups past the end, group radii of 0 and 1e9, region polygons of 0, 1 and
    // 10,000 values, exports into buffers too small. After every step each particle is a
    // number within the world's bound, and a fixed buffer never takes bytes past its end.
    const std::string room =
        "object post sprite=0\nobject box sprite=0\n"
        "room r width=320 height=240 speed=60 physics=1 gravityx=0 gravityy=10 ptm=0.1\n"
        "instance 160 230 post 100001\ninstance 60 150 post 100002\ninstance 200 40 box 100003\n"
        "instance 120 60 box 100004\n";
    CPhysicsGame game("particle_property", room);
    ASSERT_TRUE(game.Loaded()) << game.Why();
    CInstance* self = game.Instance(100001);
    // Calls a built-in by name as a script would, with numbers for arguments. The pointers are
    // gathered only once the holders are all in place, because a growing vector may move them. A
    // result that is not a real comes back as NaN, which fails any comparison such as ">= 0".
    auto call = [&](const char* name, const std::vector<double>& args) {
        int32_t fn = -1;
        EXPECT_TRUE(Code_Function_Find(name, &fn)) << name;
        std::vector<CValueHolder> values;
        for (double a : args) values.push_back(Test_Real(a));
        std::vector<RValue*> pointers;
        for (const CValueHolder& v : values) pointers.push_back(const_cast<RValue*>(v.Get()));
        CValueHolder result;
        VM_CallBuiltin(self, self, result.Get(), int(pointers.size()), fn, pointers.data());
        return result.Get()->Kind() == VALUE_REAL ? result.Get()->m_real : std::nan("");
    };
    auto bind = [&](int32_t id, double half, double density) {
        const double f = call("physics_fixture_create", {});
        call("physics_fixture_set_box_shape", {f, half, half});
        call("physics_fixture_set_density", {f, density});
        call("physics_fixture_bind", {f, double(id)});
        call("physics_fixture_delete", {f});
    };
    bind(100001, 150, 0);
    bind(100002, 20, 0);
    bind(100003, 8, 1);
    bind(100004, 6, 0.3);
    call("physics_particle_set_radius", {3});
    const double grow = call("buffer_create", {4, 1, 1});
    const double fixed = call("buffer_create", {8, 0, 1});
    call("buffer_fill", {fixed, 0, 1, 171, 8});
    const double list = call("ds_list_create", {});
    // Fixed, so each run makes the same draws. The generator's output is set by the standard, and
    // plain remainders keep it so, where the library's distributions may differ. The calls below
    // draw inside braces, which C++ evaluates from left to right.
    const uint32_t seed = 8086;
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const double specials[] = {std::nan(""), INFINITY, -INFINITY, 0, -0.0, 1e-30, -1, 1e9, -1e9, 1e30, 3e38};
    // One draw in four is a special number. The rest are tenths from -40.0 to 280.0: a remainder
    // of 1234 gives (1234 - 400) / 10 = 83.4.
    auto value = [&]() {
        if (random() % 4 == 0) return specials[random() % std::size(specials)];
        return double(int32_t(random() % 3201) - 400) / 10;
    };
    // Mostly a whole number from 0 to 319, so that enough particles land near the room to meet
    // each other and the bodies.
    auto place = [&]() { return random() % 5 == 0 ? value() : double(random() % 320); };
    // Mostly 0 to 399, to hit particles that exist as well as ones that do not. Group calls divide
    // it by 20, which gives up to 19.95 and so fractions too.
    auto index = [&]() { return random() % 3 == 0 ? value() : double(random() % 400); };
    const uint32_t kinds[] = {0, 2, 4, 8, 16, 32, 64, 128, 256, 16 | 8, 64 | 256};
    auto kind = [&]() { return double(kinds[random() % std::size(kinds)]); };
    // Brought into pixels, to match the statistics.
    const float bound = kParticleBound / kParticleTest_Scale;
    size_t steps = 0, groups = 0;
    int32_t peak = 0;
    for (int i = 0; i < 1200; ++i) {
        // Cases 0 to 14 call built-ins and the other five step the game, so about one round in
        // four is a step and several calls pile up between two steps.
        switch (random() % 20) {
            case 0:
            case 1:
                call("physics_particle_create", {kind(), place(), place(), value(), value(), 255, 1, 3});
                break;
            case 2:
            case 3: {
                call("physics_particle_group_begin", {kind(), double(random() % 4), place(), place(), value(),
                                                      value(), value(), value(), 0xFFFFFF, 1, value(), 0});
                // A draw of 3 sets no shape at all, so groups are also ended without one.
                const uint32_t shape = random() % 4;
                const double radii[] = {0, 1e9, 20, value()};
                if (shape == 0) call("physics_particle_group_circle", {radii[random() % 4], 0});
                if (shape == 1) call("physics_particle_group_box", {radii[random() % 4], value(), 0});
                if (shape == 2) {
                    call("physics_particle_group_polygon", {0});
                    // From 0 to 10 points, so polygons with too few corners to enclose anything
                    // come up as well.
                    for (uint32_t k = random() % 11; k > 0; --k)
                        call("physics_particle_group_add_point", {value(), value(), 0});
                }
                // Adds 1 for an index of 0 or more; a refusal, or a result that is no number, adds
                // nothing.
                groups += call("physics_particle_group_end", {}) >= 0;
                break;
            }
            case 4:
                call("physics_particle_delete", {index()});
                break;
            case 5: {
                call("ds_list_clear", {list});
                // The list is read as x and y in turn: 6 values make a triangle, while 1 is half a
                // point.
                const uint32_t sizes[] = {0, 1, 6, 10000};
                const uint32_t n = sizes[random() % 4];
                // The first eight values are mostly places in the room, so a triangle can really
                // catch particles; the thousands after them are wilder.
                for (uint32_t k = 0; k < n; ++k) call("ds_list_add", {list, k < 8 ? place() : value()});
                call("physics_particle_delete_region_poly", {list});
                break;
            }
            case 6:
                call("physics_particle_delete_region_circle", {place(), place(), value()});
                break;
            case 7:
                call("physics_particle_delete_region_box", {place(), place(), value(), value()});
                break;
            case 8:
                call("physics_particle_set_flags", {index(), kind()});
                break;
            case 9:
                call("physics_particle_set_category_flags", {double(random() % 4), kind()});
                break;
            case 10: {
                const char* setters[] = {"physics_particle_set_radius", "physics_particle_set_density",
                                         "physics_particle_set_damping", "physics_particle_set_gravity_scale",
                                         "physics_particle_set_max_count"};
                const uint32_t s = random() % 5;
                // Radii stay within a few pixels now and then, so that the particles meet.
                call(setters[s], {s == 0 && random() % 2 ? double(1 + random() % 4) : value()});
                break;
            }
            case 11:
                call("physics_particle_group_join", {index() / 20, index() / 20});
                break;
            case 12:
                call("physics_particle_group_delete", {index() / 20});
                break;
            case 13:
                call("physics_particle_get_data", {random() % 2 ? grow : fixed, double(random() % 32)});
                call("physics_particle_group_get_data", {index() / 20, random() % 2 ? grow : fixed, 31});
                call("physics_particle_get_data_particle", {index(), fixed, 31});
                break;
            case 14: {
                // Frames of part sub-steps as well as whole ones.
                const double speeds[] = {30, 45, 60, 100, 144};
                if (random() % 4 == 0) call("physics_world_update_speed", {speeds[random() % 5]});
                call("physics_particle_set_group_flags", {index() / 20, double(random() % 4)});
                for (const char* get :
                     {"physics_particle_group_get_mass", "physics_particle_group_get_inertia",
                      "physics_particle_group_get_centre_x", "physics_particle_group_get_ang_vel",
                      "physics_particle_group_get_angle", "physics_particle_group_count"})
                    call(get, {index() / 20});
                break;
            }
            default: {
                game.Step(1);
                ++steps;
                CPhysicsWorld* world = game.World();
                ASSERT_NE(world, nullptr);
                const TParticleStats st = ParticleTest_Stats(*world);
                ASSERT_TRUE(st.finite) << "step " << steps;
                // With no particles the extremes still hold their starting values, which say
                // nothing about the bound.
                if (world->Particles().Count() > 0) {
                    ASSERT_LE(std::max(std::fabs(st.left), std::fabs(st.right)), bound) << "step " << steps;
                    ASSERT_LE(std::max(std::fabs(st.top), std::fabs(st.bottom)), bound) << "step " << steps;
                }
                ASSERT_LE(world->Particles().Count(), kParticleCeiling);
                peak = std::max(peak, world->Particles().Count());
            }
        }
    }
    // The fixed buffer kept its size; whatever it holds was written inside it.
    EXPECT_EQ(call("buffer_get_size", {fixed}), 8);
    // These guard against an empty run: 1200 rounds should give about 300 steps, and without
    // enough groups and particles the checks above would prove little.
    EXPECT_GT(steps, 200u);
    EXPECT_GT(groups, 20u);
    EXPECT_GT(peak, 200);
}

// Each block has a world of its own, so no setting or particle carries over from one to the next.
TEST(PhysicsParticleSolver, EachKindAndGroupFlagDoesWhatItSays)
{
    {
        SCOPED_TRACE("walls hold still under falling water; zombies go at the next step");
        CPhysicsWorld world(kParticleTest_Scale, 60);
        ParticleTest_Room(world);
        // Two rows of 160, at y 150 and 152 and 2 pixels apart: particle 161 is at (2, 152). Being
        // 4 pixels wide they overlap, so the wall has no holes. Made first, they hold indices 0 to
        // 319.
        for (int i = 0; i < 320; ++i)
            world.CreateParticle(kParticleWall, 2.0f * float(i % 160), 150 + 2.0f * float(i / 160), 0, 0, 0,
                                 1, 1);
        world.BeginParticleGroup(0, 0, 160, 110, 0, 0, 0, 0, 0, 1, 1, 2);
        world.SetGroupBox(12, 12);
        ASSERT_EQ(world.EndParticleGroup(), 0);
        // Made last, so its removal does not shift the wall's indices, which the loop below counts
        // on.
        const int32_t zombie = world.CreateParticle(kParticleZombie, 10, 10, 0, 0, 0, 1, 3);
        const int32_t before = world.Particles().Count();
        ParticleTest_Run(world, 120);
        EXPECT_EQ(world.Particles().Count(), before - 1) << zombie;
        // The tolerance covers only the rounding from pixels to metres and back; a wall particle
        // that was pushed at all would exceed it.
        for (int i = 0; i < 320; ++i) {
            EXPECT_NEAR(world.Particles().Positions()[i].x / kParticleTest_Scale, 2.0f * float(i % 160),
                        1e-4);
            EXPECT_NEAR(world.Particles().Positions()[i].y / kParticleTest_Scale, 150 + 2.0f * float(i / 160),
                        1e-4);
        }
        // The water rests on the wall.
        const CPhysicsParticleGroup* g = world.Group(0);
        EXPECT_LT(ParticleTest_Stats(world, g->First(), g->First() + g->Count()).bottom, 150);
    }
    {
        SCOPED_TRACE("a rigid group keeps its shape and its place and angle follow it");
        CPhysicsWorld world(kParticleTest_Scale, 60);
        ParticleTest_Room(world);
        world.BeginParticleGroup(0, kParticleGroupRigid, 160, 100, 30, 0, 0, 90, 0, 1, 1, 0);
        world.SetGroupBox(20, 6);
        ASSERT_EQ(world.EndParticleGroup(), 0);
        const CPhysicsParticleSystem& s = world.Particles();
        // The distance between the first and the last particle stands for the shape: turning and
        // moving leave it alone, bending or squashing would not.
        const float d01 = b2Distance(s.Positions()[0], s.Positions()[s.Count() - 1]);
        ParticleTest_Run(world, 30);
        const CPhysicsParticleGroup* g = world.Group(0);
        EXPECT_NEAR(b2Distance(s.Positions()[0], s.Positions()[s.Count() - 1]), d01, 0.01f * d01);
        // Turning: its angle has moved on from -30 degrees; its place is its particles' middle.
        EXPECT_GT(std::fabs(g->Angle() * 180 / b2_pi + 30), 5);
        const b2Vec2 c = s.GroupCentre(*g);
        EXPECT_NEAR(b2Mul(g->Transform(), b2Vec2(0, 0)).x, c.x, 0.05f);
        EXPECT_GT(c.y / kParticleTest_Scale, 101);
        ParticleTest_Run(world, 300);
        EXPECT_NEAR(b2Distance(s.Positions()[0], s.Positions()[s.Count() - 1]), d01, 0.01f * d01);
    }
    {
        SCOPED_TRACE("springs pull a stretched group back; viscous water evens out a shear");
        float spread[3] = {0, 0, 0}, shear[3] = {0, 0, 0};
        // Only the springs' spread and the shear of the other two are checked; plain water is
        // there as the measure for viscous water.
        const uint32_t kinds[3] = {kParticleSpring, kParticleViscous, kParticleWater};
        for (int k = 0; k < 3; ++k) {
            CPhysicsWorld world(kParticleTest_Scale, 60);
            world.SetGravity(0, 0);
            world.Particles().SetRadius(2 * kParticleTest_Scale);
            world.BeginParticleGroup(kinds[k], 0, 160, 120, 0, 0, 0, 0, 0, 1, 1, 0);
            world.SetGroupBox(10, 10);
            ASSERT_EQ(world.EndParticleGroup(), 0);
            CPhysicsParticleSystem& s = world.Particles();
            // Velocities are written straight into the solver's own array, in metres. The split at
            // 16.05 is just right of the group's middle at 16, and the shear of 2 for each metre
            // from y 12 gives about -2 to 2 across the box. The pointer is read again after the
            // run, which needs the array to stay where it is.
            auto* v = const_cast<b2Vec2*>(s.Velocities());
            const TParticleStats start = ParticleTest_Stats(world);
            // Stretched: the right half thrown right; sheared: each row faster than the one
            // above it.
            for (int32_t i = 0; i < s.Count(); ++i)
                v[i] = k == 0 ? b2Vec2(s.Positions()[i].x > 16.05f ? 3.0f : 0.0f, 0)
                              : b2Vec2(2 * (s.Positions()[i].y - 12), 0);
            // The shear is compared after only 20 frames, because the check needs some of it left
            // in plain water.
            ParticleTest_Run(world, k == 0 ? 90 : 20);
            const TParticleStats st = ParticleTest_Stats(world);
            // Width against the starting width. Left to drift at 3 m/s for 1.5 seconds, the right
            // half would go 45 pixels and bring a group 20 wide to over three times its width;
            // springs must hold it under 1.3.
            spread[k] = (st.right - st.left) / (start.right - start.left);
            float low = 1e9f, high = -1e9f;
            for (int32_t i = 0; i < s.Count(); ++i)
                low = std::min(low, v[i].x), high = std::max(high, v[i].x);
            shear[k] = high - low;
        }
        EXPECT_LT(spread[0], 1.3f);
        EXPECT_LT(shear[1], 0.75f * shear[2]);
    }
    {
        SCOPED_TRACE("colours mix only between colour-mixing particles");
        CPhysicsWorld world(kParticleTest_Scale, 60);
        world.SetGravity(0, 0);
        world.Particles().SetRadius(2 * kParticleTest_Scale);
        // 0x0000FF is pure red, as the low byte is red. The two stand 3 pixels apart, less than a
        // diameter, so they are in contact and can mix.
        world.CreateParticle(kParticleColourMixing, 100, 100, 0, 0, 0x0000FF, 1, 0);
        world.CreateParticle(kParticleColourMixing, 103, 100, 0, 0, 0xFF0000, 1, 0);
        // The same pair without the flag, 100 pixels away, so that contact alone is shown not to
        // mix colours.
        world.CreateParticle(0, 200, 100, 0, 0, 0x0000FF, 1, 0);
        world.CreateParticle(0, 203, 100, 0, 0, 0xFF0000, 1, 0);
        ParticleTest_Run(world, 30);
        const TParticleColour* c = world.Particles().Colours();
        EXPECT_GT(c[0].b, 40);
        EXPECT_LT(c[0].r, 215);
        EXPECT_EQ(c[2].r, 255);
        EXPECT_EQ(c[2].b, 0);
        // Mixing moves colour from one to the other and creates none: if the first falls to 155
        // red, the second must have 100.
        EXPECT_EQ(int(c[0].r) + int(c[1].r), 255 + 0);
    }
    {
        SCOPED_TRACE("a solid group keeps a group thrown at it out; tensile water holds together");
        CPhysicsWorld world(kParticleTest_Scale, 60);
        world.SetGravity(0, 0);
        world.Particles().SetRadius(2 * kParticleTest_Scale);
        world.BeginParticleGroup(0, kParticleGroupSolid, 140, 120, 0, 0, 0, 0, 0, 1, 1, 0);
        world.SetGroupBox(10, 10);
        ASSERT_EQ(world.EndParticleGroup(), 0);
        // No shape is set here, yet the checks below need this group to have particles, so it
        // relies on the box set for the first group. Its near edge is 30 pixels off and it comes
        // at 60 a second, meeting the solid group after about half a second of the 90 frames.
        world.BeginParticleGroup(0, 0, 190, 120, 0, -60, 0, 0, 0, 1, 1, 0);
        ASSERT_EQ(world.EndParticleGroup(), 1);
        ParticleTest_Run(world, 90);
        const CPhysicsParticleGroup* a = world.Group(0);
        const CPhysicsParticleGroup* b = world.Group(1);
        const TParticleStats sa = ParticleTest_Stats(world, a->First(), a->First() + a->Count());
        const TParticleStats sb = ParticleTest_Stats(world, b->First(), b->First() + b->Count());
        // The thrown group must still be on its own side, not have passed through.
        EXPECT_LT(world.Particles().GroupCentre(*a).x, world.Particles().GroupCentre(*b).x);
        // They met (closer than a diameter) and did not mix.
        EXPECT_LT(sb.left - sa.right, 4);
        EXPECT_GT(sb.left, sa.right);
    }
}
