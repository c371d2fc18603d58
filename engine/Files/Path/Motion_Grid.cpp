/*
 * Keeps grids of cells laid over room pixels and finds ways through them with a breadth-first
 * wave. A cell below 0 is blocked and 0 is free; during a search positive numbers mark how far the
 * wave has come. FindPath spreads the wave through the queue, WalkBack follows the falling numbers
 * from the goal to the start, and the numbers are then wiped so that the next search finds clean
 * cells. The queue and the two scratch vectors are shared by all grids, so searches must not
 * overlap. The MPGrid functions reach grids through a table of ids and check each id first.
 */
#include "Files/Path/Motion_Grid.h"

#include "Files/Code/Code_Error.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Path/Path_Class.h"
#include "Files/Path/Path_Motion.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Support/Support_DS.h"
#include "Files/Support/Support_DS_Grid.h"

#include <algorithm>
#include <cassert>
#include <memory>
#include <utility>

namespace {
// Red sits in the lowest byte of these colours, so 0x8000 is 128 in the green byte.
constexpr uint32_t kMotionGrid_BlockedColour = 255;  // red
constexpr uint32_t kMotionGrid_FreeColour = 0x8000;  // green
// Has to be a power of two: the ring wraps with a mask of its size minus one, and doubling keeps
// it so.
constexpr int32_t kMotionGrid_FirstQueueSize = 4096;

// The search queue of every grid: a ring of cell indices that only grows (to 4096 entries at
// first use, then doubling, the queued order kept), so searches after the first allocate nothing.
struct TMotionGridQueue
{
    std::vector<int32_t> ring;
    // head is the next entry to pop and tail the next slot to fill. They are equal both when the
    // ring is empty and when it is full, so count tells the two apart.
    uint32_t head = 0, tail = 0, count = 0;

    // Has to run before the first Push. An empty ring has size 0, and doubling that in Grow would
    // still give no slot to write to.
    void Reset()
    {
        if (ring.empty()) ring.resize(kMotionGrid_FirstQueueSize);
        head = tail = count = 0;
    }
    void Push(int32_t cell)
    {
        if (count == ring.size()) Grow();
        ring[tail] = cell;
        // Wraps at the end: in a ring of 4096, slot 4095 is followed by 4096 & 4095 = 0.
        tail = (tail + 1) & uint32_t(ring.size() - 1);
        ++count;
    }
    // The caller makes sure count is above 0; nothing is checked here.
    int32_t Pop()
    {
        const int32_t cell = ring[head];
        head = (head + 1) & uint32_t(ring.size() - 1);
        --count;
        return cell;
    }
    // Runs only when the ring is full, and lays the entries out from slot 0, oldest first. With
    // 4096 entries and head at 10, entry 0 comes from slot 10 and entry 4095 from slot 4105 & 4095
    // = 9. The tail is then 4096, a valid slot in the new ring of 8192.
    void Grow()
    {
        std::vector<int32_t> bigger(ring.size() * 2);
        const uint32_t mask = uint32_t(ring.size() - 1);
        for (uint32_t i = 0; i < count; ++i) bigger[i] = ring[(head + i) & mask];
        ring.swap(bigger);
        head = 0;
        tail = count;
    }
};
TMotionGridQueue MotionGrid_queue;

// The back-walk's cells, kept between searches for the same reason as the queue.
std::vector<int32_t> MotionGrid_walk;
std::vector<PathPoint> MotionGrid_points;

// A grid's id is its slot; a destroyed grid leaves its slot empty for the next one made.
std::vector<std::unique_ptr<CGrid>> MotionGrid_table;

// Null for a negative id, one past the table and an emptied slot, so callers need only the one
// test.
CGrid* MotionGrid_Get(int32_t id)
{
    return id >= 0 && size_t(id) < MotionGrid_table.size() ? MotionGrid_table[size_t(id)].get() : nullptr;
}

// Integer division truncating towards zero, as cell ranges have always been taken.
int64_t MotionGrid_Cell(int64_t pixel, int32_t origin, int32_t size)
{
    // Truncation also puts pixels just before the origin into cell 0: with origin 0 and size 32,
    // -31 gives 0 and -32 gives -1. The subtraction is done in 64 bits, so it cannot overflow for
    // int32 coordinates.
    return (pixel - origin) / size;
}
}  // namespace

