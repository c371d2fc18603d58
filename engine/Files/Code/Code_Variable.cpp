/*
 * Reads and writes script variables by number and keeps the tables that turn names into those
 * numbers. Access by target goes through Variable_WalkTarget, which hands matching instances to a
 * small visitor; the visitor then reads or writes one instance, either through the built-in table
 * or through a slot. Global and scope-chain access works on linked scope objects instead, starting
 * at g_globalObject or g_innermostScope. The name tables, code locals and flag bytes share one
 * lazily made TVariableTables. A loader sizes the tables with Variable_InitNameTables before
 * filling instance names by position, and Variable_FreeNameTables empties them at shutdown.
 */
#include "Files/Code/Code_Variable.h"

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_GC.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_Value.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Runner/Runner_ByteReader.h"
#include "Main/Quillborn_Settings.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/javascript/JS_Runtime.h"

#include <algorithm>
#include <cstring>
#include <vector>

ZVObjectBase* g_globalObject = nullptr;
ZVObjectBase* g_innermostScope = nullptr;
bool g_variableNoInstance = false;

namespace {
constexpr const char* kVariableUnknown = "<unknown variable>";
constexpr const char* kVariableUnknownObject = "<unknown_object>";

// A list of owned name copies with a used count.
struct TVariableNames
{
    // Can be longer than the used count, because Variable_InitNameTables reserves null entries
    // ahead of the names. A null entry is a hole, below the used count as well as above it.
    std::vector<char*> names;
    // One past the highest position stored so far. It stays at or below names.size(), which lets
    // Find and Add index without a bounds check, and only Clear lowers it.
    int32_t used = 0;

