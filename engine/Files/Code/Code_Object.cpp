/*
 * Keeps script objects and the memory they stand on: a slot array or a map from variable ids to
 * value nodes, plus free lists of objects and nodes. A plain object comes from ZVObjectBase_Alloc,
 * is entered in the collector's slot table, is filled through GetSlot or the named Add methods,
 * and goes back through GC_FreeObject, which parks it for a later Alloc. The free lists and the
 * context stack are file-level state without a lock, so the collector thread gathers into its own
 * chains and ZVObjectBase_MergeFreed splices those in later.
 */
#include "Files/Code/Code_Object.h"

#include "Files/Code/Code_GC.h"
#include "Files/Code/Code_Variable.h"
#include "Files/javascript/JS_Runtime.h"
#include "Platform/MemoryManager.h"
#include "Platform/Mutex.h"

#include <cstring>

bool g_objectDisposeCalls = true;

namespace {
// The value nodes' own pool (16-byte cells, 1 MiB pages, not entered in the allocator's page
// table). Made on first use and never destroyed, so that no object outlives it at exit.
CBucketBase& ObjectNodes_Pool()
{
    static CBucketBase* pool = new CBucket<16, 1024 * 1024, false>();
    return *pool;
}
// A free node stores the link in the bytes of its own payload, so a recycled node is garbage as a
// value until its taker writes payload, flags and kind.
RValue* ObjectNodes_recycled = nullptr;  // linked through each node's first word
int32_t ObjectNodes_recycledCount = 0;

ZVObjectBase* ObjectFree_head = nullptr;
int32_t ObjectFree_count = 0;

RValue*& ObjectNodes_Link(RValue* node)
{
    return *reinterpret_cast<RValue**>(node);
}

void Object_InitSlots(RValue* slots, uint32_t from, uint32_t to, uint32_t kind)
{
    for (uint32_t i = from; i < to; ++i) {
        slots[i].m_i64 = 0;
        slots[i].m_flags = 0;
        slots[i].m_kind = kind;
    }
}

RValue* Object_AllocSlots(uint32_t count)
{
    return static_cast<RValue*>(
        MemoryManager::Alloc(sizeof(RValue) * count, "Files/Code/Code_Object", __LINE__, false));
}

// Moves the slot array to a new block of count elements; an array owned by a slot keeps
// its owner at the slot's new address.
void Object_GrowSlots(ZVObjectBase* object, uint32_t count)
{
    RValue* grown = Object_AllocSlots(count);
    const uint32_t old = object->m_slotCapacity;
    // A raw byte copy moves ownership of strings and arrays along with the bits. The old elements
    // are therefore not released one by one; only their block is freed.
    if (object->m_slots && old) std::memcpy(static_cast<void*>(grown), object->m_slots, sizeof(RValue) * old);
    for (uint32_t i = 0; i < old; ++i) {
        RValue& v = grown[i];
        // m_owner holds the address of a slot, so it is compared with the old address of element
        // i. An array owned by some other slot fails the test and keeps that owner.
        if (v.Kind() == VALUE_ARRAY && v.m_arr && v.m_arr->m_owner == &object->m_slots[i])
            v.m_arr->m_owner = &v;
    }
    Object_InitSlots(grown, old, count, object->m_initialKind);
    // From here on a pointer into the old array is dangling, including one returned by an earlier
    // GetSlot.
    MemoryManager::Free(object->m_slots);
    object->m_slots = grown;
    object->m_slotCapacity = count;
}

void Object_ReleaseValue(RValue* value)
{
    RValue_Free(value);
    value->m_i64 = 0;
    value->m_flags = 0;
    value->m_kind = VALUE_UNDEFINED;
}

// Empties each map value and hands its node to chain, or to the main recycled list when chain is
// null. The map still holds the node pointers afterwards, so the caller must reset or delete it at
// once.
void Object_ReleaseMapNodes(CHashMap<int32_t, RValue*>* map, TValueNodeChain* chain)
{
    int32_t cursor = 0;
    RValue* node = nullptr;
    while (map->Next(&cursor, nullptr, &node)) {
        Object_ReleaseValue(node);
        if (chain) {
            // The link overwrites the node's payload, which is why the value was released first.
            // The first node pushed gets a null link and stays the tail, so the chain ends in
            // null, as ZVObjectBase_MergeFreed needs for its count.
            ObjectNodes_Link(node) = chain->head;
            if (!chain->head) chain->tail = node;
            chain->head = node;
        } else {
            ValueNode_Recycle(node);
        }
    }
}

void Object_FreeSlotArray(ZVObjectBase* object)
{
    // The capacity can be nonzero without an array, since the constructor only records it, so the
    // loop depends on m_slots and not on the count.
    if (object->m_slots) {
        for (uint32_t i = 0; i < object->m_slotCapacity; ++i) Object_ReleaseValue(&object->m_slots[i]);
        MemoryManager::Free(object->m_slots);
        object->m_slots = nullptr;
    }
    object->m_slotCount = 0;
    object->m_slotCapacity = 0;
}

void Object_FreeRegex(ZVObjectBase* object)
{
    if (object->m_regex || object->m_regexStudy) JS_RegExp_Free(object->m_regex, object->m_regexStudy);
    object->m_regex = nullptr;
    object->m_regexStudy = nullptr;
}

// The context stack: a growable array doubling from 1.
ZVObjectBase** ObjectContext_items = nullptr;
int32_t ObjectContext_count = 0;
int32_t ObjectContext_capacity = 0;
}  // namespace

