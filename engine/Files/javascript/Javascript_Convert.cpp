/*
 * Converts script values between kinds and builds the loose, strict and relational comparisons on
 * those conversions. Objects pass through F_JS_ToPrimitive and JS_DefaultValue, which call the
 * object's own valueOf or toString, and the primitive that comes back is converted in a second
 * round. Because script code can run there, most functions return a status: kJSDone, kJSFailed
 * when no conversion exists, or kJSPending when an exception is under way. A caller has to check
 * that status before using the output value. JSConvert_ParseText and JS_NumberText carry numbers
 * from and to text.
 */
#include "Files/javascript/Javascript.h"
#include "Files/javascript/Javascript_Std.h"

#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_Error.h"
#include "Files/Support/Support_UTF8.h"

#include <utf8proc.h>

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {
// Every NaN a conversion makes carries these bits.
double JSConvert_NaN()
{
    const uint64_t bits = 0x7FFFFFFFFFFFFFFFull;
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// Overwrites out without releasing it, so it also suits values that were never initialised.
void JSConvert_SetReal(RValue* out, double d)
{
    out->m_real = d;
    out->m_flags = 0;
    out->m_kind = VALUE_REAL;
}

bool JSConvert_IsNumber(uint32_t k)
{
    return k == VALUE_REAL || k == VALUE_INT32 || k == VALUE_INT64;
}

// Turns a null string pointer into an empty text, so callers can compare or dereference the result
// directly.
const char* JSConvert_Text(const RValue* v)
{
    const char* t = RValue_GetStringPtr(v);
    return t ? t : "";
}

// Skips white space (code points, not bytes) from p.
const char* JSConvert_SkipSpace(const char* p)
{
    while (*p) {
        const char* next = p;
        if (!JS_IsWhiteSpace(UTF8_DecodeChar(&next))) break;
        // p moves only once the decoded character proves to be white space, so the result points
        // at the first byte of the first other character.
        p = next;
    }
    return p;
}

double JSConvert_Strtod(const char* p, const char** end)
{
    char* stop = nullptr;
    const double d = String_StrtodC(p, &stop);
    *end = stop;
    return d;
}

// The whole text must be a number, with white space allowed around it: " 12 " gives 12 and "12px"
// gives NaN. Null, empty and all-space texts give 0.
double JSConvert_ParseText(const char* text)
{
    if (!text || !*text) return 0.0;
    const char* p = JSConvert_SkipSpace(text);
    if (!*p) return 0.0;
    double value = 0.0;
    const char* end = p;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        const char* q = p + 2;
        auto digit = [](char c) {
            return (c >= '0' && c <= '9')   ? c - '0'
                   : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                   : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                            : -1;
        };
        // At least one digit has to follow the prefix; "0x" alone is NaN.
        if (digit(*q) < 0) return JSConvert_NaN();
        uint32_t acc = 0;  // wraps as a signed 32-bit integer: 0xFFFFFFFF gives -1
        // Digits beyond the eighth push the high bits out: 0x100000001 gives 1.
        for (; digit(*q) >= 0; ++q) acc = acc * 16u + uint32_t(digit(*q));
        value = double(int32_t(acc));
        end = q;
    } else if (std::strncmp(p, "Infinity", 8) == 0) {
        value = std::numeric_limits<double>::infinity();
        end = p + 8;
    } else if (std::strncmp(p, "+Infinity", 9) == 0) {
        value = std::numeric_limits<double>::infinity();
        end = p + 9;
    } else if (std::strncmp(p, "-Infinity", 9) == 0) {
        value = -std::numeric_limits<double>::infinity();
        end = p + 9;
    } else if (*p == '+' || *p == '-' || *p == '.' || (*p >= '0' && *p <= '9')) {
        value = JSConvert_Strtod(p, &end);
    }
    // No branch consumed anything, as with "abc", so end still equals p.
    if (end == p) return JSConvert_NaN();
    if (*JSConvert_SkipSpace(end)) return JSConvert_NaN();
    // Replaces a NaN that came from the parser by the one with the fixed bits.
    if (std::isnan(value)) return JSConvert_NaN();
    return value;
}

void JSConvert_SetString(RValue* out, const char* text)
{
    RValue_CreateString(out, text);
}
}  // namespace