    void Clear()
    {
        for (char* n : names) VM_Free(n);
        names.clear();
        used = 0;
    }
    // Linear search that steps over holes. When a name is stored twice, the lowest position wins.
    int32_t Find(const char* name) const
    {
        for (int32_t i = 0; i < used; ++i)
            if (names[size_t(i)] && std::strcmp(names[size_t(i)], name) == 0) return i;
        return -1;
    }
    // The first hole below the used count, else a new entry at the end.
    int32_t Add(const char* name)
    {
        // With three used entries and a hole at 1, the name goes to 1 and the count stays 3. With
        // no hole it goes to 3 and the count becomes 4.
        int32_t at = used;
        for (int32_t i = 0; i < used; ++i)
            if (!names[size_t(i)]) {
                at = i;
                break;
            }
        StoreAt(at, name);
        return at;
    }
    // Replaces whatever the position held. The old copy is freed before the new one is made, so
    // name must not point at that old copy, and pointers handed out earlier for this position end
    // here. The position must not be negative.
    char* StoreAt(int32_t at, const char* name)
    {
        // Growth fills the gap with holes: storing at 5 in a table of three entries makes it six
        // long, with 3 and 4 null and a used count of 6.
        if (size_t(at) >= names.size()) names.resize(size_t(at) + 1, nullptr);
        VM_Free(names[size_t(at)]);
        names[size_t(at)] = VM_StrDup(name);
        if (used < at + 1) used = at + 1;
        return names[size_t(at)];
    }
    const char* At(int32_t i) const
    {
        return i >= 0 && size_t(i) < names.size() ? names[size_t(i)] : nullptr;
    }
};

// Owns its strings through raw pointers and has no destructor. Dropping an entry without
// Variable_FreeCodeLocals leaks the name and the locals.
struct TCodeLocals
{
    char* name;
    std::vector<char*> locals;
};

struct TVariableTables
{
    TVariableNames globals;
    TVariableNames instances;
    // Keys are the string copies held by the instances table, not copies of their own, so a key is
    // valid only as long as the table keeps that string. Values are table positions without the
    // 100000 base.
    CHashMap<const char*, int32_t>* instanceMap = nullptr;
    // Names numbered in order of first use by Variable_FindOrAddGlobalName. Variable_GetName reads
    // them back when the loader has no new formats.
    TVariableNames simpleGlobals;
    std::vector<TCodeLocals> codeLocals;
    int32_t instanceCount = 0;
    std::vector<uint8_t> flags;
};
TVariableTables& Variable_Tables()
{
    // Made on first use and not destroyed at exit, so the tables can still be reached while other
    // static objects are being torn down.
    static TVariableTables* t = new TVariableTables();
    return *t;
}

CHashMap<const char*, int32_t>& Variable_InstanceMap()
{
    TVariableTables& t = Variable_Tables();
    // Variable_FreeNameTables leaves the pointer null, so the map is made again here on the next
    // use.
    if (!t.instanceMap) t.instanceMap = new CHashMap<const char*, int32_t>(128);
    return *t.instanceMap;
}

void Variable_FreeCodeLocals()
{
    for (TCodeLocals& c : Variable_Tables().codeLocals) {
        VM_Free(c.name);
        for (char* l : c.locals) VM_Free(l);
    }
    Variable_Tables().codeLocals.clear();
}

bool VariableTarget_Live(const CInstance* instance)
{
    return (instance->m_instanceFlags & (kInstanceFlagDestroyed | kInstanceFlagDeactivated)) == 0;
}

// Visits the instances a target names, in the order writes reach them. exact: the
// changed-object and pending-create lists match the object index exactly (slot accessors);
// withPending: the pending-create list is consulted.
struct TVariableWalk
{
    bool (*visit)(CInstance*, void*);
    void* user;
    int32_t objectIndex;
    bool exact;
    bool stopped;
};

// Visitor results follow one convention: true goes on, false stops. A skipped instance returns
// true so that the list continues, while stopped tells Variable_WalkTarget not to start on the
// next list.
bool VariableWalk_Live(CInstance* instance, void* user)
{
    auto* w = static_cast<TVariableWalk*>(user);
    if (!VariableTarget_Live(instance)) return true;
    if (!w->visit(instance, w->user)) w->stopped = true;
    return !w->stopped;
}

// Used for lists that are not sorted by object, so it tests the object itself. Unlike
// VariableWalk_Live it does not look at the destroyed and deactivated flags.
bool VariableWalk_Matching(CInstance* instance, void* user)
{
    auto* w = static_cast<TVariableWalk*>(user);
    const bool match =
        w->exact ? instance->m_objectIndex == w->objectIndex : Instance_IsOfObject(instance, w->objectIndex);
    if (!match) return true;
    if (!w->visit(instance, w->user)) w->stopped = true;
    return !w->stopped;
}

// False when the target is a negative number other than -3 (no instance, no message).
bool Variable_WalkTarget(int32_t target, bool exact, bool withPending, bool (*visit)(CInstance*, void*),
                         void* user)
{
    TVariableWalk w{visit, user, target, exact, false};
    if (target == kTargetAll) {
        Instance_VisitList(TInstanceList::Active, -1, VariableWalk_Live, &w);
        return true;
    }
    if (target < 0) return false;
    // An instance id names at most one instance, so the visitor's result is not needed. Only
    // destroyed instances are refused here; a deactivated one is still reached by its id. True is
    // returned even if nothing was found, so callers that care must count visits.
    if (target >= kTargetInstanceBase) {
        CInstance* instance = Instance_FindById(target);
        if (instance && !(instance->m_instanceFlags & kInstanceFlagDestroyed)) visit(instance, user);
        return true;
    }
    Instance_VisitList(TInstanceList::Object, target, VariableWalk_Live, &w);
    // Checking stopped between lists matters for reads: without it, VariableWalk_TakeFirst would
    // have its instance overwritten by a match from a later list.
    if (!w.stopped) Instance_VisitList(TInstanceList::ChangedObject, -1, VariableWalk_Matching, &w);
    if (!w.stopped && withPending)
        Instance_VisitList(TInstanceList::PendingCreate, -1, VariableWalk_Matching, &w);
    if (!w.stopped && withPending)
        Instance_VisitList(TInstanceList::PendingActivate, -1, VariableWalk_Matching, &w);
    return true;
}

bool VariableWalk_TakeFirst(CInstance* instance, void* user)
{
    *static_cast<CInstance**>(user) = instance;
    return false;
}

CInstance* Variable_FirstOfTarget(int32_t target, bool exact)
{
    CInstance* first = nullptr;
    Variable_WalkTarget(target, exact, true, VariableWalk_TakeFirst, &first);
    return first;
}

// Carries one write through a walk. For VariableWrite_ById the id is a variable id, for
// VariableWrite_BySlot it is a bare slot index.
struct TVariableWrite
{
    int32_t id;
    int32_t index;
    RValue* value;
    bool result;
    int32_t count;
};

bool VariableWrite_ById(CInstance* instance, void* user)
{
    auto* w = static_cast<TVariableWrite*>(user);
    // Overwritten on each visit, so after a walk over several instances the result is that of the
    // last one written.
    w->result = Variable_SetValue_Direct(instance, w->id, w->index, w->value);
    ++w->count;
    return true;
}

bool VariableWrite_BySlot(CInstance* instance, void* user)
{
    auto* w = static_cast<TVariableWrite*>(user);
    Variable_AssignWithIndex(instance->GetSlot(w->id), w->value, w->index);
    ++w->count;
    return true;
}

// The slot of a scope without making a map node for a variable it does not have.
RValue* Variable_PeekSlot(ZVObjectBase* scope, int32_t slot)
{
    if (scope->m_slots && slot >= 0)
        return uint32_t(slot) < scope->m_slotCapacity ? &scope->m_slots[slot] : nullptr;
    return scope->FindMapNode(slot);
}

bool Variable_IsAccessor(const RValue* v)
{
    const uint32_t k = v->Kind();
    return (k == VALUE_OBJECT || k == VALUE_ACCESSOR) && v->m_obj &&
           v->m_obj->m_objectKind == OBJECT_KIND_ACCESSOR;
}

// The first scope, innermost outwards and skipping scopes without slots, whose slot is set.
ZVObjectBase* Variable_ScopeHolding(int32_t slot, RValue** found)
{
    for (ZVObjectBase* s = g_innermostScope; s; s = s->m_outer) {
        if (s->m_slotCount == 0) continue;
        RValue* v = Variable_PeekSlot(s, slot);
        if (v && v->Kind() != VALUE_UNSET) {
            *found = v;
            return s;
        }
    }
    *found = nullptr;
    return nullptr;
}

const char* Variable_CodeLocal(const char* codeName, int32_t i)
{
    if (!codeName) return nullptr;
    // The first entry with this code name decides: if it has no local at position i the answer is
    // null, and later entries of the same name are not tried.
    for (const TCodeLocals& c : Variable_Tables().codeLocals) {
        if (!c.name || std::strcmp(c.name, codeName) != 0) continue;
        return i >= 0 && size_t(i) < c.locals.size() ? c.locals[size_t(i)] : nullptr;
    }
    return nullptr;
}

bool VariableLocals_ReadName(const uint8_t* image, size_t size, uint32_t offset, const char** out)
{
    *out = CByteReader(image, size).StringAt(offset);
    return *out != nullptr;
}
}  // namespace