// ---- value nodes ----

RValue* ValueNode_Take()
{
    if (RValue* node = ObjectNodes_recycled) {
        ObjectNodes_recycled = ObjectNodes_Link(node);
        --ObjectNodes_recycledCount;
        return node;
    }
    return static_cast<RValue*>(ObjectNodes_Pool().Alloc(false));
}

void ValueNode_Recycle(RValue* node)
{
    ObjectNodes_Link(node) = ObjectNodes_recycled;
    ObjectNodes_recycled = node;
    ++ObjectNodes_recycledCount;
}

// Recycled nodes are not given back to the pool, so they remain cells it has handed out: with 100
// taken from it and 30 recycled, 70 are held elsewhere.
TValueNodeStats ValueNode_Stats()
{
    return {ObjectNodes_Pool().InUse(), ObjectNodes_Pool().FreeCount(), ObjectNodes_recycledCount};
}

void MemoryManager_Lock()
{
    RefValue_Lock().Lock();
}
void MemoryManager_Unlock()
{
    RefValue_Lock().Unlock();
}

// ---- the object ----

ZVObjectBase::ZVObjectBase(int32_t slotCount, uint32_t initialKind)
    : m_slotCount(slotCount),
      m_slotCapacity(slotCount > 0 ? uint32_t(slotCount) : 0),
      m_markStamp(GC_Epoch()),
      m_creationEpoch(GC_Epoch()),
      m_initialKind(initialKind)
{
}

// Map nodes go to the main recycled list, so an object with a map must be deleted on the main
// thread. The collector's table is left last, and only if the object is still registered;
// GC_FreeObject has already taken it out.
ZVObjectBase::~ZVObjectBase()
{
    if (m_variables) {
        Object_ReleaseMapNodes(m_variables, nullptr);
        delete m_variables;
        m_variables = nullptr;
    }
    Object_FreeSlotArray(this);
    Object_FreeRegex(this);
    if (m_gcSlot >= 0) GC_UnregisterObject(this);
}

void ZVObjectBase::MakeMap()
{
    m_variables = new CHashMap<int32_t, RValue*>(kObjectMapCapacity);
    m_mapWord = 0;
}

RValue* ZVObjectBase::GetMapSlot(int32_t id)
{
    if (!m_variables) MakeMap();
    if (RValue** found = m_variables->Find(id)) return *found;
    RValue* node = ValueNode_Take();
    node->m_i64 = 0;
    node->m_flags = 0;
    node->m_kind = m_initialKind;
    m_variables->Insert(id, node);
    return node;
}

