// Instance, activation, distance and motion routines of the game built-ins.
#include "Files/Command/Command_Game.h"

#include "Files/Command/Command_Instance.h"
#include "Files/Command/Command_Query.h"
#include "Files/Layer/Layer_Main.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Instances.h"
#include "Files/Run/Run_Events.h"
#include "Main/Quillborn_Settings.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Support/Support_Random.h"

#include <cmath>

namespace {
// Every instance the target yields, gathered before any of them is acted on: events run on
// the way may create and destroy further instances.
std::vector<CInstance*> CommandGame_Gather(CInstance* self, CInstance* other, int32_t target,
                                           bool deactivated)
{
    std::vector<CInstance*> found;
    InstanceIterator it;
    it.Init(target, self, other, deactivated);
    for (; it.Current(); it.Next()) found.push_back(it.Current());
    return found;
}

// A snapshot of one of the room's lists, so callers can flip flags and queue activation changes in
// their loops without walking the list itself. The captureless lambda gets the vector through the
// user pointer.
std::vector<CInstance*> CommandGame_List(TInstanceList list)
{
    std::vector<CInstance*> found;
    Instance_VisitList(
        list, 0,
        [](CInstance* instance, void* user) {
            static_cast<std::vector<CInstance*>*>(user)->push_back(instance);
            return true;
        },
        &found);
    return found;
}

// Changes the flag and queues the instance with the room in one step. Because the room's lists
// follow later, a deactivated instance can still sit in the active list, so the callers test the
// flag as well as choosing a list.
void CommandGame_SetActive(CInstance* instance, bool active)
{
    Room_AddActivationChange(instance);
    instance->SetDeactivated(!active);
}

// True only when the box and the rectangle are fully apart. The comparisons are strict, so a
// partial overlap or a shared edge counts as not outside: with x1 = 100 and a box whose right side
// is 100, 100 > 100 fails.
bool CommandGame_Outside(CInstance* instance, const TActivationRegion& r)
{
    instance->EnsureBoundingBox();
    return r.y2 < float(instance->m_bboxTop) || r.y1 > float(instance->m_bboxBottom) ||
           r.x2 < float(instance->m_bboxLeft) || r.x1 > float(instance->m_bboxRight);
}

// List values are truncated to integers first, so 7.9 names object 7. The cheap test takes an
// exact object index or id; only values below kInstanceFirstId go on to the descendant test, since
// higher ones are instance ids.
bool CommandGame_Listed(const CInstance* instance, const std::vector<double>& list)
{
    for (double value : list) {
        const int32_t v = int32_t(value);
        if (v == instance->m_objectIndex || v == instance->m_id) return true;
        if (v >= 0 && v < kInstanceFirstId && Instance_IsOfObject(instance, v)) return true;
    }
    return false;
}

// Runs after a sweep that deactivated self along with the rest, and brings it back. A destroyed
// self stays as it is.
void CommandGame_KeepSelf(CInstance* self, bool notMe)
{
    if (notMe && self && !self->IsDestroyed() && self->IsDeactivated()) CommandGame_SetActive(self, true);
}

// Either a sprite or a mask is enough for a meaningful bounding box. Callers fall back to the bare
// position, or to the whole room, when there is neither.
bool CommandGame_HasShape(const CInstance* instance)
{
    return Sprite_Data(instance->m_spriteIndex) || Sprite_Data(instance->m_maskIndex);
}
}  // namespace

CInstance* Command_TargetInstance(CInstance* self, CInstance* other, int32_t target)
{
    return target == -1 ? self : target == -2 ? other : nullptr;
}

void Command_DestroyTarget(CInstance* self, CInstance* other, int32_t target, bool performEvents)
{
    // The list was gathered up front, so an event of an earlier instance may have destroyed or
    // deactivated a later one; the live test is therefore repeated at each turn.
    for (CInstance* instance : CommandGame_Gather(self, other, target, false)) {
        // Self may be the global object (room creation code), which is no instance.
        if (instance->m_objectKind != OBJECT_KIND_INSTANCE || !instance->IsActive()) continue;
        if (performEvents) {
            Command_DestroyInstance(instance);
            continue;
        }
        PerformEvent_Object(instance, instance, instance->m_objectIndex, EVENT_CLEANUP, 0);
        // CleanUp may itself have destroyed the instance. Without this test the room would be told
        // of the same destruction twice.
        if (instance->IsDestroyed()) continue;
        instance->m_instanceFlags |= kInstanceFlagDestroyed;
        Room_NoteInstanceDestroyed();
    }
}

