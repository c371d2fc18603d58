// Path points: the straight and smooth polylines, closing, length, duration and evaluation,
// the settings' ranges, point edits and transformations; drawing on the null device and on
// the GL device over a planning grid.
#include "Files/Path/Path_Class.h"

#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics_API/Graphics_API.h"
#include "Files/Graphics_API/Graphics_ReadBackM.h"
#include "Files/Graphics_API/Graphics_Settings.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Files/Graphics_API/VertexBuilderM.h"
#include "Files/Path/Path_Main.h"
#include "Files/Path/Path_Motion.h"
#include "harness/Harness_Call.h"
#include "support/GpuEngine.h"
#include "support/GpuGolden.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace {
// Points go in through AddPoint in list order, behind whatever the path already holds. Settings
// such as kind and closing may be changed before or after the fill, and the tests below do both.
void PathClassTest_Fill(CPath& p, std::initializer_list<PathPoint> points)
{
    for (const PathPoint& q : points) p.AddPoint(q.x, q.y, q.speed);
}

// Reads position and speed in one GetPosition call and compares each within float rounding. The
// parameter t is put into every message because callers run this in loops, where the line number
// alone would not tell which value failed.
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
    // With no points there is nothing to interpolate, so any of these t gives the origin at speed
    // 100, the speed at which time equals length.
    for (float t : {0.0f, 0.5f, 1.0f}) PathClassTest_ExpectAt(empty, t, 0, 0, 100);
    for (int kind : {0, 1}) {
        SCOPED_TRACE(kind);
        CPath one;
        one.SetClosed(false);
        one.SetKind(kind);
        PathClassTest_Fill(one, {{7, 9, 50}});
        // A single point is the answer for every t tried, also for -1, so a zero length must not
        // lead to a division by zero.
        for (float t : {-1.0f, 0.0f, 0.5f, 1.0f}) PathClassTest_ExpectAt(one, t, 7, 9, 50);
        EXPECT_EQ(one.GetInternalCount(), kind == 1 ? 2 : 1);  // smooth: the point twice
        EXPECT_EQ(one.GetLength(), 0);
    }
}

TEST(PathPoints, StraightPathsCloseBackToTheirStart)
{
    CPath square;
    PathClassTest_Fill(square, {{0, 0, 100}, {10, 0, 100}, {10, 10, 100}, {0, 10, 100}});
    // Four corners give five internal points, because closing adds the start again as the last
    // one.
    ASSERT_EQ(square.GetInternalCount(), 5);
    EXPECT_FLOAT_EQ(square.GetInternalPoint(4).x, 0);
    EXPECT_FLOAT_EQ(square.GetInternalPoint(4).y, 0);
    EXPECT_FLOAT_EQ(square.GetLength(), 40);
    // Time is length over speed / 100, so at speed 100 the two agree: 40 / 1 = 40.
    EXPECT_FLOAT_EQ(square.GetTime(), 40);
    // The parameter is a fraction of the length: 0.375 * 40 = 15, the whole first side of 10 and 5
    // down the second. Likewise 0.875 * 40 = 35 is 5 along the closing side, from (0, 10) to (0,
    // 5).
    PathClassTest_ExpectAt(square, 0.375f, 10, 5, 100);
    PathClassTest_ExpectAt(square, 0.875f, 0, 5, 100);
    // Changing the closed setting after the points are in must rebuild the length: without the
    // closing side three sides of 10 are left.
    square.SetClosed(false);
    EXPECT_FLOAT_EQ(square.GetLength(), 30);
    // Evaluation: ends outside 0..1, the midpoint and the speed between two points.
    CPath line;
    line.SetClosed(false);
    PathClassTest_Fill(line, {{0, 0, 100}, {20, 10, 50}});
    PathClassTest_ExpectAt(line, -0.5f, 0, 0, 100);
    PathClassTest_ExpectAt(line, 2, 20, 10, 50);
    // The midpoint is halfway by distance although the speed changes on the way, and the speed is
    // interpolated too: (100 + 50) / 2 = 75.
    PathClassTest_ExpectAt(line, 0.5f, 10, 5, 75);
    // Half speed takes twice as long over the same length.
    CPath slow;
    slow.SetClosed(false);
    PathClassTest_Fill(slow, {{0, 0, 50}, {30, 40, 50}});
    // A 3-4-5 triangle: sides of 30 and 40 give a length of 50, and 50 / (50 / 100) = 100 for the
    // time.
    EXPECT_FLOAT_EQ(slow.GetLength(), 50);
    EXPECT_FLOAT_EQ(slow.GetTime(), 100);
}

