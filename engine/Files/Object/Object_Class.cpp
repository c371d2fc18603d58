/*
 * Keeps an object's event map and instance lists in step with the parent tree, and walks the
 * instances a target names. The map mixes events the object defined with entries borrowed from
 * ancestors or spread over a collision target's descendants; comparing an event's m_owner with
 * m_index tells the two apart. Adding an event marks the links stale, and the next lookup links
 * the objects again before it reads the map. A parent change strips borrowed entries, moves the
 * instances between ancestor lists, then inherits again from the top down. The iterator steps
 * through numbered states, first the object's live list, then copies of the room's lists.
 */
#include "Files/Object/Object_Class.h"

#include "Files/Code/Code_Record.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Run/Run_Events.h"

bool g_objectSpriteMarker = false;

namespace {
// Collision entries gathered before they are spread; reused by every object.
struct TObjectCollisionScratch
{
    // Runs parallel to events: targets[i] is the object whose descendants receive events[i], so
    // the two grow and shrink together.
    std::vector<const CObject*> targets;
    std::vector<CEvent*> events;
};
TObjectCollisionScratch& ObjectClass_Scratch()
{
    static auto* scratch = new TObjectCollisionScratch();
    // Both vectors are reserved together, so testing one is enough; the later resizes keep the
    // capacity, and this runs on the first call.
    if (scratch->targets.capacity() < 256) {
        scratch->targets.reserve(256);
        scratch->events.reserve(256);
    }
    return *scratch;
}
}  // namespace

CEvent::~CEvent()
{
    delete m_code;
}

void CEvent::Execute(CInstance* self, CInstance* other) const
{
    if (m_code) Code_ExecuteOrReport(m_code, self, other);
}

CObject::CObject(int32_t index, const char* name) : m_index(index)
{
    SetName(name);
}

CObject::~CObject()
{
    // Instances outlive their object only at shutdown and in tests: they must not keep a
    // pointer to it.
    for (CInstance* instance : m_instances) {
        if (instance->m_object == this) instance->m_object = nullptr;
        if (instance->m_previousObject == this) instance->m_previousObject = nullptr;
    }
    // Its events go with it.
    Object_NoteEventChange();
}

void CObject::Clear()
{
    m_name.clear();
    // Back to the default bit alone: dropping kObjectFlagCollisionsExpanded lets
    // ExpandCollisionEvents work on this object again.
    m_flags = kObjectFlagCollisions;
    m_solid = false;
    m_visible = true;
    m_persistent = false;
    m_sprite = -1;
    m_depth = 0;
    m_parent = -1;
    m_mask = -1;
    ClearInstanceLists();
    m_events.Reset();
    Object_NoteEventChange();
    m_mayHoldInherited = false;
}

void CObject::SetName(const char* text)
{
    m_name = text ? text : "";
}

void CObject::SetNameNoCopy(std::string&& text)
{
    m_name = std::move(text);
}

uint32_t CObject::Flags() const
{
    // The three bools win over whatever m_flags holds in its low bits. With m_flags 0x10 and just
    // m_visible set, the result is 0x12.
    return (m_flags & ~(kObjectFlagSolid | kObjectFlagVisible | kObjectFlagPersistent)) |
           (m_solid ? kObjectFlagSolid : 0) | (m_visible ? kObjectFlagVisible : 0) |
           (m_persistent ? kObjectFlagPersistent : 0);
}

void CObject::AddEvent(int32_t kind, int32_t subtype, std::unique_ptr<CEvent> event)
{
    // Overwrites whatever owner the event was made with, because GetOwnEvent and
    // RemoveInheritedEvents recognise own events by this index.
    event->m_owner = m_index;
    g_objectLinksStale = true;
    // The map takes the raw pointer before the move below empties the unique_ptr. An event
    // replaced here stays in m_ownEvents, so pointers that other maps inherited do not dangle
    // while this object lives.
    m_events.Insert(Object_EventKey(kind, subtype), event.get());
    Object_NoteEventChange();
    m_ownEvents.push_back(std::move(event));
}

CEvent* CObject::GetEvent(int32_t kind, int32_t subtype) const
{
    // A lookup can therefore relink all objects and change event maps, although the method is
    // const; don't call it in the middle of a walk over a map.
    if (g_objectLinksStale) Object_LinkAll();
    const int32_t i = m_events.FindIndex(Object_EventKey(kind, subtype));
    return i < 0 ? nullptr : m_events.At(i).value;
}

