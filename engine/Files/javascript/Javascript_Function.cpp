/*
 * Creates and calls the function objects of the script engine, and sets up and tears down the
 * standard objects around them. Ordinary calls go through JS_CallFunction, which adds bound
 * arguments and padding and then runs compiled code, bytecode or a native routine; accessors with
 * script bodies use the same runner without the padding. An exception thrown inside a call shows
 * as a return code taken from the unwinding flag. Objects that native code must keep alive sit in
 * one root object known to the collector, which has to exist before anything is kept.
 */
#include "Files/javascript/Javascript.h"
#include "Files/Debug/Profiler.h"
#include "Files/javascript/Javascript_Std.h"

#include "Files/Code/Code_Compiled.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_GC.h"
#include "Files/Code/Code_Record.h"
#include "Files/Code/Code_VMSupport.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Script/Script_Class.h"

#include <cstring>
#include <vector>

namespace {
// Arguments object of the innermost running script function, null when its code does not ask for
// one. JSFunction_RunScript saves and restores it around the body, so a nested call leaves the
// caller's object in place.
ZVObjectBase* JSFunction_currentArguments = nullptr;

void JSFunction_SetUndefined(RValue* v)
{
    v->m_i64 = 0;
    v->m_flags = 0;
    v->m_kind = VALUE_UNDEFINED;
}

// The declared parameter count: the function's "length" through the chain, 0 when absent.
int JSFunction_Length(ZVObjectBase* function)
{
    RValue length;
    JS_GetProperty(function, &length, "length");
    // The holder releases the looked-up value on whichever return is taken, and the number fields
    // are read before that happens.
    CValueHolder held = CValueHolder::Adopt(length);
    const uint32_t k = length.Kind();
    // Counts outside 1 to 65535 become 0, which bounds the padding a script can cause by its
    // "length". For example 2.7 gives 2, 65536 gives 0, and NaN fails both comparisons and gives
    // 0. Booleans keep their value in m_real too.
    if (k == VALUE_REAL || k == VALUE_BOOL)
        return length.m_real > 0 && length.m_real < 65536 ? int(length.m_real) : 0;
    if (k == VALUE_INT32) return length.m_i32 > 0 && length.m_i32 < 65536 ? length.m_i32 : 0;
    if (k == VALUE_INT64) return length.m_i64 > 0 && length.m_i64 < 65536 ? int(length.m_i64) : 0;
    return 0;
}

// The pointer is only relabelled. self may be a plain object, so the result must not be used as a
// room instance without a check of m_objectKind, such as the one in JSFunction_BuiltinSelf.
CInstance* JSFunction_AsInstance(ZVObjectBase* self)
{
    return reinterpret_cast<CInstance*>(self);
}

// A built-in variable's routines work on room instances only: any other self reads and writes
// the runner's dummy instance.
CInstance* JSFunction_BuiltinSelf(ZVObjectBase* self)
{
    if (self && self->m_objectKind == OBJECT_KIND_INSTANCE) return static_cast<CInstance*>(self);
    return Instance_DummyInstance();
}

// Runs a script function's body with self, the (padded) arguments and its arguments object,
// in a locals object of its own whose parent is the function's scope. The locals are freed on
// return unless the code keeps them (flags bit 1) or, for a plain call, reads its arguments
// object (bit 0); the collector takes them then.
void JSFunction_RunScript(CScriptRef* f, ZVObjectBase* self, RValue* result, int argc, RValue* args,
                          bool accessor = false)
{
    ZVObjectBase* argumentsObject = nullptr;
    if (f->m_codeFlags & 1) {
        RValue a;
        JS_CreateArgumentsObject(&a, f, argc, args, false);
        argumentsObject = a.m_obj;
    }
    ZVObjectBase* savedArguments = JSFunction_currentArguments;
    JSFunction_currentArguments = argumentsObject;
    CCode* code = f->m_code;
    // Read once, so that entering and leaving the section stay paired even if the body switches
    // the profiler on or off.
    const bool profiling = g_profilerActive;
    if (profiling)
        Profiler::EnterSection(1, code ? code->m_index : (f->m_script ? f->m_script->CodeIndex() : -1));
    CInstance* as = JSFunction_AsInstance(self);
    // A script's own compiled entry wins over the one on its code, and either wins over bytecode.
    const TCompiledFunction* compiled = f->m_script ? f->m_script->CompiledEntry() : nullptr;
    if (!compiled && code) compiled = code->m_compiled;
    if (compiled && compiled->m_function) {
        // Compiled functions take pointers to the arguments rather than the values, so what they
        // write lands in args itself. With no arguments they get null.
        std::vector<RValue*> pointers(static_cast<size_t>(argc > 0 ? argc : 0));
        for (int i = 0; i < argc; ++i) pointers[size_t(i)] = &args[i];
        compiled->m_function(as, as, result, argc, pointers.empty() ? nullptr : pointers.data());
    } else if (code && code->m_bytecode && code->m_bytecode->m_size > 0) {
        ZVObjectBase* locals = VM_CreateLocalsObject(code->m_localsCount);
        if (f->m_scope.Kind() == VALUE_OBJECT && f->m_scope.m_obj) {
            locals->m_outer = f->m_scope.m_obj;
            // The parent link is written straight into the field, so the collector has to be told
            // of the new reference.
            GC_WriteBarrier(locals, locals->m_outer);
        }
        VM_ExecuteCode(code, as, as, result, argc, args, locals, argumentsObject);
        // With flags 1, a plain call tests 1 & 3 and leaves the locals to the collector, while an
        // accessor tests 1 & 2 and frees them at once.
        if (!(f->m_codeFlags & (accessor ? 2u : 3u))) VM_FreeFrameLocals(locals);
        // A body that ends without returning a value gives its caller undefined.
        if (result->Kind() == VALUE_UNSET) JSFunction_SetUndefined(result);
    }
    if (profiling) Profiler::LeaveSection();
    JSFunction_currentArguments = savedArguments;
}

// name is borrowed from the built-in variable table, and pair is a bare pointer that stays valid
// because the root object refers to it.
struct TJSFunction_Accessor
{
    const char* name;
    ZVObjectBase* pair;
};

// What the standard objects' set-up keeps alive: the collector's engine root holds every
// prototype and the accessor pairs of the built-in variables.
struct TJSFunction_Runtime
{
    ZVObjectBase* root = nullptr;
    // Next free slot of root. It only moves up between set-ups, since kept objects are not given
    // back one by one.
    uint32_t rootSlots = 0;
    ZVObjectBase* errorPrototypes[JS_ERROR_TYPES] = {};
    std::vector<TJSFunction_Accessor> instanceAccessors;
    ZVObjectBase* arrayLength = nullptr;
    ZVObjectBase* held = nullptr;  // objects native code holds between calls, by index
    // Counts set-ups over the life of the process; freeing the standard objects does not lower it.
    int runs = 0;
};

TJSFunction_Runtime& JSFunction_Runtime()
{
    static TJSFunction_Runtime r;
    return r;
}

// Needs root to be set: the callers either test it first or, like JS_InitStandardObjects, have
// just made it.
void JSFunction_Keep(ZVObjectBase* object)
{
    TJSFunction_Runtime& r = JSFunction_Runtime();
    JS_SetSlotObject(r.root, r.rootSlots++, object, VALUE_OBJECT, 0);
}

}  // namespace

