// The Math object and the Number constructor with its prototype.
#include "Files/Support/Support_Random.h"
#include "Files/Code/Code_GC.h"
#include "Files/Code/Code_Variable.h"
#include "Files/javascript/Javascript_Std.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

namespace {
double JSNumber_QuietNaN()
{
    const uint64_t bits = 0x7FFFFFFFFFFFFFFFull;
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// ---- Math ----

// Argument i through ToNumber into *x; false after a TypeError or with an exception pending.
bool JSMath_Number(int argc, RValue* args, int i, double* x)
{
    // A missing argument is read through JSStd_Arg, which hands back undefined, so callers may ask
    // for an index past argc and still get an ordinary conversion.
    RValue n;
    const int status = JS_ToNumber(&n, JSStd_Arg(argc, args, i));
    // A pending exception comes from the conversion itself and is left as it is; only a plain
    // failure gets a TypeError here.
    if (status == kJSPending) return false;
    if (status == kJSFailed) {
        JS_ThrowTypeError("NoMessage");
        return false;
    }
    *x = n.m_real;
    return true;
}

// Each instantiation is a separate function with the TBuiltinFn signature, which lets JS_InitMath
// register one address per Math entry. F sees only a converted number, and arguments after the
// first are ignored.
template <double (*F)(double)>
void JSMath_Unary(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    // The result becomes a real NaN before anything can fail, so a call without arguments or with
    // a failed conversion leaves NaN behind. The last line relies on this too, because it writes
    // only m_real and not the kind.
    JSStd_SetRealValue(result, JSNumber_QuietNaN());
    double x = 0;
    if (argc < 1 || !JSMath_Number(argc, args, 0, &x)) return;
    result.m_real = F(x);
}

// From here to JSMath_Tan the wrappers pass the C library's answer through unchanged. Input
// outside a function's domain therefore yields NaN and no exception, as in Math.sqrt(-1) or
// Math.acos(2).
double JSMath_Abs(double x)
{
    return std::fabs(x);
}
double JSMath_Acos(double x)
{
    return std::acos(x);
}
double JSMath_Asin(double x)
{
    return std::asin(x);
}
double JSMath_Atan(double x)
{
    return std::atan(x);
}
double JSMath_Ceil(double x)
{
    return std::ceil(x);
}
double JSMath_Cos(double x)
{
    return std::cos(x);
}
double JSMath_Exp(double x)
{
    return std::exp(x);
}
double JSMath_Floor(double x)
{
    return std::floor(x);
}
// Zero gives negative infinity and a negative argument gives NaN, both straight from std::log.
double JSMath_Log(double x)
{
    return std::log(x);
}
double JSMath_Sin(double x)
{
    return std::sin(x);
}
double JSMath_Sqrt(double x)
{
    return std::sqrt(x);
}
double JSMath_Tan(double x)
{
    return std::tan(x);
}
// Halves go to the even neighbour; anything outside the 32-bit range (and NaN) gives 0.
double JSMath_Round(double x)
{
    // NaN and the infinities leave here, since converting them to int32_t below would be
    // undefined.
    if (!std::isfinite(x)) return 0;
    // Under the default rounding mode 2.5 becomes 2, 3.5 becomes 4 and -2.5 becomes -2.
    const double r = std::nearbyint(x);
    // The range is tested after rounding and before the cast. 2147483647.4 rounds to 2147483647
    // and passes, while 2147483647.5 rounds up to 2147483648 and gives 0.
    if (r < -2147483648.0 || r > 2147483647.0) return 0;
    // The trip through int32_t also drops a negative zero: -0.4 rounds to -0.0 and comes back as
    // plain 0.
    return double(int32_t(r));
}

void JSMath_atan2(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    JSStd_SetRealValue(result, JSNumber_QuietNaN());
    double y = 0, x = 0;
    // With fewer than two arguments nothing is converted and the NaN stays. The chain stops at the
    // first failed conversion, so the second argument is not touched after an error in the first.
    if (argc < 2 || !JSMath_Number(argc, args, 0, &y) || !JSMath_Number(argc, args, 1, &x)) return;
    result.m_real = std::atan2(y, x);
}

// Shared body of Math.max and Math.min. The running value starts at the infinity that any number
// beats, which is also the answer for a call without arguments: Math.max() gives -Infinity.
template <bool Max>
void JSMath_Extreme(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    double running = Max ? -INFINITY : INFINITY;
    JSStd_SetRealValue(result, running);
    for (int i = 0; i < argc; ++i) {
        double x = 0;
        if (!JSMath_Number(argc, args, i, &x)) return;
        // Once running is NaN it stays NaN, because the other branch refuses to replace it: for
        // (1, NaN, 3) the running value goes 1, NaN, NaN. The loop still converts the remaining
        // arguments, so a conversion error in one of them is still raised.
        if (std::isnan(x))
            running = x;
        else if (!std::isnan(running) && (Max ? x > running : x < running))
            running = x;
        result.m_real = running;
    }
}

// Settles the special cases by hand before calling std::pow, since C's pow returns 1 for a base of
// 1 with a NaN or infinite exponent and for -1 with an infinite one, where a script must see NaN.
void JSMath_pow(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    const double nan = JSNumber_QuietNaN();
    JSStd_SetRealValue(result, nan);
    double x = 0, y = 0;
    if (argc < 2 || !JSMath_Number(argc, args, 1, &y) || !JSMath_Number(argc, args, 0, &x)) return;
    // Integer and odd are judged on y truncated to 32 bits.
    const bool inRange = y > -2147483649.0 && y < 2147483648.0;
    // The exclusive bounds lie one past each end of int32_t, so the truncating cast is defined for
    // whatever passes: 2147483647.9 becomes 2147483647. A NaN exponent fails both comparisons and
    // never reaches the cast.
    const int32_t t = inRange ? int32_t(y) : 0;
    // An exponent of -3 gives t = -3, equal to y, with the low bit set, so it is an odd integer.
    // 2.5 gives t = 2, which differs from y, so it is neither.
    const bool integer = inRange && double(t) == y;
    const bool odd = integer && (t & 1);
    double r;
    // The order of the tests matters. A zero exponent is handled before a NaN base, so pow(NaN, 0)
    // is 1. The signed cases need odd: pow(-Infinity, -3) is -0 and pow(-0, -3) is -Infinity.
    // Positive zero is picked out with signbit because -0 == 0 holds. What reaches std::pow is a
    // finite nonzero base with a finite nonzero exponent.
    if (std::isnan(y))
        r = nan;
    else if (y == 0)
        r = 1;
    else if (std::isnan(x))
        r = nan;
    else if (std::isinf(y)) {
        // For an infinite exponent only the size of the base counts: 2 to Infinity is Infinity,
        // 0.5 to Infinity is 0, and 1 or -1 give NaN.
        const double ax = std::fabs(x);
        if (ax > 1)
            r = y > 0 ? INFINITY : 0.0;
        else if (ax == 1)
            r = nan;
        else
            r = y > 0 ? 0.0 : INFINITY;
    } else if (x == INFINITY)
        r = y > 0 ? INFINITY : 0.0;
    else if (x == -INFINITY)
        r = y > 0 ? (odd ? -INFINITY : INFINITY) : (odd ? -0.0 : 0.0);
    else if (x == 0 && !std::signbit(x))
        r = y > 0 ? 0.0 : INFINITY;
    else if (x == 0)
        r = y > 0 ? (odd ? -0.0 : 0.0) : (odd ? -INFINITY : INFINITY);
    else if (x < 0 && !integer)
        r = nan;
    else
        r = std::pow(x, y);
    result.m_real = r;
}

void JSMath_random(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    JSStd_SetRealValue(result, Random_Real(32767));
}

// ---- Number ----

ZVObjectBase* g_JSNumberPrototype = nullptr;

// Reads the number stored in a Number object's hidden slot. A null object, an absent or unset slot
// and a value that will not convert all come out as NaN, which lets toFixed, toExponential and
// toPrecision call it without checking the receiver's class first.
double JSNumber_Primitive(ZVObjectBase* o)
{
    const RValue* p = o ? JS_OwnNamedSlot(o, "[[PrimitiveValue]]", false) : nullptr;
    if (!p || p->Kind() == VALUE_UNSET) return NAN;
    RValue n;
    if (JS_ToNumber(&n, p) != kJSDone) return NAN;
    return n.m_real;
}

void JSNumber_SetNumberText(RValue& result, double x)
{
    RValue v{{0}, 0, VALUE_REAL};
    v.m_real = x;
    RValue text;
    // On failure result keeps what it held before; the old value is freed only once the new text
    // exists.
    if (JS_ToString(&text, &v) != kJSDone) return;
    RValue_Free(&result);
    // Ownership of the string moves to result with this plain copy, so text must not be freed
    // here.
    result = text;
}

// Number(...) used as a plain function returns a primitive, unlike JS_NumberConstruct, which wraps
// it. The test is on argc, so Number() is 0 while an explicit undefined still goes through
// ToNumber.
void JSNumber_Call(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc < 1) {
        JSStd_SetRealValue(result, 0);
        return;
    }
    RValue n;
    const int status = JS_ToNumber(&n, &args[0]);
    if (status == kJSPending) return;
    if (status == kJSFailed) {
        JS_ThrowTypeError("Could not convert to a number");
        return;
    }
    JSStd_SetRealValue(result, n.m_real);
}

// Makes the wrapper object behind new Number(...). JS_InitNumber must have run before this,
// because the prototype is taken from g_JSNumberPrototype at the time of the call.
ZVObjectBase* JSNumber_NewObject(double value)
{
    ZVObjectBase* o = JS_NewOrdinaryObject();
    o->m_prototype = g_JSNumberPrototype;
    // The collector has to be told about an object pointer stored directly in a field.
    GC_WriteBarrier(o, o->m_prototype);
    o->m_className = "Number";
    RValue v;
    v.m_real = value;
    v.m_flags = 0;
    v.m_kind = VALUE_REAL;
    // Stored without any attribute bits. JSNumber_Primitive reads the value back under this same
    // name, so both spellings must match.
    JS_SetNamed(o, "[[PrimitiveValue]]", &v, 0);
    return o;
}

}  // namespace

