#pragma once

#include <cstdint>

struct RValue;
class ZVObjectBase;
struct json_object;

// What the value layer uses of the script object runtime (the whole runtime is declared in
// Files/javascript/Javascript.h).

// The number a value converts to: strings are parsed (white space, "0x" hexadecimal,
// signed "Infinity", decimal; anything else is NaN), undefined is NaN, objects convert
// through their primitive value (NaN when that fails).
double JS_ToNumber(const RValue* value);
// The named property through the prototype chain, each object asked through its own hooks;
// result (raw memory on entry) receives a counted copy, unset when absent. Answers the kind.
uint32_t JS_GetProperty(ZVObjectBase* object, RValue* result, const char* name);
bool JS_IsCallable(const RValue* value);
// 0 when called, 1 when the value is not callable, 2 when the call raised an exception.
int JS_CallValue(ZVObjectBase* self, RValue* result, const RValue* function, int argc, RValue* args);
// Frees an object's compiled regular expression and its study data.
void JS_RegExp_Free(void* code, void* study);
// The getter (slot 0) of an accessor pair called with self: out receives its answer
// (undefined without a getter). The setter (slot 1) gets the value as its one argument.
// Both answer the accessor value's kind; nothing is called when it is not an accessor pair.
uint32_t JS_CallGetter(ZVObjectBase* self, RValue* out, const RValue* accessor);
uint32_t JS_CallSetter(ZVObjectBase* self, const RValue* value, const RValue* accessor);
// Forgets the standard objects (the collector has freed every object at shutdown).
void JS_FreeStandardObjects();
// Sets up every standard object; the header reader calls it once per load while the
// object-runtime flag is set.
void JS_InitStandardObjects();
// Makes the global "resource" object of every loaded asset's name and index; the loader calls
// it once after the last chunk while the object-runtime flag is set.
void JS_InitResourceObject();
// The accessor properties of the per-instance built-in variables, added to a new instance
// (nothing before the standard objects exist).
void JS_AddInstanceBuiltinAccessors(ZVObjectBase* instance);
// A new JSON object (json-c) of an object's enumerable own properties; a value that is an
// object converts the same way, to a depth of 64 (deeper values and cycles become null).
json_object* JS_ObjectToJson(const RValue* object);
