#include "Files/Code/Code_VM.h"

#include "Files/Code/Code_VMFast.h"
#include "Files/Code/Code_VMOperand.h"
#include "Files/Code/Code_Value.h"
#include "Platform/MemoryManager.h"

#include <cstdio>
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

void VMBuffer::BuildHandlerTable()
{
    if (m_handlers) return;
    const int32_t size = m_size > 0 ? m_size : 0;
    int32_t count = 0;
    for (int32_t pc = 0; pc + 4 <= size; ++count) pc += VM_InstructionLength(VM_Load<uint32_t>(m_words + pc));
    m_handlers = static_cast<VMHandler*>(
        MemoryManager::Alloc(sizeof(VMHandler) * size_t(count + 1), "Files\\Code\\VMBuffer", __LINE__, true));
    m_offsetMap = static_cast<int32_t*>(MemoryManager::Alloc(sizeof(int32_t) * size_t(size / 4 + 1),
                                                             "Files\\Code\\VMBuffer", __LINE__, true));
    int32_t i = 0;
    for (int32_t pc = 0; pc + 4 <= size; ++i) {
        const uint32_t word = VM_Load<uint32_t>(m_words + pc);
        m_offsetMap[pc / 4] = i;
        m_handlers[i] = g_vmHandlerTable[VM_WordHandler(word)];
        // conv of an int32 to a value, typed: the fast form gives the same result.
        if (VM_WordHandler(word) == VM_OP_CONV && (word & 0x00FF0F00u) == 0x00520000u)
            m_handlers[i] = DoConvIntToValueFast;
        pc += VM_InstructionLength(word);
    }
    // Past the last instruction: where a handler that ends the code points the loop.
    m_offsetMap[size / 4] = count;
    m_handlers[count] = DoPopNull;
    m_fused = static_cast<int32_t*>(
        MemoryManager::Alloc(sizeof(int32_t) * size_t(count + 1), "Files\\Code\\VMBuffer", __LINE__, true));
    std::vector<VMFusedOp> ops;
    i = 0;
    for (int32_t pc = 0; pc + 4 <= size; ++i) {
        VMFusedOp op{};
        if (VM_DecodeFused(m_words, size, pc, m_offsetMap, op)) {
            op.endNext += i;
            ops.push_back(op);
            m_fused[i] = int32_t(ops.size());
        }
        pc += VM_InstructionLength(VM_Load<uint32_t>(m_words + pc));
    }
    // Where a run of them goes next: a branch target inside an instruction starts none.
    for (VMFusedOp& op : ops) {
        op.endOp = m_fused[op.endNext];
        const bool branch = op.form == VM_FUSED_BRANCH || op.form == VM_FUSED_TOP_BRANCH;
        const int32_t taken = branch ? m_fused[op.takenNext] : 0;
        op.takenOp = taken && ops[size_t(taken - 1)].pc == op.takenPc ? taken : 0;
    }
    if (!ops.empty()) {
        m_fusedOps = static_cast<VMFusedOp*>(
            MemoryManager::Alloc(sizeof(VMFusedOp) * ops.size(), "Files\\Code\\VMBuffer", __LINE__, false));
        std::memcpy(static_cast<void*>(m_fusedOps), ops.data(), sizeof(VMFusedOp) * ops.size());
    }
}

namespace {
// set.<cmp> then bt/bf, the branch one word long: a compare that only feeds a jump.
bool VMBuffer_IsCompareBranch(int op, int mode, int tail, uint32_t branchWord)
{
    return op == VM_OP_SET && mode >= 1 && mode <= 6 && (tail == VM_OP_BT || tail == VM_OP_BF) &&
           VM_InstructionLength(branchWord) == 4;
}

// The fused compare's jump, as the branch at branchPc makes it: a target outside the code ends it.
void VMBuffer_SetBranch(VMFusedOp& s, int mode, int tail, uint32_t branchWord, int32_t branchPc, int32_t size,
                        const int32_t* offsetMap)
{
    s.op = uint8_t(mode);
    s.jumpOn = tail == VM_OP_BT;
    const int64_t target = int64_t(branchPc) + 4 * int64_t(VM_WordBranchOffset(branchWord));
    s.takenPc = target < 0 || target >= size ? size : int32_t(target);
    s.takenNext = offsetMap[s.takenPc / 4];
}

// A sequence of n instructions decoded: its last one, where it ends, and the next one's index.
bool VMBuffer_Decoded(VMFusedOp& s, const int32_t* at, int n, VMFusedOp& out)
{
    s.tail = at[n - 1];
    s.endPc = at[n];
    s.endNext = n;
    out = s;
    return true;
}
}  // namespace

