#pragma once

#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

// An R-tree of items under axis-aligned rectangles (closed intervals on both axes), with the
// quadratic split. Nodes come from a pool of fixed-size chunks and are recycled through a free
// list, so a tree that keeps the same number of items allocates nothing after warming up.
// Main thread only.
//
// Two node layouts run the same algorithms and so give the same tree. The wide one keeps each
// branch's rectangle beside its child pointer or item. The compact one (Compact = true) keeps
// the rectangles' sides in arrays of their own and the children and items as 32-bit indices:
// children into the pool, items into a table of the tree's own; a node of 6 int branches is
// then two cache lines, where the wide one spans three or four. The compact one also tests a
// node's branches side by side, in its searches and its choice of branch, where the wide one
// keeps the plain loops: comparing the two trees checks those as well.
template <typename DataType, typename ElemType, typename ElemTypeReal, int TMAXNODES, int TMINNODES,
          bool Compact = false>
class RTree
{
    static_assert(TMINNODES >= 1 && TMINNODES * 2 <= TMAXNODES, "a split must be able to fill both nodes");

public:
    struct Rect
    {
        ElemType min[2];
        ElemType max[2];
    };
    struct WideNode;
    struct CompactNode;
    using Node = std::conditional_t<Compact, CompactNode, WideNode>;
    // An inner node's branches name a child, a leaf's an item: one word holds either, which
    // keeps a node to fewer cache lines for the walks that read every branch.
    struct Branch
    {
        Rect rect;
        union {
            Node* child = nullptr;  // inner nodes
            DataType item;          // leaves
        };
    };
    static_assert(std::is_trivially_copyable_v<DataType>, "items share their word with the child link");
    struct WideNode
    {
        int32_t count = 0;
        int32_t level = -1;  // 0 for a leaf; -1 while fresh
        Branch branch[TMAXNODES];
    };
    struct alignas(64) CompactNode
    {
        int16_t count = 0;
        int16_t level = -1;  // 0 for a leaf; -1 while fresh
        uint32_t self = 0;   // this node's index in the pool
        ElemType lo[2][TMAXNODES];
        ElemType hi[2][TMAXNODES];
        uint32_t ref[TMAXNODES];  // a child's pool index, or an item's place in the item table
    };
    // Called for every item found; false stops the search.
    using Callback = bool (*)(DataType item, void* context);

    explicit RTree(int nodesPerChunk = 1024) : m_chunkSize(ChunkSize(nodesPerChunk))
    {
        m_root = AllocNode();
        m_root->level = 0;
    }
    ~RTree() = default;  // the chunks own every node
    RTree(const RTree&) = delete;
    RTree& operator=(const RTree&) = delete;

    // Returns the item's place, which RemoveAt takes (compact layout; 0 for the wide one).
    uint32_t Insert(const ElemType min[2], const ElemType max[2], const DataType& item)
    {
        const Loose b = ItemBranch(MakeRect(min, max), item);
        m_narrow = m_narrow && Narrow(b.rect);
        InsertBranch(b, 0);
        if constexpr (Compact)
            return b.ref;
        else
            return 0;
    }

    // False when the item was found under the rectangle and removed, true when it was not.
    bool Remove(const ElemType min[2], const ElemType max[2], const DataType& item)
    {
        std::vector<Node*>& orphans = m_orphans;
        orphans.clear();
        if (RemoveFrom(MakeRect(min, max), item, m_root, orphans)) return true;
        Reinsert(orphans);
        return false;
    }

    // Removes the item at the place Insert gave it, walking up from its leaf instead of down
    // from the root: the item is in one leaf only, so the path is the one a search under any
    // rectangle around it would take, and the tree ends up the same. True, with nothing
    // changed, when that place does not hold the item (compact layout only).
    bool RemoveAt(uint32_t place, const DataType& item) requires Compact
    {
        if (place >= m_items.size() || m_itemLeaf[place] == kNoNode || !(m_items[place] == item)) return true;
        Node* node = NodeAt(m_itemLeaf[place]);
        int32_t at = 0;
        while (node->ref[at] != place) ++at;
        FreeItem(place);
        Disconnect(node, at);
        std::vector<Node*>& orphans = m_orphans;
        orphans.clear();
        while (node != m_root) {
            Node* parent = NodeAt(m_parent[node->self]);
            int32_t branch = 0;
            while (parent->ref[branch] != node->self) ++branch;
            if (node->count >= TMINNODES) {
                // A branch's rectangle is always its child's cover, and every node below the
                // root keeps at least the minimum count: when this cover stands, nothing above
                // changes, and the walk up would only write back what is there.
                const Rect cover = NodeCover(node);
                if (SameRect(cover, RectOf(parent, branch))) break;
                SetRect(parent, branch, cover);
            } else {
                orphans.push_back(node);
                Disconnect(parent, branch);
            }
            node = parent;
        }
        Reinsert(orphans);
        return false;
    }

