/*
 * Implements script arrays on top of ordinary objects. An array keeps its elements in a separate
 * store object held in its slot 1, and the store's m_slotCount is the array's length. Property
 * reads and definitions arrive through the two hooks that JS_NewArray installs; names that parse
 * as an index go to the store, other names go to the ordinary object code. Inside the store, low
 * indices live in a growable slot block and the rest in a map, so length, capacity and map must be
 * changed together. The sort comparison helpers at the end are separate: JS_SortComparatorInit has
 * to run before JS_SortCompareResolved.
 */
#include "Files/javascript/Javascript.h"

#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_GC.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
// Elements below this index live in the dense slot array; an element or a length past it is
// kept sparse (in the store's map, keyed by the index's bits), so that a script asking for a
// length of 4e9 does not allocate 64 GiB.
constexpr uint32_t kJSArray_DenseMax = 1u << 22;
// The largest length, and so not itself an index: the highest element is 4294967294, which keeps
// index + 1 within 32 bits.
constexpr uint32_t kJSArray_MaxLength = 0xFFFFFFFFu;

// Shared answer for reads that find no element. It is returned by address, so callers tell a
// missing element by its unset kind and must not release or change it.
const RValue kJSArray_Absent = {{0}, 0, VALUE_UNSET};

// Overwrites v without releasing it. Whatever v owned must already have been freed or moved
// elsewhere.
void JSArray_SetKind(RValue* v, uint32_t kind)
{
    v->m_i64 = 0;
    v->m_flags = 0;
    v->m_kind = kind;
}

// Moves the slot array to count elements; the new slots get kind fresh.
void JSArray_Reallocate(ZVObjectBase* store, uint32_t count, uint32_t fresh)
{
    // A store without a block counts as empty, whatever its capacity field says.
    const uint32_t old = store->m_slots ? store->m_slotCapacity : 0;
    auto* grown =
        static_cast<RValue*>(MemoryManager::Alloc(sizeof(RValue) * count, __FILE__, __LINE__, false));
    // The values are moved as raw bytes and the old block is freed without releasing them, so no
    // reference count changes. Both callers pass a count above the old capacity; a smaller one
    // would lose the values past it unreleased.
    if (old) std::memcpy(static_cast<void*>(grown), store->m_slots, sizeof(RValue) * std::min(old, count));
    // An array value may record the address of the slot that owns it, and that address has just
    // changed. The test needs the old slot addresses, so it runs before m_slots is replaced;
    // arrays owned by some other slot are left alone.
    for (uint32_t i = 0; i < std::min(old, count); ++i) {
        RValue& v = grown[i];
        if (v.Kind() == VALUE_ARRAY && v.m_arr && v.m_arr->m_owner == &store->m_slots[i])
            v.m_arr->m_owner = &v;
    }
    for (uint32_t i = old; i < count; ++i) JSArray_SetKind(&grown[i], fresh);
    MemoryManager::Free(store->m_slots);
    store->m_slots = grown;
    store->m_slotCapacity = count;
}

// The key is the index reinterpreted as signed, so index 4294967294 is stored under key -2.
RValue* JSArray_SparseSlot(ZVObjectBase* store, uint32_t index, bool create)
{
    // A plain lookup must leave the store unchanged, so a missing map or node gives null instead
    // of being created.
    if (!create) {
        if (!store->m_variables) return nullptr;
        RValue** node = store->m_variables->Find(int32_t(index));
        return node ? *node : nullptr;
    }
    RValue* node = store->ZVObjectBase::GetMapSlot(int32_t(index));
    return node;
}

// Empties the elements at from and above in both the slots and the map. Length and capacity are
// left for the caller to adjust.
void JSArray_ReleaseFrom(ZVObjectBase* store, uint32_t from)
{
    for (uint32_t i = from; store->m_slots && i < store->m_slotCapacity; ++i) {
        RValue_Free(&store->m_slots[i]);
        JSArray_SetKind(&store->m_slots[i], VALUE_UNSET);
    }
    if (store->m_variables) {
        int32_t cursor = 0;
        int32_t key = 0;
        RValue* node = nullptr;
        // Nodes are emptied but stay in the map, so it is not restructured during the walk; a
        // later read finds an unset value, the same as a missing element.
        while (store->m_variables->Next(&cursor, &key, &node)) {
            // The cast back to unsigned restores index order: key -2 is index 4294967294 and must
            // count as high, not as below zero.
            if (uint32_t(key) >= from) {
                RValue_Free(node);
                JSArray_SetKind(node, VALUE_UNSET);
            }
        }
    }
}

