/*
 * Stores a script-visible two-dimensional grid as one flat buffer of values, cell (x, y) at x + y
 * * width, and edits, searches, measures, sorts and serialises it. Region and disk operations
 * share two walkers that clip to the grid and hand each cell to a callback, which can stop the
 * walk. Writes go through one cell operation that decides how text and numbers combine, while
 * comparisons use the data-structure precision current at the time of the call. Resizing, sorting
 * and shuffling move values bit by bit, so a value must end up in exactly one live slot, or it
 * would be released twice or lost.
 */
#include "Files/Support/Support_DS_Grid.h"

#include "Files/Base/Console.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Math/Math_Random.h"
#include "Files/Support/Support_DS.h"
#include "Files/Support/Support_DS_Values.h"
#include "Files/Support/Support_Stream.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {
// Text is written with this version; the reader also accepts the one below and decodes its values
// in a different mode.
constexpr int32_t kDSGrid_Version = 602;
constexpr int32_t kDSGrid_FirstVersion = 601;
// The most cells one grid may hold (16 bytes each).
constexpr int64_t kDSGrid_MaxCells = int64_t(1) << 26;

// Both corners are inclusive; x1 > x2 or y1 > y2 means that no cell is covered.
struct DSGrid_Rect
{
    int32_t x1, y1, x2, y2;
};

// Takes the corners in either order. With w = 10, columns 12 and -3 become 0..9, while 12 and 15
// become 12..9, which the walking loop treats as empty.
DSGrid_Rect DSGrid_Clip(int32_t w, int32_t h, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    return {std::max(0, std::min(x1, x2)), std::max(0, std::min(y1, y2)), std::min(w - 1, std::max(x1, x2)),
            std::min(h - 1, std::max(y1, y2))};
}

// Limits the value before the cast, because converting a double outside the int32 range is
// undefined. A fraction is cut, though the callers pass floor and ceil results already.
int32_t DSGrid_ClampIndex(double d, int32_t lo, int32_t hi)
{
    if (!(d > lo)) return lo;  // NaN too
    if (d > hi) return hi;
    return static_cast<int32_t>(d);
}

// Visits the region, x outer and y inner; fn answers true to stop.
template <typename Fn>
void DSGrid_ForRegion(int32_t w, int32_t h, int32_t x1, int32_t y1, int32_t x2, int32_t y2, Fn fn)
{
    // Cells come in rising x, then rising y, and searches and extremes depend on that order to
    // choose among equals.
    const DSGrid_Rect r = DSGrid_Clip(w, h, x1, y1, x2, y2);
    if (r.y1 > r.y2) return;  // no rows: a wide grid of height 0 is not walked column by column
    for (int32_t x = r.x1; x <= r.x2; ++x) {
        for (int32_t y = r.y1; y <= r.y2; ++y) {
            if (fn(x, y)) return;
        }
    }
}

// Walks the disk's bounding box and keeps the cells whose coordinates lie within rad of the
// centre, rim included. Centre (2, 2) with radius 1 gives the box 1..3 by 1..3 and five cells: the
// corners have a squared distance of 2, above 1.
template <typename Fn>
void DSGrid_ForDisk(int32_t w, int32_t h, double xm, double ym, double rad, Fn fn)
{
    const int32_t xa = DSGrid_ClampIndex(std::floor(xm - rad), 0, w - 1);
    // The lower limit is -1, not 0, so a disk wholly left of the grid gives xb = -1 below xa = 0
    // and no column is walked. A disk wholly to the right still walks the last column, where the
    // distance test rejects every cell.
    const int32_t xb = DSGrid_ClampIndex(std::ceil(xm + rad), -1, w - 1);
    const int32_t ya = DSGrid_ClampIndex(std::floor(ym - rad), 0, h - 1);
    const int32_t yb = DSGrid_ClampIndex(std::ceil(ym + rad), -1, h - 1);
    const double r2 = rad * rad;
    if (ya > yb) return;
    for (int32_t x = xa; x <= xb; ++x) {
        for (int32_t y = ya; y <= yb; ++y) {
            const double dx = x - xm;
            const double dy = y - ym;
            if (dx * dx + dy * dy <= r2 && fn(x, y)) return;
        }
    }
}

