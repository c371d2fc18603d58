/*
 * Gives script objects their property behaviour: reading, assigning, defining and deleting by
 * name. A property and its descriptor share one form, an RValue whose m_flags hold the attributes
 * and whose kind tells data, an accessor pair or, with VALUE_UNSET, no property. Get-own, define
 * and delete go through hooks looked up along the prototype chain, with the ordinary versions as
 * fallback. An assignment that misses the fast path of JS_Put asks JS_CanPut first, then runs a
 * setter or ends in a define or an element store. Values read out are copies that the caller must
 * release, usually through a CValueHolder.
 */
#include "Files/javascript/Javascript.h"

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_GC.h"
#include "Files/Code/Code_Variable.h"
#include "Platform/MemoryManager.h"

#include <cmath>
#include <cstring>

namespace {
// Prototype chains are walked at most this far: a chain made circular by a script ends there
// instead of hanging the game.
constexpr int kJSObject_MaxChain = 100000;

// VALUE_UNSET means "no such property", which is distinct from a property holding VALUE_UNDEFINED.
// Whatever out held is overwritten without being released, so a live value has to be freed first,
// as JS_OrdinaryDeleteProperty does.
void JSObject_SetUnset(RValue* out)
{
    out->m_i64 = 0;
    out->m_flags = 0;
    out->m_kind = VALUE_UNSET;
}

// The nearest hook on the chain wins, so an object without its own hook behaves like its
// prototype. Unlike the define and delete lookups, this one can return null, and JS_GetOwnProperty
// supplies the fallback.
TGetOwnPropertyFn JSObject_FindGetOwn(ZVObjectBase* object)
{
    int n = 0;
    for (ZVObjectBase* o = object; o && n < kJSObject_MaxChain; o = o->m_prototype, ++n)
        if (o->m_getOwnProperty) return o->m_getOwnProperty;
    return nullptr;
}

TDefineOwnPropertyFn JSObject_FindDefine(ZVObjectBase* object)
{
    int n = 0;
    for (ZVObjectBase* o = object; o && n < kJSObject_MaxChain; o = o->m_prototype, ++n)
        if (o->m_defineOwnProperty) return o->m_defineOwnProperty;
    return JS_OrdinaryDefineOwnProperty;
}

TDeletePropertyFn JSObject_FindDelete(ZVObjectBase* object)
{
    int n = 0;
    for (ZVObjectBase* o = object; o && n < kJSObject_MaxChain; o = o->m_prototype, ++n)
        if (o->m_deleteProperty) return o->m_deleteProperty;
    return JS_OrdinaryDeleteProperty;
}

bool JSObject_IsNumberKind(uint32_t k)
{
    return k == VALUE_REAL || k == VALUE_INT32 || k == VALUE_INT64;
}

// A copy of value with its flags replaced; strings and arrays take a reference.
void JSObject_StoreCopy(ZVObjectBase* object, RValue* slot, const RValue* value, uint32_t flags)
{
    const uint32_t k = value->Kind();
    // A bitwise copy is enough only when neither the old nor the new value owns a resource.
    // Objects and accessors also take the slower way through RValue::Assign, with the containing
    // object set as context.
    if (!slot->OwnsResource() && !value->OwnsResource() && k != VALUE_OBJECT && k != VALUE_ACCESSOR) {
        *slot = *value;
        // Written after the copy, which has just brought in the flags of value.
        slot->m_flags = flags;
        return;
    }
    CContextScope scope(object);
    RValue::Assign(slot, value);
    slot->m_flags = flags;
}

// Half 0 is the getter and half 1 the setter. The value passed in must already be known to be an
// accessor pair, since its m_obj is followed unchecked; a pair whose slots were not allocated has
// no halves.
bool JSObject_HalfPresent(const RValue* pairValue, uint32_t i)
{
    ZVObjectBase* pair = pairValue->m_obj;
    if (!pair->m_slots || i >= pair->m_slotCapacity) return false;
    const RValue& half = pair->m_slots[i];
    return half.Kind() != VALUE_UNSET && half.Kind() != VALUE_UNDEFINED && half.m_obj != nullptr;
}

// Redefining a configurable accessor with another accessor descriptor: the halves the new
// descriptor gives replace the old ones, the others stay (Mended: this used to end the game).
void JSObject_MergeAccessor(ZVObjectBase* object, RValue* slot, const RValue* descriptor, uint32_t flags)
{
    // A fresh pair is built because RValue copies share the pair object: anyone still holding the
    // old pair keeps both of its halves. With {get A, set B} in the slot and {set C} in the
    // descriptor, the result is {get A, set C}.
    ZVObjectBase* merged = ZVObjectBase_Alloc(2, VALUE_UNSET, true);
    merged->m_objectKind = OBJECT_KIND_ACCESSOR;
    for (uint32_t i = 0; i < 2; ++i) {
        const RValue* from = JSObject_HalfPresent(descriptor, i) ? &descriptor->m_obj->m_slots[i]
                             : JSObject_HalfPresent(slot, i)     ? &slot->m_obj->m_slots[i]
                                                                 : nullptr;
        if (from) {
            merged->m_slots[i] = *from;
            // The plain struct copy does not tell the collector about the new reference, so the
            // barrier has to.
            GC_WriteBarrier(merged, from->m_obj);
        }
    }
    RValue v;
    JS_MakeObjectValue(&v, merged);
    JSObject_StoreCopy(object, slot, &v, flags);
}
}  // namespace