    // Visits every item whose rectangle overlaps the query; false when a callback stopped it.
    bool Search(const ElemType min[2], const ElemType max[2], int& counter, Callback callback, void* context)
    {
        return SearchWith<true>(m_root, MakeRect(min, max), counter, [&](const Node* node, int32_t i) {
            return !callback || callback(ItemOf(node, i), context);
        });
    }

    // The same search handing over the places of the items found (compact layout), in the
    // same order: a caller keeping its own data by place reads it without touching the items.
    // The callback must leave the tree as it is.
    using PlaceCallback = bool (*)(uint32_t place, void* context);
    bool SearchPlaces(const ElemType min[2], const ElemType max[2], int& counter, PlaceCallback callback,
                      void* context) requires Compact
    {
        return SearchWith<false>(m_root, MakeRect(min, max), counter, [&](const Node* node, int32_t i) {
            return !callback || callback(node->ref[i], context);
        });
    }
    // Asks for the memory RemoveAt reads for the item at this place: its entry, its leaf and
    // the leaf's nearest ancestors, found through the small tables of leaves and parents without
    // reading a node. A caller that knows the next removal ahead overlaps those loads with its
    // work (compact layout).
    void PrefetchPlace(uint32_t place) const requires Compact
    {
        if (place >= m_items.size()) return;
        __builtin_prefetch(&m_items[place]);
        uint32_t node = m_itemLeaf[place];
        for (int32_t depth = 0; node != kNoNode && node < m_parent.size() && depth < kPrefetchDepth;
             ++depth) {
            const auto* at = reinterpret_cast<const char*>(NodeAt(node));
            for (size_t offset = 0; offset < sizeof(Node); offset += 64) __builtin_prefetch(at + offset);
            if (NodeAt(node) == m_root) break;
            node = m_parent[node];
        }
    }
    // Asks for the entries PrefetchPlace reads first, a step ahead of it (compact layout).
    void PrefetchPlaceEntry(uint32_t place) const requires Compact
    {
        if (place >= m_items.size()) return;
        __builtin_prefetch(&m_items[place]);
        __builtin_prefetch(&m_itemLeaf[place]);
    }
    // The item at a place, or a default item when the place holds none (compact layout).
    DataType ItemAt(uint32_t place) const requires Compact
    {
        return place < m_items.size() ? m_items[place] : DataType{};
    }
    // One more than the highest place handed out so far (compact layout).
    uint32_t PlaceCount() const requires Compact { return uint32_t(m_items.size()); }

    // Visits every item whose rectangle the pixel line from (x1, y1) to (x2, y2) may cross.
    bool SearchLine(double x1, double y1, double x2, double y2, int& counter, Callback callback,
                    void* context)
    {
        TLine line;
        if (x2 < x1) {
            line.x0 = x2;
            line.y0 = y2;
            line.dy = y1 - y2;
        } else {
            line.x0 = x1;
            line.y0 = y1;
            line.dy = y2 - y1;
        }
        line.dx = x2 > x1 ? x2 - x1 : x1 - x2;
        return SearchLineIn(m_root, line, counter, callback, context);
    }

