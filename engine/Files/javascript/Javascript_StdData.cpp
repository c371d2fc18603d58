// The Date constructor with its prototype, and the JSON object over json-c.
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_GC.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Function/Function_File_Json.h"
#include "Files/javascript/Javascript_Std.h"
#include "os/Clock.h"

#include <json.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

namespace {
// ---- date arithmetic (all UTC) ----

double g_JSDateNaN = NAN;
// Set by JS_InitDate and reset by JS_FreeDataObjects. JS_Date_MakeObject copies it into new Date
// objects, so one made outside that span gets a null prototype.
ZVObjectBase* g_JSDatePrototype = nullptr;

// Days from 1 January 1970 to 1 January of y, negative for earlier years. The three floor terms
// count the leap days passed since 1970: for 2001 that is 365 * 31 + 8 - 1 + 1 = 11323. Floor
// rather than truncation keeps years before 1970 right: 1968 gives -730 - 1 = -731.
double Date_DayFromYear(double y)
{
    return 365 * (y - 1970) + std::floor((y - 1969) / 4) - std::floor((y - 1901) / 100) +
           std::floor((y - 1601) / 400);
}
double Date_TimeFromYear(double y)
{
    return 86400000.0 * Date_DayFromYear(std::floor(y));
}
double Date_DaysInYear(double y)
{
    if (std::fmod(y, 4) != 0) return 365;
    if (std::fmod(y, 100) != 0) return 366;
    return std::fmod(y, 400) == 0 ? 366 : 365;
}
// Works for times before 1970 too: t = -1 estimates 1969, whose start is not after t, while 1970
// starts at 0, so 1969 stands. With NaN both loop tests are false and NaN comes back.
double Date_YearFromTime(double t)
{
    // An estimate, then a walk to the largest year whose start is not after t.
    double y = std::floor(t / (86400000.0 * 365.2425)) + 1970;
    while (Date_TimeFromYear(y) > t) y -= 1;
    while (Date_TimeFromYear(y + 1) <= t) y += 1;
    return y;
}
// Zero-based day of the year on which each month starts in a common year. Code that uses the table
// adds the leap day itself, from March on.
const int kMonthStarts[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
// Returns the zero-based day within the year of t and reports through leap a 1 or 0 that callers
// add straight into their day sums.
double Date_DayWithinYear(double t, double* leap)
{
    const double y = Date_YearFromTime(t);
    *leap = Date_DaysInYear(y) == 366 ? 1 : 0;
    return std::floor(t / 86400000.0) - Date_DayFromYear(y);
}
// Zero-based month, found as the first one whose end lies past the day. January is settled before
// the loop because the leap day does not move its end. Day 59 gives February in a leap year (59 <
// 59 + 1) and March in a common one.
int Date_MonthFromTime(double t)
{
    double L = 0;
    const double d = Date_DayWithinYear(t, &L);
    if (d < 31) return 0;
    for (int m = 1; m < 12; ++m) {
        const double end = (m == 11 ? 365 : kMonthStarts[m + 1]) + L;
        if (d < end) return m;
    }
    return 11;
}
// One-based day of the month. January and February need no leap correction, since the extra day
// falls at the end of February; later months subtract it. In a leap year day 60 is 60 - (59 - 1) -
// 1 = 1, the first of March.
double Date_DateFromTime(double t)
{
    double L = 0;
    const double d = Date_DayWithinYear(t, &L);
    const int m = Date_MonthFromTime(t);
    if (m == 0) return d + 1;
    if (m == 1) return d - 30;
    return d - (kMonthStarts[m] - 1) - L;
}
// The parts are floored but not limited to their usual ranges, so 25 hours gives 90000000 ms and
// spills into the next day once added to a day number.
double Date_MakeTime(double h, double min, double s, double ms)
{
    if (!std::isfinite(h) || !std::isfinite(min) || !std::isfinite(s) || !std::isfinite(ms))
        return g_JSDateNaN;
    return std::floor(h) * 3600000 + std::floor(min) * 60000 + std::floor(s) * 1000 + std::floor(ms);
}
// Turns a year, a zero-based month and a one-based date into a day number. Months outside 0 to 11
// carry into the year: month 14 of 2020 becomes month 2 of 2021, and month -1 becomes December of
// 2019.
double Date_MakeDay(double year, double month, double date)
{
    if (!std::isfinite(year) || !std::isfinite(month) || !std::isfinite(date)) return g_JSDateNaN;
    const double m = std::floor(month);
    const double ym = std::floor(year) + std::floor(m / 12);
    int mn = int(std::fmod(m, 12));
    // fmod takes the sign of its dividend, so a negative month leaves a negative remainder, which
    // would index before the table.
    if (mn < 0) mn += 12;
    double count = kMonthStarts[mn];
    if (mn >= 2 && Date_DaysInYear(ym) == 366) count += 1;
    // The date is added as a plain count of days, so 0 means the last day of the month before and
    // 32 runs on into the next month.
    return std::floor((Date_TimeFromYear(ym) + count * 86400000.0) / 86400000.0) + std::floor(date) - 1;
}
double Date_MakeDate(double day, double time)
{
    if (!std::isfinite(day) || !std::isfinite(time)) return g_JSDateNaN;
    return day * 86400000.0 + time;
}
// The limit is 100 million days either side of 1970, as in ECMAScript; a time beyond it becomes
// NaN and one inside it loses its fraction of a millisecond.
double Date_TimeClip(double t)
{
    if (!std::isfinite(t) || std::fabs(t) > 8.64e15) return g_JSDateNaN;
    return std::floor(t);
}
double Date_Now()
{
    return double(Clock_WallSeconds()) * 1000.0;
}
// Years 0 to 99 mean 1900 to 1999, so 98 becomes 1998 while 100 stays as it is. NaN passes
// through, to be caught by Date_MakeDay.
double Date_FixYear(double y)
{
    return !std::isnan(y) && y >= 0 && y <= 99 ? y + 1900 : y;
}

// The time goes into the slot "[[PrimitiveValue]]" with no attributes, and JS_Date_toISOString
// looks it up under that same spelling. t is stored unchecked, so an invalid date is an object
// holding NaN.
ZVObjectBase* JS_Date_MakeObject(double t)
{
    ZVObjectBase* o = JS_NewOrdinaryObject();
    o->m_prototype = g_JSDatePrototype;
    // The prototype is written straight into the field, so the collector has to be told of the new
    // reference.
    GC_WriteBarrier(o, o->m_prototype);
    o->m_className = "Date";
    RValue v;
    v.m_real = t;
    v.m_flags = 0;
    v.m_kind = VALUE_REAL;
    JS_SetNamed(o, "[[PrimitiveValue]]", &v, 0);
    return o;
}

// Two decimal digits (or n) at the cursor; false on a mismatch or the end.
bool Date_Digits(const char*& p, int n, int* out)
{
    int v = 0;
    for (int i = 0; i < n; ++i) {
        // The terminator is not a digit, so a short text fails here before anything past its end
        // is read.
        if (p[i] < '0' || p[i] > '9') return false;
        v = v * 10 + (p[i] - '0');
    }
    // The cursor and *out change only after n digits have matched, so a failed try leaves the
    // caller's position and defaults intact.
    p += n;
    *out = v;
    return true;
}
bool Date_Char(const char*& p, char c)
{
    if (*p != c) return false;
    ++p;
    return true;
}

// Reads year, month, day, hours, minutes, seconds, milliseconds and offset in that order. The
// nested tests stop at the first part that does not fit, and what follows keeps its default:
// "2020-02" gives midnight UTC on the first of February 2020.
double Date_Parse(const char* text)
{
    int year = 1970, month = 1, day = 1, hours = 0, minutes = 0, seconds = 0, ms = 0;
    double offset = 0;
    const char* p = text;
    // The fields are ASCII; a multi-byte character is a mismatch wherever it stands.
    if (Date_Digits(p, 4, &year)) {
        int v = 0;
        if (Date_Char(p, '-') && Date_Digits(p, 2, &v)) {
            month = v;
            if (Date_Char(p, '-') && Date_Digits(p, 2, &v)) {
                day = v;
                if (Date_Char(p, 'T') && Date_Digits(p, 2, &v)) {
                    hours = v;
                    if (Date_Char(p, ':') && Date_Digits(p, 2, &v)) {
                        minutes = v;
                        if (Date_Char(p, ':') && Date_Digits(p, 2, &v)) {
                            seconds = v;
                            if (Date_Char(p, '.') && Date_Digits(p, 3, &v)) {
                                ms = v;
                                const char sign = *p;
                                int zh = 0, zm = 0;
                                // The sign is peeked at before the comma expression steps over it.
                                // The minutes of the offset are optional: "+05" leaves zm at 0.
                                if ((sign == '+' || sign == '-') && (++p, Date_Digits(p, 2, &zh))) {
                                    if (!(Date_Char(p, ':') && Date_Digits(p, 2, &zm))) zm = 0;
                                    offset = Date_MakeTime(zh, zm, 0, 0) * (sign == '-' ? -1 : 1);
                                }
                            }
                        }
                    }
                }
            }
        }
    }
    // The text counts months from 1 and Date_MakeDay from 0. Fields are not range-checked, so
    // "2021-02-30" carries over to the second of March.
    const double d = Date_MakeDay(year, month - 1, day);
    const double t = Date_MakeTime(hours, minutes, seconds, ms);
    const double value = !std::isfinite(d) || !std::isfinite(t) ? g_JSDateNaN : d * 86400000.0 + t;
    // The fields were read as local to the offset, so subtracting it gives UTC: 02:00 with +02:00
    // becomes 00:00.
    return value - offset;
}

// Each argument present through the real reader, else its default.
void Date_ReadFields(int argc, RValue* args, double fields[7], int from)
{
    for (int i = from; i < 7 && i < argc; ++i) fields[i] = Arg_GetReal(args, i);
}

// The number of arguments picks the form: none is the current time, one is a text to parse or a
// time in milliseconds, and two or more are separate fields starting with the year. The month
// field counts from 0, so (2020, 1) is the first of February.
void JS_Date_Construct(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    double t = 0;
    if (argc == 0)
        t = Date_Now();
    else if (argc == 1)
        t = args[0].Kind() == VALUE_STRING ? Date_Parse(Arg_GetString(args, 0)) : Arg_GetReal(args, 0);
    else {
        // The date defaults to 1 because it counts from 1; a default of 0 would give the last day
        // of the month before.
        double f[7] = {0, 0, 1, 0, 0, 0, 0};
        Date_ReadFields(argc, args, f, 0);
        f[0] = Date_FixYear(f[0]);
        // Reading the arguments can leave an exception pending. The arithmetic is then skipped and
        // the object is made with time 0.
        t = JS_IsExceptionPending() ? 0
                                    : Date_TimeClip(Date_MakeDate(Date_MakeDay(f[0], f[1], f[2]),
                                                                  Date_MakeTime(f[3], f[4], f[5], f[6])));
    }
    JSStd_SetObject(result, JS_Date_MakeObject(t));
}

// Date called as a plain function: it builds a temporary object through the constructor path and
// hands back its text.
void JS_Date_Call(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue made;
    RValue_InitUnset(&made);
    JS_Date_Construct(made, self, other, argc, args);
    RValue text;
    const int status = JS_ToString(&text, &made);
    RValue_Free(&made);
    // If the conversion does not finish, result keeps its old value. Otherwise text is moved into
    // result by plain assignment, so it must not be freed here as well.
    if (status != kJSDone) return;
    RValue_Free(&result);
    result = text;
}

void JS_Date_now(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    JSStd_SetRealValue(result, Date_Now());
}

// Takes the same fields and defaults as the constructor but gives the number itself instead of an
// object. r stays NaN unless the day and time are finite and their sum passes the same limit as in
// Date_TimeClip.
void JS_Date_UTC(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    double f[7] = {0, 0, 1, 0, 0, 0, 0};
    Date_ReadFields(argc, args, f, 0);
    f[0] = Date_FixYear(f[0]);
    const double day = Date_MakeDay(f[0], f[1], f[2]);
    const double time = Date_MakeTime(f[3], f[4], f[5], f[6]);
    double r = g_JSDateNaN;
    if (std::isfinite(day) && std::isfinite(time)) {
        const double t = day * 86400000.0 + time;
        if (std::isfinite(t) && std::fabs(t) <= 8.64e15) r = std::floor(t);
    }
    JSStd_SetRealValue(result, r);
}

void JS_Date_parse(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    // With no argument there is no args[0] to read, so a local undefined goes through the same
    // reader.
    RValue undefined{{0}, 0, VALUE_UNDEFINED};
    const char* text = argc > 0 ? Arg_GetString(args, 0) : Arg_GetString(&undefined, 0);
    JSStd_SetRealValue(result, Date_Parse(text));
}

// Converting a double outside the range of int32_t is undefined in C++, so NaN, infinities and
// large values become 0 before the cast.
int32_t Date_Int(double x)
{
    return std::isfinite(x) && std::fabs(x) < 2147483648.0 ? int32_t(x) : 0;
}
// Remainder in the range 0 up to b for a positive b, also when a is negative. Times before 1970
// need this: at t = -1 the hour is -1 mod 24 = 23 and the milliseconds are 999.
double Date_Mod(double a, double b)
{
    const double r = std::fmod(a, b);
    return r < 0 ? r + b : r;
}

void JS_Date_toISOString(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    ZVObjectBase* o = JSStd_Self(self);
    const RValue* p = o ? JS_OwnNamedSlot(o, "[[PrimitiveValue]]", false) : nullptr;
    // Having the time slot is what makes an object acceptable here; the class name is not looked
    // at.
    if (!p || p->Kind() == VALUE_UNSET) {
        JS_ThrowRangeError("NoMessage");
        return;
    }
    RValue n;
    JS_ToNumber(&n, p);
    const double t = n.m_real;
    char text[1024];
    if (!std::isfinite(t)) {
        // No calendar fields for an invalid time: the text says so.
        JSStd_SetText(result, "Invalid Date");
        return;
    }
    // The month is shifted to count from 1 for the text. With t = -1 the pieces join to
    // 1969-12-31T23:59:59.999Z.
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", Date_Int(Date_YearFromTime(t)),
                  Date_MonthFromTime(t) + 1, Date_Int(Date_DateFromTime(t)),
                  Date_Int(Date_Mod(std::floor(t / 3600000), 24)),
                  Date_Int(Date_Mod(std::floor(t / 60000), 60)), Date_Int(Date_Mod(std::floor(t / 1000), 60)),
                  Date_Int(Date_Mod(t, 1000)));
    JSStd_SetText(result, text);
}

// ---- JSON ----

void JS_FromJsonValue(json_object* v, RValue& result);

// Converts the elements first and replaces result last, so the caller's old value stays in place
// while the array is being built.
void JS_FromJsonArray(json_object* a, RValue& result)
{
    const size_t n = json_object_array_length(a);
    RValue arr;
    JS_NewArray(&arr, uint32_t(n));
    ZVObjectBase* store = JS_ElementStore(arr.m_obj);
    for (size_t i = 0; i < n; ++i) {
        RValue e;
        // JS_FromJsonValue frees its target before writing to it, so e must hold a defined value
        // on entry.
        RValue_InitUnset(&e);
        e.m_kind = VALUE_UNDEFINED;
        JS_FromJsonValue(json_object_array_get_idx(a, i), e);
        // Set after the conversion, which overwrites e and its flags.
        e.m_flags = kJSWritable | kJSConfigurable;
        JS_ArraySetElement(store, uint32_t(i), &e);
        RValue_Free(&e);
    }
    JS_StoreSetLength(store, uint32_t(n));
    RValue_Free(&result);
    // The new array moves into result by plain assignment; arr is not freed, as result now holds
    // its reference.
    result = arr;
}

// Same scheme as for arrays: held carries the new object while its members are converted, then
// becomes the result. A nested object or array comes back here through JS_FromJsonValue, so the
// recursion is as deep as the JSON.
void JS_FromJsonObject(json_object* o, RValue& result)
{
    ZVObjectBase* made = JS_NewOrdinaryObject();
    RValue held;
    JS_MakeObjectValue(&held, made);
    json_object_object_foreach(o, key, value)
    {
        RValue e;
        RValue_InitUnset(&e);
        e.m_kind = VALUE_UNDEFINED;
        JS_FromJsonValue(value, e);
        JS_SetNamed(made, key, &e, kJSAllAttributes);
        RValue_Free(&e);
    }
    RValue_Free(&result);
    result = held;
}

// Objects and arrays become script objects and Array objects; scalars are read as the file
// layer reads them (null as undefined, booleans as the reals 1 and 0, integers through 64 bits).
void JS_FromJsonValue(json_object* v, RValue& result)
{
    // json-c represents a JSON null as a null pointer, so v is tested before its type and null
    // takes the default branch.
    switch (v ? json_object_get_type(v) : json_type_null) {
        case json_type_object:
            JS_FromJsonObject(v, result);
            break;
        case json_type_array:
            JS_FromJsonArray(v, result);
            break;
        default:
            RValue_Free(&result);
            File_JsonScalarToValue(v, &result);
            break;
    }
}

void JS_JSON_parse(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    RValue text;
    const int status = JS_ToString(&text, JSStd_Arg(argc, args, 0));
    // Here an exception is already pending and must not be replaced; a plain failure has raised
    // none, so the TypeError is thrown below.
    if (status == kJSPending) return;
    if (status == kJSFailed) {
        JS_ThrowTypeError("Could not convert JSON.parse argument to string before parsing");
        return;
    }
    const char* s = RValue_GetStringPtr(&text);
    if (!s) s = "";
    const int length = int(std::strlen(s));
    json_tokener* tok = json_tokener_new();
    // The terminator is passed too, so a text that is one number ends the value.
    json_object* parsed = json_tokener_parse_ex(tok, s, length + 1);
    // The error and the end position live in the tokener and have to be read before it is freed.
    const json_tokener_error error = json_tokener_get_error(tok);
    const size_t offset = json_tokener_get_parse_end(tok);
    json_tokener_free(tok);
    // The parser can succeed and still stop early: "{}x" has length 3 but ends at offset 2, which
    // is reported as the position. The parsed value and the text are released before the throw.
    if (error == json_tokener_success && offset < size_t(length)) {
        json_object_put(parsed);
        RValue_Free(&text);
        char message[128];
        std::snprintf(message, sizeof message,
                      "JSON.parse - unexpected non-whitespace character at pos %d of input", int(offset));
        JS_ThrowSyntaxError(message);
        return;
    }
    RValue_Free(&text);
    if (error != json_tokener_success) {
        // After a parse error parsed is null, which json_object_put accepts.
        json_object_put(parsed);
        JS_ThrowSyntaxError("JSON.parse - error parsing input data");
        return;
    }
    // The script values are built from the json-c tree, so the tree is released after the
    // conversion.
    JS_FromJsonValue(parsed, result);
    json_object_put(parsed);
}

// The value-to-JSON conversion of stringify: Array objects become JSON arrays (holes as
// null), other objects their enumerable own properties; an object met again inside itself
// is a cycle and throws. Every other value is encoded as the file layer encodes it.
bool JSON_FromValue(const RValue* v, std::vector<ZVObjectBase*>& open, json_object** out)
{
    *out = nullptr;
    if (v->Kind() != VALUE_OBJECT) {
        *out = File_ValueToJson(v);
        return true;
    }
    ZVObjectBase* o = v->m_obj;
    // A function or a null object leaves *out null and still counts as success, so it is written
    // as null, both as an array element and as an object member.
    if (!o || JS_IsFunctionObject(o)) return true;
    // open holds the chain of objects being converted, not those already finished. The same object
    // twice side by side is therefore fine, while an object that contains itself is found here
    // before the recursion runs away.
    for (ZVObjectBase* seen : open)
        if (seen == o) {
            JS_ThrowTypeError("Converting circular structure to JSON");
            return false;
        }
    open.push_back(o);
    bool ok = true;
    if (JSStd_ClassIs(o, "Array")) {
        json_object* arr = json_object_new_array();
        ZVObjectBase* store = JS_ElementStore(o);
        const uint32_t n = store ? JS_StoreLength(store) : 0;
        for (uint32_t i = 0; ok && i < n; ++i) {
            json_object* e = nullptr;
            const RValue* element = JS_StoreElement(store, i);
            ok = JSON_FromValue(element, open, &e);
            // The array takes over the reference to e. After a failure e is null, so adding it
            // does no harm before the whole array is dropped below.
            json_object_array_add(arr, e);
        }
        *out = arr;
    } else {
        json_object* obj = json_object_new_object();
        CPropertyIterator it(o, kJSEnumerable);
        RValue name;
        while (ok && it.Next(&name)) {
            const char* key = RValue_GetStringPtr(&name);
            RValue member;
            JS_GetProperty(o, &member, key ? key : "");
            json_object* e = nullptr;
            ok = JSON_FromValue(&member, open, &e);
            // json-c copies the key and takes over e, so member and name can be released straight
            // afterwards.
            json_object_object_add(obj, key ? key : "", e);
            RValue_Free(&member);
            RValue_Free(&name);
        }
        *out = obj;
    }
    // Popped on success and failure alike, which keeps open equal to the chain of callers still at
    // work.
    open.pop_back();
    if (!ok) {
        // Releasing the partly built container also releases the children already attached to it.
        json_object_put(*out);
        *out = nullptr;
    }
    return ok;
}

void JS_JSON_stringify(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    std::vector<ZVObjectBase*> open;
    json_object* j = nullptr;
    if (!JSON_FromValue(JSStd_Arg(argc, args, 0), open, &j)) return;
    // The text belongs to j, so it is handed to result before j is released.
    JSStd_SetText(result, j ? json_object_to_json_string(j) : "null");
    json_object_put(j);
}
}  // namespace

