/*
 * Builds the Object, Boolean and Error constructors with their prototypes, and turns script
 * objects into JSON. CPropertyIterator is the shared core: key listing, defineProperties,
 * freezing, the sealed and frozen tests and the JSON output take property names from it and then
 * go back to the object for values or descriptors. Native functions answer through result; after
 * throwing they simply return, so callers check status codes or JS_IsUnwinding. JS_InitObject must
 * run before JS_InitErrors, which hangs the first error prototype under g_JSObjectPrototype.
 */
#include "Files/javascript/Javascript_Std.h"

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_GC.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Function/Function_File_Json.h"

#include <cmath>
#include <json.h>
#include <cstdio>
#include <string>
#include <vector>

// Filled in by JS_InitBoolean and read at each construction, so Boolean objects made before that
// would get no prototype.
ZVObjectBase* g_JSBooleanPrototype = nullptr;

namespace {
const RValue kJSStdUndefined{{0}, 0, VALUE_UNDEFINED};
// What the walk shows for a String object's index: enumerable, as its other own properties are.
const RValue kJSStdStringIndex{{0}, kJSAllAttributes, VALUE_UNDEFINED};

// Whether name is the decimal text of an index below count.
bool JSStdObject_IsIndexBelow(const char* name, int32_t count)
{
    // Only the canonical spelling counts as an index: "0" passes, but "01" and the empty string do
    // not.
    if (!name || !*name || (name[0] == '0' && name[1])) return false;
    int64_t n = 0;
    for (const char* p = name; *p; ++p) {
        // Testing n against count before each further digit also keeps n from overflowing on long
        // digit strings. With count 5, "123" is rejected at the 3, when n is already 12.
        if (*p < '0' || *p > '9' || n >= count) return false;
        n = n * 10 + (*p - '0');
    }
    return n < count;
}

// Keys in an object's variable table are stored without the kVariableUserBase offset that the name
// lookup expects, so it is added back here.
const char* JSStdObject_NameOfId(int32_t id)
{
    return Variable_GetName(nullptr, kScopeInstance, id + kVariableUserBase);
}

// Throws the TypeError itself, so callers only have to return. An object value with a null pointer
// is refused as well, which lets them use args[0].m_obj without a check.
bool JSStdObject_ObjectArg(int argc, const RValue* args)
{
    if (argc > 0 && args[0].Kind() == VALUE_OBJECT && args[0].m_obj) return true;
    JS_ThrowTypeError("NoMessage");
    return false;
}

// The text of a value; status as ToString's.
int JSStdObject_Text(const RValue* v, std::string& text)
{
    RValue t;
    const int status = JS_ToString(&t, v);
    // On failure text is left untouched and nothing is thrown here; the caller decides whether a
    // kJSFailed deserves an error.
    if (status != kJSDone) return status;
    const char* s = RValue_GetStringPtr(&t);
    text = s ? s : "";
    RValue_Free(&t);
    return kJSDone;
}
}  // namespace

// Gives a missing argument the value undefined, so the result is never null for an index from 0
// up. The pointer refers to the caller's array or to a shared constant and must not be freed.
const RValue* JSStd_Arg(int argc, const RValue* args, int i)
{
    return i < argc && args ? &args[i] : &kJSStdUndefined;
}

// ---- property iterator ----

CPropertyIterator::CPropertyIterator(ZVObjectBase* object, uint32_t mask) : m_object(object), m_mask(mask)
{
    // m_state is the phase of the walk: -1 lists a String object's indices, 0 the named
    // properties, 1 the array elements, and 2 means the own properties are finished. An object
    // without a variable table starts at 2, except a function, which may still have a "prototype"
    // to show.
    if (!object || (!object->m_variables && !JS_IsFunctionObject(object))) m_state = 2;
    m_stringIndices = JS_StringIndexCount(object);
    // Must follow the test above, because a String object without named properties still has
    // indices to list.
    if (m_stringIndices > 0) m_state = -1;
}

// The child walks the prototype and may own a child of its own, so deleting it releases the whole
// chain when a walk is abandoned halfway.
CPropertyIterator::~CPropertyIterator()
{
    delete m_child;
}

// The caller owns the returned iterator and has to delete it.
CPropertyIterator* JS_NewEnumerableIterator(ZVObjectBase* object)
{
    return new CPropertyIterator(object, kJSEnumerable);
}

