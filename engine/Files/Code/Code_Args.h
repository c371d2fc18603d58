#pragma once

#include <cstdint>

struct RValue;

// Typed access to the arguments of a built-in. A bad kind is reported (naming the current
// built-in, the 1-based argument number and the kind's type name) and gives the default.
double Arg_GetReal(const RValue* args, int index);
float Arg_GetFloat(const RValue* args, int index);
int32_t Arg_GetInt32(const RValue* args, int index);
int64_t Arg_GetInt64(const RValue* args, int index);
uint32_t Arg_GetUInt32(const RValue* args, int index);
bool Arg_GetBool(const RValue* args, int index);
intptr_t Arg_GetPtr(const RValue* args, int index);  // -1 after a report
// A string argument's own text (valid while the argument lives); other kinds are printed
// into the temporary text arena (valid until the next Arg_ResetArena). Never null.
const char* Arg_GetString(const RValue* args, int index);

// Empties the temporary text arena: once per main-loop pass and after interpreter calls.
void Arg_ResetArena();