// Sits between two anonymous namespaces because it needs external linkage. With no argument the
// value stays 0, so new Number() wraps 0.
void JS_NumberConstruct(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    double value = 0;
    if (argc > 0) {
        RValue n;
        if (JS_ToNumber(&n, &args[0]) == kJSDone) value = n.m_real;
    }
    JSStd_SetObject(result, JSNumber_NewObject(value));
}

namespace {

// Number.prototype passes the class check itself, since JS_InitNumber gives it the class name and
// a primitive of 0.
void NumberProto_valueOf(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    ZVObjectBase* o = JSStd_Self(self);
    if (!JSStd_ClassIs(o, "Number")) {
        JS_ThrowTypeError("NoMessage");
        return;
    }
    JSStd_SetRealValue(result, JSNumber_Primitive(o));
}

// Takes no account of a locale or of arguments; the text is the one toString gives without a
// radix.
void NumberProto_toLocaleString(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    ZVObjectBase* o = JSStd_Self(self);
    if (!JSStd_ClassIs(o, "Number")) {
        JS_ThrowTypeError("NoMessage");
        return;
    }
    JSNumber_SetNumberText(result, JSNumber_Primitive(o));
}

// Indexed by digit value. Its 36 characters are what sets the upper limit on the radix.
const char kJSDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";

// Appends a finite, non-negative whole number in radix r. The remainders come out lowest digit
// first and are therefore appended in reverse: 10 in radix 2 yields 0, 1, 0, 1 and is written as
// 1010.
void JSNumber_RadixInteger(double x, int r, std::string& out)
{
    std::string digits;
    // The largest finite double needs 1024 binary digits, so the cap of 1100 cuts nothing off.
    while (x > 0 && digits.size() < 1100) {
        digits += kJSDigits[int(std::fmod(x, r))];
        x = std::floor(x / r);
    }
    // Zero never enters the loop and would otherwise produce no digit at all.
    if (digits.empty()) digits = "0";
    out.append(digits.rbegin(), digits.rend());
}

// A power-of-two radix ends with the binary fraction; any other stops after the digits the
// double's 53 significant bits can carry in radix r.
void JSNumber_RadixFraction(double f, int r, std::string& out)
{
    // A power of two shares no bits with its predecessor: 8 & 7 is 0, whereas 12 & 11 is 8.
    const bool powerOfTwo = (r & (r - 1)) == 0;
    // In radix 3 a digit carries about 1.585 bits, so the limit is 53 / 1.585 rounded up, or 34
    // digits; radix 36 gets 11. The smallest double ends at binary place 1074, which is inside the
    // 1100 allowed for powers of two.
    const int limit = powerOfTwo ? 1100 : int(std::ceil(53.0 / std::log2(double(r))));
    // Each round moves one digit in front of the point and removes it. For 0.625 in radix 2 the
    // products are 1.25, 0.5 and 1.0, giving 101. When the limit ends the loop the rest is cut
    // off, not rounded.
    for (int n = 0; f > 0 && n < limit; ++n) {
        f *= r;
        const double whole = std::floor(f);
        out += kJSDigits[int(whole)];
        f -= whole;
    }
}

void NumberProto_toString(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    ZVObjectBase* o = JSStd_Self(self);
    if (!JSStd_ClassIs(o, "Number")) {
        JS_ThrowTypeError("Cannot use Number.prototype.toString on an object which is not of type Number.");
        return;
    }
    const double x = JSNumber_Primitive(o);
    if (argc != 1 || args[0].Kind() == VALUE_UNDEFINED) {
        JSNumber_SetNumberText(result, x);
        return;
    }
    const double ri = JS_ToInteger(&args[0]);
    // The magnitude is checked before the cast, which would be undefined out of range. Infinities
    // and huge values become 0 and so fail the radix test below.
    const int32_t r = std::isfinite(ri) && std::fabs(ri) < 2147483648.0 ? int32_t(ri) : 0;
    if (r == 10) {
        JSNumber_SetNumberText(result, x);
        return;
    }
    if (r < 2 || r > 36) {
        JS_ThrowRangeError("Number.prototype.toString radix must be between 2 and 36 inclusive.");
        return;
    }
    // Has to come before the split into whole and fraction, because the digit loops cannot handle
    // an infinity or NaN. It comes after the radix test, so a bad radix throws even for NaN.
    if (!std::isfinite(x)) {
        JSNumber_SetNumberText(result, x);
        return;
    }
    std::string text;
    // The digits are made from the magnitude, so the sign is written first. -10.5 in radix 2 gives
    // the minus sign, 1010 for the whole part and .1 for the fraction: -1010.1.
    if (x < 0) text += '-';
    const double m = std::fabs(x);
    const double whole = std::floor(m);
    JSNumber_RadixInteger(whole, r, text);
    if (m - whole != 0) {
        text += '.';
        JSNumber_RadixFraction(m - whole, r, text);
    }
    JSStd_SetText(result, text.c_str());
}

// ToInteger of argument 0 limited to 0..20; false after the RangeError.
bool JSNumber_Digits(int argc, RValue* args, const char* message, int* digits)
{
    const double d = JS_ToInteger(JSStd_Arg(argc, args, 0));
    // Written as a negated range test so that a NaN would be rejected too.
    if (!(d >= 0 && d <= 20)) {
        JS_ThrowRangeError(message);
        return false;
    }
    *digits = int(d);
    return true;
}

// The digit count is checked before the receiver is read, so a bad count throws whatever the
// object holds. Without an argument no decimals are printed.
void NumberProto_toFixed(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    int d = 0;
    if (argc > 0 &&
        !JSNumber_Digits(argc, args, "Number.prototype.toFixed fraction digits should be >= 1 and <= 20", &d))
        return;
    const double x = JSNumber_Primitive(JSStd_Self(self));
    if (std::isnan(x)) return JSStd_SetText(result, "NaN");
    // Large magnitudes and the infinities take the general number text. What is left has at most
    // 21 digits before the point, so with a sign, the point and 20 decimals it needs 43 characters
    // and fits the buffer.
    if (std::fabs(x) >= 1e21) return JSNumber_SetNumberText(result, x);
    char text[256];
    // Rounding works on the exact binary value: 1.005 is stored slightly below its decimal form,
    // so two places give 1.00.
    std::snprintf(text, sizeof text, "%.*f", d, x);
    JSStd_SetText(result, text);
}

void NumberProto_toExponential(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    int d = 5;
    if (argc > 0 && args[0].Kind() != VALUE_UNDEFINED &&
        !JSNumber_Digits(argc, args,
                         "Number.prototype.toExponential fraction digits should be >= 1 and <= 20", &d))
        return;
    const double x = JSNumber_Primitive(JSStd_Self(self));
    // Handled apart because printf has its own spelling for NaN.
    if (std::isnan(x)) return JSStd_SetText(result, "NaN");
    char text[256];
    std::snprintf(text, sizeof text, "%.*e", d, x);
    JSStd_SetText(result, text);
}

void NumberProto_toPrecision(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    const double x = JSNumber_Primitive(JSStd_Self(self));
    // Without a precision the general number text is used and no range check is made.
    if (argc < 1 || args[0].Kind() == VALUE_UNDEFINED) return JSNumber_SetNumberText(result, x);
    const double pd = JS_ToInteger(&args[0]);
    if (!(pd >= 1 && pd <= 20)) {
        JS_ThrowRangeError("Number.prototype.toPrecision fraction digits should be > 1 and <= 20");
        return;
    }
    const int p = int(pd);
    if (std::isnan(x)) return JSStd_SetText(result, "NaN");
    char text[256];
    // n counts the characters printed. For 5 with precision 3 the text is 5, so n is 1, and the
    // rewrite below prints p - n = 2 decimals to give 5.00.
    const int n = std::snprintf(text, sizeof text, "%.*g", p, x);
    // Pads with zeros after the point when the digits ran short; a magnitude whose fixed form
    // would not fit stays in the exponential form (at 1e21 the "%g" text always has one).
    if (n > 0 && p > n && !std::strchr(text, '.') && std::isfinite(x) && std::fabs(x) < 1e21)
        std::snprintf(text, sizeof text, "%.*f", p - n, x);
    else if (n > 0 && p > n && !std::strchr(text, '.') && std::isfinite(x))
        std::snprintf(text, sizeof text, "%.*e", p - 1, x);
    JSStd_SetText(result, text);
}
}  // namespace