bool JS_IsWhiteSpace(uint32_t c)
{
    switch (c) {
        case 32:
        case 9:
        case 10:
        case 13:
        case 11:
        case 160:
        case 12:
        case 8232:
            return true;
        default:
            break;
    }
    // At or below 160 only the codes listed above count, so the other control characters, zero
    // included, are not white space. The upper bound keeps values outside Unicode away from the
    // category lookup.
    if (c <= 160 || c > 0x10FFFF) return false;
    switch (utf8proc_category(utf8proc_int32_t(c))) {
        case UTF8PROC_CATEGORY_ZS:
        case UTF8PROC_CATEGORY_ZL:
        case UTF8PROC_CATEGORY_ZP:
        case UTF8PROC_CATEGORY_CC:
        case UTF8PROC_CATEGORY_CF:
        case UTF8PROC_CATEGORY_CS:
        case UTF8PROC_CATEGORY_CO:
        case UTF8PROC_CATEGORY_MC:
            // This is wider than the separator categories: format characters count as well, so a
            // byte order mark (U+FEFF) is skipped like a space.
            return true;
        default:
            return false;
    }
}

// Kinds missing from the list are not primitive, and F_JS_ToPrimitive reports an error for those
// that are not objects either.
bool JS_IsPrimitive(const RValue* v)
{
    switch (v->Kind()) {
        case VALUE_REAL:
        case VALUE_STRING:
        case VALUE_UNDEFINED:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_NULL:
        case VALUE_BOOL:
            return true;
        default:
            return false;
    }
}

// Numbers of each width and booleans fall into one group, so a false result does not mean that a
// and b are the same kind.
bool JS_KindsDiffer(uint32_t a, uint32_t b)
{
    auto group = [](uint32_t k) {
        return (k == VALUE_REAL || k == VALUE_INT32 || k == VALUE_INT64 || k == VALUE_BOOL)
                   ? uint32_t(VALUE_REAL)
                   : k;
    };
    return group(a) != group(b);
}

// Null becomes 0 and undefined becomes NaN. An object is first reduced to a primitive and that
// result converted, so a valueOf that returns "0x10" gives 16.
int JS_ToNumber(RValue* out, const RValue* v)
{
    switch (v->Kind()) {
        case VALUE_REAL:
        case VALUE_BOOL:
            JSConvert_SetReal(out, v->m_real);
            return kJSDone;
        case VALUE_INT32:
        case VALUE_INT64:
            JSConvert_SetReal(out, v->Real());
            return kJSDone;
        case VALUE_NULL:
            JSConvert_SetReal(out, 0.0);
            return kJSDone;
        case VALUE_UNDEFINED:
            JSConvert_SetReal(out, JSConvert_NaN());
            return kJSDone;
        case VALUE_STRING:
            JSConvert_SetReal(out, JSConvert_ParseText(RValue_GetStringPtr(v)));
            return kJSDone;
        case VALUE_OBJECT: {
            RValue prim;
            prim.m_kind = VALUE_UNSET;
            const int status = F_JS_ToPrimitive(&prim, v, VALUE_REAL);
            // Leaves before prim is adopted: after a failed or pending conversion there is no
            // value to release, and out has not been written.
            if (status != kJSDone) return status;
            // The holder takes over the reference in prim and drops it after the nested conversion
            // has read it.
            CValueHolder held = CValueHolder::Adopt(prim);
            return JS_ToNumber(out, &prim);
        }
        default:
            return kJSDone;
    }
}

// Folds a failed or pending conversion into NaN. A caller that must tell these from a real NaN
// needs the form that returns a status.
double JS_ToNumber(const RValue* value)
{
    RValue out;
    // Preset, because the call below writes nothing for a kind it does not know.
    JSConvert_SetReal(&out, JSConvert_NaN());
    if (JS_ToNumber(&out, value) != kJSDone || out.Kind() != VALUE_REAL) return JSConvert_NaN();
    return out.m_real;
}

