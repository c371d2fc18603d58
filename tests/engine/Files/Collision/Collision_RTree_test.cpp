/*
 * Drives an R-tree of integer boxes, at most 6 entries to a node, through inserts, removals, box
 * searches and line searches. Searches report hits through a callback and a void pointer, which
 * here is a vector of item numbers. The small tests pin single rules on hand-placed boxes. The
 * random one keeps its own list of boxes and compares the tree with it, using a recursive walk
 * over the nodes to check the shape.
 */
#include "Files/Collision/Collision_RTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {
using CRTreeTestTree = RTree<int, int, float, 6, 2>;

// Both corners belong to the box, so min equal to max is a single point and still valid.
struct TRTreeTestBox
{
    int min[2], max[2];
};

// The context must be a std::vector<int>. Returning true keeps the search going.
bool RTreeTest_Collect(int item, void* context)
{
    static_cast<std::vector<int>*>(context)->push_back(item);
    return true;
}
bool RTreeTest_StopAtFirst(int item, void* context)
{
    static_cast<std::vector<int>*>(context)->push_back(item);
    return false;
}

std::vector<int> RTreeTest_Search(CRTreeTestTree& tree, const TRTreeTestBox& q)
{
    std::vector<int> found;
    int counter = 0;
    tree.Search(q.min, q.max, counter, RTreeTest_Collect, &found);
    // The search's own count has to match the number of callback calls.
    EXPECT_EQ(counter, int(found.size()));
    // Hits come in an order set by the tree's shape, so they are sorted to compare with ascending
    // lists.
    std::sort(found.begin(), found.end());
    return found;
}

// Checks the shape of the tree: leaves all at level 0, every node but the root holding 2 to 6
// entries, and every inner branch covering its child exactly.
void RTreeTest_Check(const CRTreeTestTree::Node* node, bool root, std::multiset<int>& items, std::string& why)
{
    // Faults are gathered as text instead of asserted, so one walk reports them all.
    if (!root && (node->count < 2 || node->count > 6)) why += "node of " + std::to_string(node->count) + "; ";
    for (int i = 0; i < node->count; ++i) {
        const auto& b = node->branch[i];
        if (node->level == 0) {
            items.insert(b.item);
            continue;
        }
        if (b.child->level != node->level - 1) why += "level skips; ";
        const auto* c = b.child;
        // Seeded from the first entry; starting at zero would wrongly pull the origin into the
        // cover.
        int lo[2] = {c->branch[0].rect.min[0], c->branch[0].rect.min[1]};
        int hi[2] = {c->branch[0].rect.max[0], c->branch[0].rect.max[1]};
        for (int k = 1; k < c->count; ++k)
            for (int a = 0; a < 2; ++a) {
                lo[a] = std::min(lo[a], c->branch[k].rect.min[a]);
                hi[a] = std::max(hi[a], c->branch[k].rect.max[a]);
            }
        // Equality, not containment: a cover left too wide after a removal would still give right
        // answers but cost needless descents.
        if (lo[0] != b.rect.min[0] || lo[1] != b.rect.min[1] || hi[0] != b.rect.max[0] ||
            hi[1] != b.rect.max[1])
            why += "cover differs; ";
        RTreeTest_Check(c, false, items, why);
    }
}
}  // namespace

TEST(RTree, TouchingBoxesOverlapAndAStoppedSearchSaysSo)
{
    CRTreeTestTree tree(4);
    const int amin[2] = {0, 0}, amax[2] = {10, 10};
    const int bmin[2] = {20, 0}, bmax[2] = {30, 10};
    tree.Insert(amin, amax, 1);
    tree.Insert(bmin, bmax, 2);
    EXPECT_EQ(RTreeTest_Search(tree, {{10, 10}, {20, 12}}), (std::vector<int>{1, 2}));  // edges touch both
    // The gap between the boxes runs from x = 10 to 20, so 11 to 19 misses each by one unit.
    EXPECT_EQ(RTreeTest_Search(tree, {{11, 0}, {19, 10}}), std::vector<int>{});
    std::vector<int> found;
    int counter = 0;
    // The rectangle spans both boxes, so a single hit shows that the callback's false ended the
    // search.
    EXPECT_FALSE(tree.Search(amin, bmax, counter, RTreeTest_StopAtFirst, &found));
    EXPECT_EQ(found.size(), 1u);
}

TEST(RTree, SeventhInsertionSplitsTheRootIntoTwoLeaves)
{
    CRTreeTestTree tree(1024);
    for (int i = 0; i < 6; ++i) {
        const int lo[2] = {i * 10, 0}, hi[2] = {i * 10 + 5, 5};
        tree.Insert(lo, hi, i);
    }
    EXPECT_EQ(tree.RootLevel(), 0);
    const int lo[2] = {70, 0}, hi[2] = {75, 5};
    tree.Insert(lo, hi, 6);
    ASSERT_EQ(tree.RootLevel(), 1);
    const auto* root = tree.Root();
    ASSERT_EQ(root->count, 2);
    EXPECT_GE(root->branch[0].child->count, 2);
    EXPECT_GE(root->branch[1].child->count, 2);
    // With at least 2 in each leaf, the split may fall anywhere from 2 + 5 to 5 + 2; the test
    // doesn't fix which.
    EXPECT_EQ(root->branch[0].child->count + root->branch[1].child->count, 7);
}

