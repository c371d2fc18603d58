// Path points: the straight and smooth polylines, closing, length, duration and evaluation,
// the settings' ranges, point edits and transformations.
#include "Files/Path/Path_Class.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {
void PathClassTest_Fill(CPath& p, std::initializer_list<PathPoint> points)
{
    for (const PathPoint& q : points) p.AddPoint(q.x, q.y, q.speed);
}

void PathClassTest_ExpectAt(const CPath& p, float t, float x, float y, float speed)
{
    float gx, gy, gs;
    p.GetPosition(t, gx, gy, gs);
    EXPECT_FLOAT_EQ(gx, x) << "t " << t;
    EXPECT_FLOAT_EQ(gy, y) << "t " << t;
    EXPECT_FLOAT_EQ(gs, speed) << "t " << t;
}
}  // namespace

TEST(PathPoints, EmptyAndSinglePointPaths)
{
    CPath empty;
    EXPECT_EQ(empty.GetKind(), 0);
    EXPECT_TRUE(empty.GetClosed());
    EXPECT_EQ(empty.GetPrecision(), 4);
    EXPECT_EQ(empty.GetLength(), 0);
    EXPECT_EQ(empty.GetTime(), 0);
    for (float t : {0.0f, 0.5f, 1.0f}) PathClassTest_ExpectAt(empty, t, 0, 0, 100);
    for (int kind : {0, 1}) {
        SCOPED_TRACE(kind);
        CPath one;
        one.SetClosed(false);
        one.SetKind(kind);
        PathClassTest_Fill(one, {{7, 9, 50}});
        for (float t : {-1.0f, 0.0f, 0.5f, 1.0f}) PathClassTest_ExpectAt(one, t, 7, 9, 50);
        EXPECT_EQ(one.GetInternalCount(), kind == 1 ? 2 : 1);  // smooth: the point twice
        EXPECT_EQ(one.GetLength(), 0);
    }
}

TEST(PathPoints, StraightPathsCloseBackToTheirStart)
{
    CPath square;
    PathClassTest_Fill(square, {{0, 0, 100}, {10, 0, 100}, {10, 10, 100}, {0, 10, 100}});
    ASSERT_EQ(square.GetInternalCount(), 5);
    EXPECT_FLOAT_EQ(square.GetInternalPoint(4).x, 0);
    EXPECT_FLOAT_EQ(square.GetInternalPoint(4).y, 0);
    EXPECT_FLOAT_EQ(square.GetLength(), 40);
    EXPECT_FLOAT_EQ(square.GetTime(), 40);
    PathClassTest_ExpectAt(square, 0.375f, 10, 5, 100);
    PathClassTest_ExpectAt(square, 0.875f, 0, 5, 100);
    square.SetClosed(false);
    EXPECT_FLOAT_EQ(square.GetLength(), 30);
    // Evaluation: ends outside 0..1, the midpoint and the speed between two points.
    CPath line;
    line.SetClosed(false);
    PathClassTest_Fill(line, {{0, 0, 100}, {20, 10, 50}});
    PathClassTest_ExpectAt(line, -0.5f, 0, 0, 100);
    PathClassTest_ExpectAt(line, 2, 20, 10, 50);
    PathClassTest_ExpectAt(line, 0.5f, 10, 5, 75);
    // Half speed takes twice as long over the same length.
    CPath slow;
    slow.SetClosed(false);
    PathClassTest_Fill(slow, {{0, 0, 50}, {30, 40, 50}});
    EXPECT_FLOAT_EQ(slow.GetLength(), 50);
    EXPECT_FLOAT_EQ(slow.GetTime(), 100);
}