// Writes the text and a terminating zero to buffer and returns the length without the zero. x must
// be finite; JS_ToString deals with NaN, the infinities and zero before calling.
int JS_NumberText(double x, char* buffer)
{
    // Both buffers have room for the fixed-size copies below (at most 50 bytes are touched), so
    // no copy depends on the digit count; the text's own bytes are set last.
    char sci[64] = {};
    const char* end = std::to_chars(sci, sci + 32, x, std::chars_format::scientific).ptr;
    // sci is "[-]d[.ddd]e[+-]XX", the exponent two or three digits: the shortest digits that
    // read back as x.
    char* p = sci + (sci[0] == '-');
    // The exponent has at least two digits, so the e lies before this position and the search can
    // start here.
    const char* e = end - 3;
    while (*e != 'e') --e;
    int exponent = 0;
    for (const char* q = e + 2; q < end; ++q) exponent = exponent * 10 + (*q - '0');
    // For 123 the text is "1.23e+02": the exponent is 2, so n is 3, and k below comes out as 3
    // digits.
    const int n = (e[1] == '-' ? -exponent : exponent) + 1;  // |x| = 0.d1...dk times 10^n
    int k = p[1] == '.' ? int(e - p) - 1 : 1;
    // Overwrites the point, turning "1.23" into "1123" with the digits starting at the second
    // character. With a single digit this position holds the e, so the exponent must have been
    // read by now.
    p[1] = p[0];  // the digits, contiguous from p + 1
    const char* digits = p + 1;
    while (k > 1 && digits[k - 1] == '0') --k;

    char* o = buffer;
    if (sci[0] == '-') *o++ = '-';
    // Kept on purpose: the exponent form starts past k + 20 digits, not past 21, so 1.23e22 is
    // written out in full.
    if (n < -5 || n > k + 20) {
        *o = digits[0];
        // 1.5e-9 has k = 2 and n = -8: "1.5" takes three characters, then come e, the sign and |n
        // - 1| = 9. The lower limit is n = -5, so 0.000001 is written out and 0.0000001 becomes
        // "1e-7".
        int at = 1;
        if (k > 1) {
            o[1] = '.';
            // Copies more than the digits present; at then points just past the real ones, and the
            // following writes and the terminator cut off the surplus.
            std::memcpy(o + 2, digits + 1, 24);
            at = k + 1;
        }
        o += at;
        *o++ = 'e';
        *o++ = n - 1 >= 0 ? '+' : '-';
        const int shown = std::abs(n - 1);
        // The exponent is written without leading zeros, but a middle zero is kept: 105 gives 1,
        // 0, 5.
        if (shown >= 100) *o++ = char('0' + shown / 100);
        if (shown >= 10) *o++ = char('0' + shown / 10 % 10);
        *o++ = char('0' + shown % 10);
    } else if (n > 0) {
        std::memcpy(o, digits, 24);
        if (k <= n) {
            // 1200 has the digits "12" and n = 4, so zeros follow the digits and the length
            // becomes 4.
            std::memset(o + k, '0', 32);
            o += n;
        } else {
            // 12.5 has k = 3 and n = 2. The point overwrites the third digit, which is then copied
            // again from digits, not from o, and the length is k + 1.
            o[n] = '.';
            std::memcpy(o + n + 1, digits + n, 24);
            o += k + 1;
        }
    } else {
        o[0] = '0';
        o[1] = '.';
        // n lies between -5 and 0 here, so at most five zeros follow the point. For 0.05, n is -1:
        // one zero is kept and the digit lands at o + 3, giving length 4.
        std::memset(o + 2, '0', 8);
        std::memcpy(o + 2 - n, digits, 24);
        o += 2 - n + k;
    }
    *o = 0;
    return int(o - buffer);
}

