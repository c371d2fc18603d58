// The compact node layout must build the very tree the wide one builds: the same searches
// find the same items in the same order, through the same churn of inserts, moves, removals
// (with orphaned nodes put back), removals under a stale rectangle and removals from the
// place an insertion gave.
#include "Files/Collision/Collision_RTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

namespace {
using CRTreeLayoutWide = RTree<int, int, float, 6, 2>;
using CRTreeLayoutCompact = RTree<int, int, float, 6, 2, true>;

bool RTreeLayoutTest_Collect(int item, void* context)
{
    static_cast<std::vector<int>*>(context)->push_back(item);
    return true;
}

// Every item the search meets, in the order it meets them (the order shows the tree's shape).
template <typename Tree>
std::vector<int> RTreeLayoutTest_Walk(Tree& tree, const int min[2], const int max[2], int& counter)
{
    std::vector<int> found;
    counter = 0;
    tree.Search(min, max, counter, RTreeLayoutTest_Collect, &found);
    return found;
}

template <typename Tree>
std::vector<int> RTreeLayoutTest_Line(Tree& tree, double x1, double y1, double x2, double y2)
{
    std::vector<int> found;
    int counter = 0;
    tree.SearchLine(x1, y1, x2, y2, counter, RTreeLayoutTest_Collect, &found);
    return found;
}

void RTreeLayoutTest_Expect(CRTreeLayoutWide& wide, CRTreeLayoutCompact& compact, std::mt19937& random,
                            int round)
{
    std::uniform_int_distribution<int> coordinate(-700, 700), size(0, 200);
    ASSERT_EQ(wide.RootLevel(), compact.RootLevel()) << "round " << round;
    ASSERT_EQ(wide.NodesInUse(), compact.NodesInUse()) << "round " << round;
    const auto a = wide.Cover();
    const auto b = compact.Cover();
    ASSERT_EQ(std::vector<int>({a.min[0], a.min[1], a.max[0], a.max[1]}),
              std::vector<int>({b.min[0], b.min[1], b.max[0], b.max[1]}))
        << "round " << round;
    const int x = coordinate(random), y = coordinate(random);
    const int min[2] = {x, y}, max[2] = {x + size(random), y + size(random)};
    int wideCount = 0, compactCount = 0;
    ASSERT_EQ(RTreeLayoutTest_Walk(wide, min, max, wideCount),
              RTreeLayoutTest_Walk(compact, min, max, compactCount))
        << "round " << round;
    ASSERT_EQ(wideCount, compactCount);
    const int lineEnd = y - size(random);
    ASSERT_EQ(RTreeLayoutTest_Line(wide, x, y, max[0], lineEnd),
              RTreeLayoutTest_Line(compact, x, y, max[0], lineEnd))
        << "round " << round;
}

TEST(RTreeLayout, CompactNodesBuildTheSameTreeAsWideOnes)
{
    for (const unsigned seed : {20261217u, 7u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed), queries(seed + 1);
        std::uniform_int_distribution<int> coordinate(-500, 500), size(0, 40), shift(-8, 8);
        // A small chunk, so that the pool grows chunk by chunk and reuses freed nodes.
        CRTreeLayoutWide wide(32);
        CRTreeLayoutCompact compact(32);
        struct TBox
        {
            int min[2], max[2];
        };
        std::vector<TBox> boxes(900);
        std::vector<bool> present(boxes.size(), false);
        std::vector<uint32_t> places(boxes.size());
        auto insert = [&](int i) {
            wide.Insert(boxes[size_t(i)].min, boxes[size_t(i)].max, i);
            places[size_t(i)] = compact.Insert(boxes[size_t(i)].min, boxes[size_t(i)].max, i);
            present[size_t(i)] = true;
        };
        for (int i = 0; i < int(boxes.size()); ++i) {
            const int x = coordinate(random), y = coordinate(random);
            boxes[size_t(i)] = {{x, y}, {x + size(random), y + size(random)}};
            insert(i);
        }
        for (int round = 0; round < 6000; ++round) {
            const int i = int(random() % boxes.size());
            TBox& box = boxes[size_t(i)];
            const int kind = int(random() % 4);
            if (present[size_t(i)] && kind == 1) {
                // Taken from its place: the same tree as when a search finds it.
                ASSERT_TRUE(compact.RemoveAt(places[size_t(i)], i + 1)) << "another item's place";
                ASSERT_FALSE(wide.Remove(box.min, box.max, i));
                ASSERT_FALSE(compact.RemoveAt(places[size_t(i)], i));
                ASSERT_TRUE(compact.RemoveAt(places[size_t(i)], i)) << "a freed place";
                present[size_t(i)] = false;
            } else if (present[size_t(i)]) {
                // A quarter of the removals look under a rectangle that misses the item.
                const TBox where =
                    kind == 0 ? TBox{{box.max[0] + 1, box.max[1] + 1}, {box.max[0] + 5, box.max[1] + 5}}
                              : box;
                const bool wideMissed = wide.Remove(where.min, where.max, i);
                ASSERT_EQ(wideMissed, compact.Remove(where.min, where.max, i)) << "round " << round;
                if (wideMissed) {
                    const auto all = wide.Cover();
                    ASSERT_FALSE(wide.Remove(all.min, all.max, i));
                    ASSERT_FALSE(compact.Remove(all.min, all.max, i));
                }
                present[size_t(i)] = false;
            } else {
                ASSERT_TRUE(wide.Remove(box.min, box.max, i));
                ASSERT_TRUE(compact.Remove(box.min, box.max, i));
            }
            // Most items move a little and go back in; some stay out for a while.
            if (kind != 3) {
                const int dx = shift(random), dy = shift(random);
                box = {{box.min[0] + dx, box.min[1] + dy}, {box.max[0] + dx, box.max[1] + dy}};
                insert(i);
            }
            if (round % 20 == 0) RTreeLayoutTest_Expect(wide, compact, queries, round);
            if (HasFatalFailure()) return;
        }
        for (int i = 0; i < int(boxes.size()); ++i)
            if (present[size_t(i)]) {
                ASSERT_FALSE(wide.Remove(boxes[size_t(i)].min, boxes[size_t(i)].max, i));
                ASSERT_FALSE(compact.Remove(boxes[size_t(i)].min, boxes[size_t(i)].max, i));
                if (i % 50 == 0) RTreeLayoutTest_Expect(wide, compact, queries, i);
            }
        EXPECT_EQ(compact.Root()->count, 0);
        EXPECT_EQ(compact.NodesInUse(), 1);
    }
}
// Boxes on a coarse grid, of two sizes, moving by whole cells: many branches grow alike and
// have equal areas, so the trees agree only if the ties go the same way.
TEST(RTreeLayout, CompactNodesBreakTiesAsWideOnes)
{
    std::mt19937 random(5), queries(6);
    CRTreeLayoutWide wide(32);
    CRTreeLayoutCompact compact(32);
    std::vector<std::array<int, 4>> boxes(400);
    auto place = [&](int i) {
        auto& b = boxes[size_t(i)];
        const int x = int(random() % 24) * 16, y = int(random() % 24) * 16, side = random() % 2 ? 16 : 0;
        b = {x, y, x + side, y + side};
        wide.Insert(&b[0], &b[2], i);
        compact.Insert(&b[0], &b[2], i);
    };
    for (int i = 0; i < int(boxes.size()); ++i) place(i);
    for (int round = 0; round < 3000; ++round) {
        const int i = int(random() % boxes.size());
        ASSERT_FALSE(wide.Remove(&boxes[size_t(i)][0], &boxes[size_t(i)][2], i));
        ASSERT_FALSE(compact.Remove(&boxes[size_t(i)][0], &boxes[size_t(i)][2], i));
        place(i);
        if (round % 25 == 0) {
            const int all[2][2] = {{-1, -1}, {1000, 1000}};
            int wideCount = 0, compactCount = 0;
            ASSERT_EQ(RTreeLayoutTest_Walk(wide, all[0], all[1], wideCount),
                      RTreeLayoutTest_Walk(compact, all[0], all[1], compactCount))
                << "round " << round;
            RTreeLayoutTest_Expect(wide, compact, queries, round);
            if (HasFatalFailure()) return;
        }
    }
}
}  // namespace

