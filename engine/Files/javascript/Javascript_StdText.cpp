// The String constructor with its prototype, and regular expressions over PCRE2.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "Files/Base/Console.h"
#include "Files/Support/Support_UTF8.h"
#include "Files/Code/Code_GC.h"
#include "Files/Code/Code_Variable.h"
#include "Files/javascript/Javascript_Std.h"

#include <pcre2.h>
#include <utf8proc.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {
// Set by JS_InitString and dropped by JS_FreeTextObjects. JS_StringConstruct links each new object
// to whatever this holds, so the init has to run before the first new String.
ZVObjectBase* g_JSStringPrototype = nullptr;
ZVObjectBase* g_JSRegExpPrototype = nullptr;
// Made once by JS_InitRegExp and handed to each pcre2_match call, as it carries the match limit.
// JS_FreeTextObjects leaves it in place, so a second init finds it and makes no other.
pcre2_match_context* g_JSRegExpContext = nullptr;

// A pattern that backtracks without end gives up after this many match steps (as no match).
constexpr uint32_t kRegExpMatchLimit = 1000000;
// Capture pairs of the long and the short offset vectors.
constexpr int kRegExpLongPairs = 33;
// Pair 0 is the whole match, so the long vector has room for 32 groups and the short one for 9.
// The short one serves test and search, which read no captures; with more groups than pairs the
// match's own offsets are still filled in.
constexpr int kRegExpShortPairs = 10;

// A counted string value of the bytes.
void JSText_SetBytes(RValue& v, const char* bytes, size_t n)
{
    // The old value goes before the bytes are read, so bytes must not point into the string that v
    // itself holds.
    RValue_Free(&v);
    RValue_CreateStringBytes(&v, bytes, int32_t(n));
}

// ToString of v into text; the status of the conversion.
int JSText_ToText(const RValue* v, std::string& text)
{
    RValue t;
    // A status other than kJSDone leaves text as it was. Callers tell two failures apart: on
    // kJSFailed they may raise their own error, while on kJSPending they just leave.
    const int status = JS_ToString(&t, v);
    if (status != kJSDone) return status;
    const char* s = RValue_GetStringPtr(&t);
    // Assigned from a C string, so the text ends at the first zero byte. JSText_FromUnits keeps to
    // the same rule by stopping at a zero unit.
    text = s ? s : "";
    RValue_Free(&t);
    return kJSDone;
}

// S, ToString of the receiver; false (after the TypeError) when it cannot be converted.
bool JSText_Receiver(CInstance* self, std::string& s)
{
    RValue receiver;
    // Without a receiver object the value converted is undefined, so the conversion decides the
    // outcome and not a check here.
    ZVObjectBase* o = JSStd_Self(self);
    if (o)
        JS_MakeObjectValue(&receiver, o);
    else
        receiver = RValue{{0}, 0, VALUE_UNDEFINED};
    const int status = JSText_ToText(&receiver, s);
    // Only the failed status throws here. The pending one also returns false but adds no second
    // error, so callers need do nothing more than return.
    if (status == kJSFailed) JS_ThrowTypeError("NoMessage");
    return status == kJSDone;
}

// ToInteger of v, held to the int32 range: 3e9 gives INT32_MAX and minus infinity gives INT32_MIN.
// The range test comes before the cast because converting an out-of-range double to an integer is
// undefined behaviour in C++.
int32_t JSText_Int32(const RValue* v)
{
    const double d = JS_ToInteger(v);
    return std::isfinite(d) && std::fabs(d) < 2147483648.0 ? int32_t(d) : (d > 0 ? INT32_MAX : INT32_MIN);
}

// Writes one to four UTF-8 bytes by the size of c. For 0x20AC the third branch gives 0xE0|2,
// 0x80|0x02 and 0x80|0x2C, that is E2 82 AC. Surrogates are not refused, which is how a lone one
// ends up as three bytes of its own.
void JSText_AppendCodePoint(std::string& out, uint32_t c)
{
    if (c < 0x80)
        out += char(c);
    else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// UTF-16 units to UTF-8: pairs join, lone surrogates stand alone, a high surrogate before a
// unit that is not a low one is dropped; a zero unit ends the text.
std::string JSText_FromUnits(const uint16_t* units, int32_t n)
{
    std::string out;
    for (int32_t i = 0; i < n; ++i) {
        const uint32_t u = units[i];
        if (u == 0) break;
        // The test i + 1 < n lets a high surrogate in the last place fall through to the plain
        // append, so a single half taken by charAt still gives text.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n) {
            const uint32_t low = units[i + 1];
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // Ten bits from each half: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
                // 0x1F600. The extra step of i skips the low half, which would otherwise be
                // written a second time.
                JSText_AppendCodePoint(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                ++i;
            }
            // Reached after a joined pair and after a dropped high surrogate alike. In the second
            // case i has not moved past the next unit, so that unit is handled on its own in the
            // next turn.
            continue;
        }
        JSText_AppendCodePoint(out, u);
    }
    return out;
}

// ---- String ----

const C_UTF16String* JSString_Units(const ZVObjectBase* object)
{
    // The last argument is false here and true in JS_StringConstruct, where the slot is first
    // made. An object without the slot gives null, which callers take as having no characters.
    const RValue* units =
        JS_OwnNamedSlot(const_cast<ZVObjectBase*>(object), "[[PrimitiveValue_UTF16]]", false);
    // The pointer was stored as an IValueOwned*, so it has to be cast back through that same type.
    // Going from void* straight to C_UTF16String would be wrong if the base did not sit at the
    // start of the object.
    return units && units->Kind() == VALUE_PTR
               ? static_cast<C_UTF16String*>(static_cast<IValueOwned*>(units->m_ptr))
               : nullptr;
}

// The own-property hook of String objects. Ordinary properties such as length win; a name not
// found there is tried as an index into the UTF-16 units, and the one-character string is made on
// the spot. This is why the constructor stores no property per character.
void JSString_GetOwnProperty(ZVObjectBase* object, RValue* out, const char* name)
{
    JS_OrdinaryGetOwnProperty(object, out, name);
    if (out->Kind() != VALUE_UNSET && out->Kind() != VALUE_UNDEFINED) return;
    RValue_Free(out);
    RValue key;
    RValue_CreateString(&key, name ? name : "");
    const int32_t i = JSText_Int32(&key);
    RValue_Free(&key);
    // Only the canonical spelling of an index counts: "7" passes, "07" and "7.0" do not. The sign
    // is left out on purpose of the comparison, so "-1" becomes "1", differs from the name and is
    // turned away; i is thus not negative at the lookup below. The widening to 64 bits keeps the
    // negation of INT32_MIN from overflowing.
    const std::string canonical = std::to_string(i < 0 ? -int64_t(i) : int64_t(i));
    RValue_InitUnset(out);
    // A name that is no index leaves out unset, while a proper index past the end reaches the last
    // line and leaves it undefined.
    if (canonical != (name ? name : "")) return;
    const C_UTF16String* u16 = JSString_Units(object);
    if (u16 && i < u16->Length()) {
        uint16_t unit = u16->Units()[i];
        const std::string one = JSText_FromUnits(&unit, 1);
        RValue_CreateStringBytes(out, one.data(), int32_t(one.size()));
        // Enumerable only: a character can be listed, but it is neither writable nor configurable.
        out->m_flags = kJSEnumerable;
        return;
    }
    out->m_kind = VALUE_UNDEFINED;
}