// Delivers the next own property without filtering. The name is a new string that the caller must
// free, while the value is a borrowed pointer, except for string indices, which share a constant.
// It returns false only with m_state at 2, which is what ends the loop in Next.
bool CPropertyIterator::NextOwn(RValue* name, const RValue** value)
{
    *value = nullptr;
    if (m_state == -1) {
        if (m_position < m_stringIndices) {
            char digits[16];
            std::snprintf(digits, sizeof digits, "%d", int(m_position++));
            RValue_CreateString(name, digits);
            *value = &kJSStdStringIndex;
            return true;
        }
        // m_position means something different in each phase: a character index, the variable
        // table's cursor, then an element index. It has to go back to 0 at every change.
        m_state = 0;
        m_position = 0;
    }
    if (m_state == 0) {
        int32_t key = 0;
        RValue* slot = nullptr;
        while (m_object->m_variables && m_object->m_variables->Next(&m_position, &key, &slot)) {
            const char* own = JSStdObject_NameOfId(key);
            // A String object's indices were listed first.
            if (m_stringIndices > 0 && JSStdObject_IsIndexBelow(own, m_stringIndices)) continue;
            RValue_CreateString(name, own);
            *value = slot;
            return true;
        }
        // A function's "prototype" (its first slot) comes after its named properties.
        if (!m_prototypeDone && JS_IsFunctionObject(m_object)) {
            m_prototypeDone = true;
            const RValue* proto = JS_OwnNamedSlot(m_object, "prototype", false);
            if (proto && proto->Kind() != VALUE_UNSET) {
                RValue_CreateString(name, "prototype");
                *value = proto;
                return true;
            }
        }
        m_state = 1;
        m_position = 0;
    }
    if (m_state == 1) {
        // An array keeps its elements in a separate store object held in slot 1. The capacity is
        // checked first because an object may have fewer than two slots.
        ZVObjectBase* store =
            m_object->m_slots && m_object->m_slotCapacity >= 2 && m_object->m_slots[1].Kind() == VALUE_OBJECT
                ? m_object->m_slots[1].m_obj
                : nullptr;
        const uint32_t n = store ? JS_StoreLength(store) : 0;
        // The length is read again on every call, so a store that shrinks during the walk ends
        // this phase early.
        if (n > 0 && uint32_t(m_position) < n) {
            char digits[16];
            std::snprintf(digits, sizeof digits, "%u", unsigned(m_position));
            RValue_CreateString(name, digits);
            *value = JS_StoreElement(store, uint32_t(m_position));
            // With three elements, position 2 is returned and the state moves to 2 in the same
            // call, so no extra empty round is needed.
            if (uint32_t(++m_position) >= n) m_state = 2;
            return true;
        }
        m_state = 2;
    }
    return false;
}

// Filters what NextOwn delivers and, when m_walk is set, continues along the prototype chain
// through a child iterator. Each child creates the next one in the same way, so there is one
// iterator per object on the chain. On success the caller owns the string in out.
bool CPropertyIterator::Next(RValue* out)
{
    for (;;) {
        if (m_state == 2) {
            if (!m_walk) return false;
            if (!m_child) {
                if (!m_object || !m_object->m_prototype) return false;
                m_child = new CPropertyIterator(m_object->m_prototype, m_mask);
                m_child->m_walk = true;
                m_child->m_internalNames = m_internalNames;
                // Every level gets the object where the walk began, because shadowing is judged
                // from there and not from the level just below.
                m_child->m_origin = m_origin ? m_origin : m_object;
            }
            if (m_child->Next(out)) return true;
            delete m_child;
            m_child = nullptr;
            // The child has walked the rest of the chain.
            m_walk = false;
            return false;
        }
        RValue name;
        const RValue* value = nullptr;
        if (!NextOwn(&name, &value)) continue;
        const char* text = RValue_GetStringPtr(&name);
        const size_t len = text ? std::strlen(text) : 0;
        bool drop = false;
        // Names starting with two brackets hold internal state, such as a wrapper's primitive
        // value, and stay hidden unless the caller asks for them.
        if (!m_internalNames && len > 2 && text[0] == '[' && text[1] == '[') drop = true;
        // A mask of 0 turns the attribute filter off, so properties that are not enumerable are
        // delivered too. Otherwise one matching bit is enough to keep a property.
        if (!drop && m_mask != 0 &&
            (!value || value->Kind() == VALUE_UNSET || (value->m_flags & m_mask) == 0))
            drop = true;
        // An inherited name is looked up both from the starting object and from this prototype. If
        // the origin has a = 1 and the prototype has a = 2, the lookups differ, so the prototype's
        // entry is shadowed and dropped.
        if (!drop && m_origin) {
            RValue near, here;
            JS_GetProperty(m_origin, &near, text);
            JS_GetProperty(m_object, &here, text);
            if (near.Kind() != here.Kind() || near.m_i64 != here.m_i64) drop = true;
            RValue_Free(&near);
            RValue_Free(&here);
        }
        if (drop) {
            // A dropped name must be freed here; a kept one passes to the caller without a copy.
            RValue_Free(&name);
            continue;
        }
        *out = name;
        return true;
    }
}

// ---- Object constructor functions ----