RValue* ZVObjectBase::GetSlot(int32_t id)
{
    // With an array, ids from 0 up index it directly; a negative id still goes to the map. An id
    // of 12 on an array of 8 grows it to 13 elements and returns the new last one.
    if (m_slots && id >= 0) {
        // Mended: an id past the array grows it rather than reading beyond the block.
        if (uint32_t(id) >= m_slotCapacity) Object_GrowSlots(this, uint32_t(id) + 1);
        return &m_slots[id];
    }
    return GetMapSlot(id);
}

RValue* ZVObjectBase::FindMapNode(int32_t id)
{
    if (!m_variables) MakeMap();
    RValue** found = m_variables->Find(id);
    return found ? *found : nullptr;
}

// The Add methods all come through here, AddInt by way of AddReal, so the extensible test lives in
// one place. A null result means the write is dropped silently.
RValue* ZVObjectBase::NamedSlot(const char* name)
{
    if (!IsExtensible()) return nullptr;
    return GetSlot(Variable_GetIdForObject(this, name));
}

void ZVObjectBase::AddString(const char* name, const char* text, uint32_t flags)
{
    RValue* slot = NamedSlot(name);
    if (!slot) return;
    RValue_AssignString(slot, text);
    slot->m_flags = flags;
}

void ZVObjectBase::AddRValue(const char* name, const RValue* value, uint32_t flags)
{
    RValue* slot = NamedSlot(name);
    if (!slot) return;
    CContextScope scope(this);
    RValue::Assign(slot, value);
    slot->m_flags = flags;
}

void ZVObjectBase::AddInt(const char* name, int64_t value, uint32_t flags)
{
    AddReal(name, double(value), flags);
}

void ZVObjectBase::AddReal(const char* name, double value, uint32_t flags)
{
    RValue* slot = NamedSlot(name);
    if (!slot) return;
    RValue_SetReal(slot, value);
    slot->m_flags = flags;
}

void ZVObjectBase::AddObject(const char* name, ZVObjectBase* object, uint32_t flags)
{
    RValue* slot = NamedSlot(name);
    if (!slot) return;
    RValue_Free(slot);
    slot->m_obj = object;
    slot->m_kind = VALUE_OBJECT;
    slot->m_flags = flags;
    GC_WriteBarrier(this, object);
}

void ZVObjectBase::AddPtr(const char* name, void* pointer, uint32_t flags)
{
    RValue* slot = NamedSlot(name);
    if (!slot) return;
    RValue_Free(slot);
    slot->m_ptr = pointer;
    slot->m_kind = VALUE_PTR;
    slot->m_flags = flags & ~kValueFlagOwnsPointee;  // never owned
}

void ZVObjectBase::AddBool(const char* name, bool value, uint32_t flags)
{
    RValue* slot = NamedSlot(name);
    if (!slot) return;
    RValue_Free(slot);
    // A bool carries 1.0 or 0.0 in m_real, the form the arithmetic operators read for VALUE_BOOL.
    slot->m_real = value ? 1.0 : 0.0;
    slot->m_kind = VALUE_BOOL;
    slot->m_flags = flags;
}

RValue* ZVObjectBase::GetOrAddVarByName(const char* name)
{
    return GetSlot(Variable_GetIdForObject(this, name));
}

// Only the name lookup can answer null. A name that has an id but no node on this object still
// gets one here, because GetSlot makes it; HasVarByName is the test that adds nothing to the map.
RValue* ZVObjectBase::FindVarByName(const char* name)
{
    const int32_t id = Variable_FindIdForObject(this, name);
    return id < 0 ? nullptr : GetSlot(id);
}

bool ZVObjectBase::HasVarByName(const char* name)
{
    const int32_t id = Variable_FindIdForObject(this, name);
    if (id < 0 || !m_variables) return false;
    RValue** node = m_variables->Find(id);
    return node && (*node)->Kind() != VALUE_UNSET;
}

// ---- function objects ----