void JSString_Call(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    // String called as a plain function. No argument gives empty text, which differs from an
    // explicit undefined, as that goes through the conversion below.
    if (argc < 1 || args[0].Kind() == VALUE_UNSET) return JSStd_SetText(result, "");
    std::string s;
    const int status = JSText_ToText(&args[0], s);
    if (status == kJSFailed) JS_ThrowTypeError("NoMessage");
    if (status != kJSDone) return;
    JSText_SetBytes(result, s.data(), s.size());
}

}  // namespace

int32_t JS_StringIndexCount(const ZVObjectBase* object)
{
    // The hook pointer serves as the mark of an object made by JS_StringConstruct. The prototype
    // made in JS_InitString does not get the hook and so counts no indices.
    if (!object || object->m_getOwnProperty != JSString_GetOwnProperty) return 0;
    const C_UTF16String* u16 = JSString_Units(object);
    return u16 ? u16->Length() : 0;
}

void JS_StringConstruct(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    std::string s;
    if (argc > 0) {
        const int status = JSText_ToText(&args[0], s);
        // Pending means an error is already on its way, so only the failed status below raises
        // one.
        if (status == kJSPending) return;
        if (status == kJSFailed) {
            JS_ThrowTypeError("Could not convert argument to a string in new String");
            return;
        }
    }
    ZVObjectBase* o = JS_NewOrdinaryObject();
    o->m_prototype = g_JSStringPrototype;
    // m_prototype was written directly, so the collector has to be told about the new reference
    // from o.
    GC_WriteBarrier(o, o->m_prototype);
    o->m_className = "String";
    o->m_getOwnProperty = JSString_GetOwnProperty;
    RValue text;
    RValue_CreateStringBytes(&text, s.data(), int32_t(s.size()));
    JS_SetNamed(o, "[[PrimitiveValue]]", &text, 0);
    RValue_Free(&text);
    // The text is kept twice: as UTF-8 in [[PrimitiveValue]] for conversions, and as UTF-16 here
    // so that indexing does not have to decode from the start each time.
    auto* units = new C_UTF16String(s.c_str());
    const int32_t n = units->Length();
    RValue* slot = JS_OwnNamedSlot(o, "[[PrimitiveValue_UTF16]]", true);
    RValue_Free(slot);
    slot->m_ptr = static_cast<IValueOwned*>(units);
    slot->m_kind = VALUE_PTR;
    // Makes the slot the owner of units, so nothing else may delete it. The pointer is stored as
    // its IValueOwned base, matching the cast in JSString_Units.
    slot->m_flags = kValueFlagOwnsPointee;
    // The indices 0 .. n-1 get no property of their own: the own-property hook answers them
    // from the string and the property walk lists them (JS_StringIndexCount), so a long string
    // costs no name per character.
    RValue length{{0}, 0, VALUE_REAL};
    // The length counts UTF-16 units, not bytes, and so agrees with the indices that the hook
    // answers. It is stored with no attributes, which keeps it fixed like the text.
    length.m_real = n;
    JS_SetNamed(o, "length", &length, 0);
    JSStd_SetObject(result, o);
}

