#pragma once

#include "Files/Code/Code_Value.h"

#include <cstdint>

// Typed access to the arguments of a built-in. A bad kind is reported (naming the current
// built-in, the 1-based argument number and the kind's type name) and gives the default.
// The numeric readers take a plain real in line, what nearly every call passes; every other
// kind, the conversions and the reports are the general readers' (the *Any forms), which
// give the same answer for a real as the line form does.
double Arg_GetRealAny(const RValue* args, int index);
float Arg_GetFloatAny(const RValue* args, int index);
int32_t Arg_GetInt32Any(const RValue* args, int index);
int64_t Arg_GetInt64Any(const RValue* args, int index);
uint32_t Arg_GetUInt32Any(const RValue* args, int index);
bool Arg_GetBoolAny(const RValue* args, int index);

inline double Arg_GetReal(const RValue* args, int index)
{
    const RValue& v = args[index];
    if (v.m_kind == VALUE_REAL) [[likely]]
        return v.m_real;
    return Arg_GetRealAny(args, index);
}

inline float Arg_GetFloat(const RValue* args, int index)
{
    const RValue& v = args[index];
    if (v.m_kind == VALUE_REAL) [[likely]]
        return static_cast<float>(v.m_real);
    return Arg_GetFloatAny(args, index);
}

// A real inside the int32 range truncates; NaN and the rest take the general reader.
inline int32_t Arg_GetInt32(const RValue* args, int index)
{
    const RValue& v = args[index];
    if (v.m_kind == VALUE_REAL && v.m_real > -2147483649.0 && v.m_real < 2147483648.0) [[likely]]
        return static_cast<int32_t>(v.m_real);
    return Arg_GetInt32Any(args, index);
}

inline int64_t Arg_GetInt64(const RValue* args, int index)
{
    const RValue& v = args[index];
    if (v.m_kind == VALUE_REAL && v.m_real > -9223372036854775808.0 && v.m_real < 9223372036854775808.0)
        [[likely]]
        return static_cast<int64_t>(v.m_real);
    return Arg_GetInt64Any(args, index);
}

// The low 32 bits of the truncation: a negative real in the int32 range wraps.
inline uint32_t Arg_GetUInt32(const RValue* args, int index)
{
    const RValue& v = args[index];
    if (v.m_kind == VALUE_REAL && v.m_real > -2147483649.0 && v.m_real < 4294967296.0) [[likely]]
        return static_cast<uint32_t>(static_cast<int64_t>(v.m_real));
    return Arg_GetUInt32Any(args, index);
}

inline bool Arg_GetBool(const RValue* args, int index)
{
    const RValue& v = args[index];
    if (v.m_kind == VALUE_REAL) [[likely]]
        return v.m_real > 0.5;
    return Arg_GetBoolAny(args, index);
}

intptr_t Arg_GetPtr(const RValue* args, int index);  // -1 after a report
// A string argument's own text (valid while the argument lives); other kinds are printed
// into the temporary text arena (valid until the next Arg_ResetArena). Never null.
const char* Arg_GetString(const RValue* args, int index);

// Empties the temporary text arena: once per main-loop pass and after interpreter calls.
void Arg_ResetArena();
