/*
 * Checks hit tests directly, without running a collision pass: instances against points, shapes
 * and each other, then the quad and ellipse functions on bare coordinates. Each instance test
 * builds its own world, adds objects with sprites, and places instances at positions that make the
 * expected box easy to work out. Most cases sit just inside or just outside a boundary, so a
 * change in rounding or in an inclusive comparison shows up here.
 */
#include "Files/Collision/Collision_Shapes.h"

#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "support/Test_CollisionWorld.h"

#include <gtest/gtest.h>

// A 16 x 16 instance at (100, 100): its box is [100, 115] x [100, 115].
TEST(CollisionInstance, ShapesAgainstTheBox)
{
    CCollisionWorld w(false);
    CObject* block = w.AddObject("block", w.AddSprite(16, 16));
    CInstance* i = w.Add(block, 100, 100);
    struct TShapeCase
    {
        const char* name;
        char shape;  // p point, r rectangle, l line, e ellipse
        // A point uses only x1 and y1, so its rows leave the other two at 0.
        float x1, y1, x2, y2;
        bool want;
    };
    // Columns 100 to 115 each cover a whole unit, so 115.9 hits and 116 misses. The clipped line
    // runs from (0, 200) to (200, 0): at x = 100 it is at y = 100, on the box's corner, and at x =
    // 115 it is already above at y = 85. The circle holding the corner has centre (120, 120) and
    // radius 10, and (115, 115) is about 7.1 away.
    const TShapeCase cases[] = {
        {"point on the left edge", 'p', 100, 108, 0, 0, true},
        {"point just inside the right edge", 'p', 115.9f, 108, 0, 0, true},
        {"point on the right edge + 1", 'p', 116, 108, 0, 0, false},
        {"point above the top", 'p', 108, 99.5f, 0, 0, false},
        {"rectangle reaching the left column", 'r', 90, 90, 100, 100, true},
        {"rectangle ending before it", 'r', 90, 90, 99.9f, 120, false},
        {"rectangle given backwards", 'r', 120, 120, 110, 110, true},
        {"line crossing it", 'l', 90, 90, 130, 130, true},
        {"line entirely to the left", 'l', 10, 100, 99, 110, false},
        {"line passing above the box", 'l', 90, 50, 130, 99, false},
        {"line clipped to the box's columns", 'l', 0, 200, 200, 0, true},
        {"circle around it", 'e', 80, 80, 136, 136, true},
        {"circle beside a corner, missing it", 'e', 116, 116, 132, 132, false},
        {"circle beside a corner, holding it", 'e', 110, 110, 130, 130, true},
        {"ellipse of zero height is a rectangle", 'e', 90, 105, 130, 105, true},
    };
    for (const TShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        bool got = false;
        switch (c.shape) {
            case 'p':
                got = i->CollidePoint(c.x1, c.y1, true);
                break;
            case 'r':
                got = i->CollideRectangle(c.x1, c.y1, c.x2, c.y2, true);
                break;
            case 'l':
                got = i->CollideLine(c.x1, c.y1, c.x2, c.y2, true);
                break;
            default:
                got = i->CollideEllipse(c.x1, c.y1, c.x2, c.y2, true);
                break;
        }
        EXPECT_EQ(got, c.want);
    }
    // The point lies well inside the box, so only the flag can turn the answer to false.
    i->m_instanceFlags |= kInstanceFlagDestroyed;
    EXPECT_FALSE(i->CollidePoint(108, 108, false));
}

TEST(CollisionInstance, InstancePairs)
{
    CCollisionWorld w(false);
    CObject* block = w.AddObject("block", w.AddSprite(16, 16));
    CObject* bare = w.AddObject("bare", -1);
    CInstance* a = w.Add(block, 0, 0);
    CInstance* touching = w.Add(block, 16, 0);  // box starts where a's ends
    // Boxes [0, 15] and [15, 30] share the single pixel (15, 15), the smallest overlap there is.
    CInstance* overlapping = w.Add(block, 15, 15);
    CInstance* spriteless = w.Add(bare, 5, 5);
    EXPECT_FALSE(a->CollideInstance(a, true));
    EXPECT_FALSE(a->CollideInstance(touching, true));
    EXPECT_TRUE(a->CollideInstance(overlapping, false));
    EXPECT_TRUE(overlapping->CollideInstance(a, true));
    EXPECT_FALSE(a->CollideInstance(spriteless, false));  // no mask to collide with
    // The flag is set on the argument, not on the instance being asked; this same pair collided
    // above.
    overlapping->m_instanceFlags |= kInstanceFlagDestroyed;
    EXPECT_FALSE(a->CollideInstance(overlapping, false));
}