namespace {

void JSString_fromCharCode(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    // All units are gathered before the conversion, so a surrogate pair given as two arguments
    // joins into one character.
    std::vector<uint16_t> units;
    for (int i = 0; i < argc; ++i) {
        RValue n;
        double d = 0;
        if (JS_ToNumber(&n, &args[i]) == kJSDone) d = n.m_real;
        uint16_t u = 0;
        // Keeps the low 16 bits: 65601 is 0x10041 and gives 0x41, "A", and -1 gives 0xFFFF. The
        // magnitude test has to come first because the cast to int32_t is undefined for larger
        // doubles. Whatever fails to convert stays 0.
        if (std::isfinite(d) && d != 0 && std::fabs(d) < 2147483648.0) u = uint16_t(int32_t(d) & 0xFFFF);
        units.push_back(u);
    }
    const std::string s = JSText_FromUnits(units.data(), int32_t(units.size()));
    JSText_SetBytes(result, s.data(), s.size());
}

// Serves both toString and valueOf. It reads the stored primitive instead of using
// JSText_Receiver, since ToString of an object calls the object's toString and would lead back
// here.
void StringProto_toString(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    ZVObjectBase* o = JSStd_Self(self);
    if (!JSStd_ClassIs(o, "String")) {
        JS_ThrowTypeError("NoMessage");
        return;
    }
    const RValue* p = JS_OwnNamedSlot(o, "[[PrimitiveValue]]", false);
    const char* s = p ? RValue_GetStringPtr(p) : nullptr;
    JSStd_SetText(result, s ? s : "");
}

// Out of range gives unit 0. charAt turns that into empty text, because JSText_FromUnits stops at
// a zero unit, and charCodeAt passes it on as the number 0.
uint16_t JSString_UnitAt(const C_UTF16String& u, int32_t p)
{
    return p < 0 || p >= u.Length() ? 0 : u.Units()[p];
}

void StringProto_charAt(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    std::string s;
    if (!JSText_Receiver(self, s)) return;
    // The whole text is converted to UTF-16 for each call, so reading a single unit costs time in
    // proportion to the length of the string. A script loop over charAt is therefore quadratic.
    const C_UTF16String u(s.c_str());
    uint16_t unit = JSString_UnitAt(u, JSText_Int32(JSStd_Arg(argc, args, 0)));
    const std::string one = JSText_FromUnits(&unit, 1);
    JSText_SetBytes(result, one.data(), one.size());
}

void StringProto_charCodeAt(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    std::string s;
    if (!JSText_Receiver(self, s)) return;
    const C_UTF16String u(s.c_str());
    JSStd_SetRealValue(result, JSString_UnitAt(u, JSText_Int32(JSStd_Arg(argc, args, 0))));
}

void StringProto_concat(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    std::string s;
    if (!JSText_Receiver(self, s)) return;
    // Arguments are converted from left to right and the first failure ends the call. The result
    // is written only after the last one, so a failed call leaves it untouched.
    for (int i = 0; i < argc; ++i) {
        std::string part;
        const int status = JSText_ToText(&args[i], part);
        if (status == kJSFailed) JS_ThrowTypeError("NoMessage");
        if (status != kJSDone) return;
        s += part;
    }
    JSText_SetBytes(result, s.data(), s.size());
}

void StringProto_indexOf(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    std::string s, search;
    if (!JSText_Receiver(self, s)) return;
    if (JSText_ToText(JSStd_Arg(argc, args, 0), search) != kJSDone) return;
    const C_UTF16String u(s.c_str()), w(search.c_str());
    int32_t p = argc >= 2 ? JSText_Int32(&args[1]) : 0;
    // Keeps the start within 0 .. length, so a negative position searches from the front and one
    // past the end can find nothing but an empty needle.
    p = std::clamp(p, 0, u.Length());
    JSStd_SetRealValue(result, u.IndexOf(w, p));
}

void StringProto_lastIndexOf(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    std::string s, search;
    if (!JSText_Receiver(self, s)) return;
    if (JSText_ToText(JSStd_Arg(argc, args, 0), search) != kJSDone) return;
    const C_UTF16String u(s.c_str()), w(search.c_str());
    int32_t p = argc >= 2 ? JSText_Int32(&args[1]) : u.Length();
    int32_t at = -1;
    // Starting no later than length minus needle length keeps memcmp inside the text. In "abcabc"
    // the needle "bc" is first tried at 6 - 2 = 4 and found there. A needle longer than the text
    // makes the start negative, the loop does not run and the answer stays -1.
    for (int32_t q = std::min(p, u.Length() - w.Length()); q >= 0; --q)
        if (w.Length() == 0 || std::memcmp(u.Units() + q, w.Units(), size_t(w.Length()) * 2) == 0) {
            at = q;
            break;
        }
    JSStd_SetRealValue(result, at);
}

void StringProto_localeCompare(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    std::string s, that;
    if (!JSText_Receiver(self, s)) return;
    if (JSText_ToText(JSStd_Arg(argc, args, 0), that) != kJSDone) return;
    // Compares the UTF-8 bytes, which orders by code point and takes no account of a locale.
    // strcmp promises only a sign, so the next line brings it to -1, 0 or 1.
    const int c = std::strcmp(s.c_str(), that.c_str());
    JSStd_SetRealValue(result, c < 0 ? -1 : c > 0 ? 1 : 0);
}

// Positions of slice and substring: UTF-16 units of S.
void JSString_Cut(RValue& result, CInstance* self, int argc, RValue* args, bool clampBoth)
{
    std::string s;
    if (!JSText_Receiver(self, s)) return;
    const C_UTF16String u(s.c_str());
    const int32_t n = u.Length();
    int64_t b = JSText_Int32(JSStd_Arg(argc, args, 0));
    const RValue* endArg = JSStd_Arg(argc, args, 1);
    // A missing or undefined end means the end of the text. It cannot be left to the number
    // conversion, as undefined does not stand for the length there.
    int64_t e = endArg->Kind() == VALUE_UNDEFINED ? n : JSText_Int32(endArg);
    if (clampBoth) {
        // The rule of substring: both ends are held to 0 .. n, then put in order. substring(4, 1)
        // of "hello" swaps to 1 and 4 and gives "ell".
        b = std::clamp<int64_t>(b, 0, n);
        e = std::clamp<int64_t>(e, 0, n);
        if (b > e) std::swap(b, e);
    } else {
        // The rule of slice: a negative position counts back from the end and stops at 0.
        // slice(-3, -1) of "hello" becomes 2 and 4 and gives "ll". The ends are not swapped, so a
        // start past the end gives empty text below.
        b = b < 0 ? std::max<int64_t>(n + b, 0) : std::min<int64_t>(b, n);
        e = e < 0 ? std::max<int64_t>(n + e, 0) : std::min<int64_t>(e, n);
    }
    const std::string cut = e > b ? JSText_FromUnits(u.Units() + b, int32_t(e - b)) : std::string();
    JSText_SetBytes(result, cut.data(), cut.size());
}
void StringProto_slice(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    JSString_Cut(result, self, argc, args, false);
}
void StringProto_substring(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    JSString_Cut(result, self, argc, args, true);
}

// One body for both directions, picked at compile time. Each code point maps to exactly one other,
// so a letter whose other case needs several characters is not expanded. The byte length can still
// change, which is why out is built anew and s is not altered in place.
template <bool Upper>
void StringProto_case(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    std::string s, out;
    if (!JSText_Receiver(self, s)) return;
    for (const char* p = s.c_str(); *p;) {
        const uint32_t c = JS_DecodeUtf8(&p);
        // Values above the Unicode range go through unchanged, as utf8proc maps code points and
        // takes a signed argument.
        const uint32_t m = c > 0x10FFFF ? c
                                        : uint32_t(Upper ? utf8proc_toupper(utf8proc_int32_t(c))
                                                         : utf8proc_tolower(utf8proc_int32_t(c)));
        JSText_AppendCodePoint(out, m);
    }
    JSText_SetBytes(result, out.data(), out.size());
}

bool JSString_IsTrimSpace(uint32_t c)
{
    return c == 0x09 || c == 0x0A || c == 0x0C || c == 0x0D || c == 0x20 || c == 0xA0 || c == 0x2028 ||
           c == 0x2029;
}

void StringProto_trim(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    std::string s;
    if (!JSText_Receiver(self, s)) return;
    const char* p = s.c_str();
    // One pass finds both ends: begin is set at the first character that is not a space, and end
    // moves past each later one, so inner spaces stay. For "  a b " begin is 2 and end is 5, which
    // gives "a b".
    const char* begin = nullptr;
    const char* end = p;
    while (*p) {
        const char* at = p;
        const uint32_t c = JS_DecodeUtf8(&p);
        if (JSString_IsTrimSpace(c)) continue;
        if (!begin) begin = at;
        end = p;
    }
    // Empty text and text of nothing but spaces never set begin, and there is no range to copy.
    if (!begin) return JSStd_SetText(result, "");
    JSText_SetBytes(result, begin, size_t(end - begin));
}

// ---- RegExp ----

pcre2_code* JSRegExp_Code(ZVObjectBase* re)
{
    return re ? static_cast<pcre2_code*>(re->m_regex) : nullptr;
}

// Errors go to the debug console and not to the script. Running into kRegExpMatchLimit has no case
// of its own and prints the default text; searchSpelling picks which form of that text is used.
void JSRegExp_PrintError(int rc, bool searchSpelling)
{
    const char* text = nullptr;
    switch (rc) {
        case PCRE2_ERROR_NOMEMORY:
            text = "PCRE_ERROR_NOMEMORY error\n";
            break;
        case PCRE2_ERROR_BADMAGIC:
            text = "PCRE_ERROR_BADMAGIC error\n";
            break;
        case PCRE2_ERROR_BADOPTION:
            text = "PCRE_ERROR_BADOPTION error\n";
            break;
        case PCRE2_ERROR_NULL:
            text = "PCRE_ERROR_NULL error\n";
            break;
        default:
            text = searchSpelling ? "unknown error\n" : "unkown error\n";
            break;
    }
    g_debugConsole->Output("%s", text);
}

// One match attempt from start onward. The result: rc > 0 with the match's offsets in
// data, or 0 for no match. An error other than no match is printed and ends the search as no
// match; no retry at later bytes is needed, as one call already looks at every later start.
int JSRegExp_Search(ZVObjectBase* re, const std::string& subject, int64_t start, pcre2_match_data* data,
                    bool searchSpelling = false)
{
    // A start equal to the size is allowed, since an empty match can sit at the very end. One
    // beyond it, or a negative lastIndex, counts as no match; the loops of match and replace rely
    // on this to stop after stepping past the end.
    if (start < 0 || start > int64_t(subject.size())) return 0;
    pcre2_code* code = JSRegExp_Code(re);
    // The pattern is compiled without UTF mode, so start and all offsets count bytes of the UTF-8
    // text, unlike the UTF-16 positions of charAt or slice. An object with no compiled pattern is
    // reported as PCRE2_ERROR_NULL without calling the library.
    int rc = code ? pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(),
                                PCRE2_SIZE(start), 0, data, g_JSRegExpContext)
                  : PCRE2_ERROR_NULL;
    if (rc == PCRE2_ERROR_NOMATCH) return 0;
    if (rc < 0) {
        JSRegExp_PrintError(rc, searchSpelling);
        return 0;
    }
    // A vector too short for every group still reports the groups it holds.
    return rc == 0 ? int(pcre2_get_ovector_count(data)) : rc;
}