// Sizes are taken as they come; MPGrid_Create checks them beforehand. The cells start free.
CGrid::CGrid(int32_t left, int32_t top, int32_t columns, int32_t rows, int32_t cellWidth, int32_t cellHeight)
    : m_left(left),
      m_top(top),
      m_cellWidth(cellWidth),
      m_cellHeight(cellHeight),
      m_columns(columns),
      m_rows(rows),
      m_cells(size_t(int64_t(columns) * rows), 0)
{
}

void CGrid::ClearAll()
{
    std::fill(m_cells.begin(), m_cells.end(), 0);
}

// Outside the grid the answer is -1, the same as for a blocked cell.
int32_t CGrid::GetCell(int32_t column, int32_t row) const
{
    if (column < 0 || row < 0 || column >= m_columns || row >= m_rows) return -1;
    // Cells are stored column by column. With 10 rows, column 2, row 3 is index 23; its neighbours
    // above and below are 22 and 24, and those left and right are 13 and 33.
    return m_cells[size_t(int64_t(column) * m_rows + row)];
}

void CGrid::SetCell(int32_t column, int32_t row, int32_t value)
{
    if (column < 0 || row < 0 || column >= m_columns || row >= m_rows) return;
    m_cells[size_t(int64_t(column) * m_rows + row)] = value;
}

// Turns two pixel positions, in either order, into an inclusive range of cells cut to the grid.
// With origin 0, size 32 and 10 cells, 400 and 40 give 12 and 1, cut to 1..9. When it answers
// false, first and last are not set.
bool CGrid::CellRange(int64_t a, int64_t b, int32_t origin, int32_t size, int32_t count, int32_t& first,
                      int32_t& last)
{
    const int64_t lo = MotionGrid_Cell(std::min(a, b), origin, size);
    const int64_t hi = MotionGrid_Cell(std::max(a, b), origin, size);
    if (hi < 0 || lo >= count) return false;
    first = int32_t(std::max<int64_t>(lo, 0));
    last = int32_t(std::min<int64_t>(hi, count - 1));
    return true;
}

void CGrid::SetRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t value)
{
    int32_t c1, c2, r1, r2;
    if (!CellRange(x1, x2, m_left, m_cellWidth, m_columns, c1, c2) ||
        !CellRange(y1, y2, m_top, m_cellHeight, m_rows, r1, r2))
        return;
    // The rows of a column lie side by side, so each column needs one fill of r2 - r1 + 1 cells.
    for (int32_t c = c1; c <= c2; ++c)
        std::fill_n(m_cells.begin() + int64_t(c) * m_rows + r1, r2 - r1 + 1, value);
}

// Blocks the cells an instance covers and never frees one, so instances can be added one after
// another in any order.
void CGrid::AddInstance(CInstance* instance, bool precise)
{
    // The range below is read from the box fields, so they have to be up to date first.
    instance->EnsureBoundingBox();
    int32_t c1, c2, r1, r2;
    if (!CellRange(instance->m_bboxLeft, instance->m_bboxRight, m_left, m_cellWidth, m_columns, c1, c2) ||
        !CellRange(instance->m_bboxTop, instance->m_bboxBottom, m_top, m_cellHeight, m_rows, r1, r2))
        return;
    const CSprite* sprite = Sprite_Data(instance->m_spriteIndex);
    // The whole box is blocked without testing cells, unless precise is asked for or the instance
    // has no mask index of its own and its sprite has a rotated rectangle mask.
    const bool wholeBox = !precise && (instance->m_maskIndex >= 0 || !sprite || !sprite->m_rotatedRectMask);
    for (int32_t c = c1; c <= c2; ++c) {
        for (int32_t r = r1; r <= r2; ++r) {
            int32_t& cell = m_cells[size_t(int64_t(c) * m_rows + r)];
            if (wholeBox) {
                cell = -1;
                continue;
            }
            // An already blocked cell could not change, so its collision test is saved.
            if (cell < 0) continue;
            const float x = float(m_left + int64_t(c) * m_cellWidth),
                        y = float(m_top + int64_t(r) * m_cellHeight);
            // The far edge is the cell's last pixel: a cell 32 wide at 64 is tested from 64 to 95
            // and does not reach into the next one.
            if (instance->CollideRectangle(x, y, x + float(m_cellWidth - 1), y + float(m_cellHeight - 1),
                                           true))
                cell = -1;
        }
    }
}