CEvent* CObject::GetOwnEvent(int32_t kind, int32_t subtype) const
{
    CEvent* event = GetEvent(kind, subtype);
    return event && event->m_owner == m_index ? event : nullptr;
}

// Starts at the parent, so an object is not its own ancestor unless the chain loops. It follows
// indices through the registry rather than m_parentObject, so it does not depend on the linking.
bool CObject::HasAncestor(int32_t objectIndex) const
{
    // Bounded: a parent chain that loops back (a damaged file) ends after every object once.
    int32_t at = m_parent;
    for (int32_t hops = 0; at >= 0 && at < kObjectIndexLimit && hops <= g_objects.Count(); ++hops) {
        if (at == objectIndex) return true;
        const CObject* object = Object_FindByIndex(at);
        if (!object) return false;
        at = object->m_parent;
    }
    return false;
}

CObject* CObject::Parent() const
{
    return m_parent >= 0 && m_parent < kObjectIndexLimit ? Object_FindByIndex(m_parent) : nullptr;
}

void CObject::AddInstance(CInstance* instance)
{
    m_instances.Append(instance);
    int hops = 0;
    // Starts at the object itself: with C under B under A, an instance of C enters the descendant
    // lists of C, B and A. RemoveInstance takes the same path, so the m_parentObject chain must
    // not change between the two unless the lists are moved along, as SetParent does.
    for (CObject* o = this; o && hops <= g_objects.Count(); o = o->m_parentObject, ++hops)
        o->m_descendantInstances.Append(instance);
}

void CObject::RemoveInstance(CInstance* instance)
{
    m_instances.Remove(instance);
    int hops = 0;
    for (CObject* o = this; o && hops <= g_objects.Count(); o = o->m_parentObject, ++hops)
        o->m_descendantInstances.Remove(instance);
}

void CObject::ClearInstanceLists()
{
    m_instances.Clear();
    m_descendantInstances.Clear();
}

// Walks from the nearest ancestor upwards and fills in just the keys still absent, so an own event
// beats the parent's and the parent's beats the grandparent's. Entries left from an earlier parent
// would win in the same way, which is why callers here remove them first.
void CObject::InheritEvents()
{
    int32_t at = m_parent;
    for (int32_t hops = 0; at >= 0 && at < kObjectIndexLimit && hops <= g_objects.Count(); ++hops) {
        CObject* ancestor = Object_FindByIndex(at);
        if (!ancestor || ancestor == this) break;
        int32_t cursor = 0;
        int64_t key = 0;
        CEvent* event = nullptr;
        while (ancestor->m_events.Next(&cursor, &key, &event))
            if (!m_events.Find(key)) {
                m_events.Insert(key, event);
                Object_NoteEventChange();
                m_mayHoldInherited = true;
            }
        at = ancestor->m_parent;
    }
}

void CObject::RemoveInheritedEvents()
{
    // Only the linking puts other objects' events in the map: a map it never added to (a
    // freshly loaded object's) holds none, and its events need not be visited.
    if (!m_mayHoldInherited) return;
    m_mayHoldInherited = false;
    // Keys first: a removal shifts later entries back, past the walk.
    std::vector<int64_t> keys;
    int32_t cursor = 0;
    int64_t key = 0;
    CEvent* event = nullptr;
    // The owner is the test, not the key: an entry spread from this object's own collision event
    // carries its own index and stays.
    while (m_events.Next(&cursor, &key, &event))
        if (event->m_owner != m_index) keys.push_back(key);
    for (int64_t k : keys) m_events.Remove(k);
    Object_NoteEventChange();
}

// Puts the event under the collision key of the target's descendants. With target 5, child 7 and
// grandchild 9, it lands under 7 and 9. If 7 already has an entry, that branch is left alone, 9
// included, since the nearer entry takes precedence. The same test ends the recursion when child
// links loop.
void CObject::AddCollisionEventForDescendants(const CObject* target, CEvent* event)
{
    int32_t cursor = 0;
    int32_t childIndex = 0;
    CObject* child = nullptr;
    while (const_cast<CObject*>(target)->m_children.Next(&cursor, &childIndex, &child)) {
        const int64_t key = Object_EventKey(EVENT_COLLISION, childIndex);
        if (m_events.Find(key)) continue;
        m_events.Insert(key, event);
        Object_NoteEventChange();
        m_mayHoldInherited = true;
        AddCollisionEventForDescendants(child, event);
    }
}

