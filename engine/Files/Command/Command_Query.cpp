// Collision and position queries over a target: through the collision tree when it holds the
// target's instances, else by walking the instance lists.
#include "Files/Command/Command_Query.h"

#include "Files/Base/Console.h"
#include "Files/Code/Code_Value.h"
#include "Files/Collision/Collision_Shapes.h"
#include "Files/Collision/Collision_Tree.h"
#include "Files/Math/Math_Convert.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Support/Support_DS_List.h"

#include <cfloat>

namespace {
// Answers which instances a shape or a moved instance touches, whether a spot is blocked, how many
// instances a target has and which lies nearest or furthest. Each public command fills a small
// context struct and hands it, as a void pointer, to a visitor run by the collision tree or by an
// instance list. A visitor returns true to go on and false to stop, and leaves its result in the
// struct. Tests at another position move the real instance for the length of the search and then
// restore it, so the search must run while that move is in force.
enum class TCommandShape { Point, Rectangle, Ellipse, Line, Place };

// The inputs of one search and its result. The Place shape ignores the coordinates and the precise
// flag, because self already stands at the tested position.
struct TCommandQuery
{
    CInstance* self = nullptr;
    TCommandShape shape = TCommandShape::Point;
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool precise = false;
    bool notMe = false;
    int32_t target = -3;
    CDS_List* list = nullptr;
    CInstance* found = nullptr;
};

bool CommandQuery_Shape(TCommandQuery& q, CInstance* c)
{
    switch (q.shape) {
        case TCommandShape::Point:
            return c->CollidePoint(q.x1, q.y1, q.precise);
        case TCommandShape::Rectangle:
            return c->CollideRectangle(q.x1, q.y1, q.x2, q.y2, q.precise);
        case TCommandShape::Ellipse:
            return c->CollideEllipse(q.x1, q.y1, q.x2, q.y2, q.precise);
        case TCommandShape::Line:
            return c->CollideLine(q.x1, q.y1, q.x2, q.y2, q.precise);
        case TCommandShape::Place:
            return q.self->CollideInstance(c, true);
    }
    return false;
}

// False once the query has its answer (the first hit, without a list).
bool CommandQuery_Offer(TCommandQuery& q, CInstance* c)
{
    // True here means "not a hit, keep looking". The cheap checks come first so that the shape
    // test runs only for active, permitted candidates.
    if (!c->IsActive() || (q.notMe && c == q.self) || !CommandQuery_Shape(q, c)) return true;
    // Without a list the first hit ends the search. With one the search goes on and found stays
    // null, which is why the list forms answer null.
    if (!q.list) {
        q.found = c;
        return false;
    }
    RValue value;
    value.m_ptr = c;
    value.m_flags = 0;  // the list does not own the instance
    value.m_kind = VALUE_PTR;
    q.list->Add(&value);
    return true;
}

// Ids and object indices share one number range split at kInstanceFirstId, so the order of these
// tests decides how a target is read.
bool CommandQuery_Matches(const CInstance* c, int32_t target)
{
    if (target == -3) return true;
    if (target >= kInstanceFirstId) return c->m_id == target;
    return Instance_IsOfObject(c, target);
}

// The tree finds candidates by area alone, so the target has to be checked here; the list walk has
// already chosen its instances by target.
bool CommandQuery_TreeVisit(CInstance* c, void* context)
{
    auto& q = *static_cast<TCommandQuery*>(context);
    if (c->m_objectKind != OBJECT_KIND_INSTANCE || !CommandQuery_Matches(c, q.target)) return true;
    return CommandQuery_Offer(q, c);
}

bool CommandQuery_WalkVisit(CInstance* c, void* context)
{
    return CommandQuery_Offer(*static_cast<TCommandQuery*>(context), c);
}

// Picks the narrowest source for the target: the whole active list, one instance by id, or the
// list of an object. Negative targets other than -3 visit nothing.
void CommandQuery_Walk(TCommandQuery& q)
{
    if (q.target == -3) {
        Instance_VisitList(TInstanceList::Active, 0, CommandQuery_WalkVisit, &q);
    } else if (q.target >= kInstanceFirstId) {
        CInstance* c = Instance_FindById(q.target);
        if (c) CommandQuery_Offer(q, c);
    } else if (q.target >= 0) {
        Instance_VisitList(TInstanceList::Object, q.target, CommandQuery_WalkVisit, &q);
    }
}

// The tree search of the rectangle, line and place queries, or the walk when the tree does
// not hold the target's instances.
void CommandQuery_RunWithTree(TCommandQuery& q, const char* oddTargetText)
{
    // The target is the very instance to be left out, so nothing can match.
    if (q.notMe && q.self && q.target == q.self->m_id) return;
    const int how = Collision_PrepareTree(q.target, nullptr);
    // -1 ends the query without a hit, 1 goes on to the tree, and other answers fall back to the
    // walk.
    if (how == -1) return;
    if (how != 1) {
        CommandQuery_Walk(q);
        return;
    }
    if (q.target < 0 && q.target != -3) g_debugConsole->Output("%s\n", oddTargetText);
    // Has to precede the search, so that instances moved since the last one are looked up by their
    // present boxes.
    Collision_UpdateDirty();
    CCollisionTree* tree = Collision_Tree();
    if (!tree) return;
    int counter = 0;
    if (q.shape == TCommandShape::Line) {
        tree->SearchLine(q.x1, q.y1, q.x2, q.y2, counter, CommandQuery_TreeVisit, &q);
        return;
    }
    int min[2], max[2];
    // The rectangle comes from self's box at the trial position, so the caller's CCommandTrialMove
    // must still be alive here.
    if (q.shape == TCommandShape::Place) {
        q.self->EnsureBoundingBox();
        Collision_InstanceRect(q.self, min, max);
    } else {
        // Corners may come in either order: x1 = 50 and x2 = 10 give 10 to 50. These integers only
        // select candidates; the shape test still uses the original floats.
        min[0] = Math_SaturateInt32(q.x1 < q.x2 ? q.x1 : q.x2);
        max[0] = Math_SaturateInt32(q.x1 < q.x2 ? q.x2 : q.x1);
        min[1] = Math_SaturateInt32(q.y1 < q.y2 ? q.y1 : q.y2);
        max[1] = Math_SaturateInt32(q.y1 < q.y2 ? q.y2 : q.y1);
    }
    tree->Search(min, max, counter, CommandQuery_TreeVisit, &q);
}

// Points and ellipses take this path and never use the tree.
void CommandQuery_RunByWalk(TCommandQuery& q)
{
    if (q.notMe && q.self && q.target == q.self->m_id) return;
    CommandQuery_Walk(q);
}

TCommandQuery CommandQuery_Make(CInstance* self, TCommandShape shape, float x1, float y1, float x2, float y2,
                                int32_t target, bool precise, bool notMe, CDS_List* list)
{
    TCommandQuery q;
    q.self = self;
    q.shape = shape;
    q.x1 = x1;
    q.y1 = y1;
    q.x2 = x2;
    q.y2 = y2;
    q.target = target;
    q.precise = precise;
    // Without a self there is nobody to leave out, so the flag is dropped.
    q.notMe = notMe && self;
    q.list = list;
    return q;
}

// Moves the instance for a test and back; the box and the tree follow both moves.
class CCommandTrialMove
{
public:
    // The initialisers save the old position before the body moves the instance. The box is
    // refreshed at once because the tests that follow rely on it.
    CCommandTrialMove(CInstance* self, float x, float y) : m_self(self), m_x(self->m_x), m_y(self->m_y)
    {
        self->SetPosition(x, y);
        self->EnsureBoundingBox();
    }
    // Runs on every way out of the caller's scope, after the return value has been worked out, so
    // no query leaves the instance displaced.
    ~CCommandTrialMove()
    {
        m_self->SetPosition(m_x, m_y);
        m_self->EnsureBoundingBox();
    }
    // A copy would restore the position a second time, perhaps over a later move.
    CCommandTrialMove(const CCommandTrialMove&) = delete;
    CCommandTrialMove& operator=(const CCommandTrialMove&) = delete;

private:
    CInstance* m_self;
    float m_x, m_y;
};

struct TCommandBlocked
{
    CInstance* self;
    int32_t target;  // -3 for any, and for the free test
    bool solidOnly;
    bool blocked = false;
};

// Stops at the first blocker, since one is enough for the answer. Self is skipped by id, and the
// collision test comes last as the costliest check.
bool CommandQuery_BlockedVisit(CInstance* c, void* context)
{
    auto& b = *static_cast<TCommandBlocked*>(context);
    if (!c->IsActive() || c->m_id == b.self->m_id) return true;
    if (b.solidOnly && !(c->m_instanceFlags & kInstanceFlagSolid)) return true;
    if (b.target != -3 && !CommandQuery_Matches(c, b.target)) return true;
    if (!b.self->CollideInstance(c, true)) return true;
    b.blocked = true;
    return false;
}

// Expects self to stand at the tested position already. With no tree, blocked stays false and the
// spot counts as free.
void CommandQuery_SearchBlocked(TCommandBlocked& b)
{
    Collision_UpdateDirty();
    b.self->EnsureBoundingBox();
    CCollisionTree* tree = Collision_Tree();
    if (!tree) return;
    int min[2], max[2], counter = 0;
    Collision_InstanceRect(b.self, min, max);
    tree->Search(min, max, counter, CommandQuery_BlockedVisit, &b);
}

struct TCommandNearest
{
    float x, y;
    bool furthest;
    // A squared distance, which orders instances just as the real one does and needs no root.
    float best;
    CInstance* found = nullptr;
};

bool CommandQuery_NearestVisit(CInstance* c, void* context)
{
    auto& n = *static_cast<TCommandNearest*>(context);
    if (!c->IsActive()) return true;
    const float dx = c->m_x - n.x, dy = c->m_y - n.y, d = dx * dx + dy * dy;
    // The comparison is strict, so among equally distant instances the first visited wins.
    if (n.furthest ? d > n.best : d < n.best) {
        n.best = d;
        n.found = c;
    }
    return true;
}

CInstance* CommandQuery_Nearest(float x, float y, int32_t target, bool furthest)
{
    // The start values lose to any ordinary distance: -1 lets even an instance exactly at the
    // point, with distance 0, become the furthest.
    TCommandNearest n{x, y, furthest, furthest ? -1.0f : FLT_MAX};
    if (target == -3)
        Instance_VisitList(TInstanceList::Active, 0, CommandQuery_NearestVisit, &n);
    else if (target >= 0 && target < kInstanceFirstId)
        Instance_VisitList(TInstanceList::Object, target, CommandQuery_NearestVisit, &n);
    // Null when nothing active matched, and also for an instance id, which neither branch above
    // walks.
    return n.found;
}

bool CommandQuery_CountVisit(CInstance* c, void* context)
{
    if (c->IsActive()) ++*static_cast<int*>(context);
    return true;
}

struct TCommandCountExact
{
    int32_t object;
    int count = 0;
};

bool CommandQuery_CountExactVisit(CInstance* c, void* context)
{
    auto& n = *static_cast<TCommandCountExact*>(context);
    // Compares the object index itself, so unlike the object walk this leaves out descendants.
    if (c->IsActive() && c->m_objectIndex == n.object) ++n.count;
    return true;
}
}  // namespace