bool JSArray_IsArray(const ZVObjectBase* o)
{
    return o && o->m_className && std::strcmp(o->m_className, "Array") == 0;
}
}  // namespace

// capacity only reserves room, up to the dense limit. The length starts at 0 whatever was
// reserved.
ZVObjectBase* JS_NewElementStore(uint32_t capacity, uint32_t freshKind)
{
    capacity = std::min(capacity, kJSArray_DenseMax);
    ZVObjectBase* store = ZVObjectBase_Alloc(int32_t(capacity), freshKind, true);
    store->m_slotCount = 0;
    store->m_className = "[[ElementStore]]";
    store->m_prototype = nullptr;
    return store;
}

// Gives null if the object has fewer than two slots or slot 1 holds no object, so it can be asked
// of objects that JS_NewArray did not build.
ZVObjectBase* JS_ElementStore(ZVObjectBase* object)
{
    if (!object || !object->m_slots || object->m_slotCapacity < 2) return nullptr;
    const RValue& v = object->m_slots[1];
    return v.Kind() == VALUE_OBJECT ? v.m_obj : nullptr;
}

// The field is signed but carries the length's 32 bits: a length of 4294967295 is held as -1.
// Reading it without this cast would break comparisons above 2147483647.
uint32_t JS_StoreLength(const ZVObjectBase* store)
{
    return uint32_t(store->m_slotCount);
}

const RValue* JS_StoreElementSlow(const ZVObjectBase* store, uint32_t i)
{
    // Length decides first. With capacity 10 and length 3, index 5 is absent although its slot
    // exists.
    if (i >= JS_StoreLength(store)) return &kJSArray_Absent;
    if (store->m_slots && i < store->m_slotCapacity) return &store->m_slots[i];
    if (RValue* v = JSArray_SparseSlot(const_cast<ZVObjectBase*>(store), i, false)) return v;
    return &kJSArray_Absent;
}

bool JS_ArraySetElementSlow(ZVObjectBase* store, uint32_t i, const RValue* value)
{
    // Dropped silently and still reported as true.
    if (i >= kJSArray_MaxLength) return true;  // not an element index
    const uint32_t capacity = store->m_slots ? store->m_slotCapacity : 0;
    // A value that is one of this store's own slots would move when the slots grow: hold a copy.
    RValue held;
    // Starts unset, so the RValue_Free at the end has nothing to release when no copy was taken.
    RValue_InitUnset(&held);
    if (capacity && value >= store->m_slots && value < store->m_slots + capacity) {
        RValue::Assign(&held, value);
        held.m_flags = value->m_flags;
        value = &held;
    }
    if (i >= capacity && i < kJSArray_DenseMax) {
        // Grows by half or to the index, whichever is larger: from capacity 100, index 100 gives
        // 150 slots and index 500 gives 501. The sums are 64-bit so they cannot wrap before the
        // cap is applied.
        const uint64_t want = std::max<uint64_t>(uint64_t(i) + 1, uint64_t(capacity) * 3 / 2);
        JSArray_Reallocate(store, uint32_t(std::min<uint64_t>(want, kJSArray_DenseMax)), VALUE_UNSET);
    }
    const uint32_t length = JS_StoreLength(store);
    if (i >= length) {
        // Writing past the end turns the skipped unset slots into undefined: with length 2, a
        // write at 5 fills slots 2 to 4 and makes the length 6. Unset slots below the old length
        // stay as they are.
        const uint32_t denseEnd = std::min(i, store->m_slotCapacity);
        for (uint32_t k = length; k < denseEnd; ++k)
            if (store->m_slots[k].Kind() == VALUE_UNSET) JSArray_SetKind(&store->m_slots[k], VALUE_UNDEFINED);
        store->m_slotCount = int32_t(i + 1);
    }
    RValue* slot = i < store->m_slotCapacity ? &store->m_slots[i] : JSArray_SparseSlot(store, i, true);
    CContextScope scope(store);
    RValue::Assign(slot, value);
    // The flags travel with the value because JS_Array_DefineOwnProperty later looks for
    // kJSWritable in the stored element.
    slot->m_flags = value->m_flags;
    RValue_Free(&held);
    return true;
}

