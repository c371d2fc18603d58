#pragma once

#include <cstdint>

// Script values, built-in tables and constants as start-up calls them.
// TODO(issue 2, issue 3): Files/Code and Files/Variable declare these; the stubs then go.
void Variable_ResetFlagTable(int entries);
void GC_Shutdown();