// ---- slots and values ----

void JS_MakeObjectValue(RValue* out, ZVObjectBase* object)
{
    // The flags are cleared here, so a caller that wants attributes must set them after this call.
    // A null pointer becomes VALUE_NULL rather than an object value with nothing behind it.
    out->m_obj = object;
    out->m_flags = 0;
    out->m_kind = object ? VALUE_OBJECT : VALUE_NULL;
}

// Looks at the object alone, not its prototypes. Without create, an unknown name gives null and no
// variable is added. A slot that is returned may still be VALUE_UNSET after a deletion, so callers
// have to test its kind as well as the pointer.
RValue* JS_OwnNamedSlot(ZVObjectBase* object, const char* name, bool create)
{
    if (!object) return nullptr;
    if (!name) name = "";
    // A function's "prototype" is its first slot: get, put, define and delete by the name all
    // reach the object its constructions inherit from.
    if (object->m_objectKind == OBJECT_KIND_SCRIPTREF && std::strcmp(name, "prototype") == 0) {
        if (create) return JS_Slot(object, 0);
        return object->m_slots && object->m_slotCapacity > 0 ? &object->m_slots[0] : nullptr;
    }
    if (create) return object->ZVObjectBase::GetMapSlot(Variable_GetIdForObject(object, name));
    const int32_t id = Variable_FindIdForObject(object, name);
    if (id < 0 || !object->m_variables) return nullptr;
    RValue** node = object->m_variables->Find(id);
    return node ? *node : nullptr;
}

// Stores without asking the define hook or checking extensibility, writability or configurability.
// Use JS_DefineOwnProperty where those rules must hold.
void JS_SetNamed(ZVObjectBase* object, const char* name, const RValue* value, uint32_t flags)
{
    JSObject_StoreCopy(object, JS_OwnNamedSlot(object, name, true), value, flags);
}

void JS_SetNamedObject(ZVObjectBase* object, const char* name, ZVObjectBase* value, uint32_t flags)
{
    RValue v;
    JS_MakeObjectValue(&v, value);
    JS_SetNamed(object, name, &v, flags);
}