void Variable_AssignKeepingFlags(ZVObjectBase* scope, RValue* slot, const RValue* value, int32_t index)
{
    // Both are read before the assignment, since afterwards the slot no longer shows whether it
    // was unset.
    const bool wasUnset = slot->Kind() == VALUE_UNSET;
    const uint32_t flags = slot->m_flags;
    CContextScope push(scope);
    Variable_AssignWithIndex(slot, value, index);
    // A slot that was unset ends with flags 7, which contains the deletable bit (7 & 2 is 2), so
    // Variable_DeleteInScopeChain may remove it later. A slot that already had a value gets its
    // old flags back, whatever the assignment did to them.
    slot->m_flags = wasUnset ? kVariableCreatedFlags : flags;
}

// ---- the globals object ----

ZVObjectBase* Variable_CreateGlobalObject(int32_t slotCount)
{
    ZVObjectBase* g = ZVObjectBase_Alloc(slotCount, VALUE_UNSET, false);
    g->m_generation = 3;
    g->m_outer = nullptr;
    g_globalObject = g;
    g_innermostScope = g;
    // The generation number 3 appears in the object, the range and the remembered set, and the
    // three must agree. The object is fully linked before the collector thread is started.
    if (GC_IsEnabled()) {
        GC_WidenRange(3, g->m_gcSlot);
        GC_Generation(3).AddToRememberedSet(g);
        GC_StartThread();
    }
    return g;
}

CInstance* Variable_GlobalSelf()
{
    return reinterpret_cast<CInstance*>(g_globalObject);
}

// ---- one instance ----

bool Variable_GetValue_Direct(CInstance* instance, int32_t id, int32_t index, RValue* out)
{
    // out is cleared before any early return, so a failed read leaves it unset rather than holding
    // an old value.
    RValue_Free(out);
    RValue_InitUnset(out);
    if (!instance) return false;
    // Anything up to 9999, negative ids included, goes to the built-in table. Above that the base
    // is taken off: id 100003 reads slot 3.
    if (id <= kVariableBuiltinMax) return Variable_BuiltIn_Get(id, instance, index, out);
    if (instance->m_slotCount == 0) return false;
    return Array_GetElement(out, instance->GetSlot(id - kVariableUserBase), index);
}

