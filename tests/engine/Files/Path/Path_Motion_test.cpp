// The straight-line and potential-field planners in a room of solid boxes: the way around a
// wall, the instance as it was after every search, the settings' ranges and searches that
// would never end.
#include "Files/Path/Path_Motion.h"

#include "Files/Command/Command_Query.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Path/Path_Class.h"
#include "Files/Path/Path_Main.h"
#include "support/Test_CollisionWorld.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace {
// A 16 x 16 mover at (0, 0) and a solid wall of 16 x 48 at (64, -16) between it and (120, 8).
class PathMotion : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const int box = m_world.AddSprite(16, 16);
        m_mover = m_world.AddObject("mover", box);
        m_wallObject = m_world.AddObject("wall", m_world.AddSprite(16, 48), true);
        m_world.Ready();
        m_self = m_world.Add(m_mover, 0, 0);
        m_world.Add(m_wallObject, 64, -16);
        m_path = Path_Add();
        // The searches start from the default settings, whatever an earlier test left.
        Motion_PotentialSettings(30, 10, 3, true);
    }
    void TearDown() override
    {
        Path_Free();
        Motion_PotentialSettings(30, 10, 3, true);
    }
    CPath* Path() { return Path_Data(m_path); }

    CCollisionWorld m_world{true};
    CObject* m_mover = nullptr;
    CObject* m_wallObject = nullptr;
    CInstance* m_self = nullptr;
    int m_path = -1;
};
}  // namespace

TEST_F(PathMotion, APotentialPathGoesRoundTheWallAndLeavesTheInstanceAsItWas)
{
    m_self->SetHSpeed(1.5f);
    m_self->SetVSpeed(-0.25f);
    const float direction = m_self->m_direction;
    ASSERT_TRUE(Motion_PotentialPath(m_self, m_path, 120, 8, 4, 4, -3, false));
    const CPath* path = Path();
    ASSERT_GT(path->GetCount(), 31);  // longer than the straight line of 30 steps
    EXPECT_EQ(path->GetPoint(path->GetCount() - 1).x, 120);
    for (int i = 0; i < path->GetCount(); ++i)
        EXPECT_TRUE(Command_PlaceFree(m_self, path->GetPoint(i).x, path->GetPoint(i).y)) << "point " << i;
    EXPECT_LE(path->GetLength(), Path_SegmentLength(0, 0, 120, 8) * 4);
    EXPECT_EQ(m_self->m_x, 0);
    EXPECT_EQ(m_self->m_y, 0);
    EXPECT_EQ(m_self->m_direction, direction);
    EXPECT_EQ(m_self->m_hspeed, 1.5f);
    EXPECT_EQ(m_self->m_vspeed, -0.25f);
    // The straight line stops at the wall; the wall's object as the only obstacle, likewise.
    EXPECT_FALSE(Motion_LinearPath(m_self, m_path, 120, 8, 4, -3, false));
    EXPECT_FALSE(Motion_LinearPath(m_self, m_path, 120, 8, 4, m_wallObject->m_index, true));
    EXPECT_TRUE(Motion_LinearPath(m_self, m_path, 120, 8, 4, m_mover->m_index, true));
    EXPECT_EQ(m_self->m_hspeed, 1.5f);
}

TEST_F(PathMotion, PotentialSettingsAreAtLeastOne)
{
    struct Case
    {
        const char* name;
        float in[3];
        bool onSpot;
        float out[3];
    };
    const Case cases[] = {
        {"zeros", {0, 0, 0}, false, {1, 1, 1}},
        {"fractions and negatives", {0, 0.5f, -3}, true, {1, 1, 1}},
        {"not numbers", {NAN, INFINITY, -INFINITY}, true, {1, FLT_MAX, 1}},
        {"kept", {45, 2.5f, 4}, true, {45, 2.5f, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Motion_PotentialSettings(c.in[0], c.in[1], c.in[2], c.onSpot);
        const TMotionPotentialSettings s = Motion_GetPotentialSettings();
        EXPECT_EQ(s.maxRotation, c.out[0]);
        EXPECT_EQ(s.rotationStep, c.out[1]);
        EXPECT_EQ(s.ahead, c.out[2]);
        EXPECT_EQ(s.onSpot, c.onSpot);
    }
    // Turning on the spot by the largest number still leaves a direction that is a number.
    Motion_PotentialSettings(INFINITY, 10, 3, true);
    m_world.Add(m_wallObject, 0, 16);
    m_world.Add(m_wallObject, 0, -48);
    m_world.Add(m_wallObject, 16, -16);
    m_world.Add(m_wallObject, -16, -16);
    EXPECT_FALSE(Motion_PotentialStep(m_self, 0, 100, 4, -3, false));
    EXPECT_TRUE(std::isfinite(m_self->m_direction));
    EXPECT_EQ(m_self->m_y, 0);
}

TEST_F(PathMotion, SearchesThatWouldNotEndGiveUpWithAnError)
{
    struct Case
    {
        const char* name;
        bool potential;
        const char* text;
    };
    const Case cases[] = {
        {"linear", false, "mp_linear_path() - no way to the goal within 100000 steps"},
        {"potential", true, "mp_potential_path() - no way to the goal within 100000 steps"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CErrorRecorder errors;
        // Steps of a thousandth of a pixel towards a goal a thousand pixels away.
        const bool found = c.potential ? Motion_PotentialPath(m_self, m_path, 0, 1000, 0.001f, 2, -3, false)
                                       : Motion_LinearPath(m_self, m_path, 0, 1000, 0.001f, -3, false);
        EXPECT_FALSE(found);
        EXPECT_EQ(errors.Text(), c.text);
        EXPECT_EQ(Path()->GetCount(), 100001);  // the start and one point a step
        EXPECT_EQ(m_self->m_y, 0);
    }
}

TEST_F(PathMotion, NoInstanceOrPathMakesNoSearch)
{
    EXPECT_FALSE(Motion_LinearStep(nullptr, 10, 0, 4, -3, false));
    EXPECT_FALSE(Motion_PotentialStep(nullptr, 10, 0, 4, -3, false));
    EXPECT_FALSE(Motion_LinearPath(nullptr, m_path, 10, 0, 4, -3, false));
    EXPECT_FALSE(Motion_PotentialPath(m_self, m_path + 1, 10, 0, 4, 2, -3, false));
    EXPECT_EQ(Path()->GetCount(), 0);
    // Infinite and undefined goals leave the instance where it is.
    for (float goal : {INFINITY, -INFINITY, NAN}) {
        EXPECT_FALSE(Motion_LinearStep(m_self, goal, 0, 4, -3, false));
        EXPECT_FALSE(Motion_PotentialStep(m_self, 0, goal, 4, -3, false));
        EXPECT_FALSE(Motion_PotentialPath(m_self, m_path, goal, goal, 4, 2, -3, false));
        EXPECT_EQ(m_self->m_x, 0);
        EXPECT_EQ(m_self->m_y, 0);
    }
}
