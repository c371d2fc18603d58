/*
 * Translates one buffer of bytecode into an array of fixed-size operations that the interpreter's
 * fast loop can run without reading the code words again. VM_DecodeOps walks the code once. For
 * each instruction it builds a single operation, then tries three sequence matchers that may
 * replace it with a fused one, keeping the single form in the second half of the array. Two later
 * passes over the finished operations join counting steps and small loops, so they depend on the
 * first walk being complete. Routines are bound last, because they depend on the final codes and
 * counts.
 */
#include "Files/Code/Code_VMDecode.h"

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_VM.h"
#include "Files/Code/Code_VMFast.h"
#include "Files/Code/Code_VMOperand.h"
#include "Files/Code/Code_Variable.h"

#include <cstring>

namespace {
constexpr int32_t kVMDecode_ScopeLocal = -7;
constexpr int32_t kVMDecode_ScopeArgument = -13;

// A read-only view of the buffer being decoded; it borrows its pointers and owns nothing.
// Positions named pc are byte offsets, while offsetMap and starts are indexed by code word, that
// is by byte offset divided by 4.
struct TVMDecode_Code
{
    const uint8_t* code;
    int32_t size;
    int32_t count;
    const int32_t* offsetMap;
    const uint8_t* starts;

    // Reads without a bounds check, so the caller must know that pc + 4 does not pass size.
    uint32_t Word(int32_t pc) const { return VM_Load<uint32_t>(code + pc); }
    // The operation index of a branch target inside the code; -1 outside it or off an
    // instruction's start (the handler then takes the branch and the word loop the code).
    int32_t Target(int32_t pc, uint32_t word) const
    {
        // The branch offset counts words from the branch's own start, not from the instruction
        // after it: a branch at byte 40 with offset -3 goes to byte 28, which is word 7. The sum
        // is made in 64 bits so that a large offset cannot wrap back into range.
        const int64_t target = int64_t(pc) + 4 * int64_t(VM_WordBranchOffset(word));
        // The range tests must come first, since they keep the index into starts inside the table.
        // A target equal to size also gives -1, as no instruction begins there.
        if (target < 0 || target >= size || !starts[target / 4]) return -1;
        return offsetMap[target / 4];
    }
};

// The typed pairs the operators run themselves, as their opcode's offset from the first.
int VMDecode_Pair(uint32_t word)
{
    // The low digit of this byte is the right operand's type and the high digit the left's, so
    // 0x52 is a variable on the left and an int32 on the right. The results must keep the order of
    // the pair list in the header, because the operation codes are computed from them.
    switch ((word >> 16) & 0xFF) {
        case 0x00:
            return 0;
        case 0x22:
            return 1;
        case 0x55:
            return 2;
        case 0x50:
            return 3;
        case 0x52:
            return 4;
        case 0x05:
            return 5;
        case 0x25:
            return 6;
        default:
            return -1;
    }
}

// add, sub and mul as 0, 1 and 2.
int VMDecode_Arithmetic(int handler)
{
    // Any handler other than add and sub gives 2, so callers first make sure that it is one of the
    // three.
    return handler == VM_OP_ADD ? 0 : handler == VM_OP_SUB ? 1 : 2;
}

// The slot of a user variable id, or -1 below the user ids.
int32_t VMDecode_Slot(int32_t id)
{
    return id >= kVariableUserBase ? id - kVariableUserBase : -1;
}

// Fills op for a push that has a short form and otherwise leaves the VMOP_HANDLER code set by
// VMDecode_Single. The operand reads at pc + 4 rely on that caller having checked that the whole
// instruction lies inside the code.
void VMDecode_Push(const TVMDecode_Code& c, int32_t pc, uint32_t word, TVMOp& op)
{
    const int type = VM_WordType1(word);
    const bool operand = (word & kVMOperandFollows) != 0;
    if (type == VM_TYPE_IMMEDIATE) {
        op.code = VMOP_PUSH_IMM;
        op.a = VM_WordImmediate(word);
    } else if (operand && (type == VM_TYPE_DOUBLE || type == VM_TYPE_LONG)) {
        op.code = VMOP_PUSH_8;
        // Copied as 64 raw bits for both types; a double is read back unchanged through k.d, which
        // shares the storage.
        op.k.l = VM_Load<int64_t>(c.code + pc + 4);
    } else if (operand && (type == VM_TYPE_FLOAT || type == VM_TYPE_INT || type == VM_TYPE_BOOL)) {
        op.code = VMOP_PUSH_4;
        op.k.i = VM_Load<int32_t>(c.code + pc + 4);
    } else if (operand && type == VM_TYPE_VARIABLE) {
        const uint32_t bits = VM_Load<uint32_t>(c.code + pc + 4);
        const int32_t id = int32_t(bits & kVMRefIdMask);
        if (!VM_RefIsPlainNamed(bits)) return;
        if (VM_WordImmediate(word) == kVMDecode_ScopeLocal && id >= kVariableUserBase) {
            op.code = VMOP_PUSH_VLOCAL;
            op.a = VMDecode_Slot(id);
        } else if (VM_WordImmediate(word) == kVMDecode_ScopeArgument && (id & 0xFF00) == 0) {
            // Bits 8 to 15 of the id must be clear for the low byte to stand for the argument: id
            // 0x0003 gives argument 3, while 0x0103 stays with the handler.
            op.code = VMOP_PUSH_ARG;
            op.a = id & 0xFF;
        }
    }
}

// Recognizes pops into a plainly named local slot. Type1 describes the destination form and Type2
// the value taken off the stack; each early return leaves op as the handler operation it came in
// as.
void VMDecode_Pop(const TVMDecode_Code& c, int32_t pc, uint32_t word, TVMOp& op)
{
    const int first = VM_WordType1(word);
    if (!(word & kVMOperandFollows) || VM_WordImmediate(word) != kVMDecode_ScopeLocal ||
        (first != VM_TYPE_VARIABLE && first != VM_TYPE_INT))
        return;
    const uint32_t bits = VM_Load<uint32_t>(c.code + pc + 4);
    const int32_t slot = VMDecode_Slot(int32_t(bits & kVMRefIdMask));
    if (!VM_RefIsPlainNamed(bits) || slot < 0) return;
    switch (VM_WordType2(word)) {
        case VM_TYPE_DOUBLE:
            op.code = VMOP_POP_LOCAL_D;
            break;
        case VM_TYPE_INT:
            op.code = VMOP_POP_LOCAL_I;
            break;
        case VM_TYPE_VARIABLE:
            op.code = VMOP_POP_LOCAL_V;
            // The reference bit counts just for the pop.i.v form; with a first type of variable it
            // is ignored and flags stay 0.
            if (first == VM_TYPE_INT && (bits & kVMRefClearDeletable)) op.flags = kVMOpClearDeletable;
            break;
        default:
            return;
    }
    op.a = slot;
}

// The single operation of the instruction at pc, number index.
TVMOp VMDecode_Single(const TVMDecode_Code& c, int32_t pc, int32_t index)
{
    // Starts from the handler operation, which is valid for any whole instruction, and the cases
    // below replace the code only when the short form's conditions hold. Field b keeps the
    // instruction index in either case.
    const uint32_t word = c.Word(pc);
    TVMOp op{};
    op.code = VMOP_HANDLER;
    op.count = 1;
    op.b = index;
    // This test must precede the switch, whose cases read operands after the word. An 8-byte
    // instruction at byte 20 of a 24-byte buffer would end at 28, so it becomes VMOP_PASTEND and
    // its operand is not touched.
    if (pc + VM_InstructionLength(word) > c.size) {
        op.code = VMOP_PASTEND;
        return op;
    }
    const int handler = VM_WordHandler(word);
    switch (handler) {
        case VM_OP_PUSHI:
            op.code = VMOP_PUSH_IMM;
            op.a = VM_WordImmediate(word);
            break;
        case VM_OP_PUSH:
            VMDecode_Push(c, pc, word, op);
            break;
        case VM_OP_PUSHLOCAL:
            if (word & kVMOperandFollows) {
                op.a = VMDecode_Slot(int32_t(VM_Load<uint32_t>(c.code + pc + 4) & kVMRefIdMask));
                if (op.a >= 0) op.code = VMOP_PUSH_LOCAL;
            }
            break;
        case VM_OP_POP:
            VMDecode_Pop(c, pc, word, op);
            break;
        case VM_OP_B:
        case VM_OP_BT:
        case VM_OP_BF:
            // A branch to the end, or off an instruction, goes through its handler.
            op.c = c.Target(pc, word);
            // When Target gives -1 the code stays VMOP_HANDLER, so the -1 in c is not used as an
            // operation index.
            if (op.c >= 0) op.code = handler == VM_OP_B ? VMOP_B : handler == VM_OP_BT ? VMOP_BT : VMOP_BF;
            break;
        case VM_OP_POPZ:
            switch (VM_WordType1(word)) {
                case VM_TYPE_DOUBLE:
                case VM_TYPE_LONG:
                    op.code = VMOP_POPZ_8;
                    break;
                case VM_TYPE_FLOAT:
                case VM_TYPE_INT:
                case VM_TYPE_BOOL:
                    op.code = VMOP_POPZ_4;
                    break;
                case VM_TYPE_VARIABLE:
                    op.code = VMOP_POPZ_V;
                    break;
                default:
                    break;
            }
            break;
        case VM_OP_CONV:
            // The mask tests two things at once: the type byte must be 0x52, int32 to variable,
            // and bits 8 to 11 must be zero.
            if ((word & 0x00FF0F00u) == 0x00520000u) op.code = VMOP_CONV_IV;
            break;
        case VM_OP_CALL:
            if (VM_WordType1(word) == VM_TYPE_INT && (word & kVMOperandFollows)) {
                // Scripts and built-ins; script_execute and the extension functions take the
                // handler's way.
                const int32_t id = VM_Load<int32_t>(c.code + pc + 4);
                // The low 16 bits of the call word are the argument count. It is stored before the
                // id is classified, and an id that fits neither range, such as a negative one,
                // keeps the handler code.
                op.c = int32_t(word & 0xFFFF);
                if (id >= kFunctionIdScriptBase && id <= kFunctionIdExtensionBase &&
                    id != kFunctionIdScriptExecute) {
                    op.code = VMOP_CALL_SCRIPT;
                    op.a = id - kFunctionIdScriptBase;
                } else if (id >= 0 && id < kFunctionIdScriptBase) {
                    op.code = VMOP_CALL_BUILTIN;
                    op.a = id;
                }
            }
            break;
        case VM_OP_RET:
            op.code = VMOP_RET;
            op.kind = uint8_t(VM_WordType1(word));
            op.a = VM_InstructionLength(word);
            break;
        case VM_OP_ADD:
        case VM_OP_SUB:
        case VM_OP_MUL:
            // Bits 8 to 11 must be zero and the pair must be listed. The code is then pair times 3
            // plus operator: sub of a variable and an int32 is pair 4, operator 1, hence
            // VMOP_ARITH + 13.
            if (!(word & 0xF00) && VMDecode_Pair(word) >= 0)
                op.code = uint8_t(VMOP_ARITH + VMDecode_Pair(word) * kVMOpArithmetics +
                                  VMDecode_Arithmetic(handler));
            break;
        case VM_OP_SET:
            // Kinds run from 1 while the block is numbered from 0, hence the - 1: kind 3 on two
            // int32s (pair 1) gives VMOP_SET + 1 * 6 + 3 - 1, that is VMOP_SET + 8.
            if (VM_WordMode(word) >= 1 && VM_WordMode(word) <= 6 && VMDecode_Pair(word) >= 0)
                op.code = uint8_t(VMOP_SET + VMDecode_Pair(word) * kVMOpComparisons + VM_WordMode(word) - 1);
            break;
        default:
            break;
    }
    return op;
}

// set of kind 1 to 6 then bt or bf one word long to an instruction inside the code: the
// comparison on which the jump is taken (for bf the opposite one: the fused forms meet no NaN
// difference, which fails both), with the jump's operation index in s.c; else 0.
int VMDecode_CompareBranch(const TVMDecode_Code& c, uint32_t set, int32_t branchPc, TVMOp& s)
{
    if (branchPc + 4 > c.size) return 0;
    const uint32_t branch = c.Word(branchPc);
    const int tail = VM_WordHandler(branch);
    const int mode = VM_WordMode(set);
    if (VM_WordHandler(set) != VM_OP_SET || mode < 1 || mode > 6 || (tail != VM_OP_BT && tail != VM_OP_BF) ||
        VM_InstructionLength(branch) != 4)
        return 0;
    // Written before the match is certain, so s may hold a stray c after a failure; VM_DecodeOps
    // clears s before it tries another matcher.
    s.c = c.Target(branchPc, branch);
    if (s.c < 0) return 0;
    // < and >=, <= and >, == and != are each other's opposites.
    constexpr int kOpposite[7] = {0, 5, 6, 4, 3, 1, 2};
    // With bt the set's own kind is kept; with bf the table inverts it, so kind 1 followed by bf
    // becomes a jump on kind 5. The result is never 0 here, which leaves 0 free to mean no match.
    return tail == VM_OP_BT ? mode : kOpposite[mode];
}

bool VMDecode_IsArithmetic(uint32_t word)
{
    const int op = VM_WordHandler(word);
    return (op == VM_OP_ADD || op == VM_OP_SUB || op == VM_OP_MUL) && VM_WordMode(word) == 0;
}

// push.d C or push.i C, then an operator of two doubles or two int32s: on the item below C.
bool VMDecode_Top(const TVMDecode_Code& c, const int32_t* at, int n, TVMOp& s)
{
    // Reads two words unconditionally, so the caller must have found at least two whole
    // instructions.
    const uint32_t w0 = c.Word(at[0]), w1 = c.Word(at[1]);
    const int type = VM_WordType1(w0);
    // Multiplying the type by 0x11 repeats it in both digits, so the operator must take the
    // constant's type on both sides: an int32 constant needs type byte 0x22.
    if (VM_WordHandler(w0) != VM_OP_PUSH || !(w0 & kVMOperandFollows) ||
        (type != VM_TYPE_DOUBLE && type != VM_TYPE_INT) || ((w1 >> 16) & 0xFF) != uint32_t(type * 0x11) ||
        VM_InstructionLength(w1) != 4)
        return false;
    const bool real = type == VM_TYPE_DOUBLE;
    if (real)
        s.k.d = VM_Load<double>(c.code + at[0] + 4);
    else
        s.k.i = VM_Load<int32_t>(c.code + at[0] + 4);
    if (VMDecode_IsArithmetic(w1)) {
        s.code = uint8_t((real ? VMOP_TOP_D : VMOP_TOP_I) + VMDecode_Arithmetic(VM_WordHandler(w1)));
        s.count = 2;
        return true;
    }
    const int kind = n >= 3 ? VMDecode_CompareBranch(c, w1, at[2], s) : 0;
    if (kind == 0) return false;
    s.code = uint8_t((real ? VMOP_TOPBR_D : VMOP_TOPBR_I) + kind - 1);
    s.count = 3;
    return true;
}

// push.l.v or push.v of a local or an argument, a second push, an operator and a store or a
// branch, or the operator alone.
bool VMDecode_Sequence(const TVMDecode_Code& c, const int32_t* at, int n, TVMOp& s)
{
    // Matches in three stages: the first push sets first and s.a, the second sets local, types and
    // s.b or s.k.d, and the operator decides the family. Three instructions are the least that can
    // match; a store or a branch needs a fourth.
    if (n < 3) return false;
    const uint32_t w0 = c.Word(at[0]), w1 = c.Word(at[1]), w2 = c.Word(at[2]);
    if (!(w0 & kVMOperandFollows)) return false;
    const uint32_t bits = VM_Load<uint32_t>(c.code + at[0] + 4);
    const int32_t id = int32_t(bits & kVMRefIdMask);
    int first = 0;  // push.l.v
    if (VM_WordHandler(w0) == VM_OP_PUSHLOCAL) {
        s.a = VMDecode_Slot(id);
    } else if (VM_WordHandler(w0) == VM_OP_PUSH && VM_WordType1(w0) == VM_TYPE_VARIABLE &&
               VM_RefIsPlainNamed(bits)) {
        if (VM_WordImmediate(w0) == kVMDecode_ScopeLocal) {
            first = 1;
            s.a = VMDecode_Slot(id);
        } else if (VM_WordImmediate(w0) == kVMDecode_ScopeArgument && (id & 0xFF00) == 0) {
            first = 2;
            s.a = id & 0xFF;
        } else {
            return false;
        }
    } else {
        return false;
    }
    // Catches a slot of -1 from either local form; argument numbers cannot be negative.
    if (s.a < 0) return false;
    const int t = VM_WordType1(w1);
    const bool operand = (w1 & kVMOperandFollows) != 0;
    const uint8_t* second = c.code + at[1] + 4;
    int local = 0;
    // The type byte the operator must carry. Its high digit stays 5, as the first push makes a
    // variable, and the low digit follows the second push: 0x52 for an int32, 0x55 for a local,
    // 0x50 for a double.
    uint32_t types = 0x52;
    if (VM_WordHandler(w1) == VM_OP_PUSHLOCAL && operand) {
        s.b = VMDecode_Slot(int32_t(VM_Load<uint32_t>(second) & kVMRefIdMask));
        if (s.b < 0) return false;
        local = 1;
        types = 0x55;
    } else if (VM_WordHandler(w1) == VM_OP_PUSHI ||
               (VM_WordHandler(w1) == VM_OP_PUSH && t == VM_TYPE_IMMEDIATE)) {
        // Integer constants are widened to double so that the sequence operations find every
        // constant in k.d; a double holds each int32 exactly.
        s.k.d = VM_WordImmediate(w1);
    } else if (VM_WordHandler(w1) == VM_OP_PUSH && t == VM_TYPE_DOUBLE && operand) {
        s.k.d = VM_Load<double>(second);
        types = 0x50;
    } else if (VM_WordHandler(w1) == VM_OP_PUSH && t == VM_TYPE_INT && operand) {
        s.k.d = VM_Load<int32_t>(second);
    } else {
        return false;
    }
    // The operator's R is what the second push made, its L the first's value; no operand.
    if (((w2 >> 16) & 0xFF) != types || VM_InstructionLength(w2) != 4) return false;
    // Numbers the operand forms 0 to 5: an argument with a local is 2 * 2 + 1 = 5, a push.l.v with
    // a constant is 0.
    const int shape = first * kVMOpSeconds + local;
    if (VMDecode_IsArithmetic(w2)) {
        const int arithmetic = VMDecode_Arithmetic(VM_WordHandler(w2));
        if (n >= 4) {
            const uint32_t w3 = c.Word(at[3]);
            if (VM_WordHandler(w3) == VM_OP_POP && ((w3 >> 16) & 0xFF) == 0x55 && (w3 & kVMOperandFollows) &&
                VM_WordImmediate(w3) == kVMDecode_ScopeLocal) {
                const uint32_t zbits = VM_Load<uint32_t>(c.code + at[3] + 4);
                s.c = VMDecode_Slot(int32_t(zbits & kVMRefIdMask));
                if (VM_RefIsPlainNamed(zbits) && s.c >= 0) {
                    // Arguments and local slots are numbered separately, so argument 1 stored into
                    // local slot 1 is not an update of the same value; hence the test on first.
                    const bool update = first != 2 && s.c == s.a;
                    s.code = uint8_t((update ? VMOP_SEQ_UPDATE : VMOP_SEQ_STORE) + shape * kVMOpArithmetics +
                                     arithmetic);
                    s.count = 4;
                    return true;
                }
            }
        }
        // Reached too when a fourth instruction exists but is not a suitable pop. The three are
        // still fused, and that instruction runs as its own operation.
        s.code = uint8_t(VMOP_SEQ_PUSH + shape * kVMOpArithmetics + arithmetic);
        s.count = 3;
        return true;
    }
    const int kind = n >= 4 ? VMDecode_CompareBranch(c, w2, at[3], s) : 0;
    if (kind == 0) return false;
    // With shape 3 and kind 5 the code is VMOP_SEQ_BRANCH + 3 * 6 + 4, that is 22 into the block.
    s.code = uint8_t(VMOP_SEQ_BRANCH + shape * kVMOpComparisons + kind - 1);
    s.count = 4;
    return true;
}

// A constant's push and its pop into a local, or a read's push and ret.v: one operation whose
// first instruction (ops) is first.
bool VMDecode_StoreOrReturn(const TVMDecode_Code& c, const int32_t* at, int32_t index, const TVMOp& first,
                            TVMOp& s)
{
    const uint32_t w0 = c.Word(at[0]), w1 = c.Word(at[1]);
    if (VM_WordHandler(w1) == VM_OP_RET && VM_WordType1(w1) == VM_TYPE_VARIABLE) {
        switch (first.code) {
            case VMOP_PUSH_LOCAL:
                s.code = VMOP_RET_LOCAL;
                break;
            case VMOP_PUSH_VLOCAL:
                s.code = VMOP_RET_VLOCAL;
                break;
            case VMOP_PUSH_ARG:
                s.code = VMOP_RET_ARG;
                break;
            default:
                return false;
        }
        s.a = first.a;
        s.b = index;
        s.count = 2;
        return true;
    }
    // Decoding the pop again as a single operation reuses the scope, name and slot checks of
    // VMDecode_Pop, so they hold for the fused store as well.
    const TVMOp pop = VMDecode_Single(c, at[1], index + 1);
    const int type = VM_WordType1(w0);
    // VMOP_PUSH_8 also stands for int64 constants and VMOP_PUSH_4 for floats and bools, so the
    // pushed type has to be compared besides the code.
    if (pop.code == VMOP_POP_LOCAL_D && first.code == VMOP_PUSH_8 && type == VM_TYPE_DOUBLE) {
        s.k.l = first.k.l;
    } else if (pop.code == VMOP_POP_LOCAL_I && first.code == VMOP_PUSH_4 && type == VM_TYPE_INT) {
        s.k.d = first.k.i;
    } else if (pop.code == VMOP_POP_LOCAL_I && first.code == VMOP_PUSH_IMM) {
        s.k.d = first.a;
    } else {
        return false;
    }
    s.code = VMOP_STORE_CONST;
    s.a = pop.a;
    s.b = index;
    s.count = 2;
    return true;
}

constexpr uint64_t VMDecode_Align8(uint64_t n)
{
    // Adding 7 and clearing the low three bits rounds up: 20 becomes 24, and 24 stays 24.
    return (n + 7) & ~uint64_t(7);
}
}  // namespace