// The extreme in visiting order: the first of equal extremes wins.
template <typename Visit>
void DSGrid_Extreme(RValue* result, bool max, const char* warning, Visit visit)
{
    const double epsilon = DS_GetPrecision();
    const RValue* best = nullptr;
    bool mixed = false;
    // The caller's visit runs the walk and passes each cell to this closure, which keeps a pointer
    // to the best so far; the cells must not change until the result is assigned.
    visit([&](const RValue* cell) {
        if (!best) {
            best = cell;
            return;
        }
        // Each cell is compared with the current best, so one text among numbers is enough to set
        // the flag. The warning comes once, after the walk.
        if (g_argumentChecks && ((best->Kind() == VALUE_STRING) != (cell->Kind() == VALUE_STRING)))
            mixed = true;
        const int c = DS_CompareValues(best, cell, epsilon, false);
        // Only a strictly better cell replaces the best; a difference within the precision counts
        // as equal.
        if (max ? c < 0 : c > 0) best = cell;
    });
    // With no cell visited, result keeps what the caller put there.
    if (best) RValue::Assign(result, best);
    if (mixed)
        g_debugConsole->Output("Warning:: %s called on grid with mix of strings and numerical values\n",
                               warning);
}
}  // namespace

// Adding joins two texts ("ab" and "c" give "abc"), sums two non-texts, and for a mixed pair
// replaces the cell with the value. Multiplying leaves the cell alone when either side is text.
void DS_GridCellOp(int op, RValue* cell, const RValue* value)
{
    const bool cellText = cell->Kind() == VALUE_STRING;
    const bool valueText = value->Kind() == VALUE_STRING;
    switch (op) {
        case kDSGridSet:
            RValue::Assign(cell, value);
            return;
        case kDSGridAdd:
            if (cellText && valueText) {
                // Joined without a length limit: nothing is cut or written past a buffer.
                const char* a = RValue_GetStringPtr(cell);
                const char* b = RValue_GetStringPtr(value);
                // The joined copy is made before the cell is freed, because a points into the
                // cell's string and b may too when a grid is added to itself.
                std::string joined = std::string(a ? a : "") + (b ? b : "");
                RValue_Free(cell);
                RValue_CreateStringBytes(cell, joined.data(), static_cast<int32_t>(joined.size()));
                cell->m_flags = 0;
            } else if (cellText || valueText) {
                RValue::Assign(cell, value);
            } else {
                const double sum = cell->Real() + value->Real();
                RValue_SetReal(cell, sum);
            }
            return;
        case kDSGridMultiply:
            if (cellText || valueText) return;
            RValue_SetReal(cell, cell->Real() * value->Real());
            return;
        default:
            return;
    }
}

CDS_Grid::CDS_Grid(int32_t width, int32_t height)
{
    Allocate(width, height);
}

CDS_Grid::~CDS_Grid()
{
    Allocate(0, 0);
}

// Drops the old contents and takes the new size. A negative side or too many cells leaves a 0 by 0
// grid and answers false.
bool CDS_Grid::Allocate(int32_t width, int32_t height)
{
    // Must run while the fields still hold the old size, which tells how many slots to release.
    DS_FreeSlots(m_cells, m_width * m_height);
    bool ok = true;
    // The product is taken in 64 bits: 65536 by 65536 would wrap to 0 in 32 bits and pass. The
    // limit also keeps the int32 products of accepted sizes from overflowing.
    if (width < 0 || height < 0 || static_cast<int64_t>(width) * height > kDSGrid_MaxCells) {
        width = height = 0;
        ok = false;
    }
    m_width = width;
    m_height = height;
    // A grid with one side of 0 keeps its other side but gets no buffer, so walkers have to cope
    // with a width and no rows.
    if (width > 0 && height > 0) DS_ResizeSlots(m_cells, 0, width * height);
    return ok;
}

void CDS_Grid::SetCell(int32_t x, int32_t y, const RValue* value)
{
    RValue::Assign(Cell(x, y), value);
}

