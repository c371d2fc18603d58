/*
 * Checks how an instance moves and how its bounding box follows: speed and direction against
 * components, friction and gravity, boxes of scaled and turned sprites, and paths. One instance
 * belongs to the fixture and is reused by the rows of a test, so a row sets the values it relies
 * on and finds the others as the row before left them. y grows downwards and angles turn against
 * the clock, so 90 degrees is up and 270 is down.
 */
#include "Files/Object/Instance_Class.h"

#include "Files/Path/Path_Main.h"
#include "Main/Quillborn_Settings.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "support/Test_Objects.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <limits>

namespace {
struct TMotionPathPoint
{
    float x, y, speed;
};
// A new straight path through the points; answers its index.
int InstanceMotion_AddPath(std::initializer_list<TMotionPathPoint> points, bool closed)
{
    const int index = Path_Add();
    CPath* path = Path_Data(index);
    path->SetClosed(closed);
    for (const TMotionPathPoint& p : points) path->AddPoint(p.x, p.y, p.speed);
    return index;
}

class InstanceMotion : public ::testing::Test
{
protected:
    InstanceMotion() : m_world(false), m_instance(0, 0, 100001, 0, false) {}
    // Sprites, paths and g_options are global and outlive the fixture; left set, the options would
    // change the boxes of later tests.
    void TearDown() override
    {
        Sprite_Free();
        Path_Free();
        g_options.collisionTracking = g_options.roundedBoundingBoxes = false;
    }
    // The world is declared first, so it is built before the instance and destroyed after it.
    CObjectWorld m_world;
    CInstance m_instance;
};
}  // namespace

