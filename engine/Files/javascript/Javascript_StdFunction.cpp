/*
 * Sets up the function prototype and the global object, and supplies the native code behind apply,
 * call, bind, parseInt and parseFloat. A native reads its arguments, converts them, and then
 * either fills result or leaves an exception and returns early. The function methods first check
 * that self is callable and turn the wanted this value into an object. JS_InitFunction publishes
 * g_JSFunctionPrototype for function objects made later. JS_InitGlobal works on an existing
 * g_globalObject and reads g_JSObjectPrototype, so both must be set before it runs.
 */
#include "Files/javascript/Javascript_Std.h"

#include "Files/Code/Code_Constant.h"
#include "Files/Code/Code_GC.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Script/Script_Class.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Holds the built-in functions, constants and global built-in variables that scripts reach as qb.
// JS_InitGlobal creates it and keeps it alive.
ZVObjectBase* g_JSQBObject = nullptr;

namespace {
// self of a call made by apply, call and bind: objects as they are, primitives as their
// objects, anything else the global object.
ZVObjectBase* JSStdFunction_ThisArgument(const RValue* v)
{
    if (v->Kind() == VALUE_OBJECT && v->m_obj) return v->m_obj;
    // Undefined and null are ruled out by name so that they reach the global object below instead
    // of being converted.
    if (JS_IsPrimitive(v) && v->Kind() != VALUE_UNDEFINED && v->Kind() != VALUE_NULL) {
        RValue o;
        if (F_JS_ToObject(&o, v) == kJSDone && o.Kind() == VALUE_OBJECT) {
            ZVObjectBase* object = o.m_obj;
            RValue_Free(&o);
            return object;
        }
    }
    return g_globalObject;
}

// Callers return at once on false, because the TypeError is already raised. bind also relies on
// this check before it casts self to CScriptRef.
bool JSStdFunction_Receiver(CInstance* self, const char* member)
{
    if (JS_IsFunctionObject(JSStd_Self(self))) return true;
    const std::string text = std::string("Using Function.prototype.") + member + " on a non-callable object";
    JS_ThrowTypeError(text.c_str());
    return false;
}

// Body of the function prototype itself, which is callable: it ignores its arguments and gives
// undefined.
void FunctionProto_Invoke(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    JSStd_SetUndefined(result);
}

// Calls self with a receiver and an argument list taken from an array-like object. A missing,
// undefined or null list means a call with no arguments.
void FunctionProto_apply(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    if (!JSStdFunction_Receiver(self, "apply")) return;
    ZVObjectBase* receiver = JSStdFunction_ThisArgument(JSStd_Arg(argc, args, 0));
    const RValue* list = JSStd_Arg(argc, args, 1);
    const uint32_t k = list->Kind();
    if (k == VALUE_UNDEFINED || k == VALUE_NULL) {
        JS_CallFunction(receiver, &result, JSStd_Self(self), 0, nullptr);
        return;
    }
    if (k != VALUE_OBJECT || !list->m_obj) {
        JS_ThrowTypeError("Second argument to Function.prototype.apply is not an object");
        return;
    }
    CValueHolder length;
    // Reading length can raise an exception, and then the call must not be made.
    if (JS_Get(list->m_obj, length.Get(), "length") == kJSPending) return;
    CValueHolder n;
    JS_ToUint32(n.Get(), length.Get());
    // A length beyond any real argument list is cut to a size the call can carry.
    const uint32_t count =
        std::min<uint32_t>(n.Get()->Kind() == VALUE_REAL ? uint32_t(n.Get()->m_real) : 0, 65536);
    std::vector<RValue> values(count);
    for (uint32_t i = 0; i < count; ++i) {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%u", unsigned(i));
        // Elements are read by their decimal names, so an object with a length and numbered
        // properties works as well as a real array.
        JS_Get(list->m_obj, &values[i], digits);
    }
    JS_CallFunction(receiver, &result, JSStd_Self(self), int(count),
                    values.empty() ? nullptr : values.data());
    // The values were fetched for this call and are released after it; the vector would not do
    // that by itself.
    for (RValue& v : values) RValue_Free(&v);
}

void FunctionProto_call(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    if (!JSStdFunction_Receiver(self, "call")) return;
    ZVObjectBase* receiver = JSStdFunction_ThisArgument(JSStd_Arg(argc, args, 0));
    // The first argument is the receiver, so the rest start at args + 1: three arguments pass two
    // on. With no more than one, the call gets a count of 0 and a null pointer.
    JS_CallFunction(receiver, &result, JSStd_Self(self), argc > 1 ? argc - 1 : 0,
                    argc > 1 ? args + 1 : nullptr);
}

// Builds a second function object with the target's code and properties, then records the bound
// receiver and arguments on it. The target itself is left unchanged.
void FunctionProto_bind(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    if (!JSStdFunction_Receiver(self, "bind")) return;
    auto* target = static_cast<CScriptRef*>(JSStd_Self(self));
    CScriptRef* f = JS_NewNativeFunction(target->m_native, 0);
    // Holds f as a value until the function returns, since the steps below allocate more objects.
    CValueHolder keep = [&] {
        RValue v;
        JS_MakeObjectValue(&v, f);
        return CValueHolder::Adopt(v);
    }();
    {
        // Copying comes first so that the caller, arguments and length written later replace the
        // copied ones. The length computed below also starts from the copied value, not from the 0
        // given when f was created.
        CPropertyIterator it(target, 0);
        RValue name;
        const RValue* value = nullptr;
        while (it.NextOwn(&name, &value)) {
            if (value && value->Kind() != VALUE_UNSET)
                JS_SetNamed(f, RValue_GetStringPtr(&name), value, value->m_flags);
            RValue_Free(&name);
        }
    }
    f->m_script = target->m_script;
    f->m_code = target->m_code;
    f->m_codeFlags = target->m_codeFlags;
    f->m_native = target->m_native;
    // Mended: a bound closure keeps the scope it closes over, and a bound function value that
    // names a script by its id keeps naming it; both were lost, and the call ran without them.
    f->m_functionId = target->m_functionId;
    if (target->m_scope.Kind() == VALUE_OBJECT && target->m_scope.m_obj) {
        // The scope object is shared with the target, not duplicated, so both functions see the
        // same closed-over variables.
        JS_MakeObjectValue(&f->m_scope, target->m_scope.m_obj);
        GC_WriteBarrier(f, f->m_scope.m_obj);
    }
    f->m_construct = target->m_construct;
    // Reading or writing either name on a bound function runs JS_ThrowNoMessage.
    JS_SetNamedObject(f, "caller", JS_NewNativeAccessor(JS_ThrowNoMessage, JS_ThrowNoMessage), 0);
    JS_SetNamedObject(f, "arguments", JS_NewNativeAccessor(JS_ThrowNoMessage, JS_ThrowNoMessage), 0);
    const int bound = argc > 1 ? argc - 1 : 0;
    // The length shrinks by the number of bound arguments and stops at 0: a function of 3 bound
    // with 2 reports 1, and bound with 5 reports 0.
    if (RValue* length = JS_OwnNamedSlot(f, "length", false); length && length->Kind() != VALUE_UNSET) {
        CValueHolder l;
        JS_ToInt32(l.Get(), length);
        const double old = l.Get()->Kind() == VALUE_REAL ? l.Get()->m_real : 0;
        // Taken before JS_SetNamed rewrites the slot that length points into.
        const uint32_t flags = length->m_flags;
        RValue v;
        v.m_real = std::max(0.0, old - bound);
        v.m_flags = flags;
        v.m_kind = VALUE_REAL;
        JS_SetNamed(f, "length", &v, flags);
    }
    // The receiver is settled now, at bind time, so an undefined one becomes the global object of
    // this moment.
    JS_MakeObjectValue(&f->m_boundSelf, JSStdFunction_ThisArgument(JSStd_Arg(argc, args, 0)));
    GC_WriteBarrier(f, f->m_boundSelf.m_obj);
    RValue list;
    JS_NewArray(&list, uint32_t(bound));
    ZVObjectBase* store = JS_ElementStore(list.m_obj);
    // args[0] is the receiver, so bound argument i comes from args[i + 1].
    for (int i = 0; i < bound; ++i) JS_ArraySetElement(store, uint32_t(i), &args[i + 1]);
    JS_SetNamed(f, "[[BoundArgs]]", &list, 0);
    RValue_Free(&list);
    JSStd_SetObject(result, f);
}

void FunctionProto_toString(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    ZVObjectBase* o = JSStd_Self(self);
    // Both tests come before the cast to CScriptRef below, which is valid for function objects
    // alone.
    if (!JSStd_ClassIs(o, "Function") || !JS_IsFunctionObject(o)) {
        JS_ThrowTypeError("NoMessage");
        return;
    }
    auto* f = static_cast<CScriptRef*>(o);
    char text[1024];
    // A script function is shown by name and a native one by its code address, both with an empty
    // body. snprintf cuts a name too long for the buffer.
    if (f->m_script)
        std::snprintf(text, sizeof text, "function %s() {}", f->m_script->Name() ? f->m_script->Name() : "");
    else
        std::snprintf(text, sizeof text, "function %p() {}", reinterpret_cast<void*>(f->m_native));
    JSStd_SetText(result, text);
}
}  // namespace

