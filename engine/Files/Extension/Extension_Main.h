#pragma once

#include <cstdint>

struct RValue;

// The extension packages of the data file's EXTN chunk. Main thread only.

// Extension functions have ids from this base up (id - base indexes the extension table).
constexpr int kExtensionFunctionIdBase = 500000;
// The largest function id a package may declare: the per-id tables hold the largest id + 1
// entries, so a damaged file must not make them huge.
constexpr int32_t kExtensionMaxFunctionId = 1 << 20;

// Reads the chunk (body and length; its offsets count from the start of image) into the
// package table, replacing any earlier one. False, with one "EXTN: ..." line on the debug
// console, when a count, offset or text lies outside the data file; the table is then empty.
bool Extension_Load(const uint8_t* chunk, uint32_t length, const uint8_t* image);
// Drops the packages named "ZuvoGames", sizes the per-id tables and defines every function
// through the library bridge (a function whose library or export is missing stays callable
// and does nothing). Always true.
bool Extension_Prepare();
// Forgets every package and the per-id tables (the bridge's definitions stay).
void Extension_Free();

// The function id (without the 500000 offset) of the first extension package, in package
// order, that has a function of that name; -1 when none has.
int Extension_FindFunction(const char* name);
// The size of the per-id tables (the largest id + 1, 0 before preparation), and the kind of
// one id: 0 a function of an external library, -1 nothing to call.
int Extension_FunctionCount();
int Extension_FunctionKind(int function);
// Calls function id with argc values (owned by the caller); the result is written in place.
// True when the id names a library function (the call was made).
bool Extension_Call(int function, int argc, const RValue* args, RValue* result);
void Extension_CallExternal(int function, int argc, RValue* args, RValue* result);
// Script-side functions of a package: none are declared by the chunk, so nothing is called.
void Extension_CallScript(int function, int argc, RValue* args, RValue* result);

// Run each package's initialisation (at game start) or finalisation (at game end) functions,
// files in order: a script of that name wins over the package's own function. False after
// the first that cannot be found or fails (the fatal error has been shown). The finalisation
// runs once for each start: a second game end without a start between runs nothing.
bool Extension_RunInitFunctions();
bool Extension_RunFinalFunctions();
