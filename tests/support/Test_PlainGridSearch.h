#pragma once

#include <cstdint>
#include <vector>

// A plain breadth-first search over a grid of cells, kept apart from the engine's planner to
// check it and to time it against: cells row by row (cell (c, r) at r x columns + c), 0 free and
// -1 blocked, a std::deque queue and a distance array made for each search. It follows the same
// rules as the planner (four neighbours in the order left, right, up, down; diagonals only past
// two free, unreached neighbours; the walk back preferring the same neighbours), so the cells it
// answers are the planner's.
struct TPlainGridCell
{
    int32_t column, row;
    bool operator==(const TPlainGridCell&) const = default;
};

// The cells from start to goal, both included (one cell when they are the same); empty when
// either is blocked or no way joins them.
std::vector<TPlainGridCell> PlainGrid_Search(const std::vector<int32_t>& cells, int32_t columns, int32_t rows,
                                             TPlainGridCell start, TPlainGridCell goal, bool allowDiagonal);
