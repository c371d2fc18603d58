#pragma once

#include "datafile/DataFile_Writer.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The bytecode assembler and disassembler of the test toolchain (see README.md). The text
// holds code entries, one instruction a line:
//
//   .code NAME locals=N args=N flags=N   starts an entry (locals default to the entry's own)
//   .code NAME in=PARENT ...             an entry nested in the last top-level entry's code
//   .builtin NAME...                     names that are the runner's built-in variables
//   LABEL:                               a branch target
//   push.i 5 / push.s "text" / push.v self.score / pop.v.i global.total / call.i NAME ARGC
//   .word 0x1234ABCD                     a raw word
//   .line N [TEXT]                       the instructions that follow are source line N (from 1),
//                                        whose text is the rest of the line; the entries' line
//                                        tables and source texts go to the debug file
//                                        (DataFile_DebugFile.h)
//
// ';' starts a comment, and so does '#' as the first word of a line. Variables are SCOPE.NAME (SCOPE.NAME[]
// pops an array index, stack.NAME pops the scope); NAME may be #N for a raw id.

struct TBytecodeVarRef
{
    uint32_t at;  // the instruction's offset in its entry
    std::string name;
    int32_t table;  // -1 instance, -5 global, -6 built-in, -7 local
};
struct TBytecodeNameRef
{
    uint32_t at;
    std::string name;
};

// A source line starts at this offset of its entry's code.
struct TBytecodeLine
{
    uint32_t at;
    int32_t line;
};

struct TBytecodeEntry
{
    std::string name;
    uint16_t locals = 0;
    uint16_t argumentWord = 0;  // count in bits 0-12, flags in 13-15
    bool localsGiven = false;
    std::vector<uint8_t> code;
    std::vector<TBytecodeNameRef> functions, strings;
    std::vector<TBytecodeVarRef> variables;
    std::vector<std::string> localNames;  // slot order
    std::vector<TBytecodeLine> lines;     // from ".line", in code order
    std::map<int32_t, std::string> lineTexts;
    // A nested entry (a function inside its parent's code): the index of its parent, a
    // top-level entry whose buffer holds the nested entries that follow it; -1 for a top-level
    // entry.
    int parent = -1;
};

struct TBytecodeProgram
{
    std::vector<TBytecodeEntry> entries;
    std::vector<std::string> builtins;
    // The code index of an entry name, or -1.
    int IndexOf(const std::string& name) const;
};

// Where each entry's code starts in the buffer it shares: 0 for a top-level entry, after its
// parent's code and the nested entries before it for a nested one.
std::vector<uint32_t> DataFile_BytecodeBufferOffsets(const TBytecodeProgram& program);

// Assembles text into entries. bv below 15 writes the old opcode numbers.
bool DataFile_Assemble(const std::string& text, uint8_t bv, TBytecodeProgram& out, std::string& why);
bool DataFile_AssembleFile(const std::string& path, uint8_t bv, TBytecodeProgram& out, std::string& why);

// CODE with the entries' bytecode, and VARI and FUNC with their occurrence chains (FUNC also
// lists extraFunctions with no occurrences, and, from bytecode version 15, the code locals).
void DataFile_WriteBytecodeCODE(CDataFileWriter& file, const TBytecodeProgram& program, uint8_t bv);
void DataFile_WriteBytecodeVARI(CDataFileWriter& file, const TBytecodeProgram& program, uint8_t bv);
void DataFile_WriteBytecodeFUNC(CDataFileWriter& file, const TBytecodeProgram& program,
                                const std::vector<std::string>& extraFunctions, uint8_t bv);
// After Build: writes the string-table index of every push.s operand into the file.
bool DataFile_PatchBytecodeStrings(const CDataFileWriter& file, const TBytecodeProgram& program, uint8_t bv,
                                   std::vector<uint8_t>& bytes, std::string& why);

// The text of a data file's CODE chunk, with function, variable and string operands by name;
// assembling it again gives the same chunks.
bool DataFile_Disassemble(const std::vector<uint8_t>& bytes, std::string& text, std::string& why);