void CObject::ExpandCollisionEvents()
{
    if (m_flags & kObjectFlagCollisionsExpanded) return;
    // Marked first, so a parent chain that loops back ends here.
    m_flags |= kObjectFlagCollisionsExpanded;
    CObject* parent = m_parentObject;
    // The parent goes first, so that its map already holds its spread entries when they are merged
    // at the end.
    if (parent) parent->ExpandCollisionEvents();

    TObjectCollisionScratch& scratch = ObjectClass_Scratch();
    // Entries are gathered before they are spread, because inserting into m_events during its own
    // walk could move entries under the cursor. Those from base on belong to this call.
    const size_t base = scratch.targets.size();
    int32_t cursor = 0;
    int64_t key = 0;
    CEvent* event = nullptr;
    while (m_events.Next(&cursor, &key, &event)) {
        // The high word of the key is the event type and the low word the target's index.
        // Inherited events are passed over here: the parent spreads its own, and the results
        // arrive with the merge below.
        if ((key >> 32) != EVENT_COLLISION || event->m_owner != m_index) continue;
        const CObject* target = Object_FindByIndex(int32_t(key));
        if (!target || target->m_children.Count() == 0) continue;
        scratch.targets.push_back(target);
        scratch.events.push_back(event);
    }
    for (size_t i = base; i < scratch.targets.size(); ++i)
        AddCollisionEventForDescendants(scratch.targets[i], scratch.events[i]);
    scratch.targets.resize(base);
    scratch.events.resize(base);

    if (parent) {
        cursor = 0;
        while (parent->m_events.Next(&cursor, &key, &event)) {
            // Collision entries whose target object does not exist are not passed down.
            if ((key >> 32) != EVENT_COLLISION || !Object_Exists(int32_t(key))) continue;
            if (!m_events.Find(key)) {
                m_events.Insert(key, event);
                Object_NoteEventChange();
                m_mayHoldInherited = true;
            }
        }
    }
}

void CObject::MarkTreeTracked()
{
    // Either flag ends the branch, so descendants below such an object are not visited. The mark
    // is set before descending, which also stops a loop.
    if (m_flags & (kObjectFlagHasCollision | kObjectFlagTreeTracked)) return;
    m_flags |= kObjectFlagTreeTracked;
    int32_t cursor = 0;
    int32_t index = 0;
    CObject* child = nullptr;
    while (m_children.Next(&cursor, &index, &child)) child->MarkTreeTracked();
}

void CObject::RelinkDescendantEvents()
{
    int32_t cursor = 0;
    int32_t index = 0;
    CObject* child = nullptr;
    while (m_children.Next(&cursor, &index, &child)) {
        // Removal has to come first, since InheritEvents keeps entries it finds. A child is
        // finished before its own children, so they never copy its outdated entries.
        child->RemoveInheritedEvents();
        child->InheritEvents();
        child->RelinkDescendantEvents();
    }
}

bool CObject::SetParent(int32_t parentIndex, const char** why)
{
    // Naming the object itself changes nothing and still counts as success.
    if (parentIndex == m_index) return true;
    CObject* parent = nullptr;
    if (parentIndex >= 0) {
        parent = Object_FindByIndex(parentIndex);
        if (!parent) {
            *why = "Setting a non-existing parent.";
            return false;
        }
        // With B under A, giving A the parent B is refused here, because A is an ancestor of B.
        // The checks all come before the first change, so a refusal leaves the object as it was.
        if (parent->HasAncestor(m_index)) {
            *why = "Creating a cycle in the parent relation.";
            return false;
        }
    }
    RemoveInheritedEvents();
    // The instances move with the object: out of the old ancestors' descendant lists, into
    // the new ones'.
    int hops = 0;
    // Must run while m_parentObject still names the old parent.
    for (CObject* o = m_parentObject; o && hops <= g_objects.Count(); o = o->m_parentObject, ++hops)
        for (CInstance* instance : m_descendantInstances) o->m_descendantInstances.Remove(instance);
    if (m_parentObject) m_parentObject->m_children.Remove(m_index);
    m_parent = parentIndex >= 0 ? parentIndex : -1;
    m_parentObject = parent;
    if (parent) parent->m_children.Insert(m_index, this);
    hops = 0;
    for (CObject* o = m_parentObject; o && hops <= g_objects.Count(); o = o->m_parentObject, ++hops)
        o->m_descendantInstances.AppendAll(m_descendantInstances);
    // Mended: the events are inherited before the event lists are rebuilt, and the
    // descendants take the new ancestors' events too, so no list misses an inherited event.
    InheritEvents();
    RelinkDescendantEvents();
    Object_BuildEventLists();
    return true;
}