namespace {
// The whole shape below node, depth first: each node's level and count and every branch's
// rectangle. On the way it checks that an inner branch's rectangle is its child's cover and
// that no node below the root holds fewer than the minimum.
template <typename Tree>
void RTreeLayoutTest_Shape(const Tree& tree, const typename Tree::Node* node, bool root,
                           std::vector<int>& out)
{
    out.push_back(node->level);
    out.push_back(node->count);
    if (!root) EXPECT_GE(node->count, 2);
    for (int32_t i = 0; i < node->count; ++i) {
        const auto r = Tree::BranchRect(node, i);
        out.insert(out.end(), {r.min[0], r.min[1], r.max[0], r.max[1]});
        if (node->level == 0) continue;
        const auto* child = tree.Child(node, i);
        auto cover = Tree::BranchRect(child, 0);
        for (int32_t k = 1; k < child->count; ++k) {
            const auto c = Tree::BranchRect(child, k);
            cover = {{std::min(cover.min[0], c.min[0]), std::min(cover.min[1], c.min[1])},
                     {std::max(cover.max[0], c.max[0]), std::max(cover.max[1], c.max[1])}};
        }
        EXPECT_EQ(std::vector<int>({r.min[0], r.min[1], r.max[0], r.max[1]}),
                  std::vector<int>({cover.min[0], cover.min[1], cover.max[0], cover.max[1]}));
        RTreeLayoutTest_Shape(tree, child, false, out);
    }
}

template <typename Tree>
std::vector<int> RTreeLayoutTest_Shape(const Tree& tree)
{
    std::vector<int> out;
    RTreeLayoutTest_Shape(tree, tree.Root(), true, out);
    return out;
}
}  // namespace

