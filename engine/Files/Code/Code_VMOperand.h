#pragma once

#include "Files/Code/Code_VM.h"
#include "Files/Code/Code_Value.h"

#include <cstdint>

// What the operator instructions (conversions, arithmetic, bitwise operators, comparisons)
// share: their operands popped from the value stack and narrowed to what they compute with,
// the result slot, and the script-object forms' conversions.

enum TVMOperandType : int {
    VM_OPERAND_REAL,
    VM_OPERAND_INT32,
    VM_OPERAND_INT64,
    VM_OPERAND_STRING,
    VM_OPERAND_BOOL,
    VM_OPERAND_FLOAT,
    VM_OPERAND_NONE,   // a declared type that occupies nothing on the stack (7 to 15)
    VM_OPERAND_OTHER,  // a value of a kind not computed with (m_held keeps it)
};

// One operand. Values of kinds 0 and 13 become reals, 7 int32, 10 int64, 1 strings (their
// reference moves into m_s); any other kind stays a held value, released with the operand.
struct TVMOperand
{
    int type = VM_OPERAND_NONE;
    int declared = VM_TYPE_DOUBLE;  // the instruction's type nibble; d once a declared string is parsed
    union {
        double d;
        float f;
        int32_t i;  // int32 and bool words
        int64_t l;
    };
    RefString* s = nullptr;  // VM_OPERAND_STRING: the operand's reference (null is the empty string)
    RValue held;             // VM_OPERAND_OTHER

    TVMOperand() : l(0) { held.m_i64 = 0, held.m_flags = 0, held.m_kind = VALUE_UNDEFINED; }
    static TVMOperand Real(double x);
    static TVMOperand Int32(int32_t x);
    static TVMOperand Int64(int64_t x);
    static TVMOperand Bool(bool x);
    static TVMOperand String(RefString* adopted);
    const char* Text() const { return s && s->m_text ? s->m_text : ""; }
};

// Pops one item of the declared type from sp into op; returns sp past it.
uint8_t* VM_PopOperand(int declared, uint8_t* sp, TVMOperand& op);
// Releases what the operand holds (its string, a held value).
void VM_ReleaseOperand(TVMOperand& op);

// The texts an instruction reports for a value it cannot compute with, by the value's kind.
struct TVMBadTexts
{
    const char* array;
    const char* pointer;
    const char* undefined;
    const char* malformed;  // any other kind
};
// Reports the held value's kind with the texts through VM_Error.
void VM_ReportBadOperand(VMFrame* frame, const TVMOperand& op, const TVMBadTexts& texts);

// A string operand parsed as a real with the C library's conversion in the "C" locale: it
// becomes a real, and a declared string counts as a declared double from then on. When no
// character converts, the runtime error "unable to convert string \"%s\" to float", then
// message through VM_Error; false.
bool VM_ConvertStringValueToReal(VMFrame* frame, TVMOperand& op, const char* message);

// Pushes the result below sp: a 16-byte value of its kind (real 0, int32 7, int64 10, string
// 1, bool 13; a float as a real) in a value slot, else an item of its own size (8 for reals
// and int64, 4 for int32, bools, floats and strings). A string's reference moves onto the
// stack.
uint8_t* VM_PushResult(uint8_t* sp, const TVMOperand& result, bool valueSlot);

// ---- script-object forms ----

// A value read from a value operand without a copy: the caller owns what it holds.
struct TVMValuePair
{
    RValue left;
    RValue right;
    uint8_t* sp;  // past both items
};
// Reads R (the first type), then L (the second type) as values.
TVMValuePair VM_ReadValuePair(uint32_t word, uint8_t* sp);
void VM_ReleaseValuePair(TVMValuePair& pair);
// Throws a ReferenceError with the text for the first of L and R that is unset (L first);
// false when one was.
bool VM_CheckSet(const TVMValuePair& pair, const char* leftText, const char* rightText);

// ToNumber, ToInt32 and ToUint32 as a double: false when the conversion failed (a TypeError
// with failText is thrown) or an exception is pending.
bool VM_ObjectToNumber(const RValue* value, double* out, const char* failText);
bool VM_ObjectToInt32(const RValue* value, int32_t* out, const char* failText);
bool VM_ObjectToUint32(const RValue* value, uint32_t* out, const char* failText);
// Pushes a 16-byte real value below sp.
uint8_t* VM_PushRealValue(uint8_t* sp, double d);

// The operator mode in bits 8-11 of the word.
inline int VM_WordMode(uint32_t w)
{
    return int((w >> 8) & 15);
}