uint64_t VM_DecodedBytes(int32_t count)
{
    // The extra entry is for the end operation, added in 64 bits so that it cannot overflow. For
    // count 4 the span is 5: 2 * 5 * 32 bytes of operations and 20 bytes of offsets rounded to 24
    // make 344.
    const uint64_t span = uint64_t(count) + 1;
    return 2 * span * sizeof(TVMOp) + VMDecode_Align8(span * sizeof(int32_t));
}

// Writes into the caller's block and returns pointers into it, so the result lives no longer than
// memory does. count must be the number of instructions the walk below finds, because the block is
// laid out by it and the index is not checked against it.
TVMDecoded VM_DecodeOps(const uint8_t* code, int32_t size, int32_t count, const int32_t* offsetMap,
                        const uint8_t* starts, void* memory, const uint8_t* faults)
{
    const TVMDecode_Code c{code, size, count, offsetMap, starts};
    const int32_t span = count + 1;
    TVMDecoded out{count, static_cast<TVMOp*>(memory), nullptr};
    out.pcs = reinterpret_cast<int32_t*>(out.ops + 2 * span);
    TVMOp* ops = out.ops;
    int32_t at[5] = {};
    int32_t index = 0;
    for (int32_t pc = 0; pc + 4 <= size; ++index) {
        out.pcs[index] = pc;
        ops[index] = VMDecode_Single(c, pc, index);
        ops[span + index] = TVMOp{};
        // The fault replaces whatever was decoded, with b still naming the instruction.
        if (faults && faults[index]) {
            ops[index] = TVMOp{};
            ops[index].code = VMOP_STACK_FAULT;
            ops[index].count = 1;
            ops[index].b = index;
        }
        // The next four instructions, each wholly inside the code.
        int n = 0;
        at[0] = pc;
        // After this loop at[0] to at[n - 1] start whole instructions and at[n] is the end of the
        // last one, which may equal size. That end is why at has five entries for four
        // instructions.
        while (n < 4 && at[n] + 4 <= size) {
            const int32_t end = at[n] + VM_InstructionLength(c.Word(at[n]));
            if (end > size) break;
            at[++n] = end;
        }
        // No sequence runs as one over an instruction that stops the code.
        for (int k = 0; faults && k < n && n >= 2; ++k)
            if (index + k < count && faults[index + k]) n = 0;
        TVMOp s{};
        bool fused = n >= 2 && VMDecode_Top(c, at, n, s);
        if (!fused && n >= 2) {
            // A failed matcher may have filled some fields already, so s is cleared before the
            // next one.
            s = TVMOp{};
            fused = VMDecode_Sequence(c, at, n, s);
        }
        if (!fused && n >= 2) {
            s = TVMOp{};
            fused = VMDecode_StoreOrReturn(c, at, index, ops[index], s);
        }
        if (fused) {
            // The single form moves to the second half before it is overwritten, which gives the
            // sequence its first instruction to fall back on.
            ops[span + index] = ops[index];
            ops[index] = s;
        }
        // Advances by one instruction even after a fusion, so the inner instructions of a sequence
        // get operations of their own and a branch into its middle has something to land on.
        pc += VM_InstructionLength(c.Word(pc));
    }
    // The steps of counting loops: an update of a local by a constant and a branch on it.
    const uint8_t storeFirst = VMOP_SEQ_UPDATE, branchFirst = VMOP_SEQ_BRANCH;
    constexpr int kShapes = kVMOpSeconds, kStoreBlock = kVMOpArithmetics, kBranchBlock = kVMOpComparisons;
    // An update sequence spans four instructions, so the branch that follows it begins at j + 4.
    for (int32_t j = 0; j + 4 < count; ++j) {
        const TVMOp& store = ops[j];
        const TVMOp& branch = ops[j + 4];
        const int storeShape = (store.code - storeFirst) / kStoreBlock;
        const int branchShape = (branch.code - branchFirst) / kBranchBlock;
        // Allowing two of the three first forms leaves out arguments, and an even store shape
        // means a constant second operand. The shapes computed above mean something only once
        // these range tests have passed.
        if (store.code < storeFirst || store.code >= storeFirst + 2 * kShapes * kStoreBlock ||
            storeShape % kShapes != 0 || branch.code < branchFirst ||
            branch.code >= branchFirst + 2 * kShapes * kBranchBlock || store.count != 4 ||
            store.a != store.c || branch.a != store.a)
            continue;
        // Both read the local itself (push.l.v or push.v of it), the store a constant.
        const int arithmetic = (store.code - storeFirst) % kStoreBlock,
                  kind = (branch.code - branchFirst) % kBranchBlock;
        TVMOp step = store;
        // Packs operator, zero-based comparison and second operand: sub (1), comparison 2 and a
        // local (1) give (1 * 6 + 2) * 2 + 1 = 17.
        step.code = uint8_t(VMOP_STEPBR + (arithmetic * kVMOpComparisons + kind) * kVMOpSeconds +
                            branchShape % kShapes);
        if (storeShape / kShapes == 1 || branchShape / kShapes == 1) step.flags |= kVMOpClearsRecords;
        // The step covers both sequences, but the operation at j + 4 stays as it is, since the
        // step reads the branch's operands there.
        step.count = 8;
        ops[j] = step;
    }
    // Loops of one update and a step that goes back to it.
    for (int32_t j = 4; j + 4 < count; ++j) {
        TVMOp& step = ops[j];
        const TVMOp& body = ops[j - 4];
        // VMOP_SEQ_UPDATE directly follows the step block, so it serves as the upper bound. The
        // branch at j + 4 must return exactly to the update at j - 4, and the two updates must
        // change different locals.
        if (step.code < VMOP_STEPBR || step.code >= VMOP_SEQ_UPDATE || ops[j + 4].c != j - 4 ||
            body.code < storeFirst || body.code >= storeFirst + 2 * kShapes * kStoreBlock ||
            body.count != 4 || body.a != body.c || body.a == step.a)
            continue;
        const int i = step.code - VMOP_STEPBR;
        // Undoes the packing of the step code: 17 gives operator 17 / 12 = 1, comparison 17 % 12 /
        // 2 + 1 = 3 and, from its remainder by 2, a local second operand.
        const int arithmetic = i / (kVMOpComparisons * kVMOpSeconds);
        const int kind = i % (kVMOpComparisons * kVMOpSeconds) / kVMOpSeconds + 1;
        step.b = i % kVMOpSeconds;
        // Comparisons 1 to 6 fit below 8, so both parts can be separated again: operator 1 with
        // comparison 3 is stored as 11.
        step.kind = uint8_t(arithmetic * 8 + kind);
        step.code = VMOP_LOOP;
    }
    out.pcs[count] = size;
    TVMOp& end = ops[count];
    end = TVMOp{};
    end.code = VMOP_END;
    end.count = 1;
    end.b = count;
    ops[span + count] = TVMOp{};
    // Each operation's routine, going straight into a return after it.
    const auto then = [&](int32_t next) {
        // The bound keeps the end operation and anything past it from being taken for a return.
        return next < count && ops[next].code == VMOP_RET ? VM_THEN_RET : VM_THEN_NEXT;
    };
    for (int32_t i = 0; i < span; ++i) {
        // Must follow the passes above, as they change codes and counts. A fused operation looks
        // past its whole length for the successor, so a step of count 8 at i checks i + 8.
        ops[i].run = VM_RunRoutine(ops[i].code, i < count ? then(i + ops[i].count) : VM_THEN_NEXT);
        // The fallback form runs one instruction, so its successor is i + 1 whatever the length of
        // the sequence in the first half.
        ops[span + i].run = VM_RunRoutine(ops[span + i].code, i < count ? then(i + 1) : VM_THEN_NEXT);
    }
    return out;
}
