#include "Files/Code/Code_Value.h"

#include "Files/Code/Code_Error.h"
#include "Platform/MemoryManager.h"
#include "Platform/Mutex.h"

#include <cstddef>
#include <cstring>

TArrayIndexError g_arrayIndexError{};

namespace {
// A record's block has room for a row table of one row right after it: most arrays have one
// row, and then the record and its row table are one allocation. A longer table is a block of
// its own; the first row moves out of the record's block into it.
constexpr int32_t kCodeArrayInlineRows = 1;

RefArrayRow* CodeArray_InlineRows(RefArray* record)
{
    return reinterpret_cast<RefArrayRow*>(record + 1);
}
}  // namespace

RefArray* RefArray::Create(const RValue* owner)
{
    void* block = MemoryManager::Alloc(sizeof(RefArray) + sizeof(RefArrayRow) * kCodeArrayInlineRows,
                                       "Files/Code/Code_Main", __LINE__, false);
    RefArray* record = new (block) RefArray;
    record->m_count.store(1, std::memory_order_relaxed);
    record->m_rows = nullptr;
    record->m_owner = owner;
    record->m_mark = 0;
    record->m_rowCount = 0;
    record->m_items0 = nullptr;
    record->m_length0 = 0;
    record->m_untouched = kArrayTouched;
    return record;
}

namespace {
void CodeArray_GrowRows(RefArray* record, int32_t rows)
{
    if (rows <= record->m_rowCount) return;
    RefArrayRow* inlineRows = CodeArray_InlineRows(record);
    if (rows <= kCodeArrayInlineRows) {
        record->m_rows = inlineRows;
    } else if (!record->m_rows || record->m_rows == inlineRows) {
        auto* table = static_cast<RefArrayRow*>(MemoryManager::Alloc(
            sizeof(RefArrayRow) * static_cast<size_t>(rows), "Files/Code/Code_Main", __LINE__, false));
        if (record->m_rowCount > 0)
            std::memcpy(static_cast<void*>(table), record->m_rows,
                        sizeof(RefArrayRow) * static_cast<size_t>(record->m_rowCount));
        record->m_rows = table;
    } else {
        MemoryManager::SetLength(record->m_rows, sizeof(RefArrayRow) * static_cast<size_t>(rows),
                                 "Files/Code/Code_Main", __LINE__);
    }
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
        if (record->m_untouched != kArrayTouched) record->m_length0 = 0;
    }
}