RValue* JS_Slot(ZVObjectBase* object, uint32_t i)
{
    // Slot storage is allocated on first use, and m_slotCapacity may already hold a wanted size by
    // then. With capacity 0 and i = 1, two slots are made; with capacity 4 and i = 1, four.
    if (!object->m_slots) {
        const uint32_t n = std::max(object->m_slotCapacity, i + 1);
        object->m_slots =
            static_cast<RValue*>(MemoryManager::Alloc(sizeof(RValue) * n, __FILE__, __LINE__, false));
        // All n slots are marked, not just slot i, because readers such as JSObject_HalfPresent
        // tell an empty slot by its kind.
        for (uint32_t k = 0; k < n; ++k) JSObject_SetUnset(&object->m_slots[k]);
        object->m_slotCapacity = n;
        return &object->m_slots[i];
    }
    return object->GetSlot(int32_t(i));
}

// The caller picks the kind, which lets JS_ToPropertyDescriptor store the halves of a pair as
// VALUE_ACCESSOR. The old content is released before it is overwritten.
void JS_SetSlotObject(ZVObjectBase* object, uint32_t i, ZVObjectBase* value, uint32_t kind, uint32_t flags)
{
    RValue* slot = JS_Slot(object, i);
    RValue_Free(slot);
    slot->m_obj = value;
    slot->m_kind = kind;
    slot->m_flags = flags;
    GC_WriteBarrier(object, value);
}

ZVObjectBase* JS_NewOrdinaryObject()
{
    ZVObjectBase* o = ZVObjectBase_Alloc();
    o->m_prototype = g_JSObjectPrototype;
    o->m_className = "Object";
    // Without this flag JS_OrdinaryDefineOwnProperty would reject each new property.
    o->m_flags = kObjectFlagExtensible;
    o->m_getOwnProperty = JS_OrdinaryGetOwnProperty;
    o->m_defineOwnProperty = JS_OrdinaryDefineOwnProperty;
    o->m_deleteProperty = JS_OrdinaryDeleteProperty;
    GC_WriteBarrier(o, g_JSObjectPrototype);
    return o;
}

// What counts is the kind of the object pointed to. The value itself may be VALUE_OBJECT, as
// JS_MakeObjectValue leaves it, or VALUE_ACCESSOR.
bool JS_IsAccessorPair(const RValue* v)
{
    const uint32_t k = v->Kind();
    return (k == VALUE_OBJECT || k == VALUE_ACCESSOR) && v->m_obj &&
           v->m_obj->m_objectKind == OBJECT_KIND_ACCESSOR;
}

bool JS_IsDataDescriptor(const RValue* v)
{
    return v->Kind() != VALUE_UNSET && !JS_IsAccessorPair(v);
}

bool JS_IsGenericDescriptor(const RValue* v)
{
    return v->Kind() == VALUE_UNSET;
}

// Kinds must match before values are compared, so 3 as VALUE_INT32 and 3.0 as VALUE_REAL are not
// the same. The define step relies on this to accept a repeated definition and to guard a
// read-only value.
bool JS_SameValue(const RValue* a, const RValue* b)
{
    const uint32_t ka = a->Kind(), kb = b->Kind();
    if (ka != kb || ka > VALUE_NULL) return false;
    if (JSObject_IsNumberKind(ka)) return a->Real() == b->Real();
    switch (ka) {
        case VALUE_STRING: {
            const char* x = RValue_GetStringPtr(a);
            const char* y = RValue_GetStringPtr(b);
            return std::strcmp(x ? x : "", y ? y : "") == 0;
        }
        case VALUE_UNDEFINED:
        case VALUE_NULL:
            return true;
        case VALUE_OBJECT:
            return a->m_obj == b->m_obj;
        default:
            return false;
    }
}

// ---- the ordinary hooks ----

void JS_OrdinaryGetOwnProperty(ZVObjectBase* object, RValue* out, const char* name)
{
    // Set first so that a missing slot reads as absent. When a slot exists, out receives a copy
    // that the caller has to release.
    JSObject_SetUnset(out);
    const RValue* slot = JS_OwnNamedSlot(object, name, false);
    if (slot) RValue::InitCopy(out, slot);
}

void JS_GetOwnProperty(ZVObjectBase* object, RValue* out, const char* name)
{
    // An engine object that never received hooks (an instance, a locals object) answers with
    // its own named variables, as an ordinary object does.
    TGetOwnPropertyFn fn = JSObject_FindGetOwn(object);
    (fn ? fn : JS_OrdinaryGetOwnProperty)(object, out, name);
}