void JS_FunctionConstructorBody(RValue&, CInstance*, CInstance*, int, RValue*) {}

// The prototype is itself a function and is filled in by hand; its flags, property hooks and
// native body are in place before the first property is set.
void JS_InitFunction()
{
    CScriptRef* proto = CScriptRef_Alloc();
    JS_KeepAlive(proto);
    proto->m_className = "[[Function]]";
    proto->m_flags = kObjectFlagExtensible;
    proto->m_getOwnProperty = JS_OrdinaryGetOwnProperty;
    proto->m_defineOwnProperty = JS_OrdinaryDefineOwnProperty;
    proto->m_deleteProperty = JS_OrdinaryDeleteProperty;
    proto->m_native = FunctionProto_Invoke;
    RValue zero;
    zero.m_real = 0;
    zero.m_flags = 0;
    zero.m_kind = VALUE_REAL;
    JS_SetNamed(proto, "length", &zero, 0);
    // Published before the first member is added, so that the function objects created from here
    // on can find it.
    g_JSFunctionPrototype = proto;
    JS_AddNativeMember(proto, "toString", FunctionProto_toString, 0, kJSWritable | kJSConfigurable);
    JS_AddNativeMember(proto, "apply", FunctionProto_apply, 1, kJSWritable | kJSConfigurable);
    JS_AddNativeMember(proto, "call", FunctionProto_call, 1, kJSWritable | kJSConfigurable);
    JS_AddNativeMember(proto, "bind", FunctionProto_bind, 1, kJSWritable | kJSConfigurable);
    CScriptRef* ctor = JS_NewNativeFunction(JS_FunctionConstructorBody, 0);
    ctor->m_construct = JS_FunctionConstructorBody;
    JS_SetNamedObject(proto, "constructor", ctor, 0);
    JS_SetSlotObject(ctor, 0, proto, VALUE_OBJECT, kJSWritable | kJSConfigurable);
    if (g_globalObject) JS_SetNamedObject(g_globalObject, "Function", ctor, 0);
}