// Clears out before anything else and without releasing it, so out must not own a value on entry.
// If an object cannot be converted, out stays unset.
int JS_ToString(RValue* out, const RValue* v)
{
    out->m_i64 = 0;
    out->m_flags = 0;
    out->m_kind = VALUE_UNSET;
    const uint32_t k = v->Kind();
    if (JSConvert_IsNumber(k)) {
        // The special values are settled before JS_NumberText. Negative zero equals 0 and so
        // prints as "0" without a sign.
        const double x = v->Real();
        if (std::isnan(x))
            JSConvert_SetString(out, "NaN");
        else if (std::isinf(x))
            JSConvert_SetString(out, x > 0 ? "Infinity" : "-Infinity");
        else if (x == 0)
            JSConvert_SetString(out, "0");
        else {
            // Formatted on the stack, then one allocation of the known length.
            char text[64];
            const int n = JS_NumberText(x, text);
            RefString* record = RefString::CreateWithLength(n);
            std::memcpy(record->m_text, text, size_t(n));
            out->m_str = record;
            out->m_kind = VALUE_STRING;
        }
        return kJSDone;
    }
    switch (k) {
        case VALUE_STRING:
            RValue::InitCopy(out, v);
            // The flags belong to the place the value was read from, so the copy starts without
            // them.
            out->m_flags = 0;
            return kJSDone;
        case VALUE_UNDEFINED:
            JSConvert_SetString(out, "undefined");
            return kJSDone;
        case VALUE_NULL:
            JSConvert_SetString(out, "null");
            return kJSDone;
        case VALUE_BOOL:
            JSConvert_SetString(out, v->m_real != 0 ? "true" : "false");
            return kJSDone;
        case VALUE_OBJECT: {
            RValue prim;
            prim.m_kind = VALUE_UNSET;
            // The string hint makes toString the first method tried, where JS_ToNumber asks for
            // valueOf first.
            const int status = F_JS_ToPrimitive(&prim, v, VALUE_STRING);
            if (status != kJSDone) return status;
            CValueHolder held = CValueHolder::Adopt(prim);
            return JS_ToString(out, &prim);
        }
        default:
            JSConvert_SetString(out, "[[unknown]]");
            return kJSDone;
    }
}

// Primitives are copied whatever the hint; it matters only for objects. After any status but
// kJSDone out holds no result, which is why callers preset its kind to unset.
int F_JS_ToPrimitive(RValue* out, const RValue* v, uint32_t hint)
{
    if (JS_IsPrimitive(v)) {
        RValue::InitCopy(out, v);
        return kJSDone;
    }
    if (v->Kind() == VALUE_OBJECT && v->m_obj) return JS_DefaultValue(v->m_obj, out, hint);
    Runtime_Error("unhandled type for F_JS_ToPrimitive (%d)", int(v->Kind()));
    return kJSFailed;
}

// Tries the object's two conversion methods in the order the hint asks for and takes the first
// primitive result. If neither gives one it returns kJSFailed without throwing, leaving the
// message to the caller.
int JS_DefaultValue(ZVObjectBase* object, RValue* out, uint32_t hint)
{
    bool stringFirst = hint == VALUE_STRING;
    // A hint that is neither string nor number leaves the choice to the object: dates prefer
    // toString, everything else valueOf.
    if (hint != VALUE_STRING && hint != VALUE_REAL && hint != VALUE_INT32 && hint != VALUE_INT64)
        stringFirst = object->m_className && std::strcmp(object->m_className, "Date") == 0;
    const char* order[2] = {stringFirst ? "toString" : "valueOf", stringFirst ? "valueOf" : "toString"};
    for (const char* name : order) {
        RValue m;
        const int got = JS_Get(object, &m, name);
        // Adopted before the status is looked at, so the fetched method is released on every way
        // out of this round.
        CValueHolder method = CValueHolder::Adopt(m);
        if (got == kJSPending) return kJSPending;
        // A property that cannot be called is passed over and the other name gets its turn.
        if (!JS_IsCallable(&m)) continue;
        RValue r;
        r.m_i64 = 0;
        r.m_flags = 0;
        r.m_kind = VALUE_UNDEFINED;
        const int status = JS_CallFunction(object, &r, m.m_obj, 0, nullptr);
        if (status == kJSPending) {
            RValue_Free(&r);
            return kJSPending;
        }
        if (JS_IsPrimitive(&r)) {
            *out = r;  // adopts the call's reference
            return kJSDone;
        }
        // The method returned something that is not primitive, so it is dropped and the next
        // method is tried.
        RValue_Free(&r);
    }
    return kJSFailed;
}

// Runs no script code, so it needs no status. Zero, NaN, the empty string, undefined and null are
// false; the string "0" is true, and so is any object.
bool JS_ToBoolean(const RValue* v)
{
    const uint32_t k = v->Kind();
    if (JSConvert_IsNumber(k)) {
        const double d = v->Real();
        return !(d == 0 || std::isnan(d));
    }
    switch (k) {
        case VALUE_STRING:
            return *JSConvert_Text(v) != 0;
        case VALUE_UNDEFINED:
        case VALUE_NULL:
            return false;
        case VALUE_BOOL:
            return v->m_real != 0;
        case VALUE_OBJECT:
            return true;
        default:
            Runtime_Error("unhandled type (%d) for JS_ToBoolean", int(k));
            return false;
    }
}