void CDS_Grid::Clear(const RValue* value)
{
    for (int32_t i = 0; i < m_width * m_height; ++i) RValue::Assign(&m_cells[i], value);
}

// The id serves only the message; a position outside the grid is reported and nothing is written.
void CDS_Grid::ApplyAt(int32_t id, int op, int32_t x, int32_t y, const RValue* value)
{
    if (!InRange(x, y)) {
        g_debugConsole->Output("Grid %d, index out of bounds writing [%d,%d] - size is [%d,%d]\n", id, x, y,
                               m_width, m_height);
        return;
    }
    DS_GridCellOp(op, Cell(x, y), value);
}

void CDS_Grid::ApplyRegion(int op, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value)
{
    DSGrid_ForRegion(m_width, m_height, x1, y1, x2, y2, [&](int32_t x, int32_t y) {
        DS_GridCellOp(op, Cell(x, y), value);
        // Answering false keeps the walk going, so the whole clipped region is changed.
        return false;
    });
}

void CDS_Grid::ApplyDisk(int op, double xm, double ym, double r, const RValue* value)
{
    DSGrid_ForDisk(m_width, m_height, xm, ym, r, [&](int32_t x, int32_t y) {
        DS_GridCellOp(op, Cell(x, y), value);
        return false;
    });
}

// Combines a source rectangle into this grid with its first corner at (xpos, ypos). The rectangle
// is clipped to the source first, so with x1 = -2 it is source column 0 that lands on xpos.
void CDS_Grid::ApplyGridRegion(int op, const CDS_Grid* source, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                               int32_t xpos, int32_t ypos)
{
    if (!source) return;
    // 64-bit arithmetic keeps the shifts and sums below from overflowing on extreme script
    // positions.
    int64_t sx1 = std::max(0, std::min(x1, x2));
    int64_t sx2 = std::min(source->m_width - 1, std::max(x1, x2));
    int64_t sy1 = std::max(0, std::min(y1, y2));
    int64_t sy2 = std::min(source->m_height - 1, std::max(y1, y2));
    int64_t px = xpos;
    int64_t py = ypos;
    // Columns that would land left of the grid are skipped in the source: xpos = -2 with sx1 = 0
    // gives sx1 = 2 and px = 0, so source column 2 lands in column 0.
    if (px < 0) {
        sx1 -= px;
        px = 0;
    }
    if (py < 0) {
        sy1 -= py;
        py = 0;
    }
    // Cuts what would pass the right edge. With width 5, px = 3 and source columns 0..4, sx2
    // becomes 0 + 5 - 3 - 1 = 1, so two columns land in 3 and 4. A px beyond the edge makes the
    // range empty.
    if (sx2 - sx1 + px > m_width - 1) sx2 = sx1 + m_width - px - 1;
    if (sy2 - sy1 + py > m_height - 1) sy2 = sy1 + m_height - py - 1;
    if (sx1 > sx2 || sy1 > sy2) return;
    // Walking away from the destination makes an overlapping copy read every source cell
    // before it is overwritten.
    const bool xDown = sx1 < px;
    // When sx1 equals px, the row order alone protects an overlapping copy; otherwise the column
    // order already does.
    const bool yDown = sy1 < py;
    for (int64_t i = 0; i <= sx2 - sx1; ++i) {
        const int64_t x = xDown ? sx2 - i : sx1 + i;
        for (int64_t j = 0; j <= sy2 - sy1; ++j) {
            const int64_t y = yDown ? sy2 - j : sy1 + j;
            const int64_t dx = px + x - sx1;
            const int64_t dy = py + y - sy1;
            if (x < 0 || y < 0 || x >= source->m_width || y >= source->m_height) continue;
            if (dx < 0 || dy < 0 || dx >= m_width || dy >= m_height) continue;
            DS_GridCellOp(op, Cell(static_cast<int32_t>(dx), static_cast<int32_t>(dy)),
                          source->Cell(static_cast<int32_t>(x), static_cast<int32_t>(y)));
        }
    }
}