// Items moving a little, each taken from the place its insertion gave (the walk up from its
// leaf) in the compact tree and from under its rectangle in the wide one, some staying out a
// while: the two trees stay alike node by node, every cover tight.
TEST(RTreeLayout, RemovalFromThePlaceLeavesTheSameShape)
{
    std::mt19937 random(11);
    std::uniform_int_distribution<int> coordinate(0, 600), size(0, 30), shift(-3, 3);
    CRTreeLayoutWide wide(32);
    CRTreeLayoutCompact compact(32);
    std::vector<std::array<int, 4>> boxes(500);
    std::vector<uint32_t> places(boxes.size());
    std::vector<bool> present(boxes.size(), true);
    for (size_t i = 0; i < boxes.size(); ++i) {
        const int x = coordinate(random), y = coordinate(random);
        boxes[i] = {x, y, x + size(random), y + size(random)};
        wide.Insert(&boxes[i][0], &boxes[i][2], int(i));
        places[i] = compact.Insert(&boxes[i][0], &boxes[i][2], int(i));
    }
    for (int round = 0; round < 4000; ++round) {
        const size_t i = random() % boxes.size();
        auto& b = boxes[i];
        if (present[i]) {
            ASSERT_FALSE(wide.Remove(&b[0], &b[2], int(i)));
            ASSERT_FALSE(compact.RemoveAt(places[i], int(i)));
        }
        present[i] = random() % 8 != 0;
        if (present[i]) {
            const int dx = shift(random), dy = shift(random);
            b = {b[0] + dx, b[1] + dy, b[2] + dx, b[3] + dy};
            wide.Insert(&b[0], &b[2], int(i));
            places[i] = compact.Insert(&b[0], &b[2], int(i));
        }
        ASSERT_EQ(RTreeLayoutTest_Shape(wide), RTreeLayoutTest_Shape(compact)) << "round " << round;
        if (HasFatalFailure()) return;
    }
}

// Far-flung boxes, whose areas round in floats, near the edge of the range the compact choice
// of branch takes in 32 bits; then boxes beyond it, after which the choice goes the long way.
TEST(RTreeLayout, CompactNodesChooseAsWideOnesAtEveryScale)
{
    std::mt19937 random(13);
    CRTreeLayoutWide wide(32);
    CRTreeLayoutCompact compact(32);
    std::vector<std::array<int, 4>> boxes;
    auto add = [&](int reach) {
        std::uniform_int_distribution<int> coordinate(-reach, reach - (reach >> 4));
        std::uniform_int_distribution<int> size(0, reach >> 4);
        const int x = coordinate(random), y = coordinate(random);
        boxes.push_back({x, y, x + size(random), y + size(random)});
        wide.Insert(&boxes.back()[0], &boxes.back()[2], int(boxes.size()));
        compact.Insert(&boxes.back()[0], &boxes.back()[2], int(boxes.size()));
    };
    for (const int reach : {1 << 30, 2000000000}) {
        for (int i = 0; i < 400; ++i) add(reach);
        ASSERT_EQ(RTreeLayoutTest_Shape(wide), RTreeLayoutTest_Shape(compact)) << "reach " << reach;
    }
}
