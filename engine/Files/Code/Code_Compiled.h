#pragma once

#include <cstdint>

struct RValue;
class CInstance;

// The table of compiled functions the game code hands over: one entry per code entry, in
// code-entry order. Scripts take (self, other, result, argc, args); object events take
// (self, other) and ignore the rest.
using TCompiledFn = void (*)(CInstance* self, CInstance* other, RValue* result, int argc, RValue* args);

struct TCompiledFunction
{
    const char* m_name;
    TCompiledFn m_function;
};

extern const TCompiledFunction* g_compiledFunctionTable;
extern int32_t g_compiledFunctionCount;