// Asks each object on the chain through its own get hook and stops at the first answer other than
// VALUE_UNSET; a property holding undefined therefore hides one further up. An accessor pair is
// returned as it is, without running the getter, which is left to JS_Get.
uint32_t JS_GetProperty(ZVObjectBase* object, RValue* out, const char* name)
{
    int n = 0;
    for (ZVObjectBase* o = object; o && n < kJSObject_MaxChain; o = o->m_prototype, ++n) {
        JS_GetOwnProperty(o, out, name);
        if (out->Kind() != VALUE_UNSET) return out->Kind();
    }
    JSObject_SetUnset(out);
    return VALUE_UNSET;
}

int JS_Get(ZVObjectBase* object, RValue* out, const char* name)
{
    JS_GetProperty(object, out, name);
    if (!JS_IsAccessorPair(out)) return kJSDone;
    const RValue pair = *out;  // objects are not counted
    // A pair with only a setter reads as undefined.
    if (!JSObject_HalfPresent(&pair, 0)) {
        out->m_i64 = 0;
        out->m_flags = 0;
        out->m_kind = VALUE_UNDEFINED;
        return kJSDone;
    }
    JSObject_SetUnset(out);
    // The getter receives the object the read started from, even when the pair was found on a
    // prototype. The pair was copied to a local because out is about to take the result.
    JS_CallGetter(object, out, &pair);
    return JS_IsUnwinding() ? kJSPending : kJSDone;
}

int JS_OrdinaryDefineOwnProperty(ZVObjectBase* object, const char* name, const RValue* d, bool throwFlag)
{
    // No error is raised in this function: throwFlag only selects which rejection code the caller
    // gets.
    const int reject = throwFlag ? kJSRejectedThrow : kJSRejected;
    RValue current;
    JS_GetOwnProperty(object, &current, name);
    CValueHolder hold = CValueHolder::Adopt(current);
    const uint32_t ck = current.Kind();
    // A new property takes the descriptor's flags as they are, and needs an extensible object.
    if (ck == VALUE_UNSET || ck == VALUE_UNDEFINED) {
        if (!object->IsExtensible()) return reject;
        JS_SetNamed(object, name, d, d->m_flags);
        return kJSAccepted;
    }
    if (d->Kind() == VALUE_UNSET) return kJSAccepted;
    // Comes before the restrictions below, so repeating an identical definition succeeds even on a
    // locked property.
    if (JS_SameValue(&current, d) && current.m_flags == d->m_flags) return kJSAccepted;
    const bool configurable = (current.m_flags & kJSConfigurable) != 0;
    if (!configurable) {
        // A property that is not configurable cannot be made configurable again, nor can it become
        // enumerable.
        if (d->m_flags & kJSConfigurable) return reject;
        if ((d->m_flags & kJSEnumerable) && !(current.m_flags & kJSEnumerable)) return reject;
    }
    uint32_t flags = d->m_flags;
    const bool dData = JS_IsDataDescriptor(d), cData = JS_IsDataDescriptor(&current);
    if (dData != cData) {
        if (!configurable) return reject;
        // When data turns into an accessor or back, enumerable and configurable survive only where
        // the current property has them. If the current flags are kJSConfigurable and the
        // descriptor brings kJSEnumerable | kJSConfigurable, the enumerable bit is cleared and
        // kJSConfigurable alone is stored.
        flags &= ~((kJSEnumerable | kJSConfigurable) & ~current.m_flags);
    } else if (dData) {
        // Once both configurable and writable are off, the value is fixed. While writable is still
        // on, the value may change and writable may be switched off, even if the property is not
        // configurable.
        if (!configurable && !(current.m_flags & kJSWritable)) {
            if (d->m_flags & kJSWritable) return reject;
            if (!JS_SameValue(&current, d)) return reject;
        }
    } else {
        // Both accessors: a non-configurable one may not change its halves.
        if (!configurable) {
            for (uint32_t i = 0; i < 2; ++i) {
                // A half the descriptor leaves out is no change, so it cannot cause a rejection.
                if (!JSObject_HalfPresent(d, i)) continue;
                const bool had = JSObject_HalfPresent(&current, i);
                if (!had || current.m_obj->m_slots[i].m_obj != d->m_obj->m_slots[i].m_obj) return reject;
            }
        }
        RValue* slot = JS_OwnNamedSlot(object, name, false);
        if (slot && JS_IsAccessorPair(slot)) {
            JSObject_MergeAccessor(object, slot, d, flags);
            return kJSAccepted;
        }
    }
    RValue* slot = JS_OwnNamedSlot(object, name, false);
    // The current value may have come from a get hook that answers from the element store, as
    // JS_ArgumentsGetOwnProperty does, so a named slot need not exist yet.
    if (!slot) slot = JS_OwnNamedSlot(object, name, true);
    JSObject_StoreCopy(object, slot, d, flags);
    return kJSAccepted;
}

