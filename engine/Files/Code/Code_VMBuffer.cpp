#include "Files/Code/Code_VM.h"

#include "Files/Code/Code_VMDecode.h"
#include "Files/Code/Code_VMFast.h"
#include "Files/Code/Code_VMOperand.h"
#include "Files/Code/Code_Value.h"
#include "Platform/MemoryManager.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {
// Handles of the stack's string items: slot 0 stays the null string.
struct TVMBuffer_Strings
{
    std::vector<RefString*> records{nullptr};
    std::vector<uint32_t> free;
    int32_t inUse = 0;
};
TVMBuffer_Strings& VMBuffer_Strings()
{
    static TVMBuffer_Strings table;
    return table;
}

std::string VMBuffer_At(uint32_t offset, const char* what)
{
    char text[160];
    std::snprintf(text, sizeof text, "offset %u: %s", offset, what);
    return text;
}
}  // namespace

VMHandler g_vmHandlerTable[32] = {
    DoPush,        DoPushLocal, DoPushGlobal, DoPushBuiltin, DoPushI, DoPop,  DoDup,     DoConv,
    DoMul,         DoDiv,       DoRem,        DoMod,         DoAdd,   DoSub,  DoAnd,     DoOr,
    DoXor,         DoNeg,       DoNot,        DoShl,         DoShr,   DoSet,  DoBranch,  DoBranchTrue,
    DoBranchFalse, DoCall,      DoPushEnv,    DoPopEnv,      DoRet,   DoExit, DoPopNull, DoPopNull,
};

uint32_t VM_StringHandleNew(RefString* record)
{
    if (!record) return 0;
    TVMBuffer_Strings& t = VMBuffer_Strings();
    ++t.inUse;
    if (!t.free.empty()) {
        const uint32_t h = t.free.back();
        t.free.pop_back();
        t.records[h] = record;
        return h;
    }
    t.records.push_back(record);
    return uint32_t(t.records.size() - 1);
}

RefString* VM_StringHandleTake(uint32_t handle)
{
    TVMBuffer_Strings& t = VMBuffer_Strings();
    // A handle that names no string (a damaged stack) reads as the null string.
    if (handle == 0 || handle >= t.records.size() || !t.records[handle]) return nullptr;
    RefString* r = t.records[handle];
    t.records[handle] = nullptr;
    t.free.push_back(handle);
    --t.inUse;
    return r;
}

RefString* VM_StringHandlePeek(uint32_t handle)
{
    TVMBuffer_Strings& t = VMBuffer_Strings();
    return handle < t.records.size() ? t.records[handle] : nullptr;
}

int32_t VM_StringHandlesInUse()
{
    return VMBuffer_Strings().inUse;
}

namespace {
// The code's own words: while breakpoints are armed, the instructions they stand on are read
// from their records, since the break words written over them are no instructions of the code.
std::vector<uint8_t> VMBuffer_TrueWords(const uint8_t* words, int32_t size)
{
    std::vector<uint8_t> copy(words, words + size);
    for (int i = 0; i < kVMBreakpoints; ++i) {
        const TVMBreakpoint& bp = VM_Breakpoint(i);
        const auto* at = reinterpret_cast<const uint8_t*>(bp.m_address);
        if (at && at >= words && at + 4 <= words + size)
            std::memcpy(&copy[size_t(at - words)], &bp.m_savedWord, 4);
    }
    return copy;
}
}  // namespace

