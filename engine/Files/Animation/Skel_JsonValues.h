#pragma once

#include <json-c/json.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CSkelAtlas;
class CSkelData;
struct TSkelColour;

// The skeleton reader's checked access to a parsed document. Each getter leaves its output
// alone when the member is absent or null, and fails with the reason (where: the part of the
// file it belongs to) when the member is of the wrong kind or out of range.

struct TSkelJsonContext
{
    const CSkelAtlas* atlas;
    CSkelData& data;
    std::string& why;

    bool Fail(const std::string& where, const std::string& problem)
    {
        why = where.empty() ? problem : where + ": " + problem;
        return false;
    }
};

std::string SkelJson_Quote(const std::string& s);
// A member that is present and not null, else null.
json_object* SkelJson_Get(json_object* o, const char* key);
bool SkelJson_IsNumber(json_object* v);
bool SkelJson_Float(TSkelJsonContext& c, json_object* o, const char* key, float& out,
                    const std::string& where);
bool SkelJson_Int(TSkelJsonContext& c, json_object* o, const char* key, int32_t& out,
                  const std::string& where);
bool SkelJson_String(TSkelJsonContext& c, json_object* o, const char* key, std::string& out, bool required,
                     const std::string& where);
bool SkelJson_Array(TSkelJsonContext& c, json_object* o, const char* key, json_object*& out,
                    const std::string& where);
bool SkelJson_Object(TSkelJsonContext& c, json_object* o, const char* key, json_object*& out,
                     const std::string& where);
size_t SkelJson_Length(json_object* array);
// The members of an object in their order; stops at the first visit that answers false.
bool SkelJson_Members(json_object* o, const std::function<bool(const std::string&, json_object*)>& visit);
// "RRGGBBAA" or "RRGGBB" (only the latter without alpha).
bool SkelJson_Colour(TSkelJsonContext& c, json_object* o, const char* key, bool withAlpha, TSkelColour& out,
                     const std::string& where);
// A list of finite numbers.
bool SkelJson_Floats(TSkelJsonContext& c, json_object* array, std::vector<float>& out,
                     const std::string& what, const std::string& where);

// The animations of the document into the context's data (Skel_JsonAnim.cpp); bones, slots
// and events are read before.
bool SkelJson_Animations(TSkelJsonContext& c, json_object* root);
