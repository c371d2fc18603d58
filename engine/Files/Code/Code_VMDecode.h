#pragma once

#include <cstdint>

// The code of an entry decoded once, when its handler table is built, into the operations the
// interpreter's fast loop runs (Code_VMRun.h): one per instruction, in instruction order (the
// index of the handler table), with its operands read out of the words (slots, constants,
// branch targets as operation indices), and in place of the first instruction of a common
// sequence one operation that runs the whole sequence. Each operation keeps every result and
// error of its instructions: where its short way does not apply (a value of another kind, a
// slot not made yet, a stack too short, the branch that pumps the window messages) it runs
// the instruction's handler, or, for a sequence, its first instruction alone.

// The single operations.
enum TVMOpCode : uint8_t {
    VMOP_HANDLER,      // the instruction's handler
    VMOP_PASTEND,      // an instruction that runs past the end of the code
    VMOP_END,          // past the last instruction
    VMOP_PUSH_IMM,     // push.i and push.e: the immediate (a)
    VMOP_PUSH_4,       // push of a float, an int32 or a bool operand (k.i)
    VMOP_PUSH_8,       // push of a double or an int64 operand (k.l)
    VMOP_PUSH_LOCAL,   // push.l.v of local slot a holding a plain value
    VMOP_PUSH_VLOCAL,  // push.v of local slot a (scope -7) holding a plain value
    VMOP_PUSH_ARG,     // push.v of argument a of the current call (scope -13) holding a plain value
    VMOP_POP_LOCAL_D,  // pop of a double, an int32 or a plain value into local slot a (scope -7)
    VMOP_POP_LOCAL_I,
    VMOP_POP_LOCAL_V,
    VMOP_B,  // branches inside the code: the target's operation index in c
    VMOP_BT,
    VMOP_BF,
    VMOP_POPZ_4,  // popz of an item that holds nothing to release
    VMOP_POPZ_8,
    VMOP_POPZ_V,
    VMOP_CONV_IV,       // conv.i.v in the typed mode
    VMOP_CALL_SCRIPT,   // call.i of script a with c arguments
    VMOP_CALL_BUILTIN,  // call.i of built-in a with c arguments
    VMOP_RET,           // ret of an item of type kind, a bytes long
    // Pairs, each in place of its first instruction (count 2): push.d, push.i or push.i.e of
    // the constant k.d and its pop into local slot a; push.l.v or push.v of local slot a, or
    // push.v of argument a, and ret.v.
    VMOP_STORE_CONST,
    VMOP_RET_LOCAL,
    VMOP_RET_VLOCAL,
    VMOP_RET_ARG,
    VMOP_SINGLES
};