void CDS_Grid::GetMax(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const
{
    // The outer lambda chooses which cells are offered and DSGrid_Extreme chooses among them; the
    // other three extremes differ only in walker and direction.
    DSGrid_Extreme(result, true, "ds_grid_get_max", [&](auto take) {
        DSGrid_ForRegion(m_width, m_height, x1, y1, x2, y2, [&](int32_t x, int32_t y) {
            take(Cell(x, y));
            return false;
        });
    });
}

void CDS_Grid::GetMin(RValue* result, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const
{
    DSGrid_Extreme(result, false, "ds_grid_get_min", [&](auto take) {
        DSGrid_ForRegion(m_width, m_height, x1, y1, x2, y2, [&](int32_t x, int32_t y) {
            take(Cell(x, y));
            return false;
        });
    });
}

void CDS_Grid::GetDiskMax(RValue* result, double xm, double ym, double r) const
{
    DSGrid_Extreme(result, true, "ds_grid_get_disk_max", [&](auto take) {
        DSGrid_ForDisk(m_width, m_height, xm, ym, r, [&](int32_t x, int32_t y) {
            take(Cell(x, y));
            return false;
        });
    });
}

void CDS_Grid::GetDiskMin(RValue* result, double xm, double ym, double r) const
{
    DSGrid_Extreme(result, false, "ds_grid_get_disk_min", [&](auto take) {
        DSGrid_ForDisk(m_width, m_height, xm, ym, r, [&](int32_t x, int32_t y) {
            take(Cell(x, y));
            return false;
        });
    });
}

double CDS_Grid::GetSum(int32_t x1, int32_t y1, int32_t x2, int32_t y2) const
{
    double sum = 0;
    // Each cell reads as a real argument would: digit strings convert, other kinds report.
    DSGrid_ForRegion(m_width, m_height, x1, y1, x2, y2, [&](int32_t x, int32_t y) {
        sum += Arg_GetReal(Cell(x, y), 0);
        return false;
    });
    return sum;
}

double CDS_Grid::GetMean(int32_t x1, int32_t y1, int32_t x2, int32_t y2) const
{
    double sum = 0;
    int64_t n = 0;
    DSGrid_ForRegion(m_width, m_height, x1, y1, x2, y2, [&](int32_t x, int32_t y) {
        // Only cells of exactly this kind enter the sum and the divisor: 2, "x" and 4 give 6 / 2 =
        // 3. No such cell gives 0.
        if (Cell(x, y)->m_kind == VALUE_REAL) {
            sum += Cell(x, y)->m_real;
            ++n;
        }
        return false;
    });
    return n ? sum / static_cast<double>(n) : 0;
}

double CDS_Grid::GetDiskSum(double xm, double ym, double r) const
{
    double sum = 0;
    DSGrid_ForDisk(m_width, m_height, xm, ym, r, [&](int32_t x, int32_t y) {
        // Unlike GetSum, which converts each cell as an argument, this skips cells of any other
        // kind.
        if (Cell(x, y)->m_kind == VALUE_REAL) sum += Cell(x, y)->m_real;
        return false;
    });
    return sum;
}

double CDS_Grid::GetDiskMean(double xm, double ym, double r) const
{
    double sum = 0;
    int64_t n = 0;
    DSGrid_ForDisk(m_width, m_height, xm, ym, r, [&](int32_t x, int32_t y) {
        if (Cell(x, y)->m_kind == VALUE_REAL) {
            sum += Cell(x, y)->m_real;
            ++n;
        }
        return false;
    });
    return n ? sum / static_cast<double>(n) : 0;
}

namespace {
// The -1 defaults are what the X and Y searches answer when nothing matches.
struct DSGrid_Found
{
    bool found = false;
    int32_t x = -1;
    int32_t y = -1;
};
}  // namespace

// Declares f and epsilon in the calling method and reads its value parameter, so it fits once in a
// scope. The walk stops at the first match, so X and Y searches with the same arguments on an
// unchanged grid describe the same cell.
#define DSGRID_SEARCH(visitor, ...)                                                 \
    DSGrid_Found f;                                                                 \
    const double epsilon = DS_GetPrecision();                                       \
    visitor(m_width, m_height, __VA_ARGS__, [&](int32_t x, int32_t y) {             \
        if (DS_CompareValues(Cell(x, y), value, epsilon, false) != 0) return false; \
        f = {true, x, y};                                                           \
        return true;                                                                \
    })

double CDS_Grid::ValueExists(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value) const
{
    DSGRID_SEARCH(DSGrid_ForRegion, x1, y1, x2, y2);
    return f.found ? 1 : 0;
}
double CDS_Grid::ValueX(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value) const
{
    DSGRID_SEARCH(DSGrid_ForRegion, x1, y1, x2, y2);
    return f.x;
}
double CDS_Grid::ValueY(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value) const
{
    DSGRID_SEARCH(DSGrid_ForRegion, x1, y1, x2, y2);
    return f.y;
}
double CDS_Grid::ValueDiskExists(double xm, double ym, double r, const RValue* value) const
{
    DSGRID_SEARCH(DSGrid_ForDisk, xm, ym, r);
    return f.found ? 1 : 0;
}
// The match is the first in walking order, lowest column then lowest row, not the one nearest the
// centre.
double CDS_Grid::ValueDiskX(double xm, double ym, double r, const RValue* value) const
{
    DSGRID_SEARCH(DSGrid_ForDisk, xm, ym, r);
    return f.x;
}
double CDS_Grid::ValueDiskY(double xm, double ym, double r, const RValue* value) const
{
    DSGRID_SEARCH(DSGrid_ForDisk, xm, ym, r);
    return f.y;
}
#undef DSGRID_SEARCH

void CDS_Grid::Copy(const CDS_Grid* source)
{
    // Copying a grid onto itself must stop here, since Allocate would release the cells before
    // they were read.
    if (!source || source == this) return;
    Allocate(source->m_width, source->m_height);
    for (int32_t i = 0; i < m_width * m_height; ++i) RValue::Assign(&m_cells[i], &source->m_cells[i]);
}

// Keeps the cells both sizes share, at the same coordinates but a new index: from 3 by 2 to 2 by
// 4, cell (1, 1) moves from 1 + 1 * 3 = 4 to 1 + 1 * 2 = 3. An unacceptable size empties the grid.
void CDS_Grid::Resize(int32_t width, int32_t height)
{
    if (width < 0 || height < 0 || static_cast<int64_t>(width) * height > kDSGrid_MaxCells)
        width = height = 0;
    RValue* cells = nullptr;
    if (width > 0 && height > 0) DS_ResizeSlots(cells, 0, width * height);
    const int32_t w = std::min(width, m_width);
    const int32_t h = std::min(height, m_height);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            // Moved whole; the old slot is left the real 0 so the release below skips it.
            std::memcpy(static_cast<void*>(&cells[x + y * width]), Cell(x, y), sizeof(RValue));
            std::memset(static_cast<void*>(Cell(x, y)), 0, sizeof(RValue));
        }
    }
    // Releases the values outside the shared area, counted with the old size, so the fields change
    // only afterwards.
    DS_FreeSlots(m_cells, m_width * m_height);
    m_cells = cells;
    m_width = width;
    m_height = height;
}

