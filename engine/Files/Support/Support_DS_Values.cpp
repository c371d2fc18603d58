/*
 * Manages the raw value arrays behind the data structures and converts values to and from the
 * binary records of their text forms. A record is a kind followed by its payload, with arrays
 * nesting further records, and nothing in it says how long it is. The reader must therefore
 * consume exactly what the writer produced, and a change to one needs the same change in the
 * other. Counts are checked against the bytes left before storage is grown for them.
 */
#include "Files/Support/Support_DS_Values.h"

#include "Files/Base/Console.h"
#include "Files/Code/Code_GC.h"
#include "Files/Code/Code_Value.h"
#include "Files/Support/Support_DS.h"
#include "Files/Support/Support_Stream.h"
#include "Platform/MemoryManager.h"

#include <cstring>

namespace {
// Beyond the values a text can hold, a truncated text is padded with zeros; this many more
// are believed, no more.
constexpr int64_t kDSValues_PadLimit = 65536;
// Arrays nested deeper than this in a text read as undefined.
constexpr int kDSValues_MaxDepth = 32;

// Overwrites without releasing, so owned content must already be gone. The payload is zeroed too,
// which lets a caller set just the kind afterwards and get a zero value of that kind.
void DSValues_Undefined(RValue* value)
{
    value->m_i64 = 0;
    value->m_flags = 0;
    value->m_kind = VALUE_UNDEFINED;
}

void DSValues_ReadArray(RValue* value, MemoryStream* stream, int mode, int depth);

void DSValues_Read(RValue* value, MemoryStream* stream, int mode, int depth)
{
    // Old content goes first and the value becomes undefined, so each early return below leaves a
    // valid value rather than a stale pointer.
    if (value->OwnsResource()) RValue_Free(value);
    DSValues_Undefined(value);
    const int32_t kind = stream->ReadInt32();
    if (mode == kDSReadLegacy) {
        // The double is not used but has to be consumed to reach the string behind it. A record of
        // kind real with 5.0 and "abc" reads as the string "abc".
        stream->ReadDouble();
        char* text = nullptr;
        stream->ReadString(&text);
        RValue_CreateString(value, text ? text : "");
        value->m_flags = 0;
        MemoryManager::Free(text);
        return;
    }
    // Only the kinds the writer produces are believed, whatever the version: a text from a
    // file must not make object values or forge the nesting marks of a container.
    if (mode == kDSReadFirst) {
        // The first versions held reals, strings and arrays; any other record is its kind
        // alone, which stands with a zero payload where it is a harmless one.
        switch (kind) {
            case VALUE_REAL:
            case VALUE_STRING:
            case VALUE_ARRAY:
                break;
            case VALUE_UNDEFINED:
            case VALUE_INT32:
            case VALUE_INT64:
            case VALUE_BOOL:
                // Returns before the payload switch, because these records have no payload in this
                // mode and reading one would eat into the next record. An int32 takes 4 bytes here
                // and reads as 0, against 8 bytes in the current mode.
                value->m_kind = static_cast<uint32_t>(kind);
                return;
            case VALUE_PTR:
                value->m_kind = VALUE_INT64;
                return;
            default:
                return;
        }
    }
    switch (kind) {
        case VALUE_REAL:
        case VALUE_BOOL:
            value->m_real = stream->ReadDouble();
            value->m_kind = static_cast<uint32_t>(kind);
            return;
        case VALUE_STRING: {
            char* text = nullptr;
            const int32_t n = stream->ReadString(&text);
            // The byte count from the stream is passed on instead of relying on a terminator,
            // matching the writer, which stores m_length bytes.
            RValue_CreateStringBytes(value, text ? text : "", n);
            value->m_flags = 0;
            MemoryManager::Free(text);
            return;
        }
        case VALUE_ARRAY:
            DSValues_ReadArray(value, stream, mode, depth);
            return;
        default:
            break;
    }
    switch (kind) {
        case VALUE_PTR:
            // An address from a text is never a live pointer: it comes back as its number.
            value->m_i64 = stream->ReadInt64();
            value->m_kind = VALUE_INT64;
            return;
        case VALUE_UNDEFINED:
            return;
        case VALUE_INT32:
            value->m_i32 = stream->ReadInt32();
            value->m_kind = VALUE_INT32;
            return;
        case VALUE_INT64:
            value->m_i64 = stream->ReadInt64();
            value->m_kind = VALUE_INT64;
            return;
        default:
            // The writer emits the kind alone for such a value, so returning here leaves the
            // stream at the next record and the value undefined.
            g_debugConsole->Output("Attempting to ReadValue for unsupported type %d\n", kind);
            return;
    }
}

void DSValues_ReadArray(RValue* value, MemoryStream* stream, int mode, int depth)
{
    const int32_t rows = stream->ReadInt32();
    // The outermost array has depth 0, so 32 nested levels are read and a 33rd stays undefined.
    if (depth >= kDSValues_MaxDepth || !DS_TextCountOk(rows, stream)) return;
    RefArray* record = RefArray::Create(value);
    // The array is attached to the value before its rows are read, so an early return on a bad row
    // length leaves a partly filled array that the value owns, not a leaked one.
    value->m_arr = record;
    value->m_flags = 0;
    value->m_kind = VALUE_ARRAY;
    if (rows > 0) RefArray_GrowRows(record, rows);
    for (int32_t r = 0; r < rows; ++r) {
        const int32_t length = stream->ReadInt32();
        if (!DS_TextCountOk(length, stream)) return;
        if (length > 0) RefArray_GrowRow(record, r, length);
        for (int32_t i = 0; i < length; ++i)
            DSValues_Read(&record->m_rows[r].m_items[i], stream, mode, depth + 1);
    }
}
}  // namespace