bool Variable_SetValue_Direct(CInstance* instance, int32_t id, int32_t index, RValue* value)
{
    if (!instance) return false;
    if (id > kVariableBuiltinMax) {
        // An instance without slots takes no user variable; the write is dropped and still
        // reported as true.
        if (instance->m_slotCount != 0)
            Variable_AssignWithIndex(instance->GetSlot(id - kVariableUserBase), value, index);
        return true;
    }
    return Variable_BuiltIn_Set(id, instance, index, value);
}

// ---- by target ----

bool Variable_GetValue(int32_t target, int32_t id, int32_t index, RValue* out)
{
    // Cleared first so that after a false result the flag tells a missing instance from a read
    // that failed on an existing one. With no instance, out is left untouched.
    g_variableNoInstance = false;
    CInstance* instance = Variable_FirstOfTarget(target, false);
    if (!instance) {
        g_variableNoInstance = true;
        return false;
    }
    return Variable_GetValue_Direct(instance, id, index, out);
}

bool Variable_SetValue(int32_t target, int32_t id, int32_t index, RValue* value)
{
    TVariableWrite w{id, index, value, false, 0};
    // A negative target other than -3 fails without a message. A valid target that reached no
    // instance is told apart by the count below and raises the error.
    if (!Variable_WalkTarget(target, false, true, VariableWrite_ById, &w)) return false;
    if (w.count > 0) return w.result;
    if (target == kTargetAll || target >= kTargetInstanceBase) {
        Runtime_Error("Unable to find any instance for object index '%d'", target);
    } else {
        // Only an object index has a name to report, and a null name is replaced because it is
        // printed with %s.
        const char* name = Instance_ObjectName(target);
        Runtime_Error("Unable to find any instance for object index '%d' name '%s'", target,
                      name ? name : "(null)");
    }
    return false;
}

void Variable_SetValueQuiet(int32_t target, int32_t id, int32_t index, RValue* value)
{
    TVariableWrite w{id, index, value, false, 0};
    Variable_WalkTarget(target, false, true, VariableWrite_ById, &w);
}

bool Variable_GetSlotValue(int32_t target, int32_t slot, int32_t index, RValue* out)
{
    // Takes a bare slot index and matches objects exactly, unlike Variable_GetValue. It leaves
    // g_variableNoInstance alone.
    CInstance* instance = Variable_FirstOfTarget(target, true);
    if (!instance) return false;
    return Array_GetElement(out, instance->GetSlot(slot), index);
}

bool Variable_SetSlotValue(int32_t target, int32_t slot, int32_t index, RValue* value)
{
    TVariableWrite w{slot, index, value, true, 0};
    // The pending lists are left out, so instances waiting there are not written. The result is
    // false only for an invalid negative target; a valid one that has no instances still gives
    // true.
    return Variable_WalkTarget(target, true, false, VariableWrite_BySlot, &w);
}

// ---- globals and scopes ----

bool Variable_GetGlobal(int32_t id, int32_t index, RValue* out)
{
    ZVObjectBase* g = g_globalObject;
    if (!g) return false;
    // Mended: a global object made without slots keeps its variables in its map, where the
    // setter puts them; they are read there too. A variable never set reads as unset and is
    // not made by the read.
    RValue unset;
    RValue_InitUnset(&unset);
    RValue* slot = Variable_PeekSlot(g, id - kVariableUserBase);
    const bool read = Array_GetElement(out, slot ? slot : &unset, index);
    // The function lookup runs only when the variable reads as unset, so a global that has been
    // set hides a function of the same name.
    if (out->Kind() != VALUE_UNSET) return read;
    const char* name = Variable_GetName(nullptr, kScopeGlobal, id);
    int32_t function = -1;
    if (!name || !Code_Function_Find(name, &function)) return read;
    // A global read of a function's name gives a function value naming it.
    RValue_Free(out);
    VM_NewScriptRefValue(out);
    auto* ref = static_cast<CScriptRef*>(out->m_obj);
    ref->m_functionId = function;
    // Ids below g_builtinCount index the built-in table, which supplies the native pointer. For
    // other ids only the function id is filled in.
    if (function >= 0 && function < g_builtinCount) ref->m_native = g_builtinTable[function].m_function;
    return true;
}