    // The root's level: 0 while the whole tree is one leaf.
    int32_t RootLevel() const { return m_root->level; }
    // The rectangle covering every item (all zero for an empty tree).
    Rect Cover() const { return NodeCover(m_root); }
    const Node* Root() const { return m_root; }
    // An inner node's child and a node's branch rectangle, for walks over the tree's shape.
    const Node* Child(const Node* node, int32_t i) const { return ChildOf(node, i); }
    static Rect BranchRect(const Node* node, int32_t i) { return RectOf(node, i); }
    // Nodes handed out and not returned (the root included).
    int32_t NodesInUse() const { return m_inUse; }

private:
    struct TLine
    {
        double x0, y0, dx, dy;
    };
    // A branch outside any node, as insertion and splitting carry it.
    struct CompactBranch
    {
        Rect rect;
        uint32_t ref = 0;
    };
    using Loose = std::conditional_t<Compact, CompactBranch, Branch>;

    static constexpr uint32_t kNoNode = ~0u;
    // How many nodes up from a leaf a removal usually reads: it stops where a cover stands, and
    // the nodes near the root are in the cache anyway.
    static constexpr int32_t kPrefetchDepth = 3;

    // The end of a removal: every entry of the nodes taken out goes back at its node's level,
    // and a root left with one child gives way to it.
    void Reinsert(const std::vector<Node*>& orphans)
    {
        for (Node* node : orphans) {
            for (int32_t i = 0; i < node->count; ++i) InsertBranch(Get(node, i), node->level);
            FreeNode(node);
        }
        if (m_root->count == 1 && m_root->level > 0) {
            Node* only = ChildOf(m_root, 0);
            FreeNode(m_root);
            m_root = only;
        }
    }

    static int ChunkSize(int asked)
    {
        if (asked < 1) asked = 1;
        if constexpr (!Compact) return asked;
        // Compact children are found by index: a power of two turns that into a shift.
        int size = 1;
        while (size < asked && size < (1 << 20)) size <<= 1;
        return size;
    }

    static Rect MakeRect(const ElemType min[2], const ElemType max[2])
    {
        Rect r;
        r.min[0] = min[0];
        r.min[1] = min[1];
        r.max[0] = max[0];
        r.max[1] = max[1];
        return r;
    }
    static ElemTypeReal Area(const Rect& r)
    {
        // The sides are taken in double: a box spanning the whole int range must not overflow.
        return ElemTypeReal(double(r.max[0]) - double(r.min[0])) *
               ElemTypeReal(double(r.max[1]) - double(r.min[1]));
    }
    static Rect Combine(const Rect& a, const Rect& b)
    {
        Rect r;
        for (int k = 0; k < 2; ++k) {
            r.min[k] = a.min[k] < b.min[k] ? a.min[k] : b.min[k];
            r.max[k] = a.max[k] > b.max[k] ? a.max[k] : b.max[k];
        }
        return r;
    }
    static bool SameRect(const Rect& a, const Rect& b)
    {
        return a.min[0] == b.min[0] && a.min[1] == b.min[1] && a.max[0] == b.max[0] && a.max[1] == b.max[1];
    }
    static bool Overlap(const Rect& a, const Rect& b)
    {
        return a.min[0] <= b.max[0] && b.min[0] <= a.max[0] && a.min[1] <= b.max[1] && b.min[1] <= a.max[1];
    }