// True only for a pixel inside the grid on a cell that is not blocked. index is also written for a
// blocked cell, but not for a pixel outside.
bool CGrid::CellAt(int32_t x, int32_t y, int32_t& index) const
{
    // Compared in pixels before dividing, because truncation would take pixels just left of or
    // above the grid for cell 0. The far edge is outside: 10 columns of 32 from 0 take x up to
    // 319.
    if (x < m_left || y < m_top || x >= m_left + int64_t(m_columns) * m_cellWidth ||
        y >= m_top + int64_t(m_rows) * m_cellHeight)
        return false;
    index =
        int32_t(MotionGrid_Cell(x, m_left, m_cellWidth) * m_rows + MotionGrid_Cell(y, m_top, m_cellHeight));
    return m_cells[size_t(index)] >= 0;
}

// Answers whether the goal can be reached. The path's old points are replaced only on success;
// after a failure it is as it was.
bool CGrid::FindPath(CPath* path, int32_t xstart, int32_t ystart, int32_t xgoal, int32_t ygoal,
                     bool allowDiagonal)
{
    if (!path) return false;
    TMotionGridQueue& queue = MotionGrid_queue;
    queue.Reset();
    int32_t start, goal;
    // Leaves before any cell is numbered, so there is nothing to wipe on this way out.
    if (!CellAt(xstart, ystart, start) || !CellAt(xgoal, ygoal, goal)) return false;
    int32_t* cells = m_cells.data();
    const int32_t rows = m_rows, lastColumn = m_columns - 1, lastRow = m_rows - 1;
    // The start gets 1, as 0 means unreached. A cell n steps away therefore holds n + 1.
    cells[start] = 1;
    queue.Push(start);
    bool found = false;
    while (queue.count > 0) {
        const int32_t at = queue.Pop();
        // The queue is first in, first out, so cells come off in order of their distance in steps.
        // When the start and goal share a cell, this holds at once and the walk stays empty.
        if (at == goal) {
            found = true;
            break;
        }
        const int32_t c = at / rows, r = at - c * rows;
        const int32_t v = cells[at] + 1;
        // Which neighbours are free and unreached now decides the diagonals as well: a diagonal
        // step needs both cells beside it free and unreached when the wave gets here.
        const bool hasL = c > 0, hasU = r > 0;
        const bool hasR = c < lastColumn, hasD = r < lastRow;
        // The edge flag comes first in each test, so no cell outside the array is read.
        const bool l = hasL && cells[at - rows] == 0, rt = hasR && cells[at + rows] == 0;
        const bool u = hasU && cells[at - 1] == 0, d = hasD && cells[at + 1] == 0;
        const bool dl = l && d && cells[at - rows + 1] == 0, ul = l && u && cells[at - rows - 1] == 0;
        const bool dr = rt && d && cells[at + rows + 1] == 0, ur = rt && u && cells[at + rows - 1] == 0;
        auto reach = [&](int32_t cell) {
            cells[cell] = v;
            queue.Push(cell);
        };
        // A cell is numbered as it is queued, not when it is popped, so it enters the queue only
        // once.
        if (l) reach(at - rows);
        if (rt) reach(at + rows);
        if (u) reach(at - 1);
        if (d) reach(at + 1);
        // A diagonal counts as one step like a straight one, so ways are compared by steps and not
        // by length in pixels.
        if (allowDiagonal) {
            if (dl) reach(at - rows + 1);
            if (ul) reach(at - rows - 1);
            if (dr) reach(at + rows + 1);
            if (ur) reach(at + rows - 1);
        }
    }
    if (found) {
        std::vector<int32_t>& walk = MotionGrid_walk;
        // Has to come before the wipe below, since it reads the wave's numbers.
        WalkBack(start, goal, allowDiagonal, walk);
        std::vector<PathPoint>& points = MotionGrid_points;
        points.clear();
        // The path begins and ends at the exact pixels asked for; only the cells between them give
        // their centres.
        points.push_back({float(xstart), float(ystart), 100});
        // The walk runs from the goal back; the path runs from the start.
        for (size_t i = walk.size(); i-- > 0;) {
            // For example, column 2 of a grid at left 0 with cells 32 wide gives x = 64 + 16 = 80.
            const int64_t c = walk[i] / rows, r = walk[i] % rows;
            points.push_back({float(m_left + c * m_cellWidth + m_cellWidth / 2),
                              float(m_top + r * m_cellHeight + m_cellHeight / 2), 100});
        }
        points.push_back({float(xgoal), float(ygoal), 100});
        path->Clear();
        path->SetKind(0);
        path->SetClosed(false);
        path->SetPoints(points.data(), int(points.size()));
    }
    // Done after a failed search too: leftover numbers would look like reached cells to the next
    // search. Blocked cells are negative and stay.
    for (int32_t& cell : m_cells)
        if (cell > 0) cell = 0;
    return found;
}

