/*
 * Turns the arguments of a built-in into C++ numbers, booleans, pointers and text. The real, float
 * and integer readers share one conversion to double, though the integer readers take stored
 * integers directly; the boolean and pointer readers choose by kind themselves. A refused kind is
 * reported under the current built-in's name and the reader returns a default. Values that are not
 * strings are printed to a scratch buffer, then copied into a chain of blocks held at file scope,
 * which grows until the reset call empties it.
 */
#include "Files/Code/Code_Args.h"

#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/javascript/JS_Runtime.h"
#include "Platform/MemoryManager.h"

#include <cmath>
#include <cstring>

namespace {
const char* CodeArgs_Name()
{
    return g_currentBuiltin ? g_currentBuiltin->m_name : "<unknown built-in>";
}

// The readers return a default after calling this, so they do not depend on the error call ending
// the script. The index is zero-based and is shown as index + 1.
void CodeArgs_Report(const RValue* args, int index, const char* expecting)
{
    Runtime_Error("%s argument %d incorrect type (%s) expecting a %s", CodeArgs_Name(), index + 1,
                  RValue_TypeName(&args[index]), expecting);
}

// A string converts to a number only when it begins with a decimal digit.
bool CodeArgs_StringIsNumeric(const RValue* v)
{
    const char* text = RValue_GetStringPtr(v);
    return text && *text >= '0' && *text <= '9';
}

// The real of the kinds every numeric getter reads as reals; false for the others.
bool CodeArgs_AsReal(const RValue* v, double* out)
{
    // On false, out is left as it was, so callers must not take it for a converted value.
    switch (v->Kind()) {
        case VALUE_REAL:
        case VALUE_BOOL:
            *out = v->m_real;
            return true;
        case VALUE_INT32:
            *out = v->m_i32;
            return true;
        case VALUE_INT64:
            *out = static_cast<double>(v->m_i64);
            return true;
        case VALUE_STRING:
            // Tested before converting, so a string such as "abc" ends in a wrong-type report
            // rather than a NaN result.
            if (!CodeArgs_StringIsNumeric(v)) return false;
            *out = JS_ToNumber(v);
            return true;
        case VALUE_OBJECT:
            *out = JS_ToNumber(v);
            return true;
        default:
            return false;
    }
}

// The temporary text arena: a chain of blocks, so texts handed out stay where they are
// until the next reset even when the arena grows.
struct CodeArgs_Block
{
    CodeArgs_Block* next;
    size_t capacity;
    // Bytes taken so far, terminators included.
    size_t used;
    // text follows
    char* Text() { return reinterpret_cast<char*>(this + 1); }
};
CodeArgs_Block* CodeArgs_arena = nullptr;
// Reset leaves this alone, so later blocks keep growing from the largest size reached.
size_t CodeArgs_arenaCapacity = 1024;

char* CodeArgs_ArenaCopy(const char* text, size_t n)
{
    CodeArgs_Block* block = CodeArgs_arena;
    // The extra byte is the terminator. With capacity 1536 and 1530 used, 5 characters still fit
    // exactly; 6 need a new block.
    if (!block || block->used + n + 1 > block->capacity) {
        size_t capacity = CodeArgs_arenaCapacity * 3 / 2;
        const size_t used = block ? block->used : 0;
        // The first block gets 1024 * 3 / 2 = 1536 bytes. If half as much again is too little, the
        // size comes from the need: 100 used plus 4000 characters gives 4101 * 3 / 2 = 6151.
        if (capacity < used + n + 1) capacity = (used + n + 1) * 3 / 2;
        CodeArgs_arenaCapacity = capacity;
        void* mem =
            MemoryManager::Alloc(sizeof(CodeArgs_Block) + capacity, "Files/Code/Code_Args", __LINE__, false);
        // The old head is linked behind the new block, not reallocated, because callers may still
        // hold pointers into it.
        block = new (mem) CodeArgs_Block{CodeArgs_arena, capacity, 0};
        CodeArgs_arena = block;
    }
    char* out = block->Text() + block->used;
    std::memcpy(out, text, n);
    out[n] = 0;
    block->used += n + 1;
    return out;
}
}  // namespace

void Arg_ResetArena()
{
    // Keep the newest (largest) block; free the older ones.
    if (!CodeArgs_arena) return;
    CodeArgs_Block* older = CodeArgs_arena->next;
    while (older) {
        // The link lives inside the block, so it must be read before the block is freed.
        CodeArgs_Block* next = older->next;
        MemoryManager::Free(older);
        older = next;
    }
    CodeArgs_arena->next = nullptr;
    // The kept block is written again from its start, so texts handed out earlier from it are
    // overwritten too.
    CodeArgs_arena->used = 0;
}

double Arg_GetRealAny(const RValue* args, int index)
{
    double d = 0;
    if (CodeArgs_AsReal(&args[index], &d)) return d;
    CodeArgs_Report(args, index, "Number (ZVGR)");
    return 0;
}

float Arg_GetFloatAny(const RValue* args, int index)
{
    double d = 0;
    if (CodeArgs_AsReal(&args[index], &d)) return static_cast<float>(d);
    CodeArgs_Report(args, index, "Number (ZVGF)");
    return 0;
}