bool Command_InstanceExists(CInstance* self, CInstance* other, int32_t target)
{
    return Command_InstanceFind(self, other, target, 0) != nullptr;
}

// The self and other targets are resolved here and checked for being live instances, as either may
// be null or the global object.
int Command_CountTarget(CInstance* self, CInstance* other, int32_t target)
{
    if (target == -1 || target == -2) {
        const CInstance* one = Command_TargetInstance(self, other, target);
        return one && one->m_objectKind == OBJECT_KIND_INSTANCE && one->IsActive() ? 1 : 0;
    }
    return Command_InstanceNumber(target);
}

CInstance* Command_InstanceFind(CInstance* self, CInstance* other, int32_t target, int32_t n)
{
    if (n < 0) return nullptr;
    InstanceIterator it;
    it.Init(target, self, other, false);
    int32_t count = 0;
    for (; it.Current(); it.Next()) {
        CInstance* instance = it.Current();
        if (instance->m_objectKind != OBJECT_KIND_INSTANCE || !instance->IsActive()) continue;
        // Only live instances advance the count. With n = 1 the first live one compares 0 and is
        // passed over, the second compares 1 and is returned.
        if (count++ == n) return instance;
    }
    return nullptr;
}

CInstance* Command_InstanceCopy(CInstance* self, bool performEvents)
{
    CRoom* room = Room_Current();
    if (!room || !self || self->m_objectKind != OBJECT_KIND_INSTANCE) return nullptr;
    // The id is taken before anything is allocated, so a negative one ends the call with nothing
    // to undo.
    const int32_t id = Room_NextInstanceId();
    if (id < 0) return nullptr;
    CInstance* copy = RoomInstances_New(self->m_x, self->m_y, id, self->m_objectIndex);
    copy->CopyFrom(*self, false);
    // Set again after CopyFrom, so that the copy ends up with its own id whatever was copied from
    // self.
    copy->m_id = id;
    // These two flags describe self, not the copy: the copy has not been put on a layer yet and
    // has not run Create. They are cleared before the room and the layer take the copy in.
    copy->m_instanceFlags &= ~(kInstanceFlagOnLayer | kInstanceFlagCreated);
    room->AddInstance(copy);
    if (g_loader.version2) Layer_AddInstance(room, copy);
    if (performEvents) {
        PerformEvent_Object(copy, copy, copy->m_objectIndex, EVENT_PRECREATE, 0);
        PerformEvent_Object(copy, copy, copy->m_objectIndex, EVENT_CREATE, 0);
        copy->m_instanceFlags |= kInstanceFlagCreated;
    }
    return copy;
}

CInstance* Command_InstanceAt(int32_t n)
{
    if (n < 0) return nullptr;
    const std::vector<CInstance*> active = CommandGame_List(TInstanceList::Active);
    return size_t(n) < active.size() ? active[size_t(n)] : nullptr;
}

void Command_DeactivateAll(CInstance* self, bool notMe)
{
    // Self is swept like the others and restored afterwards, so the loop needs no special case for
    // it.
    for (CInstance* instance : CommandGame_List(TInstanceList::Active))
        if (instance->IsActive()) CommandGame_SetActive(instance, false);
    CommandGame_KeepSelf(self, notMe);
}

void Command_DeactivateObject(CInstance* self, CInstance* other, int32_t target)
{
    std::vector<CInstance*> marked;
    marked.reserve(32);
    for (CInstance* instance : CommandGame_Gather(self, other, target, false)) {
        if (instance->m_objectKind != OBJECT_KIND_INSTANCE || !instance->IsActive()) continue;
        // The flag is set inside the loop, so an instance yielded twice fails the live test the
        // second time and is queued once.
        instance->SetDeactivated(true);
        marked.push_back(instance);
    }
    for (CInstance* instance : marked) Room_AddActivationChange(instance);
}