void JS_StoreSetLength(ZVObjectBase* store, uint32_t n)
{
    const uint32_t c = store->m_slots ? store->m_slotCapacity : 0;
    if (n < c) {
        // Must come before the capacity is lowered, since the release loop stops at m_slotCapacity
        // and would miss the slots being cut off.
        JSArray_ReleaseFrom(store, n);
        store->m_slotCapacity = n;  // the block stays; the slots past n are absent
    } else {
        JSArray_ReleaseFrom(store, n);
        // Growing from capacity 4 to length 10 makes slots 4 to 9 undefined. Past the dense limit
        // only the length changes, and the new elements read as absent.
        if (n > c && n <= kJSArray_DenseMax) JSArray_Reallocate(store, n, VALUE_UNDEFINED);
    }
    store->m_slotCount = int32_t(n);
}

// Builds an array of length 0; capacity is only a reservation. Slot 0 gets a holder object whose
// constructor property points back at the array, and slot 1 gets the store that JS_ElementStore
// looks for.
void JS_NewArray(RValue* result, uint32_t capacity)
{
    ZVObjectBase* a = JS_NewOrdinaryObject();
    a->m_prototype = g_JSArrayPrototype;
    a->m_className = "Array";
    a->m_getOwnProperty = JS_Array_GetOwnProperty;
    a->m_defineOwnProperty = JS_Array_DefineOwnProperty;
    // The prototype pointer was assigned directly, so the collector has to be told about the new
    // reference.
    GC_WriteBarrier(a, g_JSArrayPrototype);
    JS_SetNamedObject(a, "length", JS_ArrayLengthAccessor(), kJSWritable | kJSConfigurable);
    ZVObjectBase* holder = JS_NewOrdinaryObject();
    JS_SetNamedObject(holder, "constructor", a, kJSWritable | kJSConfigurable);
    JS_SetSlotObject(a, 0, holder, VALUE_OBJECT, 0);
    JS_SetSlotObject(a, 1, JS_NewElementStore(capacity, VALUE_UNSET), VALUE_OBJECT, 0);
    JS_MakeObjectValue(result, a);
}

// An index name is answered by the store alone; a missing element gives an unset value without
// falling back to the ordinary lookup.
void JS_Array_GetOwnProperty(ZVObjectBase* object, RValue* out, const char* name)
{
    uint32_t index = 0;
    if (JS_ParseIndex(name ? name : "", true, &index)) {
        ZVObjectBase* store = JS_ElementStore(object);
        if (store) {
            RValue::InitCopy(out, JS_StoreElement(store, index));
            return;
        }
        JSArray_SetKind(out, VALUE_UNSET);
        return;
    }
    JS_OrdinaryGetOwnProperty(object, out, name);
}

int JS_Array_DefineOwnProperty(ZVObjectBase* object, const char* name, const RValue* descriptor,
                               bool throwFlag)
{
    uint32_t index = 0;
    if (JS_ParseIndex(name ? name : "", true, &index)) {
        // A frozen, sealed or non-extensible array takes no new element and no write to a
        // frozen one.
        if (!object->IsExtensible()) {
            // On a non-extensible array the write passes only if the element already exists and
            // carries kJSWritable. An array with no store is treated as having no such element.
            ZVObjectBase* store = JS_ElementStore(object);
            const RValue* old = store ? JS_StoreElement(store, index) : nullptr;
            if (!old || old->Kind() == VALUE_UNSET || !(old->m_flags & kJSWritable)) {
                if (!throwFlag) return kJSRejected;
                JS_ThrowTypeError("NoMessage");
                return kJSRejectedThrow;
            }
        }
        RValue self, key;
        JS_MakeObjectValue(&self, object);
        // Any 32-bit index is exact as a double, so ArrayElementPut recovers the same number.
        key.m_real = double(index);
        key.m_flags = 0;
        key.m_kind = VALUE_REAL;
        ArrayElementPut(&self, &key, descriptor);
        return kJSAccepted;
    }
    return JS_OrdinaryDefineOwnProperty(object, name, descriptor, throwFlag);
}

int JS_Array_PutByName(ZVObjectBase* object, const RValue* value, const char* name)
{
    // With throwFlag false, a refused write is reported by the return value and raises no
    // TypeError.
    return JS_DefineOwnProperty(object, name, value, false);
}

