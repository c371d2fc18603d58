#include "Stubs/Code_Stubs.h"

#include "Files/Base/Console.h"

// TODO(issue 2, issue 3): the value and code subsystems replace these bodies.
void Code_Constant_Init() {}
bool Code_Constant_Prepare() { return true; }
void Code_Constant_Free() {}


void Error_SetShowErrors(bool) {}
bool Code_Load(const uint8_t*, uint32_t, const uint8_t*) { return true; }
bool FUNC_Load(const uint8_t*, uint32_t, const uint8_t*) { return true; }
bool VARI_Load(const uint8_t*, uint32_t, const uint8_t*) { return true; }
void Loader_BindCompiledVariables() {}
bool Loader_ResolveCompiledReferences() { return true; }
void VM_ClearCallFrames() {}