// Out-of-line code hands out element (row, column) for writing, or writes it. An untouched
// record stays so for its first element only: after that the inline writes take over again,
// so an element written over and over does not keep them out (row 0's columns past the split
// share flat indices with later rows, so they end it at once).
void CodeArray_Touch(RefArray* record, int32_t row, int32_t column)
{
    if (record->m_untouched == kArrayTouched) [[likely]]
        return;
    const int64_t flat = int64_t(row) * kArrayRowSplit + column;
    if (record->m_untouched == kArrayUntouched && column < kArrayRowSplit && flat <= INT32_MAX) {
        record->m_untouched = static_cast<int32_t>(flat);
        return;
    }
    record->m_untouched = kArrayTouched;
    const RefArrayRow& first = record->m_rows[0];  // an element was handed out: there are rows
    CodeArray_SetRow(record, 0, first.m_items, first.m_length);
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

namespace {
// Four 32-bit lanes: one element is its payload (lanes 0 and 1), its flags and its kind word.
typedef uint32_t TCodeArrayLanes __attribute__((vector_size(16)));
static_assert(sizeof(TCodeArrayLanes) == sizeof(RValue) && offsetof(RValue, m_kind) == 12,
              "an element is four lanes with the kind word last");

// The OR and the AND of a row's kinds (24 bits each): equal when every element has one kind,
// and an OR of 0 means a row of reals. Either way no element needs looking at by itself.
struct TCodeArrayKinds
{
    uint32_t any;
    uint32_t all;
    bool Uniform() const { return any == all; }
};

// Four elements a step, each lane of accumulators its own chain of ORs and ANDs, so the
// sweep runs at the speed of the loads rather than of one chain.
constexpr int32_t kCodeArrayLanesStep = 4;

struct TCodeArrayKindSweep
{
    TCodeArrayLanes any[kCodeArrayLanesStep] = {};
    TCodeArrayLanes all[kCodeArrayLanesStep] = {~TCodeArrayLanes{}, ~TCodeArrayLanes{}, ~TCodeArrayLanes{},
                                                ~TCodeArrayLanes{}};

    void Take(int32_t chain, const TCodeArrayLanes& lanes)
    {
        any[chain] |= lanes;
        all[chain] &= lanes;
    }
    TCodeArrayKinds Kinds() const
    {
        const TCodeArrayLanes a = (any[0] | any[1]) | (any[2] | any[3]);
        const TCodeArrayLanes b = (all[0] & all[1]) & (all[2] & all[3]);
        return {a[3] & kValueKindMask, b[3] & kValueKindMask};
    }
};

TCodeArrayLanes CodeArray_Load(const RValue* item)
{
    TCodeArrayLanes lanes;
    std::memcpy(&lanes, item, sizeof lanes);
    return lanes;
}

// Copies n elements byte for byte (one pass: the kinds are gathered as the bytes go by).
TCodeArrayKinds CodeArray_CopyItems(RValue* to, const RValue* from, int32_t n)
{
    TCodeArrayKindSweep sweep;
    int32_t c = 0;
    for (; c + kCodeArrayLanesStep <= n; c += kCodeArrayLanesStep) {
        for (int32_t k = 0; k < kCodeArrayLanesStep; ++k) {
            const TCodeArrayLanes lanes = CodeArray_Load(&from[c + k]);
            std::memcpy(static_cast<void*>(&to[c + k]), &lanes, sizeof lanes);
            sweep.Take(k, lanes);
        }
    }
    for (; c < n; ++c) {
        const TCodeArrayLanes lanes = CodeArray_Load(&from[c]);
        std::memcpy(static_cast<void*>(&to[c]), &lanes, sizeof lanes);
        sweep.Take(0, lanes);
    }
    return sweep.Kinds();
}

// From the end: right after a copy, the part written last is the likeliest still in the cache.
TCodeArrayKinds CodeArray_ScanKinds(const RValue* items, int32_t n)
{
    TCodeArrayKindSweep sweep;
    int32_t c = n;
    for (; c >= kCodeArrayLanesStep; c -= kCodeArrayLanesStep) {
        for (int32_t k = 1; k <= kCodeArrayLanesStep; ++k) sweep.Take(k - 1, CodeArray_Load(&items[c - k]));
    }
    for (; c > 0; --c) sweep.Take(0, CodeArray_Load(&items[c - 1]));
    return sweep.Kinds();
}

// Kinds whose copies take a reference: strings and arrays count, objects pass the write barrier.
bool CodeArray_KindIsReferenced(uint32_t kind)
{
    return kind == VALUE_STRING || kind == VALUE_ARRAY || kind == VALUE_OBJECT;
}
}  // namespace

RefArray* Array_Copy(RefArray* record, const RValue* writer)
{
    RefArray* copy = RefArray::Create(writer);
    CodeArray_GrowRows(copy, record->m_rowCount);
    bool ownsNothing = true;
    for (int32_t r = 0; r < record->m_rowCount; ++r) {
        const RefArrayRow& from = record->m_rows[r];
        if (from.m_length <= 0) continue;
        // One block, uncleared since every byte is copied over, then the references the copies
        // hold (as copy-construction takes them), taken one by one unless every element is of
        // one kind that holds none.
        const size_t bytes = sizeof(RValue) * static_cast<size_t>(from.m_length);
        auto* items =
            static_cast<RValue*>(MemoryManager::Alloc(bytes, "Files/Code/Code_Main", __LINE__, false));
        if (!items) continue;
        const TCodeArrayKinds kinds = CodeArray_CopyItems(items, from.m_items, from.m_length);
        CodeArray_SetRow(copy, r, items, from.m_length);
        if (!kinds.Uniform() || RValue::KindOwnsResource(kinds.any)) ownsNothing = false;
        if (kinds.Uniform() && !CodeArray_KindIsReferenced(kinds.any)) continue;
        const RValue* source = from.m_items;
        for (int32_t c = 0; c < from.m_length; ++c) {
            if (CodeArray_KindIsReferenced(source[c].Kind())) RValue::InitCopy(&items[c], &source[c]);
        }
    }
    if (ownsNothing) {
        copy->m_untouched = kArrayUntouched;
        copy->m_length0 = 0;
    }
    // The writer's reference moves to the copy. Mended: the old count drops under the lock,
    // like every other decrement, so a release on the collector thread cannot be lost; and
    // when that release came first, this was the last reference and the old record goes.
    MutexLock lock(RefValue_Lock());
    if (record->m_count.fetch_sub(1, std::memory_order_acq_rel) <= 1) RefArray_FreeRecord(record);
    return copy;
}

void RefArray_FreeRecord(RefArray* record)
{
    // An untouched record's elements own nothing, but for the one it handed out.
    const int32_t handed = record->m_untouched;
    if (handed >= 0) {
        RValue* item = CodeArray_At(record, handed / kArrayRowSplit, handed % kArrayRowSplit);
        if (item) RValue_SetUndefined(item);
    }
    for (int32_t r = 0; r < record->m_rowCount; ++r) {
        RefArrayRow& row = record->m_rows[r];
        RValue* items = row.m_items;
        const int32_t n = row.m_length;
        // Elements holding a resource are released one by one and left undefined (a release
        // may run a destructor); the rest own nothing and go with the block as they are.
        if (record->m_untouched == kArrayTouched) {
            const TCodeArrayKinds kinds = CodeArray_ScanKinds(items, n);
            if (!kinds.Uniform() || RValue::KindOwnsResource(kinds.any)) {
                for (int32_t c = 0; c < n; ++c) {
                    if (items[c].OwnsResource()) RValue_SetUndefined(&items[c]);
                }
            }
        }
        MemoryManager::Free(items);
    }
    if (record->m_rows != CodeArray_InlineRows(record)) MemoryManager::Free(record->m_rows);
    record->~RefArray();
    MemoryManager::Free(record);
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
    CodeArray_Touch(record, row, column);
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
    const int32_t row = index / kArrayRowSplit;
    const int32_t column = index % kArrayRowSplit;
    RValue* item = CodeArray_At(value->m_arr, row, column);
    if (item) CodeArray_Touch(value->m_arr, row, column);  // the caller may write through it
    return item;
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
    CodeArray_Touch(record, row, column);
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
    CodeArray_Touch(record, row, column);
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
