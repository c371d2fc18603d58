#include "Files/Code/Code_Value.h"

#include "Files/Code/Code_Error.h"
#include "Platform/MemoryManager.h"
#include "Platform/Mutex.h"

#include <cstring>

TArrayIndexError g_arrayIndexError{};

RefArray* RefArray::Create(const RValue* owner)
{
    void* block = MemoryManager::Alloc(sizeof(RefArray), "Files/Code/Code_Main", __LINE__, true);
    RefArray* record = new (block) RefArray;
    record->m_count.store(1, std::memory_order_relaxed);
    record->m_rows = nullptr;
    record->m_owner = owner;
    record->m_mark = 0;
    record->m_rowCount = 0;
    record->m_items0 = nullptr;
    record->m_length0 = 0;
    return record;
}

namespace {
void CodeArray_GrowRows(RefArray* record, int32_t rows)
{
    if (rows <= record->m_rowCount) return;
    MemoryManager::SetLength(record->m_rows, sizeof(RefArrayRow) * static_cast<size_t>(rows),
                             "Files/Code/Code_Main", __LINE__);
    std::memset(static_cast<void*>(record->m_rows + record->m_rowCount), 0,
                sizeof(RefArrayRow) * static_cast<size_t>(rows - record->m_rowCount));
    record->m_rowCount = rows;
}

// Row r now has these items: the record's copy of row 0 follows it. Growing the row table
// moves the row records but not their items, so it leaves the copy right.
void CodeArray_SetRow(RefArray* record, int32_t r, RValue* items, int32_t length)
{
    RefArrayRow& row = record->m_rows[r];
    row.m_items = items;
    row.m_length = length;
    if (r == 0) {
        // A row read from a file may be longer than the split; the fast paths stop at it.
        record->m_items0 = items;
        record->m_length0 = length < kArrayRowSplit ? length : kArrayRowSplit;
    }
}

// Rows only grow, and only here and in the copy.
void CodeArray_GrowRow(RefArray* record, int32_t r, int32_t length)
{
    RefArrayRow& row = record->m_rows[r];
    if (length <= row.m_length) return;
    RValue* items = row.m_items;
    MemoryManager::SetLength(items, sizeof(RValue) * static_cast<size_t>(length), "Files/Code/Code_Main",
                             __LINE__);
    // New elements are zero bytes: the real 0.
    std::memset(static_cast<void*>(items + row.m_length), 0,
                sizeof(RValue) * static_cast<size_t>(length - row.m_length));
    CodeArray_SetRow(record, r, items, length);
}

}  // namespace

void RefArray_GrowRows(RefArray* record, int32_t rows)
{
    CodeArray_GrowRows(record, rows);
}
void RefArray_GrowRow(RefArray* record, int32_t row, int32_t length)
{
    if (row >= 0 && row < record->m_rowCount) CodeArray_GrowRow(record, row, length);
}

namespace {
void CodeArray_FillError(const RefArray* record, int32_t row, int32_t column)
{
    g_arrayIndexError.m_set = true;
    g_arrayIndexError.m_row = row;
    g_arrayIndexError.m_column = column;
    g_arrayIndexError.m_rowCount = record ? record->m_rowCount : 0;
    g_arrayIndexError.m_rowLength =
        (record && row >= 0 && row < record->m_rowCount) ? record->m_rows[row].m_length : -1;
}

// The element at (row, column), or null when either is out of range.
RValue* CodeArray_At(const RefArray* record, int32_t row, int32_t column)
{
    if (!record || row < 0 || row >= record->m_rowCount) return nullptr;
    const RefArrayRow& r = record->m_rows[row];
    if (column < 0 || column >= r.m_length) return nullptr;
    return &r.m_items[column];
}
}  // namespace