namespace {
// The low 32 bits of the number truncated toward zero (0 for NaN, the infinities and past 2^63).
int JSConvert_Low32(RValue* out, const RValue* v, uint32_t* low)
{
    RValue t;
    const int status = JS_ToNumber(&t, v);
    if (status != kJSDone) return status;
    *low = 0;
    const double d = t.Kind() == VALUE_REAL ? t.m_real : 0.0;
    if (!std::isfinite(d) || d == 0) return kJSDone;
    const double p = std::trunc(d);
    // Casting a double outside the 64-bit range is undefined in C++, so such values become
    // INT64_MIN, whose low half is 0. Within range, 4294967297 leaves 1 and -1 leaves 0xFFFFFFFF.
    const int64_t i = std::fabs(p) >= 9223372036854775808.0 ? INT64_MIN : int64_t(p);
    *low = uint32_t(uint64_t(i));
    (void)out;
    return kJSDone;
}
}  // namespace

// Reads the low 32 bits as signed: 4294967295 becomes -1 and 2147483648 becomes -2147483648. The
// result is still stored as a real.
int JS_ToInt32(RValue* out, const RValue* v)
{
    uint32_t u = 0;
    const int status = JSConvert_Low32(out, v, &u);
    if (status != kJSDone) return status;
    JSConvert_SetReal(out, double(int32_t(u)));
    return kJSDone;
}

// The same bits read as unsigned, so -1 becomes 4294967295.
int JS_ToUint32(RValue* out, const RValue* v)
{
    uint32_t u = 0;
    const int status = JSConvert_Low32(out, v, &u);
    if (status != kJSDone) return status;
    JSConvert_SetReal(out, double(u));
    return kJSDone;
}

// Returns a double so that infinities and numbers beyond the integer types survive. NaN becomes 0,
// and 2.7 and -2.7 become 2 and -2.
double JS_ToInteger(const RValue* v)
{
    RValue t;
    // The status of the conversion is not passed on; if it fails, this preset 0 is the result.
    JSConvert_SetReal(&t, 0.0);
    JS_ToNumber(&t, v);
    const double d = t.Kind() == VALUE_REAL ? t.m_real : 0.0;
    if (std::isnan(d)) return 0.0;
    if (d == 0 || std::isinf(d)) return d;
    return std::trunc(d);
}

int F_JS_ToObject(RValue* out, const RValue* v)
{
    const uint32_t k = v->Kind();
    switch (k) {
        case VALUE_OBJECT:
            RValue::InitCopy(out, v);
            return kJSDone;
        case VALUE_UNDEFINED:
        case VALUE_NULL:
            // Nothing is thrown here, so the caller has to report the failure.
            return kJSFailed;
        case VALUE_BOOL: {
            // A constructor may release its result before writing it, as JS_ArrayConstruct does,
            // so out must first hold a valid empty value.
            RValue_InitUnset(out);
            // Constructors take their arguments as non-const, while v must stay unchanged.
            RValue copy = *v;
            JS_BooleanConstruct(*out, nullptr, nullptr, 1, &copy);
            return out->Kind() == VALUE_OBJECT ? kJSDone : kJSFailed;
        }
        case VALUE_REAL:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_STRING: {
            RValue_InitUnset(out);
            RValue copy = *v;
            if (k == VALUE_STRING)
                JS_StringConstruct(*out, nullptr, nullptr, 1, &copy);
            else
                JS_NumberConstruct(*out, nullptr, nullptr, 1, &copy);
            // The constructors return nothing, so success is judged by whether out now holds an
            // object.
            return out->Kind() == VALUE_OBJECT ? kJSDone : kJSFailed;
        }
        default:
            Runtime_Error("unhandled type (%d) for F_JS_ToObject", int(k));
            return kJSFailed;
    }
}

