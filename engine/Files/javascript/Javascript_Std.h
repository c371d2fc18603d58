#pragma once

#include "Files/javascript/Javascript.h"

#include <cstring>

// The standard objects' set-ups and the routines they share (main thread only).

// Keeps an object alive for the rest of the loaded game (the collector's engine root).
void JS_KeepAlive(ZVObjectBase* object);
// Keeps object reachable under index until it is replaced or released (null), for objects
// only native code points at between calls, such as the one a for-in loop walks.
void JS_HoldObject(uint32_t index, ZVObjectBase* object);
// The object a for-in iterator value walks; null when the value names no live iterator.
ZVObjectBase* JS_ForInIteratorObject(const RValue* iterator);
void JS_SetErrorPrototype(int type, ZVObjectBase* prototype);
extern ZVObjectBase* g_JSBooleanPrototype;
extern ZVObjectBase* g_JSQBObject;

void JS_InitFunction();
void JS_InitGlobal();
void JS_InitObject();
void JS_InitArray();
void JS_InitBoolean();
void JS_InitErrors();
void JS_InitString();
void JS_InitMath();
void JS_InitNumber();
void JS_InitDate();
void JS_InitRegExp();
void JS_InitJSON();
// Forget the prototypes the text-and-number set-ups keep (at shutdown).
void JS_FreeNumberObjects();
void JS_FreeTextObjects();
void JS_FreeDataObjects();
void JS_ConstructPlainObject(RValue& result);

// The 26 compiler helpers and the test-harness names, registered as built-in functions.
void JS_RegisterCompilerHelpers();

// The names of an object one at a time: its named properties (the variable map's order; a
// function's "prototype" after them), its elements, then (with the prototype walk) its
// prototypes' names not hidden by nearer ones.
class CPropertyIterator
{
public:
    CPropertyIterator(ZVObjectBase* object, uint32_t mask);
    ~CPropertyIterator();
    CPropertyIterator(const CPropertyIterator&) = delete;
    CPropertyIterator& operator=(const CPropertyIterator&) = delete;
    // out (raw memory) receives a new string value.
    bool Next(RValue* out);
    // A raw own name with its value (the value is borrowed, not counted); false when done.
    bool NextOwn(RValue* name, const RValue** value);

    ZVObjectBase* m_object;
    int m_state = 0;  // -1 a String object's indices, 0 named properties, 1 elements, 2 done
    int32_t m_stringIndices = 0;
    int32_t m_position = 0;
    uint32_t m_mask;
    bool m_walk = false;
    bool m_internalNames = false;
    bool m_prototypeDone = false;
    ZVObjectBase* m_origin = nullptr;
    CPropertyIterator* m_child = nullptr;
};
CPropertyIterator* JS_NewEnumerableIterator(ZVObjectBase* object);

// Routines the set-ups install.
void JS_BooleanCall(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_BooleanConstruct(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// new String(value) and new Number(value): the wrapper objects of primitives.
void JS_StringConstruct(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// The indices a String object answers from its text (its UTF-16 length); 0 for other objects.
int32_t JS_StringIndexCount(const ZVObjectBase* object);
void JS_NumberConstruct(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_Unimplemented(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_FunctionConstructorBody(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_parseInt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_parseFloat(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void Global_isNaN(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void Global_isFinite(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Sorts values[low..high]; 0, or the compare function's first -4 / -5.
int JS_Array_QuickSort(RValue* values, int64_t low, int64_t high, const RValue* comparator,
                       int (*compare)(const RValue* comparator, const RValue* x, const RValue* y));

// Small value helpers the standard objects share.
inline void JSStd_SetBool(RValue& v, bool b)
{
    RValue_Free(&v);
    v.m_real = b ? 1.0 : 0.0;
    v.m_flags = 0;
    v.m_kind = VALUE_BOOL;
}
inline void JSStd_SetUndefined(RValue& v)
{
    RValue_Free(&v);
    v.m_i64 = 0;
    v.m_flags = 0;
    v.m_kind = VALUE_UNDEFINED;
}
inline void JSStd_SetRealValue(RValue& v, double d)
{
    RValue_Free(&v);
    v.m_real = d;
    v.m_flags = 0;
    v.m_kind = VALUE_REAL;
}
inline void JSStd_SetObject(RValue& v, ZVObjectBase* o)
{
    RValue_Free(&v);
    JS_MakeObjectValue(&v, o);
}
inline void JSStd_SetText(RValue& v, const char* text)
{
    RValue_Free(&v);
    RValue_CreateString(&v, text);
}
// Argument i, or undefined past the count.
const RValue* JSStd_Arg(int argc, const RValue* args, int i);
// self as an object of the runtime (null for none).
inline ZVObjectBase* JSStd_Self(CInstance* self)
{
    return reinterpret_cast<ZVObjectBase*>(self);
}
inline bool JSStd_ClassIs(const ZVObjectBase* o, const char* name)
{
    return o && o->m_className && std::strcmp(o->m_className, name) == 0;
}
