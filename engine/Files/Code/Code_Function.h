#pragma once

#include "Files/Code/Code_Value.h"

#include <cstddef>
#include <cstdint>

class CInstance;

// Every built-in has this signature: (result, self, other, argument count, arguments).
// The result is undefined on entry; the arguments are borrowed for the call.
using TBuiltinFn = void (*)(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

constexpr int kBuiltinNameSize = 64;  // at most 63 characters and the NUL
constexpr int kBuiltinTableGrowth = 500;
constexpr int32_t kFunctionIdScriptBase = 100000;
constexpr int32_t kFunctionIdExtensionBase = 500000;
constexpr int32_t kFunctionIdScriptExecute = 499999;  // interpreted code's script_execute

struct BuiltinFunctionEntry
{
    char m_name[kBuiltinNameSize];
    TBuiltinFn m_function;
    int32_t m_argCount;  // -1 for any number
    int32_t m_id;        // -1 at registration; nothing changes it
};

// One row of a family's registration table; the order is behaviour (an id is an index).
struct TBuiltinReg
{
    const char* name;
    TBuiltinFn function;
    int argCount;
};

// The table: entries in registration order, growing by 500.
extern BuiltinFunctionEntry* g_builtinTable;
extern int32_t g_builtinCount;
extern int32_t g_builtinCapacity;
// Changes whenever an entry is added, an entry's function is replaced or the table is freed
// (never 0): an id found by name, and the function its entry held, stay good while the
// generation they were found under does.
extern uint32_t g_builtinGeneration;
// Moves the generation: for code that changes an entry's function itself.
void Code_Function_Changed();

// Appends an entry. flag (0 or 1) is passed by every registration and not kept. A name
// longer than 63 characters is cut (and Code_Function_Find cuts a name it looks up alike).
void Code_Function_Register(const char* name, TBuiltinFn function, int argCount, int flag);
// Registers every row of a family table in order.
void Code_Function_RegisterTable(const TBuiltinReg* rows, size_t count);
// The id of a callable name: a script (index + 100000) hides an extension function
// (index + 500000), which hides a built-in (its table index). False with -1 when unknown.
bool Code_Function_Find(const char* name, int32_t* id);
// For 0 <= index < count: the entry, its function and argument count; else nothing written.
void Code_Function_GetEntry(int32_t index, BuiltinFunctionEntry** entry, TBuiltinFn* function, int* argCount);
// The first entry of that name gets the function; an unknown name changes nothing.
void Code_Function_Replace(const char* name, TBuiltinFn function);
// Stores the argument-checks switch and rebinds the built-ins that have a checked and an
// unchecked variant (ds_grid_set, ds_grid_get and the vertex_* writers).
void Code_Function_SetArgumentChecks(bool enabled);
// Called by a family for each of those built-ins it registers, so the switch can rebind it.
void Code_Function_SetVariants(const char* name, TBuiltinFn checked, TBuiltinFn unchecked);
extern bool g_argumentChecks;
void Code_Function_Free();

// The size of the operand word after a bytecode instruction of this data type.
int Code_OperandSize(int type);

// Line table of a code record: pairs {code offset, source character position}, ascending.
struct TLineEntry
{
    int32_t m_codeOffset;
    int32_t m_position;
};
struct TLineTable
{
    int32_t m_byteLength;  // bytes of pairs
    const TLineEntry* m_pairs;
};
const TLineEntry* Code_Function_FindLineEntry(const TLineTable* table, int32_t codeOffset);
// The source line of the pair; with a "#line" directive its name is returned in *name as
// a new engine block the caller frees (when name is given).
int Code_Function_MapLine(const TLineEntry* pair, const char* text, char** name);
// The source line's text (at most 255 bytes), in a buffer the next call reuses.
const char* Code_Function_SourceLineText(const TLineEntry* pair, const char* text);

// The built-in whose call is in progress (its name opens every argument message).
extern const BuiltinFunctionEntry* g_currentBuiltin;

// Calls built-in id with exactly argc values side by side (borrowed); the result is released
// and made undefined first. An id outside the table, or one without a function, is reported
// and calls nothing. In line: the direct call of compiled code, whose counts were fixed when
// it was built.
void Code_Function_ReportUnknownId(int32_t id);
inline RValue* Code_Function_Invoke(CInstance* self, CInstance* other, RValue* result, int argc, int32_t id,
                                    RValue* args)
{
    RValue_SetUndefined(result);
    const BuiltinFunctionEntry* entry =
        uint32_t(id) < uint32_t(g_builtinCount) ? &g_builtinTable[id] : nullptr;
    if (!entry || !entry->m_function) [[unlikely]] {
        Code_Function_ReportUnknownId(id);
        return result;
    }
    const BuiltinFunctionEntry* saved = g_currentBuiltin;
    g_currentBuiltin = entry;
    entry->m_function(*result, self, other, argc, args);
    g_currentBuiltin = saved;
    return result;
}

// Calls built-in id with argc values given as pointers, as Code_Function_Invoke does. This is
// the path of compiled code: the built-in gets exactly the values given, in place when they
// lie side by side (one value, or consecutive elements of one array), else as bitwise copies.
// One value is called in line; the rest goes through VM_CallBuiltinRest.
RValue* VM_CallBuiltinRest(CInstance* self, CInstance* other, RValue* result, int argc, int32_t id,
                           RValue** args);
inline RValue* VM_CallBuiltin(CInstance* self, CInstance* other, RValue* result, int argc, int32_t id,
                              RValue** args)
{
    if (argc == 1) return Code_Function_Invoke(self, other, result, 1, id, args[0]);
    return VM_CallBuiltinRest(self, other, result, argc, id, args);
}
// The same with the arguments given as one contiguous array (borrowed), for callers whose
// counts are not fixed in advance (the call harness, the bytecode interpreter): when fewer
// values than the built-in's registered count are given, it gets the missing ones as
// undefined values (its argument count stays the one given), so it never reads past them.
RValue* Code_Function_Call(CInstance* self, CInstance* other, RValue* result, int argc, int32_t id,
                           RValue* args);
