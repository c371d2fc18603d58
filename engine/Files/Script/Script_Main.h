#pragma once

#include "Files/Asset/Asset_Registry.h"

#include <cstdint>

struct RValue;
class CInstance;
class CScript;

// The script registry: the game's scripts in the order of the SCPT chunk. Main thread only.
extern CAssetRegistry<CScript> g_scriptRegistry;
// Moves on whenever the registry or a script's code changes: a call bound to the code a script
// ran is bound afresh after it has.
extern uint32_t g_scriptCodeGeneration;

// The script at index, or null outside the registry or for an empty slot (in line: the
// interpreter looks its calls up here).
inline CScript* Script_Data(int index)
{
    return g_scriptRegistry.Data(index);
}
bool Script_Exists(int index);
// The name; "<undefined>" outside the registry or for an empty slot.
const char* Script_Name(int index);
// Searches from the last index down: the highest index of that name wins; -1 when absent.
int Script_Find(const char* name);
int Script_Count();

// Empties the registry before a data file is read (Script_Init is the loader's name for it).
void Script_Free();
void Script_Init();
// Reads SCPT (a chunk list of {name offset, code index} records); false on a damaged list.
bool Script_Load(const uint8_t* chunk, uint32_t length, const uint8_t* image);
// Binds every script to its code and runs the global-initialisation code of GLOB once, with
// the global object as self and other. False after a script that cannot be bound (the fatal
// "COMPILATION ERROR in Script: ..." report has been shown).
bool Script_Prepare();
// Runs one script. The argc values of args are consumed: released and left undefined. False
// for an index outside the registry or an empty slot.
bool Script_Perform(int index, CInstance* self, CInstance* other, int argc, RValue* result, RValue* args);
// Releases every script and name at shutdown.
void Script_DeleteAll();

// The argument binding of the running script: what argument0... and argument_count read.
// Each call saves the previous binding and restores it when it returns.
struct TScriptArguments
{
    RValue* m_values;
    int32_t m_count;
};
extern TScriptArguments g_scriptArguments;
// A copy of argument index into out (raw memory); outside 0 .. count - 1 the fatal error
// "illegal access of argument, argument is not provided to script" is reported and out is
// left undefined.
bool Script_GetArgument(int index, RValue* out);
// Assigns argument index, at the array index when one is given (kArrayNoIndex: the whole
// value). A slot at or beyond the count is reported as the read side does and nothing changes.
bool Script_SetArgument(int index, const RValue* value, int32_t arrayIndex);
