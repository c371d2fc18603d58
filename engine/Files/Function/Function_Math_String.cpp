/*
 * Implements the script functions that convert values to and from text and that measure, search,
 * cut and rebuild strings. Each F_ function reads its arguments through the Arg_ helpers or
 * straight from the value, leaves most of the text work to the String_ and UTF8_ helpers, and
 * stores a real or a string in the result. Values of other kinds become text through
 * RValue_PrintToNewBuffer, whose buffer belongs to the caller and has to be freed with
 * MemoryManager::Free. The table at the end binds the script names to these functions.
 */
#include "Files/Function/Function_Math.h"

#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Support/Support_String.h"
#include "Files/Support/Support_UTF8.h"
#include "Platform/MemoryManager.h"

#include <cstring>
#include <string>

namespace {
void MathString_Result(RValue& result, const std::string& text)
{
    // The length travels with the bytes, so the end of the text is not found by looking for a zero
    // byte.
    RValue_CreateStringBytes(&result, text.data(), static_cast<int32_t>(text.size()));
}

void MathString_Real(RValue& result, double d)
{
    RValue_SetReal(&result, d);
}
}  // namespace

// Prints the value into a new buffer and hands it over through out; the caller frees it with
// MemoryManager::Free. firstSize is the capacity to start with, and anything below 1 is raised to
// 1 so there is room for the terminator.
void RValue_PrintToNewBuffer(const RValue* value, int32_t firstSize, char** out)
{
    size_t capacity = static_cast<size_t>(firstSize < 1 ? 1 : firstSize);
    char* start =
        static_cast<char*>(MemoryManager::Alloc(capacity, "Files/Function/Function_Math", __LINE__, true));
    char* cursor = start;
    *cursor = 0;
    RValue_PrintToBuffer(cursor, start, capacity, value);
    // Measured from the two pointers after printing, with one byte more for the terminator: a
    // cursor 5 bytes past start records a length of 6.
    MemoryManager::SetLength(start, static_cast<size_t>(cursor - start) + 1, "Files/Function/Function_Math",
                             __LINE__);
    *out = start;
}

// Gives a buffer the caller owns, as F_string shows by freeing it once the result is assigned.
char* Math_ValueToString(const RValue* value)
{
    char* text = nullptr;
    RValue_PrintToNewBuffer(value, 256, &text);
    return text;
}

double Math_StringByteAt(const char* text, int32_t position)
{
    // A null text is looked up as an empty string.
    return String_ByteAt(text ? text : "", position);
}

void F_string(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    char* text = Math_ValueToString(&a[0]);
    RValue_AssignString(&r, text);
    MemoryManager::Free(text);
}

void F_real(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    // A real is read straight from its field; every other kind goes through RValue_ToReal.
    MathString_Real(r, a[0].Kind() == VALUE_REAL ? a[0].m_real : RValue_ToReal(&a[0]));
}

void F_chr(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    // A UTF-8 sequence takes up to four bytes, and the fifth is for the terminator. The encoder
    // receives the address of end, and the terminator goes where end then points.
    char bytes[5];
    char* end = bytes;
    UTF8_EncodeChar(&end, static_cast<uint32_t>(Arg_GetInt32(a, 0)));
    *end = 0;
    RValue_AssignString(&r, bytes);
}

void F_ansi_char(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    // The byte is kept as it is, not encoded.
    const char bytes[2] = {static_cast<char>(Arg_GetInt32(a, 0) & 0xFF), 0};
    // Only the low eight bits were kept, so 321 gives byte 65. Both 0 and 256 give a zero byte,
    // which leaves an empty C string.
    RValue_AssignString(&r, bytes);
}

void F_ord(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    MathString_Real(r, UTF8_FirstCodePoint(Arg_GetString(a, 0)));
}
void F_string_length(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    MathString_Real(r, UTF8_Length(Arg_GetString(a, 0)));
}
void F_string_byte_length(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    // Counts bytes up to the terminator, not characters: a lone é stored in UTF-8 counts as 2.
    MathString_Real(r, static_cast<double>(std::strlen(Arg_GetString(a, 0))));
}

void F_string_char_at(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    const char* text = Arg_GetString(a, 0);
    const int64_t cp = String_OrdAt(text, Arg_GetInt32(a, 1));
    char bytes[5] = {0};
    char* end = bytes;
    // A negative answer from String_OrdAt encodes nothing, end stays at the start of bytes, and
    // the result is an empty string.
    if (cp >= 0) UTF8_EncodeChar(&end, static_cast<uint32_t>(cp));
    *end = 0;
    RValue_AssignString(&r, bytes);
}

void F_string_ord_at(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    // The text is fetched in its own statement so that argument 0 is converted before argument 1;
    // the functions below keep the same order.
    const char* text = Arg_GetString(a, 0);
    MathString_Real(r, static_cast<double>(String_OrdAt(text, Arg_GetInt32(a, 1))));
}

void F_string_byte_at(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    const char* text = Arg_GetString(a, 0);
    MathString_Real(r, Math_StringByteAt(text, Arg_GetInt32(a, 1)));
}

void F_string_set_byte_at(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    // Works on a copy, so the script's own string keeps its bytes.
    std::string copy = Arg_GetString(a, 0);
    // Script positions count from 1: position 1 changes copy[0], and position 0 becomes -1 and is
    // reported.
    const int32_t index = Arg_GetInt32(a, 1) - 1;
    const int32_t byte = Arg_GetInt32(a, 2);
    if (index >= 0 && index < static_cast<int32_t>(copy.size())) {
        copy[static_cast<size_t>(index)] = static_cast<char>(byte & 0xFF);
    } else {
        // The report does not stop the function: the unchanged copy is still returned.
        Error_ReportFatal("string_set_byte_at : index beyond end of string", false);
    }
    // Passed on without a length, so a zero byte written into the middle ends the result there.
    RValue_AssignString(&r, copy.c_str());
}

