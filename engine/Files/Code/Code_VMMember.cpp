#include "Files/Code/Code_VMMember.h"

#include "Files/Code/Code_GC.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_VM.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Function/Function_Misc.h"
#include "Files/Object/Instance_Class.h"
#include "Files/javascript/Javascript.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {
// A prototype chain longer than this is taken for a cycle and ends the walk.
constexpr int kVMMember_MaxChain = 10000;

void VMMember_SetUndefined(RValue* v)
{
    RValue_Free(v);
    RValue_SetUndefined(v);
}

// Throws "Variable OBJECT.NAME(ID, INDEX) cannot be resolved." (or the form of format) as a
// ReferenceError or a TypeError.
void VMMember_ThrowUnresolved(const VMFrame* f, const TVMRef& r, const char* format, bool reference)
{
    char message[1024];
    std::snprintf(message, sizeof message, format, Variable_GetTargetObjectName(r.scope), VM_RefName(f, r),
                  r.id, r.index);
    if (reference)
        JS_ThrowReferenceError(message);
    else
        JS_ThrowTypeError(message);
}

// The object a container reaches: an object as it is, anything else through ToObject, which
// throws "unable to convert to object" when it fails (converted receives the new object).
ZVObjectBase* VMMember_ToObject(const RValue& container, RValue* converted)
{
    if (ZVObjectBase* object = VM_ObjectOfValue(container)) return object;
    RValue_InitUnset(converted);
    if (F_JS_ToObject(converted, &container) == kJSDone && converted->Kind() == VALUE_OBJECT &&
        converted->m_obj)
        return converted->m_obj;
    RValue_Free(converted);
    RValue_InitUnset(converted);
    if (!JS_IsUnwinding()) JS_ThrowTypeError("unable to convert to object");
    return nullptr;
}

bool VMMember_IsMissing(const RValue& container)
{
    const uint32_t k = container.Kind();
    return k == VALUE_UNSET || k == VALUE_UNDEFINED ||
           ((k == VALUE_OBJECT || k == VALUE_PTR) && !container.m_ptr);
}

// The key of container[key] as an element index; a key that is no number in the range of
// indices gives -1, which the element access reports as out of range.
int32_t VMMember_Index(const RValue& key)
{
    double d;
    switch (key.Kind()) {
        case VALUE_REAL:
        case VALUE_BOOL:
            d = key.m_real;
            break;
        case VALUE_INT32:
            return key.m_i32 == kArrayNoIndex ? -1 : key.m_i32;
        case VALUE_INT64:
            d = double(key.m_i64);
            break;
        default:
            d = JS_ToNumber(&key);
            break;
    }
    if (!(d > -2147483648.0 && d < 2147483648.0)) return -1;
    return int32_t(std::trunc(d));
}

// The text of a key through ToString; false with an exception thrown or pending.
bool VMMember_KeyText(const RValue& key, RValue* text)
{
    const int status = JS_ToString(text, &key);
    if (status == kJSDone && text->Kind() == VALUE_STRING) return true;
    RValue_Free(text);
    RValue_InitUnset(text);
    if (!JS_IsUnwinding()) JS_ThrowTypeError("could not convert array-style access key to a string");
    return false;
}

const char* VMMember_Text(const RValue& text)
{
    return text.m_str && text.m_str->m_text ? text.m_str->m_text : "";
}

// The first set value of the name along the object's prototypes (own property first), or null.
RValue* VMMember_Find(ZVObjectBase* object, const char* name)
{
    int n = 0;
    for (ZVObjectBase* o = object; o && n < kVMMember_MaxChain; o = o->m_prototype, ++n) {
        RValue* slot = JS_OwnNamedSlot(o, name, false);
        if (slot && slot->Kind() != VALUE_UNSET) return slot;
    }
    return nullptr;
}