void JS_KeepAlive(ZVObjectBase* object)
{
    if (JSFunction_Runtime().root && object) JSFunction_Keep(object);
}

// Each index is a reusable place: a new object replaces the old one there, and null lets it go.
// The for-in helpers use an iterator's table index for this. The holder is made on first use and
// kept by the root, so letting go of something before anything was held creates nothing.
void JS_HoldObject(uint32_t index, ZVObjectBase* object)
{
    TJSFunction_Runtime& r = JSFunction_Runtime();
    if (!r.root) return;
    if (!r.held) {
        if (!object) return;
        r.held = JS_NewOrdinaryObject();
        JSFunction_Keep(r.held);
    }
    JS_SetSlotObject(r.held, index, object, object ? VALUE_OBJECT : VALUE_UNSET, 0);
}

// Stores the bare pointer. Keeping the prototype alive is a separate matter, for JS_KeepAlive or a
// reference from another live object.
void JS_SetErrorPrototype(int type, ZVObjectBase* prototype)
{
    if (type >= 0 && type < JS_ERROR_TYPES) JSFunction_Runtime().errorPrototypes[type] = prototype;
}

ZVObjectBase* g_JSObjectPrototype = nullptr;
ZVObjectBase* g_JSFunctionPrototype = nullptr;
ZVObjectBase* g_JSArrayPrototype = nullptr;