void DS_ResizeSlots(RValue*& items, int32_t oldCount, int32_t newCount)
{
    // Shrinking to nothing frees the storage without releasing values, and the null pointer tells
    // DS_FreeSlots that there is nothing to release.
    if (newCount <= 0) {
        MemoryManager::Free(items);
        items = nullptr;
        return;
    }
    // Slots move bitwise: a value's references do not depend on where it is stored.
    items = static_cast<RValue*>(MemoryManager::ReAlloc(items, sizeof(RValue) * static_cast<size_t>(newCount),
                                                        "Files/Support/Support_DS", __LINE__));
    // Just the new tail is cleared: growing from 4 to 10 slots zeroes slots 4 to 9 and leaves 0 to
    // 3 as they were.
    if (newCount > oldCount) {
        std::memset(static_cast<void*>(items + oldCount), 0,
                    sizeof(RValue) * static_cast<size_t>(newCount - oldCount));
    }
}

void DS_ReleaseSlots(RValue* items, int32_t from, int32_t to)
{
    for (int32_t i = from; i < to; ++i) {
        // Each slot is reset straight after its release, so it holds no pointer to freed content
        // while later slots are being released.
        RValue_Free(&items[i]);
        DSValues_Undefined(&items[i]);
    }
}

void DS_FreeSlots(RValue*& items, int32_t count)
{
    if (items) DS_ReleaseSlots(items, 0, count);
    MemoryManager::Free(items);
    items = nullptr;
}

void DS_StripMarks(RValue* value)
{
    value->m_kind &= ~kDSMarkBits;
}

// Tests for the same two kinds as DS_CollectValues, so both walks report the same values; a
// further collected kind has to be added to both.
void DS_MarkValues(const RValue* items, int32_t count, void* marker, int generation)
{
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t k = items[i].Kind();
        if (k == VALUE_OBJECT || k == VALUE_ACCESSOR) GC_MarkRValue(&items[i], marker, generation);
    }
}

void DS_CollectValues(const RValue* items, int32_t count, CPointerArray<ZVObjectBase>* list)
{
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t k = items[i].Kind();
        if (k == VALUE_OBJECT || k == VALUE_ACCESSOR) GC_GatherRValueObject(&items[i], list);
    }
}

void DS_WriteValue(MemoryStream* stream, const RValue* value)
{
    // Kind() leaves out the nesting marks, so they do not reach the text and the number matches a
    // case in the reader.
    const uint32_t kind = value->Kind();
    stream->WriteInt32(static_cast<int32_t>(kind));
    switch (kind) {
        case VALUE_REAL:
        case VALUE_BOOL:
            stream->WriteDouble(value->m_real);
            break;
        case VALUE_STRING: {
            // A string without text is written as length 0 with no bytes, which reads back as an
            // empty string.
            const int32_t n = value->m_str && value->m_str->m_text ? value->m_str->m_length : 0;
            stream->WriteInt32(n);
            if (n) stream->Write(value->m_str->m_text, n);
            break;
        }
        case VALUE_ARRAY: {
            const RefArray* record = value->m_arr;
            const int32_t rows = record ? record->m_rowCount : 0;
            // The row count comes first, then each row's length followed by its records. Two rows
            // of lengths 1 and 0 give 2, 1, one record, 0.
            stream->WriteInt32(rows);
            for (int32_t r = 0; r < rows; ++r) {
                const RefArrayRow& row = record->m_rows[r];
                stream->WriteInt32(row.m_length);
                for (int32_t i = 0; i < row.m_length; ++i) DS_WriteValue(stream, &row.m_items[i]);
            }
            break;
        }
        case VALUE_PTR:
            // The address is cut to its low 32 bits and sign-extended: 0x180000000 is written as
            // -2147483648.
            stream->WriteInt64(
                static_cast<int64_t>(static_cast<int32_t>(reinterpret_cast<intptr_t>(value->m_ptr))));
            break;
        case VALUE_UNDEFINED:
            break;
        case VALUE_INT32:
            stream->WriteInt32(value->m_i32);
            break;
        case VALUE_INT64:
            stream->WriteInt64(value->m_i64);
            break;
        default:
            g_debugConsole->Output("Attempting to WriteValue for unsupported type %d\n",
                                   static_cast<int>(value->m_kind));
            break;
    }
}

void DS_ReadValue(RValue* value, MemoryStream* stream, int mode)
{
    DSValues_Read(value, stream, mode, 0);
}

bool DS_TextCountOk(int64_t count, const MemoryStream* stream)
{
    if (count < 0) return false;
    // The sizes are unsigned, so a position past the end is turned into 0 here; the subtraction
    // would otherwise wrap to a huge number.
    const uint64_t left = stream->m_position < stream->m_size ? stream->m_size - stream->m_position : 0;
    // A value record or row takes at least 4 bytes, so the bytes left divided by 4 bound what the
    // text can hold. With 400 bytes left, counts up to 100 + 65536 = 65636 pass.
    return count <= static_cast<int64_t>(left / 4) + kDSValues_PadLimit;
}

char* DS_StreamText(const MemoryStream* stream)
{
    char* text = stream->ToHex();
    // An empty string replaces a null result, so the caller has a block to own either way.
    return text ? text : VM_StrDup("");
}