void Command_DeactivateRegion(CInstance* self, const TActivationRegion& region, bool notMe)
{
    for (CInstance* instance : CommandGame_List(TInstanceList::Active)) {
        if (!instance->IsActive()) continue;
        // The always list is tested before the keep list, so an instance named in both is
        // deactivated.
        if (region.special && CommandGame_Listed(instance, region.always)) {
            CommandGame_SetActive(instance, false);
            continue;
        }
        if (region.special && CommandGame_Listed(instance, region.keep)) continue;
        // With inside true, an instance that is not outside gives false != true and goes; with
        // inside false, one that is outside gives true != false and goes.
        if (CommandGame_Outside(instance, region) != region.inside) CommandGame_SetActive(instance, false);
    }
    CommandGame_KeepSelf(self, notMe);
}

void Command_ActivateAll()
{
    // Reactivating clears the flag at once, so the loop below passes over anything this one has
    // handled.
    for (CInstance* instance : CommandGame_List(TInstanceList::Inactive))
        if (instance->IsDeactivated() && !instance->IsDestroyed()) CommandGame_SetActive(instance, true);
    // Deactivated in this phase, they still sit in the active list.
    for (CInstance* instance : CommandGame_List(TInstanceList::Active))
        if (instance->IsDeactivated() && !instance->IsDestroyed()) CommandGame_SetActive(instance, true);
}

void Command_ActivateObject(CInstance* self, CInstance* other, int32_t target)
{
    if (target == -1 || target == -2) {
        CInstance* one = Command_TargetInstance(self, other, target);
        if (one && one->m_objectKind == OBJECT_KIND_INSTANCE && !one->IsDestroyed())
            CommandGame_SetActive(one, true);
        return;
    }
    // An id names at most one instance, so it is looked up directly instead of through both lists.
    if (target >= kInstanceFirstId) {
        CInstance* one = Instance_FindById(target);
        if (one && !one->IsDestroyed() && one->IsDeactivated()) CommandGame_SetActive(one, true);
        return;
    }
    // Of the negative targets only -3 is left to handle here; any other matches nothing.
    if (target != -3 && target < 0) return;
    for (TInstanceList list : {TInstanceList::Inactive, TInstanceList::Active})
        for (CInstance* instance : CommandGame_List(list)) {
            if (!instance->IsDeactivated() || instance->IsDestroyed()) continue;
            if (target == -3 || Instance_IsOfObject(instance, target)) CommandGame_SetActive(instance, true);
        }
}

void Command_ActivateRegion(const TActivationRegion& region)
{
    for (TInstanceList list : {TInstanceList::Inactive, TInstanceList::Active})
        for (CInstance* instance : CommandGame_List(list)) {
            if (!instance->IsDeactivated() || instance->IsDestroyed()) continue;
            // An instance without sprite or mask is judged by its position. A position exactly on
            // an edge counts as inside, in line with the box test.
            const bool outside = CommandGame_HasShape(instance)
                                     ? CommandGame_Outside(instance, region)
                                     : instance->m_y > region.y2 || instance->m_y < region.y1 ||
                                           instance->m_x > region.x2 || instance->m_x < region.x1;
            if (outside != region.inside) CommandGame_SetActive(instance, true);
        }
}

float Command_DistanceToObject(CInstance* self, CInstance* other, int32_t target)
{
    // Also the upper limit of the result: an instance farther away than this never lowers it.
    float best = 1000000.0f;
    if (!self || self->m_objectKind != OBJECT_KIND_INSTANCE) return best;
    for (CInstance* c : CommandGame_Gather(self, other, target, false)) {
        if (c == self || c->m_objectKind != OBJECT_KIND_INSTANCE || !c->IsActive()) continue;
        self->EnsureBoundingBox();
        c->EnsureBoundingBox();
        // Each axis holds the gap between the facing edges and stays 0 where the boxes overlap on
        // it. Boxes 0..10 and 14..20 across give dx = 4; with dy = 3 the distance is 5. One side
        // is widened to 64 bits before subtracting, so far-apart coordinates do not overflow 32
        // bits.
        int64_t dx = 0, dy = 0;
        if (c->m_bboxRight < self->m_bboxLeft)
            dx = int64_t(c->m_bboxRight) - self->m_bboxLeft;
        else if (c->m_bboxLeft > self->m_bboxRight)
            dx = int64_t(c->m_bboxLeft) - self->m_bboxRight;
        if (c->m_bboxBottom < self->m_bboxTop)
            dy = int64_t(c->m_bboxBottom) - self->m_bboxTop;
        else if (c->m_bboxTop > self->m_bboxBottom)
            dy = int64_t(c->m_bboxTop) - self->m_bboxBottom;
        const float d = std::sqrt(float(dx * dx + dy * dy));
        if (d < best) best = d;
    }
    return best;
}

