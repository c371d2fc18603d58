#include "Files/Command/Command_Layer.h"

#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "support/Test_CollisionWorld.h"

#include <gtest/gtest.h>

namespace {
// A 16 x 16 ball and solid walls around it.
struct TCommandMoveScene
{
    TCommandMoveScene() : w(true)
    {
        const int box = w.AddSprite(16, 16);
        ballObject = w.AddObject("ball", box);
        wallObject = w.AddObject("wall", box, true);
        w.Ready();
    }
    CCollisionWorld w;
    CObject *ballObject, *wallObject;
};
}  // namespace

TEST(CommandMove, ContactAndOutside)
{
    TCommandMoveScene s;
    CInstance* ball = s.w.Add(s.ballObject, 0, 0);
    s.w.Add(s.wallObject, 50, 0);
    Command_MoveContact(ball, 0, 0, false);
    EXPECT_FLOAT_EQ(ball->m_x, 34);  // its box ends just before the wall's
    Command_MoveContact(ball, 180, 10, false);
    EXPECT_NEAR(ball->m_x, 24, 1e-4);  // at most 10 steps
    // Already in contact: nothing moves.
    ball->SetPosition(45, 0);
    Command_MoveContact(ball, 180, 0, false);
    EXPECT_EQ(ball->m_x, 45);
    Command_MoveOutside(ball, 180, 0, false);
    EXPECT_NEAR(ball->m_x, 34, 1e-3);
    ball->SetPosition(45, 0);
    Command_MoveOutside(ball, 180, 3, false);
    EXPECT_NEAR(ball->m_x, 42, 1e-3);
}

TEST(CommandMove, PlainBounceReversesTheBlockedAxis)
{
    struct TBounceCase
    {
        const char* name;
        float wallX, wallY, h, v, wantH, wantV;
    };
    const TBounceCase cases[] = {
        {"wall to the right", 20, 0, 8, 2, -8, 2},
        {"wall below", 0, 20, 2, 8, 2, -8},
        {"corner ahead only", 20, 20, 8, 8, -8, -8},
        {"open space", 200, 200, 8, 8, 8, 8},
    };
    for (const TBounceCase& c : cases) {
        SCOPED_TRACE(c.name);
        TCommandMoveScene s;
        CInstance* ball = s.w.Add(s.ballObject, 0, 0);
        s.w.Add(s.wallObject, c.wallX, c.wallY);
        ball->SetHSpeed(c.h);
        ball->SetVSpeed(c.v);
        Command_Bounce(ball, false, false);
        EXPECT_FLOAT_EQ(ball->m_hspeed, c.wantH);
        EXPECT_FLOAT_EQ(ball->m_vspeed, c.wantV);
    }
}

TEST(CommandMove, AdvancedBounceTurnsAwayFromTheWall)
{
    TCommandMoveScene s;
    CInstance* ball = s.w.Add(s.ballObject, 0, 0);
    for (int i = -3; i <= 3; ++i) s.w.Add(s.wallObject, 20, float(i * 16));  // a wall to the right
    ball->SetDirection(0);
    ball->SetSpeed(8);
    Command_Bounce(ball, true, false);
    EXPECT_GT(ball->m_direction, 90);
    EXPECT_LT(ball->m_direction, 270);
}

TEST(CommandMove, SnapTowardsAndSprite)
{
    TCommandMoveScene s;
    CInstance* ball = s.w.Add(s.ballObject, 24, 7);
    Command_MoveSnap(ball, 16, 0);
    EXPECT_EQ(ball->m_x, 32);  // 1.5 goes away from zero
    EXPECT_EQ(ball->m_y, 7);
    ball->SetPosition(-24, 7);
    Command_MoveSnap(ball, 16, 0);
    EXPECT_EQ(ball->m_x, -32);
    ball->SetPosition(0, 0);
    Command_MoveTowardsPoint(ball, 0, -50, 3);
    EXPECT_FLOAT_EQ(ball->m_direction, 90);
    EXPECT_FLOAT_EQ(ball->m_speed, 3);
    EXPECT_FLOAT_EQ(ball->m_vspeed, -3);
}