// Owns the PCRE2 match block for one scope. Copying is ruled out because two owners would free the
// same block twice. Offsets() points into the block, so its values must be used or copied before
// the next search with the same data and before the scope ends.
struct TJSMatchData
{
    explicit TJSMatchData(int pairs) : m_data(pcre2_match_data_create(uint32_t(pairs), nullptr)) {}
    ~TJSMatchData() { pcre2_match_data_free(m_data); }
    TJSMatchData(const TJSMatchData&) = delete;
    TJSMatchData& operator=(const TJSMatchData&) = delete;
    PCRE2_SIZE* Offsets() const { return pcre2_get_ovector_pointer(m_data); }
    pcre2_match_data* m_data;
};

bool JSRegExp_GetBool(ZVObjectBase* re, const char* name)
{
    RValue v;
    JS_Get(re, &v, name);
    // A flag that is found nowhere counts as false. The unset kind is sorted out first, so
    // JS_ToBoolean sees only real values.
    const bool b = v.Kind() != VALUE_UNSET && JS_ToBoolean(&v);
    RValue_Free(&v);
    return b;
}

// throwFlag says whether a lastIndex that cannot be written is an error. Storing the end of a
// match asks for that; the resets to 0 and the one-step advance in match do not.
void JSRegExp_SetLastIndex(ZVObjectBase* re, double value, bool throwFlag)
{
    RValue v{{0}, 0, VALUE_REAL};
    v.m_real = value;
    JS_Put(re, &v, "lastIndex", throwFlag);
}

int64_t JSRegExp_StartPosition(ZVObjectBase* re)
{
    // Without the global flag the search starts at 0 and lastIndex is not even read. With it, a
    // value outside the int32 range is held to the nearest limit, and JSRegExp_Search then treats
    // it as out of bounds.
    if (!JSRegExp_GetBool(re, "global")) return 0;
    RValue v;
    JS_Get(re, &v, "lastIndex");
    const int32_t i = JSText_Int32(&v);
    RValue_Free(&v);
    return i;
}

// The construction shared by new RegExp, RegExp(...) and the String members; false with an
// exception pending.
bool JSRegExp_Build(RValue& result, int argc, RValue* args)
{
    ZVObjectBase* re = JS_NewOrdinaryObject();
    re->m_prototype = g_JSRegExpPrototype;
    GC_WriteBarrier(re, re->m_prototype);
    re->m_className = "RegExp";
    // The object is in result before the arguments are converted, and conversions can run script
    // code. A false return therefore leaves an object with no compiled pattern there, so success
    // has to be read from the return value, as JSRegExp_FromArgument does.
    JSStd_SetObject(result, re);
    const RValue* pattern = JSStd_Arg(argc, args, 0);
    const RValue* flags = JSStd_Arg(argc, args, 1);
    std::string source, flagText;
    // A RegExp pattern is copied by its source and flags, not by its compiled code. The flags are
    // turned back into letters so that the parsing below serves both ways in. An explicit flags
    // argument is refused here.
    if (pattern->Kind() == VALUE_OBJECT && JSStd_ClassIs(pattern->m_obj, "RegExp")) {
        if (flags->Kind() != VALUE_UNDEFINED) {
            JS_ThrowTypeError("flags is not undefined at RegExp construction");
            return false;
        }
        RValue s;
        JS_Get(pattern->m_obj, &s, "source");
        JSText_ToText(&s, source);
        RValue_Free(&s);
        if (JSRegExp_GetBool(pattern->m_obj, "global")) flagText += 'g';
        if (JSRegExp_GetBool(pattern->m_obj, "ignoreCase")) flagText += 'i';
        if (JSRegExp_GetBool(pattern->m_obj, "multiline")) flagText += 'm';
    } else {
        // An undefined pattern leaves source empty, and the empty pattern matches at every
        // position.
        if (pattern->Kind() != VALUE_UNDEFINED) {
            const int status = JSText_ToText(pattern, source);
            if (status == kJSFailed)
                JS_ThrowTypeError("Could not convert pattern argument to a string in new RegExp");
            if (status != kJSDone) return false;
        }
        if (flags->Kind() != VALUE_UNDEFINED) {
            const int status = JSText_ToText(flags, flagText);
            if (status == kJSFailed)
                JS_ThrowTypeError("Could not convert flags argument to a string in new RegExp");
            if (status != kJSDone) return false;
        }
    }
    bool g = false, i = false, m = false;
    for (char c : flagText) {
        // Each letter finds its own bool; an unknown letter gives null, and a bool already set
        // means a repeat. "gi" passes, while "gg" and "x" are syntax errors.
        bool* seen = c == 'g' ? &g : c == 'i' ? &i : c == 'm' ? &m : nullptr;
        if (!seen || *seen) {
            JS_ThrowSyntaxError("malformed flags in RegExp");
            return false;
        }
        *seen = true;
    }
    uint32_t options = PCRE2_ALT_BSUX | PCRE2_ALLOW_EMPTY_CLASS | PCRE2_MATCH_UNSET_BACKREF;
    if (i) options |= PCRE2_CASELESS;
    if (m) options |= PCRE2_MULTILINE;
    int error = 0;
    PCRE2_SIZE errorOffset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(source.data()), source.size(), options,
                                     &error, &errorOffset, nullptr);
    if (!code) {
        PCRE2_UCHAR message[256];
        // The size is wanted in code units, which sizeof gives correctly because the code unit
        // width is 8 bits.
        pcre2_get_error_message(error, message, sizeof message);
        JS_ThrowSyntaxError(reinterpret_cast<const char*>(message));
        return false;
    }
    // From here the object holds the compiled pattern, and JS_RegExp_Free is the matching release.
    re->m_regex = code;
    // Optional speed-up; the pattern works the same without it.
    pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
    RValue v;
    RValue_CreateStringBytes(&v, source.data(), int32_t(source.size()));
    // The source and the three flags get no attributes, so a script cannot make them disagree with
    // the options already compiled in. Only lastIndex, further down, is writable.
    JS_SetNamed(re, "source", &v, 0);
    RValue_Free(&v);
    JSStd_SetBool(v, g);
    JS_SetNamed(re, "global", &v, 0);
    JSStd_SetBool(v, i);
    JS_SetNamed(re, "ignoreCase", &v, 0);
    JSStd_SetBool(v, m);
    JS_SetNamed(re, "multiline", &v, 0);
    JSStd_SetRealValue(v, 0);
    JS_SetNamed(re, "lastIndex", &v, kJSWritable);
    return true;
}

