/*
 * Converts between script values and json-c trees, and between those trees and text. Encoding
 * starts at a map, list, array or single value and recurses through File_ValueToJson, while two
 * path vectors stop cycles and limit depth. Decoding parses text into a tree, builds maps and
 * lists from it through FileJson_ToValue, and marks the reals that name nested structures so that
 * encoding can find them again. json_encode and json_decode are thin layers over this, and
 * load_csv hands its file name to the grid loader.
 */
#include "Files/Function/Function_File_Json.h"

#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Value.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Function/Function_File.h"
#include "Files/Support/Support_DS.h"
#include "Files/Support/Support_DS_List.h"
#include "Files/Support/Support_DS_Map.h"
#include "Files/Support/Support_Various.h"
#include "Files/javascript/JS_Runtime.h"
#include "Platform/MemoryManager.h"

#include <json.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {
// Structures being encoded on the current path, so that a cycle ends at its repeat.
std::vector<int32_t> FileJson_mapsOpen;
// Kept apart from the maps because a map and a list can have the same id. Arrays being encoded are
// entered here as well, under negative numbers.
std::vector<int32_t> FileJson_listsOpen;
constexpr size_t kFileJsonMaxDepth = 512;

// Enters id on the path, or refuses when it is already there or the path holds 512 entries. Each
// true must be matched by one pop_back when that structure is done, or later encodings would take
// it for a cycle. A structure met twice side by side is still encoded twice, since the first visit
// has left the path by then.
bool FileJson_Open(std::vector<int32_t>& path, int32_t id)
{
    if (path.size() >= kFileJsonMaxDepth || std::find(path.begin(), path.end(), id) != path.end())
        return false;
    path.push_back(id);
    return true;
}

std::string FileJson_ValueText(const RValue* value)
{
    size_t capacity = 64;
    char* start = static_cast<char*>(MemoryManager::Alloc(capacity, __FILE__, __LINE__, false));
    char* cursor = start;
    *cursor = 0;
    RValue_PrintToBuffer(cursor, start, capacity, value);
    // The length comes from how far the printing moved cursor past start, and the text is copied
    // before the buffer is freed.
    std::string text(start, size_t(cursor - start));
    MemoryManager::Free(start);
    return text;
}

// A real holding the id, with the mark added to its kind. The mark goes on last, after SetReal has
// set the kind.
RValue FileJson_Marked(int32_t id, uint32_t mark)
{
    RValue v;
    RValue_InitUnset(&v);
    RValue_SetReal(&v, id);
    v.m_kind |= mark;
    return v;
}

void FileJson_FillMap(json_object* object, CDS_Map* map);
int32_t FileJson_ArrayToList(json_object* array);

// The value a member or element becomes; objects and arrays become marked new structures.
void FileJson_ToValue(json_object* json, RValue* out)
{
    if (json && json_object_is_type(json, json_type_object)) {
        const int32_t id = DS_AllocMapSlot();
        g_dsMaps.items[id] = new CDS_Map();
        // The map is in its slot before its members are read, so nested objects get slots of their
        // own: {"a":{"b":{}}} makes one map for a and another for b.
        FileJson_FillMap(json, g_dsMaps.items[id]);
        *out = FileJson_Marked(id, kDSMarkMap);
    } else if (json && json_object_is_type(json, json_type_array)) {
        *out = FileJson_Marked(FileJson_ArrayToList(json), kDSMarkList);
    } else {
        File_JsonScalarToValue(json, out);
    }
}

void FileJson_FillMap(json_object* object, CDS_Map* map)
{
    json_object_object_foreach(object, name, member)
    {
        // Null members are left out, so {"a":null,"b":1} gives a map with only b. Lists differ:
        // they keep their nulls.
        if (!member || json_object_is_type(member, json_type_null)) continue;
        RValue key, value;
        RValue_CreateString(&key, name);
        RValue_InitUnset(&value);
        FileJson_ToValue(member, &value);
        map->Add(&key, &value);
        RValue_Free(&key);
        RValue_Free(&value);
    }
}

int32_t FileJson_ArrayToList(json_object* array)
{
    const int32_t id = DS_ListCreate();
    CDS_List* list = g_dsLists.Get(id);
    const size_t n = json_object_array_length(array);
    for (size_t i = 0; i < n; ++i) {
        RValue value;
        RValue_InitUnset(&value);
        // A null element becomes undefined and is still added, which keeps later positions right:
        // [1,null,3] gives three entries.
        FileJson_ToValue(json_object_array_get_idx(array, i), &value);
        list->Add(&value);
        RValue_Free(&value);
    }
    return id;
}

int32_t FileJson_NewMapFrom(json_object* object)
{
    const int32_t id = DS_AllocMapSlot();
    g_dsMaps.items[id] = new CDS_Map();
    FileJson_FillMap(object, g_dsMaps.items[id]);
    return id;
}

// The parsed tree, which the caller must release with json_object_put, or null when the text does
// not parse or its top value is not an object. A tree of another type is released here.
json_object* FileJson_ParseObject(const std::string& text)
{
    json_object* parsed = json_tokener_parse(text.c_str());
    if (parsed && !json_object_is_type(parsed, json_type_object)) {
        json_object_put(parsed);
        return nullptr;
    }
    return parsed;
}