void Variable_SetGlobal(int32_t id, int32_t index, const RValue* value)
{
    ZVObjectBase* g = g_globalObject;
    if (!g) return;
    Variable_AssignKeepingFlags(g, g->GetSlot(id - kVariableUserBase), value, index);
}

bool Variable_GetInScopeChain(int32_t id, int32_t index, RValue* out)
{
    RValue_Free(out);
    RValue_InitUnset(out);
    const int32_t slot = id - kVariableUserBase;
    for (ZVObjectBase* s = g_innermostScope; s; s = s->m_outer) {
        if (s->m_slotCount == 0) continue;
        RValue* v = Variable_PeekSlot(s, slot);
        if (!v) continue;
        Array_GetElement(out, v, index);
        // The test is on the value read at index, not on the slot, so an inner variable whose
        // element is unset lets the search go on outwards.
        if (out->Kind() == VALUE_UNSET) continue;
        if (Variable_IsAccessor(out)) {
            const RValue accessor = *out;  // objects are not counted: a plain copy
            RValue_InitUnset(out);
            // The getter runs with the scope that holds the accessor, which need not be the
            // innermost one. out is reset first because it held the accessor itself.
            JS_CallGetter(s, out, &accessor);
        }
        return true;
    }
    return false;
}

void Variable_SetInScopeChain(int32_t id, int32_t index, const RValue* value)
{
    const int32_t slot = id - kVariableUserBase;
    RValue* target = nullptr;
    ZVObjectBase* scope = Variable_ScopeHolding(slot, &target);
    if (!scope) {
        // A name set nowhere is created in the innermost scope, and gets flags 7 from
        // Variable_AssignKeepingFlags. If that scope has no slots, the write is dropped.
        scope = g_innermostScope;
        if (!scope || scope->m_slotCount == 0) return;
        target = scope->GetSlot(slot);
    }
    // The accessor stays in its slot and its setter receives the value. A plain assignment would
    // replace the accessor.
    if (Variable_IsAccessor(target)) {
        JS_CallSetter(scope, value, target);
        return;
    }
    Variable_AssignKeepingFlags(scope, target, value, index);
}

bool Variable_DeleteInScopeChain(int32_t id, int32_t)
{
    RValue* target = nullptr;
    ZVObjectBase* scope = Variable_ScopeHolding(id - kVariableUserBase, &target);
    // As with JavaScript's delete, removing something that does not exist counts as success. False
    // means that the variable is there but lacks the deletable bit.
    if (!scope) return true;
    if (!(target->m_flags & kVariableFlagDeletable)) return false;
    RValue unset;
    RValue_InitUnset(&unset);
    CContextScope push(scope);
    // The slot stays and only becomes unset. Scope lookups treat that as missing, so a variable of
    // the same number in an outer scope shows through again.
    RValue::Assign(target, &unset);
    return true;
}

// ---- flag table ----

void Variable_ResetFlagTable(int entries)
{
    // Earlier flags are dropped and the new entries start at 0. A negative count gives an empty
    // table.
    Variable_Tables().flags.assign(size_t(entries > 0 ? entries : 0), 0);
}

uint8_t Variable_GetSlotFlag(int32_t id)
{
    const std::vector<uint8_t>& f = Variable_Tables().flags;
    // Subtracting in 64 bits keeps a very negative id from overflowing. Id 100002 gives entry 2,
    // while id 5 gives -99995 and reads as 0.
    const int64_t i = int64_t(id) - kVariableUserBase;
    return i >= 0 && size_t(i) < f.size() ? f[size_t(i)] : 0;
}

void Variable_SetSlotFlag(int32_t id, uint8_t value)
{
    std::vector<uint8_t>& f = Variable_Tables().flags;
    const int64_t i = int64_t(id) - kVariableUserBase;
    // The table does not grow: a flag for an id outside it is ignored.
    if (i >= 0 && size_t(i) < f.size()) f[size_t(i)] = value;
}

int32_t Variable_FlagTableLength()
{
    return int32_t(Variable_Tables().flags.size());
}

// ---- names ----