// The object a read of r reaches (a primitive container through ToObject, the new object
// kept by hold), or null when the read is over: a missing container gives undefined while bad
// references are ignored and throws otherwise.
ZVObjectBase* VMMember_ReadTarget(const VMFrame* f, const TVMRef& r, RValue* out, CValueHolder& hold)
{
    if (VMMember_IsMissing(r.container)) {
        if (Misc_IgnoreBadRefs())
            VMMember_SetUndefined(out);
        else
            VMMember_ThrowUnresolved(f, r, "Variable %s.%s(%d, %d) cannot be resolved.",
                                     r.container.Kind() == VALUE_UNSET);
        return nullptr;
    }
    RValue converted;
    RValue_InitUnset(&converted);
    ZVObjectBase* object = VMMember_ToObject(r.container, &converted);
    hold = CValueHolder::Adopt(converted);
    return object;
}
}  // namespace

ZVObjectBase* VM_ObjectOfValue(const RValue& v)
{
    if (v.Kind() == VALUE_OBJECT) return v.m_obj;
    if (v.Kind() != VALUE_PTR || !v.m_ptr) return nullptr;
    // Mended: pointer values also carry buffers, surfaces and window handles; only one that
    // is a live script object is read as an object.
    for (int32_t i = 0, n = GC_SlotCapacity(); i < n; ++i)
        if (GC_SlotAt(i) == v.m_ptr) return static_cast<ZVObjectBase*>(v.m_ptr);
    return nullptr;
}

CInstance* VM_ObjectAsSelf(ZVObjectBase* object)
{
    if (object->m_objectKind == OBJECT_KIND_INSTANCE) return static_cast<CInstance*>(object);
    return reinterpret_cast<CInstance*>(object);
}

const char* VM_RefName(const VMFrame* f, const TVMRef& r)
{
    const int32_t table = r.scope == kScopeGlobal                      ? kScopeGlobal
                          : (r.scope == kScopeLocal || r.scope == -12) ? kScopeLocal
                                                                       : kScopeInstance;
    return Variable_GetName(f->m_codeName, table, r.id);
}

bool VM_ReadMember(VMFrame* f, const TVMRef& r, RValue* out)
{
    CValueHolder hold;
    ZVObjectBase* object = VMMember_ReadTarget(f, r, out, hold);
    if (!object) return true;
    if (object->m_objectKind == OBJECT_KIND_INSTANCE)
        return Variable_GetValue_Direct(static_cast<CInstance*>(object), r.id, r.index, out);
    bool ok = true;
    if (RValue* found = VMMember_Find(object, VM_RefName(f, r))) {
        if (JS_IsAccessorPair(found)) {
            const RValue pair = *found;  // objects are not counted
            JS_CallGetter(object, out, &pair);
        } else {
            ok = Array_GetElement(out, found, r.index);
        }
    }
    if (out->Kind() == VALUE_UNSET) VMMember_SetUndefined(out);
    return ok;
}

bool VM_StoreMember(VMFrame* f, const TVMRef& r, const RValue* value)
{
    ZVObjectBase* object = VM_ObjectOfValue(r.container);
    if (!object) {
        if (!Misc_IgnoreBadRefs())
            VMMember_ThrowUnresolved(f, r, "Variable %s.%s(%d, %d) cannot be resolved.", false);
        return true;
    }
    if (object->m_objectKind == OBJECT_KIND_INSTANCE)
        return Variable_SetValue_Direct(static_cast<CInstance*>(object), r.id, r.index,
                                        const_cast<RValue*>(value));
    CContextScope context(object);
    const char* name = VM_RefName(f, r);
    if (RValue* found = VMMember_Find(object, name)) {
        if (JS_IsAccessorPair(found)) {
            const RValue pair = *found;
            JS_CallSetter(object, value, &pair);
            return true;
        }
    }
    if (!JS_CanPut(object, name)) return true;  // dropped without a word, as a put that may not store
    RValue* slot = JS_OwnNamedSlot(object, name, true);
    if (slot->Kind() == VALUE_UNSET && !object->IsExtensible()) {
        RValue_SetUndefined(slot);
        return true;
    }
    Variable_AssignKeepingFlags(object, slot, value, r.index);
    return true;
}