TEST_F(InstanceMotion, PolarFormAndComponentsFollowEachOther)
{
    struct Components
    {
        float h, v, direction, speed;
    };
    // A vspeed of 3 alone points to 270 degrees, and (3, -3) to 45 degrees at the square root of
    // 18, about 4.2426. Standing still gives direction 0.
    for (const Components& c :
         {Components{0, 3, 270, 3}, {3, -3, 45, 4.2426405f}, {-2, 0, 180, 2}, {0, 0, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << c.h << ", " << c.v);
        m_instance.m_hspeed = c.h;
        m_instance.m_vspeed = c.v;
        m_instance.ComputeDirectionSpeed();
        EXPECT_FLOAT_EQ(m_instance.m_direction, c.direction);
        EXPECT_FLOAT_EQ(m_instance.m_speed, c.speed);
    }
    struct Polar
    {
        float direction, speed, h, v;
    };
    // Snapped: 90 degrees gives exactly 0 across; -90 keeps its sign and points down.
    for (const Polar& p : {Polar{90, 2, 0, -2}, {-90, 2, 0, 2}, {180, 1, -1, 0}, {450, 1, 0, -1}}) {
        SCOPED_TRACE(p.direction);
        m_instance.m_speed = p.speed;
        m_instance.SetDirection(p.direction);
        // The comparison is exact: a cosine of 90 degrees worked out in floating point leaves a
        // tiny value instead of 0, and without the snapping that would fail here.
        EXPECT_EQ(m_instance.m_hspeed, p.h);
        EXPECT_EQ(m_instance.m_vspeed, p.v);
    }
    EXPECT_EQ(m_instance.m_direction, 90.0f);  // 450 modulo 360
    // An angle within one turn keeps its sign, while ComputeDirectionSpeed gives 270 for the same
    // heading.
    m_instance.SetDirection(-90);
    EXPECT_EQ(m_instance.m_direction, -90.0f);
}

TEST_F(InstanceMotion, FrictionStopsWithoutTurningAndGravityAddsItsPull)
{
    struct Row
    {
        const char* name;
        float speed, friction, want;
    };
    // Friction works against the size of the speed and stops at 0: 1 - 2.5 would give -1.5 and
    // send the instance backwards. Negative speeds need the same rule mirrored.
    for (const Row& r : {Row{"slows", 3, 1, 2},
                         {"stops", 1, 2.5f, 0},
                         {"backwards slows", -3, 1, -2},
                         {"backwards stops", -1, 5, 0}}) {
        SCOPED_TRACE(r.name);
        m_instance.m_direction = 0;
        m_instance.m_speed = r.speed;
        m_instance.m_friction = r.friction;
        m_instance.ApplyFrictionGravity();
        EXPECT_FLOAT_EQ(m_instance.m_speed, r.want);
        EXPECT_FLOAT_EQ(m_instance.m_hspeed, r.want);
    }
    // The last row left a friction of 5, which would use up a pull of 0.5.
    m_instance.m_friction = 0;
    m_instance.m_speed = 0;
    m_instance.ComputeComponents();
    m_instance.m_gravity = 0.5f;  // straight down by default
    m_instance.ApplyFrictionGravity();
    m_instance.ApplyFrictionGravity();
    EXPECT_FLOAT_EQ(m_instance.m_vspeed, 1.0f);
    EXPECT_FLOAT_EQ(m_instance.m_direction, 270.0f);
    // One to the right joins one downwards: (1, 1) points halfway between 270 and 360 degrees.
    m_instance.AddMotion(0, 1);
    EXPECT_FLOAT_EQ(m_instance.m_direction, 315.0f);
}

TEST_F(InstanceMotion, BoundingBoxes)
{
    const int sprite = Sprite_AddEmpty();
    CSprite* s = Sprite_Data(sprite);
    s->m_bboxRight = s->m_bboxBottom = 15;  // 16 x 16
    s->m_numFrames = 1;
    s->m_precise = true;
    m_instance.SetSpriteIndex(sprite);
    struct Row
    {
        const char* name;
        float x, y, sx, sy, angle;
        int xorigin, yorigin;
        bool truncate;
        int left, top, right, bottom;
    };
    // The right and bottom edges name the last pixel inside, so 16 pixels from 10 end at 25.
    // Mirrored, they lie left of the position, -6 to 9; turned a quarter, they lie above it, 84 to
    // 99. The tie 10.5 goes to 10, and with truncate 11.7 gives 11 where rounding would give 12.
    const Row rows[] = {
        {"plain", 10, 20, 1, 1, 0, 0, 0, false, 10, 20, 25, 35},
        {"origin at the centre", 10, 20, 1, 1, 0, 8, 8, false, 2, 12, 17, 27},
        {"mirrored", 10, 20, -1, 1, 0, 0, 0, false, -6, 20, 9, 35},
        {"ties go to even", 10.5f, 20.5f, 1, 1, 0, 0, 0, false, 10, 20, 25, 35},
        {"truncated", 11.7f, 20.5f, 1, 1, 0, 0, 0, true, 11, 20, 26, 35},
        {"turned a quarter", 100, 100, 1, 1, 90, 0, 0, false, 100, 84, 115, 99},
        {"turned half", 100, 100, 1, 1, 180, 0, 0, false, 84, 84, 99, 99},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        s->m_xorigin = r.xorigin;
        s->m_yorigin = r.yorigin;
        g_options.collisionTracking = r.truncate;
        m_instance.SetPosition(r.x, r.y);
        m_instance.SetImageXScale(r.sx);
        m_instance.SetImageYScale(r.sy);
        m_instance.SetImageAngle(r.angle);
        m_instance.MarkBoxDirty();  // the sprite's origin changed under it
        m_instance.EnsureBoundingBox();
        EXPECT_EQ(m_instance.m_bboxLeft, r.left);
        EXPECT_EQ(m_instance.m_bboxTop, r.top);
        EXPECT_EQ(m_instance.m_bboxRight, r.right);
        EXPECT_EQ(m_instance.m_bboxBottom, r.bottom);
        EXPECT_TRUE(m_instance.m_instanceFlags & kInstanceFlagPrecise);
        EXPECT_FALSE(m_instance.m_instanceFlags & kInstanceFlagBoxDirty);
    }
    // Without a sprite the box is the position alone, cut towards zero even though the last row
    // turned collisionTracking off: 7.9 gives 7, not 8, and -2.5 gives -2.
    m_instance.SetSpriteIndex(-1);
    m_instance.SetPosition(7.9f, -2.5f);
    m_instance.EnsureBoundingBox();
    EXPECT_EQ(m_instance.m_bboxLeft, 7);
    EXPECT_EQ(m_instance.m_bboxRight, 7);
    EXPECT_EQ(m_instance.m_bboxTop, -2);
    EXPECT_FALSE(m_instance.m_instanceFlags & kInstanceFlagPrecise);
}

// Mended: positions and scales from rooms, saves and scripts may lie beyond the int range or be
// NaN; the box edges saturate (NaN gives 0) instead of overflowing.
TEST_F(InstanceMotion, BoxesOfValuesBeyondTheIntRangeSaturate)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const int sprite = Sprite_AddEmpty();
    CSprite* s = Sprite_Data(sprite);
    s->m_bboxRight = s->m_bboxBottom = 15;
    s->m_numFrames = 1;
    struct Row
    {
        const char* name;
        int sprite;
        float x, y, sx, sy, angle;
        bool truncate;
        int32_t left, top, right, bottom;
    };
    // 2147483647.0f becomes 2147483648 as a float, one past INT32_MAX. The axes don't affect each
    // other here: a NaN x scale still leaves 0 to 15 in y. With truncate, a NaN position counts as
    // 0 and the box is still 16 wide, while a NaN scale leaves a single pixel.
    const Row rows[] = {
        // Beyond the range a box keeps one pixel at the end, its near edge not past its far one.
        {"at the largest int", sprite, 2147483647.0f, 0, 1, 1, 0, false, INT32_MAX, 0, INT32_MAX, 15},
        {"far to the left", sprite, -3e9f, 0, 1, 1, 0, false, INT32_MIN, 0, INT32_MIN, 15},
        {"NaN scale", sprite, 10, 0, nan, 1, 0, false, 0, 0, 0, 15},
        {"infinite scale", sprite, 10, 0, 1, inf, 0, false, 10, 0, 25, INT32_MAX},
        {"turned at the largest int", sprite, 2147483647.0f, 0, 1, 1, 90, false, INT32_MAX, -16, INT32_MAX,
         -1},
        {"NaN position truncated", sprite, nan, 0, 1, 1, 0, true, 0, 0, 15, 15},
        {"no sprite", -1, 1e10f, nan, 1, 1, 0, false, INT32_MAX, 0, INT32_MAX, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        g_options.collisionTracking = r.truncate;
        m_instance.SetSpriteIndex(r.sprite);
        m_instance.SetPosition(r.x, r.y);
        m_instance.SetImageXScale(r.sx);
        m_instance.SetImageYScale(r.sy);
        m_instance.SetImageAngle(r.angle);
        m_instance.MarkBoxDirty();
        m_instance.EnsureBoundingBox();
        EXPECT_EQ(m_instance.m_bboxLeft, r.left);
        EXPECT_EQ(m_instance.m_bboxTop, r.top);
        EXPECT_EQ(m_instance.m_bboxRight, r.right);
        EXPECT_EQ(m_instance.m_bboxBottom, r.bottom);
    }
}

TEST_F(InstanceMotion, PathsStartWhereTheirSpeedPointsAndActAtTheirEnds)
{
    // A straight path of length 10 from (0, 0) to (10, 0), at full speed everywhere.
    const int path = InstanceMotion_AddPath({{0, 0, 100}, {10, 0, 100}}, false);
    struct Row
    {
        const char* name;
        float speed;
        int32_t endAction;
        int steps;
        float position;
        int32_t index;
        float x;
        bool ended;
    };
    // At speed 5 a step covers half of the path's length of 10, so two steps reach an end. Action
    // 0 stops there and sets the index to -1; 1 jumps back to the end it started from; 2 begins
    // again at position 0 with the origin moved, so x stays 10; 3 stays put and turns. Index 0 is
    // the path added above.
    const Row rows[] = {
        {"stop at the end", 5, 0, 2, 1, -1, 10, true},
        {"runs on", 5, 0, 1, 0.5f, 0, 5, false},
        {"backwards restarts at the end", -5, 1, 2, 1, 0, 10, true},
        {"reverse turns round", 5, 3, 2, 1, 0, 10, true},
        {"continue moves the origin", 5, 2, 2, 0, 0, 10, true},
        {"an unknown action stops at the end", 5, 9, 2, 1, -1, 10, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        m_instance.SetPosition(0, 0);
        m_instance.StartPath(path, r.speed, 1, 0, false, r.endAction);
        EXPECT_EQ(m_instance.PathStateIfAny()->pathPosition, r.speed >= 0 ? 0.0f : 1.0f);
        EXPECT_EQ(m_instance.m_x, r.speed >= 0 ? 0.0f : 10.0f);
        bool ended = false;
        // Only the last step's answer is kept, so a row with two steps says nothing about the
        // first.
        for (int i = 0; i < r.steps; ++i) ended = m_instance.AdvancePath();
        EXPECT_EQ(ended, r.ended);
        EXPECT_FLOAT_EQ(m_instance.PathStateIfAny()->pathPosition, r.position);
        EXPECT_EQ(m_instance.PathStateIfAny()->pathIndex, r.index);
        EXPECT_FLOAT_EQ(m_instance.m_x, r.x);
        EXPECT_EQ(m_instance.m_speed, 0.0f);  // the components are cleared again
    }
    // Reverse: the speed turned negative; continue: the next lap starts 10 further on.
    m_instance.StartPath(path, 5, 1, 0, false, 3);
    m_instance.AdvancePath();
    m_instance.AdvancePath();
    EXPECT_EQ(m_instance.PathStateIfAny()->pathSpeed, -5.0f);
    m_instance.StartPath(path, 5, 1, 0, false, 2);
    // Two steps reach 10 and move the origin there; the third goes on 5 from it, to 15.
    for (int i = 0; i < 3; ++i) m_instance.AdvancePath();
    EXPECT_FLOAT_EQ(m_instance.m_x, 15.0f);
    EXPECT_FLOAT_EQ(m_instance.PathStateIfAny()->pathOriginX, 10.0f);
    // Relative starts keep the position as origin; a turned path runs upwards.
    m_instance.SetPosition(50, 50);
    // Scale 2 makes the path 20 long, but a step still covers 5 pixels, so y goes from 50 to 45
    // and not to 40.
    m_instance.StartPath(path, 5, 2, 90, true, 0);
    m_instance.AdvancePath();
    EXPECT_FLOAT_EQ(m_instance.m_x, 50.0f);
    EXPECT_FLOAT_EQ(m_instance.m_y, 45.0f);
    EXPECT_FLOAT_EQ(m_instance.m_direction, 90.0f);
}

TEST_F(InstanceMotion, PathsThatCannotRunAreRefused)
{
    const int empty = InstanceMotion_AddPath({{3, 3, 100}}, false);  // length 0
    const int good = InstanceMotion_AddPath({{0, 0, 100}, {10, 0, 100}}, false);
    struct Row
    {
        const char* name;
        int path;
        float scale;
        int32_t want;
    };
    for (const Row& r : {Row{"negative index", -4, 1, -4},
                         {"no such path", 9, 1, -1},
                         {"zero length", empty, 1, -1},
                         {"negative scale", good, -1, -1}}) {
        SCOPED_TRACE(r.name);
        m_instance.StartPath(r.path, 1, r.scale, 0, true, 0);
        // The path state must exist even after a refusal, as the pointer is used unchecked. A
        // negative index is kept as given, the other refusals leave -1, and AdvancePath then has
        // no path to follow and answers false.
        EXPECT_EQ(m_instance.PathStateIfAny()->pathIndex, r.want);
        EXPECT_FALSE(m_instance.AdvancePath());
    }
}