// Collects the cells between goal and start, goal side first and without either end. It steps to a
// neighbour numbered one lower each time: from a goal holding 5 it takes cells holding 4, 3 and 2,
// and stops at the start's 1.
void CGrid::WalkBack(int32_t start, int32_t goal, bool allowDiagonal, std::vector<int32_t>& walk) const
{
    walk.clear();
    const int32_t* cells = m_cells.data();
    const int32_t rows = m_rows, lastColumn = m_columns - 1, lastRow = m_rows - 1;
    int32_t at = goal;
    while (at != start) {
        const int32_t c = at / rows, r = at - c * rows;
        const int32_t want = cells[at] - 1;
        const bool hasL = c > 0, hasU = r > 0;
        const bool hasR = c < lastColumn, hasD = r < lastRow;
        // The order decides which of several equally short ways is taken.
        const std::pair<bool, int32_t> steps[8] = {
            {hasL, at - rows},
            {hasR, at + rows},
            {hasU, at - 1},
            {hasD, at + 1},
            {allowDiagonal && hasL && hasD, at - rows + 1},
            {allowDiagonal && hasR && hasD, at + rows + 1},
            {allowDiagonal && hasL && hasU, at - rows - 1},
            {allowDiagonal && hasR && hasU, at + rows - 1},
        };
        int32_t next = -1;
        for (const auto& [inside, cell] : steps) {
            // inside has to be tested first. With 10 rows, index 9 is the bottom of column 0, and
            // 9 + 1 is the top of column 1, not a neighbour.
            if (inside && cells[cell] == want) {
                next = cell;
                break;
            }
        }
        // Every reached cell has a neighbour one step nearer the start.
        assert(next >= 0);
        // Where assert is compiled out, this ends the walk instead of reading cell -1.
        if (next < 0) break;
        at = next;
        if (at != start) walk.push_back(at);
    }
}

void CGrid::Draw() const
{
    for (int32_t c = 0; c < m_columns; ++c) {
        const float x1 = float(m_left + int64_t(c) * m_cellWidth), x2 = x1 + float(m_cellWidth);
        for (int32_t r = 0; r < m_rows; ++r) {
            const float y1 = float(m_top + int64_t(r) * m_cellHeight), y2 = y1 + float(m_cellHeight);
            const uint32_t colour = m_cells[size_t(int64_t(c) * m_rows + r)] < 0 ? kMotionGrid_BlockedColour
                                                                                 : kMotionGrid_FreeColour;
            GR_Draw_RectangleColour(x1, y1, x2, y2, colour, colour, colour, colour, false);
        }
    }
}

// Copies nothing unless both sizes agree; the destination is not resized.
bool CGrid::CopyTo(CDS_Grid* grid) const
{
    if (grid->Width() != m_columns || grid->Height() != m_rows) return false;
    for (int32_t c = 0; c < m_columns; ++c)
        for (int32_t r = 0; r < m_rows; ++r)
            RValue_SetReal(grid->Cell(c, r), double(m_cells[size_t(int64_t(c) * m_rows + r)]));
    return true;
}

// ---- the grid table ----

