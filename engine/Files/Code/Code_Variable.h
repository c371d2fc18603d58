#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct RValue;
class ZVObjectBase;
class CInstance;

// Variable access by number. Ids 0 to 9999 are built-in variables (their table index); user
// variables start at 100000 (slot index = id - 100000). Main thread only.
constexpr int32_t kVariableBuiltinMax = 9999;
constexpr int32_t kVariableUserBase = 100000;
// No name table holds a position past this: one from the data file beyond it is refused, not
// allocated, and no variable id from code names a slot past it.
constexpr int32_t kVariableMaxNameIndex = 1 << 20;
// Targets: -3 every active instance, 0..99999 an object index, 100000 and up an instance id.
constexpr int32_t kTargetAll = -3;
constexpr int32_t kTargetInstanceBase = 100000;
// Name-table scopes of the variable chunk and the debugger.
constexpr int32_t kScopeInstance = -1;
constexpr int32_t kScopeGlobal = -5;
constexpr int32_t kScopeGlobalOrInstance = -6;
constexpr int32_t kScopeLocal = -7;
// A slot's flags word after a write that created the variable.
constexpr uint32_t kVariableCreatedFlags = 7;
// Flags bit 1: the variable may be deleted.
constexpr uint32_t kVariableFlagDeletable = 2;

// The globals object (the self of global-initialisation code, generation 3) and the
// innermost scope of the scope chain, which starts there.
extern ZVObjectBase* g_globalObject;
extern ZVObjectBase* g_innermostScope;
// Set when a read by target or a target's object name found no instance.
extern bool g_variableNoInstance;

// Makes the globals object with that many slots (unset, no slot array), puts it in the
// oldest generation and, with the collector on, in its remembered set; starts the collector
// thread. The loader calls it once the variable chunk has given the counts.
ZVObjectBase* Variable_CreateGlobalObject(int32_t slotCount);
// The globals object as the self and other that global-initialisation code runs with. It is
// only compared and passed on as a self, never read as an instance.
CInstance* Variable_GlobalSelf();

// One instance. out must hold a value (unset is fine); it is made unset first.
bool Variable_GetValue_Direct(CInstance* instance, int32_t id, int32_t index, RValue* out);
bool Variable_SetValue_Direct(CInstance* instance, int32_t id, int32_t index, RValue* value);
// By target: a read takes the first instance named; a write goes to every one of them and
// reports "Unable to find any instance for object index ..." when there is none.
bool Variable_GetValue(int32_t target, int32_t id, int32_t index, RValue* out);
bool Variable_SetValue(int32_t target, int32_t id, int32_t index, RValue* value);
// The same write where a target without instances takes it silently (compiled game code
// writing through an object's name).
void Variable_SetValueQuiet(int32_t target, int32_t id, int32_t index, RValue* value);
bool Variable_GetSlotValue(int32_t target, int32_t slot, int32_t index, RValue* out);
bool Variable_SetSlotValue(int32_t target, int32_t slot, int32_t index, RValue* value);

// Assigns value (at index) to a variable slot of scope inside a context entry for it: a slot
// that was unset gets the flags of a created variable, any other keeps its own.
void Variable_AssignKeepingFlags(ZVObjectBase* scope, RValue* slot, const RValue* value, int32_t index);

// Globals and the scope chain.
bool Variable_GetGlobal(int32_t id, int32_t index, RValue* out);
void Variable_SetGlobal(int32_t id, int32_t index, const RValue* value);
bool Variable_GetInScopeChain(int32_t id, int32_t index, RValue* out);
void Variable_SetInScopeChain(int32_t id, int32_t index, const RValue* value);
bool Variable_DeleteInScopeChain(int32_t id, int32_t index);

// The per-variable flag table (one byte per user variable).
void Variable_ResetFlagTable(int entries);
uint8_t Variable_GetSlotFlag(int32_t id);
void Variable_SetSlotFlag(int32_t id, uint8_t value);
int32_t Variable_FlagTableLength();

// Names.
const char* Variable_GetTargetObjectName(int32_t target);
int32_t Variable_GetIdForObject(ZVObjectBase* object, const char* name);
int32_t Variable_FindIdForObject(ZVObjectBase* object, const char* name);
int32_t Variable_FindOrAddGlobalName(const char* name);
int32_t Variable_FindOrAddId(const char* name, int32_t scope, int32_t index);
const char* Variable_GetName(const char* codeName, int32_t scope, int32_t id);
int32_t Variable_FindInstanceVarId(const char* name);
// The names a table holds (kScopeGlobal, or the instance names for any other scope), as
// (index, name) pairs in index order; the names stay the table's.
std::vector<std::pair<int32_t, const char*>> Variable_ListNames(int32_t scope);
// The code-locals block: its entries, each a code name and its locals' names in slot order.
int32_t Variable_CodeLocalsCount();
const char* Variable_CodeLocalsAt(int32_t index, std::vector<const char*>& locals);
// stoppedCode: the code entry the debugger is stopped in (null: none).
int32_t Variable_FindIdByScope(const char* name, int kind, const char* stoppedCode = nullptr);
void Variable_InitNameTables(int32_t globalCount, int32_t instanceCount);
// The instance count given to Variable_InitNameTables: the slot count of new instances.
int32_t Variable_InstanceVariableCount();
// Reads the code-locals block at image offset at: a count, then per code entry its name
// offset and local count and one name offset per local (offsets into the image). False,
// with the reason, when any count or offset does not fit the image.
bool Variable_LoadCodeLocals(const uint8_t* image, size_t imageSize, size_t at, std::string& why);
// Frees every name table and the flag table (shutdown).
void Variable_FreeNameTables();