CInstance* Command_CollisionPoint(CInstance* self, float x, float y, int32_t target, bool precise, bool notMe,
                                  CDS_List* list)
{
    TCommandQuery q = CommandQuery_Make(self, TCommandShape::Point, x, y, x, y, target, precise, notMe, list);
    CommandQuery_RunByWalk(q);
    return q.found;
}

CInstance* Command_CollisionRectangle(CInstance* self, float x1, float y1, float x2, float y2, int32_t target,
                                      bool precise, bool notMe, CDS_List* list)
{
    TCommandQuery q =
        CommandQuery_Make(self, TCommandShape::Rectangle, x1, y1, x2, y2, target, precise, notMe, list);
    CommandQuery_RunWithTree(q, "not sure if this should happen");
    return q.found;
}

CInstance* Command_CollisionEllipse(CInstance* self, float x1, float y1, float x2, float y2, int32_t target,
                                    bool precise, bool notMe, CDS_List* list)
{
    TCommandQuery q =
        CommandQuery_Make(self, TCommandShape::Ellipse, x1, y1, x2, y2, target, precise, notMe, list);
    CommandQuery_RunByWalk(q);
    return q.found;
}

CInstance* Command_CollisionLine(CInstance* self, float x1, float y1, float x2, float y2, int32_t target,
                                 bool precise, bool notMe, CDS_List* list)
{
    TCommandQuery q =
        CommandQuery_Make(self, TCommandShape::Line, x1, y1, x2, y2, target, precise, notMe, list);
    CommandQuery_RunWithTree(q, "not sure if this should happen");
    return q.found;
}