// ---- the global object ----

namespace {
// Accepts tab, line feed, form feed, carriage return and space. The terminator is not among them,
// so the skipping loops stop at the end of the text.
bool JSStdGlobal_Skipped(char c)
{
    return c == 9 || c == 10 || c == 12 || c == 13 || c == 32;
}

double JSStdGlobal_Number(int argc, RValue* args)
{
    CValueHolder n;
    JS_ToNumber(n.Get(), JSStd_Arg(argc, args, 0));
    // A conversion that leaves no number counts as 0, which is finite and not NaN.
    return n.Get()->Kind() == VALUE_REAL ? n.Get()->m_real : 0.0;
}

// Gives false in two cases: a plain failure, for which it throws the caller's message, and an
// exception already pending, which it leaves alone. The text is copied so that t can be freed.
bool JSStdGlobal_Text(int argc, RValue* args, const char* failure, std::string& text)
{
    RValue t;
    const int status = JS_ToString(&t, JSStd_Arg(argc, args, 0));
    if (status == kJSFailed) JS_ThrowTypeError(failure);
    if (status != kJSDone) return false;
    const char* s = RValue_GetStringPtr(&t);
    text = s ? s : "";
    RValue_Free(&t);
    return true;
}

// 99 is above the largest radix of 36, so a single comparison with the radix turns away wrong
// digits, other characters and the terminator.
int JSStdGlobal_Digit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return 99;
}
}  // namespace

