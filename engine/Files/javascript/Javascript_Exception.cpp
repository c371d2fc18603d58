/*
 * Raises, routes and clears script exceptions, and builds the error objects that carry them. A
 * throw stores one owned value in process-wide state, then walks the execution contexts outward to
 * a try record with a target and moves that context's pc there. The unwinding flag ends when the
 * chosen context resumes, but the pending mark lasts until a catch finishes or the state is reset,
 * so the end of a finally block can send the same value on. If no context takes the value, its
 * text goes into a runtime error.
 */
#include "Files/javascript/Javascript.h"

#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_VMSupport.h"

#include <string>

namespace {
// The exception state of the process (main thread only).
struct TJSExceptionState
{
    RValue current = {{0}, 0, VALUE_UNSET};  // owned
    // Outlives g_jsUnwinding: resuming at a handler leaves this true, which is how
    // JS_FinishFinallyBuiltin knows that the exception still has to travel on.
    bool pending = false;
    // The context whose m_pc was moved to a target. JS_ResumeAtHandler compares addresses, so no
    // other context can take the exception.
    TVMErrorContext* handler = nullptr;
    int32_t handlerStack = 0;
};

// Constant-initialised: read at every call's end without a first-use guard.
constinit TJSExceptionState JSException_Global;
}  // namespace

// Beside the state rather than in it: the interpreter reads it after every instruction.
constinit bool g_jsUnwinding = false;

namespace {

TJSExceptionState& JSException_State()
{
    return JSException_Global;
}

const char* const kJSException_TypeNames[JS_ERROR_TYPES] = {
    "Error", "EvalError", "RangeError", "ReferenceError", "SyntaxError", "TypeError", "URIError",
};

void JSException_Construct(int type, RValue& result, int argc, RValue* args)
{
    JS_CreateErrorObject(kJSException_TypeNames[type], JS_ErrorPrototype(type), &result, argc, args);
}
}  // namespace

const char* JS_ErrorTypeName(int type)
{
    return type >= 0 && type < JS_ERROR_TYPES ? kJSException_TypeNames[type] : "Error";
}

bool JS_IsExceptionPending()
{
    return JSException_State().pending;
}

const RValue* JS_CurrentException()
{
    return &JSException_State().current;
}

// Try records on the contexts are left alone; the held value, the marks and the handler go back to
// their starting state.
void JS_ResetExceptions()
{
    TJSExceptionState& s = JSException_State();
    RValue_Free(&s.current);
    RValue_InitUnset(&s.current);
    s.pending = g_jsUnwinding = false;
    s.handler = nullptr;
    s.handlerStack = 0;
}

// The message text is copied out of args before result is freed at the end, so result may be the
// same value as args[0]. Slot 0 gets a holder object whose "constructor" points back at the error
// itself.
void JS_CreateErrorObject(const char* typeName, ZVObjectBase* prototype, RValue* result, int argc,
                          const RValue* args)
{
    std::string message;
    if (argc > 0) {
        RValue text;
        // A conversion that does not finish leaves the message empty, and the error object is
        // still built.
        if (JS_ToString(&text, &args[0]) == kJSDone) {
            const char* t = RValue_GetStringPtr(&text);
            message = t ? t : "";
        }
        RValue_Free(&text);
    }
    ZVObjectBase* e = JS_NewOrdinaryObject();
    e->m_prototype = prototype;
    e->m_className = "Error";
    RValue v;
    RValue_CreateString(&v, message.c_str());
    JS_SetNamed(e, "message", &v, 0);
    RValue_Free(&v);
    RValue_CreateString(&v, typeName);
    JS_SetNamed(e, "name", &v, 0);
    RValue_Free(&v);
    RValue_CreateString(&v, "");
    JS_SetNamed(e, "callstack", &v, 0);
    RValue_Free(&v);
    ZVObjectBase* holder = JS_NewOrdinaryObject();
    JS_SetNamedObject(holder, "constructor", e, kJSWritable | kJSConfigurable);
    JS_SetSlotObject(e, 0, holder, VALUE_OBJECT, kJSWritable | kJSConfigurable);
    RValue_Free(result);
    JS_MakeObjectValue(result, e);
}

// Control comes back to the caller after the throw: nothing jumps, so native code has to return by
// itself. JS_ThrowBuiltin takes its own copy of the error, which is why both temporaries are freed
// here.
void JS_ThrowError(int type, const char* message)
{
    RValue text;
    RValue_CreateString(&text, message ? message : "");
    RValue error;
    RValue_InitUnset(&error);
    JSException_Construct(type, error, 1, &text);
    RValue ignored;
    RValue_InitUnset(&ignored);
    JS_ThrowBuiltin(ignored, nullptr, nullptr, 1, &error);
    RValue_Free(&text);
    RValue_Free(&error);
}

void JS_ThrowTypeError(const char* message)
{
    JS_ThrowError(JS_TYPE_ERROR, message);
}
void JS_ThrowRangeError(const char* message)
{
    JS_ThrowError(JS_RANGE_ERROR, message);
}
void JS_ThrowReferenceError(const char* message)
{
    JS_ThrowError(JS_REFERENCE_ERROR, message);
}
void JS_ThrowSyntaxError(const char* message)
{
    JS_ThrowError(JS_SYNTAX_ERROR, message);
}

void JS_ThrowNoMessage(RValue&, CInstance*, CInstance*, int, RValue*)
{
    JS_ThrowTypeError("NoMessage");
}