bool JS_StrictEquals(const RValue* x, const RValue* y)
{
    const uint32_t kx = x->Kind(), ky = y->Kind();
    if (JS_KindsDiffer(kx, ky)) return false;
    if (JSConvert_IsNumber(kx)) {
        const double a = x->Real(), b = ky == VALUE_BOOL ? y->m_real : y->Real();
        return !(std::isnan(a) || std::isnan(b)) && a == b;
    }
    if (kx == VALUE_BOOL) return x->m_real == (ky == VALUE_BOOL ? y->m_real : y->Real());
    // Numbers and booleans have returned by now and the groups matched, so both sides have the
    // same kind and y can be read by kx. Strings compare by content, objects by identity.
    switch (kx) {
        case VALUE_STRING:
            return std::strcmp(JSConvert_Text(x), JSConvert_Text(y)) == 0;
        case VALUE_UNDEFINED:
        case VALUE_NULL:
            return kx == ky;
        case VALUE_OBJECT:
            return x->m_obj == y->m_obj;
        default:
            return false;
    }
}

namespace {
// Declared early because the two functions call each other: one converts a side, the other
// compares the result.
int JSConvert_Equals(bool* result, const RValue* x, const RValue* y, int depth);

// Converts one side and compares again; a failed conversion throws its message.
int JSConvert_EqualsConverted(bool* result, const RValue* x, const RValue* y, bool convertLeft,
                              bool toPrimitive, int depth)
{
    RValue c;
    c.m_kind = VALUE_UNSET;
    const RValue* side = convertLeft ? x : y;
    const int status = toPrimitive ? F_JS_ToPrimitive(&c, side, VALUE_REAL) : JS_ToNumber(&c, side);
    if (status == kJSFailed) {
        // The first index picks the wording for number or primitive, the second the side, with
        // false as 0 and true as 1.
        static const char* const kTexts[2][2] = {{"Failed to convert right-hand-side of == to a number.",
                                                  "Failed to convert left-hand-side of == to a number."},
                                                 {"Failed to convert right-hand-side of == to a primitive.",
                                                  "Failed to convert left-hand-side of == to a primitive."}};
        JS_ThrowTypeError(kTexts[toPrimitive][convertLeft]);
        return status;
    }
    // A pending exception is passed up as it is; throwing another message would replace it.
    if (status != kJSDone) return status;
    // c has to live until the nested comparison returns, and the holder releases it after that.
    CValueHolder held = CValueHolder::Adopt(c);
    return convertLeft ? JSConvert_Equals(result, &c, y, depth + 1)
                       : JSConvert_Equals(result, x, &c, depth + 1);
}

// Compares directly when the kinds match, otherwise converts one side per call until they do. For
// "1" == true, true becomes 1, then "1" becomes 1, and the third call finds them equal.
int JSConvert_Equals(bool* result, const RValue* x, const RValue* y, int depth)
{
    *result = false;
    uint32_t kx = x->Kind(), ky = y->Kind();
    // Caps the recursion; past the limit the values count as unequal.
    if (depth > 8) return kJSDone;
    // All number kinds are treated as real, so an integer and a real of equal value match.
    if (kx == VALUE_INT32 || kx == VALUE_INT64) kx = VALUE_REAL;
    if (ky == VALUE_INT32 || ky == VALUE_INT64) ky = VALUE_REAL;
    if (kx == ky) {
        switch (kx) {
            case VALUE_UNDEFINED:
            case VALUE_NULL:
                *result = true;
                break;
            case VALUE_REAL: {
                const double a = x->Real(), b = y->Real();
                *result = !(std::isnan(a) || std::isnan(b)) && a == b;
                break;
            }
            case VALUE_BOOL:
                *result = x->m_real == y->m_real;
                break;
            case VALUE_STRING:
                *result = std::strcmp(JSConvert_Text(x), JSConvert_Text(y)) == 0;
                break;
            case VALUE_OBJECT:
                *result = x->m_obj == y->m_obj;
                break;
            default:
                break;
        }
        return kJSDone;
    }
    // Undefined and null equal each other without conversion. Neither is ever converted to a
    // number, so null == 0 reaches the end and stays false.
    if ((kx == VALUE_UNDEFINED && ky == VALUE_NULL) || (kx == VALUE_NULL && ky == VALUE_UNDEFINED)) {
        *result = true;
        return kJSDone;
    }
    // Booleans turn into numbers before the other side is touched, so an object compared with true
    // ends up compared with 1.
    if (ky == VALUE_BOOL) return JSConvert_EqualsConverted(result, x, y, false, false, depth);
    if (kx == VALUE_BOOL) return JSConvert_EqualsConverted(result, x, y, true, false, depth);
    if (kx == VALUE_REAL && ky == VALUE_STRING)
        return JSConvert_EqualsConverted(result, x, y, false, false, depth);
    if (kx == VALUE_STRING && ky == VALUE_REAL)
        return JSConvert_EqualsConverted(result, x, y, true, false, depth);
    if ((kx == VALUE_STRING || kx == VALUE_REAL) && ky == VALUE_OBJECT)
        return JSConvert_EqualsConverted(result, x, y, false, true, depth);
    if ((ky == VALUE_STRING || ky == VALUE_REAL) && kx == VALUE_OBJECT)
        return JSConvert_EqualsConverted(result, x, y, true, true, depth);
    return kJSDone;
}
}  // namespace

