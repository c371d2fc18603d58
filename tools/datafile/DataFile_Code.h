#pragma once

#include "datafile/DataFile_Writer.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The manifest of a program's compiled functions. One file per program generates both the
// program's table of compiled functions (a C++ source) and the code names the data-file
// writer puts into CODE and FUNC, so the two cannot drift. One directive per line; '#'
// starts a comment line:
//
//   function CODENAME CXXFUNCTION [unwritten]   the next compiled function, in code-entry
//                                   order; "unwritten" makes the table give it an empty body
//                                   until the real one is written
//   variable NAME                   the next variable name of the compiled code (ids 0 up)
//   builtinvariable NAME            a built-in variable the compiled code reads (id -1)
//   builtin NAME                    a built-in function the compiled code calls
//   include FILE                    the lines of FILE (beside this manifest) in this place;
//                                   an included file includes no other
struct TCompiledManifest
{
    std::vector<std::pair<std::string, std::string>> functions;  // code name, C++ function
    std::vector<bool> unwritten;  // per function: the table defines an empty body for it
    std::vector<std::string> variables, builtinVariables, builtins;

    // The code index of a code name, or -1.
    int IndexOf(const std::string& codeName) const;
};
bool DataFile_ReadCompiledManifest(const std::string& text, TCompiledManifest& out, std::string& why);
bool DataFile_ReadCompiledManifestFile(const std::string& path, TCompiledManifest& out, std::string& why);
// The C++ source of the program's compiled function table and reference lists, which
// registers the link record's filler while static objects are made.
std::string DataFile_CompiledTableSource(const TCompiledManifest& manifest, const std::string& from);

// CODE: one entry per code name, without bytecode (compiled code runs natively).
void DataFile_WriteCODE(CDataFileWriter& file, const std::vector<std::string>& codeNames, uint8_t bv);
// FUNC: function references with no occurrences to patch (compiled code resolves its own).
void DataFile_WriteFUNC(CDataFileWriter& file, const std::vector<std::string>& names, uint8_t bv);
// VARI: the variable names as instance variables with ids 0 up, no occurrences.
void DataFile_WriteVARI(CDataFileWriter& file, const std::vector<std::string>& names, uint8_t bv);
// SCPT: a chunk list of {name, code index} records; a negative code index writes an empty slot.
struct TScriptDesc
{
    std::string name;
    int32_t codeIndex = 0;
    bool empty = false;
};
void DataFile_WriteSCPT(CDataFileWriter& file, const std::vector<TScriptDesc>& scripts);
