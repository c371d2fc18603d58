#pragma once

#include "Files/Object/Object_InstanceList.h"
#include "Platform/Hash.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

class CCode;
class CInstance;

// Event keys: the event type in the high word, the subtype sign-extended below it. The hash is
// the upper half of key * 0x9E3779B97F4A7C55, plus 1.
template <>
struct THashKey<int64_t>
{
    static uint32_t Hash(int64_t k) { return uint32_t((uint64_t(k) * 0x9E3779B97F4A7C55ull) >> 32) + 1u; }
    static bool LookupEqual(int64_t a, int64_t b) { return a == b; }
    static bool InsertEqual(int64_t a, int64_t b) { return a == b; }
};

// An event of an object: the object that defined it and its code (null: no code bound).
class CEvent
{
public:
    CEvent(int32_t owner, CCode* code) : m_owner(owner), m_code(code) {}
    virtual ~CEvent();
    CEvent(const CEvent&) = delete;
    CEvent& operator=(const CEvent&) = delete;

    // Runs the code with (self, other), reporting a failure through the error display.
    void Execute(CInstance* self, CInstance* other) const;

    int32_t m_owner;
    CCode* m_code;  // owned
};

constexpr int32_t kObjectNoParent = -100;
// Object indices lie below this; instance ids start here.
constexpr int32_t kObjectIndexLimit = 100000;

constexpr uint32_t kObjectFlagSolid = 0x01;
constexpr uint32_t kObjectFlagVisible = 0x02;
constexpr uint32_t kObjectFlagPersistent = 0x04;
constexpr uint32_t kObjectFlagHasCollision = 0x08;  // takes part in a collision-event pair
constexpr uint32_t kObjectFlagCollisions = 0x10;    // its instances may enter the collision tree
constexpr uint32_t kObjectFlagTreeTracked = 0x20;   // kept in the tree because a query needed it
constexpr uint32_t kObjectFlagCollisionsExpanded = 0x40;

// The key of (type, subtype) in an object's event map.
inline int64_t Object_EventKey(int32_t kind, int32_t subtype)
{
    return int64_t(subtype) | int64_t(uint64_t(uint32_t(kind)) << 32);
}

// Where an object record is read from: the data file image and its format version.
struct TObjectLoadContext
{
    const uint8_t* image = nullptr;
    size_t size = 0;
    int bv = 0;
};

struct TPhysicsPoint
{
    float x = 0, y = 0;
};

// An object of the game: its default settings for new instances, its physics settings, its
// parent, its events (own, inherited and expanded) and the lists of its instances.
class CObject
{
public:
    explicit CObject(int32_t index = 0, const char* name = nullptr);
    ~CObject();
    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;

    // Cleared settings, no name, empty instance lists and an empty event map (the events
    // themselves stay with whoever owns them).
    void Clear();
    // Reads the record at offset record of the image; false when any field, table or point
    // lies outside the image, or an event's code index names no code entry (why then says
    // which).
    bool LoadFromChunk(uint32_t record, const TObjectLoadContext& context, std::string& why);
    void SetName(const char* text);
    void SetNameNoCopy(std::string&& text);

    // Takes an event of this object into the map under (kind, subtype), replacing any entry.
    void AddEvent(int32_t kind, int32_t subtype, std::unique_ptr<CEvent> event);
    // Room for that many more events of its own (a record about to be read).
    void ReserveEvents(size_t count) { m_ownEvents.reserve(m_ownEvents.size() + count); }
    // Own, inherited or expanded entry; null when there is none.
    CEvent* GetEvent(int32_t kind, int32_t subtype) const;
    // Only an entry that this object defined itself.
    CEvent* GetOwnEvent(int32_t kind, int32_t subtype) const;
    bool HasEvent(int32_t kind, int32_t subtype) const { return GetEvent(kind, subtype) != nullptr; }
    bool HasAncestor(int32_t objectIndex) const;
    // The parent object, or null when it has none (or names no object).
    CObject* Parent() const;

    void AddInstance(CInstance* instance);
    void RemoveInstance(CInstance* instance);
    void ClearInstanceLists();

    void InheritEvents();
    void RemoveInheritedEvents();
    void ExpandCollisionEvents();
    void AddCollisionEventForDescendants(const CObject* target, CEvent* event);
    void MarkTreeTracked();
    // A parent change at run time; false, with the message, when refused.
    bool SetParent(int32_t parentIndex, const char** why);
    // Every descendant drops its inherited events and takes its ancestors' again.
    void RelinkDescendantEvents();

    // The flag word: the solid, visible and persistent bits with the rest of m_flags.
    uint32_t Flags() const;
    const CHashMap<int64_t, CEvent*>& Events() const { return m_events; }
    CHashMap<int64_t, CEvent*>& Events() { return m_events; }