// Math is an ordinary object with a class name and no constructor. Constants and functions alike
// are added with an attribute word of 0, so scripts get no permission to write, list or
// reconfigure them.
void JS_InitMath()
{
    ZVObjectBase* math = JS_NewOrdinaryObject();
    math->m_className = "Math";
    const std::pair<const char*, double> constants[] = {
        {"E", 2.718281828459045},        {"LN10", 2.302585092994046},    {"LN2", 0.6931471805599453},
        {"LOG2E", 1.4426950408889634},   {"LOG10E", 0.4342944819032518}, {"PI", 3.141592653589793},
        {"SQRT1_2", 0.7071067811865476}, {"SQRT2", 1.4142135623730951}};
    for (const auto& c : constants) {
        RValue v;
        v.m_real = c.second;
        v.m_flags = 0;
        v.m_kind = VALUE_REAL;
        JS_SetNamed(math, c.first, &v, 0);
    }
    const std::pair<const char*, TBuiltinFn> functions[] = {{"abs", JSMath_Unary<JSMath_Abs>},
                                                            {"acos", JSMath_Unary<JSMath_Acos>},
                                                            {"asin", JSMath_Unary<JSMath_Asin>},
                                                            {"atan", JSMath_Unary<JSMath_Atan>},
                                                            {"atan2", JSMath_atan2},
                                                            {"ceil", JSMath_Unary<JSMath_Ceil>},
                                                            {"cos", JSMath_Unary<JSMath_Cos>},
                                                            {"exp", JSMath_Unary<JSMath_Exp>},
                                                            {"floor", JSMath_Unary<JSMath_Floor>},
                                                            {"log", JSMath_Unary<JSMath_Log>},
                                                            {"max", JSMath_Extreme<true>},
                                                            {"min", JSMath_Extreme<false>},
                                                            {"pow", JSMath_pow},
                                                            {"random", JSMath_random},
                                                            {"round", JSMath_Unary<JSMath_Round>},
                                                            {"sin", JSMath_Unary<JSMath_Sin>},
                                                            {"sqrt", JSMath_Unary<JSMath_Sqrt>},
                                                            {"tan", JSMath_Unary<JSMath_Tan>}};
    for (const auto& f : functions) JS_AddNativeMember(math, f.first, f.second, 0, 0);
    // The global object's property is what makes Math reachable; without a global object it is
    // built but not published.
    if (g_globalObject) JS_SetNamedObject(g_globalObject, "Math", math, 0);
}