CScriptRef::CScriptRef(int32_t slotCount, uint32_t initialKind) : ZVObjectBase(slotCount, initialKind)
{
    m_objectKind = OBJECT_KIND_SCRIPTREF;
    RValue_InitUnset(&m_scope);
    RValue_InitUnset(&m_boundSelf);
    GC_RegisterObject(this);
    if (GC_IsEnabled()) GC_WidenRange(m_generation, m_gcSlot);
}

CScriptRef::~CScriptRef()
{
    RValue_Free(&m_scope);
    RValue_Free(&m_boundSelf);
}

// ---- making, freeing and reusing ----

ZVObjectBase* ZVObjectBase_Alloc(int32_t slotCount, uint32_t initialKind, bool withSlots)
{
    if (slotCount < 0) slotCount = 0;
    const uint32_t n = uint32_t(slotCount);
    // Takes the most recently freed object first. One freed by GC_FreeObject has lost its slot
    // array and has capacity 0, but may have kept a small empty map, which saves making a new one.
    ZVObjectBase* object = ObjectFree_head;
    if (object) {
        ObjectFree_head = object->m_freeNext;
        --ObjectFree_count;
        object->m_freeNext = nullptr;
        object->m_initialKind = initialKind;
        if (object->m_slotCapacity < n) {
            if (withSlots)
                Object_GrowSlots(object, n);
            else
                object->m_slotCapacity = n;
        }
    } else {
        object = new ZVObjectBase(slotCount, initialKind);
    }
    object->m_slotCount = slotCount;
    object->m_initialKind = initialKind;
    object->m_objectKind = OBJECT_KIND_PLAIN;
    if (withSlots) {
        // The array is tested and not the capacity, which may say n with no array behind it. A
        // request for 0 slots still gets one element, so m_slots is non-null and GetSlot uses the
        // array.
        if (!object->m_slots) {
            object->m_slots = Object_AllocSlots(n ? n : 1);
            object->m_slotCapacity = n ? n : 1;
        }
        Object_InitSlots(object->m_slots, 0, object->m_slotCapacity, initialKind);
    }
    GC_RegisterObject(object);
    object->m_generation = 0;
    object->m_creationEpoch = GC_Epoch();
    if (GC_IsEnabled()) GC_WidenRange(0, object->m_gcSlot);
    return object;
}

ZVObjectBase* ZVObjectBase_Alloc()
{
    return ZVObjectBase_Alloc(kObjectDefaultSlots, VALUE_UNSET, false);
}

CScriptRef* CScriptRef_Alloc()
{
    return new CScriptRef();
}

void ZVObjectBase_ReleaseProperties(ZVObjectBase* object, bool keepSmallMap, TValueNodeChain* chain)
{
    Object_FreeSlotArray(object);
    if (CHashMap<int32_t, RValue*>* map = object->m_variables) {
        Object_ReleaseMapNodes(map, chain);
        // A map that grew past kObjectMapCapacity is deleted even with keepSmallMap, so an object
        // that once held many variables does not carry a large table into its next life.
        if (keepSmallMap && map->Capacity() <= kObjectMapCapacity) {
            map->Reset();
        } else {
            delete map;
            object->m_variables = nullptr;
        }
    }
    Object_FreeRegex(object);
    object->m_prototype = nullptr;
}

void ZVObjectBase_GetDisposeMethod(ZVObjectBase* object, RValue* out)
{
    RValue_InitUnset(out);
    if (!object || object->m_objectKind != OBJECT_KIND_PLAIN || object->m_slots) return;
    if (object->m_flags & kObjectFlagDisposed) return;
    JS_GetProperty(object, out, "dispose");
    if (!JS_IsCallable(out)) {
        RValue_Free(out);
        RValue_InitUnset(out);
    }
}