int JS_DefineOwnProperty(ZVObjectBase* object, const char* name, const RValue* descriptor, bool throwFlag)
{
    return JSObject_FindDefine(object)(object, name, descriptor, throwFlag);
}

int JS_DefineOwnProperty(ZVObjectBase* object, const RValue* name, const RValue* descriptor, bool throwFlag)
{
    const char* text = RValue_GetStringPtr(name);
    return JS_DefineOwnProperty(object, text ? text : "", descriptor, throwFlag);
}

void JS_OrdinaryDeleteProperty(ZVObjectBase* object, RValue* out, const char* name, bool strict)
{
    // The result starts as false and is raised to 1.0 only on the paths that succeed.
    out->m_flags = 0;
    out->m_kind = VALUE_BOOL;
    out->m_real = 0.0;
    uint32_t index = 0;
    const char* cls = object->m_className ? object->m_className : "";
    // Elements of these two classes live in a separate store, not in named slots. Deleting "2"
    // from five elements writes undefined at index 2 instead of moving the later ones down. Names
    // that are no index, such as "length", go on to the named slot below.
    if (name && *name && (std::strcmp(cls, "Array") == 0 || std::strcmp(cls, "Arguments") == 0)) {
        if (JS_ParseIndex(name, false, &index)) {
            ZVObjectBase* store = JS_ElementStore(object);
            if (store && index < JS_StoreLength(store)) {
                RValue undefined;
                undefined.m_i64 = 0;
                undefined.m_flags = 0;
                undefined.m_kind = VALUE_UNDEFINED;
                JS_ArraySetElement(store, index, &undefined);
                out->m_real = 1.0;
            }
            return;
        }
    }
    RValue* slot = JS_OwnNamedSlot(object, name, false);
    // Deleting something that is not there counts as success, including a slot left VALUE_UNSET by
    // an earlier deletion.
    if (!slot || slot->Kind() == VALUE_UNSET) {
        out->m_real = 1.0;
        return;
    }
    if (!(slot->m_flags & kJSConfigurable)) {
        if (strict)
            JS_ThrowTypeError("Trying to delete a non-configurable variable in a strict mode script.");
        return;
    }
    // The slot stays in the variable map and is only marked absent; a later definition of the same
    // name finds and reuses it.
    RValue_Free(slot);
    JSObject_SetUnset(slot);
    out->m_real = 1.0;
}

void JS_DeleteProperty(ZVObjectBase* object, RValue* out, const char* name, bool strict)
{
    JSObject_FindDelete(object)(object, out, name, strict);
}

// ---- put ----