void VMBuffer::BuildHandlerTable()
{
    if (m_handlers) return;
    const int32_t size = m_size > 0 ? m_size : 0;
    // Mended: a table built while breakpoints were armed took the break words for the code's
    // instructions, so their lengths and handlers were wrong once the breakpoints were gone.
    std::vector<uint8_t> armed;
    const uint8_t* words = m_words;
    if (VM_BreakWordsInCode() && size > 0) {
        armed = VMBuffer_TrueWords(m_words, size);
        words = armed.data();
    }
    int32_t count = 0;
    for (int32_t pc = 0; pc + 4 <= size; ++count) pc += VM_InstructionLength(VM_Load<uint32_t>(words + pc));
    m_handlers = static_cast<VMHandler*>(
        MemoryManager::Alloc(sizeof(VMHandler) * size_t(count + 1), "Files\\Code\\VMBuffer", __LINE__, true));
    m_offsetMap = static_cast<int32_t*>(MemoryManager::Alloc(sizeof(int32_t) * size_t(size / 4 + 1),
                                                             "Files\\Code\\VMBuffer", __LINE__, true));
    std::vector<uint8_t> starts(size_t(size / 4 + 1), 0);
    int32_t i = 0;
    for (int32_t pc = 0; pc + 4 <= size; ++i) {
        const uint32_t word = VM_Load<uint32_t>(words + pc);
        m_offsetMap[pc / 4] = i;
        starts[size_t(pc / 4)] = 1;
        m_handlers[i] = g_vmHandlerTable[VM_WordHandler(word)];
        // conv of an int32 to a value, typed: the fast form gives the same result.
        if (VM_WordHandler(word) == VM_OP_CONV && (word & 0x00FF0F00u) == 0x00520000u)
            m_handlers[i] = DoConvIntToValueFast;
        pc += VM_InstructionLength(word);
    }
    // Past the last instruction: where a handler that ends the code points the loop.
    m_offsetMap[size / 4] = count;
    m_handlers[count] = DoPopNull;
    void* block =
        MemoryManager::Alloc(size_t(VM_DecodedBytes(count)), "Files\\Code\\VMBuffer", __LINE__, false);
    m_decoded = VM_DecodeOps(words, size, count, m_offsetMap, starts.data(), block);
    m_startIndex = m_start >= 0 && m_start < size ? m_offsetMap[m_start / 4] : -1;
    m_startOp = m_startIndex >= 0 ? m_decoded.ops + m_startIndex : nullptr;
}

bool VM_ValidateCode(const uint8_t* code, uint32_t size, uint32_t stringCount, std::string& why)
{
    if (size % 4) {
        why = VMBuffer_At(size, "the code size is not a whole number of words");
        return false;
    }
    std::vector<bool> starts(size / 4 + 1, false);
    std::vector<std::pair<uint32_t, int64_t>> targets;  // (instruction, target)
    uint32_t pc = 0;
    while (pc < size) {
        if (size - pc < 4) {
            why = VMBuffer_At(pc, "the instruction runs past the end of the entry");
            return false;
        }
        const uint32_t word = VM_Load<uint32_t>(code + pc);
        const uint32_t length = uint32_t(VM_InstructionLength(word));
        if (length > size - pc) {
            why = VMBuffer_At(pc, "the operand runs past the end of the entry");
            return false;
        }
        starts[pc / 4] = true;
        const int op = VM_WordHandler(word);
        const bool exitForm = op == VM_OP_POPENV && ((word >> 16) & 0xFF) == 0xF0;
        if ((op == VM_OP_B || op == VM_OP_BT || op == VM_OP_BF || op == VM_OP_PUSHENV ||
             op == VM_OP_POPENV) &&
            !exitForm)
            targets.emplace_back(pc, int64_t(pc) + 4 * int64_t(VM_WordBranchOffset(word)));
        if (op == VM_OP_PUSH && (word & kVMOperandFollows) && VM_WordType1(word) == VM_TYPE_STRING &&
            VM_Load<uint32_t>(code + pc + 4) >= stringCount) {
            why = VMBuffer_At(pc, "the string index lies outside the string table");
            return false;
        }
        if (op == VM_OP_POP && VM_WordType1(word) == VM_TYPE_IMMEDIATE) {
            // Rotation: the bytes moved lie above the top; the stack pointer moves by at most
            // one item's worth either way.
            const int n = 4 * int(int8_t(word & 0xFF)), m = 4 * int(int8_t((word >> 8) & 0xFF));
            if (n < 0 || m < -16 || m > 1020) {
                why = VMBuffer_At(pc, "the rotation counts are out of range");
                return false;
            }
        }
        pc += length;
    }
    starts[size / 4] = true;
    for (const auto& [at, target] : targets) {
        if (target < 0 || target > int64_t(size) || !starts[size_t(target / 4)]) {
            why = VMBuffer_At(at, "the branch target is not the start of an instruction");
            return false;
        }
    }
    return true;
}
