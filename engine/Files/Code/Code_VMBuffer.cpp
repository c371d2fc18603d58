#include "Files/Code/Code_VM.h"

#include "Files/Code/Code_VMDecode.h"
#include "Files/Code/Code_VMFast.h"
#include "Files/Code/Code_VMOperand.h"
#include "Files/Code/Code_Value.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cstddef>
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

namespace {
// What the code check knows of one stack item: its size in bytes as the instruction that pushed
// it left it, or 0 for a result whose size depends on the operands met when it runs.
constexpr uint8_t kVMShape_AnySize = 0;
// The most items the check follows on top of the stack; those below are forgotten.
constexpr size_t kVMShape_MostItems = 1024;
// What the check may spend, in instruction visits and items copied: 64 visits per instruction
// of the code and a million items. Past that it gives up and finds nothing (the checks made as
// the code runs still hold).
constexpr int64_t kVMShape_VisitsPerInstruction = 64;
constexpr int64_t kVMShape_ItemsCopied = 1 << 20;

// The stack before an instruction as every way into it leaves it: the items on top (the newest
// last), and whether they are the whole stack of the call (none below them).
struct TVMStackShape
{
    std::vector<uint8_t> items;
    bool whole = false;
    bool reached = false;

    void Forget()
    {
        items.clear();
        whole = false;
    }
    void Push(uint8_t size)
    {
        if (items.size() >= kVMShape_MostItems) {
            items.erase(items.begin());
            whole = false;
        }
        items.push_back(size);
    }
    // Takes one item of bytes bytes off the top: false when the stack holds none, or holds one
    // of another size there (whose bytes the instruction would read as something else).
    bool Take(int bytes)
    {
        if (bytes == 0) return true;
        if (items.empty()) return !whole;
        const uint8_t item = items.back();
        items.pop_back();
        return item == kVMShape_AnySize || item == bytes;
    }
    // Joins the shape another way in leaves: what both agree on. True when this one changed.
    bool Join(const TVMStackShape& other)
    {
        if (!reached) {
            items = other.items;
            whole = other.whole;
            reached = true;
            return true;
        }
        size_t common = 0;
        const size_t n = std::min(items.size(), other.items.size());
        while (common < n && items[items.size() - 1 - common] == other.items[other.items.size() - 1 - common])
            ++common;
        const bool stillWhole =
            whole && other.whole && common == items.size() && common == other.items.size();
        if (common == items.size() && stillWhole == whole) return false;
        items.erase(items.begin(), items.end() - std::ptrdiff_t(common));
        whole = stillWhole;
        return true;
    }
};

// The bytes an instruction takes off the stack for an item of a declared type.
int VMShape_TakenBytes(int type)
{
    constexpr uint8_t kBytes[16] = {8, 4, 4, 8, 4, 16, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    return kBytes[type & 15];
}

// The bytes a pop takes for the value it stores, by its type (0: a type it stops on).
int VMShape_StoredBytes(int type)
{
    return type <= VM_TYPE_STRING ? VMShape_TakenBytes(type) : 0;
}

// Takes the items of the variable reference of a read or a write: the index, the scope, then
// the container and key of scopes -9 and -10. 1 when taken, 0 when the stack does not hold
// them, -1 when what follows depends on a scope taken from the stack.
int VMShape_TakeRef(uint32_t word, const uint8_t* operand, TVMStackShape& s)
{
    const int32_t scope = VM_WordImmediate(word);
    if (word & kVMOperandFollows) {
        const uint32_t bits = VM_Load<uint32_t>(operand);
        if (!(bits & kVMRefNoIndex) && !s.Take(4)) return 0;
        if (!(bits & kVMRefScopeImmediate)) return s.Take(4) ? -1 : 0;
        // An instance's scope is never one with a container.
        if (bits & kVMRefScopeIsInstance) return 1;
    }
    if ((scope == -9 || scope == -10) && !s.Take(16)) return 0;
    if (scope == -10 && !s.Take(16)) return 0;
    return 1;
}

// Runs the instruction (its word and operand) over the shape; false when it takes more than
// the stack holds. The instructions whose effect on the stack depends on more than their code
// (variable reads and writes through popped scopes, dup, with-blocks, calls of a value) leave a
// shape that knows nothing below what follows them.
bool VMShape_Step(uint32_t word, const uint8_t* operand, TVMStackShape& s)
{
    const int t1 = VM_WordType1(word), t2 = VM_WordType2(word);
    switch (VM_WordHandler(word)) {
        case VM_OP_PUSH:
            if (t1 == VM_TYPE_VARIABLE) {
                const int taken = VMShape_TakeRef(word, operand, s);
                if (taken == 0) return false;
                if (taken < 0) s.Forget();
                s.Push(16);
            } else if (t1 == VM_TYPE_DOUBLE || t1 == VM_TYPE_LONG)
                s.Push(8);
            else if (t1 <= VM_TYPE_DEBUG_STRING || t1 == VM_TYPE_IMMEDIATE)
                s.Push(4);
            return true;
        case VM_OP_PUSHLOCAL:
        case VM_OP_PUSHGLOBAL:
        case VM_OP_PUSHBUILTIN:
            s.Push(16);
            return true;
        case VM_OP_PUSHI:
            s.Push(4);
            return true;
        case VM_OP_POP: {
            // A value stored (the reference's items first, or after it with an int32 first
            // type), a variable deleted, or a rotation.
            const int value = VMShape_StoredBytes(t2);
            if (t1 == VM_TYPE_INT && value > 0 && !s.Take(value)) return false;
            if (t1 != VM_TYPE_INT && t1 != VM_TYPE_VARIABLE) {
                s.Forget();
                return true;
            }
            const int taken = VMShape_TakeRef(word, operand, s);
            if (taken == 0) return false;
            if (taken < 0 || value == 0) {
                s.Forget();
                return true;
            }
            return t1 == VM_TYPE_INT || s.Take(value);
        }
        case VM_OP_CONV:
        case 17:  // neg
        case 18:  // not
            if (!s.Take(VMShape_TakenBytes(t1))) return false;
            s.Push(kVMShape_AnySize);
            return true;
        case VM_OP_MUL:
        case 9:
        case 10:
        case 11:
        case VM_OP_ADD:
        case VM_OP_SUB:
        case 14:
        case 15:
        case 16:
        case 19:
        case 20:
        case VM_OP_SET:
            if (!s.Take(VMShape_TakenBytes(t1)) || !s.Take(VMShape_TakenBytes(t2))) return false;
            s.Push(kVMShape_AnySize);
            return true;
        case VM_OP_B:
            return true;
        case VM_OP_BT:
        case VM_OP_BF:
            return s.Take(4);
        case VM_OP_CALL:
            if (t1 != VM_TYPE_INT) {
                s.Forget();
                return true;
            }
            for (uint32_t i = 0, n = word & 0xFFFF; i < n; ++i)
                if (!s.Take(16)) return false;
            s.Push(16);
            return true;
        case VM_OP_POPZ:
            return s.Take(VMShape_TakenBytes(t1));
        default:
            s.Forget();
            return true;
    }
}
}  // namespace

std::vector<uint8_t> VM_FindStackFaults(const uint8_t* code, int32_t size, int32_t count,
                                        const int32_t* offsetMap, const uint8_t* starts, int32_t start)
{
    std::vector<uint8_t> faults(size_t(count > 0 ? count : 0), 0);
    if (count <= 0 || start < 0 || start >= size || !starts[start / 4]) return faults;
    std::vector<int32_t> pcs(static_cast<size_t>(count));
    for (int32_t pc = 0, i = 0; pc + 4 <= size && i < count; ++i) {
        pcs[size_t(i)] = pc;
        pc += VM_InstructionLength(VM_Load<uint32_t>(code + pc));
    }
    std::vector<TVMStackShape> shapes(static_cast<size_t>(count));
    std::vector<int32_t> work;
    std::vector<uint8_t> queued(size_t(count), 0);
    auto reach = [&](int32_t pc, const TVMStackShape& from) {
        // A way out of the code, or into the middle of an instruction, ends what the check follows.
        if (pc < 0 || pc >= size || !starts[pc / 4]) return;
        const int32_t i = offsetMap[pc / 4];
        if (shapes[size_t(i)].Join(from) && !queued[size_t(i)]) {
            queued[size_t(i)] = 1;
            work.push_back(i);
        }
    };
    TVMStackShape entry;
    entry.whole = true;
    reach(start, entry);
    TVMStackShape s;
    int64_t budget = kVMShape_VisitsPerInstruction * int64_t(count) + kVMShape_ItemsCopied;
    while (!work.empty()) {
        const int32_t i = work.back();
        budget -= 1 + int64_t(shapes[size_t(i)].items.size());
        if (budget < 0) return std::vector<uint8_t>(size_t(count), 0);
        work.pop_back();
        queued[size_t(i)] = 0;
        const int32_t pc = pcs[size_t(i)];
        const uint32_t word = VM_Load<uint32_t>(code + pc);
        const int32_t end = pc + VM_InstructionLength(word);
        if (end > size) continue;
        s.items = shapes[size_t(i)].items;
        s.whole = shapes[size_t(i)].whole;
        if (!VMShape_Step(word, code + pc + 4, s)) continue;
        const int op = VM_WordHandler(word);
        if (op == VM_OP_RET || op == VM_OP_EXIT) continue;
        const bool exitForm = op == VM_OP_POPENV && ((word >> 16) & 0xFF) == 0xF0;
        if (op == VM_OP_B || op == VM_OP_BT || op == VM_OP_BF ||
            ((op == VM_OP_PUSHENV || op == VM_OP_POPENV) && !exitForm))
            reach(pc + 4 * VM_WordBranchOffset(word), s);
        if (op != VM_OP_B) reach(end, s);
    }
    // The faults as the shapes finally stand (a shape only loses what it knows as ways join).
    for (int32_t i = 0; i < count; ++i) {
        if (!shapes[size_t(i)].reached) continue;
        const int32_t pc = pcs[size_t(i)];
        const uint32_t word = VM_Load<uint32_t>(code + pc);
        if (pc + VM_InstructionLength(word) > size) continue;
        s.items = shapes[size_t(i)].items;
        s.whole = shapes[size_t(i)].whole;
        faults[size_t(i)] = VMShape_Step(word, code + pc + 4, s) ? 0 : 1;
    }
    return faults;
}

void VM_StackUnderflow(VMFrame* f, int32_t pc)
{
    VM_Error(f, "Execution Error - stack underflow in %s at %d", f->m_codeName ? f->m_codeName : "<unknown>",
             pc);
}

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
    // Code that would take more off the stack than it holds stops at that instruction instead.
    const std::vector<uint8_t> faults =
        VM_FindStackFaults(words, size, count, m_offsetMap, starts.data(), m_start);
    void* block =
        MemoryManager::Alloc(size_t(VM_DecodedBytes(count)), "Files\\Code\\VMBuffer", __LINE__, false);
    m_decoded = VM_DecodeOps(words, size, count, m_offsetMap, starts.data(), block, faults.data());
    m_startIndex = m_start >= 0 && m_start < size ? m_offsetMap[m_start / 4] : -1;
    m_startOp = m_startIndex >= 0 ? m_decoded.ops + m_startIndex : nullptr;
}

namespace {
// The operand bytes an instruction's handler reads whatever its flag says: a constant's value
// or a string's index (the bytes its type has with the flag), the variable of a local, global
// or built-in push, a script call's id.
int VMBuffer_OperandRead(uint32_t word)
{
    switch (VM_WordHandler(word)) {
        case VM_OP_PUSH:
            return VM_WordType1(word) <= VM_TYPE_STRING && VM_WordType1(word) != VM_TYPE_VARIABLE
                       ? VM_OperandBytes(word | kVMOperandFollows)
                       : 0;
        case VM_OP_PUSHLOCAL:
        case VM_OP_PUSHGLOBAL:
        case VM_OP_PUSHBUILTIN:
            return 4;
        case VM_OP_CALL:
            return VM_WordType1(word) == VM_TYPE_INT ? 4 : 0;
        default:
            return 0;
    }
}
}  // namespace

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
        if (VM_OperandBytes(word) < VMBuffer_OperandRead(word)) {
            why = VMBuffer_At(pc, "the instruction lacks the operand it reads");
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