int32_t Arg_GetInt32Any(const RValue* args, int index)
{
    const RValue* v = &args[index];
    // A real within int32 range truncates here exactly as it does through int64 below.
    if (v->Kind() == VALUE_REAL && v->m_real > -2147483649.0 && v->m_real < 2147483648.0) [[likely]]
        return static_cast<int32_t>(v->m_real);
    if (v->Kind() == VALUE_INT32) return v->m_i32;
    // Keeps the low 32 bits: 4294967301 gives 5.
    if (v->Kind() == VALUE_INT64) return static_cast<int32_t>(static_cast<uint32_t>(v->m_i64));
    double d = 0;
    if (!CodeArgs_AsReal(v, &d)) {
        CodeArgs_Report(args, index, "Number (ZVGI32)");
        return 0;
    }
    // A string can pass the first-digit test and still convert to NaN. That gets its own message,
    // since the kind was acceptable and the content was not. A NaN held in a real is not reported
    // and goes on to the truncation.
    if (std::isnan(d) && v->Kind() == VALUE_STRING) {
        Runtime_Error("%s argument %d unable to convert to integer from provided string (%s), result is nan",
                      CodeArgs_Name(), index + 1, RValue_GetStringPtr(v));
        return 0;
    }
    if (std::isnan(d) && v->Kind() == VALUE_OBJECT) {
        Runtime_Error("%s argument %d unable to convert to integer, result is nan", CodeArgs_Name(),
                      index + 1);
        return 0;
    }
    return static_cast<int32_t>(static_cast<uint32_t>(Value_TruncToInt64(d)));
}

int64_t Arg_GetInt64Any(const RValue* args, int index)
{
    const RValue* v = &args[index];
    if (v->Kind() == VALUE_INT32) return v->m_i32;
    // Read directly because a double holds integers exactly only up to 2^53: 9007199254740993
    // would come back as 9007199254740992.
    if (v->Kind() == VALUE_INT64) return v->m_i64;
    double d = 0;
    if (CodeArgs_AsReal(v, &d)) return Value_TruncToInt64(d);
    CodeArgs_Report(args, index, "Number");
    return 0;
}

uint32_t Arg_GetUInt32Any(const RValue* args, int index)
{
    const RValue* v = &args[index];
    // Negative values wrap: -1 gives 4294967295.
    if (v->Kind() == VALUE_INT32) return static_cast<uint32_t>(v->m_i32);
    if (v->Kind() == VALUE_INT64) return static_cast<uint32_t>(v->m_i64);
    double d = 0;
    if (CodeArgs_AsReal(v, &d)) return static_cast<uint32_t>(Value_TruncToInt64(d));
    CodeArgs_Report(args, index, "Number (ZVGU32)");
    return 0;
}

// Does not use the shared conversion, so strings and objects are reported here although the
// numeric readers may accept them. Undefined is quietly false.
bool Arg_GetBoolAny(const RValue* args, int index)
{
    const RValue* v = &args[index];
    switch (v->Kind()) {
        case VALUE_REAL:
            // 0.5 itself is false, and so are negative numbers and NaN.
            return v->m_real > 0.5;
        case VALUE_BOOL:
            return v->m_real != 0;  // a NaN is true
        case VALUE_INT32:
            return v->m_i32 > 0;
        case VALUE_INT64:
            return v->m_i64 > 0;
        case VALUE_UNDEFINED:
            return false;
        default:
            CodeArgs_Report(args, index, "Number (ZVGB)");
            return false;
    }
}

intptr_t Arg_GetPtr(const RValue* args, int index)
{
    const RValue* v = &args[index];
    switch (v->Kind()) {
        case VALUE_REAL:
            return static_cast<intptr_t>(Value_TruncToInt64(v->m_real));
        case VALUE_INT32:
            return v->m_i32;
        case VALUE_INT64:
            return static_cast<intptr_t>(v->m_i64);
        case VALUE_PTR:
            return reinterpret_cast<intptr_t>(v->m_ptr);
        default:
            CodeArgs_Report(args, index, "Number or Pointer");
            // An int32 argument of -1 gives the same result, so the return value alone does not
            // show that a report was made.
            return -1;
    }
}

const char* Arg_GetString(const RValue* args, int index)
{
    const RValue* v = &args[index];
    switch (v->Kind()) {
        case VALUE_STRING: {
            const char* text = RValue_GetStringPtr(v);
            return text ? text : String_Empty();
        }
        case VALUE_REAL:
        case VALUE_BOOL:
        case VALUE_OBJECT:
        case VALUE_INT32:
        case VALUE_INT64: {
            size_t capacity = 16;
            char* start =
                static_cast<char*>(MemoryManager::Alloc(capacity, "Files/Code/Code_Args", __LINE__, false));
            char* cursor = start;
            *cursor = 0;
            // The text length is how far cursor has moved from start. Both are read again after
            // the call, so do not use copies taken before it.
            RValue_PrintToBuffer(cursor, start, capacity, v);
            // The scratch buffer is freed before returning, so the caller needs the arena's copy.
            // Several arguments can be read this way in one call, as each copy has its own place.
            char* out = CodeArgs_ArenaCopy(start, static_cast<size_t>(cursor - start));
            MemoryManager::Free(start);
            return out;
        }
        default:
            CodeArgs_Report(args, index, "String (ZVGS)");
            return String_Empty();
    }
}