TEST(PathPoints, SmoothPathsSubdivideAroundInteriorPoints)
{
    struct Case
    {
        const char* name;
        // The arrays behind these lists live as long as the cases array only because Case is an
        // aggregate initialised in place. A constructor taking the list would leave it pointing at
        // a dead temporary.
        std::initializer_list<PathPoint> points;
        int precision;
        bool closed;
        int internal;
    };
    // Each level of precision halves the curve again, so precision n gives at most 2^n - 1
    // midpoints: 15 at precision 4, plus the two ends makes 17. Close points stop the halving
    // early: at the same precision the 6-pixel corner gets one midpoint, 3 points in all. A closed
    // path has no ends of its own to add, so at precision 0 it has no internal points.
    const Case cases[] = {
        {"two points stay a segment", {{0, 0, 100}, {100, 0, 100}}, 8, false, 2},
        {"precision 0 joins the ends", {{0, 0, 100}, {100, 0, 100}, {100, 100, 100}}, 0, false, 2},
        {"far points get 15 midpoints at precision 4",
         {{0, 0, 100}, {100, 0, 100}, {100, 100, 100}},
         4,
         false,
         17},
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
    // The middle point only pulls the curve, but t = 1 must land exactly on the last point and its
    // speed.
    PathClassTest_ExpectAt(open, 1, 100, 100, 100);
    CPath loop;
    loop.SetKind(1);
    PathClassTest_Fill(loop, {{0, 0, 100}, {100, 0, 100}, {100, 100, 100}, {0, 100, 100}});
    // The loop keeps the default closed setting. The count is read from the path rather than
    // written down, as only the meeting of first and last point matters here.
    const int n = loop.GetInternalCount();
    EXPECT_FLOAT_EQ(loop.GetInternalPoint(n - 1).x, loop.GetInternalPoint(0).x);
    EXPECT_FLOAT_EQ(loop.GetInternalPoint(n - 1).y, loop.GetInternalPoint(0).y);
    EXPECT_GT(loop.GetLength(), 0);
}

TEST(PathPoints, SettingsAndPointEditsKeepTheirRanges)
{
    CPath p;
    // The first element names the pair type, so that the type of the list can be deduced and the
    // rest can be plain braces. Kind 2 ends as 0, not as the nearest valid kind 1.
    for (auto [kind, want] : {std::pair{2, 0}, {-1, 0}, {1, 1}}) {
        p.SetKind(kind);
        EXPECT_EQ(p.GetKind(), want) << kind;
    }
    // Unlike the kind, precision is clamped to the nearer end of 0..8: 9 becomes 8 and -3 becomes
    // 0.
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
    // Index 3 is one past the last of three points. Changing there must not append, though
    // inserting at the count does.
    q.ChangePoint(3, 9, 9, 100);
    q.DeletePoint(-1);
    EXPECT_EQ(q.GetCount(), 3);
    // An index out of range gives a stand-by point at 0 with speed 1, not the speed 100 that
    // evaluating an empty path gives.
    const PathPoint outside = q.GetPoint(3);
    EXPECT_EQ(outside.x, 0);
    EXPECT_EQ(outside.speed, 1);
    q.Reverse();
    EXPECT_EQ(q.GetPoint(0).x, 3);
    EXPECT_EQ(q.GetPoint(1).x, 2);
    EXPECT_EQ(q.GetPoint(2).x, 1);
    // Source and destination are the same list here, so an append that kept reading the live count
    // of its source would never reach the end.
    q.Append(&q);  // a path appended to itself doubles
    EXPECT_EQ(q.GetCount(), 6);
    q.Clear();
    EXPECT_EQ(q.GetCount(), 0);
    // Clearing must also drop the internal points, or the old length would remain.
    EXPECT_EQ(q.GetLength(), 0);
}

TEST(PathPoints, TransformationsWorkAboutTheCentreOfTheBox)
{
    // A diamond about (5, 5): turning it by 90 degrees takes the right point to the top.
    CPath p;
    PathClassTest_Fill(p, {{10, 5, 100}, {5, 0, 100}, {0, 5, 100}, {5, 10, 100}});
    // Each step works on the result of the one before, so the order matters. Point 0 goes from
    // (10, 5) to (5, 0), as y grows downwards. The checks allow 1e-4 because a rotation goes
    // through sine and cosine.
    p.Rotate(90);
    EXPECT_NEAR(p.GetPoint(0).x, 5, 1e-4);
    EXPECT_NEAR(p.GetPoint(0).y, 0, 1e-4);
    p.Scale(2, 3);
    // Scaling keeps the centre at (5, 5): the offset of -5 in y becomes -15, giving -10. The flip
    // then turns -15 into 15, giving 20.
    EXPECT_NEAR(p.GetPoint(0).y, -10, 1e-4);
    p.Flip();
    EXPECT_NEAR(p.GetPoint(0).y, 20, 1e-4);
    // The shift moves the centre of the box to x = 6, so the mirror shows that the centre is taken
    // from the current points and not remembered.
    p.Shift(1, 0);
    p.Mirror();
    EXPECT_NEAR(p.GetPoint(1).x, 16, 1e-4);  // (-4, 5) mirrored about x = 6
}

namespace {
// Draws go to a null device that records them, so tests can look at exact vertices. The path
// registry and the draw depth outlive a test, which is why TearDown resets both.
class PathDraw : public GpuNullEngineTest
{
protected:
    static void SetUpTestSuite() { Harness_Start(); }
    void TearDown() override
    {
        Path_Free();
        GR_Draw_SetDepth(0);
        GpuNullEngineTest::TearDown();
    }
    // The line strips drawn since the last look, each with its vertices.
    std::vector<std::vector<VertexPosColour>> Strips()
    {
        // Vertices wait in the batch until it is flushed; without this the last strip would be
        // missing from the record.
        GR_D3D_FlushBatch();
        std::vector<std::vector<VertexPosColour>> out;
        for (const TNullGpuDraw& d : m_gpu->m_draws) {
            // An ASSERT cannot be used here, since it returns without a value and this method
            // returns one.
            EXPECT_EQ(d.draw.topology, EGpuTopology::LineStrip);
            std::vector<VertexPosColour> strip(d.vertices.size() / sizeof(VertexPosColour));
            std::memcpy(strip.data(), d.vertices.data(), strip.size() * sizeof(VertexPosColour));
            out.push_back(strip);
        }
        // Emptying the record makes the next call return only what is drawn after this one.
        ClearRecord();
        return out;
    }
};
}  // namespace

TEST_F(PathDraw, OneVertexForEveryFourPixelsOfLength)
{
    struct Case
    {
        const char* name;
        float length;
        bool closed;
        size_t vertices;
    };
    // The count is the length / 4, rounded, with one more vertex for a closed path. A closed path
    // over 20 pixels runs there and back, 40 in all, so 10 + 1 = 11. Halves go to the even number:
    // 10 / 4 = 2.5 gives 2 and 14 / 4 = 3.5 gives 4. When the rounded count is 0 nothing is drawn,
    // even if closed.
    const Case cases[] = {
        {"open, 40", 40, false, 10},
        {"closed, 40", 20, true, 11},
        {"open, 2", 2, false, 0},
        {"closed, 2", 1, true, 0},
        {"halves to even, 10", 10, false, 2},
        {"halves to even, 14", 14, false, 4},
        {"just over 2", 2.5f, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPath path;
        path.SetClosed(c.closed);
        PathClassTest_Fill(path, {{0, 0, 100}, {c.length, 0, 100}});
        path.Draw(0, 0, true);
        const auto strips = Strips();
        // Stops the test on a wrong number of strips, because the next line indexes the first one.
        ASSERT_EQ(strips.size(), c.vertices ? 1u : 0u);
        if (c.vertices) EXPECT_EQ(strips[0].size(), c.vertices);
    }
}

TEST_F(PathDraw, VerticesFollowThePathInTheDrawColourAndDepth)
{
    // The path has to be in the registry, as draw_path takes an index and not a path.
    const int index = Path_Add();
    CPath* path = Path_Data(index);
    path->SetClosed(false);
    PathClassTest_Fill(*path, {{10, 20, 100}, {50, 20, 100}});
    GR_Draw_SetColour(0x336699);
    GR_Draw_SetAlpha(0.5f);
    g_GR_3DMode = true;  // a depth other than 0 is kept
    GR_Draw_SetDepth(7);
    // The 3D mode is needed only while the depth is set. Depth 7 stays in force afterwards, as the
    // z of each vertex shows.
    g_GR_3DMode = false;
    // Absolute: at the path's own points, without the primitives' one-pixel offset, the last
    // vertex one step short of the end.
    Test_CallBuiltin("draw_path", {Test_Real(index), Test_Real(300), Test_Real(300), Test_Bool(1)});
    auto strips = Strips();
    ASSERT_EQ(strips.size(), 1u);
    ASSERT_EQ(strips[0].size(), 10u);
    for (size_t k = 0; k < 10; ++k) {
        EXPECT_FLOAT_EQ(strips[0][k].x, 10 + 4 * float(k));
        EXPECT_FLOAT_EQ(strips[0][k].y, 20);
        EXPECT_EQ(strips[0][k].z, 7);
        // Alpha 0.5 * 255 = 127.5 is cut to 127, which is 0x7F in the top byte.
        EXPECT_EQ(strips[0][k].colour, 0x7F336699u);
    }
    // Relative: the start at (x, y).
    Test_CallBuiltin("draw_path", {Test_Real(index), Test_Real(100), Test_Real(-5), Test_Bool(0)});
    strips = Strips();
    ASSERT_EQ(strips.size(), 1u);
    EXPECT_FLOAT_EQ(strips[0][0].x, 100);
    EXPECT_FLOAT_EQ(strips[0][0].y, -5);
    // The path moves by (100 - 10, -5 - 20), so the last vertex goes from 46 to 46 + 90 = 136.
    EXPECT_FLOAT_EQ(strips[0][9].x, 136);
    CErrorRecorder errors;
    Test_CallBuiltin("draw_path", {Test_Real(index + 1), Test_Real(0), Test_Real(0), Test_Bool(1)});
    EXPECT_EQ(errors.Text(), "Trying to drawn non-existing path.");
    EXPECT_TRUE(Strips().empty());
}

TEST_F(PathDraw, LongPathsGoInPiecesThatJoin)
{
    CPath path;
    path.SetClosed(false);
    // 25,000 vertices: two requests of the batch, the second starting where the first ends.
    PathClassTest_Fill(path, {{0, 0, 100}, {100000, 0, 100}});
    path.Draw(0, 0, true);
    auto strips = Strips();
    ASSERT_EQ(strips.size(), 2u);
    // 100000 / 4 = 25000 vertices, plus the one at the join that is sent twice so the strips meet
    // without a gap.
    EXPECT_EQ(strips[0].size() + strips[1].size(), 25001u);
    EXPECT_EQ(strips[1][0].x, strips[0].back().x);
    EXPECT_FLOAT_EQ(strips[1][1].x - strips[1][0].x, 4);
    // An absurd length is drawn with a bounded number of vertices.
    path.ChangePoint(1, 1e18f, 0, 100);
    path.Draw(0, 0, true);
    size_t total = 0;
    for (const auto& strip : Strips()) total += strip.size();
    // The bounds leave room for repeated join vertices, so the exact limit is not fixed here.
    EXPECT_LE(total, 70000u);
    EXPECT_GT(total, 60000u);
    // An infinite length has no usable vertex count, so nothing may be drawn at all.
    path.ChangePoint(1, INFINITY, 0, 100);
    path.Draw(0, 0, true);
    EXPECT_TRUE(Strips().empty());
}

namespace {
class PathDrawGl : public GpuGlEngineTest
{
protected:
    static void SetUpTestSuite() { Harness_Start(); }
    void TearDown() override
    {
        Path_Free();
        Motion_FreeAllGrids();
        GpuGlEngineTest::TearDown();
    }
};
}  // namespace

TEST_F(PathDrawGl, ASmoothClosedPathOverAPlanningGrid)
{
    if (!m_ready) return;
    ASSERT_TRUE(GR_D3D_StartFrame());
    GR_Draw_Clear(0xFF202020u);
    // Alpha is shared draw state, which a test above sets to 0.5, so it is set here rather than
    // assumed.
    GR_Draw_SetAlpha(1);
    // An 8 x 8 grid of 8-pixel cells with a block in the middle and one in a corner.
    const CValueHolder grid = Test_CallBuiltin("mp_grid_create", {Test_Real(0), Test_Real(0), Test_Real(8),
                                                                  Test_Real(8), Test_Real(8), Test_Real(8)});
    // Puts the grid's handle in front of the arguments. Only two or four arguments are passed on;
    // a call with another number needs its own branch here.
    auto call = [&](const char* name, std::initializer_list<double> args) {
        std::vector<CValueHolder> v = {grid};
        for (double a : args) v.push_back(Test_Real(a));
        if (v.size() == 3) Test_CallBuiltin(name, {v[0], v[1], v[2]});
        if (v.size() == 5) Test_CallBuiltin(name, {v[0], v[1], v[2], v[3], v[4]});
    };
    // With 8-pixel cells, 24 / 8 = 3 and 39 / 8 = 4, so this blocks cells 3 and 4 both ways,
    // pixels 24 to 39.
    call("mp_grid_add_rectangle", {24, 24, 39, 39});
    call("mp_grid_add_cell", {7, 0});
    Test_CallBuiltin("mp_grid_draw", {grid});
    const int index = Path_Add();
    CPath* path = Path_Data(index);
    path->SetKind(1);
    PathClassTest_Fill(*path, {{8, 8, 100}, {56, 8, 100}, {56, 56, 100}, {8, 56, 100}});
    GR_Draw_SetColour(0xFFFFFF);
    Test_CallBuiltin("draw_path", {Test_Real(index), Test_Real(0), Test_Real(0), Test_Bool(1)});
    // The batch must be flushed before the read, and the read must come before the frame ends.
    GR_D3D_FlushBatch();
    std::vector<uint32_t> px(64 * 64, 0);
    EXPECT_TRUE(GR_D3D_ReadTexturePixels(GR_D3D_GetScreenTexture(), 0, 0, 64, 64, px.data()));
    GR_D3D_EndFrame(false);
    std::string message;
    EXPECT_TRUE(
        GpuGolden_Compare(ZV_SOURCE_DIR, ZV_BINARY_DIR, "paths", "path_over_grid", px, 64, 64, 2, message))
        << message;
    // Pixels are indexed as y * 64 + x with red in the lowest byte. (32, 32) lies in blocked cell
    // (4, 4), (60, 4) in blocked cell (7, 0) and (20, 20) in free cell (2, 2).
    EXPECT_EQ(px[size_t(32 * 64 + 32)], 0xFF0000FFu);  // blocked: red
    EXPECT_EQ(px[size_t(4 * 64 + 60)], 0xFF0000FFu);
    EXPECT_EQ(px[size_t(20 * 64 + 20)], 0xFF008000u);  // free: green
}
