#include "support/Test_PlainGridSearch.h"

#include <cstddef>
#include <deque>

namespace {
struct TPlainGridStep
{
    int dc, dr;
};
// The wave's order: left, right, up, down, then down-left, up-left, down-right, up-right.
constexpr TPlainGridStep kPlainGrid_Wave[8] = {{-1, 0}, {1, 0},   {0, -1}, {0, 1},
                                               {-1, 1}, {-1, -1}, {1, 1},  {1, -1}};
// The walk back's order: left, right, up, down, then down-left, down-right, up-left, up-right.
constexpr TPlainGridStep kPlainGrid_Back[8] = {{-1, 0}, {1, 0}, {0, -1},  {0, 1},
                                               {-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
}  // namespace

std::vector<TPlainGridCell> PlainGrid_Search(const std::vector<int32_t>& cells, int32_t columns, int32_t rows,
                                             TPlainGridCell start, TPlainGridCell goal, bool allowDiagonal)
{
    auto inside = [&](int c, int r) { return c >= 0 && r >= 0 && c < columns && r < rows; };
    auto at = [&](int c, int r) { return size_t(r) * size_t(columns) + size_t(c); };
    if (!inside(start.column, start.row) || !inside(goal.column, goal.row)) return {};
    if (cells[at(start.column, start.row)] < 0 || cells[at(goal.column, goal.row)] < 0) return {};
    // distance: 0 unreached, 1 the start, n + 1 for n steps from it; -1 blocked.
    std::vector<int32_t> distance(cells.size());
    for (size_t i = 0; i < cells.size(); ++i) distance[i] = cells[i] < 0 ? -1 : 0;
    std::deque<TPlainGridCell> queue;
    distance[at(start.column, start.row)] = 1;
    queue.push_back(start);
    bool found = false;
    while (!queue.empty()) {
        const TPlainGridCell cell = queue.front();
        queue.pop_front();
        if (cell == goal) {
            found = true;
            break;
        }
        bool open[8];
        for (int k = 0; k < 8; ++k) {
            const int c = cell.column + kPlainGrid_Wave[k].dc, r = cell.row + kPlainGrid_Wave[k].dr;
            open[k] = inside(c, r) && distance[at(c, r)] == 0;
        }
        // A diagonal needs both the cells it passes between: (left or right) and (up or down).
        open[4] = open[4] && open[0] && open[3];
        open[5] = open[5] && open[0] && open[2];
        open[6] = open[6] && open[1] && open[3];
        open[7] = open[7] && open[1] && open[2];
        const int32_t next = distance[at(cell.column, cell.row)] + 1;
        for (int k = 0; k < (allowDiagonal ? 8 : 4); ++k) {
            if (!open[k]) continue;
            const TPlainGridCell n = {cell.column + kPlainGrid_Wave[k].dc, cell.row + kPlainGrid_Wave[k].dr};
            distance[at(n.column, n.row)] = next;
            queue.push_back(n);
        }
    }
    if (!found) return {};
    std::vector<TPlainGridCell> way = {goal};
    while (!(way.back() == start)) {
        const TPlainGridCell cell = way.back();
        const int32_t want = distance[at(cell.column, cell.row)] - 1;
        for (int k = 0; k < (allowDiagonal ? 8 : 4) && way.back() == cell; ++k) {
            const int c = cell.column + kPlainGrid_Back[k].dc, r = cell.row + kPlainGrid_Back[k].dr;
            if (inside(c, r) && distance[at(c, r)] == want) way.push_back({c, r});
        }
        if (way.back() == cell) return {};  // cannot happen: every reached cell has a parent
    }
    return {way.rbegin(), way.rend()};
}