// ---- InstanceIterator ----

namespace {
constexpr int kObjectIterator_Done = 4;

TInstanceList ObjectIterator_List(int state)
{
    switch (state) {
        case -2:
            return TInstanceList::Active;
        case 1:
            return TInstanceList::ChangedObject;
        case 2:
            return TInstanceList::PendingActivate;
        // State 3, the one other state that gathers a list.
        default:
            return TInstanceList::Inactive;
    }
}
}  // namespace

void InstanceIterator::Init(int32_t target, CInstance* self, CInstance* other, bool includeDeactivated)
{
    m_target = target;
    m_includeDeactivated = includeDeactivated;
    m_object = nullptr;
    m_single = nullptr;
    m_current = nullptr;
    m_index = 0;
    m_gathered.clear();
    m_yielded.clear();
    if (target == -1 || target == -2 || target >= kObjectIndexLimit) {
        m_state = -1;
        m_single = target == -1 ? self : target == -2 ? other : Instance_FindById(target);
        m_current = m_single;
        if (!m_current) m_state = kObjectIterator_Done;
        return;
    }
    if (target == -3) {
        m_state = -2;
        Gather(m_state);
    } else {
        m_object = target >= 0 ? Object_FindByIndex(target) : nullptr;
        // A missing object yields nothing.
        m_state = m_object ? (m_object->m_descendantInstances.empty() ? 1 : 0) : kObjectIterator_Done;
        // Settle gathers when it leaves a state, so a walk that starts in state 1 must fetch its
        // list here.
        if (m_state == 1) Gather(m_state);
    }
    Settle();
}

// Works on a copy, so changes to the room list during the walk don't shift positions. m_yielded is
// kept, which lets duplicates be caught across states.
void InstanceIterator::Gather(int state)
{
    m_gathered.clear();
    m_index = 0;
    Instance_VisitList(
        ObjectIterator_List(state), m_target,
        [](CInstance* instance, void* user) {
            static_cast<std::vector<CInstance*>*>(user)->push_back(instance);
            return true;
        },
        &m_gathered);
}

bool InstanceIterator::Wanted(CInstance* instance)
{
    // Must come before m_object is used, which is null when the target is -3.
    if (m_state == -2) return true;
    // The pending lists match the exact index; the inactive list also takes descendants. For
    // target 4, an instance of object 9 under 4 passes in state 3 but not in 1 or 2.
    const bool match = instance->m_objectIndex == m_target ||
                       (m_state == 3 && instance->m_object && instance->m_object->HasAncestor(m_target));
    if (!match) return false;
    // Mended: an instance waiting in more than one list, or already in the object's list,
    // is yielded once.
    if (m_object->m_descendantInstances.Contains(instance)) return false;
    // Asking twice about the same instance gives false the second time, so Settle asks once per
    // position.
    if (!m_yielded.insert(instance).second) return false;
    return true;
}

// Moves to the instance at the position of the current state, passing to the next states
// while a list is exhausted.
void InstanceIterator::Settle()
{
    m_current = nullptr;
    while (m_state != kObjectIterator_Done) {
        if (m_state == 0) {
            // By position: instances made while the walk runs join it at the end, and those
            // taken out leave empty slots behind.
            const CObjectInstanceList& listed = m_object->m_descendantInstances;
            while (m_index < listed.SlotCount() && !listed.Slot(m_index)) ++m_index;
            if (m_index < listed.SlotCount()) {
                m_current = listed.Slot(m_index);
                return;
            }
            m_state = 1;
            Gather(m_state);
            continue;
        }
        while (m_index < m_gathered.size()) {
            CInstance* instance = m_gathered[m_index];
            if (Wanted(instance)) {
                m_current = instance;
                return;
            }
            ++m_index;
        }
        // An object target goes through states 0, 1, 2 and then 4, or 0, 1, 2, 3, 4 when
        // deactivated instances are included.
        if (m_state == -2 || m_state == 3 || (m_state == 2 && !m_includeDeactivated)) {
            m_state = kObjectIterator_Done;
        } else {
            ++m_state;
            Gather(m_state);
        }
    }
}

void InstanceIterator::Next()
{
    if (m_state == -1) {
        m_state = kObjectIterator_Done;
        m_current = nullptr;
        return;
    }
    if (m_state == kObjectIterator_Done) return;
    // Settle stops on the current position without moving past it, so the step is made here for
    // live slots and gathered copies alike.
    ++m_index;
    Settle();
}
