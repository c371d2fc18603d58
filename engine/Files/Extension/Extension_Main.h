#pragma once

struct RValue;

// Extension functions have ids from this base up (id - base indexes the extension table).
constexpr int kExtensionFunctionIdBase = 500000;

// The function id (without the 500000 offset) of the first extension package, in package
// order, that has a function of that name; -1 when none has.
int Extension_FindFunction(const char* name);
// The number of extension functions, and the kind of one: 0 a function of an external
// library, 2 a script-side function, anything else nothing to call.
int Extension_FunctionCount();
int Extension_FunctionKind(int function);
// Calls function with argc values (owned by the caller); the result is written in place.
void Extension_CallExternal(int function, int argc, RValue* args, RValue* result);
void Extension_CallScript(int function, int argc, RValue* args, RValue* result);
