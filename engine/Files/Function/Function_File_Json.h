#pragma once

#include <cstdint>
#include <string>

struct json_object;
struct RValue;

// The mapping between script values and JSON values (json-c). A real stored in a ds_map or
// ds_list may carry the map or list mark: it then names a nested map or list, which is
// encoded as a JSON object or array. Decoding builds nested maps and lists with those marks.
// Encoding and decoding take the data-structure lock themselves. Main thread, or any thread
// that may build maps.

// A new JSON value for value, or null (printed as null): marked reals give their map or list
// (null when it no longer exists or is already being encoded further up, so a structure that
// holds itself stops at the repeat); reals give doubles, strings strings, arrays arrays (row
// after row), pointers their "%p" text, undefined null, objects of the object runtime their
// JSON object, int32 and int64 whole integers, bools booleans.
json_object* File_ValueToJson(const RValue* value);
// A new JSON object for the map with that id, or null when there is none.
json_object* File_MapToJson(int32_t mapId);
json_object* File_ListToJson(int32_t listId);
json_object* File_ArrayToJson(const RValue* array);

// out (raw memory) receives the scalar a JSON value stands for: null (or none) undefined,
// booleans the reals 1 and 0, numbers reals (integers read as 64-bit), strings strings.
// Objects and arrays leave out untouched.
void File_JsonScalarToValue(json_object* json, RValue* out);

// The text of a JSON value as json_encode prints it: the spaced form, doubles with "%lf",
// '/' not escaped.
std::string File_JsonToText(json_object* json);
// Replaces text with the JSON text of the map; false (text unchanged) when there is no map.
bool File_MapToJsonText(int32_t mapId, std::string& text);
// Parses text as a JSON object: with mapId -1 into a new map whose id is returned, else into
// the existing map (answers -1). -1 when the text is not a JSON object.
int32_t File_JsonTextToMap(const char* text, int32_t mapId);
// json_decode's reading of any text: a text that is not an object is wrapped as the member
// "default" (an array as itself, anything else as a string), and a text that does not parse
// becomes the string member "default". The new map's id, or -1.
int32_t File_JsonDecode(const char* text);
