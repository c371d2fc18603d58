/*
 * Connects the runtime to the compiled functions. It fetches the link record through a registered
 * filler, publishes that record's function table in two globals, and runs scripts and extension
 * functions by number. It also holds the head of the linked chain of call frames and renders that
 * chain as text or as a script array. The filler must be registered before the first
 * CompiledCode_Link, because filling is tried a single time. Until then the table is null and its
 * count 0, so a search by name finds nothing.
 */
#include "Files/Code/Code_Call.h"

#include "Files/Code/Code_GC.h"
#include "Files/Code/Code_Value.h"
#include "Files/Extension/Extension_Main.h"
#include "Files/Script/Script_Class.h"
#include "Files/Script/Script_Main.h"
#include "Platform/MemoryManager.h"

#include <cstdio>
#include <cstring>

// The frames live on their callers' stacks, so nothing here allocates or frees them.
StackTraceFrame* g_stackTraceHead = nullptr;
const TCompiledFunction* g_compiledFunctionTable = nullptr;
int32_t g_compiledFunctionCount = 0;

namespace {
TLinkRecordFiller CodeCall_filler = nullptr;
TLinkRecord CodeCall_record{};
// Set before the fill is tried, so a first call without a filler also uses up the attempt.
bool CodeCall_linked = false;
}  // namespace

void StackTraceFrame::Pop(StackTraceFrame* frame)
{
    // Does not check that the frame is the head: with C in front of B in front of A, popping B
    // leaves A as the head and drops C too.
    g_stackTraceHead = frame->m_previous;
}

void CompiledCode_SetFiller(TLinkRecordFiller filler)
{
    CodeCall_filler = filler;
}

bool CompiledCode_FillLinkRecord(TLinkRecord* record)
{
    *record = TLinkRecord{};
    if (!CodeCall_filler) return false;
    // The filler starts from a zeroed record, so a field it does not set reads as null or 0.
    CodeCall_filler(record);
    return true;
}

const TLinkRecord* CompiledCode_Link()
{
    if (!CodeCall_linked) {
        CodeCall_linked = true;
        if (CompiledCode_FillLinkRecord(&CodeCall_record)) {
            g_compiledFunctionTable = CodeCall_record.m_functions;
            // A null table forces the count to 0, which lets Script_CallByIndex test the index
            // against the count alone.
            g_compiledFunctionCount = CodeCall_record.m_functions ? CodeCall_record.m_functionCount : 0;
        }
    }
    return CodeCall_filler ? &CodeCall_record : nullptr;
}

int32_t CompiledCode_FindIndex(const char* name)
{
    if (!name || !g_compiledFunctionTable) return -1;
    // The search runs from the front, so the first of two equal names wins. The comparison
    // respects case.
    for (int32_t i = 0; i < g_compiledFunctionCount; ++i) {
        const char* entry = g_compiledFunctionTable[i].m_name;
        if (entry && std::strcmp(entry, name) == 0) return i;
    }
    return -1;
}

RValue* Script_CallByIndex(CInstance* self, CInstance* other, RValue* result, int argc, int32_t index,
                           RValue** args)
{
    // The flags word is left as it was.
    result->m_i64 = 0;
    result->m_real = 0;
    result->m_kind = VALUE_REAL;
    const CScript* script = Script_Data(index);
    // A negative code index means there is nothing to run. Ruling it out here also leaves just the
    // upper bound to check for the table lookup below.
    if (!script || script->CodeIndex() < 0) return result;
    const TCompiledFunction* entry = script->CompiledEntry();
    // The script's own entry comes first; the shared table is used when the script has none.
    if (!entry && script->CodeIndex() < g_compiledFunctionCount)
        entry = &g_compiledFunctionTable[script->CodeIndex()];
    // An entry with a null function is passed over, and the caller gets the 0 set above.
    if (entry && entry->m_function) entry->m_function(self, other, result, argc, args);
    return result;
}