bool JS_IsFunctionObject(const ZVObjectBase* object)
{
    return object && object->m_objectKind == OBJECT_KIND_SCRIPTREF;
}

// Kinds not listed, such as VALUE_ACCESSOR or VALUE_ITERATOR, are internal to the engine and raise
// a runtime error instead of quietly answering false.
bool JS_IsCallable(const RValue* v)
{
    switch (v->Kind()) {
        case VALUE_REAL:
        case VALUE_STRING:
        case VALUE_UNDEFINED:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_NULL:
        case VALUE_BOOL:
        case VALUE_UNSET:
            return false;
        case VALUE_OBJECT:
            return JS_IsFunctionObject(v->m_obj);
        default:
            Runtime_Error("unhandled type for JS_IsCallable %d", int(v->Kind()));
            return false;
    }
}

ZVObjectBase* JS_CurrentArguments()
{
    return JSFunction_currentArguments;
}

// Returns kJSFailed and leaves result alone when function is no function object, kJSPending when
// an exception is unwinding after the call, and kJSDone otherwise. result should come in as unset,
// because the bytecode path reads its kind afterwards to see whether the body returned a value. A
// function with no code, script or native routine does nothing and still counts as called.
int JS_CallFunction(ZVObjectBase* self, RValue* result, ZVObjectBase* function, int argc, RValue* args)
{
    if (!JS_IsFunctionObject(function)) return kJSFailed;
    auto* f = static_cast<CScriptRef*>(function);
    // A bound object replaces the caller's self. A binding whose object is null keeps the caller's
    // self but can still carry bound arguments.
    if (f->m_boundSelf.Kind() == VALUE_OBJECT && f->m_boundSelf.m_obj) self = f->m_boundSelf.m_obj;
    if (argc < 0) argc = 0;
    // A bound function's own arguments go before the caller's, on every path that calls it.
    std::vector<RValue> withBound;
    if (f->m_boundSelf.Kind() == VALUE_OBJECT) {
        const RValue* bound = JS_OwnNamedSlot(f, "[[BoundArgs]]", false);
        ZVObjectBase* store =
            bound && bound->Kind() == VALUE_OBJECT ? JS_ElementStore(bound->m_obj) : nullptr;
        const uint32_t n = store ? JS_StoreLength(store) : 0;
        if (n > 0) {
            // Bound arguments (1, 2) and a call with (3) give the callee (1, 2, 3) and argc 3.
            // From here args points into withBound, which is why that vector is declared outside
            // this block: it has to live until the call is over.
            withBound.reserve(n + size_t(argc));
            for (uint32_t i = 0; i < n; ++i) withBound.push_back(*JS_StoreElement(store, i));
            for (int i = 0; i < argc; ++i) withBound.push_back(args[i]);
            argc = int(withBound.size());
            args = withBound.data();
        }
    }
    if (f->m_code || f->m_script) {
        // With a declared count of 3, one argument is passed on as three values, while five
        // arguments go through unchanged. Native routines skip this step and see the caller's own
        // count.
        const int length = JSFunction_Length(f);
        if (length > argc) {
            // Missing arguments read as undefined up to the declared count.
            std::vector<RValue> padded(static_cast<size_t>(length));
            for (int i = 0; i < length; ++i) {
                if (i < argc)
                    padded[size_t(i)] = args[i];
                else
                    JSFunction_SetUndefined(&padded[size_t(i)]);
            }
            JSFunction_RunScript(f, self, result, length, padded.data());
        } else {
            JSFunction_RunScript(f, self, result, argc, args);
        }
    } else if (f->m_native) {
        ContextStack_Push(self);
        CInstance* as = JSFunction_AsInstance(self);
        f->m_native(*result, as, as, argc, args);
        ContextStack_Pop();
    }
    // Code that throws still returns here in the normal way, so the unwinding flag is what tells
    // the caller to stop.
    return JS_IsUnwinding() ? kJSPending : kJSDone;
}

