/*
 * Wraps json-c so that the skeleton reader can fetch typed values without testing kinds and ranges
 * itself. The getters look a member up through SkelJson_Get, treat an absent or null one as
 * nothing to do, and otherwise check it before writing the output. Callers therefore put the
 * default in the output first. A failed check records its reason in the context through Fail,
 * whose false result is passed straight up to end the read.
 */
#include "Files/Animation/Skel_JsonValues.h"

#include "Files/Animation/Skel_Types.h"

#include <cmath>
#include <cstdlib>
#include <string>

std::string SkelJson_Quote(const std::string& s)
{
    return "'" + s + "'";
}

// A member that is present and not null, else null.
json_object* SkelJson_Get(json_object* o, const char* key)
{
    json_object* v = nullptr;
    if (!o || !json_object_object_get_ex(o, key, &v)) return nullptr;
    return json_object_get_type(v) == json_type_null ? nullptr : v;
}

bool SkelJson_IsNumber(json_object* v)
{
    const json_type t = v ? json_object_get_type(v) : json_type_null;
    return t == json_type_double || t == json_type_int;
}

bool SkelJson_Float(TSkelJsonContext& c, json_object* o, const char* key, float& out,
                    const std::string& where)
{
    json_object* v = SkelJson_Get(o, key);
    if (!v) return true;
    // A value of another kind becomes NAN, so the one test below refuses it as well. The text "5"
    // is refused, though json-c itself would convert it.
    const double d = SkelJson_IsNumber(v) ? json_object_get_double(v) : NAN;
    // The limit of 1e30 lies well inside the range of a float, so the cast below cannot overflow.
    if (!std::isfinite(d) || std::fabs(d) > 1e30)
        return c.Fail(where, SkelJson_Quote(key) + " is not a number");
    out = float(d);
    return true;
}

bool SkelJson_Int(TSkelJsonContext& c, json_object* o, const char* key, int32_t& out,
                  const std::string& where)
{
    json_object* v = SkelJson_Get(o, key);
    if (!v) return true;
    const double d = SkelJson_IsNumber(v) ? json_object_get_double(v) : NAN;
    // Written as a negated range so that NAN, for which every comparison is false, fails too. 3.0
    // is accepted as 3, and 3.5 is refused.
    if (!(d >= -2147483648.0 && d <= 2147483647.0) || d != std::floor(d))
        return c.Fail(where, SkelJson_Quote(key) + " is not a whole number");
    out = int32_t(d);
    return true;
}

bool SkelJson_String(TSkelJsonContext& c, json_object* o, const char* key, std::string& out, bool required,
                     const std::string& where)
{
    json_object* v = SkelJson_Get(o, key);
    // Fail returns false, so a missing required member fails, while a missing optional one
    // succeeds with out untouched.
    if (!v) return !required || c.Fail(where, SkelJson_Quote(key) + " is missing");
    if (json_object_get_type(v) != json_type_string)
        return c.Fail(where, SkelJson_Quote(key) + " is not a text");
    out = json_object_get_string(v);
    if (required && out.empty()) return c.Fail(where, SkelJson_Quote(key) + " is empty");
    return true;
}

// An array member (absent: none); false when present and not an array.
bool SkelJson_Array(TSkelJsonContext& c, json_object* o, const char* key, json_object*& out,
                    const std::string& where)
{
    out = SkelJson_Get(o, key);
    if (out && json_object_get_type(out) != json_type_array)
        return c.Fail(where, SkelJson_Quote(key) + " is not a list");
    return true;
}

bool SkelJson_Object(TSkelJsonContext& c, json_object* o, const char* key, json_object*& out,
                     const std::string& where)
{
    out = SkelJson_Get(o, key);
    if (out && json_object_get_type(out) != json_type_object)
        return c.Fail(where, SkelJson_Quote(key) + " is not an object");
    return true;
}

size_t SkelJson_Length(json_object* array)
{
    // Counts an absent list as empty, which lets callers loop over it without a null test.
    return array ? json_object_array_length(array) : 0;
}

// Walks the members of an object in their order.
bool SkelJson_Members(json_object* o, const std::function<bool(const std::string&, json_object*)>& visit)
{
    if (!o) return true;
    json_object_iterator it = json_object_iter_begin(o), end = json_object_iter_end(o);
    for (; !json_object_iter_equal(&it, &end); json_object_iter_next(&it))
        if (!visit(json_object_iter_peek_name(&it), json_object_iter_peek_value(&it))) return false;
    return true;
}

// "RRGGBBAA" (or "RRGGBB" without alpha) into a colour.
bool SkelJson_Colour(TSkelJsonContext& c, json_object* o, const char* key, bool withAlpha, TSkelColour& out,
                     const std::string& where)
{
    std::string hex;
    if (!SkelJson_String(c, o, key, hex, false, where)) return false;
    // Only a member that is really absent keeps the old colour. A written "" goes on and fails the
    // length test.
    if (hex.empty() && !SkelJson_Get(o, key)) return true;
    const size_t n = withAlpha && hex.size() == 8 ? 8 : 6;
    // The digits are checked beforehand because strtol would also take a sign or leading spaces,
    // as in "-1".
    if (hex.size() != n || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return c.Fail(where, SkelJson_Quote(key) + (withAlpha ? " is not RRGGBBAA" : " is not RRGGBB"));
    float* channels[4] = {&out.r, &out.g, &out.b, &out.a};
    // Two digits make one channel: FF8000 gives r = 1, g = 128/255, about 0.502, and b = 0.
    for (size_t i = 0; i < n / 2; ++i)
        *channels[i] = float(std::strtol(hex.substr(i * 2, 2).c_str(), nullptr, 16)) / 255.0f;
    // Without withAlpha, the alpha already in out is left as it was.
    if (n == 6 && withAlpha) out.a = 1;
    return true;
}

// A list of finite numbers.
bool SkelJson_Floats(TSkelJsonContext& c, json_object* array, std::vector<float>& out,
                     const std::string& what, const std::string& where)
{
    // Replaces the old contents. After a failure, out holds the numbers that came before the bad
    // one.
    out.clear();
    for (size_t i = 0; i < SkelJson_Length(array); ++i) {
        json_object* v = json_object_array_get_idx(array, i);
        const double d = SkelJson_IsNumber(v) ? json_object_get_double(v) : NAN;
        if (!std::isfinite(d) || std::fabs(d) > 1e30)
            return c.Fail(where, what + " holds something not a number");
        out.push_back(float(d));
    }
    return true;
}