namespace {
// Serves both Object(...) and new Object(...). Primitives are wrapped, an object is returned as it
// is, and undefined, null or no argument gives a new empty object.
void Object_construct(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc > 0) {
        switch (args[0].Kind()) {
            case VALUE_REAL:
            case VALUE_STRING:
            case VALUE_INT32:
            case VALUE_INT64:
            case VALUE_BOOL: {
                RValue o;
                if (F_JS_ToObject(&o, &args[0]) != kJSDone) {
                    JS_ThrowTypeError("Could not convert argument to new Object");
                    return;
                }
                RValue_Free(&result);
                // The wrapper was made here, so a plain copy hands it over. The object case below
                // uses InitCopy instead, because args[0] still belongs to the caller.
                result = o;
                return;
            }
            case VALUE_OBJECT:
                RValue_Free(&result);
                RValue::InitCopy(&result, &args[0]);
                return;
            default:
                break;
        }
    }
    JSStd_SetObject(result, JS_NewOrdinaryObject());
}

// Works in two passes: every descriptor is read and converted before the first property is
// defined, so a malformed descriptor late in the list does not leave target half changed.
void Object_defineProperties(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!JSStdObject_ObjectArg(argc, args)) return;
    RValue list;
    if (argc < 2 || args[1].Kind() != VALUE_OBJECT || F_JS_ToObject(&list, &args[1]) != kJSDone) {
        JS_ThrowTypeError("NoMessage");
        return;
    }
    // Takes charge of list, so the many early returns below need no clean-up of their own.
    CValueHolder listHeld = CValueHolder::Adopt(list);
    ZVObjectBase* target = args[0].m_obj;
    struct TEntry
    {
        CValueHolder name, descriptor;
    };
    std::vector<TEntry> entries;
    {
        CPropertyIterator it(list.m_obj, kJSEnumerable);
        RValue name;
        while (it.Next(&name)) {
            CValueHolder held = CValueHolder::Adopt(name);
            CValueHolder v;
            // Reading a property can run a getter. If that getter throws, its exception is already
            // pending and no other is added.
            if (JS_Get(list.m_obj, v.Get(), RValue_GetStringPtr(&name)) == kJSPending) return;
            if (v.Get()->Kind() == VALUE_UNSET) continue;
            TEntry e;
            if (JS_ToPropertyDescriptor(e.descriptor.Get(), v.Get()) != kJSDone) {
                JS_ThrowTypeError("NoMessage");
                return;
            }
            // held releases the iterator's string at the end of each round, so the entry needs a
            // copy of its own to survive into the second pass.
            RValue::InitCopy(e.name.Get(), &name);
            entries.push_back(std::move(e));
        }
    }
    for (TEntry& e : entries) {
        if (JS_DefineOwnProperty(target, RValue_GetStringPtr(e.name.Get()), e.descriptor.Get(), true) ==
            kJSRejectedThrow) {
            // The rejected definition may already have thrown; a TypeError is added only when
            // nothing is unwinding yet. Properties defined in earlier rounds are not rolled back.
            if (!JS_IsUnwinding()) JS_ThrowTypeError("NoMessage");
            return;
        }
        // Catches an exception raised during a definition that did not report a rejection.
        if (JS_IsUnwinding()) return;
    }
    JSStd_SetObject(result, target);
}

void Object_create(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // A missing argument counts as undefined and is refused; only an object or an explicit null
    // can be the prototype. Null makes an object that inherits nothing.
    const uint32_t k = argc > 0 ? args[0].Kind() : VALUE_UNDEFINED;
    if (k != VALUE_OBJECT && k != VALUE_NULL) {
        JS_ThrowTypeError("NoMessage");
        return;
    }
    ZVObjectBase* o = JS_NewOrdinaryObject();
    o->m_prototype = k == VALUE_OBJECT ? args[0].m_obj : nullptr;
    GC_WriteBarrier(o, o->m_prototype);
    // Stored before the properties are defined, so result already refers to the new object while
    // Object_defineProperties runs.
    JSStd_SetObject(result, o);
    if (argc >= 2) {
        // Builds the argument list for a direct native call. These are plain copies without
        // ownership, so they are not freed afterwards.
        RValue two[2];
        JS_MakeObjectValue(&two[0], o);
        two[1] = args[1];
        Object_defineProperties(result, self, other, 2, two);
    }
}

void Object_defineProperty(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!JSStdObject_ObjectArg(argc, args)) return;
    std::string name;
    const int status = JSStdObject_Text(JSStd_Arg(argc, args, 1), name);
    // kJSPending means the conversion has already thrown, so only kJSFailed gets an error here;
    // both then leave at the next line.
    if (status == kJSFailed) JS_ThrowTypeError("NoMessage");
    if (status != kJSDone) return;
    CValueHolder desc;
    if (JS_ToPropertyDescriptor(desc.Get(), JSStd_Arg(argc, args, 2)) != kJSDone) {
        JS_ThrowTypeError("NoMessage");
        return;
    }
    if (JS_DefineOwnProperty(args[0].m_obj, name.c_str(), desc.Get(), true) == kJSRejectedThrow) {
        if (!JS_IsUnwinding()) JS_ThrowTypeError("NoMessage");
        return;
    }
    JSStd_SetObject(result, args[0].m_obj);
}