int JS_CallValue(ZVObjectBase* self, RValue* result, const RValue* function, int argc, RValue* args)
{
    if (function->Kind() != VALUE_OBJECT || !JS_IsFunctionObject(function->m_obj)) return kJSFailed;
    return JS_CallFunction(self, result, function->m_obj, argc, args);
}

namespace {
// Calls half (0 getter, 1 setter) of an accessor pair.
uint32_t JSFunction_CallHalf(ZVObjectBase* self, RValue* out, const RValue* accessor, uint32_t half,
                             RValue* value)
{
    // The accessor's kind comes back on each path, so the return value does not tell whether a
    // getter or setter really ran.
    const uint32_t kind = accessor->Kind();
    if ((kind != VALUE_OBJECT && kind != VALUE_ACCESSOR) || !accessor->m_obj ||
        accessor->m_obj->m_objectKind != OBJECT_KIND_ACCESSOR)
        return kind;
    ZVObjectBase* pair = accessor->m_obj;
    const RValue* slot = pair->m_slots && half < pair->m_slotCapacity ? &pair->m_slots[half] : nullptr;
    // A missing getter reads as undefined, and a missing setter silently drops the write.
    if (!slot || slot->Kind() == VALUE_UNSET || !slot->m_obj || !JS_IsFunctionObject(slot->m_obj)) {
        if (half == 0) JSFunction_SetUndefined(out);
        return kind;
    }
    auto* g = static_cast<CScriptRef*>(slot->m_obj);
    if (g->m_code || g->m_script) {
        // Accessor bodies get exactly their own argument: no padding to "length".
        JSFunction_RunScript(g, self, out, half == 1 ? 1 : 0, value, true);
        return kind;
    }
    if (g->m_native) {
        JS_CallFunction(self, out, g, half == 1 ? 1 : 0, value);
        return kind;
    }
    // Built-in variables keep their C++ routine as a raw pointer in an internal property, because
    // its signature differs from that of m_native.
    const RValue* builtin = JS_OwnNamedSlot(g, "[[Call_Cpp_Builtin]]", false);
    if (!builtin || builtin->Kind() != VALUE_PTR || !builtin->m_ptr) return kind;
    ContextStack_Push(self);
    CInstance* as = JSFunction_BuiltinSelf(self);
    // The stored pointer has lost its type, so half decides the cast. A getter must therefore sit
    // in slot 0 and a setter in slot 1, as JS_NewBuiltinVariableAccessor places them.
    if (half == 0) {
        RValue_InitUnset(out);
        reinterpret_cast<TBuiltinGetter>(builtin->m_ptr)(as, 0, out);
    } else {
        reinterpret_cast<TBuiltinSetter>(builtin->m_ptr)(as, 0, value);
    }
    ContextStack_Pop();
    return kind;
}
}  // namespace

uint32_t JS_CallGetter(ZVObjectBase* self, RValue* out, const RValue* accessor)
{
    return JSFunction_CallHalf(self, out, accessor, 0, nullptr);
}

// The setter gets a copy because its argument is passed as writable, while value is const for the
// caller. Whatever the setter returns is freed.
uint32_t JS_CallSetter(ZVObjectBase* self, const RValue* value, const RValue* accessor)
{
    RValue argument;
    RValue::InitCopy(&argument, value);
    RValue dropped;
    RValue_InitUnset(&dropped);
    const uint32_t kind = JSFunction_CallHalf(self, &dropped, accessor, 1, &argument);
    RValue_Free(&dropped);
    RValue_Free(&argument);
    return kind;
}

