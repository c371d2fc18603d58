#pragma once

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_Value.h"
#include "Files/javascript/JS_Runtime.h"
#include "Files/javascript/Javascript_UTF16.h"
#include "Files/Variable/Variable_BuiltIn.h"

#include <cstdint>

struct TVMErrorContext;

// The JS-style object runtime laid over the engine's script objects. Active while the data
// file's header sets the object-runtime flag; main thread only.
//
// A property is a value whose flags word carries its attributes; an absent property is a value
// of kind unset. Named properties always live in the object's variable map (never in its slot
// array, which holds the runtime's own slots: prototype objects, element stores, accessor halves).
// Out values (RValue* out) are raw memory on entry, nothing in them is released, and on return
// they hold their own references for the caller to release. Routines with the built-in
// signature (RValue& result) release the result's old content before they write it.

constexpr uint32_t kJSEnumerable = 1;
constexpr uint32_t kJSConfigurable = 2;
constexpr uint32_t kJSWritable = 4;
constexpr uint32_t kJSAllAttributes = 7;
constexpr uint32_t kJSAttributeMask = 7;

// Status of a conversion or a call.
constexpr int kJSDone = 0;
constexpr int kJSFailed = 1;   // the caller throws a TypeError of its own
constexpr int kJSPending = 2;  // an exception is pending: stop and pass 2 on
// Define results.
constexpr int kJSRejected = 0;
constexpr int kJSAccepted = 1;
constexpr int kJSRejectedThrow = 2;

// Property hooks are installed by whoever makes an object (ZVObjectBase's three hook fields);
// a null hook means: ask the prototype's.

// ---- object model ----
ZVObjectBase* JS_NewOrdinaryObject();
void JS_GetOwnProperty(ZVObjectBase* object, RValue* out, const char* name);
// JS_GetProperty (JS_Runtime.h), then an accessor's getter is called with the object as self.
// Answers a call status.
int JS_Get(ZVObjectBase* object, RValue* out, const char* name);
bool JS_CanPut(ZVObjectBase* object, const char* name);
// A define result, or the setter's status.
int JS_Put(ZVObjectBase* object, const RValue* value, const char* name, bool throwFlag);
int JS_DefineOwnProperty(ZVObjectBase* object, const char* name, const RValue* descriptor, bool throwFlag);
int JS_DefineOwnProperty(ZVObjectBase* object, const RValue* name, const RValue* descriptor, bool throwFlag);
// out is a bool value; a TypeError is thrown for a non-configurable property in strict mode.
void JS_DeleteProperty(ZVObjectBase* object, RValue* out, const char* name, bool strict);
void JS_OrdinaryGetOwnProperty(ZVObjectBase* object, RValue* out, const char* name);
int JS_OrdinaryDefineOwnProperty(ZVObjectBase* object, const char* name, const RValue* descriptor,
                                 bool throwFlag);
void JS_OrdinaryDeleteProperty(ZVObjectBase* object, RValue* out, const char* name, bool strict);
void JS_ArgumentsGetOwnProperty(ZVObjectBase* object, RValue* out, const char* name);
void JS_ArgumentsPutElement(ZVObjectBase* object, const RValue* value, const char* name);
bool JS_SameValue(const RValue* a, const RValue* b);
bool JS_IsDataDescriptor(const RValue* value);
bool JS_IsGenericDescriptor(const RValue* value);
bool JS_IsAccessorPair(const RValue* value);
// Status 0 or 1 (1: not an object, or a getter or setter that is not callable).
int JS_ToPropertyDescriptor(RValue* out, const RValue* object);
void JS_FromPropertyDescriptor(RValue* out, const RValue* property);
bool JS_GetObjectMember(const RValue* object, const RValue* key, RValue* out);
// The object's own named value slot (its variable map; a function object's "prototype" is
// its slot 0), or null; create adds the name.
RValue* JS_OwnNamedSlot(ZVObjectBase* object, const char* name, bool create);
// Stores a copy of value with flags as a named property (extensible or not).
void JS_SetNamed(ZVObjectBase* object, const char* name, const RValue* value, uint32_t flags);
void JS_SetNamedObject(ZVObjectBase* object, const char* name, ZVObjectBase* value, uint32_t flags);
// Runtime slot i of an object (its slot array, grown on demand).
RValue* JS_Slot(ZVObjectBase* object, uint32_t i);
void JS_SetSlotObject(ZVObjectBase* object, uint32_t i, ZVObjectBase* value, uint32_t kind, uint32_t flags);
void JS_MakeObjectValue(RValue* out, ZVObjectBase* object);