RefArray* Array_Copy(RefArray* record, const RValue* writer)
{
    RefArray* copy = RefArray::Create(writer);
    CodeArray_GrowRows(copy, record->m_rowCount);
    for (int32_t r = 0; r < record->m_rowCount; ++r) {
        const RefArrayRow& from = record->m_rows[r];
        if (from.m_length <= 0) continue;
        // One block, uncleared since every byte is copied over, then one pass for the
        // references the copies hold (as copy-construction takes them).
        const size_t bytes = sizeof(RValue) * static_cast<size_t>(from.m_length);
        auto* items =
            static_cast<RValue*>(MemoryManager::Alloc(bytes, "Files/Code/Code_Main", __LINE__, false));
        if (!items) continue;
        std::memcpy(static_cast<void*>(items), from.m_items, bytes);
        CodeArray_SetRow(copy, r, items, from.m_length);
        // A row of plain values (reals, integers, undefined...) is told in one branch-free
        // sweep over the kinds; only a row holding references walks them one by one.
        const RValue* source = from.m_items;
        const int32_t n = from.m_length;
        uint32_t referenced = 0;
        for (int32_t c = 0; c < n; ++c) {
            const uint32_t kind = source[c].m_kind & kValueKindMask;
            referenced |= uint32_t(kind == VALUE_STRING) | uint32_t(kind == VALUE_ARRAY) |
                          uint32_t(kind == VALUE_OBJECT);
        }
        if (!referenced) continue;
        for (int32_t c = 0; c < n; ++c) {
            const uint32_t kind = source[c].Kind();
            if (kind == VALUE_STRING || kind == VALUE_ARRAY || kind == VALUE_OBJECT)
                RValue::InitCopy(&items[c], &source[c]);
        }
    }
    // The writer's reference moves to the copy. Mended: the old count drops under the lock,
    // like every other decrement, so a release on the collector thread cannot be lost.
    MutexLock lock(RefValue_Lock());
    record->m_count.fetch_sub(1, std::memory_order_acq_rel);
    return copy;
}

RValue* RValue::GetArrayElementRefSlow(RValue* value, int32_t index)
{
    if (value->Kind() != VALUE_ARRAY || !value->m_arr) {
        Runtime_Error("trying to index variable that is not an array");
        return value;
    }
    RefArray* record = value->m_arr;
    const int32_t row = index / kArrayRowSplit;
    const int32_t column = index % kArrayRowSplit;
    if (!record->m_owner) record->m_owner = value;
    if (row < 0 || row >= record->m_rowCount) {
        Runtime_Error("first index out of bounds request %d maximum size is %d", row, record->m_rowCount);
        return nullptr;
    }
    const RefArrayRow& r = record->m_rows[row];
    if (column < 0 || column >= r.m_length) {
        Runtime_Error("second index out of bounds request %d,%d maximum size is %d", row, column, r.m_length);
        return nullptr;
    }
    return &r.m_items[column];
}

bool Array_GetElement(RValue* out, RValue* value, int32_t index)
{
    g_arrayIndexError.m_set = false;
    if (index == kArrayNoIndex) {
        RValue::Assign(out, value);
        return true;
    }
    if (value->Kind() != VALUE_ARRAY) {
        Runtime_Error("trying to index a variable which is not an array");
        RValue::Assign(out, value);
        return true;
    }
    RefArray* record = value->m_arr;
    const int32_t row = index / kArrayRowSplit;
    const int32_t column = index % kArrayRowSplit;
    if (record && !record->m_owner) record->m_owner = value;
    const RValue* item = CodeArray_At(record, row, column);
    if (!item) {
        CodeArray_FillError(record, row, column);
        RValue_SetReal(out, 0.0);
        return false;
    }
    if (out == item) return true;
    // Copy before releasing out (out may hold this array); an element array without an
    // owner gets the element as owner.
    RValue held;
    RValue::InitCopy(&held, item);
    RValue_Free(out);
    std::memcpy(static_cast<void*>(out), &held, sizeof held);
    return true;
}

