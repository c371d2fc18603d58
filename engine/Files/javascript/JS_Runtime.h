#pragma once

#include <cstdint>

struct RValue;
class ZVObjectBase;

// What the value layer uses of the script object runtime.

// The number a value converts to: strings are parsed (white space, "0x" hexadecimal,
// signed "Infinity", decimal; anything else is NaN), undefined is NaN, objects convert
// through their primitive value.
double JS_ToNumber(const RValue* value);
// The named property through the prototype chain; result is unset when absent.
void JS_GetProperty(ZVObjectBase* object, RValue* result, const char* name);
bool JS_IsCallable(const RValue* value);
// 0 when called, 1 when the value is not callable, 2 when the call raised an exception.
int JS_CallValue(ZVObjectBase* self, RValue* result, const RValue* function, int argc, RValue* args);
// Frees an object's compiled regular expression and its study data.
void JS_RegExp_Free(void* code, void* study);
// Calls an accessor object's getter (slot 0) with self, or its setter (slot 1) with self and
// the value; result receives the getter's answer (unset without a getter).
void JS_CallGetter(ZVObjectBase* accessor, ZVObjectBase* self, RValue* result);
void JS_CallSetter(ZVObjectBase* accessor, ZVObjectBase* self, const RValue* value);
