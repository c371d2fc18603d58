#include "Stubs/Code_Stubs.h"

#include "Files/Base/Console.h"

// TODO(issue 2, issue 3): the value and code subsystems replace these bodies.
void Variable_ResetFlagTable(int) {}


void Error_SetShowErrors(bool) {}
bool Code_Load(const uint8_t*, uint32_t, const uint8_t*) { return true; }
bool FUNC_Load(const uint8_t*, uint32_t, const uint8_t*) { return true; }
bool VARI_Load(const uint8_t*, uint32_t, const uint8_t*) { return true; }
void Loader_BindCompiledVariables() {}
bool Loader_ResolveCompiledReferences() { return true; }
void GC_Shutdown() {}
void VM_ClearCallFrames() {}
