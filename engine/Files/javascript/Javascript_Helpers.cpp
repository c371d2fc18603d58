/*
 * Supplies the built-in functions behind language constructs such as typeof, new, instanceof,
 * for-in loops and array, object and accessor literals, and registers them by name in one table.
 * The routines write their value through result and report misuse by a script exception or a
 * runtime error. For-in loops carry state between calls: one helper puts an iterator in a table
 * and returns its index as a value, the next two find it again by that index, and the walked
 * object is held for the collector under the same number. The try, throw and finally names lead to
 * routines that work on the exception state.
 */
#include "Files/javascript/Javascript_Std.h"

#include "Files/Base/Console.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_GC.h"
#include "Files/Code/Code_Record.h"
#include "Files/Code/Code_VM.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Script/Script_Class.h"
#include "Files/Script/Script_Main.h"
#include "Files/Support/Support_Array.h"

#include <memory>
#include <vector>

namespace {
// For-in iterators live here; an iterator value holds its index (values copy 32 bits of it).
// Owned: a loop left by an exception never deletes its iterator, which then goes with the table.
std::vector<std::unique_ptr<CPropertyIterator>>& JSHelpers_Iterators()
{
    static std::vector<std::unique_ptr<CPropertyIterator>> iterators;
    return iterators;
}

// Gives null for a value of another kind, an index out of range and an iterator already deleted,
// so callers need a single test.
CPropertyIterator* JSHelpers_Iterator(const RValue* v)
{
    if (v->Kind() != VALUE_ITERATOR) return nullptr;
    auto& all = JSHelpers_Iterators();
    return v->m_i32 >= 0 && size_t(v->m_i32) < all.size() ? all[size_t(v->m_i32)].get() : nullptr;
}

void Helper_Print(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    const char* text = argc > 0 ? Arg_GetString(args, 0) : "";
    g_debugConsole->Output("%s\n", text ? text : "");
}

void Helper_Fail(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    const char* text = argc > 0 ? Arg_GetString(args, 0) : "";
    // The text is passed through "%s" so that percent signs in it are not read as format codes.
    Runtime_Error("%s", text ? text : "");
}

void Helper_typeof(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    const RValue* v = JSStd_Arg(argc, args, 0);
    const char* name = "[[unknown]]";
    switch (v->Kind()) {
        case VALUE_REAL:
        case VALUE_INT32:
        case VALUE_INT64:
            name = "number";
            break;
        case VALUE_STRING:
            name = "string";
            break;
        case VALUE_UNDEFINED:
        // A variable that was never set answers "undefined" here instead of throwing, unlike in
        // Helper_new and Helper_instanceof.
        case VALUE_UNSET:
            name = "undefined";
            break;
        case VALUE_OBJECT:
            name = JS_IsFunctionObject(v->m_obj) ? "function" : "object";
            break;
        // null answers "object", as the JavaScript language defines it.
        case VALUE_NULL:
            name = "object";
            break;
        case VALUE_BOOL:
            name = "boolean";
            break;
        default:
            break;
    }
    JSStd_SetText(result, name);
}

// args[0] is the function and the rest are its own arguments: new F(1, 2) arrives with argc 3, and
// the constructor sees argc 2 starting at args + 1. The function is also passed as self, which
// JS_ConstructScriptFunction relies on. After a throw the helper must return at once, as throwing
// does not leave the routine.
void Helper_new(RValue& result, CInstance*, CInstance* other, int argc, RValue* args)
{
    if (argc > 0 && args[0].Kind() == VALUE_OBJECT && args[0].m_obj) {
        ZVObjectBase* f = args[0].m_obj;
        if (!JS_IsFunctionObject(f)) {
            JS_ThrowTypeError("Trying to construct something that isn't a function");
            return;
        }
        TBuiltinFn construct = static_cast<CScriptRef*>(f)->m_construct;
        if (!construct) {
            JS_ThrowTypeError("Trying to construct something that does not have a constructor");
            return;
        }
        ContextStack_Push(f);
        construct(result, reinterpret_cast<CInstance*>(f), other, argc - 1, args + 1);
        ContextStack_Pop();
        return;
    }
    // An unset value means that the name does not exist, so it gets a ReferenceError; other values
    // that are no objects get the TypeError below.
    if (argc > 0 && args[0].Kind() == VALUE_UNSET) {
        JS_ThrowReferenceError("Trying to find a constructor which does not exist");
        return;
    }
    JS_ThrowTypeError("Trying to construct something which isn't an object");
}

void Helper_delete(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc > 0) {
        RValue_Free(&args[0]);
        // The freed argument becomes undefined, so a later free of the same slot finds nothing to
        // release.
        args[0].m_i64 = 0;
        args[0].m_flags = 0;
        args[0].m_kind = VALUE_UNDEFINED;
    }
    JSStd_SetUndefined(result);
}