void JS_CreateArgumentsObject(RValue* out, ZVObjectBase* function, int argc, const RValue* args, bool strict)
{
    ZVObjectBase* a = JS_NewOrdinaryObject();
    a->m_className = "Arguments";
    a->m_getOwnProperty = JS_ArgumentsGetOwnProperty;
    RValue v;
    v.m_real = double(argc);
    v.m_kind = VALUE_REAL;
    JS_SetNamed(a, "length", &v, kJSWritable | kJSConfigurable);
    const int m = JSFunction_Length(function);
    // The store covers the larger of the declared and passed counts, while "length" holds the
    // passed one. With argc 1 and a declared count of 3, "length" is 1 and the store has three
    // elements, the last two undefined.
    const uint32_t n = uint32_t(std::max(m, argc));
    ZVObjectBase* store = JS_NewElementStore(n, VALUE_UNDEFINED);
    JS_SetSlotObject(a, 1, store, VALUE_OBJECT, 0);
    for (int i = argc - 1; i >= 0; --i) {
        // Property attributes travel in the flags of the value, so a copy is marked and the
        // caller's argument keeps its own flags.
        RValue e = args[i];
        e.m_flags = kJSAllAttributes;
        JS_ArraySetElement(store, uint32_t(i), &e);
    }
    JS_StoreSetLength(store, n);
    if (!strict) {
        JS_MakeObjectValue(&v, function);
        v.m_flags = kJSWritable | kJSConfigurable;
        JS_DefineOwnProperty(a, "callee", &v, false);
    }
    JS_MakeObjectValue(out, a);
}

// Returns 1 when the object in the function's slot 0 is on the prototype chain of value, 0 when it
// is not, and 2 when slot 0 holds no object to look for. The value itself is not compared, only
// its prototypes.
int JS_HasInstance(ZVObjectBase* function, const RValue* value)
{
    if (value->Kind() != VALUE_OBJECT || !value->m_obj) return 0;
    const RValue* proto = function->m_slots && function->m_slotCapacity > 0 ? &function->m_slots[0] : nullptr;
    if (!proto || proto->Kind() != VALUE_OBJECT || !proto->m_obj) return 2;
    // The limit ends the walk on a prototype chain that loops back on itself; the answer is then
    // 0.
    int n = 0;
    for (ZVObjectBase* o = value->m_obj->m_prototype; o && n < 100000; o = o->m_prototype, ++n)
        if (o == proto->m_obj) return 1;
    return 0;
}

// -1 stands apart from the 0, 1 and 2 of JS_HasInstance: it means that there is no test to run on
// this object.
int JS_CallHasInstance(ZVObjectBase* function, const RValue* value)
{
    if (!JS_IsFunctionObject(function)) return -1;
    auto* f = static_cast<CScriptRef*>(function);
    return f->m_hasInstance ? f->m_hasInstance(function, value) : -1;
}

int JS_FunctionLength(ZVObjectBase* function)
{
    return JSFunction_Length(function);
}

// routine may be null: JS_NewScriptFunction uses that to get the shared fields and then fills in
// script and code. The global Function prototype is read at the time of the call, so functions
// made before it exists get none.
CScriptRef* JS_NewNativeFunction(TBuiltinFn routine, int length)
{
    CScriptRef* f = CScriptRef_Alloc();
    f->m_prototype = g_JSFunctionPrototype;
    f->m_flags = kObjectFlagExtensible;
    f->m_className = "Function";
    f->m_getOwnProperty = JS_OrdinaryGetOwnProperty;
    f->m_defineOwnProperty = JS_OrdinaryDefineOwnProperty;
    f->m_deleteProperty = JS_OrdinaryDeleteProperty;
    f->m_native = routine;
    f->m_hasInstance = JS_HasInstance;
    GC_WriteBarrier(f, g_JSFunctionPrototype);
    RValue v;
    v.m_real = double(length);
    v.m_kind = VALUE_REAL;
    JS_SetNamed(f, "length", &v, 0);
    return f;
}

void JS_AddNativeMember(ZVObjectBase* target, const char* name, TBuiltinFn routine, int length,
                        uint32_t flags)
{
    JS_SetNamedObject(target, name, JS_NewNativeFunction(routine, length), flags);
}

namespace {
void JSFunction_NewPlainObject(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    RValue_Free(&result);
    JS_MakeObjectValue(&result, JS_NewOrdinaryObject());
}
}  // namespace