bool VM_DecodeFused(const uint8_t* code, int32_t size, int32_t pc, const int32_t* offsetMap, VMFusedOp& out)
{
    // The sequence lies wholly inside the code: each instruction ends by the code's end.
    uint32_t w[4] = {};
    int32_t at[5] = {pc, 0, 0, 0, 0};
    int count = 0;
    while (count < 4 && at[count] + 4 <= size) {
        w[count] = VM_Load<uint32_t>(code + at[count]);
        const int32_t end = at[count] + VM_InstructionLength(w[count]);
        if (end > size) break;
        at[++count] = end;
    }
    if (count < 2 || !(w[0] & kVMOperandFollows)) return false;
    VMFusedOp s{};
    s.pc = pc;
    // push.d C and an operator of two doubles (no operand): on the double below C; push.i C and
    // one of two int32s on the int32 below it.
    const int top = VM_WordHandler(w[0]) == VM_OP_PUSH ? VM_WordType1(w[0]) : -1;
    if ((top == VM_TYPE_DOUBLE || top == VM_TYPE_INT) && ((w[1] >> 16) & 0xFF) == uint32_t(top * 0x11) &&
        VM_InstructionLength(w[1]) == 4) {
        const int op = VM_WordHandler(w[1]), mode = VM_WordMode(w[1]);
        s.second = top == VM_TYPE_INT ? VM_FUSED_INT : VM_FUSED_DOUBLE;
        s.constant = top == VM_TYPE_INT ? VM_Load<int32_t>(code + pc + 4) : VM_Load<double>(code + pc + 4);
        s.op = uint8_t(op);
        if ((op == VM_OP_ADD || op == VM_OP_SUB || op == VM_OP_MUL) && mode == 0) {
            s.form = VM_FUSED_TOP;
            return VMBuffer_Decoded(s, at, 2, out);
        }
        const int tail = count >= 3 ? VM_WordHandler(w[2]) : -1;
        if (!VMBuffer_IsCompareBranch(op, mode, tail, w[2])) return false;
        s.form = VM_FUSED_TOP_BRANCH;
        VMBuffer_SetBranch(s, mode, tail, w[2], at[2], size, offsetMap);
        return VMBuffer_Decoded(s, at, 3, out);
    }
    if (count < 3) return false;
    const uint32_t bits = VM_Load<uint32_t>(code + pc + 4);
    const int32_t id = int32_t(bits & kVMRefIdMask);
    if (VM_WordHandler(w[0]) == VM_OP_PUSHLOCAL) {
        if (id < kVariableUserBase) return false;
        s.first = VM_FUSED_FROM_LOCAL;
        s.x = uint32_t(id - kVariableUserBase);
    } else if (VM_WordHandler(w[0]) == VM_OP_PUSH && VM_WordType1(w[0]) == VM_TYPE_VARIABLE &&
               VM_RefIsPlainNamed(bits)) {
        const int32_t scope = VM_WordImmediate(w[0]);
        if (scope == -7 && id >= kVariableUserBase) {
            s.first = VM_FUSED_FROM_VARIABLE;
            s.x = uint32_t(id - kVariableUserBase);
        } else if (scope == -13 && (id & 0xFF00) == 0) {
            s.first = VM_FUSED_FROM_ARGUMENT;
            s.x = uint32_t(id & 0xFF);
        } else {
            return false;
        }
    } else {
        return false;
    }
    const int t = VM_WordType1(w[1]);
    const bool operand = (w[1] & kVMOperandFollows) != 0;
    const uint8_t* second = code + at[1] + 4;
    if (VM_WordHandler(w[1]) == VM_OP_PUSHLOCAL && operand) {
        const int32_t yid = int32_t(VM_Load<uint32_t>(second) & kVMRefIdMask);
        if (yid < kVariableUserBase) return false;
        s.second = VM_FUSED_LOCAL;
        s.y = uint32_t(yid - kVariableUserBase);
    } else if (VM_WordHandler(w[1]) == VM_OP_PUSHI ||
               (VM_WordHandler(w[1]) == VM_OP_PUSH && t == VM_TYPE_IMMEDIATE)) {
        s.second = VM_FUSED_IMMEDIATE;
        s.constant = VM_WordImmediate(w[1]);
    } else if (VM_WordHandler(w[1]) == VM_OP_PUSH && t == VM_TYPE_DOUBLE && operand) {
        s.second = VM_FUSED_DOUBLE;
        s.constant = VM_Load<double>(second);
    } else if (VM_WordHandler(w[1]) == VM_OP_PUSH && t == VM_TYPE_INT && operand) {
        s.second = VM_FUSED_INT;
        s.constant = VM_Load<int32_t>(second);
    } else {
        return false;
    }
    // The operator's R is what the second push made, its L the first's value; no operand.
    const uint32_t types = s.second == VM_FUSED_DOUBLE ? 0x50u : s.second == VM_FUSED_LOCAL ? 0x55u : 0x52u;
    if (((w[2] >> 16) & 0xFF) != types || VM_InstructionLength(w[2]) != 4) return false;
    const int op = VM_WordHandler(w[2]), mode = VM_WordMode(w[2]);
    const bool arithmetic = (op == VM_OP_ADD || op == VM_OP_SUB || op == VM_OP_MUL) && mode == 0;
    const int tail = count == 4 ? VM_WordHandler(w[3]) : -1;
    const uint32_t zbits = count == 4 && (w[3] & kVMOperandFollows) ? VM_Load<uint32_t>(code + at[3] + 4) : 0;
    s.op = uint8_t(op);
    if (arithmetic && tail == VM_OP_POP && ((w[3] >> 16) & 0xFF) == 0x55 && (w[3] & kVMOperandFollows) &&
        VM_WordImmediate(w[3]) == -7 && VM_RefIsPlainNamed(zbits) &&
        int32_t(zbits & kVMRefIdMask) >= kVariableUserBase) {
        s.form = VM_FUSED_STORE;
        s.z = uint32_t(int32_t(zbits & kVMRefIdMask) - kVariableUserBase);
    } else if (VMBuffer_IsCompareBranch(op, mode, tail, w[3])) {
        s.form = VM_FUSED_BRANCH;
        VMBuffer_SetBranch(s, mode, tail, w[3], at[3], size, offsetMap);
    } else if (arithmetic) {
        s.form = VM_FUSED_PUSH;
        return VMBuffer_Decoded(s, at, 3, out);
    } else {
        return false;
    }
    return VMBuffer_Decoded(s, at, 4, out);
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