void Helper_scriptRef(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc <= 0) return;
    // Script ids start at kFunctionIdScriptBase, so taking the base off gives the script's index.
    // An id with no script behind it leaves result as it was.
    CScript* s = Script_Data(Arg_GetInt32(args, 0) - kFunctionIdScriptBase);
    if (!s) return;
    CCode* code = s->GetCode();
    CScriptRef* function = JS_NewScriptFunction(s, code ? code->m_argumentCount : 0);
    // A function made inside running bytecode closes over the running call's locals, which
    // then outlive the call (the collector frees them).
    if (VMFrame* frame = g_vmCurrentFrame; frame && VM_FrameLocals(frame)) {
        JS_MakeObjectValue(&function->m_scope, frame->m_locals);
        GC_WriteBarrier(function, frame->m_locals);
        frame->m_localsProvided = 1;
    }
    JSStd_SetObject(result, function);
}

// The operands arrive right side first: for v instanceof F, args[0] is F and args[1] is v.
void Helper_instanceof(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    const RValue* ctor = JSStd_Arg(argc, args, 0);
    const RValue* value = JSStd_Arg(argc, args, 1);
    if (argc > 1 && value->Kind() == VALUE_UNSET) {
        JS_ThrowReferenceError("lhs of instanceof does not exist");
        return;
    }
    if (argc > 0 && ctor->Kind() == VALUE_UNSET) {
        JS_ThrowReferenceError("rhs of instanceof does not exist");
        return;
    }
    // Set ahead of the checks below, so that result already holds a boolean when one of them
    // throws and returns early.
    JSStd_SetBool(result, false);
    if (ctor->Kind() != VALUE_OBJECT || !ctor->m_obj) {
        JS_ThrowTypeError("Trying to look for instances of something which isn't an object");
        return;
    }
    if (!JS_IsFunctionObject(ctor->m_obj)) {
        JS_ThrowTypeError("Trying to find instances of something which isn't a function (2)");
        return;
    }
    const int r = JS_CallHasInstance(ctor->m_obj, value);
    if (r < 0)
        JS_ThrowTypeError("Trying to find instances of something which isn't a function (1)");
    else if (r == 2)
        JS_ThrowTypeError("Left-hand side of instanceof is not an object");
    else
        JSStd_SetBool(result, r == 1);
}

void Helper_This(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    JSStd_SetObject(result, JSStd_Self(self));
}
void Helper_Null(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    JSStd_SetObject(result, nullptr);
}
void Helper_Other(RValue& result, CInstance*, CInstance* other, int, RValue*)
{
    JSStd_SetObject(result, JSStd_Self(other));
}
void Helper_GlobalScope(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    JSStd_SetObject(result, g_globalObject);
}

void Helper_NewQBSArray(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Array_CreateFilled(&result, 0, nullptr);
    // Going down from the highest index lets the empty array reach its full size on the first
    // write; the later ones fall inside it.
    for (int i = argc - 1; i >= 0; --i) Array_SetElement(&result, &args[i], i);
}

void Helper_NewArray(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    RValue a;
    JS_NewArray(&a, uint32_t(std::max(argc, 8)));
    ZVObjectBase* store = JS_ElementStore(a.m_obj);
    for (int i = 0; i < argc; ++i) {
        RValue copy = args[i];
        copy.m_flags = kJSAllAttributes;
        JS_ArraySetElement(store, uint32_t(i), &copy);
    }
    // args are read in full before the old result is freed. The new array is then handed over by
    // plain assignment, so a is not freed.
    RValue_Free(&result);
    result = a;
}

void Helper_NewObject(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ZVObjectBase* o = JS_NewOrdinaryObject();
    JSStd_SetObject(result, o);
    // Names and values alternate: ("a", 1, "b", 2) makes two properties. The i + 1 < argc test
    // drops a last name that has no value, and a pair whose name is not a string is skipped.
    for (int i = 0; i + 1 < argc; i += 2) {
        const char* name = args[i].Kind() == VALUE_STRING ? RValue_GetStringPtr(&args[i]) : nullptr;
        if (name) JS_SetNamed(o, name, &args[i + 1], kJSAllAttributes);
    }
}

void Helper_NewProperty(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ZVObjectBase* pair = ZVObjectBase_Alloc(2, VALUE_UNSET, true);
    pair->m_objectKind = OBJECT_KIND_ACCESSOR;
    // The arguments come setter first, the reverse of the pair, where slot 0 is the getter. A half
    // that is not an object leaves its slot unset, which the accessor calls treat as missing.
    const RValue* getter = JSStd_Arg(argc, args, 1);
    const RValue* setter = JSStd_Arg(argc, args, 0);
    if (getter->Kind() == VALUE_OBJECT && getter->m_obj)
        JS_SetSlotObject(pair, 0, getter->m_obj, VALUE_ACCESSOR, 0);
    if (setter->Kind() == VALUE_OBJECT && setter->m_obj)
        JS_SetSlotObject(pair, 1, setter->m_obj, VALUE_ACCESSOR, 0);
    JSStd_SetObject(result, pair);
}

