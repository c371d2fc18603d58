/*
 * Saves a script value to a buffer and reads it back. Each value goes out as a 32-bit kind word
 * followed by the payload that kind calls for; an array writes its row count, then for each row a
 * length and its elements, which are whole values again. Reading mirrors this through two mutually
 * recursive helpers, so both sides must keep the same order and widths. A failed read stops at
 * once and leaves partial data in place, which the public entry point then releases.
 */
#include "Files/Code/Code_Value.h"

#include "Files/Buffer/IBuffer.h"

#include <cmath>

namespace {
// Nested arrays deeper than this in saved data are taken as damage, not recursed into.
constexpr int kCodeSerialise_MaxDepth = 256;

// Also carries the 32-bit integers handed to the buffer: a double holds every int32 exactly, so
// kinds, counts and lengths lose nothing.
RValue CodeSerialise_Real(double d)
{
    RValue v;
    v.m_real = d;
    v.m_flags = 0;
    v.m_kind = VALUE_REAL;
    return v;
}

// Pointers and int64s go this way because a double is exact only up to 2^53.
RValue CodeSerialise_Int64(int64_t n)
{
    RValue v;
    v.m_i64 = n;
    v.m_flags = 0;
    v.m_kind = VALUE_INT64;
    return v;
}

// Reads a 32-bit count or word; false past the end.
bool CodeSerialise_ReadS32(IBuffer* buffer, int32_t* out)
{
    // The out parameter is written only on success, so callers keep their preset 0 after a
    // failure.
    RValue v;
    RValue_InitUnset(&v);
    if (buffer->Read(BUFFER_S32, &v) != 0) return false;
    const bool ok = v.Kind() == VALUE_INT32;
    if (ok) *out = v.m_i32;
    RValue_Free(&v);
    return ok;
}

bool CodeSerialise_ReadU64(IBuffer* buffer, int64_t* out)
{
    RValue v;
    RValue_InitUnset(&v);
    if (buffer->Read(BUFFER_U64, &v) != 0) return false;
    const bool ok = v.Kind() == VALUE_INT64;
    if (ok) *out = v.m_i64;
    RValue_Free(&v);
    return ok;
}

// A count read from the data is believable only when each of its items can still be there
// (every element needs at least its 4-byte kind word).
bool CodeSerialise_CountFits(IBuffer* buffer, int32_t count)
{
    // With 40 bytes left, at most 10 items are believed. The negative test comes first because the
    // cast would turn -1 into a huge size. Rows pass the same test, each needing its 4-byte
    // length.
    return count >= 0 && static_cast<size_t>(count) <= buffer->Remaining() / 4;
}

bool CodeSerialise_Read(RValue* value, IBuffer* buffer, int depth);

bool CodeSerialise_ReadArray(RValue* value, IBuffer* buffer, int depth)
{
    // The array is attached to the value before anything can fail, so the cleanup in
    // ReadFromBuffer finds and releases a half-filled one.
    value->m_arr = RefArray::Create(value);
    value->m_kind = VALUE_ARRAY;
    int32_t rows = 0;
    // The outermost array has depth 0, so 256 nested levels are read and the next one fails.
    if (depth >= kCodeSerialise_MaxDepth || !CodeSerialise_ReadS32(buffer, &rows) ||
        !CodeSerialise_CountFits(buffer, rows)) {
        return false;
    }
    RefArray* record = value->m_arr;
    RefArray_GrowRows(record, rows);
    for (int32_t r = 0; r < rows; ++r) {
        int32_t length = 0;
        if (!CodeSerialise_ReadS32(buffer, &length) || !CodeSerialise_CountFits(buffer, length)) return false;
        RefArray_GrowRow(record, r, length);
        for (int32_t c = 0; c < length; ++c) {
            // The slot holds the real 0: nothing to release before reading into it.
            if (!CodeSerialise_Read(&record->m_rows[r].m_items[c], buffer, depth + 1)) return false;
        }
    }
    return true;
}

bool CodeSerialise_Read(RValue* value, IBuffer* buffer, int depth)
{
    // The old contents are overwritten, not released: the value passed in must own nothing. The
    // zeroed payload is also what kinds without data keep.
    value->m_i64 = 0;
    value->m_flags = 0;
    value->m_kind = VALUE_UNDEFINED;
    int32_t kind = 0;
    if (!CodeSerialise_ReadS32(buffer, &kind)) return false;
    // The whole word is kept, while the switch looks only at what Kind() returns.
    value->m_kind = static_cast<uint32_t>(kind);
    switch (value->Kind()) {
        case VALUE_REAL:
        case VALUE_BOOL: {
            RValue v;
            RValue_InitUnset(&v);
            const bool ok = buffer->Read(BUFFER_F64, &v) == 0 && v.Kind() == VALUE_REAL;
            // A bool's payload is a real too; only the kind word tells the two apart.
            value->m_real = ok ? v.m_real : 0;
            RValue_Free(&v);
            return ok;
        }
        case VALUE_STRING: {
            char* text = buffer->ReadString();
            if (!text) {
                // No string was made, so the kind must not claim one when the value is freed.
                value->m_kind = VALUE_UNDEFINED;
                return false;
            }
            RValue_CreateString(value, text);
            VM_Free(text);
            return true;
        }
        case VALUE_ARRAY:
            return CodeSerialise_ReadArray(value, buffer, depth);
        case VALUE_PTR: {
            int64_t p = 0;
            const bool ok = CodeSerialise_ReadU64(buffer, &p);
            value->m_ptr = reinterpret_cast<void*>(static_cast<intptr_t>(p));  // all 64 bits
            return ok;
        }
        case VALUE_INT32: {
            int32_t n = 0;
            const bool ok = CodeSerialise_ReadS32(buffer, &n);
            value->m_i32 = n;
            return ok;
        }
        case VALUE_INT64:
            return CodeSerialise_ReadU64(buffer, &value->m_i64);
        default:
            return true;  // nothing follows the kind; objects read back as null pointers
    }
}
}  // namespace