// Clears bits on every own property; array elements are changed in their store, so element
// writes see them as well.
bool JSStdObject_Restrict(ZVObjectBase* o, uint32_t bits)
{
    // The names are collected before anything is changed, because redefining a property while the
    // iterator is still walking the same table would disturb the walk.
    std::vector<std::string> names;
    {
        // Mask 0 together with the internal names makes the list complete, so hidden and
        // non-enumerable properties are restricted as well.
        CPropertyIterator it(o, 0);
        it.m_internalNames = true;
        RValue name;
        while (it.Next(&name)) {
            names.emplace_back(RValue_GetStringPtr(&name) ? RValue_GetStringPtr(&name) : "");
            RValue_Free(&name);
        }
    }
    ZVObjectBase* store = JSStd_ClassIs(o, "Array") ? JS_ElementStore(o) : nullptr;
    for (const std::string& name : names) {
        uint32_t index = 0;
        if (store && JS_ParseIndex(name.c_str(), false, &index)) {
            // The index has to lie below the length and inside the allocated slots before the
            // flags are written directly.
            if (index < JS_StoreLength(store) && index < store->m_slotCapacity)
                store->m_slots[index].m_flags &= ~bits;
            continue;
        }
        RValue own;
        JS_GetOwnProperty(o, &own, name.c_str());
        CValueHolder held = CValueHolder::Adopt(own);
        if (own.Kind() == VALUE_UNSET) continue;
        // A getter and setter pair has no writable attribute. When freezing passes both bits, a
        // data property loses both, while an accessor loses only configurable.
        own.m_flags &= ~(JS_IsAccessorPair(&own) ? (bits & kJSConfigurable) : bits);
        // The property is written back through the ordinary definition with its own value, so only
        // its attributes change.
        if (JS_OrdinaryDefineOwnProperty(o, name.c_str(), &own, true) == kJSRejectedThrow) {
            if (!JS_IsUnwinding()) JS_ThrowTypeError("NoMessage");
            return false;
        }
    }
    // Reached only after every name has gone through. A rejection returns earlier and leaves the
    // object extensible, with the properties handled so far already restricted.
    o->m_flags &= ~kObjectFlagExtensible;
    return true;
}

// Freezing takes away configurable and writable; sealing, below, takes away configurable alone, so
// values can still be assigned. Both set result only on success.
void Object_freeze(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!JSStdObject_ObjectArg(argc, args)) return;
    if (JSStdObject_Restrict(args[0].m_obj, kJSConfigurable | kJSWritable))
        JSStd_SetObject(result, args[0].m_obj);
}

void Object_seal(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!JSStdObject_ObjectArg(argc, args)) return;
    if (JSStdObject_Restrict(args[0].m_obj, kJSConfigurable)) JSStd_SetObject(result, args[0].m_obj);
}

void Object_getOwnPropertyDescriptor(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!JSStdObject_ObjectArg(argc, args)) return;
    std::string name;
    const int status = JSStdObject_Text(JSStd_Arg(argc, args, 1), name);
    if (status == kJSFailed) JS_ThrowTypeError("Could not convert property name to a string");
    if (status != kJSDone) return;
    RValue own;
    JS_GetOwnProperty(args[0].m_obj, &own, name.c_str());
    // own is still needed to build the descriptor, so it is released when the function returns and
    // not before. A missing property reaches JS_FromPropertyDescriptor as an unset value.
    CValueHolder held = CValueHolder::Adopt(own);
    RValue desc;
    JS_FromPropertyDescriptor(&desc, &own);
    RValue_Free(&result);
    result = desc;
}

// Walks the object twice with the same mask, first to count and then to fill, so that the array
// can be created at its final length. Neither pass follows the prototype chain.
void JSStdObject_Names(RValue& result, int argc, RValue* args, uint32_t mask)
{
    if (!JSStdObject_ObjectArg(argc, args)) return;
    ZVObjectBase* o = args[0].m_obj;
    uint32_t count = 0;
    {
        CPropertyIterator it(o, mask);
        RValue name;
        while (it.Next(&name)) {
            RValue_Free(&name);
            ++count;
        }
    }
    RValue array;
    JS_NewArray(&array, count);
    ZVObjectBase* store = JS_ElementStore(array.m_obj);
    CPropertyIterator it(o, mask);
    RValue name;
    for (uint32_t i = 0; it.Next(&name); ++i) {
        // The entries become ordinary array elements, which scripts may change, list and delete.
        name.m_flags = kJSAllAttributes;
        JS_ArraySetElement(store, i, &name);
        RValue_Free(&name);
    }
    RValue_Free(&result);
    result = array;
}