TEST(PathPoints, SmoothPathsSubdivideAroundInteriorPoints)
{
    struct Case { const char* name; std::initializer_list<PathPoint> points; int precision; bool closed; int internal; };
    const Case cases[] = {
        {"two points stay a segment", {{0, 0, 100}, {100, 0, 100}}, 8, false, 2},
        {"precision 0 joins the ends", {{0, 0, 100}, {100, 0, 100}, {100, 100, 100}}, 0, false, 2},
        {"far points get 15 midpoints at precision 4", {{0, 0, 100}, {100, 0, 100}, {100, 100, 100}}, 4, false, 17},
        {"near points get fewer", {{0, 0, 100}, {6, 0, 100}, {6, 6, 100}}, 4, false, 3},
        {"closed with no midpoints stays empty", {{0, 0, 100}, {100, 0, 100}, {100, 100, 100}}, 0, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPath p;
        p.SetKind(1);
        p.SetClosed(c.closed);
        p.SetPrecision(c.precision);
        PathClassTest_Fill(p, c.points);
        EXPECT_EQ(p.GetInternalCount(), c.internal);
    }
    // An open smooth path passes through its end points; a closed one ends where it starts.
    CPath open;
    open.SetKind(1);
    open.SetClosed(false);
    PathClassTest_Fill(open, {{0, 0, 100}, {100, 0, 100}, {100, 100, 100}});
    PathClassTest_ExpectAt(open, 1, 100, 100, 100);
    CPath loop;
    loop.SetKind(1);
    PathClassTest_Fill(loop, {{0, 0, 100}, {100, 0, 100}, {100, 100, 100}, {0, 100, 100}});
    const int n = loop.GetInternalCount();
    EXPECT_FLOAT_EQ(loop.GetInternalPoint(n - 1).x, loop.GetInternalPoint(0).x);
    EXPECT_FLOAT_EQ(loop.GetInternalPoint(n - 1).y, loop.GetInternalPoint(0).y);
    EXPECT_GT(loop.GetLength(), 0);
}

TEST(PathPoints, SettingsAndPointEditsKeepTheirRanges)
{
    CPath p;
    for (auto [kind, want] : {std::pair{2, 0}, {-1, 0}, {1, 1}}) {
        p.SetKind(kind);
        EXPECT_EQ(p.GetKind(), want) << kind;
    }
    for (auto [precision, want] : {std::pair{9, 8}, {-3, 0}, {5, 5}}) {
        p.SetPrecision(precision);
        EXPECT_EQ(p.GetPrecision(), want) << precision;
    }
    CPath q;
    PathClassTest_Fill(q, {{1, 1, 100}, {2, 2, 100}});
    q.InsertPoint(2, 3, 3, 100);  // at the count: appends
    q.InsertPoint(4, 9, 9, 100);  // past it: nothing
    q.InsertPoint(-1, 9, 9, 100);
    ASSERT_EQ(q.GetCount(), 3);
    EXPECT_EQ(q.GetPoint(2).x, 3);
    q.ChangePoint(3, 9, 9, 100);
    q.DeletePoint(-1);
    EXPECT_EQ(q.GetCount(), 3);
    const PathPoint outside = q.GetPoint(3);
    EXPECT_EQ(outside.x, 0);
    EXPECT_EQ(outside.speed, 1);
    q.Reverse();
    EXPECT_EQ(q.GetPoint(0).x, 3);
    EXPECT_EQ(q.GetPoint(1).x, 2);
    EXPECT_EQ(q.GetPoint(2).x, 1);
    q.Append(&q);  // a path appended to itself doubles
    EXPECT_EQ(q.GetCount(), 6);
    q.Clear();
    EXPECT_EQ(q.GetCount(), 0);
    EXPECT_EQ(q.GetLength(), 0);
}

TEST(PathPoints, TransformationsWorkAboutTheCentreOfTheBox)
{
    // A diamond about (5, 5): turning it by 90 degrees takes the right point to the top.
    CPath p;
    PathClassTest_Fill(p, {{10, 5, 100}, {5, 0, 100}, {0, 5, 100}, {5, 10, 100}});
    p.Rotate(90);
    EXPECT_NEAR(p.GetPoint(0).x, 5, 1e-4);
    EXPECT_NEAR(p.GetPoint(0).y, 0, 1e-4);
    p.Scale(2, 3);
    EXPECT_NEAR(p.GetPoint(0).y, -10, 1e-4);
    p.Flip();
    EXPECT_NEAR(p.GetPoint(0).y, 20, 1e-4);
    p.Shift(1, 0);
    p.Mirror();
    EXPECT_NEAR(p.GetPoint(1).x, 16, 1e-4);  // (-4, 5) mirrored about x = 6
}