CInstance* Command_InstancePlace(CInstance* self, float x, float y, int32_t target, CDS_List* list)
{
    if (!self) return nullptr;
    TCommandQuery q = CommandQuery_Make(self, TCommandShape::Place, x, y, x, y, target, true, true, list);
    // Must come before the search and outlive it. Self is excluded by the notMe argument above, as
    // it would otherwise be offered as a candidate.
    CCommandTrialMove move(self, x, y);
    CommandQuery_RunWithTree(q, "Not sure if this should happen");
    return q.found;
}

CInstance* Command_InstancePosition(float x, float y, int32_t target, CDS_List* list)
{
    // No self is passed, so an instance calling this can find itself at the point.
    TCommandQuery q = CommandQuery_Make(nullptr, TCommandShape::Point, x, y, x, y, target, true, false, list);
    CommandQuery_RunByWalk(q);
    return q.found;
}

bool Command_PlaceMeeting(CInstance* self, float x, float y, int32_t target)
{
    return Command_InstancePlace(self, x, y, target, nullptr) != nullptr;
}

bool Command_PositionMeeting(float x, float y, int32_t target)
{
    return Command_InstancePosition(x, y, target, nullptr) != nullptr;
}

bool Command_PlaceFree(CInstance* self, float x, float y)
{
    if (!self) return true;
    CCommandTrialMove move(self, x, y);
    TCommandBlocked b{self, -3, true};
    // Solid instances of any object matter here, so there is no target to prepare the tree for;
    // tracking alone decides between tree and list.
    if (Collision_TrackingOn())
        CommandQuery_SearchBlocked(b);
    else
        Instance_VisitList(TInstanceList::Active, 0, CommandQuery_BlockedVisit, &b);
    return !b.blocked;
}

