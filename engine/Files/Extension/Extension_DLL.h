#pragma once

#include <cstdint>

struct RValue;

// The bridge to functions of external libraries: a definition is an entry of the bridge's
// table, and its index the id the scripts use.
constexpr int kDLLMaxArguments = 16;

// Binds the export name of the library at path; argKinds holds argCount kinds (true: string),
// resultIsString the result's kind. The id, or -1 when it cannot be bound.
int32_t DLL_Define(const char* path, const char* name, bool stdcall, int32_t argCount, const bool* argKinds,
                   bool resultIsString);
// Calls definition id with count values; result becomes the real 0 first. Nothing is called for
// an unknown id, a count that differs from the definition's, or a freed library.
void DLL_Call(int32_t id, int32_t count, const RValue* args, RValue* result);
// Frees the library of the first definition of that path that holds it; every definition of
// the path loses its handle.
void DLL_Free(const char* path);
