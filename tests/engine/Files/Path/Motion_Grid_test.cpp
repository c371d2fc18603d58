// Planning grids: every search checked against a plain breadth-first search on random grids,
// a search whose wave outgrows the first queue, and instances entered into a grid.
#include "Files/Path/Motion_Grid.h"

#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Path/Path_Class.h"
#include "Files/Path/Path_Motion.h"
#include "support/Test_CollisionWorld.h"
#include "support/Test_PlainGridSearch.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {
struct TMotionGridTestCase
{
    int32_t left, top, columns, rows, cellWidth, cellHeight;
    std::vector<int32_t> plain;  // row by row, 0 free and -1 blocked
};

// The points the planner must give for the plain search's cells: the start and goal positions
// themselves and the centres of the cells between them.
std::vector<PathPoint> MotionGridTest_Expected(const TMotionGridTestCase& g,
                                               const std::vector<TPlainGridCell>& way, int32_t xs, int32_t ys,
                                               int32_t xg, int32_t yg)
{
    std::vector<PathPoint> points = {{float(xs), float(ys), 100}};
    for (size_t i = 1; i + 1 < way.size(); ++i)
        points.push_back({float(g.left + way[i].column * g.cellWidth + g.cellWidth / 2),
                          float(g.top + way[i].row * g.cellHeight + g.cellHeight / 2), 100});
    points.push_back({float(xg), float(yg), 100});
    return points;
}

// Searches the grid from the pixel (xs, ys) to (xg, yg) and checks the answer, the path and
// the cells afterwards against the plain search.
void MotionGridTest_Check(CGrid& grid, const TMotionGridTestCase& g, int32_t xs, int32_t ys, int32_t xg,
                          int32_t yg, bool diagonal)
{
    auto cellOf = [&](int32_t x, int32_t y) {
        return TPlainGridCell{(x - g.left) / g.cellWidth, (y - g.top) / g.cellHeight};
    };
    const std::vector<TPlainGridCell> way =
        PlainGrid_Search(g.plain, g.columns, g.rows, cellOf(xs, ys), cellOf(xg, yg), diagonal);
    CPath path;
    path.AddPoint(-7, -7, 5);  // a search that fails leaves this as it is
    const bool found = grid.FindPath(&path, xs, ys, xg, yg, diagonal);
    ASSERT_EQ(found, !way.empty());
    if (found) {
        const std::vector<PathPoint> want = MotionGridTest_Expected(g, way, xs, ys, xg, yg);
        ASSERT_EQ(path.GetCount(), int(want.size()));
        EXPECT_EQ(path.GetKind(), 0);
        EXPECT_FALSE(path.GetClosed());
        for (int i = 0; i < path.GetCount(); ++i) {
            EXPECT_EQ(path.GetPoint(i).x, want[size_t(i)].x) << "point " << i;
            EXPECT_EQ(path.GetPoint(i).y, want[size_t(i)].y) << "point " << i;
            EXPECT_EQ(path.GetPoint(i).speed, 100);
        }
    } else {
        ASSERT_EQ(path.GetCount(), 1);
        EXPECT_EQ(path.GetPoint(0).x, -7);
    }
    int changed = 0;
    for (int32_t c = 0; c < g.columns; ++c)
        for (int32_t r = 0; r < g.rows; ++r)
            changed += grid.GetCell(c, r) != g.plain[size_t(r * g.columns + c)];
    EXPECT_EQ(changed, 0) << "cells not as they were before the search";
}
}  // namespace