bool JS_CanPut(ZVObjectBase* object, const char* name)
{
    RValue own;
    JS_GetOwnProperty(object, &own, name);
    CValueHolder hold = CValueHolder::Adopt(own);
    const uint32_t k = own.Kind();
    if (k == VALUE_UNSET || k == VALUE_UNDEFINED) {
        // With no own property, a data property on the prototype chain decides by its writable
        // flag, so a read-only one blocks the assignment on the objects below it.
        if (object->m_prototype) {
            RValue inherited;
            JS_GetProperty(object->m_prototype, &inherited, name);
            CValueHolder held = CValueHolder::Adopt(inherited);
            const uint32_t ik = inherited.Kind();
            if (ik != VALUE_UNSET && ik != VALUE_UNDEFINED && !JS_IsAccessorPair(&inherited))
                return (inherited.m_flags & kJSWritable) != 0;
        }
        return object->IsExtensible();
    }
    // An accessor can be assigned to only if it has a setter.
    if (JS_IsAccessorPair(&own)) return JSObject_HalfPresent(&own, 1);
    return (own.m_flags & kJSWritable) != 0;
}

int JS_Put(ZVObjectBase* object, const RValue* value, const char* name, bool throwFlag)
{
    // The common case in one lookup: a writable own data property of an object with the
    // ordinary hooks takes the value with its own flags, as the full path below would.
    if (JSObject_FindGetOwn(object) == JS_OrdinaryGetOwnProperty &&
        JSObject_FindDefine(object) == JS_OrdinaryDefineOwnProperty) {
        RValue* slot = JS_OwnNamedSlot(object, name, false);
        const uint32_t k = slot ? slot->Kind() : VALUE_UNSET;
        if (k != VALUE_UNSET && k != VALUE_UNDEFINED && (slot->m_flags & kJSWritable) &&
            !JS_IsAccessorPair(slot)) {
            // Passing the slot's own flags keeps the attributes unchanged, whatever flags the
            // incoming value carries.
            JSObject_StoreCopy(object, slot, value, slot->m_flags);
            return kJSAccepted;
        }
    }
    if (!JS_CanPut(object, name)) {
        if (!throwFlag) return kJSRejected;
        JS_ThrowTypeError("NoMessage");
        return kJSRejectedThrow;
    }
    RValue own;
    JS_GetOwnProperty(object, &own, name);
    CValueHolder hold = CValueHolder::Adopt(own);
    // The property is either missing or an accessor, so the whole chain is searched for a setter.
    // A setter found on a prototype still runs with the object being assigned to.
    if (own.Kind() == VALUE_UNSET || JS_IsAccessorPair(&own)) {
        RValue found;
        JS_GetProperty(object, &found, name);
        CValueHolder held = CValueHolder::Adopt(found);
        if (JS_IsAccessorPair(&found)) {
            JS_CallSetter(object, value, &found);
            return JS_IsUnwinding() ? kJSPending : kJSDone;
        }
        // This bitwise copy exists only to carry other flags. It is not adopted by a holder, so
        // the resource stays owned by the caller's value.
        RValue copy = *value;
        copy.m_flags = kJSAllAttributes;
        return JS_DefineOwnProperty(object, name, &copy, throwFlag);
    }
    RValue copy = *value;
    // An existing property keeps its attributes, while the branch above gives a new one all of
    // them.
    copy.m_flags = own.m_flags;
    const char* cls = object->m_className ? object->m_className : "";
    // Both classes keep elements outside the named slots, so a plain define would miss the element
    // store.
    if (std::strcmp(cls, "Array") == 0) return JS_Array_PutByName(object, &copy, name);
    if (std::strcmp(cls, "Arguments") == 0) {
        JS_ArgumentsPutElement(object, &copy, name);
        return kJSAccepted;
    }
    return JS_DefineOwnProperty(object, name, &copy, throwFlag);
}

// ---- Arguments objects ----

void JS_ArgumentsGetOwnProperty(ZVObjectBase* object, RValue* out, const char* name)
{
    uint32_t index = 0;
    if (JS_ParseIndex(name ? name : "", true, &index)) {
        ZVObjectBase* store = JS_ElementStore(object);
        // An index past the length is not an element, and the lookup goes on to the named
        // variables.
        if (store && index < JS_StoreLength(store)) {
            RValue::InitCopy(out, JS_StoreElement(store, index));
            return;
        }
    }
    JS_OrdinaryGetOwnProperty(object, out, name);
}