void Global_isNaN(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    JSStd_SetBool(result, std::isnan(JSStdGlobal_Number(argc, args)));
}

void Global_isFinite(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    JSStd_SetBool(result, std::isfinite(JSStdGlobal_Number(argc, args)));
}

void JS_Unimplemented(RValue&, CInstance*, CInstance*, int, RValue*)
{
    JS_ThrowReferenceError("unimplemented function");
}

void JS_parseInt(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc <= 0) {
        JSStd_SetRealValue(result, std::nan(""));
        return;
    }
    std::string text;
    if (!JSStdGlobal_Text(argc, args, "parseInt expects a string as the first argument", text)) return;
    const char* p = text.c_str();
    while (JSStdGlobal_Skipped(*p)) ++p;
    int sign = 1;
    if (*p == '-') {
        sign = -1;
        ++p;
    } else if (*p == '+') {
        ++p;
    }
    int radix = 0;
    if (argc > 1) {
        CValueHolder r;
        JS_ToInt32(r.Get(), &args[1]);
        radix = r.Get()->Kind() == VALUE_REAL ? int(r.Get()->m_real) : 0;
    }
    // p[1] is looked at only when p[0] is '0', so an empty text is not read past its terminator.
    const bool hex = p[0] == '0' && (p[1] == 'x' || p[1] == 'X');
    // The 0x prefix is skipped for radix 16 or when no radix is given. With radix 10, "0x1F" reads
    // the 0, stops at the x and gives 0. A leading zero does not mean octal: "010" gives 10.
    if (radix != 0) {
        if (radix < 2 || radix > 36) {
            JSStd_SetRealValue(result, std::nan(""));
            return;
        }
        if (radix == 16 && hex) p += 2;
    } else {
        radix = hex ? 16 : 10;
        if (hex) p += 2;
    }
    // At least one digit is required, so a bare "0x" gives NaN instead of 0.
    if (JSStdGlobal_Digit(*p) >= radix) {
        JSStd_SetRealValue(result, std::nan(""));
        return;
    }
    uint32_t value = 0;
    for (; JSStdGlobal_Digit(*p) < radix; ++p)
        value = value * uint32_t(radix) + uint32_t(JSStdGlobal_Digit(*p));
    // The digits and the sign are combined in unsigned 32-bit arithmetic, where overflow is
    // defined. For "-12" the product is 4294967284, which reads as -12 once cast to int32_t.
    JSStd_SetRealValue(result, double(int32_t(uint32_t(sign) * value)));
}

void JS_parseFloat(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc <= 0) {
        JSStd_SetRealValue(result, std::nan(""));
        return;
    }
    std::string text;
    if (!JSStdGlobal_Text(argc, args, "parseFloat expects a string as the first argument", text)) return;
    const char* p = text.c_str();
    while (JSStdGlobal_Skipped(*p)) ++p;
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an old value would
    // spoil the test below. "1e999" overflows and gives NaN, while an underflow keeps the tiny
    // value returned.
    errno = 0;
    const double d = std::strtod(p, &end);
    if (end == p || (errno == ERANGE && std::isinf(d)))
        JSStd_SetRealValue(result, std::nan(""));
    else
        JSStd_SetRealValue(result, d);
}