// Measured from the nearest edge of the box, so a point in or on it gives 0. For a box spanning
// 10..20 both ways, the point (23, 14) gives 3. Without a real instance the result is also 0,
// unlike Command_DistanceToObject, which then returns its maximum.
double Command_DistanceToPoint(CInstance* self, float x, float y)
{
    if (!self || self->m_objectKind != OBJECT_KIND_INSTANCE) return 0;
    self->EnsureBoundingBox();
    double dx = 0, dy = 0;
    if (x < float(self->m_bboxLeft))
        dx = double(x) - self->m_bboxLeft;
    else if (x > float(self->m_bboxRight))
        dx = double(x) - self->m_bboxRight;
    if (y < float(self->m_bboxTop))
        dy = double(y) - self->m_bboxTop;
    else if (y > float(self->m_bboxBottom))
        dy = double(y) - self->m_bboxBottom;
    return std::sqrt(dx * dx + dy * dy);
}

// A snap of zero or less leaves its axis unchecked, and a null self counts as snapped. The
// tolerance absorbs float rounding: with a snap of 16, x = 48.0005 passes, while x = 33 is 1 away
// from 32 and fails.
bool Command_PlaceSnapped(const CInstance* self, float hsnap, float vsnap)
{
    if (!self) return true;
    if (hsnap > 0 && std::fabs(self->m_x - std::nearbyint(self->m_x / hsnap) * hsnap) >= 0.001f) return false;
    if (vsnap > 0 && std::fabs(self->m_y - std::nearbyint(self->m_y / vsnap) * vsnap) >= 0.001f) return false;
    return true;
}

void Command_MoveRandom(CInstance* self, int32_t hsnap, int32_t vsnap)
{
    CRoom* room = Room_Current();
    if (!room || !self || self->m_objectKind != OBJECT_KIND_INSTANCE) return;
    int32_t lowX = 0, lowY = 0, width = room->m_width, height = room->m_height;
    if (CommandGame_HasShape(self)) {
        self->EnsureBoundingBox();
        // The offset from the box's left edge to the origin, which is the x that puts the box at
        // the room's left edge. With x = 116, a box of 100..131 and a room 640 wide, lowX is 16
        // and width is 640 - 31 = 609.
        lowX = int32_t(std::nearbyint(self->m_x - float(self->m_bboxLeft)));
        lowY = int32_t(std::nearbyint(self->m_y - float(self->m_bboxTop)));
        width = room->m_width - (self->m_bboxRight - self->m_bboxLeft);
        height = room->m_height - (self->m_bboxBottom - self->m_bboxTop);
    }
    // A box as wide or as high as the room leaves no room to move in: the instance stays.
    if (width <= 0 || height <= 0) return;
    for (int attempt = 0; attempt < 100; ++attempt) {
        float x = float(lowX + Random_Int(width));
        float y = float(lowY + Random_Int(height));
        // Rounds down to the grid, so 50 with a snap of 16 becomes 48. This comes before the
        // free-place test, so the position tested is the one that gets used.
        if (hsnap > 0) x = float(hsnap) * std::floor(x / float(hsnap));
        if (vsnap > 0) y = float(vsnap) * std::floor(y / float(vsnap));
        if (Command_PlaceFree(self, x, y)) {
            self->SetPosition(x, y);
            return;
        }
    }
}

void Command_MoveWrap(CInstance* self, bool horizontal, bool vertical, float margin)
{
    CRoom* room = Room_Current();
    if (!room || !self || self->m_objectKind != OBJECT_KIND_INSTANCE) return;
    const float w = float(room->m_width), h = float(room->m_height);
    if (horizontal) {
        // The jump is the room plus both margins. With a width of 640 and a margin of 10, x = -12
        // becomes 648, which the next test, reading the new position, leaves alone as it is not
        // above 650. One call shifts by one such span only, so x = -1400 becomes -740.
        if (self->m_x < -margin) self->SetPosition(self->m_x + w + 2 * margin, self->m_y);
        if (self->m_x > w + margin) self->SetPosition(self->m_x - w - 2 * margin, self->m_y);
    }
    if (vertical) {
        if (self->m_y < -margin) self->SetPosition(self->m_x, self->m_y + h + 2 * margin);
        if (self->m_y > h + margin) self->SetPosition(self->m_x, self->m_y - h - 2 * margin);
    }
}