// ---- conversions and comparisons ----
int JS_ToNumber(RValue* out, const RValue* value);
int JS_ToString(RValue* out, const RValue* value);
int F_JS_ToPrimitive(RValue* out, const RValue* value, uint32_t hint);
int JS_DefaultValue(ZVObjectBase* object, RValue* out, uint32_t hint);
int F_JS_ToObject(RValue* out, const RValue* value);
bool JS_ToBoolean(const RValue* value);
int JS_ToInt32(RValue* out, const RValue* value);
int JS_ToUint32(RValue* out, const RValue* value);
double JS_ToInteger(const RValue* value);
bool JS_IsPrimitive(const RValue* value);
bool JS_IsWhiteSpace(uint32_t codePoint);
int JS_AbstractEquals(RValue* out, const RValue* x, const RValue* y);
bool JS_StrictEquals(const RValue* x, const RValue* y);
int JS_RelationalCompare(RValue* out, const RValue* x, const RValue* y, bool leftFirst);
bool JS_KindsDiffer(uint32_t a, uint32_t b);
// The number text of a finite, non-zero double into buffer, NUL-terminated; answers its length.
// The buffer must hold 64 bytes: bytes past the text may be written too.
int JS_NumberText(double x, char* buffer);

// ---- function objects and calls ----
// A built-in variable's getter or setter as the function objects of accessor properties hold it.
struct TJSBuiltinAccess
{
    TBuiltinGetter getter;
    TBuiltinSetter setter;
};
bool JS_IsFunctionObject(const ZVObjectBase* object);
int JS_CallFunction(ZVObjectBase* self, RValue* result, ZVObjectBase* function, int argc, RValue* args);
// The declared parameter count of a function: its "length" through the chain, 0 when absent.
int JS_FunctionLength(ZVObjectBase* function);
void JS_CreateArgumentsObject(RValue* out, ZVObjectBase* function, int argc, const RValue* args, bool strict);
int JS_HasInstance(ZVObjectBase* function, const RValue* value);
// Calls the function's has-instance operation: -1 when it has none.
int JS_CallHasInstance(ZVObjectBase* function, const RValue* value);
CScriptRef* JS_NewNativeFunction(TBuiltinFn routine, int length);
void JS_AddNativeMember(ZVObjectBase* target, const char* name, TBuiltinFn routine, int length,
                        uint32_t flags);