const char* Variable_GetTargetObjectName(int32_t target)
{
    if (target == kTargetAll) {
        CInstance* first = Variable_FirstOfTarget(kTargetAll, false);
        if (!first) {
            g_variableNoInstance = true;
            return kVariableUnknownObject;
        }
        const char* name = Instance_ObjectName(first->m_objectIndex);
        return name ? name : kVariableUnknownObject;
    }
    if (target >= 0 && target < kTargetInstanceBase) {
        const char* name = Instance_ObjectName(target);
        return name ? name : kVariableUnknownObject;
    }
    if (target >= kTargetInstanceBase) {
        CInstance* instance = Instance_FindById(target);
        if (instance && !(instance->m_instanceFlags & kInstanceFlagDestroyed)) {
            const char* name = Instance_ObjectName(instance->m_objectIndex);
            if (name) return name;
        }
    }
    return kVariableUnknownObject;
}

// Returns a bare table position, without the 100000 base, and adds the name if it is new. The
// globals table serves only the globals object with the collector off; otherwise names go to the
// instance table. A null name shares the entry of the empty one.
int32_t Variable_GetIdForObject(ZVObjectBase* object, const char* name)
{
    if (!name) name = "";
    TVariableTables& t = Variable_Tables();
    if (object && object == g_globalObject && !GC_IsEnabled()) {
        const int32_t i = t.globals.Find(name);
        return i >= 0 ? i : t.globals.Add(name);
    }
    CHashMap<const char*, int32_t>& map = Variable_InstanceMap();
    if (int32_t* found = map.Find(name)) return *found;
    const int32_t at = t.instances.Add(name);
    // The key must be the table's own copy, because the caller's string may not outlive the call.
    map.Insert(t.instances.names[size_t(at)], at);
    return at;
}

// Chooses the table by the same test as Variable_GetIdForObject, and the two must stay in step or
// names added there would not be found here. It adds nothing and gives -1 for an unknown name.
int32_t Variable_FindIdForObject(ZVObjectBase* object, const char* name)
{
    if (!name) return -1;
    if (object && object == g_globalObject && !GC_IsEnabled()) return Variable_Tables().globals.Find(name);
    const int32_t* found = Variable_InstanceMap().Find(name);
    return found ? *found : -1;
}

int32_t Variable_FindOrAddGlobalName(const char* name)
{
    if (!name) return -1;
    // Built-in names win, so they never take a place in the table. Otherwise the third new name,
    // for example, gets position 2 and id 100002.
    const int32_t builtin = Variable_BuiltIn_Find(name);
    if (builtin >= 0) return builtin;
    TVariableNames& simple = Variable_Tables().simpleGlobals;
    int32_t i = simple.Find(name);
    if (i < 0) i = simple.Add(name);
    return kVariableUserBase + i;
}

int32_t Variable_FindOrAddId(const char* name, int32_t scope, int32_t index)
{
    if (!name) return -1;
    TVariableTables& t = Variable_Tables();
    // This scope is a pure lookup that ignores index: globals first, then instance names, then
    // built-ins. The other scopes go the opposite way and tie the name to the position given.
    if (scope == kScopeGlobalOrInstance) {
        int32_t i = t.globals.Find(name);
        if (i >= 0) return kVariableUserBase + i;
        if (const int32_t* found = Variable_InstanceMap().Find(name)) return kVariableUserBase + *found;
        return Variable_BuiltIn_Find(name);
    }
    // Mended: a position from the file is checked before the tables grow to it.
    if ((scope == kScopeGlobal || scope == kScopeInstance) && (index < 0 || index > kVariableMaxNameIndex))
        return -1;
    if (scope == kScopeGlobal) {
        t.globals.StoreAt(index, name);
        return kVariableUserBase + index;
    }
    if (scope == kScopeInstance) {
        // Names are stored only within the size reserved by Variable_InitNameTables, whereas the
        // globals table above grows as needed. The id is returned either way.
        if (size_t(index) < t.instances.names.size()) {
            char* copy = t.instances.StoreAt(index, name);
            CHashMap<const char*, int32_t>& map = Variable_InstanceMap();
            if (!map.Find(copy)) map.Insert(copy, index);
        }
        return kVariableUserBase + index;
    }
    // Other scopes store no name here; the position is only turned into an id, so 4 gives 100004.
    return kVariableUserBase + index;
}

