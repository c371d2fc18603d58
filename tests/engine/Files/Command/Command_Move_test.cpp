/*
 * Moves instances with the movement commands and checks where they end or how their speed changes:
 * contact, outside, bounce, snap, towards a point and wrap. Most tests use a scene with a ball and
 * solid walls of the same 16 x 16 box, so a ball at x covers x to x + 15. Directions are in
 * degrees, with 0 to the right, 90 up and 180 to the left, while y grows downwards. The bounce and
 * wrap tables build a new world for each case, so no case sees the instances of another.
 */
#include "Files/Command/Command_Move.h"

#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Room/Room_Class.h"
#include "support/Test_CollisionWorld.h"

#include <gtest/gtest.h>

namespace {
// A 16 x 16 ball and solid walls around it.
struct TCommandMoveScene
{
    // The sprite and the objects are registered before Ready; the tests then add their own
    // instances to the running room.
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
    // The wall starts at 50 and the ball is 16 wide, so at 34 it covers 34 to 49. The maximum of 0
    // does not mean no steps: the ball travels 34.
    EXPECT_FLOAT_EQ(ball->m_x, 34);  // its box ends just before the wall's
    Command_MoveContact(ball, 180, 10, false);
    EXPECT_NEAR(ball->m_x, 24, 1e-4);  // at most 10 steps
    // Already in contact: nothing moves.
    ball->SetPosition(45, 0);
    Command_MoveContact(ball, 180, 0, false);
    EXPECT_EQ(ball->m_x, 45);
    // At 45 the ball covers 45 to 60 and overlaps the wall from 50 on. Going left it is free at
    // 34, 11 steps away; with a maximum of 3 it stops at 42, still overlapping.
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
    // The wall to the right blocks the horizontal step, since at x 8 the ball covers 8 to 23 and
    // the wall starts at 20; the vertical step is free and keeps its speed. With the corner,
    // either step alone is free, but both together put the ball at (8, 8), into the wall at (20,
    // 20), so both speeds turn round.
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
    // Seven walls stacked from y -48 to 63 make one flat face, so the ball at y 0 to 15 meets no
    // corner or end of it.
    for (int i = -3; i <= 3; ++i) s.w.Add(s.wallObject, 20, float(i * 16));  // a wall to the right
    ball->SetDirection(0);
    ball->SetSpeed(8);
    Command_Bounce(ball, true, false);
    // The exact angle is left open; between 90 and 270 the ball has a leftward part in its motion.
    EXPECT_GT(ball->m_direction, 90);
    EXPECT_LT(ball->m_direction, 270);
}

TEST(CommandMove, SnapTowardsAndSprite)
{
    TCommandMoveScene s;
    CInstance* ball = s.w.Add(s.ballObject, 24, 7);
    // A vertical step of 0 leaves y alone, so 7 stays 7. Horizontally 24 / 16 is 1.5, which
    // becomes 2 and gives 32; the negative side mirrors this.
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
    // The point lies straight up, and up is negative y, so direction 90 with speed 3 gives a
    // vertical speed of -3.
    EXPECT_FLOAT_EQ(ball->m_vspeed, -3);
}

// Wrapping in a 100 x 80 room with a 16 x 8 sprite: an instance that has left on the side it
// is moving towards comes back on the other side, shifted by its sprite's size times its scale.
TEST(CommandMove, WrapBringsAnInstanceBackOnTheOtherSide)
{
    struct TWrapCase
    {
        const char* name;
        float x, y, h, v, xscale, yscale;
        bool horizontal, vertical, sprite;
        float wantX, wantY;
    };
    // The shift is the room's size plus the scaled sprite size. From -5 moving left: -5 + 100 + 16
    // = 111. From 100 moving right: 100 - 116 = -16. Twice as wide, 120 - (100 + 32) = -12. A
    // mirrored sprite counts as -16, so -5 + 100 - 16 = 79.
    const TWrapCase cases[] = {
        {"left out moving left", -5, 40, -2, 0, 1, 1, true, true, true, 111, 40},
        {"right at the edge moving right", 100, 40, 2, 0, 1, 1, true, true, true, -16, 40},
        {"just inside on the right", 99, 40, 2, 0, 1, 1, true, true, true, 99, 40},
        {"left out but moving right", -5, 40, 2, 0, 1, 1, true, true, true, -5, 40},
        {"left out, standing still", -5, 40, 0, 0, 1, 1, true, true, true, -5, 40},
        {"top out moving up", 50, -3, 0, -1, 1, 1, true, true, true, 50, 85},
        {"bottom out moving down", 50, 80, 0, 1, 1, 1, true, true, true, 50, -8},
        {"both axes at once", 120, -3, 1, -1, 1, 1, true, true, true, 4, 85},
        {"only the vertical axis asked for", 120, 90, 1, 1, 1, 1, false, true, true, 120, 2},
        {"only the horizontal axis asked for", 120, 90, 1, 1, 1, 1, true, false, true, 4, 90},
        {"scaled twice as wide", 120, 40, 1, 0, 2, 1, true, true, true, -12, 40},
        {"scaled three times as high", 50, -3, 0, -1, 1, 3, true, true, true, 50, 101},
        {"mirrored", -5, 40, -1, 0, -1, 1, true, true, true, 79, 40},
        {"without a sprite", 100, 80, 1, 1, 1, 1, true, true, false, 0, 0},
    };
    for (const TWrapCase& c : cases) {
        SCOPED_TRACE(c.name);
        CCollisionWorld w(false);
        // Sprite -1 means none: the shift is then the room's size alone, and (100, 80) lands on
        // (0, 0).
        CObject* object = w.AddObject("rover", c.sprite ? w.AddSprite(16, 8) : -1);
        w.Ready();
        Room_Current()->m_width = 100;
        Room_Current()->m_height = 80;
        CInstance* rover = w.Add(object, c.x, c.y);
        rover->SetHSpeed(c.h);
        rover->SetVSpeed(c.v);
        rover->m_imageXScale = c.xscale;
        rover->m_imageYScale = c.yscale;
        Command_Wrap(rover, c.horizontal, c.vertical);
        EXPECT_FLOAT_EQ(rover->m_x, c.wantX);
        EXPECT_FLOAT_EQ(rover->m_y, c.wantY);
    }
}