bool FileJson_Space(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}
}  // namespace

json_object* File_MapToJson(int32_t mapId)
{
    DS_Lock lock;
    CDS_Map* map = g_dsMaps.Get(mapId);
    // The missing map is ruled out first, so nothing is entered on the path for it. From here to
    // pop_back there must be no other return.
    if (!map || !FileJson_Open(FileJson_mapsOpen, mapId)) return nullptr;
    json_object* out = json_object_new_object();
    // JSON member names are strings, so a key of another kind is named by its printed text, and a
    // null string key by the empty name.
    for (CDS_Map::Node* n = map->FindFirst(); n; n = map->FindNext(&n->key)) {
        const std::string name =
            n->key.Kind() == VALUE_STRING
                ? std::string(RValue_GetStringPtr(&n->key) ? RValue_GetStringPtr(&n->key) : "")
                : FileJson_ValueText(&n->key);
        // The object takes over the new value; a null pointer is stored as JSON null. Keys that
        // print the same share one member, and the last one added wins.
        json_object_object_add(out, name.c_str(), File_ValueToJson(&n->value));
    }
    FileJson_mapsOpen.pop_back();
    return out;
}

json_object* File_ListToJson(int32_t listId)
{
    DS_Lock lock;
    CDS_List* list = g_dsLists.Get(listId);
    if (!list || !FileJson_Open(FileJson_listsOpen, listId)) return nullptr;
    json_object* out = json_object_new_array();
    for (int32_t i = 0; i < list->Size(); ++i) json_object_array_add(out, File_ValueToJson(list->GetItem(i)));
    FileJson_listsOpen.pop_back();
    return out;
}

json_object* File_ArrayToJson(const RValue* array)
{
    json_object* out = json_object_new_array();
    const RefArray* a = array->Kind() == VALUE_ARRAY ? array->m_arr : nullptr;
    // Arrays have no id, so each gets a number from the current depth: -1 on an empty path, -4
    // when three entries are open. These never repeat on one path, so only the depth limit can
    // refuse an array, which then comes out empty rather than null.
    if (!a || !FileJson_Open(FileJson_listsOpen, -1 - int32_t(FileJson_listsOpen.size()))) return out;
    // Rows are joined into one flat JSON array: rows {1,2} and {3} give [1,2,3].
    for (int32_t r = 0; r < a->m_rowCount; ++r)
        for (int32_t i = 0; i < a->m_rows[r].m_length; ++i)
            json_object_array_add(out, File_ValueToJson(&a->m_rows[r].m_items[i]));
    FileJson_listsOpen.pop_back();
    return out;
}

json_object* File_ValueToJson(const RValue* value)
{
    if (!value) return nullptr;
    // The marks come before the switch because m_real is then an id, not a number to print.
    if (value->m_kind & kDSMarkMap) return File_MapToJson(int32_t(value->m_real));
    if (value->m_kind & kDSMarkList) return File_ListToJson(int32_t(value->m_real));
    switch (value->Kind()) {
        case VALUE_REAL:
            return json_object_new_double(value->m_real);
        case VALUE_STRING: {
            const char* s = RValue_GetStringPtr(value);
            return json_object_new_string(s ? s : "");
        }
        case VALUE_ARRAY:
            return File_ArrayToJson(value);
        case VALUE_PTR: {
            char text[32];
            std::snprintf(text, sizeof text, "%p", value->m_ptr);
            return json_object_new_string(text);
        }
        case VALUE_OBJECT:
            return JS_ObjectToJson(value);
        case VALUE_INT32:
            return json_object_new_int(value->m_i32);
        // Whole: the low 32 bits alone would change large numbers.
        case VALUE_INT64:
            return json_object_new_int64(value->m_i64);
        case VALUE_BOOL:
            return json_object_new_boolean(value->m_real != 0);
        default:
            return nullptr;
    }
}

void File_JsonScalarToValue(json_object* json, RValue* out)
{
    // out is raw memory: the setters below must find nothing to release.
    if (json && (json_object_is_type(json, json_type_object) || json_object_is_type(json, json_type_array)))
        return;
    RValue_InitUnset(out);
    switch (json ? json_object_get_type(json) : json_type_null) {
        case json_type_null:
            RValue_SetUndefined(out);
            break;
        case json_type_boolean:
            RValue_SetReal(out, json_object_get_boolean(json) ? 1 : 0);
            break;
        case json_type_double:
            RValue_SetReal(out, json_object_get_double(json));
            break;
        case json_type_int:
            // A real holds whole numbers exactly only up to 2^53: 9007199254740993 is read as
            // 9007199254740992.
            RValue_SetReal(out, double(json_object_get_int64(json)));
            break;
        case json_type_string:
            RValue_CreateString(out, json_object_get_string(json));
            break;
        default:
            break;
    }
}