void Helper_ForInIterator(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    const RValue* v = JSStd_Arg(argc, args, 0);
    const uint32_t k = v->Kind();
    // An undefined result marks a loop with nothing to walk. Helper_ForInIteratorDelete accepts
    // it, but Helper_ForInIteratorGetNext raises an error on it, so the loop's code has to test
    // for it before asking for a name.
    if (k == VALUE_UNDEFINED || k == VALUE_NULL || k == VALUE_UNSET) {
        JSStd_SetUndefined(result);
        return;
    }
    RValue o;
    if (F_JS_ToObject(&o, v) != kJSDone) {
        JS_ThrowTypeError("Cannot convert argument of for-in loop to an object");
        return;
    }
    auto owned = std::make_unique<CPropertyIterator>(o.m_obj, kJSEnumerable);
    CPropertyIterator* it = owned.get();
    RValue_Free(&o);
    it->m_walk = true;
    auto& all = JSHelpers_Iterators();
    // The first empty slot is used again: with 0 and 2 taken, a new loop gets 1. The table
    // therefore grows only when each slot is taken, by an open loop or by one that an exception
    // left behind.
    size_t slot = 0;
    while (slot < all.size() && all[slot]) ++slot;
    if (slot == all.size()) all.push_back(nullptr);
    all[slot] = std::move(owned);
    JS_HoldObject(uint32_t(slot), it->m_object);  // the walked object may be one made just for the loop
    RValue_Free(&result);
    result.m_i64 = 0;
    result.m_i32 = int32_t(slot);
    result.m_flags = 0;
    result.m_kind = VALUE_ITERATOR;
}

// Undefined tells the loop that the walk is over. The iterator still stays in the table at that
// point, so the delete helper has to be called as well.
void Helper_ForInIteratorGetNext(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    CPropertyIterator* it = argc > 0 ? JSHelpers_Iterator(&args[0]) : nullptr;
    if (!it) {
        Runtime_Error(
            "For-in loop stack inbalance - expecting the iterator to be on top of the stack at this point");
        return;
    }
    RValue name;
    if (it->Next(&name)) {
        RValue_Free(&result);
        // Plain assignment moves the name into result, which is why name is not freed here.
        result = name;
    } else {
        JSStd_SetUndefined(result);
    }
}

void Helper_ForInIteratorDelete(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc <= 0 || args[0].Kind() == VALUE_UNDEFINED) return;
    CPropertyIterator* it = JSHelpers_Iterator(&args[0]);
    if (!it) {
        Runtime_Error(
            "For-in loop stack inbalance - expecting the iterator to be on top of the stack at this point");
        return;
    }
    // The hold is released and the slot emptied under the same index, which makes both free for a
    // later loop. The table does not shrink, so the indexes of other open loops stay valid.
    JS_HoldObject(uint32_t(args[0].m_i32), nullptr);
    JSHelpers_Iterators()[size_t(args[0].m_i32)].reset();
}
}  // namespace

// The strings are the link to the code that calls these helpers, so renaming one breaks the lookup
// under that name. Four of them share Helper_Fail, and a change there shows under each.
void JS_RegisterCompilerHelpers()
{
    static const TBuiltinReg rows[] = {
        {"$PRINT", Helper_Print, 1},
        {"$FAIL", Helper_Fail, 1},
        {"$ERROR", Helper_Fail, 1},
        {"ERROR", Helper_Fail, 1},
        {"testFailed", Helper_Fail, 1},
        {"@@typeof@@", Helper_typeof, 1},
        {"@@new@@", Helper_new, 1},
        {"@@delete@@", Helper_delete, 1},
        {"@@try_hook@@", JS_TryHookBuiltin, 2},
        {"@@try_unhook@@", JS_TryUnhookBuiltin, 0},
        {"@@throw@@", JS_ThrowBuiltin, 1},
        {"@@finish_catch@@", JS_FinishCatchBuiltin, 0},
        {"@@finish_finally@@", JS_FinishFinallyBuiltin, 0},
        {"@@script_ref@@", Helper_scriptRef, 0},
        {"@@instanceof@@", Helper_instanceof, 2},
        {"@@This@@", Helper_This, 0},
        {"@@Null@@", Helper_Null, 0},
        {"@@Other@@", Helper_Other, 0},
        {"@@GlobalScope@@", Helper_GlobalScope, 0},
        {"@@NewQBSArray@@", Helper_NewQBSArray, 0},
        {"@@NewArray@@", Helper_NewArray, 0},
        {"@@NewObject@@", Helper_NewObject, 0},
        {"@@NewProperty@@", Helper_NewProperty, 0},
        {"@@ForInIterator@@", Helper_ForInIterator, 0},
        {"@@ForInIteratorGetNext@@", Helper_ForInIteratorGetNext, 0},
        {"@@ForInIteratorDelete@@", Helper_ForInIteratorDelete, 0},
    };
    // The row count is worked out from the array, so adding a row needs no other change here.
    Code_Function_RegisterTable(rows, sizeof rows / sizeof rows[0]);
}

// Gives null when the value is no iterator or its loop has been deleted. The object returned is
// kept alive by the loop's hold, so it should not be relied on after the iterator is deleted.
ZVObjectBase* JS_ForInIteratorObject(const RValue* iterator)
{
    const CPropertyIterator* it = JSHelpers_Iterator(iterator);
    return it ? it->m_object : nullptr;
}
