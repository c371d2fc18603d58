#pragma once

#include <cstdint>
#include <vector>

class CDS_Grid;
class CInstance;
class CPath;

// A planning grid: columns x rows cells over the room from (left, top), each cell
// cellWidth x cellHeight pixels. Cells are stored column-major (column c, row r at
// c x rows + r): 0 free, negative blocked; positive values exist only during a search, which
// leaves the grid as it found it. Main thread only.
class CGrid
{
public:
    // The size must already be checked: at least one column, row and pixel, and a cell count
    // that MPGrid_Create accepts.
    CGrid(int32_t left, int32_t top, int32_t columns, int32_t rows, int32_t cellWidth, int32_t cellHeight);
    virtual ~CGrid() = default;
    CGrid(const CGrid&) = delete;
    CGrid& operator=(const CGrid&) = delete;

    void ClearAll();
    // The cell's value; -1 outside the grid.
    int32_t GetCell(int32_t column, int32_t row) const;
    void SetCell(int32_t column, int32_t row, int32_t value);  // ignored outside the grid
    // Sets the cells under the rectangle (corners in any order, room pixels).
    void SetRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t value);
    // Blocks the cells the instance covers: every cell of its box, or, for a precise test (or a
    // sprite with a rotated-rectangle mask), the cells its shape meets.
    void AddInstance(CInstance* instance, bool precise);
    // Breadth-first from the start's cell to the goal's: on success the path becomes a straight
    // open path start, cell centres..., goal. False, with the path untouched, when start or goal
    // lies outside the grid or on a blocked cell, or no way joins them.
    bool FindPath(CPath* path, int32_t xstart, int32_t ystart, int32_t xgoal, int32_t ygoal,
                  bool allowDiagonal);
    // Every cell as a filled rectangle: red when blocked, green when free.
    void Draw() const;
    // Writes every cell into the data-structure grid as a real; false when its size differs.
    bool CopyTo(CDS_Grid* grid) const;

    int32_t Columns() const { return m_columns; }
    int32_t Rows() const { return m_rows; }

private:
    // The range of columns (or rows) under pixels a..b of one axis, clipped to the grid; false
    // when none is under it.
    static bool CellRange(int64_t a, int64_t b, int32_t origin, int32_t size, int32_t count, int32_t& first,
                          int32_t& last);
    bool CellAt(int32_t x, int32_t y, int32_t& index) const;
    void WalkBack(int32_t start, int32_t goal, bool allowDiagonal, std::vector<int32_t>& cells) const;

    int32_t m_left, m_top;
    int32_t m_cellWidth, m_cellHeight;
    int32_t m_columns, m_rows;
    std::vector<int32_t> m_cells;
};

// The most cells a grid may have.
constexpr int64_t kMotionGridMaxCells = int64_t(1) << 24;
