#pragma once

#include <cstdint>

struct RValue;
class CInstance;

// Built-in variables: each name is bound to a getter and, when it can be written, a setter.
// A variable's id is its index in the table (0 to 499).

// Getters write out (set to unset by the caller) and answer true; index is the script's
// array index for the indexed variables and is ignored by the others.
using TBuiltinGetter = bool (*)(CInstance* self, int32_t index, RValue* out);
using TBuiltinSetter = bool (*)(CInstance* self, int32_t index, RValue* value);

constexpr int32_t kBuiltinVariableMax = 500;

struct BuiltinVariableEntry
{
    char* m_name;  // an allocator copy
    TBuiltinGetter m_getter;
    TBuiltinSetter m_setter;  // null for a read-only variable
    bool m_settable;
};

extern BuiltinVariableEntry g_builtinVariables[kBuiltinVariableMax];
extern int32_t g_builtinVariableCount;
// Ids below this are per-instance variables, from it on game-wide ones.
extern int32_t g_builtinInstanceVariableCount;

// Makes the name map, clears the table and registers the per-instance, then the game-wide
// variables (the latter end with the platform services' six). Start-up calls it once, before
// the data file is read.
void Variable_BuiltIn_Init();
// Registers one variable; the 501st is refused with "INTERNAL ERROR: Adding too many
// variables". The name must outlive the table (the name map keeps the caller's text).
void Variable_BuiltIn_Add(const char* name, TBuiltinGetter getter, TBuiltinSetter setter);
int32_t Variable_BuiltIn_Find(const char* name);
// The name, or "<unknown built-in variable>".
const char* Variable_BuiltIn_GetName(int32_t index);
void Variable_BuiltIn_Free();
// Calls the entry's getter or setter; false for an unknown id or a read-only variable.
bool Variable_BuiltIn_Get(int32_t id, CInstance* self, int32_t index, RValue* out);
bool Variable_BuiltIn_Set(int32_t id, CInstance* self, int32_t index, RValue* value);

// The names that belong to the game as a whole rather than to an instance (sorted as
// given), and the membership test by exact comparison.
extern const char* const BuiltinGlobalNames[];
extern const int32_t kBuiltinGlobalNameCount;
bool Variable_BuiltIn_IsGlobalName(const char* name);

// The two registration steps Variable_BuiltIn_Init runs: the per-instance variables, then
// the game-wide ones, which first record g_builtinInstanceVariableCount and end with
// Zuvo_RegisterVariables.
void Variable_BuiltIn_RegisterInstance();
void Variable_BuiltIn_RegisterGlobals();