// Mask 0 also lists properties that are not enumerable, which is the only difference from
// Object_keys. Internal bracketed names stay hidden in both.
void Object_getOwnPropertyNames(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    JSStdObject_Names(result, argc, args, 0);
}

void Object_keys(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    JSStdObject_Names(result, argc, args, kJSEnumerable);
}

void Object_getPrototypeOf(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!JSStdObject_ObjectArg(argc, args)) return;
    JSStd_SetObject(result, args[0].m_obj->m_prototype);
}

void Object_isExtensible(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!JSStdObject_ObjectArg(argc, args)) return;
    JSStd_SetBool(result, args[0].m_obj->IsExtensible());
}

// Shared by isFrozen and isSealed; frozen adds the test for writable data properties, from which
// accessors are exempt. An object that is still extensible gives false even when it has no
// properties.
bool JSStdObject_Test(ZVObjectBase* o, bool frozen)
{
    CPropertyIterator it(o, kJSEnumerable);
    RValue name;
    bool answer = true;
    // answer is tested before Next is called, so the loop never fetches a name that nobody would
    // free.
    while (answer && it.Next(&name)) {
        RValue own;
        JS_GetOwnProperty(o, &own, RValue_GetStringPtr(&name));
        if (frozen && own.Kind() != VALUE_UNSET && !JS_IsAccessorPair(&own) && (own.m_flags & kJSWritable))
            answer = false;
        if (own.m_flags & kJSConfigurable) answer = false;
        RValue_Free(&own);
        RValue_Free(&name);
    }
    return answer && !o->IsExtensible();
}

void Object_isFrozen(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!JSStdObject_ObjectArg(argc, args)) return;
    JSStd_SetBool(result, JSStdObject_Test(args[0].m_obj, true));
}

void Object_isSealed(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!JSStdObject_ObjectArg(argc, args)) return;
    JSStd_SetBool(result, JSStdObject_Test(args[0].m_obj, false));
}

void Object_preventExtensions(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!JSStdObject_ObjectArg(argc, args)) return;
    // Clears the bit that allows new properties; existing ones keep their attributes and can still
    // be changed or deleted as those permit.
    args[0].m_obj->m_flags &= ~kObjectFlagExtensible;
    JSStd_SetObject(result, args[0].m_obj);
}

// ---- Object prototype ----

bool JSStdObject_OwnOfSelf(CInstance* self, int argc, RValue* args, RValue* own)
{
    std::string name;
    // False tells the caller that there is no own value to read or free. A null receiver is not an
    // error: it yields an unset value, the same as a missing property.
    if (JSStdObject_Text(JSStd_Arg(argc, args, 0), name) != kJSDone) return false;
    ZVObjectBase* o = JSStd_Self(self);
    if (!o) {
        RValue_InitUnset(own);
        return true;
    }
    JS_GetOwnProperty(o, own, name.c_str());
    return true;
}

void ObjectProto_hasOwnProperty(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    RValue own;
    if (!JSStdObject_OwnOfSelf(self, argc, args, &own)) return;
    JSStd_SetBool(result, own.Kind() != VALUE_UNSET);
    RValue_Free(&own);
}

void ObjectProto_isPrototypeOf(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    const RValue* v = JSStd_Arg(argc, args, 0);
    if (v->Kind() != VALUE_OBJECT || !v->m_obj) {
        JSStd_SetRealValue(result, 0);
        return;
    }
    bool found = false;
    int guard = 0;
    // Starts at the prototype of the argument, so an object is not reported as its own prototype.
    // The guard ends the search after 100000 steps, which stops a cyclic chain from looping for
    // ever.
    for (ZVObjectBase* o = v->m_obj->m_prototype; o && guard < 100000; o = o->m_prototype, ++guard)
        if (o == JSStd_Self(self)) {
            found = true;
            break;
        }
    JSStd_SetBool(result, found);
}

void ObjectProto_propertyIsEnumerable(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    RValue own;
    if (!JSStdObject_OwnOfSelf(self, argc, args, &own)) return;
    const uint32_t k = own.Kind();
    JSStd_SetRealValue(result,
                       k != VALUE_UNSET && k != VALUE_UNDEFINED && (own.m_flags & kJSEnumerable) ? 1 : 0);
    RValue_Free(&own);
}

// Calls whatever toString the object resolves to, so a script's own override decides the text as
// well.
void ObjectProto_toLocaleString(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    ZVObjectBase* o = JSStd_Self(self);
    CValueHolder m;
    if (o) JS_GetProperty(o, m.Get(), "toString");
    if (!JS_IsCallable(m.Get())) {
        JS_ThrowTypeError("NoMessage");
        return;
    }
    JS_CallFunction(o, &result, m.Get()->m_obj, 0, nullptr);
}