bool Command_PlaceEmpty(CInstance* self, float x, float y, int32_t target)
{
    if (!self) return true;
    CCommandTrialMove move(self, x, y);
    TCommandBlocked b{self, target, false};
    const int how = Collision_PrepareTree(target, nullptr);
    // Unlike the shape queries, an answer of -1 is not an early exit here; it goes on to the walks
    // like any other value but 1.
    if (how == 1) {
        CommandQuery_SearchBlocked(b);
    } else if (target == -3) {
        Instance_VisitList(TInstanceList::Active, 0, CommandQuery_BlockedVisit, &b);
    } else if (target >= kInstanceFirstId) {
        CInstance* c = Instance_FindById(target);
        if (c) CommandQuery_BlockedVisit(c, &b);
    } else if (target >= 0) {
        Instance_VisitList(TInstanceList::Object, target, CommandQuery_BlockedVisit, &b);
    }
    return !b.blocked;
}

int Command_InstanceNumber(int32_t target)
{
    int count = 0;
    if (target == -3) {
        Instance_VisitList(TInstanceList::Active, 0, CommandQuery_CountVisit, &count);
    } else if (target >= kInstanceFirstId) {
        const CInstance* c = Instance_FindById(target);
        count = c && c->IsActive() ? 1 : 0;
    } else if (target >= 0) {
        // The walk goes by the object each instance is now, so one changed in this phase is
        // already counted, for its new object only. Instances activated in this phase still
        // wait in the inactive list until the phase's changes are applied.
        Instance_VisitList(TInstanceList::Object, target, CommandQuery_CountVisit, &count);
        TCommandCountExact exact{target};
        Instance_VisitList(TInstanceList::Inactive, 0, CommandQuery_CountExactVisit, &exact);
        // With two active instances in the object walk and one activated but still in the inactive
        // list, the answer is 3.
        count += exact.count;
    }
    return count;
}

CInstance* Command_InstanceNearest(float x, float y, int32_t target)
{
    return CommandQuery_Nearest(x, y, target, false);
}

CInstance* Command_InstanceFurthest(float x, float y, int32_t target)
{
    return CommandQuery_Nearest(x, y, target, true);
}