// Prepares the shared NaN and the prototype before the constructor is published, so both are ready
// when a script makes its first Date.
void JS_InitDate()
{
    const uint64_t bits = 0x7FFFFFFFFFFFFFFFull;
    // Fixes the exact bits of the NaN instead of relying on what the NAN macro yields;
    // JS_InitGlobal uses the same pattern for the global NaN. memcpy moves the bits without
    // breaking aliasing rules.
    std::memcpy(&g_JSDateNaN, &bits, sizeof g_JSDateNaN);
    ZVObjectBase* proto = JS_NewOrdinaryObject();
    // Until the constructor is linked below, just a C++ pointer refers to the prototype, so the
    // collector is told to keep it.
    JS_KeepAlive(proto);
    proto->m_className = "Date";
    g_JSDatePrototype = proto;
    static const char* const kMembers[] = {"toString",
                                           "toDateString",
                                           "toTimeString",
                                           "toLocaleString",
                                           "toLocaleDateString",
                                           "toLocaleTimeString",
                                           "valueOf",
                                           "getTime",
                                           "getFullYear",
                                           "getUTCFullYear",
                                           "getMonth",
                                           "getUTCMonth",
                                           "getDate",
                                           "getUTCDate",
                                           "getDay",
                                           "getUTCDay",
                                           "getHours",
                                           "getUTCHours",
                                           "getMinutes",
                                           "getUTCMinutes",
                                           "getSeconds",
                                           "getUTCSeconds",
                                           "getMilliseconds",
                                           "getUTCMilliseconds",
                                           "getTimezoneOffset",
                                           "setTime",
                                           "setMilliseconds",
                                           "setUTCMilliseconds",
                                           "setSeconds",
                                           "setUTCSeconds",
                                           "setMinutes",
                                           "setUTCMinutes",
                                           "setHours",
                                           "setUTCHours",
                                           "setDate",
                                           "setUTCDate",
                                           "setMonth",
                                           "setUTCMonth",
                                           "setFullYear",
                                           "setUTCFullYear",
                                           "toUTCString",
                                           "toISOString",
                                           "toJSON"};
    for (const char* name : kMembers)
        JS_AddNativeMember(proto, name,
                           std::strcmp(name, "toISOString") == 0 ? JS_Date_toISOString : JS_Unimplemented, 0,
                           kJSWritable | kJSConfigurable);
    CScriptRef* ctor = JS_NewNativeFunction(JS_Date_Call, 7);
    // The two ways in are kept apart: a plain call runs JS_Date_Call and returns text,
    // construction runs JS_Date_Construct and returns an object.
    ctor->m_construct = JS_Date_Construct;
    JS_AddNativeMember(ctor, "now", JS_Date_now, 0, 0);
    JS_AddNativeMember(ctor, "UTC", JS_Date_UTC, 7, 0);
    JS_AddNativeMember(ctor, "parse", JS_Date_parse, 0, 0);
    // The link runs both ways: the prototype names its constructor, and slot 0 of the constructor
    // holds the prototype.
    JS_SetNamedObject(proto, "constructor", ctor, 0);
    JS_SetSlotObject(ctor, 0, proto, VALUE_OBJECT, kJSWritable | kJSConfigurable);
    if (g_globalObject) JS_SetNamedObject(g_globalObject, "Date", ctor, 0);
}

// Unlike the Date prototype, this object gets neither JS_KeepAlive nor a static pointer; the
// property on the global object is what refers to it.
void JS_InitJSON()
{
    ZVObjectBase* json = JS_NewOrdinaryObject();
    json->m_className = "JSON";
    JS_AddNativeMember(json, "parse", JS_JSON_parse, 0, kJSWritable | kJSConfigurable);
    JS_AddNativeMember(json, "stringify", JS_JSON_stringify, 0, kJSWritable | kJSConfigurable);
    if (g_globalObject) JS_SetNamedObject(g_globalObject, "JSON", json, 0);
}

// Drops the pointer without freeing the object. JS_InitDate has to run again before further Date
// objects are made.
void JS_FreeDataObjects()
{
    g_JSDatePrototype = nullptr;
}