void JS_ErrorConstruct(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    JSException_Construct(JS_ERROR, result, argc, args);
}
void JS_EvalErrorConstruct(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    JSException_Construct(JS_EVAL_ERROR, result, argc, args);
}
void JS_RangeErrorConstruct(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    JSException_Construct(JS_RANGE_ERROR, result, argc, args);
}
void JS_ReferenceErrorConstruct(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    JSException_Construct(JS_REFERENCE_ERROR, result, argc, args);
}
void JS_SyntaxErrorConstruct(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    JSException_Construct(JS_SYNTAX_ERROR, result, argc, args);
}
void JS_TypeErrorConstruct(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    JSException_Construct(JS_TYPE_ERROR, result, argc, args);
}
void JS_URIErrorConstruct(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    JSException_Construct(JS_URI_ERROR, result, argc, args);
}

void JS_FindHandler()
{
    TJSExceptionState& s = JSException_State();
    // Within a context, call frames without a try record are popped first, so the stack position
    // saved below belongs to the frame that holds the record.
    for (TVMErrorContext* c = g_vmInnermostContext; c; c = c->m_outer) {
        while (c->m_depth > 0 && !c->m_tries && c->m_popCallFrame) c->m_popCallFrame(c);
        s.handlerStack = c->m_stackPosition;
        g_jsUnwinding = true;
        TVMTryRecord* r = c->m_tries;
        if (!r) continue;
        // Catch wins over finally: targets 40 and 90 resume at 40, while -1 and 90 resume at 90.
        // The record stays on the context until JS_TryUnhookBuiltin removes it.
        const int32_t target = r->m_catchTarget != -1 ? r->m_catchTarget : r->m_finallyTarget;
        // A record without either target is no handler: the search goes on outward.
        if (target == -1) continue;
        c->m_pc = target;
        s.handler = c;
        return;
    }
    g_jsUnwinding = false;
    s.handler = nullptr;
    RValue text;
    std::string shown = "[[unknown]]";
    if (JS_ToString(&text, &s.current) == kJSDone) {
        const char* t = RValue_GetStringPtr(&text);
        shown = t ? t : "";
    }
    RValue_Free(&text);
    std::string callstack = "NO CALLSTACK";
    if (s.current.Kind() == VALUE_OBJECT && s.current.m_obj) {
        if (const RValue* cs = JS_OwnNamedSlot(s.current.m_obj, "callstack", false)) {
            if (cs->Kind() != VALUE_UNSET) {
                RValue t;
                JS_ToString(&t, cs);
                const char* p = RValue_GetStringPtr(&t);
                callstack = p ? p : "";
                RValue_Free(&t);
            }
        }
    }
    Runtime_Error("Unable to find a handler for exception %s\n%s\n", shown.c_str(), callstack.c_str());
}

// Tells a context whether the unwinding ends with it; false means that nothing is unwinding or
// that another context is the handler. On true the caller gets a copy, and the state keeps its own
// value for a later rethrow.
bool JS_ResumeAtHandler(TVMErrorContext* context, RValue* exception)
{
    TJSExceptionState& s = JSException_State();
    if (!g_jsUnwinding || s.handler != context) return false;
    g_jsUnwinding = false;
    RValue::InitCopy(exception, &s.current);
    return true;
}

void JS_ThrowBuiltin(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    TJSExceptionState& s = JSException_State();
    // The copy is made before the old value is freed, because a rethrow may pass in the value the
    // state already holds.
    RValue copy;
    if (argc > 0)
        RValue::InitCopy(&copy, &args[0]);
    else {
        copy.m_i64 = 0;
        copy.m_flags = 0;
        copy.m_kind = VALUE_UNDEFINED;
    }
    RValue_Free(&s.current);
    // Plain assignment hands the copy's ownership to the state, so copy is not freed here.
    s.current = copy;
    s.pending = true;
    JS_FindHandler();
}

void JS_TryHookBuiltin(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    TVMErrorContext* c = g_vmInnermostContext;
    if (!c) return;
    const int32_t catchTarget = argc > 0 ? Arg_GetInt32(args, 0) : -1;
    const int32_t finallyTarget = argc > 1 ? Arg_GetInt32(args, 1) : -1;
    // New records go to the front of the list, so the innermost try block is found first. A
    // missing argument becomes -1, meaning no such target.
    c->m_tries = new TVMTryRecord{c->m_tries, catchTarget, finallyTarget};
}

// Deletes the record that JS_TryHookBuiltin allocated. An unhook with no record left does nothing.
void JS_TryUnhookBuiltin(RValue&, CInstance*, CInstance*, int, RValue*)
{
    TVMErrorContext* c = g_vmInnermostContext;
    if (!c || !c->m_tries) return;
    TVMTryRecord* r = c->m_tries;
    c->m_tries = r->m_next;
    delete r;
}

// The caught value itself stays in the state until the next throw or reset.
void JS_FinishCatchBuiltin(RValue&, CInstance*, CInstance*, int, RValue*)
{
    TJSExceptionState& s = JSException_State();
    s.pending = false;
    s.handler = nullptr;
}

void JS_FinishFinallyBuiltin(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    TJSExceptionState& s = JSException_State();
    // Nothing pending means the finally block was entered without an exception, or a catch already
    // finished it. Otherwise the search starts again, and the block's own record must be unhooked
    // by then, or the same target would be chosen once more.
    if (!s.pending) return;
    JS_FindHandler();
    RValue::Assign(&result, &s.current);
}