const char* Variable_GetName(const char* codeName, int32_t scope, int32_t id)
{
    if (id < kVariableUserBase) return Variable_BuiltIn_GetName(id);
    const int32_t i = id - kVariableUserBase;
    TVariableTables& t = Variable_Tables();
    // Without the new formats there is a single list of names, so scope and codeName play no part.
    if (!g_loader.newFormats) {
        const char* name = i < t.simpleGlobals.used ? t.simpleGlobals.At(i) : nullptr;
        return name ? name : kVariableUnknown;
    }
    // A hole below the used count comes back as null, not as the placeholder, so callers must test
    // for null as Variable_GetGlobal does.
    if (scope == kScopeGlobal) return i < t.globals.used ? t.globals.At(i) : kVariableUnknown;
    if (scope == kScopeLocal || scope == -12) {
        if (const char* local = Variable_CodeLocal(codeName, i)) return local;
        // With the collector on, a code name that has no match is tried once more with the script
        // prefix in front.
        if (GC_IsEnabled() && codeName) {
            const std::string script = std::string("qbs_Script_") + codeName;
            if (const char* local = Variable_CodeLocal(script.c_str(), i)) return local;
        }
        return kVariableUnknown;
    }
    if (scope == kScopeInstance || scope == -9 || scope == -11 || scope > kVariableUserBase) {
        if (i < t.instances.used && t.instances.At(i)) return t.instances.At(i);
        // The map goes from name to position, so finding a name by position means walking it until
        // the value matches.
        CHashMap<const char*, int32_t>& map = Variable_InstanceMap();
        int32_t cursor = 0;
        const char* key = nullptr;
        int32_t value = 0;
        while (map.Next(&cursor, &key, &value))
            if (value == i) return key;
    }
    return kVariableUnknown;
}

std::vector<std::pair<int32_t, const char*>> Variable_ListNames(int32_t scope)
{
    std::vector<std::pair<int32_t, const char*>> out;
    TVariableTables& t = Variable_Tables();
    const TVariableNames& names = scope == kScopeGlobal ? t.globals : t.instances;
    // Marks the positions already taken from the table, so the map adds only those the table has
    // no name for.
    std::vector<bool> listed;
    for (int32_t i = 0; i < names.used && size_t(i) < names.names.size(); ++i) {
        if (!names.names[size_t(i)]) continue;
        out.emplace_back(i, names.names[size_t(i)]);
        if (listed.size() <= size_t(i)) listed.resize(size_t(i) + 1, false);
        listed[size_t(i)] = true;
    }
    // Reads the pointer directly, so listing does not create an empty map.
    if (scope != kScopeGlobal && t.instanceMap) {
        int32_t cursor = 0, value = 0;
        const char* key = nullptr;
        while (t.instanceMap->Next(&cursor, &key, &value))
            if (value >= 0 && (size_t(value) >= listed.size() || !listed[size_t(value)]))
                out.emplace_back(value, key);
        // The map yields its entries in no useful order, so the merged list is sorted to restore
        // index order.
        std::sort(out.begin(), out.end());
    }
    return out;
}

int32_t Variable_CodeLocalsCount()
{
    return int32_t(Variable_Tables().codeLocals.size());
}

// An index out of range gives null and an empty list. The strings belong to the table and last
// until the code locals are loaded again or freed.
const char* Variable_CodeLocalsAt(int32_t i, std::vector<const char*>& locals)
{
    locals.clear();
    const std::vector<TCodeLocals>& all = Variable_Tables().codeLocals;
    if (i < 0 || size_t(i) >= all.size()) return nullptr;
    for (const char* l : all[size_t(i)].locals) locals.push_back(l);
    return all[size_t(i)].name;
}

// Gives the bare table position; Variable_FindIdByScope adds the 100000 base.
int32_t Variable_FindInstanceVarId(const char* name)
{
    if (!name) return -1;
    const int32_t* found = Variable_InstanceMap().Find(name);
    return found ? *found : -1;
}

