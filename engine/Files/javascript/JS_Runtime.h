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