// Used both for the plain call and for new, so RegExp(re) also makes a fresh object and does not
// hand back re.
void JSRegExp_Construct(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    JSRegExp_Build(result, argc, args);
}

// The regexp argument of match and search: used as it is, or built from the value.
ZVObjectBase* JSRegExp_FromArgument(const RValue* arg, RValue& holder)
{
    // A RegExp passed by the script is used directly, so changes to lastIndex are visible to the
    // script, and holder stays empty. Otherwise holder owns the new object, and the returned
    // pointer is good only until the caller frees holder.
    if (arg->Kind() == VALUE_OBJECT && JSStd_ClassIs(arg->m_obj, "RegExp")) return arg->m_obj;
    RValue copy;
    RValue::InitCopy(&copy, arg);
    const bool ok = JSRegExp_Build(holder, 1, &copy);
    RValue_Free(&copy);
    return ok ? holder.m_obj : nullptr;
}

// The receiver's subject for exec and test; false with an exception pending.
bool JSRegExp_Subject(ZVObjectBase* re, int argc, RValue* args, std::string& subject)
{
    if (!JSStd_ClassIs(re, "RegExp")) {
        JS_ThrowTypeError("NoMessage");
        return false;
    }
    const int status = JSText_ToText(JSStd_Arg(argc, args, 0), subject);
    if (status == kJSFailed)
        JS_ThrowTypeError("Could not convert pattern argument to a string in new RegExp");
    return status == kJSDone;
}

// exec on a subject: the match array, or null.
void JSRegExp_Exec(RValue& result, ZVObjectBase* re, const std::string& subject)
{
    TJSMatchData data(kRegExpLongPairs);
    // data must outlive the reads through ov below, as those offsets live inside it.
    const int rc = JSRegExp_Search(re, subject, JSRegExp_StartPosition(re), data.m_data);
    if (rc <= 0) {
        JSRegExp_SetLastIndex(re, 0, false);
        RValue_Free(&result);
        result = RValue{{0}, 0, VALUE_NULL};
        return;
    }
    const PCRE2_SIZE* ov = data.Offsets();
    uint32_t groups = 0;
    // The size of the array comes from the pattern's group count and not from rc, as rc stops
    // after the last group that took part.
    pcre2_pattern_info(JSRegExp_Code(re), PCRE2_INFO_CAPTURECOUNT, &groups);
    // The end of the match is stored for every regular expression, but JSRegExp_StartPosition
    // reads it back only for global ones.
    JSRegExp_SetLastIndex(re, double(ov[1]), true);
    RValue arr;
    JS_NewArray(&arr, groups + 1);
    ZVObjectBase* a = arr.m_obj;
    RValue v{{0}, 0, VALUE_UNDEFINED};
    JSStd_SetRealValue(v, double(ov[0]));
    JS_SetNamed(a, "index", &v, kJSAllAttributes);
    RValue_CreateStringBytes(&v, subject.data(), int32_t(subject.size()));
    JS_SetNamed(a, "input", &v, kJSAllAttributes);
    RValue_Free(&v);
    ZVObjectBase* store = JS_ElementStore(a);
    for (uint32_t i = 0; i <= groups; ++i) {
        // A group below rc that took no part gives empty text, and one at or past rc stays
        // undefined. With /(a)|(b)/ the subject "b" has rc 3 and gives "b", "", "b"; the subject
        // "a" has rc 2 and gives "a", "a", undefined.
        RValue e{{0}, kJSAllAttributes, VALUE_UNDEFINED};
        if (int(i) < rc && ov[2 * i] != PCRE2_UNSET)
            RValue_CreateStringBytes(&e, subject.data() + ov[2 * i], int32_t(ov[2 * i + 1] - ov[2 * i]));
        else if (int(i) < rc)
            RValue_CreateString(&e, "");
        e.m_flags = kJSAllAttributes;
        JS_ArraySetElement(store, i, &e);
        RValue_Free(&e);
    }
    JSStd_SetRealValue(v, groups + 1);
    JS_Put(a, &v, "length", false);
    // The old result is dropped only now that the array is complete. arr is then handed over and
    // must not be freed here.
    RValue_Free(&result);
    result = arr;
}

void RegExpProto_exec(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    ZVObjectBase* re = JSStd_Self(self);
    std::string subject;
    if (!JSRegExp_Subject(re, argc, args, subject)) return;
    JSRegExp_Exec(result, re, subject);
}

void RegExpProto_test(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    ZVObjectBase* re = JSStd_Self(self);
    std::string subject;
    if (!JSRegExp_Subject(re, argc, args, subject)) return;
    TJSMatchData data(kRegExpShortPairs);
    JSStd_SetBool(result, JSRegExp_Search(re, subject, JSRegExp_StartPosition(re), data.m_data) > 0);
}

void RegExpProto_toString(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    ZVObjectBase* re = JSStd_Self(self);
    if (!JSStd_ClassIs(re, "RegExp")) {
        JS_ThrowTypeError("NoMessage");
        return;
    }
    std::string source;
    RValue s;
    JS_Get(re, &s, "source");
    JSText_ToText(&s, source);
    RValue_Free(&s);
    // The letters come out in the fixed order g, i, m whatever order they were given in: a pattern
    // "a" with flags "mg" prints as /a/gm.
    std::string text = "/" + source + "/";
    if (JSRegExp_GetBool(re, "global")) text += 'g';
    if (JSRegExp_GetBool(re, "ignoreCase")) text += 'i';
    if (JSRegExp_GetBool(re, "multiline")) text += 'm';
    JSText_SetBytes(result, text.data(), text.size());
}

// The match step of replace: the end of the match (lastIndex written), or -1 (lastIndex 0).
int64_t JSRegExp_MatchFrom(ZVObjectBase* re, const std::string& subject, pcre2_match_data* data, int* count,
                           int64_t start)
{
    // Takes start from the caller where JSRegExp_Exec reads lastIndex, so the loop in replace does
    // not depend on a property the script can reach. count is written only on a match.
    const int rc = JSRegExp_Search(re, subject, start, data);
    if (rc <= 0) {
        JSRegExp_SetLastIndex(re, 0, false);
        return -1;
    }
    const PCRE2_SIZE end = pcre2_get_ovector_pointer(data)[1];
    JSRegExp_SetLastIndex(re, double(end), true);
    *count = rc;
    return int64_t(end);
}