void F_string_copy(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    const char* text = Arg_GetString(a, 0);
    const int32_t index = Arg_GetInt32(a, 1);
    MathString_Result(r, String_Copy(text, index, Arg_GetInt32(a, 2)));
}

void F_string_delete(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    const char* text = Arg_GetString(a, 0);
    const int32_t index = Arg_GetInt32(a, 1);
    MathString_Result(r, String_Delete(text, index, Arg_GetInt32(a, 2)));
}

void F_string_insert(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    // The substring comes first here and in string_pos and string_count, but the replace functions
    // take the text first.
    const char* sub = Arg_GetString(a, 0);
    const char* text = Arg_GetString(a, 1);
    MathString_Result(r, String_Insert(sub, text, Arg_GetInt32(a, 2)));
}

void F_string_pos(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    const char* sub = Arg_GetString(a, 0);
    MathString_Real(r, String_Pos(sub, Arg_GetString(a, 1)));
}

void F_string_count(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    const char* sub = Arg_GetString(a, 0);
    MathString_Real(r, String_Count(sub, Arg_GetString(a, 1)));
}

void F_string_replace(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    const char* text = Arg_GetString(a, 0);
    const char* sub = Arg_GetString(a, 1);
    // The last flag is all that separates this from string_replace_all, which passes true.
    MathString_Result(r, String_Replace(text, sub, Arg_GetString(a, 2), false));
}

void F_string_replace_all(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    const char* text = Arg_GetString(a, 0);
    const char* sub = Arg_GetString(a, 1);
    MathString_Result(r, String_Replace(text, sub, Arg_GetString(a, 2), true));
}

void F_string_repeat(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    const char* text = Arg_GetString(a, 0);
    MathString_Result(r, String_Repeat(text, Arg_GetInt32(a, 1)));
}

void F_string_lower(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    MathString_Result(r, String_CaseMap(Arg_GetString(a, 0), false));
}
void F_string_upper(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    MathString_Result(r, String_CaseMap(Arg_GetString(a, 0), true));
}

void F_string_letters(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    // The two flags admit letters and digits in that order; the next two functions pass the other
    // combinations.
    MathString_Result(r, String_Filter(Arg_GetString(a, 0), true, false));
}
void F_string_digits(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    MathString_Result(r, String_Filter(Arg_GetString(a, 0), false, true));
}
void F_string_lettersdigits(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    MathString_Result(r, String_Filter(Arg_GetString(a, 0), true, true));
}

void F_string_format(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    // Only a kind word of exactly 1 counts: a marked string is formatted as a number.
    if (a[0].m_kind == VALUE_STRING) {
        // A string is handed back unformatted, and the two width arguments are not read.
        RValue::Assign(&r, &a[0]);
        return;
    }
    const double value = Arg_GetReal(a, 0);
    const int32_t total = Arg_GetInt32(a, 1);
    MathString_Result(r, String_Format(value, total, Arg_GetInt32(a, 2)));
}

void F_string_hash_to_newline(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    // Kind() is tested here, not the raw m_kind that string_format compares, so a marked string
    // also takes this branch and is read directly instead of being printed.
    if (a[0].Kind() == VALUE_STRING) {
        const char* text = RValue_GetStringPtr(&a[0]);
        MathString_Result(r, String_HashToNewline(text ? text : ""));
        return;
    }
    char* printed = nullptr;
    RValue_PrintToNewBuffer(&a[0], 1024, &printed);
    MathString_Result(r, String_HashToNewline(printed));
    // Freed last, because String_HashToNewline reads from this buffer.
    MemoryManager::Free(printed);
}

// The number is the argument count. The functions index their arguments without looking at argc,
// so it has to cover the highest index read: string_set_byte_at reads a[2] and is listed with 3.
const TBuiltinReg kMathStringBuiltins[] = {
    {"string", F_string, 1},
    {"real", F_real, 1},
    {"chr", F_chr, 1},
    {"ansi_char", F_ansi_char, 1},
    {"ord", F_ord, 1},
    {"string_length", F_string_length, 1},
    {"string_byte_length", F_string_byte_length, 1},
    {"string_char_at", F_string_char_at, 2},
    {"string_ord_at", F_string_ord_at, 2},
    {"string_byte_at", F_string_byte_at, 2},
    {"string_set_byte_at", F_string_set_byte_at, 3},
    {"string_copy", F_string_copy, 3},
    {"string_delete", F_string_delete, 3},
    {"string_insert", F_string_insert, 3},
    {"string_pos", F_string_pos, 2},
    {"string_count", F_string_count, 2},
    {"string_replace", F_string_replace, 3},
    {"string_replace_all", F_string_replace_all, 3},
    {"string_repeat", F_string_repeat, 2},
    {"string_lower", F_string_lower, 1},
    {"string_upper", F_string_upper, 1},
    {"string_letters", F_string_letters, 1},
    {"string_digits", F_string_digits, 1},
    {"string_lettersdigits", F_string_lettersdigits, 1},
    {"string_format", F_string_format, 3},
    {"string_hash_to_newline", F_string_hash_to_newline, 1},
};
// Taken from the array itself, so a new row is counted without a change here.
const size_t kMathStringBuiltinCount = sizeof kMathStringBuiltins / sizeof kMathStringBuiltins[0];