void RValue::WriteToBuffer(const RValue* value, IBuffer* buffer)
{
    const RValue kind = CodeSerialise_Real(static_cast<int32_t>(value->m_kind));
    buffer->Write(BUFFER_S32, &kind);
    switch (value->Kind()) {
        case VALUE_REAL:
        case VALUE_BOOL: {
            const RValue v = CodeSerialise_Real(value->m_real);
            buffer->Write(BUFFER_F64, &v);
            break;
        }
        case VALUE_STRING: {
            const char* text = RValue_GetStringPtr(value);
            // A null string is saved as empty text, so it reads back as a string.
            buffer->WriteString(text ? text : "");
            break;
        }
        case VALUE_ARRAY: {
            const RefArray* record = value->m_arr;
            // An array without a record is saved as zero rows and reads back as an empty array.
            const RValue rows = CodeSerialise_Real(record ? record->m_rowCount : 0);
            buffer->Write(BUFFER_S32, &rows);
            for (int32_t r = 0; record && r < record->m_rowCount; ++r) {
                const RValue length = CodeSerialise_Real(record->m_rows[r].m_length);
                buffer->Write(BUFFER_S32, &length);
                for (int32_t c = 0; c < record->m_rows[r].m_length; ++c)
                    WriteToBuffer(&record->m_rows[r].m_items[c], buffer);
            }
            break;
        }
        case VALUE_PTR: {
            const RValue v = CodeSerialise_Int64(reinterpret_cast<intptr_t>(value->m_ptr));
            buffer->Write(BUFFER_U64, &v);
            break;
        }
        case VALUE_INT32: {
            const RValue v = CodeSerialise_Real(value->m_i32);
            buffer->Write(BUFFER_S32, &v);
            break;
        }
        case VALUE_INT64: {
            const RValue v = CodeSerialise_Int64(value->m_i64);
            buffer->Write(BUFFER_U64, &v);
            break;
        }
        default:
            break;
    }
}

bool RValue::ReadFromBuffer(RValue* value, IBuffer* buffer)
{
    if (CodeSerialise_Read(value, buffer, 0)) return true;
    // Frees what was read before the failure, nested arrays included, so the caller gets a plain
    // undefined value that owns nothing.
    RValue_Free(value);
    value->m_i64 = 0;
    value->m_flags = 0;
    value->m_kind = VALUE_UNDEFINED;
    return false;
}
