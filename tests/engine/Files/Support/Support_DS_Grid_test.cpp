/*
 * Runs CDS_Grid operations on small grids and mostly compares the whole grid as text, so a cell
 * changed by mistake shows up as well as one missed. DSGridTest_Fill numbers the cells and
 * DSGridTest_Rows prints them. Values are passed as the Get() pointer of a holder; a temporary
 * holder lives to the end of its statement, long enough for the call.
 */
#include "Files/Support/Support_DS_Grid.h"

#include "Files/Code/Code_Function.h"
#include "support/Test_Console.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

#include <string>

namespace {
// The grid's cells as text, row by row, cells separated by blanks and rows by "|".
std::string DSGridTest_Rows(const CDS_Grid& g)
{
    std::string out;
    for (int32_t y = 0; y < g.Height(); ++y) {
        if (y) out += "|";
        for (int32_t x = 0; x < g.Width(); ++x) out += (x ? " " : "") + Test_Print(g.Cell(x, y));
    }
    return out;
}

// Cell (x, y) gets x + 10 * y, so a 12 seen after a copy came from column 2 of row 1.
void DSGridTest_Fill(CDS_Grid& g)
{
    for (int32_t y = 0; y < g.Height(); ++y) {
        for (int32_t x = 0; x < g.Width(); ++x) g.SetCell(x, y, Test_Real(x + 10 * y).Get());
    }
}
}  // namespace