// ---- the String members that take regular expressions ----

void StringProto_match(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    std::string s;
    if (!JSText_Receiver(self, s)) return;
    RValue holder{{0}, 0, VALUE_UNDEFINED};
    ZVObjectBase* re = JSRegExp_FromArgument(JSStd_Arg(argc, args, 0), holder);
    // holder is freed on failure too, since JSRegExp_Build leaves its unfinished object there.
    if (!re) return RValue_Free(&holder);
    if (!JSRegExp_GetBool(re, "global")) {
        JSRegExp_Exec(result, re, s);
        return RValue_Free(&holder);
    }
    // Each JSRegExp_Exec in the loop starts at lastIndex, so a value left from an earlier use
    // would skip the front of the text.
    JSRegExp_SetLastIndex(re, 0, false);
    RValue arr;
    JS_NewArray(&arr, 0);
    uint32_t n = 0;
    int32_t previous = 0;
    for (;;) {
        RValue m{{0}, 0, VALUE_UNDEFINED};
        JSRegExp_Exec(m, re, s);
        // The loop ends when exec gives null, or when storing lastIndex has raised an error.
        if (m.Kind() != VALUE_OBJECT || JS_IsExceptionPending()) {
            RValue_Free(&m);
            break;
        }
        RValue li;
        JS_Get(re, &li, "lastIndex");
        const int32_t at = JSText_Int32(&li);
        RValue_Free(&li);
        if (at == previous) JSRegExp_SetLastIndex(re, at + 1, false);
        previous = at == previous ? at + 1 : at;
        RValue whole;
        // Element 0 is the whole match. It is copied out before m, which holds the match array, is
        // freed.
        RValue::InitCopy(&whole, JS_StoreElement(JS_ElementStore(m.m_obj), 0));
        whole.m_flags = kJSAllAttributes;
        JS_ArraySetElement(JS_ElementStore(arr.m_obj), n++, &whole);
        RValue_Free(&whole);
        RValue_Free(&m);
    }
    RValue_Free(&result);
    if (n == 0)
        result = RValue{{0}, 0, VALUE_NULL};
    else
        result = arr;
    // Freed last, as re may be the object that holder keeps.
    RValue_Free(&holder);
}

void StringProto_search(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    std::string s;
    if (!JSText_Receiver(self, s)) return;
    RValue holder{{0}, 0, VALUE_UNDEFINED};
    ZVObjectBase* re = JSRegExp_FromArgument(JSStd_Arg(argc, args, 0), holder);
    if (re) {
        TJSMatchData data(kRegExpShortPairs);
        // The search runs from 0 whatever the flags say, and lastIndex is neither read nor
        // written. The answer is the byte offset of the match, or -1.
        const int rc = JSRegExp_Search(re, s, 0, data.m_data, true);
        JSStd_SetRealValue(result, rc > 0 ? double(data.Offsets()[0]) : -1);
    }
    RValue_Free(&holder);
}

// Expands a replacement pattern for one match: groups holds (start, end) byte pairs of the
// match's substrings (the first is the whole match; unset groups are PCRE2_UNSET).
void JSString_Expand(std::string& out, const std::string& pattern, const std::string& s,
                     const std::vector<PCRE2_SIZE>& groups, bool digits)
{
    // groups must hold at least the pair of the whole match; replace with a plain string passes
    // exactly that one pair.
    const size_t mStart = groups[0], mEnd = groups[1];
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        // A dollar sign at the very end has nothing after it to select and is copied as it is.
        if (c != '$' || i + 1 >= pattern.size()) {
            out += c;
            continue;
        }
        const char n = pattern[i + 1];
        ++i;
        // For the match "b" in "abc", $& gives "b", $` gives "a" and $' gives "c"; $$ gives one
        // dollar sign. The increment above has already consumed the second character.
        if (n == '$')
            out += '$';
        else if (n == '&')
            out.append(s, mStart, mEnd - mStart);
        else if (n == '`')
            out.append(s, 0, mStart);
        else if (n == '\'')
            out.append(s, mEnd, std::string::npos);
        else if (digits && n >= '0' && n <= '9') {
            // A single digit is read, so $12 is group 1 followed by the character 2, and $0 is the
            // whole match. A group that does not exist or took no part adds nothing.
            const size_t g = size_t(n - '0');
            if (2 * g + 1 < groups.size() && groups[2 * g] != PCRE2_UNSET)
                out.append(s, groups[2 * g], groups[2 * g + 1] - groups[2 * g]);
        } else {
            // With digits false, $1 ends up here too and stays in the text as written.
            out += '$';
            out += n;
        }
    }
}

// The replacement function's answer as text; false with an exception pending.
bool JSString_CallReplacer(const RValue* fn, std::vector<RValue>& callArgs, std::string& out)
{
    RValue answer{{0}, 0, VALUE_UNDEFINED};
    const int status = JS_CallValue(g_globalObject, &answer, fn, int(callArgs.size()), callArgs.data());
    // The arguments are released whether or not the call worked, so the caller must not use or
    // free them afterwards.
    for (RValue& a : callArgs) RValue_Free(&a);
    if (status != 0) {
        RValue_Free(&answer);
        return false;
    }
    std::string text;
    const int converted = JSText_ToText(&answer, text);
    RValue_Free(&answer);
    if (converted != kJSDone) return false;
    out += text;
    return true;
}

// The limit counts matches of one call: with 150 matches the first 100 are replaced and the text
// of the other 50 is copied unchanged.
constexpr size_t kReplaceKeptMatches = 100;