void ObjectProto_toString(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    ZVObjectBase* o = JSStd_Self(self);
    // A null receiver or a missing class name leaves the name empty; the Math object gives
    // "[object Math]".
    const std::string text = std::string("[object ") + (o && o->m_className ? o->m_className : "") + "]";
    JSStd_SetText(result, text.c_str());
}

void ObjectProto_valueOf(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    JSStd_SetObject(result, JSStd_Self(self));
}
}  // namespace

void JS_ConstructPlainObject(RValue& result)
{
    JSStd_SetObject(result, JS_NewOrdinaryObject());
}

// Sets up the root of the prototype chain, so it cannot rely on an Object prototype being there
// already. That is why proto is allocated bare and has its flags, class name and three property
// hooks filled in by hand.
void JS_InitObject()
{
    ZVObjectBase* proto = ZVObjectBase_Alloc();
    proto->m_prototype = nullptr;
    // Both objects are registered before further allocations, since nothing refers to them yet.
    JS_KeepAlive(proto);
    CScriptRef* ctor = JS_NewNativeFunction(Object_construct, 0);
    JS_KeepAlive(ctor);
    proto->m_flags = kObjectFlagExtensible;
    proto->m_className = "[[Object]]";
    JS_SetNamedObject(proto, "constructor", ctor, kJSWritable | kJSConfigurable);
    const struct
    {
        const char* name;
        TBuiltinFn fn;
    } methods[] = {{"toString", ObjectProto_toString},
                   {"toLocaleString", ObjectProto_toLocaleString},
                   {"valueOf", ObjectProto_valueOf},
                   {"hasOwnProperty", ObjectProto_hasOwnProperty},
                   {"isPrototypeOf", ObjectProto_isPrototypeOf},
                   {"propertyIsEnumerable", ObjectProto_propertyIsEnumerable}};
    for (const auto& m : methods) JS_AddNativeMember(proto, m.name, m.fn, 0, kJSWritable | kJSConfigurable);
    proto->m_getOwnProperty = JS_OrdinaryGetOwnProperty;
    proto->m_defineOwnProperty = JS_OrdinaryDefineOwnProperty;
    proto->m_deleteProperty = JS_OrdinaryDeleteProperty;
    g_JSObjectPrototype = proto;
    // Everything made before the Object prototype existed is linked to it now.
    for (ZVObjectBase* early : {g_JSFunctionPrototype, g_globalObject, g_JSQBObject}) {
        // Any of the three may not exist at this point, and is then simply skipped.
        if (!early) continue;
        early->m_prototype = proto;
        GC_WriteBarrier(early, proto);
    }
    RValue one;
    one.m_real = 1;
    one.m_flags = 0;
    one.m_kind = VALUE_REAL;
    JS_SetNamed(ctor, "length", &one, 0);
    const struct
    {
        const char* name;
        int length;
        TBuiltinFn fn;
    } functions[] = {{"getPrototypeOf", 1, Object_getPrototypeOf},
                     {"getOwnPropertyDescriptor", 2, Object_getOwnPropertyDescriptor},
                     {"getOwnPropertyNames", 1, Object_getOwnPropertyNames},
                     {"create", 2, Object_create},
                     {"defineProperty", 3, Object_defineProperty},
                     {"defineProperties", 2, Object_defineProperties},
                     {"seal", 1, Object_seal},
                     {"freeze", 1, Object_freeze},
                     {"preventExtensions", 1, Object_preventExtensions},
                     {"isSealed", 1, Object_isSealed},
                     {"isFrozen", 1, Object_isFrozen},
                     {"isExtensible", 1, Object_isExtensible},
                     {"keys", 1, Object_keys}};
    for (const auto& f : functions)
        JS_AddNativeMember(ctor, f.name, f.fn, f.length, kJSWritable | kJSConfigurable);
    // The same routine answers a plain call and new, as it returns an object either way.
    ctor->m_construct = Object_construct;
    // Puts proto into the slot that holds a function's "prototype", the counterpart of the
    // "constructor" link set above.
    JS_SetSlotObject(ctor, 0, proto, VALUE_OBJECT, kJSWritable | kJSConfigurable);
    if (g_globalObject) JS_SetNamedObject(g_globalObject, "Object", ctor, 0);
}

// ---- Boolean ----

void JS_BooleanCall(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    // Returns a primitive and not a wrapper; without an argument the answer is false.
    JSStd_SetBool(result, argc > 0 && JS_ToBoolean(&args[0]));
}