// The families that follow, each a block of operations numbered by its parameters.
// add, sub and mul of the typed mode's common pairs (L, R): (d,d) (i,i) (v,v) (v,d) (v,i) (d,v) (i,v).
constexpr int kVMOpPairs = 7;
constexpr int kVMOpArithmetics = 3;  // add, sub, mul
constexpr int kVMOpComparisons = 6;  // set kinds 1 to 6
// Sequences. X, the first push, is push.l.v of local a, push.v of local a, or push.v of
// argument a of the current call; Y, the second, push.d, push.i or push.i.e of the constant
// k.d, or push.l.v of local b. Then add, sub or mul and pop.v.v into local c (store), or set
// and bt or bf to operation c (branch: numbered by the comparison on which it jumps), or the
// operator alone, its real left on the stack (push). Both values must be reals.
constexpr int kVMOpFirsts = 3;   // local, variable (push.v of a local), argument
constexpr int kVMOpSeconds = 2;  // constant, local
constexpr uint8_t VMOP_ARITH = VMOP_SINGLES;
constexpr uint8_t VMOP_SET = VMOP_ARITH + kVMOpPairs * kVMOpArithmetics;
constexpr uint8_t VMOP_SEQ_STORE = VMOP_SET + kVMOpPairs * kVMOpComparisons;
constexpr uint8_t VMOP_SEQ_PUSH = VMOP_SEQ_STORE + kVMOpFirsts * kVMOpSeconds * kVMOpArithmetics;
constexpr uint8_t VMOP_SEQ_BRANCH = VMOP_SEQ_PUSH + kVMOpFirsts * kVMOpSeconds * kVMOpArithmetics;
// push.d or push.i of the constant k and add, sub or mul of two doubles or two int32s on the
// item on top (top); or set of them and bt or bf to operation c (top branch).
constexpr uint8_t VMOP_TOP_D = VMOP_SEQ_BRANCH + kVMOpFirsts * kVMOpSeconds * kVMOpComparisons;
constexpr uint8_t VMOP_TOP_I = VMOP_TOP_D + kVMOpArithmetics;
constexpr uint8_t VMOP_TOPBR_D = VMOP_TOP_I + kVMOpArithmetics;
constexpr uint8_t VMOP_TOPBR_I = VMOP_TOPBR_D + kVMOpComparisons;
// A store sequence into a local that adds, subtracts or multiplies a constant to it, and the
// branch sequence right after it that compares that local with a constant or a local (Second):
// the step of a counting loop, run as one (the branch's operands are read from its own
// operation, four on).
constexpr uint8_t VMOP_STEPBR = VMOP_TOPBR_I + kVMOpComparisons;
// A store sequence into the local it reads first (x = x + y), numbered as the stores are.
constexpr uint8_t VMOP_SEQ_UPDATE = VMOP_STEPBR + kVMOpArithmetics * kVMOpComparisons * kVMOpSeconds;
// A loop step whose branch goes back to an update of another local just before it (x = x + y;
// the step; back to the update): the whole loop, run as one until it ends or a part does not
// apply. Its parameters are read as it runs: kind holds the step's operator (times 8) and
// comparison, b the branch's Second; the update is the operation four before it.
constexpr uint8_t VMOP_LOOP = VMOP_SEQ_UPDATE + kVMOpFirsts * kVMOpSeconds * kVMOpArithmetics;
// An instruction that takes more off the stack than the stack holds (VM_FindStackFaults): it
// stops the code with the stack underflow error before anything is read.
constexpr uint8_t VMOP_STACK_FAULT = VMOP_LOOP + 1;
constexpr int VMOP_COUNT = VMOP_STACK_FAULT + 1;
static_assert(VMOP_COUNT <= 256, "an operation code is one byte");

// Flags of an operation: a pop clears the value's deletable flag (pop.i.v with bit 28 of the
// reference); a loop step reads with push.v, which clears the read's records.
constexpr uint8_t kVMOpClearDeletable = 2;
constexpr uint8_t kVMOpClearsRecords = 4;
// A script call bound to take the general way (its k.p null).
constexpr uint8_t kVMOpCallGeneral = 8;

// The fast loop's routine of an operation (its own signature, Code_VMRun.cpp).
using TVMRoutine = void (*)();

struct TVMOp
{
    TVMRoutine run;  // the routine of code
    int32_t a;
    int32_t b;  // a single operation: the index of its instruction
    int32_t c;
    uint8_t code;
    uint8_t kind;   // set: the comparison (1 to 6); ret: the type
    uint8_t count;  // instructions run: 1, or the length of a sequence
    uint8_t flags;
    union {
        double d;
        int64_t l;
        int32_t i;
        void* p;  // call of a script: the buffer of the code it runs in line, once bound (when first run)
    } k;
};
static_assert(sizeof(TVMOp) == 32, "a decoded operation is half a cache line");

// The decoded code of one buffer: 2 x (count + 1) operations, then count + 1 byte offsets.
// Operation i (0 to count) is the one the loop runs at instruction i (VMOP_END past the last);
// where i starts a sequence, operation count + 1 + i is its first instruction alone.
struct TVMDecoded
{
    int32_t count;
    TVMOp* ops;
    int32_t* pcs;  // the byte offset of instruction i (the code's size at count)
};

// The block of memory the decoded code of count instructions takes.
uint64_t VM_DecodedBytes(int32_t count);
// Decodes code of size bytes holding count instructions, with the handler table's offset map
// and starts (one byte per code word, nonzero where an instruction begins), into the block at
// memory (VM_DecodedBytes(count) bytes, 8-byte aligned). faults (one byte per instruction, or
// null for none): the instructions that stop the code (VMOP_STACK_FAULT, never in a sequence).
TVMDecoded VM_DecodeOps(const uint8_t* code, int32_t size, int32_t count, const int32_t* offsetMap,
                        const uint8_t* starts, void* memory, const uint8_t* faults = nullptr);
// How an operation goes on to the one after it: through that one's routine, or, where the
// decoder found it to be a return, straight into the return's.
enum TVMThen : int { VM_THEN_NEXT, VM_THEN_RET, VM_THEN_COUNT };
// The routine of an operation code (Code_VMRun.cpp) that goes on as then says.
TVMRoutine VM_RunRoutine(int code, int then = VM_THEN_NEXT);