    // ---- the layouts: every algorithm below reads and writes nodes only through these ----
    static Rect RectOf(const Node* node, int32_t i)
    {
        if constexpr (Compact) {
            Rect r;
            r.min[0] = node->lo[0][i];
            r.min[1] = node->lo[1][i];
            r.max[0] = node->hi[0][i];
            r.max[1] = node->hi[1][i];
            return r;
        } else {
            return node->branch[i].rect;
        }
    }
    static void SetRect(Node* node, int32_t i, const Rect& r)
    {
        if constexpr (Compact) {
            node->lo[0][i] = r.min[0];
            node->lo[1][i] = r.min[1];
            node->hi[0][i] = r.max[0];
            node->hi[1][i] = r.max[1];
        } else {
            node->branch[i].rect = r;
        }
    }
    static bool Overlaps(const Node* node, int32_t i, const Rect& r)
    {
        if constexpr (Compact)
            return r.min[0] <= node->hi[0][i] && node->lo[0][i] <= r.max[0] && r.min[1] <= node->hi[1][i] &&
                   node->lo[1][i] <= r.max[1];
        else
            return Overlap(r, node->branch[i].rect);
    }
    static Loose Get(const Node* node, int32_t i)
    {
        if constexpr (Compact) {
            Loose b;
            b.rect = RectOf(node, i);
            b.ref = node->ref[i];
            return b;
        } else {
            return node->branch[i];
        }
    }
    // Every entry enters a node here, so this is where the compact layout notes each child's
    // parent and each item's leaf.
    void Put(Node* node, int32_t i, const Loose& b)
    {
        if constexpr (Compact) {
            SetRect(node, i, b.rect);
            node->ref[i] = b.ref;
            (node->level == 0 ? m_itemLeaf : m_parent)[b.ref] = node->self;
        } else {
            node->branch[i] = b;
        }
    }
    Node* NodeAt(uint32_t index) const
    {
        return &m_chunks[index >> m_chunkShift][index & uint32_t(m_chunkSize - 1)];
    }
    Node* ChildOf(const Node* node, int32_t i) const
    {
        if constexpr (Compact)
            return NodeAt(node->ref[i]);
        else
            return node->branch[i].child;
    }
    DataType ItemOf(const Node* node, int32_t i) const
    {
        if constexpr (Compact)
            return m_items[node->ref[i]];
        else
            return node->branch[i].item;
    }
    static Loose ChildBranch(Node* child)
    {
        Loose b;
        b.rect = NodeCover(child);
        if constexpr (Compact)
            b.ref = child->self;
        else
            b.child = child;
        return b;
    }
    Loose ItemBranch(const Rect& r, const DataType& item)
    {
        Loose b;
        b.rect = r;
        if constexpr (Compact) {
            if (m_freeItems.empty()) {
                b.ref = uint32_t(m_items.size());
                m_items.push_back(item);
                m_itemLeaf.push_back(kNoNode);
            } else {
                b.ref = m_freeItems.back();
                m_freeItems.pop_back();
                m_items[b.ref] = item;
            }
        } else {
            b.item = item;
        }
        return b;
    }

    void FreeItem(uint32_t place)
    {
        m_items[place] = DataType{};
        m_itemLeaf[place] = kNoNode;
        m_freeItems.push_back(place);
    }

    static Rect NodeCover(const Node* node)
    {
        Rect r{};
        for (int32_t i = 0; i < node->count; ++i) r = i == 0 ? RectOf(node, 0) : Combine(r, RectOf(node, i));
        return r;
    }

    Node* AllocNode()
    {
        ++m_inUse;
        Node* node;
        if (!m_free.empty()) {
            node = m_free.back();
            m_free.pop_back();
        } else {
            if (m_chunks.empty() || m_nextInChunk == m_chunkSize) {
                m_chunks.push_back(std::make_unique<Node[]>(size_t(m_chunkSize)));
                m_nextInChunk = 0;
                if constexpr (Compact) m_parent.resize(m_chunks.size() * size_t(m_chunkSize), kNoNode);
            }
            node = &m_chunks.back()[size_t(m_nextInChunk)];
            if constexpr (Compact)
                node->self = uint32_t(m_chunks.size() - 1) << m_chunkShift | uint32_t(m_nextInChunk);
            ++m_nextInChunk;
        }
        node->count = 0;
        node->level = -1;
        return node;
    }
    void FreeNode(Node* node)
    {
        --m_inUse;
        m_free.push_back(node);
    }

    // Adds the branch to the tree at the given level, growing a new root when the old one splits.
    void InsertBranch(const Loose& b, int32_t level)
    {
        Node* split = nullptr;
        if (!InsertInto(b, m_root, split, level)) return;
        Node* root = AllocNode();
        root->level = decltype(root->level)(m_root->level + 1);
        Put(root, 0, ChildBranch(m_root));
        Put(root, 1, ChildBranch(split));
        root->count = 2;
        m_root = root;
    }

    // True when node split; split then holds the new sibling.
    bool InsertInto(const Loose& b, Node* node, Node*& split, int32_t level)
    {
        if (node->level == level) return AddBranch(b, node, split);
        if (node->level < level) return false;
        const int32_t at = PickBranch(b.rect, node, m_narrow);
        Node* child = ChildOf(node, at);
        Node* childSplit = nullptr;
        if (!InsertInto(b, child, childSplit, level)) {
            SetRect(node, at, Combine(b.rect, RectOf(node, at)));
            return false;
        }
        SetRect(node, at, NodeCover(child));
        return AddBranch(ChildBranch(childSplit), node, split);
    }