// Reorders whole rows by the value in one column. Rows that compare equal keep their order in both
// directions.
void CDS_Grid::Sort(int32_t column, bool ascending)
{
    if (column < 0 || column >= m_width || m_height <= 1) return;
    const double epsilon = DS_GetPrecision();
    const int dir = ascending ? 1 : -1;
    std::vector<int32_t> rows(static_cast<size_t>(m_height));
    // Row numbers are sorted, not rows: keys 30, 10, 20 ascending give 1, 2, 0, so new row 0 is
    // copied from old row 1.
    for (int32_t i = 0; i < m_height; ++i) rows[static_cast<size_t>(i)] = i;
    // A merge sort: the comparison has a tolerance and is not transitive, which a merge
    // survives where a quicksort may run off its range.
    std::stable_sort(rows.begin(), rows.end(), [&](int32_t a, int32_t b) {
        return DS_CompareValues(Cell(column, a), Cell(column, b), epsilon, false) * dir < 0;
    });
    RValue* cells = nullptr;
    DS_ResizeSlots(cells, 0, m_width * m_height);
    for (int32_t i = 0; i < m_height; ++i) {
        std::memcpy(static_cast<void*>(&cells[i * m_width]), &m_cells[rows[static_cast<size_t>(i)] * m_width],
                    sizeof(RValue) * static_cast<size_t>(m_width));
    }
    // The values now belong to the new buffer, so the old one is given up with a slot count of 0;
    // DS_FreeSlots here would release values still in use.
    DS_ResizeSlots(m_cells, 0, 0);
    m_cells = cells;
}