// Remove returns true when nothing was removed and false on success.
TEST(RTree, RemoveFindsByItemAndReportsAMiss)
{
    CRTreeTestTree tree(16);
    for (int i = 0; i < 12; ++i) {
        const int lo[2] = {i * 100, 0}, hi[2] = {i * 100 + 4, 4};
        tree.Insert(lo, hi, i);
    }
    // With a single leaf there would be no inner covers to steer the removal by rectangle.
    ASSERT_GE(tree.RootLevel(), 1);
    const int elsewhere[2] = {50, 50};
    EXPECT_TRUE(tree.Remove(elsewhere, elsewhere, 7));  // not under that rectangle
    // The point lies inside item 7's box, 700 to 704 by 0 to 4, so the descent has a leaf to reach
    // and only the item number fails.
    const int near7[2] = {702, 2};
    EXPECT_TRUE(tree.Remove(near7, near7, 99));  // no such item
    // Within a leaf the item is matched, not its rectangle: any rectangle reaching the leaf does.
    const int near6[2] = {600, 0};
    const int cover[2] = {1200, 4};
    EXPECT_FALSE(tree.Remove(near6, cover, 7));
    EXPECT_EQ(RTreeTest_Search(tree, {{700, 0}, {704, 4}}), std::vector<int>{});
    EXPECT_EQ(RTreeTest_Search(tree, {{0, 0}, {2000, 4}}).size(), 11u);
}

// Random inserts, moves and removals against a plain list: every search agrees, the tree keeps
// its shape, and emptying it returns every node but the root to the pool.
TEST(RTree, BulkChurnMatchesABruteForceList)
{
    const unsigned seed = 20261217;
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> coordinate(-500, 500), size(0, 40);
    CRTreeTestTree tree(32);
    std::vector<TRTreeTestBox> boxes(600);
    std::vector<bool> present(boxes.size(), false);
    // Stores the box before inserting it, because a later removal needs the same rectangle. Item i
    // must be out of the tree, or its old box would be forgotten.
    auto place = [&](int i) {
        const int x = coordinate(random), y = coordinate(random);
        boxes[size_t(i)] = {{x, y}, {x + size(random), y + size(random)}};
        tree.Insert(boxes[size_t(i)].min, boxes[size_t(i)].max, i);
        present[size_t(i)] = true;
    };
    for (int i = 0; i < int(boxes.size()); ++i) place(i);
    for (int round = 0; round < 3000; ++round) {
        const int i = int(random() % boxes.size());
        if (present[size_t(i)]) {
            ASSERT_FALSE(tree.Remove(boxes[size_t(i)].min, boxes[size_t(i)].max, i));
            present[size_t(i)] = false;
        }
        // A present item is moved in two rounds of three and only removed in the third; an absent
        // one is put back in those same two.
        if (round % 3 != 0) place(i);
    }
    std::string why;
    std::multiset<int> items;
    RTreeTest_Check(tree.Root(), true, items, why);
    EXPECT_EQ(why, "");
    for (int q = 0; q < 200; ++q) {
        const int x = coordinate(random), y = coordinate(random);
        const TRTreeTestBox query = {{x, y}, {x + size(random) * 3, y + size(random) * 3}};
        std::vector<int> want;
        for (int i = 0; i < int(boxes.size()); ++i) {
            const TRTreeTestBox& b = boxes[size_t(i)];
            // Closed intervals on both axes, so touching counts here as it does in the tree.
            if (present[size_t(i)] && b.min[0] <= query.max[0] && query.min[0] <= b.max[0] &&
                b.min[1] <= query.max[1] && query.min[1] <= b.max[1])
                want.push_back(i);
        }
        // The wanted list is built in ascending order, matching the sorted search result.
        ASSERT_EQ(RTreeTest_Search(tree, query), want) << "query " << q;
    }
    for (int i = 0; i < int(boxes.size()); ++i)
        if (present[size_t(i)]) ASSERT_FALSE(tree.Remove(boxes[size_t(i)].min, boxes[size_t(i)].max, i));
    EXPECT_EQ(tree.Root()->count, 0);
    EXPECT_EQ(tree.NodesInUse(), 1);
}

TEST(RTree, LineSearchEntersOnlyBoxesNearTheLine)
{
    CRTreeTestTree tree(16);
    // Box 1 lies within the line's bounding square, 0 to 60, yet at x = 40 to 49 the line is at y
    // = 40 to 49, well clear of 0 to 9. Boxes 2 and 4 sit on the diagonal but outside the segment,
    // so both its slope and its ends are tested.
    const TRTreeTestBox boxes[] = {
        {{10, 10}, {19, 19}},      // 0: on the diagonal
        {{40, 0}, {49, 9}},        // 1: above the diagonal
        {{-30, -30}, {-21, -21}},  // 2: before the start
        {{50, 50}, {59, 59}},      // 3: at the far end
        {{100, 100}, {110, 110}}   // 4: past the end
    };
    for (int i = 0; i < 5; ++i) tree.Insert(boxes[i].min, boxes[i].max, i);
    // Backwards, both steps along the line are negative; the same boxes must be found.
    for (bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "drawn backwards" : "drawn forwards");
        std::vector<int> found;
        int counter = 0;
        if (reversed)
            tree.SearchLine(60, 60, 0, 0, counter, RTreeTest_Collect, &found);
        else
            tree.SearchLine(0, 0, 60, 60, counter, RTreeTest_Collect, &found);
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, (std::vector<int>{0, 3}));
    }
}
