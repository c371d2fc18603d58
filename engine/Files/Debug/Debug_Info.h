#pragma once

#include <cstddef>
#include <cstdint>

// The debug information file beside the data file ("<game>.zvdebug", docs/debugger.md): the
// line tables of the code entries (DBGI), their source texts (SCPT) and the names of the
// rooms' instances (INST). Every count and length is checked against the chunk before use; a
// damaged table is left out with one line, and the rest of the file still serves.

struct TLineTable;

// Reads the tables of the chunks the loader has found in the debug file (g_loader.debugInfo and
// the others), replacing those of an earlier file. Called as the file is read, before any code
// entry is made.
void DebugInfo_Load();
// The line table and the source text of a code entry (by its CODE index), or null; every code
// entry made from then on takes them.
const TLineTable* DebugInfo_LineTable(int32_t codeIndex);
const char* DebugInfo_SourceText(int32_t codeIndex);
// The name INST gives an instance id, or null.
const char* DebugInfo_InstanceName(int32_t id);
// Frees the tables (the code entries that pointed at them are gone by then).
void DebugInfo_Free();
