#pragma once

// Quiets the three consoles for the fuzz targets whose readers report every fault they meet:
// millions of inputs would bury libFuzzer's own lines. Reports still run (into nothing).
#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"

inline void Fuzz_QuietConsoles()
{
    static DummyConsole quiet;
    g_startupConsole = g_debugConsole = g_outputConsole = &quiet;
}

// The consoles quiet, and errors trapped: a fatal error is reported into nothing and the code
// goes on, where the runner would end the game.
inline void Fuzz_Quiet()
{
    Fuzz_QuietConsoles();
    Error_SetTrap([](const char*, bool) {});
}