    // The branch needing the least growth; ties go to the smaller, then the first.
    static int32_t PickBranch(const Rect& r, const Node* node, bool narrow)
    {
        if constexpr (Compact) {
            return PickBranchCompact(r, node, narrow);
        } else {
            int32_t best = 0;
            ElemTypeReal bestGrowth = 0, bestArea = 0;
            for (int32_t i = 0; i < node->count; ++i) {
                const Rect own = RectOf(node, i);
                const ElemTypeReal area = Area(own);
                const ElemTypeReal growth = Area(Combine(r, own)) - area;
                if (i == 0 || growth < bestGrowth || (growth == bestGrowth && area < bestArea)) {
                    best = i;
                    bestGrowth = growth;
                    bestArea = area;
                }
            }
            return best;
        }
    }
    // 32-bit integer sides and real areas: the choice of branch may take the sides' differences
    // in 32 bits while every side entered lies within a quarter of the range around zero.
    static constexpr bool kNarrowSides =
        std::is_integral_v<ElemType> && sizeof(ElemType) == 4 && std::is_floating_point_v<ElemTypeReal>;
    static bool Narrow(const Rect& r)
    {
        if constexpr (!kNarrowSides) {
            return false;
        } else {
            auto outside = [](ElemType v) { return (uint32_t(v) + (1u << 30)) >> 31; };
            return (outside(r.min[0]) | outside(r.min[1]) | outside(r.max[0]) | outside(r.max[1])) == 0;
        }
    }
    // The same choice over the compact layout's side arrays: every branch's sums first, side by
    // side, then the choice without a branch on each comparison. Unused branches hold old or
    // zero sides: summed, never chosen.
    static int32_t PickBranchCompact(const Rect& r, const Node* node, bool narrow)
    {
        ElemTypeReal areas[TMAXNODES], growths[TMAXNODES];
        if (!narrow) {
            for (int32_t i = 0; i < TMAXNODES; ++i) {
                const Rect own = RectOf(node, i);
                areas[i] = Area(own);
                growths[i] = Area(Combine(r, own)) - areas[i];
            }
        } else if constexpr (kNarrowSides) {
            // Every side (of the rectangles entered, so of their covers, and of the unused
            // branches, which hold old sides or zero) lies within a quarter of the 32-bit range:
            // the sides' differences are exact in 32 bits, and each converts to the same value
            // as through a double.
            for (int32_t i = 0; i < TMAXNODES; ++i) {
                const int32_t w = int32_t(node->hi[0][i]) - int32_t(node->lo[0][i]);
                const int32_t h = int32_t(node->hi[1][i]) - int32_t(node->lo[1][i]);
                const int32_t lx = node->lo[0][i] < r.min[0] ? node->lo[0][i] : r.min[0];
                const int32_t hx = node->hi[0][i] > r.max[0] ? node->hi[0][i] : r.max[0];
                const int32_t ly = node->lo[1][i] < r.min[1] ? node->lo[1][i] : r.min[1];
                const int32_t hy = node->hi[1][i] > r.max[1] ? node->hi[1][i] : r.max[1];
                areas[i] = ElemTypeReal(w) * ElemTypeReal(h);
                const ElemTypeReal grown = ElemTypeReal(hx - lx) * ElemTypeReal(hy - ly);
                growths[i] = grown - areas[i];
            }
        }
        int32_t best = 0;
        ElemTypeReal bestGrowth = growths[0], bestArea = areas[0];
        for (int32_t i = 1; i < node->count; ++i) {
            const bool better =
                (growths[i] < bestGrowth) | ((growths[i] == bestGrowth) & (areas[i] < bestArea));
            best = better ? i : best;
            bestGrowth = better ? growths[i] : bestGrowth;
            bestArea = better ? areas[i] : bestArea;
        }
        return best;
    }

    bool AddBranch(const Loose& b, Node* node, Node*& split)
    {
        if (node->count < TMAXNODES) {
            Put(node, node->count++, b);
            return false;
        }
        split = SplitNode(node, b);
        return true;
    }