TEST(CollisionInstance, TurnedRectangleMasks)
{
    CCollisionWorld w(false);
    const int turned = w.AddSprite(20, 20, 10, 10, true);
    CObject* diamond = w.AddObject("diamond", turned);
    CObject* block = w.AddObject("block", w.AddSprite(4, 4));
    CInstance* d = w.Add(diamond, 100, 100);
    d->m_imageAngle = 45;
    // The angle was written straight into its field, and the checks below read the box's edges, so
    // the box has to be computed again first.
    d->ComputeBoundingBox(false);
    // The box's corner is outside the turned square, its centre inside.
    EXPECT_FALSE(d->CollidePoint(float(d->m_bboxLeft) + 1, float(d->m_bboxTop) + 1, false));
    EXPECT_TRUE(d->CollidePoint(100, 100, false));
    CInstance* corner = w.Add(block, float(d->m_bboxLeft), float(d->m_bboxTop));
    EXPECT_TRUE(d->m_bboxLeft <= corner->m_bboxRight);  // the boxes do overlap
    EXPECT_FALSE(d->CollideInstance(corner, false));
    // The half diagonal is about 14.1, so a point is inside when its x and y distances from (100,
    // 100) add up to at most that. This rectangle's nearest corner is about 11 away on both axes,
    // which adds up to 22.
    EXPECT_FALSE(d->CollideRectangle(float(d->m_bboxLeft), float(d->m_bboxTop), float(d->m_bboxLeft) + 3,
                                     float(d->m_bboxTop) + 3, false));
    EXPECT_TRUE(d->CollideLine(80, 100, 120, 100, false));
    EXPECT_FALSE(d->CollideLine(float(d->m_bboxLeft), float(d->m_bboxTop) + 3, float(d->m_bboxLeft) + 3,
                                float(d->m_bboxTop), false));
}

TEST(CollisionInstance, QuadsThatOnlyShareAnEdgeDoNotOverlap)
{
    // The four x values come first, then the four y values, corner by corner around the quad.
    const TCollisionQuad a = {{0, 10, 10, 0}, {0, 0, 10, 10}};
    const TCollisionQuad b = {{10, 20, 20, 10}, {0, 0, 10, 10}};
    const TCollisionQuad c = {{9, 19, 19, 9}, {0, 0, 10, 10}};
    EXPECT_FALSE(OBB_Overlap(a, b));
    EXPECT_TRUE(OBB_Overlap(a, c));
    EXPECT_FALSE(OBB_ContainsPoint(a, 10, 5));  // on the edge is outside
    EXPECT_TRUE(OBB_ContainsPoint(a, 9.5, 5));
    // The ellipse is given by centre and radii: its leftmost point is 15 - 6 = 9, inside the edge
    // at 10.
    EXPECT_TRUE(OBB_IntersectsEllipse(a, 15, 5, 6, 3));
    EXPECT_FALSE(OBB_IntersectsEllipse(a, 15, 5, 5, 3));  // touches the edge only
    // Here the ellipse is given by its bounds: centre (5, 5), radius 5. The top point (5, 0) is
    // exactly on the curve and counts, unlike a quad's edge.
    EXPECT_TRUE(Ellipse_ContainsPoint(0, 0, 10, 10, 5, 0));
    EXPECT_FALSE(Ellipse_ContainsPoint(0, 0, 10, 10, 0, 0));
    EXPECT_FALSE(Ellipse_ContainsPoint(0, 0, 1, 10, 1, 5));  // half width 0: only the centre line
}