void ArrayElementPut(const RValue* x, const RValue* key, const RValue* value)
{
    if (x->Kind() != VALUE_OBJECT || !JSArray_IsArray(x->m_obj)) return;
    double d = 0;
    switch (key->Kind()) {
        case VALUE_REAL:
            d = key->m_real;
            break;
        case VALUE_INT32:
            d = key->m_i32;
            break;
        case VALUE_INT64:
            d = double(key->m_i64);
            break;
        default:
            return;  // other keys are not element writes
    }
    // Written as !(d >= 0) so that NaN is refused too. Also refused are -1, 1.5, infinity and
    // 4294967295; what remains converts to uint32_t exactly.
    if (!(d >= 0) || d != std::floor(d) || d >= double(kJSArray_MaxLength)) return;
    if (ZVObjectBase* store = JS_ElementStore(x->m_obj)) JS_ArraySetElement(store, uint32_t(d), value);
}

void JS_ArrayLengthGet(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    RValue_Free(&result);
    // Set to 0 first, which is then the answer for a receiver that is not an array.
    result.m_real = 0;
    result.m_flags = 0;
    result.m_kind = VALUE_REAL;
    auto* o = reinterpret_cast<ZVObjectBase*>(self);
    if (!JSArray_IsArray(o)) return;
    if (ZVObjectBase* store = JS_ElementStore(o)) result.m_real = double(JS_StoreLength(store));
}

void JS_ArrayLengthSet(RValue&, CInstance* self, CInstance*, int argc, RValue* args)
{
    // A missing argument or a receiver that is not an array leaves everything unchanged.
    if (argc < 1 || !args) return;
    const uint32_t n = Arg_GetUInt32(args, 0);
    auto* o = reinterpret_cast<ZVObjectBase*>(self);
    if (!JSArray_IsArray(o)) return;
    if (ZVObjectBase* store = JS_ElementStore(o)) JS_StoreSetLength(store, n);
}

// A single number is taken as the length; anything else becomes the elements. So 3 gives length 3
// with no elements, while "3" gives one element.
void JS_ArrayConstruct(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc != 1) {
        const uint32_t c = uint32_t(std::max(argc, 0));
        RValue_Free(&result);
        JS_NewArray(&result, c);
        ZVObjectBase* store = JS_ElementStore(result.m_obj);
        // The last argument goes in first, so the length reaches its final value with the first
        // write.
        for (int i = argc - 1; i >= 0; --i) JS_ArraySetElement(store, uint32_t(i), &args[i]);
        return;
    }
    const uint32_t k = args[0].Kind();
    if (k == VALUE_REAL || k == VALUE_INT32 || k == VALUE_INT64) {
        const double d = k == VALUE_REAL    ? args[0].m_real
                         : k == VALUE_INT32 ? args[0].m_i32
                                            : double(args[0].m_i64);
        // The negated form catches NaN along with -1 and 1.5; 4294967295 is still accepted. After
        // the throw, result is left as it came.
        if (!(d >= 0 && d <= 4294967295.0 && d == std::floor(d))) {
            JS_ThrowRangeError("NoMessage");
            return;
        }
        const uint32_t n = uint32_t(d);
        RValue_Free(&result);
        // Up to 65536 slots are reserved at once. A length of 70000 reserves none and leaves
        // growth to the first write.
        JS_NewArray(&result, n <= 65536 ? n : 0);
        // The length is set directly because JS_StoreSetLength could fill new slots with
        // undefined, and these elements have to stay absent.
        JS_ElementStore(result.m_obj)->m_slotCount = int32_t(n);
        return;
    }
    RValue_Free(&result);
    JS_NewArray(&result, 1);
    JS_ArraySetElement(JS_ElementStore(result.m_obj), 0, &args[0]);
}

void Array_isArray(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    RValue_Free(&result);
    const bool is = argc > 0 && args[0].Kind() == VALUE_OBJECT && JSArray_IsArray(args[0].m_obj);
    result.m_real = is ? 1.0 : 0.0;
    result.m_flags = 0;
    result.m_kind = VALUE_BOOL;
}