    // Quadratic split of a full node and one more branch: the first group stays in node, the
    // second goes to the returned node of the same level.
    Node* SplitNode(Node* node, const Loose& extra)
    {
        constexpr int kTotal = TMAXNODES + 1;
        Loose buffer[kTotal];
        for (int i = 0; i < TMAXNODES; ++i) buffer[i] = Get(node, i);
        buffer[TMAXNODES] = extra;
        int group[kTotal];
        ElemTypeReal areas[kTotal];
        Rect all = buffer[0].rect;
        for (int i = 0; i < kTotal; ++i) {
            group[i] = -1;
            areas[i] = Area(buffer[i].rect);
            all = Combine(all, buffer[i].rect);
        }
        int seed0 = 0, seed1 = 1;
        ElemTypeReal worst = -Area(all) - 1;
        for (int a = 0; a < kTotal - 1; ++a)
            for (int b = a + 1; b < kTotal; ++b) {
                const ElemTypeReal waste =
                    Area(Combine(buffer[a].rect, buffer[b].rect)) - areas[a] - areas[b];
                if (waste > worst) {
                    worst = waste;
                    seed0 = a;
                    seed1 = b;
                }
            }
        int counts[2] = {0, 0};
        Rect cover[2];
        auto assign = [&](int i, int g) {
            group[i] = g;
            cover[g] = counts[g] == 0 ? buffer[i].rect : Combine(cover[g], buffer[i].rect);
            ++counts[g];
        };
        assign(seed0, 0);
        assign(seed1, 1);
        while (counts[0] + counts[1] < kTotal && counts[0] < kTotal - TMINNODES &&
               counts[1] < kTotal - TMINNODES) {
            ElemTypeReal biggest = -1;
            int chosen = -1, chosenGroup = 0;
            const ElemTypeReal area0 = Area(cover[0]), area1 = Area(cover[1]);
            for (int i = 0; i < kTotal; ++i) {
                if (group[i] >= 0) continue;
                const ElemTypeReal grow0 = Area(Combine(buffer[i].rect, cover[0])) - area0;
                const ElemTypeReal grow1 = Area(Combine(buffer[i].rect, cover[1])) - area1;
                ElemTypeReal diff = grow1 - grow0;
                int g = 0;
                if (diff < 0) {
                    diff = -diff;
                    g = 1;
                }
                if (diff > biggest || (diff == biggest && counts[g] < counts[chosenGroup])) {
                    biggest = diff;
                    chosen = i;
                    chosenGroup = g;
                }
            }
            assign(chosen, chosenGroup);
        }
        if (counts[0] + counts[1] < kTotal) {
            const int rest = counts[0] >= kTotal - TMINNODES ? 1 : 0;
            for (int i = 0; i < kTotal; ++i)
                if (group[i] < 0) assign(i, rest);
        }
        Node* sibling = AllocNode();
        sibling->level = node->level;
        node->count = 0;
        for (int i = 0; i < kTotal; ++i) {
            Node* into = group[i] == 0 ? node : sibling;
            Put(into, into->count++, buffer[i]);
        }
        return sibling;
    }

    // The branch's place is taken by the node's last one.
    void Disconnect(Node* node, int32_t at)
    {
        Put(node, at, Get(node, node->count - 1));
        --node->count;
    }

    // False when found and removed; nodes left too small are taken out and queued in orphans.
    bool RemoveFrom(const Rect& r, const DataType& item, Node* node, std::vector<Node*>& orphans)
    {
        if (node->level > 0) {
            for (int32_t i = 0; i < node->count; ++i) {
                if (!Overlaps(node, i, r)) continue;
                Node* child = ChildOf(node, i);
                if (RemoveFrom(r, item, child, orphans)) continue;
                if (child->count >= TMINNODES) {
                    SetRect(node, i, NodeCover(child));
                } else {
                    orphans.push_back(child);
                    Disconnect(node, i);
                }
                return false;
            }
            return true;
        }
        for (int32_t i = 0; i < node->count; ++i)
            if (ItemOf(node, i) == item) {
                if constexpr (Compact) FreeItem(node->ref[i]);
                Disconnect(node, i);
                return false;
            }
        return true;
    }