void JSString_ReplaceRegExp(RValue& result, ZVObjectBase* re, const std::string& s,
                            const RValue* replaceValue)
{
    const bool global = JSRegExp_GetBool(re, "global");
    const bool callable = JS_IsCallable(replaceValue);
    std::string pattern;
    if (!callable) {
        // A replacement that is no function is converted once, before the search, and the same
        // pattern then serves every match.
        const int status = JSText_ToText(replaceValue, pattern);
        if (status == kJSFailed) JS_ThrowTypeError("NoMessage");
        if (status != kJSDone) return;
    }
    TJSMatchData data(kRegExpLongPairs);
    std::vector<std::vector<PCRE2_SIZE>> kept;
    auto keep = [&](int rc) {
        const PCRE2_SIZE* ov = data.Offsets();
        // The offsets are copied because the next search overwrites the vector in data. Only the
        // first rc pairs have been filled in by the match.
        kept.emplace_back(ov, ov + 2 * rc);
    };
    int rc = 0;
    if (global) {
        JSRegExp_SetLastIndex(re, 0, false);
        int64_t start = 0, previousEnd = -1;
        for (;;) {
            const int64_t end = JSRegExp_MatchFrom(re, s, data.m_data, &rc, start);
            if (end < 0 || JS_IsExceptionPending()) break;
            // Only the first matches are kept (and so replaced); the rest are still searched.
            if (kept.size() < kReplaceKeptMatches) keep(rc);
            start = end == previousEnd || int64_t(data.Offsets()[0]) == end ? end + 1 : end;
            previousEnd = end;
        }
    } else if (JSRegExp_MatchFrom(re, s, data.m_data, &rc, 0) >= 0) {
        keep(rc);
    }
    // All matches are known before the first replacement function is called, so nothing that
    // function does to the regular expression can disturb the search.
    if (JS_IsExceptionPending()) return;
    StringBuilder out{};
    size_t at = 0;
    for (const std::vector<PCRE2_SIZE>& groups : kept) {
        // A match starting before the text already copied is skipped; the length of the next
        // append would be negative otherwise.
        if (groups[0] < at) continue;
        out.Append(s.data() + at, int32_t(groups[0] - at));
        std::string piece;
        if (callable) {
            // The function gets the match, then its groups, then the byte offset and last the
            // whole subject. For /b/ in "abc" the arguments are "b", 1 and "abc".
            std::vector<RValue> callArgs;
            for (size_t g = 0; g + 1 < groups.size(); g += 2) {
                RValue v{{0}, 0, VALUE_UNDEFINED};
                if (groups[g] != PCRE2_UNSET)
                    RValue_CreateStringBytes(&v, s.data() + groups[g], int32_t(groups[g + 1] - groups[g]));
                // The string now belongs to callArgs and is released by JSString_CallReplacer, so
                // v must not be freed here.
                callArgs.push_back(v);
            }
            RValue offset{{0}, 0, VALUE_REAL};
            offset.m_real = double(groups[0]);
            callArgs.push_back(offset);
            RValue whole;
            RValue_CreateStringBytes(&whole, s.data(), int32_t(s.size()));
            callArgs.push_back(whole);
            if (!JSString_CallReplacer(replaceValue, callArgs, piece)) {
                // The builder has no destructor to rely on in this code, so each way out after its
                // creation frees it by hand.
                StringBuilder_Free(&out);
                return;
            }
        } else {
            JSString_Expand(piece, pattern, s, groups, true);
        }
        out.Append(piece.data(), int32_t(piece.size()));
        // Copying goes on after the match, which leaves the matched text itself out.
        at = groups[1];
    }
    out.Append(s.data() + at, int32_t(s.size() - at));
    RValue_Free(&result);
    RValue_CreateStringBytes(&result, out.m_text ? out.m_text : "", out.m_length);
    StringBuilder_Free(&out);
}

void StringProto_replace(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    std::string s;
    if (!JSText_Receiver(self, s)) return;
    const RValue* search = JSStd_Arg(argc, args, 0);
    const RValue* replaceValue = JSStd_Arg(argc, args, 1);
    if (search->Kind() == VALUE_OBJECT && JSStd_ClassIs(search->m_obj, "RegExp"))
        return JSString_ReplaceRegExp(result, search->m_obj, s, replaceValue);
    std::string needle;
    int status = JSText_ToText(search, needle);
    if (status == kJSFailed) JS_ThrowTypeError("NoMessage");
    if (status != kJSDone) return;
    // A plain string is searched as literal text and only its first occurrence is replaced. An
    // empty needle is found at 0, so the replacement goes in front of the text.
    const size_t at = s.find(needle);
    if (at == std::string::npos) return JSText_SetBytes(result, s.data(), s.size());
    std::string piece;
    if (JS_IsCallable(replaceValue)) {
        // The same order as in the regular expression case, but with no groups: the match, its
        // byte offset and the subject.
        std::vector<RValue> callArgs(3);
        RValue_CreateStringBytes(&callArgs[0], needle.data(), int32_t(needle.size()));
        callArgs[1] = RValue{{0}, 0, VALUE_REAL};
        callArgs[1].m_real = double(at);
        RValue_CreateStringBytes(&callArgs[2], s.data(), int32_t(s.size()));
        if (!JSString_CallReplacer(replaceValue, callArgs, piece)) return;
    } else {
        std::string pattern;
        status = JSText_ToText(replaceValue, pattern);
        if (status == kJSFailed) JS_ThrowTypeError("NoMessage");
        if (status != kJSDone) return;
        JSString_Expand(piece, pattern, s, {at, at + needle.size()}, false);
    }
    // Grown as needed: neither the subject nor the replacement has a size limit.
    StringBuilder out{};
    out.Append(s.data(), int32_t(at));
    out.Append(piece.data(), int32_t(piece.size()));
    out.Append(s.data() + at + needle.size(), int32_t(s.size() - at - needle.size()));
    RValue_Free(&result);
    RValue_CreateStringBytes(&result, out.m_text ? out.m_text : "", out.m_length);
    StringBuilder_Free(&out);
}

void JSString_Append(ZVObjectBase* a, uint32_t* n, const char* bytes, size_t length)
{
    RValue e;
    RValue_CreateStringBytes(&e, bytes, int32_t(length));
    e.m_flags = kJSAllAttributes;
    // n is both the index of the new element and the running count that split compares with its
    // limit, so it has to grow with each append.
    JS_ArraySetElement(JS_ElementStore(a), (*n)++, &e);
    RValue_Free(&e);
}