// Compares as text, so 10 sorts before 9, and puts undefined last without converting it. Besides
// -1, 0 and 1 it returns -5 for a failed conversion and -4 for a pending exception.
int JS_SortCompareDefault(const RValue* x, const RValue* y)
{
    if (x->Kind() == VALUE_UNDEFINED) return 1;
    if (y->Kind() == VALUE_UNDEFINED) return -1;
    RValue a, b;
    int status = JS_ToString(&a, x);
    if (status == kJSDone) {
        status = JS_ToString(&b, y);
        // The early returns below release nothing, so the first text has to go here when only the
        // second conversion stops.
        if (status != kJSDone) RValue_Free(&a);
    }
    if (status == kJSFailed) return -5;
    if (status == kJSPending) return -4;
    const char* ta = RValue_GetStringPtr(&a);
    const char* tb = RValue_GetStringPtr(&b);
    const int c = std::strcmp(ta ? ta : "", tb ? tb : "");
    RValue_Free(&a);
    RValue_Free(&b);
    // strcmp may return any negative number, so the sign is reduced to -1 to keep it apart from -4
    // and -5.
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

namespace {
// Values that own nothing are passed as they are; the others as counted copies.
inline bool JSArray_SortPlain(const RValue* v)
{
    return !v->OwnsResource() && v->Kind() != VALUE_OBJECT;
}
}  // namespace

// Does the checks on the function once, so that they are not repeated for each pair. Only the
// pointer to value is kept, so value must outlive the comparator.
void JS_SortComparatorInit(TJSSortComparator* comparator, const RValue* value)
{
    comparator->value = value;
    comparator->native = nullptr;
    comparator->callable = value->Kind() == VALUE_OBJECT && JS_IsFunctionObject(value->m_obj);
    if (!comparator->callable) return;
    const auto* f = static_cast<const CScriptRef*>(value->m_obj);
    // Bound functions, scripts and functions with no routine keep the full call.
    if (f->m_boundSelf.Kind() == VALUE_OBJECT || f->m_code || f->m_script) return;
    comparator->native = f->m_native;
}

// Returns -1, 0 or 1, or -4 for a pending exception and -5 if the value cannot be called. The
// arguments are built in the comparator's own args, which each call overwrites.
int JS_SortCompareResolved(TJSSortComparator* comparator, const RValue* x, const RValue* y)
{
    const RValue* value = comparator->value;
    if (!comparator->callable) return -5;
    // Decided once, before the call, so that the counted copies made here are exactly the ones
    // released after it.
    const bool plainX = JSArray_SortPlain(x), plainY = JSArray_SortPlain(y);
    RValue* args = comparator->args;
    if (plainX)
        args[0] = *x;
    else
        RValue::InitCopy(&args[0], x);
    if (plainY)
        args[1] = *y;
    else
        RValue::InitCopy(&args[1], y);
    RValue r;
    r.m_i64 = 0;
    r.m_flags = 0;
    r.m_kind = VALUE_UNSET;
    int status;
    if (comparator->native) {
        // The self of a comparator call is null: nothing to resolve.
        if (!comparator->contextHeld) ContextStack_Push(nullptr);
        comparator->native(r, nullptr, nullptr, 2, args);
        if (!comparator->contextHeld) ContextStack_Pop();
        // A native routine returns no status, so an exception it raised shows only in the
        // unwinding state.
        status = JS_IsUnwinding() ? kJSPending : kJSDone;
    } else {
        status = JS_CallFunction(nullptr, &r, value->m_obj, 2, args);
    }
    if (!plainX) RValue_Free(&args[0]);
    if (!plainY) RValue_Free(&args[1]);
    if (status == kJSPending) {
        RValue_Free(&r);
        return -4;
    }
    // Kept on purpose: the result is truncated toward zero, so 0.5 compares as equal.
    double d = r.Kind() == VALUE_INT32 ? r.m_i32 : r.Kind() == VALUE_INT64 ? double(r.m_i64) : r.m_real;
    if (!JSArray_SortPlain(&r)) RValue_Free(&r);
    // Keeps the cast below defined. NaN fails both comparisons and, like numbers outside the
    // 32-bit range, becomes 0, which means equal.
    if (!(d > -2147483649.0 && d < 2147483648.0)) d = 0;
    const int32_t t = int32_t(d);
    return t < 0 ? -1 : t > 0 ? 1 : 0;
}

// Resolves the function anew for one comparison; a loop over many pairs should keep a resolved
// comparator instead.
int JS_SortCompareWith(const RValue* comparator, const RValue* x, const RValue* y)
{
    TJSSortComparator resolved;
    JS_SortComparatorInit(&resolved, comparator);
    return JS_SortCompareResolved(&resolved, x, y);
}
