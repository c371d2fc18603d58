#pragma once

#include "Files/Code/Code_Compiled.h"
#include "Files/Code/Code_VMDecode.h"
#include "Files/Code/Code_Value.h"
#include "Main/Quillborn_Settings.h"

#include <cstddef>
#include <cstdint>

class CCode;
class CInstance;
class ZVObjectBase;
struct TCompiledFunction;
struct TLineTable;
struct VMFrame;

// An instruction handler: (word, stack pointer, operand address, frame) -> the new stack pointer.
using VMHandler = uint8_t* (*)(uint32_t word, uint8_t* sp, const uint8_t* operand, VMFrame* frame);

// Bytecode of one code entry: a view into the data file (or an owned copy).

class VMBuffer
{
public:
    VMBuffer(const uint8_t* words, int32_t size, bool copy);
    virtual ~VMBuffer();
    VMBuffer(const VMBuffer&) = delete;
    VMBuffer& operator=(const VMBuffer&) = delete;

    // Builds the handler array (one handler per instruction) and the offset map (one entry per
    // code word: the index of the instruction starting there, 0 for operand words) once.
    void BuildHandlerTable();

    int32_t m_size;  // bytes
    int32_t m_localsCount = 0;
    int32_t m_argumentCount = 0;
    // The generation at which the calls in the operations were last bound to their callees' code
    // (the scripts' generation, g_scriptCodeGeneration, and whether the collector was on): once
    // it has moved on they are bound afresh.
    uint32_t m_callsGeneration = 0;
    const uint8_t* m_words;
    bool m_owned;
    VMHandler* m_handlers = nullptr;  // engine blocks, freed with the buffer
    int32_t* m_offsetMap = nullptr;
    // The operations the interpreter's fast loop runs, built with the table (m_decoded.ops is
    // the engine block that holds them).
    TVMDecoded m_decoded{0, nullptr, nullptr};
    int32_t m_start = 0;  // where execution begins: a nested function's offset in its parent's code
    // The instruction index at m_start as the table was built (-1 outside the code); a call
    // checks it against m_start before it takes it.
    int32_t m_startIndex = -1;
    const TVMOp* m_startOp = nullptr;  // its operation, when it has one
    // The code entry whose buffer this is, as a call bound to it last found it (calls reach the
    // buffer first, its entry from it).
    CCode* m_entry = nullptr;
};

enum CodeKind : int32_t {
    CODE_KIND_NONE = 0,
    CODE_KIND_CODE = 1,
    CODE_KIND_CODE_FLAGGED = 2,
    CODE_KIND_CONSTANT = 3,
};

// One piece of script code the data file names: an object event, a script, a room creation
// code or a timeline moment. Compiled games bind it to a compiled function by its index.
class CCode
{
public:
    // Compiled mode: name and function from pair index of the compiled function table (an
    // index outside it gives an entry without code). Bytecode mode: from CODE entry index.
    // A flag of 1 gives kind 2, else 1. An index of 0 or more joins the global list.
    CCode(int32_t index, int flag);
    virtual ~CCode();
    CCode(const CCode&) = delete;
    CCode& operator=(const CCode&) = delete;
    // Whether the index named code this program runs: a compiled function, or a bytecode entry.
    bool IsBound() const { return m_compiled || m_bytecode; }

    CCode* m_next = nullptr;
    CCode* m_prev = nullptr;  // the list is linked both ways
    int32_t m_kind = CODE_KIND_CODE;
    int32_t m_state = 1;
    const char* m_text = "";
    RValue m_constant;  // what a kind-3 entry produces
    VMBuffer* m_bytecode = nullptr;
    const TLineTable* m_lines = nullptr;
    const char* m_name = nullptr;
    int32_t m_index;
    const TCompiledFunction* m_compiled = nullptr;
    int32_t m_detached = 0;
    uint32_t m_recordWord = 0;
    uint16_t m_localsCount = 0;
    uint16_t m_argumentCount = 0;  // low 13 bits of the record's argument word
    uint8_t m_argumentFlags = 0;   // its top 3 bits
};

// The head of the global list of code entries and its length.
extern CCode* g_codeList;
extern int32_t g_codeListCount;

// Appends a new entry to the code table; a null entry when the index is -1 or there is no
// code at all (neither compiled nor bytecode). Returns the table index.
int32_t Code_Add(int32_t index, int flag);
// The entry at a table index, null past the end.
CCode* Code_GetByIndex(int32_t index);
int32_t Code_TableCount();
// Empties the code table (a new data file is read).
void Code_FreeTable();

// Runs an entry for self and other; always true. Does nothing under "-oldexec".
bool Code_Execute(CCode* code, CInstance* self, CInstance* other, RValue* result, int argc);
// Code_Execute's compiled case, for callers that run many entries: an entry of code with a
// compiled function runs it (the error silence lifted first), and true; anything else is left
// to Code_Execute, nothing done. The caller has checked "-oldexec" is off.
extern bool g_errorSilenced;
[[gnu::always_inline]] inline bool Code_RunCompiled(CCode* code, CInstance* self, CInstance* other,
                                                    RValue* result)
{
    const TCompiledFunction* compiled = code->m_compiled;
    if (!compiled || !compiled->m_function ||
        (code->m_kind != CODE_KIND_CODE && code->m_kind != CODE_KIND_CODE_FLAGGED))
        return false;
    g_errorSilenced = false;
    compiled->m_function(self, other, result, 0, nullptr);
    return true;
}
bool Code_ExecuteWithResult(CCode* code, CInstance* self, CInstance* other, RValue* result, int argc);
// Code_Execute with a result of its own, released after; always true. Its compiled case runs in
// line: nearly every event of a game built with its code compiled.
inline bool Code_ExecuteOrReport(CCode* code, CInstance* self, CInstance* other)
{
    RValue result;
    RValue_InitUnset(&result);
    if (!g_runnerSettings.newExecution || !code || !Code_RunCompiled(code, self, other, &result))
        Code_Execute(code, self, other, &result, 0);
    RValue_Free(&result);
    return true;
}
// The code module's shutdown hook: there is nothing to release.
void Code_Shutdown();

// The interpreter's entry for bytecode: runs the entry for self and other with argc argument
// values (copied; the caller keeps its own), in the given locals object or a new one, and
// leaves the value on top of the stack in the result. While the collector is on, the first
// slot of the locals refers to argumentsObject (the call's arguments object, or none).
bool VM_ExecuteCode(CCode* code, CInstance* self, CInstance* other, RValue* result, int argc,
                    RValue* args = nullptr, ZVObjectBase* locals = nullptr,
                    ZVObjectBase* argumentsObject = nullptr);