// One of getter and setter is expected; if both come in, the getter is stored. m_native is not set
// here, which is what sends JSFunction_CallHalf on to the stored pointer.
CScriptRef* JS_NewCppBuiltinFunction(TBuiltinGetter getter, TBuiltinSetter setter, int length)
{
    CScriptRef* f = CScriptRef_Alloc();
    f->m_hasInstance = JS_HasInstance;
    f->m_construct = JSFunction_NewPlainObject;
    RValue v;
    v.m_ptr = getter ? reinterpret_cast<void*>(getter) : reinterpret_cast<void*>(setter);
    v.m_flags = 0;
    v.m_kind = VALUE_PTR;
    JS_SetNamed(f, "[[Call_Cpp_Builtin]]", &v, 0);
    v.m_real = double(length);
    v.m_kind = VALUE_REAL;
    JS_SetNamed(f, "length", &v, 0);
    return f;
}

// A null routine leaves its slot unset, so a variable without a setter ignores writes and one
// without a getter reads as undefined.
ZVObjectBase* JS_NewBuiltinVariableAccessor(TBuiltinGetter getter, TBuiltinSetter setter)
{
    ZVObjectBase* pair = ZVObjectBase_Alloc(2, VALUE_UNSET, true);
    pair->m_objectKind = OBJECT_KIND_ACCESSOR;
    if (getter) JS_SetSlotObject(pair, 0, JS_NewCppBuiltinFunction(getter, nullptr, 0), VALUE_ACCESSOR, 0);
    if (setter) JS_SetSlotObject(pair, 1, JS_NewCppBuiltinFunction(nullptr, setter, 1), VALUE_ACCESSOR, 0);
    return pair;
}

ZVObjectBase* JS_NewNativeAccessor(TBuiltinFn getter, TBuiltinFn setter)
{
    ZVObjectBase* pair = ZVObjectBase_Alloc(2, VALUE_UNSET, true);
    pair->m_objectKind = OBJECT_KIND_ACCESSOR;
    JS_SetSlotObject(pair, 0, JS_NewNativeFunction(getter, 0), VALUE_ACCESSOR, 0);
    JS_SetSlotObject(pair, 1, JS_NewNativeFunction(setter, 0), VALUE_ACCESSOR, 0);
    return pair;
}

bool JS_IsGlobalBuiltinVariableName(const char* name)
{
    return name && Variable_BuiltIn_IsGlobalName(name);
}

CScriptRef* JS_NewScriptFunction(CScript* script, int length, uint32_t codeFlags)
{
    CScriptRef* f = JS_NewNativeFunction(nullptr, length);
    f->m_script = script;
    f->m_code = script ? script->GetCode() : nullptr;
    // The flags of the code win; the codeFlags parameter counts only when the script has no code.
    f->m_codeFlags = f->m_code ? f->m_code->m_argumentFlags : codeFlags;
    f->m_construct = JS_ConstructScriptFunction;
    // Each script function gets a fresh prototype object in slot 0, with "constructor" pointing
    // back at the function. Objects built by the function take it as their prototype, and
    // JS_HasInstance looks for it later.
    ZVObjectBase* proto = JS_NewOrdinaryObject();
    proto->m_className = "FunctionPrototype";
    JS_SetNamedObject(proto, "constructor", f, kJSWritable | kJSConfigurable);
    JS_SetSlotObject(f, 0, proto, VALUE_OBJECT, kJSWritable | kJSConfigurable);
    return f;
}

// self is the function being constructed, not an instance, which is how Helper_new passes it. A
// slot 0 without an object leaves the new object with no prototype. The body's own result is
// freed, and result receives the new object.
void JS_ConstructScriptFunction(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    ZVObjectBase* o = JS_NewOrdinaryObject();
    auto* f = reinterpret_cast<ZVObjectBase*>(self);
    if (JS_IsFunctionObject(f)) {
        const RValue* proto = f->m_slots && f->m_slotCapacity > 0 ? &f->m_slots[0] : nullptr;
        o->m_prototype = proto && proto->Kind() == VALUE_OBJECT ? proto->m_obj : nullptr;
        GC_WriteBarrier(o, o->m_prototype);
        if (static_cast<CScriptRef*>(f)->m_code || static_cast<CScriptRef*>(f)->m_script) {
            RValue body;
            RValue_InitUnset(&body);
            // Until result is set, nothing but this routine and the running body refers to o, so
            // it stays on the context stack meanwhile.
            CContextScope keep(o);
            JS_CallFunction(o, &body, f, argc, args);
            RValue_Free(&body);
        }
    }
    RValue_Free(&result);
    JS_MakeObjectValue(&result, o);
}