RValue* Array_ElementPtr(const RValue* value, int32_t index)
{
    if (value->Kind() == VALUE_UNSET) {
        Runtime_Error("ARRAY argument is unset");
        return nullptr;
    }
    if (value->Kind() != VALUE_ARRAY) return nullptr;
    return CodeArray_At(value->m_arr, index / kArrayRowSplit, index % kArrayRowSplit);
}

int32_t Array_Length(const RValue* value)
{
    if (value->Kind() != VALUE_ARRAY || !value->m_arr || value->m_arr->m_rowCount == 0) return 0;
    return value->m_arr->m_rows[0].m_length;
}

namespace {
// Makes the value's array writable in place: a new one when it holds none, a copy when
// it is shared and the value is not its owner.
RefArray* CodeArray_MakeWritable(RValue* value, bool clearFlags)
{
    if (value->Kind() != VALUE_ARRAY || !value->m_arr) {
        RValue_Free(value);
        value->m_arr = RefArray::Create(value);
        value->m_kind = VALUE_ARRAY;
        if (clearFlags) value->m_flags = 0;
        return value->m_arr;
    }
    RefArray* record = value->m_arr;
    if (record->m_owner != value && record->m_count.load(std::memory_order_acquire) != 1) {
        value->m_arr = Array_Copy(record, value);
    }
    return value->m_arr;
}
}  // namespace

RValue* Array_GetWriteRefSlow(RValue* value, int32_t index)
{
    RefArray* record = CodeArray_MakeWritable(value, true);
    const int32_t row = index / kArrayRowSplit;
    const int32_t column = index % kArrayRowSplit;
    if (row < 0) return nullptr;
    CodeArray_GrowRows(record, row + 1);
    if (column < 0) return nullptr;
    CodeArray_GrowRow(record, row, column + 1);
    return &record->m_rows[row].m_items[column];
}

RefArray g_arrayWriterNone{};

TArrayWriterStep ArrayWriter_Step(RValue* value, RefArray* held, int32_t index) noexcept
{
    RValue* element = Array_GetWriteRef(value, index);
    RefArray* now = value->Kind() == VALUE_ARRAY ? value->m_arr : nullptr;
    RefArray* keep = (now && now->m_owner == value) ? now : &g_arrayWriterNone;
    if (keep != held) {
        if (keep != &g_arrayWriterNone) keep->Inc();
        // The element is in the value's record, so letting the old one go cannot free it.
        if (held != &g_arrayWriterNone) ArrayWriter_Release(held);
    }
    return {element, keep};
}

void ArrayWriter_Release(RefArray* record) noexcept
{
    RValue reference;
    reference.m_arr = record;
    reference.m_flags = 0;
    reference.m_kind = VALUE_ARRAY;
    RValue_Free(&reference);
}

void Array_SetElement(RValue* value, const RValue* src, int32_t index)
{
    g_arrayIndexError.m_set = false;
    RefArray* record = (value->Kind() == VALUE_ARRAY) ? value->m_arr : nullptr;
    const int32_t row = index / kArrayRowSplit;
    const int32_t column = index % kArrayRowSplit;
    if (!record || row < 0 || column < 0) {
        CodeArray_FillError(record, row, column);
        return;
    }
    CodeArray_GrowRows(record, row + 1);
    CodeArray_GrowRow(record, row, column + 1);
    RValue::Assign(&record->m_rows[row].m_items[column], src);
}

void Variable_AssignWithIndex(RValue* slot, const RValue* src, int32_t index)
{
    if (index == kArrayNoIndex) {
        RValue::Assign(slot, src);
        return;
    }
    // src may be an element of the array being copied or grown: hold a copy while writing.
    RValue held;
    RValue::InitCopy(&held, src);
    RefArray* record = CodeArray_MakeWritable(slot, false);
    Array_SetElement(slot, &held, index);
    if (!record->m_owner) record->m_owner = slot;
    RValue_Free(&held);
}