// Wraps the truth value in an object. Without an argument it is false, and the conversion is not
// called.
void JS_BooleanConstruct(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    const bool b = argc > 0 && JS_ToBoolean(&args[0]);
    ZVObjectBase* o = JS_NewOrdinaryObject();
    o->m_prototype = g_JSBooleanPrototype;
    GC_WriteBarrier(o, o->m_prototype);
    o->m_className = "Boolean";
    RValue v;
    // The truth value is stored as the real 1 or 0 although the kind is bool; both prototype
    // methods depend on this form.
    v.m_real = b ? 1 : 0;
    v.m_flags = 0;
    v.m_kind = VALUE_BOOL;
    JS_SetNamed(o, "[[PrimitiveValue]]", &v, 0);
    // Every Boolean object also gets an object of its own in slot 0, whose "constructor" points
    // back to it. The two refer to each other.
    ZVObjectBase* p = JS_NewOrdinaryObject();
    JS_SetNamedObject(p, "constructor", o, kJSWritable | kJSConfigurable);
    JS_SetSlotObject(o, 0, p, VALUE_OBJECT, kJSWritable | kJSConfigurable);
    JSStd_SetObject(result, o);
}

namespace {
void BooleanProto_toString(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    ZVObjectBase* o = JSStd_Self(self);
    if (!JSStd_ClassIs(o, "Boolean")) {
        JS_ThrowTypeError("Boolean.toString : object is not a Boolean");
        return;
    }
    const RValue* p = JS_OwnNamedSlot(o, "[[PrimitiveValue]]", false);
    // Shown when the object has the right class but no primitive value stored.
    const char* text = "unknown-bool";
    if (p && p->Kind() != VALUE_UNSET) text = p->m_real != 0 || std::isnan(p->m_real) ? "true" : "false";
    JSStd_SetText(result, text);
}

void BooleanProto_valueOf(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    ZVObjectBase* o = JSStd_Self(self);
    if (!JSStd_ClassIs(o, "Boolean")) {
        JS_ThrowTypeError("Boolean.valueOf : object is not a Boolean");
        return;
    }
    const RValue* p = JS_OwnNamedSlot(o, "[[PrimitiveValue]]", false);
    // The stored real 0 has all 64 bits clear and 1 does not, so testing the raw integer view
    // gives the right truth value.
    if (p && p->Kind() != VALUE_UNSET) JSStd_SetBool(result, p->m_i64 != 0);
}

// Joins name and message as in "TypeError: bad value". When one of them is empty the other stands
// alone, without the colon.
void JSStdObject_ErrorToString(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    ZVObjectBase* o = JSStd_Self(self);
    if (!JSStd_ClassIs(o, "Error")) {
        JS_ThrowTypeError("NoMessage");
        return;
    }
    std::string parts[2];
    const char* fields[2] = {"name", "message"};
    for (int i = 0; i < 2; ++i) {
        CValueHolder v;
        if (JS_Get(o, v.Get(), fields[i]) == kJSPending) return;
        // An absent field leaves its part empty, and so does a conversion that fails without an
        // exception. Only a pending exception ends the call early.
        if (v.Get()->Kind() == VALUE_UNSET) continue;
        if (JSStdObject_Text(v.Get(), parts[i]) == kJSPending) return;
    }
    std::string text;
    if (!parts[0].empty())
        text = parts[1].empty() ? parts[0] : parts[0] + ": " + parts[1];
    else
        text = parts[1];
    JSStd_SetText(result, text.c_str());
}
}  // namespace

// The prototype is itself a Boolean holding false, so toString and valueOf also work when called
// directly on it.
void JS_InitBoolean()
{
    ZVObjectBase* proto = JS_NewOrdinaryObject();
    JS_KeepAlive(proto);
    proto->m_getOwnProperty = JS_OrdinaryGetOwnProperty;
    proto->m_defineOwnProperty = JS_OrdinaryDefineOwnProperty;
    proto->m_deleteProperty = JS_OrdinaryDeleteProperty;
    proto->m_className = "Boolean";
    RValue f;
    f.m_real = 0;
    f.m_flags = 0;
    f.m_kind = VALUE_BOOL;
    JS_SetNamed(proto, "[[PrimitiveValue]]", &f, 0);
    // Published here because JS_BooleanConstruct reads the pointer for each new object.
    g_JSBooleanPrototype = proto;
    JS_AddNativeMember(proto, "toString", BooleanProto_toString, 0, 0);
    JS_AddNativeMember(proto, "valueOf", BooleanProto_valueOf, 0, 0);
    CScriptRef* ctor = JS_NewNativeFunction(JS_BooleanCall, 0);
    ctor->m_construct = JS_BooleanConstruct;
    JS_SetNamedObject(proto, "constructor", ctor, 0);
    JS_SetSlotObject(ctor, 0, proto, VALUE_OBJECT, kJSWritable | kJSConfigurable);
    if (g_globalObject) JS_SetNamedObject(g_globalObject, "Boolean", ctor, 0);
}

// ---- Error types ----