TEST(DSGrid, RegionsTakeCornersInAnyOrderAndClip)
{
    struct Case
    {
        const char* name;
        int32_t x1, y1, x2, y2;
        const char* want;
    };
    // Both corners belong to the region: 1..2 by 0..1 sets four cells. The range -4..9 by 2..9 is
    // cut down to the bottom row.
    const Case cases[] = {
        {"in order", 1, 0, 2, 1, "0 1 1|0 1 1|0 0 0"},
        {"swapped", 2, 1, 1, 0, "0 1 1|0 1 1|0 0 0"},
        {"past the edges", -4, 2, 9, 9, "0 0 0|0 0 0|1 1 1"},
        {"wholly outside", 5, 5, 7, 7, "0 0 0|0 0 0|0 0 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDS_Grid g(3, 3);
        g.ApplyRegion(kDSGridSet, c.x1, c.y1, c.x2, c.y2, Test_Real(1).Get());
        EXPECT_EQ(DSGridTest_Rows(g), c.want);
    }
}

TEST(DSGrid, DisksKeepTheCellsWithinTheRadius)
{
    CDS_Grid g(5, 5);
    g.ApplyDisk(kDSGridAdd, 2, 3, 0, Test_Real(1).Get());
    EXPECT_EQ(DSGridTest_Rows(g), "0 0 0 0 0|0 0 0 0 0|0 0 0 0 0|0 0 1 0 0|0 0 0 0 0");
    g.Clear(Test_Real(0).Get());
    // The four neighbours lie at distance 1 and are kept; the diagonal ones, at about 1.41, are
    // not. Hence the sum of 5 below.
    g.ApplyDisk(kDSGridSet, 2, 2, 1, Test_Real(1).Get());
    EXPECT_EQ(DSGridTest_Rows(g), "0 0 0 0 0|0 0 1 0 0|0 1 1 1 0|0 0 1 0 0|0 0 0 0 0");
    g.ApplyDisk(kDSGridSet, -100, 1e300, 5, Test_Real(9).Get());  // far outside: nothing
    EXPECT_EQ(g.GetDiskSum(2, 2, 1), 5);
    // The search goes column by column; row by row it would meet (2, 1) first and give 2 and 1.
    EXPECT_EQ(g.ValueDiskX(2, 2, 1, Test_Real(1).Get()), 1);  // (1, 2) is visited before (2, 1)
    EXPECT_EQ(g.ValueDiskY(2, 2, 1, Test_Real(1).Get()), 2);
}

TEST(DSGrid, CellOperationsByKind)
{
    struct Case
    {
        const char* name;
        int op;
        CValueHolder cell, value;
        const char* want;
    };
    const Case cases[] = {
        {"strings join", kDSGridAdd, Test_Str("a"), Test_Str("b"), "ab"},
        {"a number replaces a string", kDSGridAdd, Test_Str("a"), Test_Real(1), "1"},
        {"a string replaces a number", kDSGridAdd, Test_Real(1), Test_Str("a"), "a"},
        {"numbers add", kDSGridAdd, Test_Real(1.5), Test_I32(2), "3.50"},
        {"strings do not multiply", kDSGridMultiply, Test_Str("a"), Test_Real(2), "a"},
        {"numbers multiply", kDSGridMultiply, Test_Bool(1), Test_Real(4), "4"},
        {"unknown operation", 9, Test_Real(1), Test_Real(4), "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CValueHolder cell = c.cell;
        // The operation writes its result into the cell passed in, so each case works on its own
        // holder.
        DS_GridCellOp(c.op, cell.Get(), c.value.Get());
        EXPECT_EQ(Test_Print(cell.Get()), c.want);
    }
    // Long texts join whole.
    CValueHolder cell = Test_Str(std::string(1000, 'x').c_str());
    DS_GridCellOp(kDSGridAdd, cell.Get(), Test_Str(std::string(1000, 'y').c_str()).Get());
    EXPECT_EQ(Test_Print(cell.Get()).size(), 2000u);
}

TEST(DSGrid, AggregatesAndTheirMixedKinds)
{
    CDS_Grid g(3, 1);
    g.SetCell(0, 0, Test_Real(2).Get());
    g.SetCell(1, 0, Test_Str("4").Get());
    g.SetCell(2, 0, Test_Real(6).Get());
    EXPECT_EQ(g.GetMean(0, 0, 2, 0), 4);
    EXPECT_EQ(g.GetSum(0, 0, 2, 0), 12);
    // A region counts the string as 4, giving 12 / 3 above; a disk skips it, giving 2 + 6 = 8 over
    // two cells.
    EXPECT_EQ(g.GetDiskSum(1, 0, 1), 8);
    EXPECT_EQ(g.GetDiskMean(1, 0, 1), 4);
    CConsoleRecorder console;
    CValueHolder result = Test_Undef();
    g.GetMax(result.Get(), 0, 0, 2, 0);
    EXPECT_EQ(Test_Print(result.Get()), "6");
    EXPECT_EQ(console.Text(),
              "Warning:: ds_grid_get_max called on grid with mix of strings and numerical values\n");
    // The first of equal extremes wins, x before y.
    CDS_Grid h(2, 2);
    // Two equal fives, told apart by m_flags. Column 0 is visited first, so (0, 1) with flags 0
    // beats (1, 0) with flags 3.
    h.SetCell(0, 1, Test_Real(5).Get());
    CValueHolder five = Test_Real(5);
    five.Get()->m_flags = 3;
    h.SetCell(1, 0, five.Get());
    h.GetMax(result.Get(), 0, 0, 1, 1);
    EXPECT_EQ(result.Get()->m_flags, 0u);
    h.GetMin(result.Get(), 5, 5, 9, 9);  // no cells: unchanged
    EXPECT_EQ(Test_Print(result.Get()), "5");
}

TEST(DSGrid, GridRegionsCopyWithoutSmearing)
{
    CDS_Grid g(4, 2);
    DSGridTest_Fill(g);
    // Source and target overlap. Copying left to right in place would reread cells just written
    // and spread the first column over the row; the next case, shifted left, would suffer from the
    // opposite order.
    g.ApplyGridRegion(kDSGridSet, &g, 0, 0, 2, 1, 1, 0);
    EXPECT_EQ(DSGridTest_Rows(g), "0 0 1 2|10 10 11 12");
    DSGridTest_Fill(g);
    g.ApplyGridRegion(kDSGridSet, &g, 1, 0, 3, 1, 0, 0);
    EXPECT_EQ(DSGridTest_Rows(g), "1 2 3 3|11 12 13 13");
    DSGridTest_Fill(g);
    g.ApplyGridRegion(kDSGridSet, &g, 0, 0, 1, 0, 0, 1);  // down one row
    EXPECT_EQ(DSGridTest_Rows(g), "0 1 2 3|0 1 12 13");
    CDS_Grid small(2, 2);
    // Source (x, y) lands on (x - 1, y + 1). Only the 1 and 2 of row 0 fall inside the 2 by 2
    // target; source row 1 would land on row 2.
    small.ApplyGridRegion(kDSGridAdd, &g, 0, 0, 3, 1, -1, 1);  // clipped on both sides
    EXPECT_EQ(DSGridTest_Rows(small), "0 0|1 2");
}

TEST(DSGrid, ResizeSortAndSearch)
{
    CDS_Grid g(2, 2);
    DSGridTest_Fill(g);
    g.Resize(3, 1);
    EXPECT_EQ(DSGridTest_Rows(g), "0 1 0");
    g.Resize(-1, 4);
    EXPECT_EQ(g.Width(), 0);
    CDS_Grid s(2, 3);
    const double keys[] = {2, 1, 3};
    for (int y = 0; y < 3; ++y) {
        s.SetCell(0, y, Test_Real(keys[y]).Get());
        s.SetCell(1, y, Test_Str(std::string(1, static_cast<char>('a' + y)).c_str()).Get());
    }
    s.Sort(0, false);
    EXPECT_EQ(DSGridTest_Rows(s), "3 c|2 a|1 b");
    // Column 5 does not exist, so the rows stay as they are; an ascending sort would have reversed
    // them.
    s.Sort(5, true);
    EXPECT_EQ(DSGridTest_Rows(s), "3 c|2 a|1 b");
    CDS_Grid v(5, 5);
    v.SetCell(3, 0, Test_Real(7).Get());
    v.SetCell(1, 4, Test_Real(7).Get());
    // Column 1 is searched before column 3, so the match is (1, 4), although (3, 0) lies in an
    // earlier row.
    EXPECT_EQ(v.ValueX(0, 0, 4, 4, Test_Real(7).Get()), 1);
    EXPECT_EQ(v.ValueY(0, 0, 4, 4, Test_Real(7).Get()), 4);
    EXPECT_EQ(v.ValueExists(0, 0, 4, 4, Test_Real(8).Get()), 0);
    EXPECT_EQ(v.ValueX(0, 0, 4, 4, Test_Real(8).Get()), -1);
}

TEST(DSGrid, ShuffleKeepsTheCellsAndSizesAreBounded)
{
    CDS_Grid g(4, 3);
    DSGridTest_Fill(g);
    g.Shuffle();
    double sum = 0;
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) sum += g.Cell(x, y)->m_real;
    }
    // Columns add up to 6 in each of 3 rows and the tens to 30 in each of 4 columns: 18 + 120 =
    // 138.
    EXPECT_EQ(sum, 6 * 3 + 10 * (0 + 1 + 2) * 4);
    // The product is 2^40 cells, which wraps to 0 in 32 bits, so the limit has to be checked in a
    // wider type or before multiplying.
    CDS_Grid huge(1 << 20, 1 << 20);  // more cells than a grid may hold: empty
    EXPECT_EQ(huge.Width(), 0);
    EXPECT_EQ(huge.Height(), 0);
    CDS_Grid negative(-3, 2);
    EXPECT_EQ(negative.Width(), 0);
}