// ---- standard objects ----

ZVObjectBase* JS_ErrorPrototype(int type)
{
    return type >= 0 && type < JS_ERROR_TYPES ? JSFunction_Runtime().errorPrototypes[type] : nullptr;
}

void JS_InitStandardObjects()
{
    TJSFunction_Runtime& r = JSFunction_Runtime();
    ++r.runs;
    JS_ResetExceptions();
    r.root = ZVObjectBase_Alloc(64, VALUE_UNSET, true);
    r.root->m_className = "[[Runtime]]";
    r.rootSlots = 0;
    r.arrayLength = nullptr;
    // Given to the collector before the set-ups run, so that whatever they keep is reachable as
    // soon as it is stored.
    GC_SetEngineRoot(r.root);
    // The set-ups in their order: each later one makes native functions on the Function
    // prototype, and the Object prototype is linked in under the ones made before it.
    g_JSObjectPrototype = nullptr;
    g_JSQBObject = nullptr;
    JS_InitFunction();
    JS_InitGlobal();
    JS_InitObject();
    JS_InitArray();
    JS_InitString();
    JS_InitMath();
    JS_InitBoolean();
    JS_InitErrors();
    JS_InitNumber();
    JS_InitDate();
    JS_InitRegExp();
    JS_InitJSON();
    // Built-in variables as accessor properties: the per-instance ones go on each new
    // instance. One pair per variable serves every instance: the routines take the instance
    // as self.
    r.instanceAccessors.clear();
    for (int32_t i = 0; i < g_builtinVariableCount; ++i) {
        const BuiltinVariableEntry& e = g_builtinVariables[i];
        if (!e.m_name || JS_IsGlobalBuiltinVariableName(e.m_name)) continue;
        ZVObjectBase* pair = JS_NewBuiltinVariableAccessor(e.m_getter, e.m_setter);
        JSFunction_Keep(pair);
        r.instanceAccessors.push_back({e.m_name, pair});
    }
}

bool JS_StandardObjectsReady()
{
    return JSFunction_Runtime().root != nullptr;
}

int JS_InitStandardObjectsRuns()
{
    return JSFunction_Runtime().runs;
}

// Detaching the root leaves the objects in it to the collector instead of deleting them. The
// cached pointers are nulled along with it, so that none is used after its object is gone, and
// JS_StandardObjectsReady answers false from then on.
void JS_FreeStandardObjects()
{
    TJSFunction_Runtime& r = JSFunction_Runtime();
    if (r.root) GC_SetEngineRoot(nullptr);
    r.root = nullptr;
    r.rootSlots = 0;
    r.instanceAccessors.clear();
    r.arrayLength = nullptr;
    r.held = nullptr;
    for (ZVObjectBase*& p : r.errorPrototypes) p = nullptr;
    g_JSObjectPrototype = g_JSFunctionPrototype = g_JSArrayPrototype = nullptr;
    g_JSBooleanPrototype = g_JSQBObject = nullptr;
    JS_FreeNumberObjects();
    JS_FreeTextObjects();
    JS_FreeDataObjects();
    JS_ResetExceptions();
}

void JS_AddInstanceBuiltinAccessors(ZVObjectBase* instance)
{
    TJSFunction_Runtime& r = JSFunction_Runtime();
    // Instances made before the set-up get no built-in properties here, and the set-up does not go
    // back to add them.
    if (!r.root || !instance) return;
    for (const TJSFunction_Accessor& a : r.instanceAccessors)
        JS_SetNamedObject(instance, a.name, a.pair, kJSEnumerable);
}

ZVObjectBase* JS_ArrayLengthAccessor()
{
    TJSFunction_Runtime& r = JSFunction_Runtime();
    // Without a root nothing could keep a shared pair alive, so each call makes its own.
    if (!r.root) return JS_NewNativeAccessor(JS_ArrayLengthGet, JS_ArrayLengthSet);
    // One pair serves every array: its routines read the array they are called on.
    if (!r.arrayLength) {
        r.arrayLength = JS_NewNativeAccessor(JS_ArrayLengthGet, JS_ArrayLengthSet);
        JSFunction_Keep(r.arrayLength);
    }
    return r.arrayLength;
}
