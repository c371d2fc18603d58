#pragma once

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Platform/Hash.h"

#include <cstdint>

// Script objects: plain objects and structures, the globals object, locals objects, accessor
// objects, function objects (CScriptRef) and room instances. Objects are not reference
// counted: the collector's slot table owns them (Code_GC.h), values only point at them.
// Main thread only, except where the collector thread is named.

enum ObjectKind : int32_t {
    OBJECT_KIND_PLAIN = 0,
    OBJECT_KIND_INSTANCE = 1,
    OBJECT_KIND_ACCESSOR = 2,  // slot 0 holds the getter, slot 1 the setter
    OBJECT_KIND_SCRIPTREF = 3,
};

constexpr uint32_t kObjectFlagExtensible = 1;  // named properties may be added
constexpr uint32_t kObjectFlagDisposed = 2;    // the collector has called "dispose" already
// The slot count of objects made without one (VM_NewObjectValue): any nonzero count lets
// variable reads reach the map; the variables themselves live in the map.
constexpr int32_t kObjectDefaultSlots = 8;
constexpr int32_t kObjectMapCapacity = 8;

class ZVObjectBase;
class CCode;
class CScript;
// Hooks of the object runtime; null for plain objects. Define answers 1 accepted, 0 rejected,
// 2 rejected with the throw flag set; delete's out is a bool value.
using TGetOwnPropertyFn = void (*)(ZVObjectBase* object, RValue* out, const char* name);
using TDeletePropertyFn = void (*)(ZVObjectBase* object, RValue* out, const char* name, bool strict);
using TDefineOwnPropertyFn = int (*)(ZVObjectBase* object, const char* name, const RValue* descriptor,
                                     bool throwFlag);
// A function object's has-instance operation: 0 false, 1 true, 2 its prototype is no object.
using THasInstanceFn = int (*)(ZVObjectBase* function, const RValue* value);

class CInstanceBase
{
public:
    virtual ~CInstanceBase() = default;
};

class ZVObjectBase : public CInstanceBase
{
public:
    // Clears links, hooks and the map; slot count and capacity = slotCount (no slot array is
    // allocated); flags extensible; mark stamp and creation epoch = the current epoch.
    explicit ZVObjectBase(int32_t slotCount = kObjectDefaultSlots, uint32_t initialKind = VALUE_UNSET);
    ~ZVObjectBase() override;
    ZVObjectBase(const ZVObjectBase&) = delete;
    ZVObjectBase& operator=(const ZVObjectBase&) = delete;

    // The map node of variable id, made (initial kind, payload 0) when absent.
    virtual RValue* GetMapSlot(int32_t id);

    // Variable id: the slot array's element when there is an array, else the map node.
    RValue* GetSlot(int32_t id);
    // The map node of id or null; makes the map when missing, but no node.
    RValue* FindMapNode(int32_t id);
    bool IsExtensible() const { return (m_flags & kObjectFlagExtensible) != 0; }

    // Named properties; each does nothing when the object is not extensible. The value's
    // flags word becomes flags.
    void AddString(const char* name, const char* text, uint32_t flags);
    void AddRValue(const char* name, const RValue* value, uint32_t flags);
    void AddInt(const char* name, int64_t value, uint32_t flags);
    void AddReal(const char* name, double value, uint32_t flags);
    void AddObject(const char* name, ZVObjectBase* object, uint32_t flags);
    void AddPtr(const char* name, void* pointer, uint32_t flags);  // not owned
    void AddBool(const char* name, bool value, uint32_t flags);
    RValue* GetOrAddVarByName(const char* name);
    // Null when the name has no variable id.
    RValue* FindVarByName(const char* name);
    bool HasVarByName(const char* name);

    RValue* m_slots = nullptr;           // owned; m_slotCapacity elements
    ZVObjectBase* m_freeNext = nullptr;  // free list, and the collector thread's chain
    ZVObjectBase* m_outer = nullptr;     // next outer scope
    ZVObjectBase* m_prototype = nullptr;
    void* m_regex = nullptr;  // owned by the object runtime's regular expressions
    void* m_regexStudy = nullptr;
    const char* m_className = nullptr;  // constant text, never freed
    TGetOwnPropertyFn m_getOwnProperty = nullptr;
    TDeletePropertyFn m_deleteProperty = nullptr;
    TDefineOwnPropertyFn m_defineOwnProperty = nullptr;
    CHashMap<int32_t, RValue*>* m_variables = nullptr;  // owned, nodes from the value-node pool
    int32_t m_slotCount = 0;
    uint32_t m_flags = kObjectFlagExtensible;
    uint32_t m_slotCapacity = 0;
    uint32_t m_markStamp = 0;
    int32_t m_generation = 0;  // 0 youngest .. 3 oldest
    uint32_t m_creationEpoch = 0;
    int32_t m_gcSlot = -1;  // index in the collector's slot table, -1 when not registered
    int32_t m_objectKind = OBJECT_KIND_PLAIN;
    uint32_t m_initialKind = VALUE_UNSET;
    uint32_t m_mapWord = 0;    // the object runtime's; cleared whenever the map is made
    uint32_t m_printMark = 0;  // visit mark of the value printer

private:
    void MakeMap();
    RValue* NamedSlot(const char* name);
};