void GC_FreeObject(ZVObjectBase* object, bool keepSmallMap)
{
    if (!object) return;
    // Mended: a freed object leaves the remembered sets, so no set keeps a pointer to an
    // object that is reused or deleted.
    if (GC_IsEnabled()) GC_RemoveFromRememberedSets(object);
    if (object->m_objectKind == OBJECT_KIND_SCRIPTREF) {
        GC_UnregisterObject(object);
        delete object;
        return;
    }
    GC_UnregisterObject(object);
    object->m_generation = 0;
    // Mended: an instance belongs to its room, which deletes it; it never joins the free
    // list of plain objects.
    if (object->m_objectKind == OBJECT_KIND_INSTANCE) return;
    // The dispose method runs while the prototype and the properties are still there, since the
    // script may read them; they are stripped only afterwards.
    if (g_objectDisposeCalls) {
        RValue dispose;
        ZVObjectBase_GetDisposeMethod(object, &dispose);
        if (dispose.Kind() != VALUE_UNSET) {
            object->m_flags |= kObjectFlagDisposed;  // never twice, whichever path frees it
            RValue result;
            RValue_InitUnset(&result);
            JS_CallValue(object, &result, &dispose, 0, nullptr);
            RValue_Free(&result);
            RValue_Free(&dispose);
        }
    }
    object->m_prototype = nullptr;
    object->m_className = nullptr;
    // A reused object must not answer through the hooks of its previous life.
    object->m_getOwnProperty = nullptr;
    object->m_deleteProperty = nullptr;
    object->m_defineOwnProperty = nullptr;
    object->m_outer = nullptr;
    ZVObjectBase_ReleaseProperties(object, keepSmallMap, nullptr);
    object->m_freeNext = ObjectFree_head;
    ObjectFree_head = object;
    ++ObjectFree_count;
}

// Both chains must end in null, and tail must be the last element. Merging 3 freed objects into a
// list of 5 leaves 8, with the 3 in front.
void ZVObjectBase_MergeFreed(ZVObjectBase* head, ZVObjectBase* tail, TValueNodeChain& nodes)
{
    if (head && tail) {
        int32_t n = 0;
        // Counted before the splice; afterwards the walk would run on into the main list and count
        // its objects twice.
        for (ZVObjectBase* o = head; o; o = o->m_freeNext) ++n;
        tail->m_freeNext = ObjectFree_head;
        ObjectFree_head = head;
        ObjectFree_count += n;
    }
    if (nodes.head && nodes.tail) {
        int32_t n = 0;
        for (RValue* r = nodes.head; r; r = ObjectNodes_Link(r)) ++n;
        ObjectNodes_Link(nodes.tail) = ObjectNodes_recycled;
        ObjectNodes_recycled = nodes.head;
        ObjectNodes_recycledCount += n;
    }
    nodes = TValueNodeChain();
}

void ZVObjectBase_PurgeFreeList()
{
    while (ZVObjectBase* object = ObjectFree_head) {
        ObjectFree_head = object->m_freeNext;
        delete object;
    }
    ObjectFree_count = 0;
}

int32_t ZVObjectBase_FreeListCount()
{
    return ObjectFree_count;
}

// ---- context stack ----

void ContextStack_Push(ZVObjectBase* container)
{
    if (!GC_IsEnabled()) return;
    if (ObjectContext_count == ObjectContext_capacity) {
        ObjectContext_capacity = ObjectContext_capacity ? ObjectContext_capacity * 2 : 1;
        MemoryManager::SetLength(ObjectContext_items, sizeof(ZVObjectBase*) * size_t(ObjectContext_capacity),
                                 "Files/Code/Code_Object", __LINE__);
    }
    ObjectContext_items[ObjectContext_count++] = container;
}

void ContextStack_Pop()
{
    if (ObjectContext_count > 0) --ObjectContext_count;
}

ZVObjectBase* ContextStack_Top()
{
    return ObjectContext_count > 0 ? ObjectContext_items[ObjectContext_count - 1] : nullptr;
}

int32_t ContextStack_Count()
{
    return ObjectContext_count;
}

// The collector's state is remembered in m_pushed, so switching the collector on or off inside the
// scope does not unbalance the stack: the destructor pops exactly when the constructor pushed.
CContextScope::CContextScope(ZVObjectBase* container) : m_pushed(GC_IsEnabled())
{
    if (m_pushed) ContextStack_Push(container);
}

CContextScope::~CContextScope()
{
    if (m_pushed) ContextStack_Pop();
}
