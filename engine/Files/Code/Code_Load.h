#pragma once

#include <cstddef>
#include <cstdint>

// The CODE, FUNC and VARI chunks and the binding of the compiled code to the data file.
// Readers get the chunk's payload, its length and the data-file image (whose size is the
// loader's); every offset read from the file is checked against the image.

// Set from the start: the game code is compiled into the executable, a code index names an
// entry of the compiled function table, and CODE entries are neither kept nor run.
extern bool g_codeIsCompiled;

// One CODE entry (bytecode mode, or the names checked in compiled mode).
struct TCodeEntry
{
    const char* name;
    const uint8_t* bytecode;  // inside the image
    uint32_t length;
    uint16_t localsCount;
    uint16_t argumentWord;
    uint32_t parentOffset;  // 0 for a top-level entry
};
// The CODE chunk's entry count (bytecode mode; 0 in compiled mode).
extern int32_t g_codeChunkCount;
bool Code_GetChunkEntry(int32_t index, TCodeEntry& out);

// Whether any CODE entry holds bytecode: such a file runs its code in the interpreter.
bool Code_ChunkHoldsBytecode(const uint8_t* chunk, uint32_t length, const uint8_t* image, bool newFormats);
// Pre-scan of CODE: in bytecode mode, keeps the entry count and offsets.
bool Code_LoadChunkHeader(const uint8_t* chunk, uint32_t length, const uint8_t* image);
// Walk of CODE. In compiled mode every entry's name must be the compiled function of the
// same index; a name that is not stops the load with "Error on load\nUnable to find function".
bool Code_LoadChunk(const uint8_t* chunk, uint32_t length, const uint8_t* image);
// The dispatcher's reader of CODE: the pre-scan part, then the walk.
bool Code_Load(const uint8_t* chunk, uint32_t length, const uint8_t* image);
// Old bytecode (format version below 15) uses other opcode numbers: rewrites them in place.
void Code_RemapOldOpcodes(uint8_t* bytecode, uint32_t length);

// FUNC and VARI: resolve each name and patch its chain of operands in the image.
bool Function_LoadChunk(const uint8_t* chunk, uint32_t length, const uint8_t* image);
bool Function_LoadChunkOld(const uint8_t* chunk, uint32_t length, const uint8_t* image);
bool Variable_LoadChunk(const uint8_t* chunk, uint32_t length, const uint8_t* image);
bool Variable_LoadChunkOld(const uint8_t* chunk, uint32_t length, const uint8_t* image);
bool FUNC_Load(const uint8_t* chunk, uint32_t length, const uint8_t* image);
bool VARI_Load(const uint8_t* chunk, uint32_t length, const uint8_t* image);

// Before the chunk walk: registers the compiled code's variable names and creates the global
// object. After it: resolves the compiled code's variable and built-in reference lists.
void Loader_BindCompiledVariables();
bool Loader_ResolveCompiledReferences();