void JS_InitGlobal()
{
    ZVObjectBase* g = g_globalObject;
    if (!g) return;
    RValue v;
    v.m_flags = 0;
    v.m_kind = VALUE_UNDEFINED;
    // v is reused for three properties. NaN and Infinity are written as bit patterns through
    // m_i64, which shares its storage with m_real.
    v.m_i64 = 0;
    JS_SetNamed(g, "undefined", &v, 0);
    v.m_kind = VALUE_REAL;
    v.m_i64 = 0x7FFFFFFFFFFFFFFFll;
    JS_SetNamed(g, "NaN", &v, 0);
    v.m_i64 = 0x7FF0000000000000ll;
    JS_SetNamed(g, "Infinity", &v, 0);
    const struct
    {
        const char* name;
        TBuiltinFn fn;
    } functions[] = {{"isNaN", Global_isNaN},         {"isFinite", Global_isFinite},
                     {"parseInt", JS_parseInt},       {"parseFloat", JS_parseFloat},
                     {"decodeURI", JS_Unimplemented}, {"decodeURIComponent", JS_Unimplemented},
                     {"encodeURI", JS_Unimplemented}, {"encodeURIComponent", JS_Unimplemented}};
    for (const auto& f : functions) JS_AddNativeMember(g, f.name, f.fn, 0, kJSWritable | kJSConfigurable);
    // The global object was made before this call, so it is given here the prototype, class and
    // property hooks of an ordinary object. The flag is added with |= to keep those already set.
    g->m_prototype = g_JSObjectPrototype;
    g->m_className = "Object";
    g->m_flags |= kObjectFlagExtensible;
    g->m_getOwnProperty = JS_OrdinaryGetOwnProperty;
    g->m_defineOwnProperty = JS_OrdinaryDefineOwnProperty;
    g->m_deleteProperty = JS_OrdinaryDeleteProperty;

    ZVObjectBase* qb = JS_NewOrdinaryObject();
    qb->m_getOwnProperty = JS_OrdinaryGetOwnProperty;
    qb->m_defineOwnProperty = JS_OrdinaryDefineOwnProperty;
    qb->m_deleteProperty = JS_OrdinaryDeleteProperty;
    g_JSQBObject = qb;
    JS_KeepAlive(qb);
    for (int32_t i = 0; i < g_builtinCount; ++i) {
        const BuiltinFunctionEntry& e = g_builtinTable[i];
        JS_AddNativeMember(qb, e.m_name, e.m_function, e.m_argCount, kJSEnumerable);
    }
    for (int32_t i = 0; i < g_constantCount; ++i) {
        const char* name = Code_Constant_Name(i);
        const RValue* value = Code_Constant_Value(i);
        // "global" is left out because that name is bound below, on g, to the global object
        // itself.
        if (!name || !value || std::strcmp(name, "global") == 0) continue;
        JS_SetNamed(qb, name, value, kJSEnumerable);
    }
    for (int32_t i = 0; i < g_builtinVariableCount; ++i) {
        const BuiltinVariableEntry& e = g_builtinVariables[i];
        if (!e.m_name || !JS_IsGlobalBuiltinVariableName(e.m_name)) continue;
        // Variables become accessors over their getter and setter, so a read fetches the present
        // value, whereas constants are stored once.
        JS_SetNamedObject(qb, e.m_name, JS_NewBuiltinVariableAccessor(e.m_getter, e.m_setter), kJSEnumerable);
    }
    JS_SetNamedObject(g, "qb", qb, kJSEnumerable);
    JS_SetNamedObject(g, "global", g, kJSEnumerable);
    // The global object points on to qb and qb ends the chain with null. The link is a direct
    // field write, hence the barrier.
    g->m_outer = qb;
    GC_WriteBarrier(g, qb);
    qb->m_outer = nullptr;
}