bool VM_ReadKey(VMFrame* f, const TVMRef& r, RValue* out)
{
    if (r.container.Kind() == VALUE_ARRAY)
        return Array_GetElement(out, const_cast<RValue*>(&r.container), VMMember_Index(r.key));
    CValueHolder hold;
    ZVObjectBase* object = VMMember_ReadTarget(f, r, out, hold);
    if (!object) return true;
    RValue_Free(out);
    RValue_InitUnset(out);
    if (object->m_className && std::strcmp(object->m_className, "Array") == 0) {
        RValue value;
        JS_MakeObjectValue(&value, object);
        JS_GetObjectMember(&value, &r.key, out);
    } else {
        RValue text;
        if (!VMMember_KeyText(r.key, &text)) return true;
        CValueHolder held = CValueHolder::Adopt(text);
        JS_Get(object, out, VMMember_Text(text));
    }
    if (out->Kind() == VALUE_UNSET) VMMember_SetUndefined(out);
    return true;
}

bool VM_StoreKey(VMFrame* f, TVMRef& r, const RValue* value)
{
    if (r.container.Kind() == VALUE_ARRAY && r.container.m_arr) {
        // A temporary array that only the stack holds is simply dropped.
        RefArray* array = r.container.m_arr;
        if (array->m_count.load() <= 1) return true;
        // The stack's reference goes first, so that the element is written into the array the
        // variable holds rather than into a copy (the value keeps pointing at the array).
        RValue_Free(&r.container);
        RValue* element = Array_GetWriteRef(&r.container, VMMember_Index(r.key));
        if (element) RValue::Assign(element, value);
        // Still shared with no writer: the write went into a copy that nothing else holds.
        if (r.container.m_arr != array) RValue_Free(&r.container);
        RValue_InitUnset(&r.container);
        return element != nullptr;
    }
    ZVObjectBase* object = VM_ObjectOfValue(r.container);
    if (!object) {
        if (!Misc_IgnoreBadRefs())
            VMMember_ThrowUnresolved(f, r, "Variable %s[%s](%d, %d) cannot be resolved.", false);
        return true;
    }
    RValue text;
    if (!VMMember_KeyText(r.key, &text)) return true;
    CValueHolder held = CValueHolder::Adopt(text);
    const char* name = VMMember_Text(text);
    CContextScope context(object);
    RValue found;
    JS_GetProperty(object, &found, name);
    CValueHolder hold = CValueHolder::Adopt(found);
    if (JS_IsAccessorPair(&found))
        JS_CallSetter(object, value, &found);
    else
        JS_Put(object, value, name, false);
    return true;
}

void VM_DeleteMember(VMFrame* f, const TVMRef& r, RValue* result)
{
    if (r.container.Kind() == VALUE_UNSET) {
        JS_ThrowReferenceError("Cannot find variable to delete");
        return;
    }
    ZVObjectBase* object = VM_ObjectOfValue(r.container);
    if (!object) {
        if (Misc_IgnoreBadRefs())
            RValue_SetReal(result, 0.0);
        else
            VMMember_ThrowUnresolved(f, r, "Variable %s.%s(%d, %d) cannot be resolved.", false);
        return;
    }
    RValue text;
    RValue_InitUnset(&text);
    if (r.scope == -10 && !VMMember_KeyText(r.key, &text)) return;
    CValueHolder held = CValueHolder::Adopt(text);
    RValue answer;
    RValue_InitUnset(&answer);
    JS_DeleteProperty(object, &answer, r.scope == -10 ? VMMember_Text(text) : VM_RefName(f, r), false);
    if (JS_IsUnwinding()) {
        RValue_Free(&answer);
        return;
    }
    const bool yes = answer.Kind() == VALUE_BOOL || answer.Kind() == VALUE_REAL ? answer.m_real != 0 : false;
    RValue_Free(&answer);
    RValue_Free(result);
    result->m_real = yes ? 1.0 : 0.0;
    result->m_flags = 0;
    result->m_kind = VALUE_BOOL;
}