void JS_ArgumentsPutElement(ZVObjectBase* object, const RValue* value, const char* name)
{
    uint32_t index = 0;
    if (JS_ParseIndex(name ? name : "", false, &index)) {
        ZVObjectBase* store = JS_ElementStore(object);
        // Only elements inside the length: a write past it is dropped.
        if (store && index < JS_StoreLength(store)) JS_ArraySetElement(store, index, value);
        return;
    }
    // The value doubles as the descriptor here, so its m_flags become the attributes of the
    // property. JS_Put sets them beforehand.
    JS_DefineOwnProperty(object, name, value, false);
}

// ---- descriptors ----

int JS_ToPropertyDescriptor(RValue* out, const RValue* p)
{
    // A failure also leaves out in this state: undefined, without attributes.
    out->m_i64 = 0;
    out->m_flags = 0;
    out->m_kind = VALUE_UNDEFINED;
    if (p->Kind() != VALUE_OBJECT || !p->m_obj) return kJSFailed;
    ZVObjectBase* o = p->m_obj;
    bool isData = false;
    uint32_t flags = 0;
    RValue field;
    // The fields are read with JS_GetProperty, so inherited ones count. The copy in field is moved
    // into out, which is why no holder adopts it here.
    if (JS_GetProperty(o, &field, "value") != VALUE_UNSET) {
        RValue_Free(out);
        *out = field;
        isData = true;
    }
    static const struct
    {
        const char* name;
        uint32_t bit;
    } kBits[] = {{"enumerable", kJSEnumerable}, {"configurable", kJSConfigurable}, {"writable", kJSWritable}};
    for (const auto& b : kBits) {
        // A missing attribute leaves its bit at 0, the same as one given as false.
        if (JS_GetProperty(o, &field, b.name) == VALUE_UNSET) continue;
        if (JS_ToBoolean(&field)) flags |= b.bit;
        // Naming "writable" at all, even as false, makes this a data descriptor and rules out get
        // and set.
        if (b.bit == kJSWritable) isData = true;
        RValue_Free(&field);
    }
    // Must follow the move of the value above, which overwrote the flags of out.
    out->m_flags = flags;
    ZVObjectBase* pair = nullptr;
    for (uint32_t half = 0; half < 2; ++half) {
        if (JS_GetProperty(o, &field, half == 0 ? "get" : "set") == VALUE_UNSET) continue;
        CValueHolder held = CValueHolder::Adopt(field);
        // A half must be callable or undefined, and cannot be mixed with value or writable:
        // {value: 1, get: f} fails.
        if ((!JS_IsCallable(&field) && field.Kind() != VALUE_UNDEFINED) || isData) {
            RValue_Free(out);
            out->m_kind = VALUE_UNDEFINED;
            return kJSFailed;
        }
        // The first half found creates the pair and the second joins it. {get: undefined} still
        // yields a pair, with neither half present.
        if (!pair) {
            pair = ZVObjectBase_Alloc(2, VALUE_UNSET, true);
            pair->m_objectKind = OBJECT_KIND_ACCESSOR;
            RValue_Free(out);
            JS_MakeObjectValue(out, pair);
            // JS_MakeObjectValue has just cleared the flags.
            out->m_flags = flags;
        }
        if (field.Kind() == VALUE_OBJECT) JS_SetSlotObject(pair, half, field.m_obj, VALUE_ACCESSOR, 0);
    }
    return kJSDone;
}