// Kind 0 searches globals, 1 instance names, 2 the locals of stoppedCode, and 3 tries instance,
// global and local in that order; built-ins come first for every kind. Ids of different scopes
// overlap: 100003 can be global, instance or local slot 3, so the result means little without its
// scope.
int32_t Variable_FindIdByScope(const char* name, int kind, const char* stoppedCode)
{
    if (!name) return -1;
    const int32_t builtin = Variable_BuiltIn_Find(name);
    if (builtin >= 0) return builtin;
    if (kind == 1 || kind == 3) {
        const int32_t i = Variable_FindInstanceVarId(name);
        if (i >= 0) return kVariableUserBase + i;
    }
    if (kind == 0 || kind == 3) {
        const int32_t i = Variable_Tables().globals.Find(name);
        if (i >= 0) return kVariableUserBase + i;
    }
    if ((kind == 2 || kind == 3) && stoppedCode) {
        for (const TCodeLocals& c : Variable_Tables().codeLocals) {
            if (!c.name || std::strcmp(c.name, stoppedCode) != 0) continue;
            for (size_t j = 0; j < c.locals.size(); ++j)
                if (c.locals[j] && std::strcmp(c.locals[j], name) == 0) return kVariableUserBase + int32_t(j);
        }
    }
    return -1;
}

void Variable_InitNameTables(int32_t globalCount, int32_t instanceCount)
{
    TVariableTables& t = Variable_Tables();
    t.globals.Clear();
    t.instances.Clear();
    // Reserves null entries between 8 and the position limit: a count of 3 gives 8, 5000 gives
    // 5000, and 2000000 gives 1048576. The used count stays 0 until names are stored.
    t.globals.names.assign(size_t(std::max(8, std::min(globalCount, kVariableMaxNameIndex))), nullptr);
    t.instances.names.assign(size_t(std::max(8, std::min(instanceCount, kVariableMaxNameIndex))), nullptr);
    delete t.instanceMap;
    t.instanceMap = new CHashMap<const char*, int32_t>(128);
    // Kept apart from the reserved size: it is not capped or raised to 8, only kept from going
    // negative.
    t.instanceCount = std::max(0, instanceCount);
}

int32_t Variable_InstanceVariableCount()
{
    return Variable_Tables().instanceCount;
}

bool Variable_LoadCodeLocals(const uint8_t* image, size_t imageSize, size_t at, std::string& why)
{
    // The old table goes first, so a failed load leaves no code locals rather than the previous
    // ones.
    Variable_FreeCodeLocals();
    CByteReader in(image, imageSize);
    uint32_t count = 0;
    if (!in.Seek(at) || !in.ReadU32(count)) {
        why = "code locals: the block lies outside the file";
        return false;
    }
    // An entry takes at least 8 bytes, its name offset and local count, so 80 bytes left allow at
    // most 10 entries. Dividing the remainder avoids the overflow that multiplying the count could
    // cause.
    if (count > in.Remaining() / 8) {
        why = "code locals: the entry count runs past the end of the file";
        return false;
    }
    std::vector<TCodeLocals>& table = Variable_Tables().codeLocals;
    for (uint32_t e = 0; e < count; ++e) {
        uint32_t nameOffset = 0, locals = 0;
        const char* name = nullptr;
        // The order matters: the remaining size is compared only after both numbers are read, and
        // at 4 bytes per local name offset.
        if (!in.ReadU32(nameOffset) || !in.ReadU32(locals) || locals > in.Remaining() / 4 ||
            !VariableLocals_ReadName(image, imageSize, nameOffset, &name)) {
            why = "code locals: entry " + std::to_string(e) + " does not fit the file";
            Variable_FreeCodeLocals();
            return false;
        }
        // The entry joins the table before its locals are read, so that on a failure
        // Variable_FreeCodeLocals also frees this half-filled one.
        table.push_back({VM_StrDup(name), {}});
        for (uint32_t l = 0; l < locals; ++l) {
            uint32_t localOffset = 0;
            const char* local = nullptr;
            if (!in.ReadU32(localOffset) || !VariableLocals_ReadName(image, imageSize, localOffset, &local)) {
                why = "code locals: a local name of entry " + std::to_string(e) + " lies outside the file";
                Variable_FreeCodeLocals();
                return false;
            }
            table.back().locals.push_back(VM_StrDup(local));
        }
    }
    return true;
}

void Variable_FreeNameTables()
{
    TVariableTables& t = Variable_Tables();
    t.globals.Clear();
    t.instances.Clear();
    t.simpleGlobals.Clear();
    delete t.instanceMap;
    // Set to null so that Variable_InstanceMap makes a fresh map if names are used again, and a
    // second call here deletes nothing twice.
    t.instanceMap = nullptr;
    Variable_FreeCodeLocals();
    t.flags.clear();
    t.instanceCount = 0;
}