RValue* VM_CallExtensionFunction(CInstance*, CInstance*, RValue* result, int argc, int32_t id, RValue** args)
{
    // An id of the base plus 3 gives function 3; an id just below the base gives -1 and is refused
    // by the next test.
    const int function = id - kExtensionFunctionIdBase;
    // Mended: an id outside the extension table calls nothing instead of reading past it.
    if (function < 0 || function >= Extension_FunctionCount() || argc < 0) return result;
    // One slot is requested even for argc 0, so the size is not zero.
    RValue* copies = static_cast<RValue*>(MemoryManager::Alloc(sizeof(RValue) * size_t(argc > 0 ? argc : 1),
                                                               "Files/Code/Code_Call", __LINE__, true));
    ZVObjectBase* container = ContextStack_Top();
    for (int i = 0; i < argc; ++i) {
        RValue::InitCopy(&copies[i], args[i]);
        // Object copies are reported to the collector against the container on top of the context
        // stack; other kinds and null objects need no report.
        if (copies[i].Kind() == VALUE_OBJECT && copies[i].m_obj) GC_WriteBarrier(container, copies[i].m_obj);
    }
    switch (Extension_FunctionKind(function)) {
        case 0:
            Extension_CallExternal(function, argc, copies, result);
            break;
        case 2:
            Extension_CallScript(function, argc, copies, result);
            break;
        // For other kinds no call is made, and the result keeps what the caller had in it.
        default:
            break;
    }
    // The values are released before the block that holds them. The callee must not keep pointers
    // into this array after it returns.
    for (int i = 0; i < argc; ++i) RValue_Free(&copies[i]);
    MemoryManager::Free(copies);
    return result;
}

int StackTrace_Depth()
{
    int n = 0;
    for (const StackTraceFrame* f = g_stackTraceHead; f; f = f->m_previous) ++n;
    return n;
}

std::string StackTrace_Text()
{
    std::string text;
    // A frame whose text is too long for the buffer is cut by snprintf, which still writes the
    // closing zero.
    char line[1024];
    for (const StackTraceFrame* f = g_stackTraceHead; f; f = f->m_previous) {
        const char* name = f->m_name ? f->m_name : "";
        if (f->m_line < 0)
            std::snprintf(line, sizeof line, "called from - %s\n", name);
        else
            std::snprintf(line, sizeof line, "called from - %s (line %d)\n", name, f->m_line);
        text += line;
    }
    return text;
}

void StackTrace_ToArray(RValue* result)
{
    // Counted up front because the count is also the last index: three frames put the texts at 0
    // to 2 and the real 0 at 3.
    const int count = StackTrace_Depth();
    RValue_SetUndefined(result);
    RValue zero;
    zero.m_i64 = 0;
    zero.m_real = 0;
    zero.m_flags = 0;
    zero.m_kind = VALUE_REAL;
    // The last element is written first, so the row is sized once.
    Variable_AssignWithIndex(result, &zero, count);
    int k = 0;
    char text[1024];
    for (const StackTraceFrame* f = g_stackTraceHead; f; f = f->m_previous, ++k) {
        const char* name = f->m_name ? f->m_name : "";
        if (f->m_line < 0)
            std::snprintf(text, sizeof text, "%s", name);
        else
            std::snprintf(text, sizeof text, "%s:%d", name, f->m_line + 1);
        RValue item;
        item.m_flags = 0;
        RValue_CreateString(&item, text);
        Variable_AssignWithIndex(result, &item, k);
        RValue_Free(&item);
    }
}

void F_debug_get_callstack(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    StackTrace_ToArray(&result);
}

void VM_ClearCallFrames()
{
    // Just the head is reset. A CStackFrameScope still alive at this point would put its own
    // previous frame back as the head when it ends, so call this while no compiled function is
    // running.
    g_stackTraceHead = nullptr;
}