CScriptRef* JS_NewCppBuiltinFunction(TBuiltinGetter getter, TBuiltinSetter setter, int length);
ZVObjectBase* JS_NewBuiltinVariableAccessor(TBuiltinGetter getter, TBuiltinSetter setter);
ZVObjectBase* JS_NewNativeAccessor(TBuiltinFn getter, TBuiltinFn setter);
bool JS_IsGlobalBuiltinVariableName(const char* name);
// A script function object for a script (compiled or bytecode) with its declared length; the
// code flags are its code entry's when it has one, else codeFlags (bit 0: the body reads its
// arguments object).
CScriptRef* JS_NewScriptFunction(CScript* script, int length, uint32_t codeFlags = 0);
void JS_ConstructScriptFunction(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
bool JS_StandardObjectsReady();
// Counts the runs of JS_InitStandardObjects in this process.
int JS_InitStandardObjectsRuns();
// The arguments object of the innermost running script call (null outside one).
ZVObjectBase* JS_CurrentArguments();

// The prototypes the standard objects' set-ups fill in (null until JS_InitStandardObjects).
extern ZVObjectBase* g_JSObjectPrototype;
extern ZVObjectBase* g_JSFunctionPrototype;
extern ZVObjectBase* g_JSArrayPrototype;

// ---- exceptions and error objects ----
enum TJSErrorType : int {
    JS_ERROR = 0,
    JS_EVAL_ERROR,
    JS_RANGE_ERROR,
    JS_REFERENCE_ERROR,
    JS_SYNTAX_ERROR,
    JS_TYPE_ERROR,
    JS_URI_ERROR,
    JS_ERROR_TYPES
};
const char* JS_ErrorTypeName(int type);
ZVObjectBase* JS_ErrorPrototype(int type);
void JS_CreateErrorObject(const char* typeName, ZVObjectBase* prototype, RValue* result, int argc,
                          const RValue* args);
void JS_ThrowError(int type, const char* message);
void JS_ThrowTypeError(const char* message);
void JS_ThrowRangeError(const char* message);
void JS_ThrowReferenceError(const char* message);
void JS_ThrowSyntaxError(const char* message);
void JS_ThrowNoMessage(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// The error constructors (call and construct operation of each error type).
void JS_ErrorConstruct(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_EvalErrorConstruct(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_RangeErrorConstruct(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_ReferenceErrorConstruct(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_SyntaxErrorConstruct(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_TypeErrorConstruct(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_URIErrorConstruct(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_FindHandler();
// The bodies of "@@throw@@", "@@try_hook@@", "@@try_unhook@@", "@@finish_catch@@" and
// "@@finish_finally@@" (built-in signature).
void JS_ThrowBuiltin(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_TryHookBuiltin(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_TryUnhookBuiltin(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_FinishCatchBuiltin(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_FinishFinallyBuiltin(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Set while a thrown exception is carried out to its handler.
extern bool g_jsUnwinding;
inline bool JS_IsUnwinding()
{
    return g_jsUnwinding;
}
bool JS_IsExceptionPending();
const RValue* JS_CurrentException();
// The interpreter loop's step after an instruction or call while unwinding: true when context
// holds the chosen handler; then the unwinding flag is cleared, exception receives a copy of
// the current exception and the context's program counter is the handler's.
bool JS_ResumeAtHandler(TVMErrorContext* context, RValue* exception);
// Forgets the exception state (a new game).
void JS_ResetExceptions();

// ---- arrays and element stores ----
void JS_NewArray(RValue* result, uint32_t capacity);
ZVObjectBase* JS_NewElementStore(uint32_t capacity, uint32_t freshKind);
// The element store of an Array or Arguments object (slot 1), or null.
ZVObjectBase* JS_ElementStore(ZVObjectBase* object);
uint32_t JS_StoreLength(const ZVObjectBase* store);
// Element i of a store (absent past the end or for a hole); never null.
inline const RValue* JS_StoreElement(const ZVObjectBase* store, uint32_t i);
const RValue* JS_StoreElementSlow(const ZVObjectBase* store, uint32_t i);
// Stores a copy of value with its flags at index, growing the store and its length.
inline bool JS_ArraySetElement(ZVObjectBase* store, uint32_t index, const RValue* value);
bool JS_ArraySetElementSlow(ZVObjectBase* store, uint32_t index, const RValue* value);
void JS_StoreSetLength(ZVObjectBase* store, uint32_t length);
void ArrayElementPut(const RValue* object, const RValue* key, const RValue* value);
// The Array hooks: a name of decimal digits (the empty name reads as 0) addresses an element.
void JS_Array_GetOwnProperty(ZVObjectBase* object, RValue* out, const char* name);
int JS_Array_DefineOwnProperty(ZVObjectBase* object, const char* name, const RValue* descriptor,
                               bool throwFlag);
int JS_Array_PutByName(ZVObjectBase* object, const RValue* value, const char* name);
// The "length" accessor pair of Array objects.
ZVObjectBase* JS_ArrayLengthAccessor();
void JS_ArrayLengthGet(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_ArrayLengthSet(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_ArrayConstruct(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void Array_isArray(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
int JS_SortCompareDefault(const RValue* x, const RValue* y);
int JS_SortCompareWith(const RValue* comparator, const RValue* x, const RValue* y);
// A comparator function value made ready once for a whole sort: a native function object
// with no bound self is called straight (a context push, the routine, a pop); any other goes
// through JS_CallFunction at each comparison. Answers as JS_SortCompareWith. A sort that
// pushes the null context itself for all its comparisons sets contextHeld.
struct TJSSortComparator
{
    const RValue* value = nullptr;
    TBuiltinFn native = nullptr;  // set for the straight call
    bool callable = false;        // the value is a function object
    bool contextHeld = false;
    RValue args[2];
};
void JS_SortComparatorInit(TJSSortComparator* comparator, const RValue* value);
int JS_SortCompareResolved(TJSSortComparator* comparator, const RValue* x, const RValue* y);
// A name made only of decimal digits (the empty name included when emptyIsIndex) as an index;
// false for any other name or one past 2^32 - 2.
bool JS_ParseIndex(const char* name, bool emptyIsIndex, uint32_t* index);

// The common cases inline: a dense element inside the length, and a store of a value that
// owns nothing over a slot that owns nothing. A store always has its slot array (made with
// at least one slot), so a nonzero capacity means the array is there.
inline bool JS_StoreIsDense(const ZVObjectBase* store, uint32_t i)
{
    // Two plain tests rather than one against the smaller bound: a write after a read of the
    // same element then knows the answer and drops its own test.
    return i < uint32_t(store->m_slotCount) && i < store->m_slotCapacity;
}

inline const RValue* JS_StoreElement(const ZVObjectBase* store, uint32_t i)
{
    if (JS_StoreIsDense(store, i)) [[likely]]
        return &store->m_slots[i];
    return JS_StoreElementSlow(store, i);
}

// Kinds a dense write may copy without a reference count or a barrier: none of string, array,
// ptr, vec3 (they own a resource), object or accessor (the collector must see them stored).
inline bool JS_StoreKindIsPlain(uint32_t kind)
{
    constexpr uint32_t kCounted = (1u << VALUE_STRING) | (1u << VALUE_ARRAY) | (1u << VALUE_PTR) |
                                  (1u << VALUE_VEC3) | (1u << VALUE_OBJECT) | (1u << VALUE_ACCESSOR);
    const uint32_t k = kind & kValueKindMask;
    return k >= 32 || ((kCounted >> k) & 1) == 0;
}

inline bool JS_ArraySetElement(ZVObjectBase* store, uint32_t i, const RValue* value)
{
    // The value is read whole before anything is written: a write through the slot could alias
    // it, and the copies would be read again.
    const int64_t bits = value->m_i64;
    const uint32_t flags = value->m_flags;
    const uint32_t kind = value->m_kind;
    if (JS_StoreIsDense(store, i)) [[likely]] {
        RValue* slot = &store->m_slots[i];
        if (!slot->OwnsResource() && JS_StoreKindIsPlain(kind)) [[likely]] {
            slot->m_i64 = bits;
            slot->m_flags = flags;
            slot->m_kind = kind;
            return true;
        }
    }
    return JS_ArraySetElementSlow(store, i, value);
}