    // The branches of node overlapping r, one bit each (compact layout): the sides sit in arrays
    // of their own, so the tests run side by side without a branch on each.
    [[gnu::always_inline]] static unsigned OverlapMask(const Node* node, const Rect& r)
    {
        unsigned mask = 0;
        for (int32_t i = 0; i < TMAXNODES; ++i) {
            const bool hit = (r.min[0] <= node->hi[0][i]) & (node->lo[0][i] <= r.max[0]) &
                             (r.min[1] <= node->hi[1][i]) & (node->lo[1][i] <= r.max[1]);
            mask |= unsigned(hit) << i;
        }
        return mask & ((1u << node->count) - 1u);
    }

    // Calls leaf(node, i) for every leaf entry overlapping r, in branch order; false when a leaf
    // call stopped the search. Recheck: the calls may change the tree, so the branches left are
    // tested again after each.
    template <bool Recheck, typename Leaf>
    bool SearchWith(const Node* node, const Rect& r, int& counter, const Leaf& leaf) const
    {
        if constexpr (Compact) {
            for (unsigned hits = OverlapMask(node, r); hits != 0;) {
                const auto i = int32_t(__builtin_ctz(hits));
                if (node->level > 0) {
                    if (!SearchWith<Recheck>(ChildOf(node, i), r, counter, leaf)) return false;
                } else {
                    ++counter;
                    if (!leaf(node, i)) return false;
                }
                hits = (Recheck ? OverlapMask(node, r) : hits) & (~0u << (i + 1));
            }
            return true;
        } else {
            for (int32_t i = 0; i < node->count; ++i) {
                if (!Overlaps(node, i, r)) continue;
                if (node->level > 0) {
                    if (!SearchWith<Recheck>(ChildOf(node, i), r, counter, leaf)) return false;
                } else {
                    ++counter;
                    if (!leaf(node, i)) return false;
                }
            }
            return true;
        }
    }

    // Whether the line may cross the pixels of the rectangle; the slope counts pixels
    // inclusively, as the instance line test does.
    static bool LineEnters(const Rect& r, const TLine& l)
    {
        const double minX = double(r.min[0]), maxX = double(r.max[0]);
        const double minY = double(r.min[1]), maxY = double(r.max[1]);
        if (!(l.x0 < maxX + 1) || !(l.x0 + l.dx >= minX)) return false;
        const double ya = l.y0, yb = l.y0 + l.dy;
        if (!((ya < yb ? ya : yb) < maxY + 1) || (ya > yb ? ya : yb) < minY) return false;
        const double slope = (l.dy + 1) / (l.dx + 1);
        const double yLeft = l.x0 < minX ? l.y0 + slope * (minX - l.x0) : l.y0;
        const double xEnd = l.x0 + l.dx;
        const double yRight = xEnd > maxX ? yb + slope * (maxX - xEnd) : yb;
        if (yLeft < minY && yRight < minY) return false;
        if (yLeft >= maxY + 1 && yRight >= maxY + 1) return false;
        return true;
    }

    bool SearchLineIn(const Node* node, const TLine& l, int& counter, Callback callback, void* context) const
    {
        for (int32_t i = 0; i < node->count; ++i) {
            if (!LineEnters(RectOf(node, i), l)) continue;
            if (node->level > 0) {
                if (!SearchLineIn(ChildOf(node, i), l, counter, callback, context)) return false;
            } else {
                ++counter;
                if (callback && !callback(ItemOf(node, i), context)) return false;
            }
        }
        return true;
    }

    static int ChunkShift(int size)
    {
        int shift = 0;
        while ((1 << shift) < size) ++shift;
        return shift;
    }

    int m_chunkSize;
    int m_chunkShift = ChunkShift(m_chunkSize);  // used by the compact layout only
    std::vector<std::unique_ptr<Node[]>> m_chunks;
    int m_nextInChunk = 0;
    std::vector<Node*> m_free;
    int32_t m_inUse = 0;
    Node* m_root = nullptr;
    std::vector<DataType> m_items;      // compact layout: the items, by place
    std::vector<uint32_t> m_freeItems;  // compact layout: places free for the next insertions
    std::vector<uint32_t> m_itemLeaf;   // compact layout: the leaf holding each item, by place
    std::vector<uint32_t> m_parent;     // compact layout: each node's parent, by pool index
    std::vector<Node*> m_orphans;       // a removal's nodes left too small, kept for the next
    bool m_narrow = kNarrowSides;       // every side entered so far lies near enough to zero
};
