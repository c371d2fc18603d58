#pragma once

#include <cstdint>

// Script values, built-in tables, constants and the error report as start-up calls them.
// TODO(issue 2, issue 3): Files/Code and Files/Variable declare these; the stubs then go.
void Code_Constant_Init();
bool Code_Constant_Prepare();
void Code_Constant_Free();
void Variable_BuiltIn_Init();
void Variable_BuiltIn_Free();
void Variable_ResetFlagTable(int entries);
void Code_Function_Free();
// Registers the built-in functions of one family: 0 high scores, 1 game, 2 maths, 3 graphics,
// 4 actions, 5 files, 6 resources, 7 interaction, 8 3D, 9 particles, 10 miscellaneous,
// 11 data structures, 12 sound, 13 physics, 14 gamepad, 15 buffers, 16 networking,
// 17 shaders, 18 platform services.
void Code_RegisterBuiltinFamily(int family);
// The error routine: prints "ERROR!!! :: %s\n"; abort ends the game.
void Error_Show(const char* text, bool abort);
void Error_SetShowErrors(bool show);
// Chunk readers of compiled code: CODE, FUNC, VARI, and the binding after the walk.
bool Code_Load(const uint8_t* chunk, uint32_t length, const uint8_t* image);
bool FUNC_Load(const uint8_t* chunk, uint32_t length, const uint8_t* image);
bool VARI_Load(const uint8_t* chunk, uint32_t length, const uint8_t* image);
void Loader_BindCompiledVariables();
bool Loader_ResolveCompiledReferences();
void GC_Shutdown();
void VM_ClearCallFrames();
