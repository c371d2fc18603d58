// The world's particles: the group table's growth and its stale entries, and the solver's
// behaviours in a world of its own (water, walls, bodies, the kinds and groups).
#include "Files/Physics/PhysicsParticles_Class.h"

#include "Files/Physics/PhysicsWorld_Class.h"
#include "support/Test_Values.h"

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <cmath>

namespace {
constexpr float kParticleTest_Scale = 0.1f;

// A box group of the given half size (pixels) at (x, y): its index.
int32_t ParticleTest_Box(CPhysicsWorld& world, uint32_t flags, uint32_t groupFlags, float x, float y,
                         float hw, float hh)
{
    world.BeginParticleGroup(flags, groupFlags, x, y, 0, 0, 0, 0, 0xFFFFFF, 1, 1, 0);
    world.SetGroupBox(hw, hh);
    return world.EndParticleGroup();
}
}  // namespace

TEST(PhysicsParticleGroups, TheTableGrowsOneThreeSixTenAndAGroupThatGoesLeavesNoEntry)
{
    CPhysicsWorld world(kParticleTest_Scale, 60);
    world.SetGravity(0, 0);
    const int32_t sizes[] = {1, 3, 3, 6, 6, 6, 10, 10, 10, 10};
    for (int32_t i = 0; i < 10; ++i) {
        EXPECT_EQ(ParticleTest_Box(world, 0, 0, 40.0f * float(i % 5), 40.0f * float(i / 5), 5, 5), i);
        EXPECT_EQ(world.GroupTableSize(), sizes[i]) << i;
    }
    // A group whose particles all go is removed by the step: its index holds nothing, and
    // nothing reads its freed figures.
    CPhysicsParticleGroup* third = world.Group(3);
    ASSERT_NE(third, nullptr);
    for (int32_t i = third->First(); i < third->First() + third->Count(); ++i) world.DeleteParticle(i);
    world.Update(60, false);
    EXPECT_EQ(world.Group(3), nullptr);
    EXPECT_EQ(world.AllocGroupSlot(), 3);
    // Joined groups: the second index is emptied, and the first holds both groups' particles
    // in one run.
    const int32_t a = world.Group(0)->Count(), b = world.Group(1)->Count();
    world.JoinParticleGroups(0, 1);
    EXPECT_EQ(world.Group(1), nullptr);
    ASSERT_NE(world.Group(0), nullptr);
    EXPECT_EQ(world.Group(0)->Count(), a + b);
    const CPhysicsParticleGroup* g = world.Group(0);
    for (const auto& other : world.Particles().Groups())
        if (other.get() != g)
            EXPECT_TRUE(other->First() >= g->First() + g->Count() ||
                        other->First() + other->Count() <= g->First());
}