// The reverse of JS_ToPropertyDescriptor: turns a property into an object a script can read. out
// must not be the same RValue as p, because out is written before p is examined.
void JS_FromPropertyDescriptor(RValue* out, const RValue* p)
{
    if (p->Kind() == VALUE_UNSET || p->Kind() == VALUE_UNDEFINED) {
        out->m_i64 = 0;
        out->m_flags = 0;
        out->m_kind = VALUE_UNDEFINED;
        return;
    }
    ZVObjectBase* d = JS_NewOrdinaryObject();
    JS_MakeObjectValue(out, d);
    RValue v;
    if (JS_IsAccessorPair(p)) {
        for (uint32_t half = 0; half < 2; ++half) {
            if (JSObject_HalfPresent(p, half)) {
                // Halves may be stored as VALUE_ACCESSOR; wrapping the object again gives the
                // script an ordinary object value.
                JS_MakeObjectValue(&v, p->m_obj->m_slots[half].m_obj);
            } else {
                v.m_i64 = 0;
                v.m_kind = VALUE_UNDEFINED;
            }
            v.m_flags = kJSAllAttributes;
            JS_DefineOwnProperty(d, half == 0 ? "get" : "set", &v, false);
        }
    } else {
        // A borrowed copy: p keeps ownership, so v can be overwritten afterwards without being
        // freed.
        v = *p;
        // These are the attributes of the field "value" itself. Those of the described property
        // are reported by the fields that follow.
        v.m_flags = kJSAllAttributes;
        JS_DefineOwnProperty(d, "value", &v, false);
        v.m_real = (p->m_flags & kJSWritable) ? 1.0 : 0.0;
        v.m_kind = VALUE_BOOL;
        JS_DefineOwnProperty(d, "writable", &v, false);
    }
    v.m_flags = kJSAllAttributes;
    v.m_kind = VALUE_BOOL;
    v.m_real = (p->m_flags & kJSEnumerable) ? 1.0 : 0.0;
    JS_DefineOwnProperty(d, "enumerable", &v, false);
    v.m_real = (p->m_flags & kJSConfigurable) ? 1.0 : 0.0;
    JS_DefineOwnProperty(d, "configurable", &v, false);
}

// Reads own members only, with no prototype walk and no getter call. An Array always returns true
// and gives undefined for a bad index, while for other objects false means the name has no slot.
bool JS_GetObjectMember(const RValue* x, const RValue* key, RValue* out)
{
    if (x->Kind() != VALUE_OBJECT || !x->m_obj) return false;
    ZVObjectBase* o = x->m_obj;
    if (o->m_className && std::strcmp(o->m_className, "Array") == 0) {
        out->m_i64 = 0;
        out->m_flags = 0;
        out->m_kind = VALUE_UNDEFINED;
        ZVObjectBase* store = JS_ElementStore(o);
        if (key->Kind() != VALUE_UNDEFINED && store) {
            RValue n;
            JS_ToInt32(&n, key);
            const double i = n.m_real;
            // With a length of 3, keys 0 to 2 give elements; 3 and -1 leave undefined.
            if (i >= 0 && i < double(JS_StoreLength(store)))
                RValue::InitCopy(out, JS_StoreElement(store, uint32_t(i)));
        }
        return true;
    }
    RValue text;
    JS_ToString(&text, key);
    CValueHolder held = CValueHolder::Adopt(text);
    const char* name = RValue_GetStringPtr(&text);
    const RValue* slot = JS_OwnNamedSlot(o, name ? name : "", false);
    if (!slot) return false;
    RValue::InitCopy(out, slot);
    return true;
}

// Accepts decimal digits only, so "-1" and "1.5" are names, while "007" is index 7. The caller
// decides whether an empty name counts as index 0.
bool JS_ParseIndex(const char* name, bool emptyIsIndex, uint32_t* index)
{
    if (!name) return false;
    if (!*name) {
        *index = 0;
        return emptyIsIndex;
    }
    uint64_t v = 0;
    for (const char* p = name; *p; ++p) {
        if (*p < '0' || *p > '9') return false;
        v = v * 10 + uint64_t(*p - '0');
        // The largest index is 4294967294, one below the largest 32-bit length; "4294967295" is
        // therefore a name. Testing after each digit also keeps v too small to overflow its 64
        // bits, however long the name.
        if (v > 0xFFFFFFFEull) return false;
    }
    *index = uint32_t(v);
    return true;
}