void JS_InitNumber()
{
    ZVObjectBase* proto = JS_NewOrdinaryObject();
    // Registered with the collector before the allocations that follow, since at this point no
    // other object refers to it.
    JS_KeepAlive(proto);
    proto->m_className = "Number";
    RValue zero;
    zero.m_real = 0;
    zero.m_flags = 0;
    zero.m_kind = VALUE_REAL;
    JS_SetNamed(proto, "[[PrimitiveValue]]", &zero, 0);
    g_JSNumberPrototype = proto;
    const uint32_t member = kJSWritable | kJSConfigurable;
    JS_AddNativeMember(proto, "toString", NumberProto_toString, 0, member);
    JS_AddNativeMember(proto, "toLocaleString", NumberProto_toLocaleString, 0, member);
    JS_AddNativeMember(proto, "valueOf", NumberProto_valueOf, 0, member);
    JS_AddNativeMember(proto, "toFixed", NumberProto_toFixed, 1, member);
    JS_AddNativeMember(proto, "toExponential", NumberProto_toExponential, 1, member);
    JS_AddNativeMember(proto, "toPrecision", NumberProto_toPrecision, 1, member);
    // One constructor object has two entry points: a plain call converts its argument, while
    // m_construct builds a wrapper object.
    CScriptRef* ctor = JS_NewNativeFunction(JSNumber_Call, 0);
    ctor->m_construct = JS_NumberConstruct;
    JS_SetNamedObject(proto, "constructor", ctor, 0);
    const std::pair<const char*, uint64_t> constants[] = {{"MAX_VALUE", 0x7FEFFFFFFFFFFFFFull},
                                                          {"MIN_VALUE", 0x0000000000000001ull},
                                                          {"NaN", 0x7FFFFFFFFFFFFFFFull},
                                                          {"NEGATIVE_INFINITY", 0xFFF0000000000000ull},
                                                          {"POSITIVE_INFINITY", 0x7FF0000000000000ull}};
    // The constants are copied in as bit patterns, so the extremes, the infinities and NaN arrive
    // exactly, with no decimal parsing involved.
    for (const auto& c : constants) {
        RValue v;
        std::memcpy(&v.m_real, &c.second, sizeof(double));
        v.m_flags = 0;
        v.m_kind = VALUE_REAL;
        JS_SetNamed(ctor, c.first, &v, 0);
    }
    // Unlike the other constructors, Number inherits straight from the Object prototype.
    ctor->m_prototype = g_JSObjectPrototype;
    GC_WriteBarrier(ctor, g_JSObjectPrototype);
    // Slot 0 of a function object is where its "prototype" property lives.
    JS_SetSlotObject(ctor, 0, proto, VALUE_OBJECT, member);
    if (g_globalObject) JS_SetNamedObject(g_globalObject, "Number", ctor, 0);
}

// Only forgets the pointer and releases no memory itself. JS_InitNumber must run again before new
// Number objects can get their prototype.
void JS_FreeNumberObjects()
{
    g_JSNumberPrototype = nullptr;
}
