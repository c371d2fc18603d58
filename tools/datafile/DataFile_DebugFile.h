#pragma once

#include "datafile/DataFile_Bytecode.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The debug information file the runner reads beside a data file ("<game>.zvdebug", laid out
// in docs/debugger.md): a FORM container with DBGI (per code entry its index and {code offset,
// source position} pairs), SCPT (per code entry its source text) and INST (per instance id its
// name). The source text of an entry is made from its ".line" directives: line N holds the text
// given with it (empty lines between), and each pair names the start of its line.

// False, with out empty, when no entry of the program has a line table.
bool DataFile_BuildDebugFile(const TBytecodeProgram& program,
                             const std::vector<std::pair<int32_t, std::string>>& instanceNames,
                             std::vector<uint8_t>& out);
// "<path without its extension>.zvdebug".
std::string DataFile_DebugFilePath(const std::string& dataFilePath);
