#pragma once

#include <cstdint>
#include <string>

struct RValue;

// The bridge to functions of external libraries: a definition is an entry of the bridge's
// table, and its index the id the scripts use. Main thread only.
constexpr int kDLLMaxArguments = 16;
// Texts of library paths and decorated export names are formed within these sizes.
constexpr size_t kDLLMaxPath = 1024;

// The path a library name resolves to: names are files of the program folder only, so a name
// holding '/', '\' or ".." gives false (the caller refuses it); a bare "x.dll" stands for
// "x.so". Another bare name is taken as given. path is absolute, or empty when the program
// folder is unknown.
bool DLL_ResolvePath(const char* name, std::string& path);

// Binds the export name of the library name (resolved as above); argKinds holds argCount
// kinds (true: string), resultIsString the result's kind. A library already loaded from the
// same path is used again; an export "RegisterCallbacks" is handed the engine's four callbacks
// at once. The id, or -1 after the reason was printed on the debug console (a missing export
// prints nothing). The stdcall convention is that of x86-64 here: it changes nothing.
int32_t DLL_Define(const char* name, const char* proc, bool stdcall, int32_t argCount, const bool* argKinds,
                   bool resultIsString);
// Calls definition id with count values; result becomes the real 0 first. Nothing is called for
// an unknown id, a count that differs from the definition's, a freed library, a definition of
// the callback hand-over ("RegisterCallbacks", called once when defined), or while "-ext" is
// on. A text result is copied before the call returns; a null one is the empty text.
void DLL_Call(int32_t id, int32_t count, const RValue* args, RValue* result);
// Frees the library of that name (resolved as for DLL_Define, or a path as stored): the first
// definition that holds it unloads it, and every definition of the path loses its handle.
void DLL_Free(const char* name);
// Forgets every definition (libraries stay loaded); for tests.
void DLL_FreeTable();
