/*
 * Turns a script value into text at the end of a growing, null-terminated engine block.
 * RValue_PrintToBuffer picks the form by kind, and the array helper calls it again for the
 * elements. Cursor, start and capacity travel by reference, since an append may move the block.
 * Counters shared by the nested calls keep a value that contains itself from being printed without
 * end.
 */
#include "Files/Code/Code_Convert.h"

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_Value.h"
#include "Files/javascript/JS_Runtime.h"
#include "Platform/MemoryManager.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

// The cursor points at the terminator of the text so far. A null start counts as nothing used, and
// a null text changes nothing.
void TextBuffer_Append(char*& cursor, char*& start, size_t& capacity, const char* text)
{
    if (!text) return;
    const size_t used = start ? static_cast<size_t>(cursor - start) : 0;
    const size_t n = std::strlen(text);
    if (!start || used + n + 1 > capacity) {
        // Doubling spares many small appends a resize each; the exact need wins when larger. From
        // no block and capacity 0, "abc" gets 4 bytes; adding "de" then needs 3 + 2 + 1 = 6, so
        // the block grows to 8.
        size_t grown = capacity * 2;
        if (grown < used + n + 1) grown = used + n + 1;
        MemoryManager::SetLength(start, grown, "Files/Code/VM_Exec", __LINE__);
        capacity = grown;
        cursor = start + used;
    }
    // The terminator is copied too, yet the cursor moves by n only, so the next append overwrites
    // it.
    std::memcpy(cursor, text, n + 1);
    cursor += n;
}

namespace {
// Visit marks: every call takes the next counter value; records marked at or after the
// outermost call's generation were already printed in this print (a cycle).
uint32_t CodePrint_counter = 0;
uint32_t CodePrint_depth = 0;
uint32_t CodePrint_generation = 0;

void CodePrint_Real(char*& cursor, char*& start, size_t& capacity, double d)
{
    char text[400];
    if (std::isnan(d)) {
        TextBuffer_Append(cursor, start, capacity, "NaN");
        return;
    }
    // Whole numbers print without decimals: 3.0 gives "3", 2.5 gives "2.50". The range test comes
    // first because casting a double outside int64 is undefined. Doubles just below -2^63 lie 2048
    // apart, so the lower bound admits -2^63 and nothing under it.
    if (d > -9223372036854775808.0 - 1024.0 && d < 9223372036854775808.0 &&
        d == static_cast<double>(static_cast<int64_t>(d))) {
        std::snprintf(text, sizeof text, "%" PRId64, static_cast<int64_t>(d));
    } else {
        std::snprintf(text, sizeof text, "%.2f", d);
    }
    TextBuffer_Append(cursor, start, capacity, text);
}

// The separator follows each row, the last one too: rows 1,2 and 3 print as "{ { 1,2 }, { 3 },
// }".
void CodePrint_Array(char*& cursor, char*& start, size_t& capacity, const RValue* value)
{
    RefArray* record = value->m_arr;
    TextBuffer_Append(cursor, start, capacity, "{ ");
    // A second reference to the same record within one print also ends here, even without a cycle.
    if (!record || record->m_mark >= CodePrint_generation) {
        TextBuffer_Append(cursor, start, capacity, "undefined");
        TextBuffer_Append(cursor, start, capacity, " }");
        return;
    }
    record->m_mark = CodePrint_counter;
    for (int32_t r = 0; r < record->m_rowCount; ++r) {
        const RefArrayRow& row = record->m_rows[r];
        TextBuffer_Append(cursor, start, capacity, "{ ");
        for (int32_t c = 0; c < row.m_length; ++c) {
            if (c > 0) TextBuffer_Append(cursor, start, capacity, ",");
            RValue_PrintToBuffer(cursor, start, capacity, &row.m_items[c]);
        }
        TextBuffer_Append(cursor, start, capacity, " }, ");
    }
    TextBuffer_Append(cursor, start, capacity, " }");
}

void CodePrint_Object(char*& cursor, char*& start, size_t& capacity, const RValue* value)
{
    ZVObjectBase* object = value->m_obj;
    if (!object) {
        TextBuffer_Append(cursor, start, capacity, "null");
        return;
    }
    if (object->m_printMark >= CodePrint_generation) return;
    // Marked before toString runs, since the method may print this same object again.
    object->m_printMark = CodePrint_counter;
    RValue method;
    RValue_InitUnset(&method);
    JS_GetProperty(object, &method, "toString");
    if (JS_IsCallable(&method)) {
        RValue result;
        RValue_InitUnset(&result);
        // Unless the call succeeds and returns a string, the object adds no text.
        if (JS_CallValue(object, &result, &method, 0, nullptr) == 0 && result.Kind() == VALUE_STRING) {
            TextBuffer_Append(cursor, start, capacity, RValue_GetStringPtr(&result));
        }
        RValue_Free(&result);
    }
    RValue_Free(&method);
}
}  // namespace

void RValue_PrintToBuffer(char*& cursor, char*& start, size_t& capacity, const RValue* value)
{
    ++CodePrint_counter;
    // Only the outermost call moves the generation, so marks from earlier prints fall below it. If
    // the counter is 10 here, a record marked 10 is recognised when nested call 11 meets it.
    if (CodePrint_depth == 0) CodePrint_generation = CodePrint_counter;
    ++CodePrint_depth;
    char text[64];
    switch (value->Kind()) {
        case VALUE_REAL:
            CodePrint_Real(cursor, start, capacity, value->m_real);
            break;
        case VALUE_STRING:
            TextBuffer_Append(cursor, start, capacity, RValue_GetStringPtr(value));
            break;
        case VALUE_ARRAY:
            CodePrint_Array(cursor, start, capacity, value);
            break;
        case VALUE_PTR:
            std::snprintf(text, sizeof text, "%p", value->m_ptr);
            TextBuffer_Append(cursor, start, capacity, text);
            break;
        case VALUE_INT32:
            std::snprintf(text, sizeof text, "%d", value->m_i32);
            TextBuffer_Append(cursor, start, capacity, text);
            break;
        case VALUE_INT64:
            std::snprintf(text, sizeof text, "%" PRId64, value->m_i64);
            TextBuffer_Append(cursor, start, capacity, text);
            break;
        case VALUE_BOOL:
            TextBuffer_Append(cursor, start, capacity, value->m_real == 0 ? "0" : "1");
            break;
        case VALUE_UNDEFINED:
            TextBuffer_Append(cursor, start, capacity, "undefined");
            break;
        case VALUE_OBJECT:
            CodePrint_Object(cursor, start, capacity, value);
            break;
        case VALUE_UNSET:
            Runtime_Error("STRING argument is unset");
            break;
        default:
            break;
    }
    // An empty result still leaves a terminated block behind.
    if (!start) TextBuffer_Append(cursor, start, capacity, "");
    --CodePrint_depth;
}