namespace {
// Builds the prototype and constructor for one error type and returns the constructor, leaving its
// global name to the caller. The constructor is not registered with JS_KeepAlive; the registered
// prototype refers to it through "constructor".
CScriptRef* JS_InitErrorType(int type, TBuiltinFn routine, ZVObjectBase* parent)
{
    ZVObjectBase* proto = JS_NewOrdinaryObject();
    JS_KeepAlive(proto);
    proto->m_prototype = parent;
    GC_WriteBarrier(proto, parent);
    proto->m_getOwnProperty = JS_OrdinaryGetOwnProperty;
    proto->m_defineOwnProperty = JS_OrdinaryDefineOwnProperty;
    proto->m_deleteProperty = JS_OrdinaryDeleteProperty;
    proto->m_className = "[[Error]]";
    RValue text;
    RValue_CreateString(&text, JS_ErrorTypeName(type));
    JS_SetNamed(proto, "name", &text, kJSWritable | kJSConfigurable);
    // The same variable is used for the second string, so the first one must be released before it
    // is overwritten.
    RValue_Free(&text);
    RValue_CreateString(&text, "");
    JS_SetNamed(proto, "message", &text, kJSWritable | kJSConfigurable);
    RValue_Free(&text);
    JS_AddNativeMember(proto, "toString", JSStdObject_ErrorToString, 0, kJSWritable | kJSConfigurable);
    // Registered by type number, which is how JS_InitErrors finds the base prototype for the later
    // types.
    JS_SetErrorPrototype(type, proto);
    CScriptRef* ctor = JS_NewNativeFunction(routine, 0);
    // Calling an error type and using new on it run the same routine.
    ctor->m_construct = routine;
    JS_SetNamedObject(proto, "constructor", ctor, 0);
    JS_SetSlotObject(ctor, 0, proto, VALUE_OBJECT, kJSWritable | kJSConfigurable);
    return ctor;
}
}  // namespace

void JS_InitErrors()
{
    // The order has to match the error type numbers, because the same index also selects the name
    // and the prototype.
    const TBuiltinFn routines[JS_ERROR_TYPES] = {
        JS_ErrorConstruct,       JS_EvalErrorConstruct, JS_RangeErrorConstruct, JS_ReferenceErrorConstruct,
        JS_SyntaxErrorConstruct, JS_TypeErrorConstruct, JS_URIErrorConstruct};
    CScriptRef* ctors[JS_ERROR_TYPES] = {};
    // Type 0 comes first and inherits from the Object prototype. The others inherit from the
    // prototype stored under JS_ERROR, which must already be registered when their turn comes.
    for (int t = 0; t < JS_ERROR_TYPES; ++t)
        ctors[t] =
            JS_InitErrorType(t, routines[t], t == 0 ? g_JSObjectPrototype : JS_ErrorPrototype(JS_ERROR));
    // The prototypes are needed even without a global object, so only the publishing of names is
    // skipped.
    if (!g_globalObject) return;
    for (int t = 0; t < JS_ERROR_TYPES; ++t)
        JS_SetNamedObject(g_globalObject, JS_ErrorTypeName(t), ctors[t], 0);
}

// ---- JSON output of objects ----

namespace {
// Declared ahead because this function and JSStdObject_ToJson call each other for nested objects.
json_object* JSStdObject_ValueToJson(const RValue* v, int depth);

json_object* JSStdObject_ToJson(ZVObjectBase* o, int depth)
{
    json_object* out = json_object_new_object();
    CPropertyIterator it(o, kJSEnumerable);
    RValue name;
    while (it.Next(&name)) {
        const char* text = RValue_GetStringPtr(&name);
        RValue v;
        // Fetches the value through the object by name, since the iterator hands out only names.
        JS_GetProperty(o, &v, text);
        // json-c takes over the child's reference here, so releasing the root releases the whole
        // tree. A null child is written as JSON null.
        json_object_object_add(out, text ? text : "", JSStdObject_ValueToJson(&v, depth + 1));
        RValue_Free(&v);
        RValue_Free(&name);
    }
    return out;
}

json_object* JSStdObject_ValueToJson(const RValue* v, int depth)
{
    // Objects are followed here, with the depth bound; every other value converts as any
    // engine value does.
    if (v->Kind() != VALUE_OBJECT) return File_ValueToJson(v);
    // The root has depth 0 and each nested object adds one, so an object met at depth 64 becomes
    // null. This is what ends the recursion when an object contains itself. Functions become null
    // as well.
    if (v->m_obj && depth < 64 && !JS_IsFunctionObject(v->m_obj)) return JSStdObject_ToJson(v->m_obj, depth);
    return nullptr;
}
}  // namespace

// Never returns null for a value that is not an object, but an empty JSON object. The caller owns
// the result and releases it with json_object_put.
json_object* JS_ObjectToJson(const RValue* object)
{
    if (object->Kind() != VALUE_OBJECT || !object->m_obj) return json_object_new_object();
    return JSStdObject_ToJson(object->m_obj, 0);
}
