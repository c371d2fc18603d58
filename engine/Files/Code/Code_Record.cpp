/*
 * Keeps the table of code entries and runs them. Code_Add builds an entry, which binds itself to a
 * compiled function or to bytecode depending on g_codeIsCompiled. The table owns the entries;
 * g_codeList only links those with an index of 0 or more. Code_Execute tries the compiled function
 * first, then bytecode or the stored constant, by kind.
 */
#include "Files/Code/Code_Record.h"

#include "Files/Code/Code_Compiled.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Load.h"
#include "Files/Debug/Debug_Info.h"
#include "Files/Debug/Profiler.h"
#include "Main/Quillborn_Settings.h"
#include "Platform/MemoryManager.h"

#include <cstring>
#include <memory>
#include <vector>

CCode* g_codeList = nullptr;
int32_t g_codeListCount = 0;

namespace {
std::vector<std::unique_ptr<CCode>>& CodeRecord_Table()
{
    static std::vector<std::unique_ptr<CCode>> table;
    return table;
}
}  // namespace

// Without copy the words stay the caller's and must outlive the buffer; with copy the destructor
// frees the duplicate.
VMBuffer::VMBuffer(const uint8_t* words, int32_t size, bool copy)
    : m_size(size), m_words(words), m_owned(copy)
{
    if (copy && size > 0) {
        uint8_t* own = static_cast<uint8_t*>(
            MemoryManager::Alloc(size_t(size), "Files/Code/Code_Record", __LINE__, false));
        std::memcpy(own, words, size_t(size));
        m_words = own;
    }
}

VMBuffer::~VMBuffer()
{
    if (m_owned) MemoryManager::Free(const_cast<uint8_t*>(m_words));
    MemoryManager::Free(m_handlers);
    MemoryManager::Free(m_offsetMap);
    MemoryManager::Free(m_decoded.ops);
}

CCode::CCode(int32_t index, int flag)
    : m_kind(flag == 1 ? CODE_KIND_CODE_FLAGGED : CODE_KIND_CODE), m_index(index)
{
    RValue_InitUnset(&m_constant);
    m_constant.m_i64 = 0;
    m_constant.m_flags = 0;
    m_constant.m_kind = VALUE_REAL;
    if (g_codeIsCompiled) {
        if (index >= 0 && index < g_compiledFunctionCount) {
            m_compiled = &g_compiledFunctionTable[index];
            m_name = m_compiled->m_name;
        }
    } else {
        TCodeEntry entry;
        if (Code_GetChunkEntry(index, entry)) {
            m_name = entry.name;
            m_bytecode = new VMBuffer(entry.bytecode, int32_t(entry.length), false);
            // The low 31 bits are the start offset; m_recordWord keeps the whole word, top bit
            // included.
            m_bytecode->m_start = int32_t(entry.parentOffset & 0x7FFFFFFF);
            m_recordWord = entry.parentOffset;
            m_localsCount = entry.localsCount;
            // An argument word of 0x6002 gives 2 arguments and flags 3.
            m_argumentCount = uint16_t(entry.argumentWord & 0x1FFF);
            m_argumentFlags = uint8_t(entry.argumentWord >> 13);
            // The debug file's line table and source text of the entry, when there is one.
            m_lines = DebugInfo_LineTable(index);
            if (const char* text = DebugInfo_SourceText(index)) m_text = text;
        }
    }
    if (index >= 0) {
        // New entries go in at the head, so the list runs from newest to oldest.
        m_next = g_codeList;
        if (g_codeList) g_codeList->m_prev = this;
        g_codeList = this;
        ++g_codeListCount;
    }
}

CCode::~CCode()
{
    RValue_Free(&m_constant);
    delete m_bytecode;
    // Unlinked in one step: a game's thousands of code records must not each walk the list.
    if (m_index >= 0 && !m_detached && (m_prev || g_codeList == this)) {
        (m_prev ? m_prev->m_next : g_codeList) = m_next;
        // With a list of C, B, A, deleting B makes C point to A and A back to C. Deleting the head
        // C instead moves g_codeList to B, whose m_prev becomes null.
        if (m_next) m_next->m_prev = m_prev;
        --g_codeListCount;
    }
}

int32_t Code_Add(int32_t index, int flag)
{
    auto& table = CodeRecord_Table();
    const bool anyCode = g_codeIsCompiled || g_codeChunkCount > 0;
    // A null entry still takes a slot: adding 7 and then -1 to an empty table returns 0 and 1. The
    // result is a table position, not the entry's own index.
    table.push_back(index == -1 || !anyCode ? nullptr : std::make_unique<CCode>(index, flag));
    return int32_t(table.size() - 1);
}

CCode* Code_GetByIndex(int32_t index)
{
    auto& table = CodeRecord_Table();
    return index >= 0 && size_t(index) < table.size() ? table[size_t(index)].get() : nullptr;
}

int32_t Code_TableCount()
{
    return int32_t(CodeRecord_Table().size());
}
// Destroys the entries, each of which unlinks itself, so pointers obtained from Code_GetByIndex
// must not be used afterwards.
void Code_FreeTable()
{
    CodeRecord_Table().clear();
}

namespace {
[[gnu::always_inline]] inline bool CodeRecord_Execute(CCode* code, CInstance* self, CInstance* other,
                                                      RValue* result, int argc)
{
    if (!g_runnerSettings.newExecution || !code) return true;
    if (Code_RunCompiled(code, self, other, result)) return true;
    g_errorSilenced = false;
    if (code->m_kind == CODE_KIND_CODE || code->m_kind == CODE_KIND_CODE_FLAGGED) {
        if (code->m_bytecode && code->m_bytecode->m_size > 0) {
            // Read once, so that LeaveSection matches EnterSection even if the flag changes while
            // the code runs.
            const bool profiled = g_profilerActive;
            if (profiled) Profiler::EnterSection(1, code->m_index);
            VM_ExecuteCode(code, self, other, result, argc);
            if (profiled) Profiler::LeaveSection();
        }
    } else if (code->m_kind == CODE_KIND_CONSTANT && result) {
        // A constant runs no code; without a result to receive it, the call has no effect on the
        // caller's values.
        RValue::Assign(result, &code->m_constant);
    }
    return true;
}
}  // namespace

bool Code_Execute(CCode* code, CInstance* self, CInstance* other, RValue* result, int argc)
{
    return CodeRecord_Execute(code, self, other, result, argc);
}

bool Code_ExecuteWithResult(CCode* code, CInstance* self, CInstance* other, RValue* result, int argc)
{
    return Code_Execute(code, self, other, result, argc);
}

void Code_Shutdown() {}