// Swaps random pairs of single cells, so rows do not stay together; a 3 by 2 grid gets 48 rounds.
void CDS_Grid::Shuffle()
{
    if (m_width <= 0 || m_height <= 0) return;
    const int64_t rounds = int64_t(8) * m_width * m_height;
    for (int64_t r = 0; r < rounds; ++r) {
        // All four draws happen in every round, even one that swaps nothing; changing their order
        // would change the shuffle a given random sequence produces.
        const int32_t xa = Random_Int(m_width);
        const int32_t xb = Random_Int(m_width);
        const int32_t ya = Random_Int(m_height);
        const int32_t yb = Random_Int(m_height);
        // Swapping a cell with itself would pass identical source and destination to memcpy, which
        // is undefined.
        if (xa == xb && ya == yb) continue;
        RValue t;
        // The swap moves ownership without touching reference counts. Afterwards t still has the
        // bits of a value that cell (xb, yb) owns, so t must not be freed.
        std::memcpy(static_cast<void*>(&t), Cell(xa, ya), sizeof t);
        std::memcpy(static_cast<void*>(Cell(xa, ya)), Cell(xb, yb), sizeof t);
        std::memcpy(static_cast<void*>(Cell(xb, yb)), &t, sizeof t);
    }
}

char* CDS_Grid::WriteToString() const
{
    MemoryStream stream(0);
    stream.WriteInt32(kDSGrid_Version);
    stream.WriteInt32(m_width);
    stream.WriteInt32(m_height);
    // Cells are written column by column, unlike the row order in memory: a 2 by 2 grid gives
    // (0,0), (0,1), (1,0), (1,1). The reader relies on this order.
    for (int32_t x = 0; m_height > 0 && x < m_width; ++x) {
        for (int32_t y = 0; y < m_height; ++y) DS_WriteValue(&stream, Cell(x, y));
    }
    return DS_StreamText(&stream);
}

// Rebuilds the grid from the text WriteToString makes. A wrong version or an impossible size
// answers false before the present cells are touched.
bool CDS_Grid::ReadFromString(const char* text, bool legacy)
{
    MemoryStream stream(0);
    stream.LoadHex(text);
    const int32_t version = stream.ReadInt32();
    if (version != kDSGrid_Version && version != kDSGrid_FirstVersion) return false;
    // The legacy flag outranks the version in the text when the value decoding is chosen.
    const int mode =
        legacy ? kDSReadLegacy : (version == kDSGrid_FirstVersion ? kDSReadFirst : kDSReadCurrent);
    const int32_t width = stream.ReadInt32();
    const int32_t height = stream.ReadInt32();
    // Each side as well as the cell count must fit the bytes present: a grid of no cells but
    // a huge width would otherwise pass and then be walked column by column.
    if (!DS_TextCountOk(width, &stream) || !DS_TextCountOk(height, &stream) ||
        !DS_TextCountOk(static_cast<int64_t>(width) * height, &stream))
        return false;
    // A size that fits the text can still pass the cell limit; the old contents are then already
    // gone and the grid is 0 by 0.
    if (!Allocate(width, height)) return false;
    for (int32_t x = 0; x < m_width; ++x) {
        for (int32_t y = 0; y < m_height; ++y) DS_ReadValue(Cell(x, y), &stream, mode);
    }
    return true;
}

void CDS_Grid::MarkObjectRefs(void* marker, int generation) const
{
    // The flat buffer goes over whole, since the position of a cell does not matter for finding
    // references.
    DS_MarkValues(m_cells, m_width * m_height, marker, generation);
}
void CDS_Grid::CollectObjectRefs(CPointerArray<ZVObjectBase>* list) const
{
    DS_CollectValues(m_cells, m_width * m_height, list);
}
