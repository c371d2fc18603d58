#pragma once

#include <cstdint>

// Script values, built-in tables, constants and the error report as start-up calls them.
// TODO(issue 2, issue 3): Files/Code and Files/Variable declare these; the stubs then go.
void Variable_ResetFlagTable(int entries);
void Error_SetShowErrors(bool show);
// Chunk readers of compiled code: CODE, FUNC, VARI, and the binding after the walk.
bool Code_Load(const uint8_t* chunk, uint32_t length, const uint8_t* image);
bool FUNC_Load(const uint8_t* chunk, uint32_t length, const uint8_t* image);
bool VARI_Load(const uint8_t* chunk, uint32_t length, const uint8_t* image);
void Loader_BindCompiledVariables();
bool Loader_ResolveCompiledReferences();
void GC_Shutdown();
void VM_ClearCallFrames();