// Only m_real of out is written; its kind and flags are whatever the caller set. When the status
// is not kJSDone, the stored answer is 0.
int JS_AbstractEquals(RValue* out, const RValue* x, const RValue* y)
{
    bool r = false;
    const int status = JSConvert_Equals(&r, x, y, 0);
    out->m_real = r ? 1.0 : 0.0;
    return status;
}

// Answers whether x is less than y. leftFirst changes only which side is converted first, which
// matters because the conversions can run script code; it does not swap the comparison.
int JS_RelationalCompare(RValue* out, const RValue* x, const RValue* y, bool leftFirst)
{
    JSConvert_SetReal(out, 0.0);
    RValue px, py;
    px.m_kind = py.m_kind = VALUE_UNSET;
    int sx = kJSDone, sy = kJSDone;
    if (leftFirst) {
        sx = F_JS_ToPrimitive(&px, x, VALUE_REAL);
        // When the first conversion stops, the second is not started, so no more script code runs.
        if (sx == kJSDone) sy = F_JS_ToPrimitive(&py, y, VALUE_REAL);
    } else {
        sy = F_JS_ToPrimitive(&py, y, VALUE_REAL);
        if (sy == kJSDone) sx = F_JS_ToPrimitive(&px, x, VALUE_REAL);
    }
    // Both values were preset to unset, so adopting is harmless even for a side that was never
    // converted.
    CValueHolder hx = CValueHolder::Adopt(px), hy = CValueHolder::Adopt(py);
    if (sx == kJSFailed || sy == kJSFailed) {
        JS_ThrowTypeError("Comparison failed to convert left argument to primitive value.");
        return kJSFailed;
    }
    if (sx != kJSDone || sy != kJSDone) return kJSPending;
    bool less = false;
    // Two strings compare as text and anything else as numbers: "10" is less than "9", but "10" is
    // not less than 9.
    if (px.Kind() == VALUE_STRING && py.Kind() == VALUE_STRING) {
        const char* a = JSConvert_Text(&px);
        const char* b = JSConvert_Text(&py);
        const size_t la = std::strlen(a), lb = std::strlen(b);
        // Settles the cases where one text begins with the other: "abc" is not less than "ab",
        // "ab" is less than "abc", and equal texts are not less.
        if (lb <= la && std::memcmp(a, b, lb) == 0)
            less = false;
        else if (la <= lb && std::memcmp(a, b, la) == 0)
            less = true;
        else {
            while (*a && *b) {
                // Both pointers advance by whole characters, so the order follows code points.
                // Neither text is a prefix of the other here, so the loop is looking for the first
                // difference.
                const uint32_t ca = JS_DecodeUtf8(&a), cb = JS_DecodeUtf8(&b);
                if (ca != cb) {
                    less = ca < cb;
                    break;
                }
            }
        }
    } else {
        RValue nx, ny;
        JS_ToNumber(&nx, &px);
        JS_ToNumber(&ny, &py);
        const double a = nx.m_real, b = ny.m_real;
        if (std::isnan(a) || std::isnan(b)) {
            // Undefined marks a comparison with NaN. A caller that derives x >= y by negating this
            // result must check for it, since that comparison is false as well.
            out->m_kind = VALUE_UNDEFINED;
            out->m_i64 = 0;
            return kJSDone;
        }
        // Equal values leave first, which also covers two infinities of the same sign; the later
        // tests can then assume the sides differ.
        less = a == b           ? false
               : a == INFINITY  ? false
               : b == INFINITY  ? true
               : b == -INFINITY ? false
               : a == -INFINITY ? true
                                : a < b;
    }
    out->m_real = less ? 1.0 : 0.0;
    return kJSDone;
}
