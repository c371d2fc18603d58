#pragma once

#include <cstddef>
#include <cstdint>

struct RValue;
class CInstance;

// The contract between the compiled game code and the runtime. The compiled code is linked
// into the executable, but reaches built-ins, scripts and variables only through the ids the
// loader resolves into the reference lists below.

// A compiled function. Scripts take (self, other, result, argc, argument pointers); object
// events take (self, other) and ignore the rest.
using TCompiledFn = void (*)(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args);

struct TCompiledFunction
{
    const char* m_name;  // "qbs_Script_" + script name, or "qbs_Object_" + object, event and number
    TCompiledFn m_function;
};

// One entry of the variable or built-in reference list; the loader writes the id.
struct TCompiledRef
{
    const char* m_name;
    int32_t m_id;
};

// One call frame of the compiled code, kept on the caller's stack.
struct StackTraceFrame
{
    StackTraceFrame* m_previous;
    const char* m_name;
    int32_t m_line;  // the current source line; negative for a built-in's frame

    static void Pop(StackTraceFrame* frame);
};
// The head of the chain of call frames; main thread only.
extern StackTraceFrame* g_stackTraceHead;

// The link record. The counts and lists are the compiled code's; the runtime keeps the
// record from the first load to shutdown.
struct TLinkRecord
{
    const uint8_t* m_embeddedData;  // game data inside the program; null: the data file is read from disk
    size_t m_embeddedSize;
    int32_t m_globalNameCount;             // leading variable names registered as global names
    int32_t m_instanceNameCount;           // leading variable names registered as instance names, ids 0 up
    int32_t m_functionCount;               // entries of the compiled function table
    TCompiledRef** m_variableRefs;         // null-terminated
    TCompiledRef** m_builtinRefs;          // null-terminated
    const TCompiledFunction* m_functions;  // m_functionCount pairs, then a zero pair
    StackTraceFrame** m_frameHead;
};

// The program's table source registers its filler while static objects are made (each
// executable has at most one). Without one there is no link record and no compiled function.
using TLinkRecordFiller = void (*)(TLinkRecord* record);
void CompiledCode_SetFiller(TLinkRecordFiller filler);
// Fills the record through the registered filler; false (record cleared) when there is none.
bool CompiledCode_FillLinkRecord(TLinkRecord* record);

// The link record of this run, filled on first use; null when the program has no compiled code.
const TLinkRecord* CompiledCode_Link();

// The compiled function table as the runtime uses it (taken from the link record).
extern const TCompiledFunction* g_compiledFunctionTable;
extern int32_t g_compiledFunctionCount;

// The code index of a compiled function name, or -1.
int32_t CompiledCode_FindIndex(const char* name);