// A function value: a script, compiled code or a built-in, with an optional captured scope
// and bound self.
class CScriptRef : public ZVObjectBase
{
public:
    // Kind 3, no code, both values unset, registered in the slot table.
    explicit CScriptRef(int32_t slotCount = 0, uint32_t initialKind = VALUE_UNSET);
    ~CScriptRef() override;

    CScript* m_script = nullptr;  // the script of a script function (not owned)
    CCode* m_code = nullptr;      // its code entry (bytecode; not owned); null for a built-in
    uint32_t m_codeFlags = 0;     // bit 0 the body reads its arguments object, bit 1 keeps its locals
    TBuiltinFn m_native = nullptr;
    RValue m_scope;      // an object: the outer scope of a call's frame
    RValue m_boundSelf;  // an object: self and other of a call
    THasInstanceFn m_hasInstance = nullptr;
    TBuiltinFn m_construct = nullptr;  // called by "new" with the function object as self
    // The function id the value names (built-in index, script index + 100000), -1 none:
    // how a global read of a script's name refers to that script.
    int32_t m_functionId = -1;
};

// An object ready for use: from the free list when there is one, else new; registered in the
// slot table in generation 0. withSlots gives it a slot array of slotCount elements.
ZVObjectBase* ZVObjectBase_Alloc(int32_t slotCount, uint32_t initialKind, bool withSlots);
// Default slot count, unset initial kind, no slot array.
ZVObjectBase* ZVObjectBase_Alloc();
CScriptRef* CScriptRef_Alloc();

// The chain of value nodes the collector thread releases into; merged at hand-over.
struct TValueNodeChain
{
    RValue* head = nullptr;
    RValue* tail = nullptr;
};

// Function objects are deleted at once; instances belong to their room and are only
// unregistered; any other object calls "dispose" (plain, no slot array, dispose calls on),
// loses its properties and goes on the free list.
void GC_FreeObject(ZVObjectBase* object, bool keepSmallMap);
// Releases every slot and map value into chain (null: the main recycled list), frees the slot
// array and the map (a map of capacity 8 or less is kept empty with keepSmallMap), the
// regular-expression data and the prototype. The collector thread calls it with its chain.
void ZVObjectBase_ReleaseProperties(ZVObjectBase* object, bool keepSmallMap, TValueNodeChain* chain);
// Deletes every object on the free list (shutdown).
void ZVObjectBase_PurgeFreeList();
// Puts the thread's freed objects (linked through m_freeNext) and recycled nodes in front of
// the main lists. Main thread, while the collector thread is idle.
void ZVObjectBase_MergeFreed(ZVObjectBase* head, ZVObjectBase* tail, TValueNodeChain& nodes);
int32_t ZVObjectBase_FreeListCount();
// The "dispose" method of a plain object without slots whose dispose flag is clear, found
// through the prototype chain and kept only when callable; else out is unset.
void ZVObjectBase_GetDisposeMethod(ZVObjectBase* object, RValue* out);
// Whether GC_FreeObject calls "dispose" (off while everything is freed at shutdown).
extern bool g_objectDisposeCalls;

// Value nodes of variable maps: 16-byte cells from their own pool, recycled LIFO.
RValue* ValueNode_Take();
void ValueNode_Recycle(RValue* node);
struct TValueNodeStats
{
    int32_t poolInUse;
    int32_t poolFree;
    int32_t recycled;
};
TValueNodeStats ValueNode_Stats();

// The string-and-array lock ("MemoryManagerMutex").
void MemoryManager_Lock();
void MemoryManager_Unlock();

// Pushes container on the context stack for the length of a scope (while the collector is
// on), so that the write barrier sees it as the object written into.
class CContextScope
{
public:
    explicit CContextScope(ZVObjectBase* container);
    ~CContextScope();
    CContextScope(const CContextScope&) = delete;
    CContextScope& operator=(const CContextScope&) = delete;

private:
    bool m_pushed;
};
