#pragma once

// Quiets the three consoles for the fuzz targets whose readers report every fault they meet:
// millions of inputs would bury libFuzzer's own lines. Reports still run (into nothing).
#include "Files/Base/Console.h"

inline void Fuzz_QuietConsoles()
{
    static DummyConsole quiet;
    g_startupConsole = g_debugConsole = g_outputConsole = &quiet;
}