TEST(MotionGridSearch, FindsWhatAPlainSearchFindsOnRandomGrids)
{
    const uint32_t seed = 60107;
    std::mt19937 random(seed);
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE("seed " + std::to_string(seed) + " round " + std::to_string(round));
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
        TMotionGridTestCase g = {pick(-50, 50), pick(-50, 50), pick(1, 30), pick(1, 30),
                                 pick(1, 20),   pick(1, 20),   {}};
        CGrid grid(g.left, g.top, g.columns, g.rows, g.cellWidth, g.cellHeight);
        const double blocked = std::uniform_real_distribution<double>(0, 0.5)(random);
        g.plain.assign(size_t(g.columns * g.rows), 0);
        for (int32_t r = 0; r < g.rows; ++r) {
            for (int32_t c = 0; c < g.columns; ++c) {
                if (std::bernoulli_distribution(blocked)(random)) {
                    g.plain[size_t(r * g.columns + c)] = -1;
                    grid.SetCell(c, r, -1);
                }
            }
        }
        // Anywhere inside a cell, at times a pixel just outside the grid.
        auto pixelX = [&] { return g.left + pick(round % 7 == 0 ? -1 : 0, g.columns * g.cellWidth - 1); };
        auto pixelY = [&] { return g.top + pick(0, g.rows * g.cellHeight - (round % 11 == 0 ? 0 : 1)); };
        const int32_t xs = pixelX(), ys = pixelY(), xg = pixelX(), yg = pixelY();
        const bool inside = xs >= g.left && xg >= g.left && ys < g.top + g.rows * g.cellHeight &&
                            yg < g.top + g.rows * g.cellHeight;
        const bool diagonal = pick(0, 1) == 1;
        if (inside) {
            MotionGridTest_Check(grid, g, xs, ys, xg, yg, diagonal);
        } else {
            CPath path;
            EXPECT_FALSE(grid.FindPath(&path, xs, ys, xg, yg, diagonal));
            EXPECT_EQ(path.GetCount(), 0);
        }
        if (HasFatalFailure()) return;
    }
}

TEST(MotionGridSearch, AWaveWiderThanTheFirstQueueKeepsItsOrder)
{
    // From the middle of an open 1500 x 1500 grid with diagonals, the wave's rings grow past
    // 4096 cells (about 6.4 cells for each step from the start), so the queue grows while cells
    // are waiting in it; a wrong order would make a longer or another way.
    const int32_t side = 1500;
    TMotionGridTestCase g = {0, 0, side, side, 1, 1, std::vector<int32_t>(size_t(side * side), 0)};
    CGrid grid(g.left, g.top, g.columns, g.rows, g.cellWidth, g.cellHeight);
    // A wall, so the way is not a straight line.
    for (int32_t r = 100; r < side - 10; ++r) {
        grid.SetCell(1200, r, -1);
        g.plain[size_t(r * g.columns + 1200)] = -1;
    }
    // Each search starts from an empty queue, so each one grows it.
    for (const auto& [x, y] : {std::pair{side - 1, side - 1}, {side - 1, 0}}) {
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
        Motion_FreeAllGrids();
        MotionGridTest_Check(grid, g, side / 2, side / 2, x, y, true);
    }
}

TEST(MotionGridInstances, APlainBoxBlocksEveryCellOfItAndATurningMaskOnlyTheCellsItMeets)
{
    struct Case
    {
        const char* name;
        bool ownMask, precise;
        int32_t corner;  // the top-left cell of the box afterwards
    };
    const Case cases[] = {
        {"turning mask", false, false, 0},
        {"turning mask, precise", false, true, 0},
        {"own mask", true, false, -1},
        {"own mask, precise", true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCollisionWorld world(true);
        // A 16 x 16 box that turns with its instance, about its centre: at 45 degrees it is a
        // diamond reaching 11.3 pixels from (32, 32), inside the box 21..43.
        const int turning = world.AddSprite(16, 16, 8, 8, true);
        CObject* object = world.AddObject("turner", turning);
        world.Ready();
        CInstance* instance = world.Add(object, 32, 32);
        instance->SetImageAngle(45);
        if (c.ownMask) instance->SetMaskIndex(turning);
        CGrid grid(0, 0, 8, 8, 8, 8);
        grid.AddInstance(instance, c.precise);
        EXPECT_EQ(grid.GetCell(2, 2), c.corner);
        EXPECT_EQ(grid.GetCell(5, 5), c.corner);
        EXPECT_EQ(grid.GetCell(3, 3), -1);
        EXPECT_EQ(grid.GetCell(4, 2), -1);  // the top point of the diamond
        EXPECT_EQ(grid.GetCell(1, 3), 0);   // outside the box
        EXPECT_EQ(grid.GetCell(6, 4), 0);
    }
}