void StringProto_split(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    std::string s;
    if (!JSText_Receiver(self, s)) return;
    RValue arr;
    JS_NewArray(&arr, 0);
    ZVObjectBase* a = arr.m_obj;
    RValue_Free(&result);
    // The array is placed in result before any of the work, so every return below leaves an array
    // there, filled as far as it got.
    result = arr;
    uint32_t limit = 0xFFFFFFFFu;
    if (argc >= 2 && args[1].Kind() != VALUE_UNDEFINED) {
        RValue u;
        JS_ToUint32(&u, &args[1]);
        limit = uint32_t(u.m_real);
    }
    // Compared as a signed count: limits from 2^31 up mean no limit.
    const auto full = [&](uint32_t n) { return int32_t(limit) >= 0 && n >= limit; };
    uint32_t n = 0;
    const RValue* separator = JSStd_Arg(argc, args, 0);
    if (separator->Kind() == VALUE_UNDEFINED) {
        JSString_Append(a, &n, s.data(), s.size());
        return;
    }
    if (separator->Kind() == VALUE_OBJECT && JSStd_ClassIs(separator->m_obj, "RegExp")) {
        ZVObjectBase* re = separator->m_obj;
        if (limit == 0) return;
        TJSMatchData data(kRegExpLongPairs);
        // Empty text gives an empty array if the separator can match nothing at all, and otherwise
        // an array with one empty string.
        if (s.empty()) {
            if (JSRegExp_Search(re, s, 0, data.m_data) <= 0) JSString_Append(a, &n, "", 0);
            return;
        }
        // p is where the piece now being gathered starts and q is where the next search starts.
        // They differ only while empty matches at p are being stepped over.
        size_t p = 0, q = 0;
        while (q != s.size()) {
            const int rc = JSRegExp_Search(re, s, int64_t(q), data.m_data);
            if (rc <= 0) break;
            const PCRE2_SIZE* ov = data.Offsets();
            const size_t mStart = ov[0], mEnd = ov[1];
            if (mEnd == p) {
                ++q;
                continue;
            }
            JSString_Append(a, &n, s.data() + p, mStart - p);
            if (full(n)) return;
            // The groups of the separator go between the pieces: "a1b" split by /(\d)/ gives "a",
            // "1", "b". Each one counts towards the limit.
            for (int g = 1; g < rc; ++g) {
                if (ov[2 * g] == PCRE2_UNSET)
                    JSString_Append(a, &n, "", 0);
                else
                    JSString_Append(a, &n, s.data() + ov[2 * g], ov[2 * g + 1] - ov[2 * g]);
                if (full(n)) return;
            }
            p = q = mEnd;
        }
        // The rest is added even when it is empty, so text that ends in a separator gives a final
        // empty string.
        JSString_Append(a, &n, s.data() + p, s.size() - p);
        return;
    }
    std::string sep;
    const int status = JSText_ToText(separator, sep);
    if (status == kJSFailed) JS_ThrowTypeError("NoMessage");
    if (status != kJSDone) return;
    // full is asked only after an append, so a limit of 0 needs its own check or one piece would
    // get in.
    if (limit == 0) return;
    if (s.empty()) {
        // Empty text splits into nothing by an empty separator and into one empty string by any
        // other.
        if (!sep.empty()) JSString_Append(a, &n, "", 0);
        return;
    }
    size_t p = 0, q = 0;
    while (q < s.size()) {
        if (s.compare(q, sep.size(), sep) != 0 || q + sep.size() > s.size()) {
            ++q;
            continue;
        }
        const size_t e = q + sep.size();
        // This can only be true for an empty separator, as any other ends beyond p. The step keeps
        // "ab" from cutting an empty piece at 0, and the result is "a" and "b".
        if (e == p) {
            ++q;
            continue;
        }
        JSString_Append(a, &n, s.data() + p, q - p);
        if (full(n)) return;
        p = q = e;
    }
    JSString_Append(a, &n, s.data() + p, s.size() - p);
}
}  // namespace

// Releases the pattern that JSRegExp_Build stored in m_regex. The second parameter is not used.
void JS_RegExp_Free(void* code, void*)
{
    pcre2_code_free(static_cast<pcre2_code*>(code));
}

void JS_InitString()
{
    ZVObjectBase* proto = JS_NewOrdinaryObject();
    // Asks for the prototype to be kept alive, as the pointer in the global variable is plain C++
    // data.
    JS_KeepAlive(proto);
    proto->m_className = "[[String]]";
    RValue v{{0}, 0, VALUE_REAL};
    JS_SetNamed(proto, "length", &v, 0);
    RValue_CreateString(&v, "");
    JS_SetNamed(proto, "[[PrimitiveValue]]", &v, 0);
    RValue_Free(&v);
    g_JSStringPrototype = proto;
    const uint32_t member = kJSWritable | kJSConfigurable;
    // One function object is stored under both names, so toString and valueOf compare as equal in
    // a script.
    CScriptRef* toString = JS_NewNativeFunction(StringProto_toString, 0);
    JS_SetNamedObject(proto, "toString", toString, member);
    JS_SetNamedObject(proto, "valueOf", toString, member);
    const struct
    {
        const char* name;
        TBuiltinFn routine;
        int length;
    } members[] = {{"charAt", StringProto_charAt, 1},
                   {"charCodeAt", StringProto_charCodeAt, 1},
                   {"concat", StringProto_concat, 1},
                   {"indexOf", StringProto_indexOf, 1},
                   {"lastIndexOf", StringProto_lastIndexOf, 1},
                   {"localeCompare", StringProto_localeCompare, 1},
                   {"match", StringProto_match, 1},
                   {"replace", StringProto_replace, 2},
                   {"search", StringProto_search, 1},
                   {"slice", StringProto_slice, 2},
                   {"split", StringProto_split, 2},
                   {"substring", StringProto_substring, 2},
                   {"toLowerCase", StringProto_case<false>, 0},
                   {"toLocaleLowerCase", JS_Unimplemented, 0},
                   {"toUpperCase", StringProto_case<true>, 0},
                   {"toLocaleUpperCase", JS_Unimplemented, 0},
                   {"trim", StringProto_trim, 0}};
    // Writable and configurable but not enumerable, so scripts can replace these members while a
    // property walk does not list them.
    for (const auto& m : members) JS_AddNativeMember(proto, m.name, m.routine, m.length, member);
    CScriptRef* ctor = JS_NewNativeFunction(JSString_Call, 1);
    // The two ways in differ: a plain call gives a string value through JSString_Call, and new
    // gives an object through JS_StringConstruct.
    ctor->m_construct = JS_StringConstruct;
    JS_AddNativeMember(ctor, "fromCharCode", JSString_fromCharCode, 1, 0);
    JS_SetNamedObject(proto, "constructor", ctor, 0);
    // Constructor and prototype refer to each other; slot 0 of the function takes the prototype,
    // here and in JS_InitRegExp.
    JS_SetSlotObject(ctor, 0, proto, VALUE_OBJECT, 0);
    if (g_globalObject) JS_SetNamedObject(g_globalObject, "String", ctor, 0);
}

void JS_InitRegExp()
{
    // The guard keeps the existing context when the init runs again after JS_FreeTextObjects;
    // making another would leak the first.
    if (!g_JSRegExpContext) {
        g_JSRegExpContext = pcre2_match_context_create(nullptr);
        pcre2_set_match_limit(g_JSRegExpContext, kRegExpMatchLimit);
    }
    ZVObjectBase* proto = JS_NewOrdinaryObject();
    JS_KeepAlive(proto);
    proto->m_className = "RegExp";
    g_JSRegExpPrototype = proto;
    const uint32_t member = kJSWritable | kJSConfigurable;
    JS_AddNativeMember(proto, "toString", RegExpProto_toString, 0, member);
    JS_AddNativeMember(proto, "exec", RegExpProto_exec, 1, member);
    JS_AddNativeMember(proto, "test", RegExpProto_test, 1, member);
    CScriptRef* ctor = JS_NewNativeFunction(JSRegExp_Construct, 2);
    // The same routine stands behind the plain call and new, unlike String, where the two give
    // different kinds of value.
    ctor->m_construct = JSRegExp_Construct;
    JS_SetNamedObject(proto, "constructor", ctor, 0);
    JS_SetSlotObject(ctor, 0, proto, VALUE_OBJECT, member);
    if (g_globalObject) JS_SetNamedObject(g_globalObject, "RegExp", ctor, 0);
}

// Only forgets the prototypes and frees nothing itself. Objects made after this get a null
// prototype until both init functions have run again.
void JS_FreeTextObjects()
{
    g_JSStringPrototype = g_JSRegExpPrototype = nullptr;
}