std::string File_JsonToText(json_object* json)
{
    // Doubles print with six decimals here only: other printers keep json-c's own form.
    const bool perThread = json_c_set_serialization_double_format("%lf", JSON_C_OPTION_THREAD) == 0;
    // json-c built without per-thread formats refuses the first call, so the format is then set
    // for the whole process until the reset below.
    if (!perThread) json_c_set_serialization_double_format("%lf", JSON_C_OPTION_GLOBAL);
    std::string text =
        json ? json_object_to_json_string_ext(json, JSON_C_TO_STRING_SPACED | JSON_C_TO_STRING_NOSLASHESCAPE)
             : "null";
    // Reset in the same scope it was set in, or other printers would keep the six decimals. The
    // text has already been copied out of json's own buffer.
    json_c_set_serialization_double_format(nullptr, perThread ? JSON_C_OPTION_THREAD : JSON_C_OPTION_GLOBAL);
    return text;
}

bool File_MapToJsonText(int32_t mapId, std::string& text)
{
    json_object* json = File_MapToJson(mapId);
    if (!json) return false;
    text = File_JsonToText(json);
    json_object_put(json);
    return true;
}

int32_t File_JsonTextToMap(const char* text, int32_t mapId)
{
    json_object* parsed = FileJson_ParseObject(text ? text : "");
    if (!parsed) return -1;
    // The text is parsed before the lock is taken, so the lock is held only while maps are filled.
    DS_Lock lock;
    int32_t result = -1;
    if (mapId < 0)
        result = FileJson_NewMapFrom(parsed);
    else if (CDS_Map* map = g_dsMaps.Get(mapId))
        FileJson_FillMap(parsed, map);
    json_object_put(parsed);
    return result;
}

int32_t File_JsonDecode(const char* source)
{
    std::string text = source ? source : "";
    // A UTF-8 byte order mark would hide the opening brace from the test below.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    size_t first = 0, last = text.size();
    while (first < last && FileJson_Space(text[first])) ++first;
    while (last > first && FileJson_Space(text[last - 1])) --last;
    // Only the outermost characters are looked at, past any white space. So "{oops}" counts as an
    // object, is not wrapped, fails to parse and ends up as a plain string.
    const bool object = last - first >= 2 && text[first] == '{' && text[last - 1] == '}';
    if (!object) {
        const bool array = last - first >= 2 && text[first] == '[' && text[last - 1] == ']';
        // [1,2] becomes { "default" : [1,2] } and hello becomes { "default" : "hello" }. The text
        // is put in unescaped, so one with a lone quote inside usually fails to parse and takes
        // the path below.
        text = array ? "{ \"default\" : " + text + " }" : "{ \"default\" : \"" + text + "\" }";
    }
    json_object* parsed = FileJson_ParseObject(text);
    DS_Lock lock;
    if (!parsed) {
        // Text that does not parse is kept whole as a string, quotes and backslashes included:
        // the text as it was passed, never the wrapping made above.
        const int32_t id = DS_AllocMapSlot();
        g_dsMaps.items[id] = new CDS_Map();
        RValue key, value;
        RValue_CreateString(&key, "default");
        RValue_CreateString(&value, source ? source : "");
        g_dsMaps.items[id]->Add(&key, &value);
        RValue_Free(&key);
        RValue_Free(&value);
        return id;
    }
    const int32_t id = FileJson_NewMapFrom(parsed);
    json_object_put(parsed);
    return id;
}

// ---- the built-ins ----

void F_json_encode(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    std::string text;
    // When there is no such map text stays empty, and the script gets an empty string.
    File_MapToJsonText(Arg_GetInt32(args, 0), text);
    RValue_CreateStringBytes(&result, text.data(), int32_t(text.size()));
}

void F_json_decode(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    std::string text;
    if (args[0].Kind() == VALUE_STRING) {
        text = RValue_GetStringPtr(&args[0]) ? RValue_GetStringPtr(&args[0]) : "";
    } else {
        char number[512];
        // A number is decoded as a string with two decimals: 3 gives a map whose "default" is
        // "3.00". The buffer has room for the largest double, 309 digits before the point, along
        // with the wrapping.
        std::snprintf(number, sizeof number, "{ \"default\" : \"%.2f\" }", Arg_GetReal(args, 0));
        text = number;
    }
    RValue_SetReal(&result, File_JsonDecode(text.c_str()));
}

const TBuiltinReg kFileJsonBuiltins[] = {
    {"json_encode", F_json_encode, 1},
    {"json_decode", F_json_decode, 1},
};
const size_t kFileJsonBuiltinCount = sizeof kFileJsonBuiltins / sizeof kFileJsonBuiltins[0];

// ---- CSV ----

void F_load_csv(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // Set first, so that a parameter of the wrong kind leaves -1 as the answer.
    RValue_SetReal(&result, -1);
    if (args[0].Kind() != VALUE_STRING)
        return Error_ReportFatal("load_csv - parameter should be a filename", false);
    RValue_SetReal(&result, CSV_LoadToGrid(RValue_GetStringPtr(&args[0])));
}

const TBuiltinReg kFileCsvBuiltins[] = {
    {"load_csv", F_load_csv, 1},
};
const size_t kFileCsvBuiltinCount = sizeof kFileCsvBuiltins / sizeof kFileCsvBuiltins[0];
