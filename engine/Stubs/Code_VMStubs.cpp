#include "Files/Code/Code_VM.h"

// TODO(the operators issue): conversions, arithmetic, bitwise operators and comparisons. Until
// then each of these instructions stops the code with a report naming it.
namespace {
uint8_t* VMStubs_Report(const char* mnemonic, uint8_t* sp, VMFrame* f)
{
    VM_Error(f, "%s :: instruction not available in this runner (%s at %d)", mnemonic,
             f->m_codeName ? f->m_codeName : "<unknown>", f->m_currentOffset);
    return sp;
}
}  // namespace

#define ZV_VM_STUB(handler, mnemonic)                                    \
    uint8_t* handler(uint32_t, uint8_t* sp, const uint8_t*, VMFrame* f) \
    {                                                                    \
        return VMStubs_Report(mnemonic, sp, f);                          \
    }
ZV_VM_STUB(DoConv, "conv")
ZV_VM_STUB(DoMul, "mul")
ZV_VM_STUB(DoDiv, "div")
ZV_VM_STUB(DoRem, "rem")
ZV_VM_STUB(DoMod, "mod")
ZV_VM_STUB(DoAdd, "add")
ZV_VM_STUB(DoSub, "sub")
ZV_VM_STUB(DoAnd, "and")
ZV_VM_STUB(DoOr, "or")
ZV_VM_STUB(DoXor, "xor")
ZV_VM_STUB(DoNeg, "neg")
ZV_VM_STUB(DoNot, "not")
ZV_VM_STUB(DoShl, "shl")
ZV_VM_STUB(DoShr, "shr")
ZV_VM_STUB(DoSet, "set")
#undef ZV_VM_STUB