int32_t MPGrid_Create(int32_t left, int32_t top, int32_t hcells, int32_t vcells, int32_t cellWidth,
                      int32_t cellHeight)
{
    // A size the grid cannot hold is refused before anything is allocated: no cells, or too
    // many, would write outside the cells, and an empty cell would divide by zero.
    if (hcells < 1 || vcells < 1) {
        Error_ReportFatal("mp_grid_create() - a grid needs at least one column and one row", false);
        return -1;
    }
    if (cellWidth < 1 || cellHeight < 1) {
        Error_ReportFatal("mp_grid_create() - cells must be at least one pixel wide and high", false);
        return -1;
    }
    // Multiplied in 64 bits: 65536 by 65536 would not fit in 32 bits and could slip past the
    // limit.
    if (int64_t(hcells) * vcells > kMotionGridMaxCells) {
        Error_ReportFatal("mp_grid_create() - a grid may have at most 16777216 cells", false);
        return -1;
    }
    auto grid = std::make_unique<CGrid>(left, top, hcells, vcells, cellWidth, cellHeight);
    // The lowest empty slot is used first, so an id kept after its grid was destroyed may later
    // name another grid.
    for (size_t i = 0; i < MotionGrid_table.size(); ++i) {
        if (!MotionGrid_table[i]) {
            MotionGrid_table[i] = std::move(grid);
            return int32_t(i);
        }
    }
    MotionGrid_table.push_back(std::move(grid));
    return int32_t(MotionGrid_table.size() - 1);
}

// The slot stays in the table, so the ids of the other grids do not shift.
void MPGrid_Destroy(int32_t id)
{
    if (MotionGrid_Get(id)) MotionGrid_table[size_t(id)].reset();
}

void Motion_FreeAllGrids()
{
    MotionGrid_table.clear();
    MotionGrid_table.shrink_to_fit();
    // Fresh objects are assigned because clearing alone would keep the memory. The next search's
    // Reset gives the queue its ring again.
    MotionGrid_queue = TMotionGridQueue();
    MotionGrid_walk = std::vector<int32_t>();
    MotionGrid_points = std::vector<PathPoint>();
}

int32_t Motion_GridCount()
{
    return int32_t(std::count_if(MotionGrid_table.begin(), MotionGrid_table.end(),
                                 [](const std::unique_ptr<CGrid>& g) { return g != nullptr; }));
}

void MPGrid_ClearAll(int32_t id)
{
    if (CGrid* grid = MotionGrid_Get(id)) grid->ClearAll();
}

void MPGrid_AddCell(int32_t id, int32_t h, int32_t v)
{
    if (CGrid* grid = MotionGrid_Get(id)) grid->SetCell(h, v, -1);
}

void MPGrid_ClearCell(int32_t id, int32_t h, int32_t v)
{
    if (CGrid* grid = MotionGrid_Get(id)) grid->SetCell(h, v, 0);
}

void MPGrid_AddRectangle(int32_t id, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    if (CGrid* grid = MotionGrid_Get(id)) grid->SetRectangle(x1, y1, x2, y2, -1);
}

void MPGrid_ClearRectangle(int32_t id, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    if (CGrid* grid = MotionGrid_Get(id)) grid->SetRectangle(x1, y1, x2, y2, 0);
}

void MPGrid_AddInstance(int32_t id, CInstance* instance, bool precise)
{
    CGrid* grid = MotionGrid_Get(id);
    if (grid && instance) grid->AddInstance(instance, precise);
}

// -1 can mean no such grid, a cell outside it or a blocked cell.
int32_t MPGrid_GetCell(int32_t id, int32_t h, int32_t v)
{
    const CGrid* grid = MotionGrid_Get(id);
    return grid ? grid->GetCell(h, v) : -1;
}

bool MPGrid_Path(int32_t id, int32_t path, int32_t xstart, int32_t ystart, int32_t xgoal, int32_t ygoal,
                 bool allowDiagonal)
{
    CGrid* grid = MotionGrid_Get(id);
    // FindPath itself turns away a null path, so the result of Path_Data is passed on untested.
    return grid && grid->FindPath(Path_Data(path), xstart, ystart, xgoal, ygoal, allowDiagonal);
}

void MPGrid_Draw(int32_t id)
{
    if (const CGrid* grid = MotionGrid_Get(id)) grid->Draw();
}

bool MPGrid_ToDSGrid(int32_t id, int32_t dsGrid)
{
    const CGrid* grid = MotionGrid_Get(id);
    CDS_Grid* destination = g_dsGrids.Get(dsGrid);
    if (!grid || !destination) {
        Error_ReportFatal("Invalid source or destination grid", false);
        return false;
    }
    if (!grid->CopyTo(destination)) {
        Error_ReportFatal("Error, grid sizes do not match (mp_grid_to_ds_grid) ", false);
        return false;
    }
    return true;
}