    int32_t m_index;
    std::string m_name;
    CObject* m_parentObject = nullptr;          // set by the registry's linking
    CHashMap<int32_t, CObject*> m_children{4};  // direct children, by object index
    std::vector<TPhysicsPoint> m_physicsPoints;
    bool m_usesPhysics = false;
    bool m_isSensor = false;
    bool m_awake = false;
    bool m_kinematic = false;
    int32_t m_physicsShape = 0;  // 0 circle, 1 box, 2 polygon
    int32_t m_physicsGroup = 0;
    float m_density = 0, m_restitution = 0, m_linearDamping = 0, m_angularDamping = 0, m_physicsFriction = 0;
    int32_t m_pointCount = 0;
    CObjectInstanceList m_instances;            // its own instances, in order of linking
    CObjectInstanceList m_descendantInstances;  // its own and every descendant's
    uint32_t m_flags = kObjectFlagCollisions;   // bits 3 and up; the low three are the bools
    bool m_solid = false;
    bool m_visible = true;
    bool m_persistent = false;
    int32_t m_sprite = -1;
    int32_t m_depth = 0;
    int32_t m_parent = -1;  // the parent index; outside 0..99999 none
    int32_t m_mask = -1;

private:
    CHashMap<int64_t, CEvent*> m_events{8};
    std::vector<std::unique_ptr<CEvent>> m_ownEvents;  // the events loaded for this object
    // Set by every insert of the linking (inherited and expanded entries); cleared once they
    // are taken out again.
    bool m_mayHoldInherited = false;
};

// Set by an object record whose sprite word carries the marker bit; the information overlay
// shows it.
extern bool g_objectSpriteMarker;
// Set when objects were added or given events by hand (tests and tools): the links are made
// again before the next event lookup.
extern bool g_objectLinksStale;
// Moves at every change of any object's event map and of the object table: an event lookup
// kept from before is stale once it has moved.
extern uint64_t g_objectEventChanges;
inline void Object_NoteEventChange()
{
    ++g_objectEventChanges;
}

// The object registry: objects by index in a chained hash of 512 buckets.
class CObjectRegistry
{
public:
    // The number of OBJT entries plus the objects added since: the index the next add gets.
    int32_t Count() const { return m_count; }
    CHash<CObject>& Table();
    void SetCount(int32_t count) { m_count = count; }

private:
    int32_t m_count = 0;
};
extern CObjectRegistry g_objects;

void Object_Init();
// Reads OBJT, then links parents, inherits and expands the events.
bool Object_Load(const uint8_t* chunk, uint32_t length, const uint8_t* image);
bool Object_Prepare();
// Links every object to its parent and gives every object its inherited and expanded events;
// the form after OBJT also logs the time the events took.
void Object_LinkAll();
void Object_LinkAfterLoad();
// Puts an object made by the chunk reader under its index.
void Object_Insert(int32_t index, CObject* object);
CObject* Object_FindByIndex(int32_t index);
inline CObject* Object_Find(int32_t index)
{
    return Object_FindByIndex(index);
}
bool Object_Exists(int32_t index);
// The object's name, or "<undefined>" when there is no such object.
const char* Object_Name(int32_t index);
// The index of the first object in table order with exactly that name, or -1.
int32_t Object_Find(const char* name);
// A new object under the next index, named "__newobject" and its index; answers the index.
int32_t Object_Add();
// A named object with a parent index under the next index (tests and tools); the events are
// linked again before the next lookup.
CObject* Object_Add(const char* name, int32_t parent);
bool Object_Delete(int32_t index);
// Counts the objects taken out of the registry (deleted, or all freed): a walk holding an
// object across code that may delete it checks this before touching it again.
// Counts the objects taken out of the table (one by one or all at once).
extern uint64_t g_objectRemovals;
inline uint64_t Object_Removals()
{
    return g_objectRemovals;
}
void Object_ClearAllInstanceLists();
void Object_Free();
void Object_FreeAll();

// A walk over the instances a target names: -1 self, -2 other, -3 every instance of the
// room's active list, an instance id (100000 and up), or an object index (its instances and
// its descendants', then those changed into it or waiting for activation in this phase, and
// with includeDeactivated the deactivated ones); each instance once. Destroyed and deactivated
// instances of the active lists are yielded too: callers skip them by their flags.
class InstanceIterator
{
public:
    void Init(int32_t target, CInstance* self, CInstance* other, bool includeDeactivated);
    // Null when the walk is over.
    CInstance* Current() const { return m_current; }
    void Next();
    // -1 one instance, -2 the active list, 0 the object's list, 1 the object-change list,
    // 2 the activation list, 3 the inactive list; 4 done.
    int State() const { return m_state; }

private:
    void Settle();
    void Gather(int list);
    bool Wanted(CInstance* instance);

    CObject* m_object = nullptr;
    CInstance* m_single = nullptr;
    CInstance* m_current = nullptr;
    std::vector<CInstance*> m_gathered;              // the room list of the current state
    std::unordered_set<const CInstance*> m_yielded;  // instances yielded from the pending lists
    size_t m_index = 0;
    int32_t m_target = 0;
    int m_state = 4;
    bool m_includeDeactivated = false;
};
