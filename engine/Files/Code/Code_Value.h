#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

// The script value and the reference-counted records behind strings and arrays.
// Compiled game code reads and writes these fields directly, so the layout and the release
// rules below are a contract with it: the value stays 16 bytes.

class ZVObjectBase;
class IBuffer;
struct RefString;
struct RefArray;

enum RValueKind : uint32_t {
    VALUE_REAL = 0,
    VALUE_STRING = 1,
    VALUE_ARRAY = 2,
    VALUE_PTR = 3,
    VALUE_VEC3 = 4,
    VALUE_UNDEFINED = 5,
    VALUE_OBJECT = 6,
    VALUE_INT32 = 7,
    VALUE_VEC4 = 8,
    VALUE_VEC44 = 9,
    VALUE_INT64 = 10,
    VALUE_ACCESSOR = 11,
    VALUE_NULL = 12,
    VALUE_BOOL = 13,
    VALUE_ITERATOR = 14,
    VALUE_UNSET = 0xFFFFFF,
};

constexpr uint32_t kValueKindMask = 0xFFFFFF;
// Flags bit 3: a ptr value owns its pointee (deleted through its virtual destructor).
constexpr uint32_t kValueFlagOwnsPointee = 8;
// The array index that means "no index: the whole value".
constexpr int32_t kArrayNoIndex = INT32_MIN;
// Flat array indices split into rows of this many columns.
constexpr int32_t kArrayRowSplit = 32000;

// A pointee a ptr value may own: deleted through this virtual destructor on release.
class IValueOwned
{
public:
    virtual ~IValueOwned() = default;
};

struct RValue
{
    union {
        double m_real;
        int32_t m_i32;
        int64_t m_i64;
        void* m_ptr;
        RefString* m_str;
        RefArray* m_arr;
        ZVObjectBase* m_obj;
    };
    uint32_t m_flags;
    uint32_t m_kind;

    uint32_t Kind() const { return m_kind & kValueKindMask; }
    // Whether the value is a real, a bool or an integer: what Real() reads without a call.
    bool IsNumber() const
    {
        const uint32_t k = Kind();
        return k == VALUE_REAL || k == VALUE_BOOL || k == VALUE_INT32 || k == VALUE_INT64;
    }
    // The value as a real, the one fast read for hot paths: a number as above inline, any
    // other kind through RValue_ToReal (a numeric string converts; the rest are reported).
    inline double Real() const;
    // Kinds 1 to 4 own a resource and are released before being overwritten.
    // Kinds 1 to 4 (string, array, pointer, object) hold what a release must let go of.
    static bool KindOwnsResource(uint32_t kind) { return ((kind - 1) & kValueKindMask) < 4; }
    bool OwnsResource() const { return KindOwnsResource(m_kind); }

    // Copy-construction: dst is raw memory and is not released first.
    static void InitCopy(RValue* dst, const RValue* src);
    // Assignment: releases dst's old content; assigning a value to itself changes nothing.
    static void Assign(RValue* dst, const RValue* src);

    // Read access for compiled code: the element, or null (reported); a value that is not
    // an array is returned itself. Inline for the common case (an owned first row).
    static inline RValue* GetArrayElementRef(RValue* value, int32_t index);
    static RValue* GetArrayElementRefSlow(RValue* value, int32_t index);

    // Binary form through an engine buffer's typed writes and reads. The reader takes raw
    // memory; it checks every count against the bytes left, and on damaged data answers false
    // with the value undefined.
    static void WriteToBuffer(const RValue* value, IBuffer* buffer);
    static bool ReadFromBuffer(RValue* value, IBuffer* buffer);

    // Compound operators used by compiled code: the left value changes and is returned.
    static RValue* AddAssign(RValue* lhs, const RValue* rhs);
    static RValue* AddAssignReal(RValue* lhs, double rhs);
    static RValue* AddAssignInt(RValue* lhs, int32_t rhs);
    static RValue* AddAssignText(RValue* lhs, const char* rhs);
    static RValue* SubAssign(RValue* lhs, const RValue* rhs);
    static RValue* MulAssign(RValue* lhs, const RValue* rhs);
    static RValue* DivAssign(RValue* lhs, const RValue* rhs);
    static RValue* ModAssign(RValue* lhs, const RValue* rhs);
    static RValue* OrAssignInt(RValue* lhs, int32_t rhs);
    static RValue* OrAssignInt64(RValue* lhs, int64_t rhs);
    // result (raw memory) receives a copy of the old value, then the value steps by one.
    static RValue* PostIncrement(RValue* value, RValue* result);
};
static_assert(sizeof(RValue) == 16, "the script value is 16 bytes");

double RValue_ToReal(const RValue* value);
inline double RValue::Real() const
{
    switch (Kind()) {
        case VALUE_REAL:
        case VALUE_BOOL:
            return m_real;
        case VALUE_INT32:
            return m_i32;
        case VALUE_INT64:
            return static_cast<double>(m_i64);
        default:
            return RValue_ToReal(this);
    }
}

// A reference-counted UTF-8 text. Counts rise atomically and fall under the
// string-and-array lock, so a decrement on the collector thread never loses an increment.
struct RefString
{
    char* m_text;  // engine allocator block, NUL-terminated; may be null
    std::atomic<int32_t> m_count;
    int32_t m_length;  // bytes without the NUL

    // A record with an uncleared text block of n + 1 bytes (the NUL is written), count 1.
    static RefString* CreateWithLength(int32_t n);
    // A record with a copy of the text (null stays null, length 0), count 1.
    static RefString* CreateFromText(const char* text);
    static RefString* CreateFromBytes(const char* bytes, int32_t length);
    void Inc() { m_count.fetch_add(1, std::memory_order_relaxed); }
    // Drops one reference under the lock; frees the record at zero.
    static void Dec(RefString* record);
    static void Release(RefString* record)
    {
        if (record) Dec(record);
    }
};

struct RefArrayRow
{
    int32_t m_length;
    RValue* m_items;  // null while the length is 0
};

constexpr int32_t kArrayTouched = -2;
constexpr int32_t kArrayUntouched = -1;

// A two-dimensional array: flat index i is row i / 32000, column i % 32000.
struct RefArray
{
    std::atomic<int32_t> m_count;
    RefArrayRow* m_rows;    // null while there are no rows
    const RValue* m_owner;  // compared, never dereferenced; the value that may write in place
    uint32_t m_mark;        // visit mark of the printer; 0 when new
    int32_t m_rowCount;
    // Row 0's items and its length (at most one row's split) again, kept in step by the row
    // growth, so the element fast paths do not go through the row table. The length is 0 while
    // the record is untouched (below), which keeps the inline writes out.
    RValue* m_items0;
    int32_t m_length0;
    // A copy-on-write copy of elements that owned nothing is untouched until out-of-line code
    // hands out a second element for writing, or the first one again (the inline write paths,
    // which would hand them out unseen, stay out meanwhile). Freeing an untouched record then
    // looks only at the one element handed out, instead of reading every element's kind again.
    // kArrayTouched for every other record; kArrayUntouched while none was handed out; else the
    // flat index of that element.
    int32_t m_untouched = kArrayTouched;

    static RefArray* Create(const RValue* owner);
    void Inc() { m_count.fetch_add(1, std::memory_order_relaxed); }
};

// The owner mark assignment leaves on an array that had no owner: it matches no value.
extern const RValue* const g_arrayNoLiveOwner;

// The string-and-array lock ("MemoryManagerMutex"); made on first use, race-free.
class Mutex;
Mutex& RefValue_Lock();

// --- value operations ---
inline void RValue_InitUnset(RValue* value)
{
    value->m_i64 = 0;
    value->m_flags = 0;
    value->m_kind = VALUE_UNSET;
}
// Releases what kinds 1 to 4 own; the kind and flags stay for the caller to overwrite. A
// value that owns nothing is left as it is without a call.
void RValue_FreeOwned(RValue* value);
inline void RValue_Free(RValue* value)
{
    if (value->OwnsResource()) RValue_FreeOwned(value);
}
void RValue_CreateString(RValue* value, const char* text);
void RValue_CreateStringBytes(RValue* value, const char* bytes, int32_t length);
void RValue_AssignString(RValue* value, const char* text);
// Makes the value a string of an engine-held record, adding one reference to it.
void RValue_SetFromHeldString(RValue* value, RefString* record);
// Makes the value a string holding the record, adopting the caller's reference.
void RValue_AdoptString(RValue* value, RefString* record);
const char* RValue_GetStringPtr(const RValue* value);
void VM_NewObjectValue(RValue* value);
void VM_NewScriptRefValue(RValue* value);

// A value that owns nothing is overwritten without the call to release it.
inline void RValue_SetReal(RValue* value, double d)
{
    if (value->OwnsResource()) [[unlikely]]
        RValue_FreeOwned(value);
    value->m_real = d;
    value->m_flags = 0;
    value->m_kind = VALUE_REAL;
}
inline void RValue_SetUndefined(RValue* value)
{
    if (value->OwnsResource()) [[unlikely]]
        RValue_FreeOwned(value);
    value->m_i64 = 0;
    value->m_flags = 0;
    value->m_kind = VALUE_UNDEFINED;
}

// --- text blocks of the engine allocator ---
char* VM_StrDup(const char* text);
char* VM_StrDupWithLength(const char* text, int32_t* length);
void VM_Free(void* block);
void* Code_Alloc(size_t n);
void Code_Free(void* block);

// --- arrays ---
// Copies element index (or the whole value for kArrayNoIndex) into out; false when out of
// range, with the index error record filled and out the real 0.
bool Array_GetElement(RValue* out, RValue* value, int32_t index);
RValue* Array_ElementPtr(const RValue* value, int32_t index);
// Write access: creates, copies on write and grows; null for a negative index. Inline for
// the common case (an element of the first row the value may write in place); the rest is
// out of line and kept off the inline path's straight line.
inline RValue* Array_GetWriteRef(RValue* value, int32_t index);
[[gnu::cold]] RValue* Array_GetWriteRefSlow(RValue* value, int32_t index);
void Array_SetElement(RValue* value, const RValue* src, int32_t index);
void Variable_AssignWithIndex(RValue* slot, const RValue* src, int32_t index);
// The copy made by copy-on-write; the writer's reference moves from record to the copy.
RefArray* Array_Copy(RefArray* record, const RValue* writer);
// Frees a record whose last reference has gone, releasing what its elements own. Under the
// string-and-array lock.
void RefArray_FreeRecord(RefArray* record);
int32_t Array_Length(const RValue* value);
// Grow a record to at least this many rows, or one row to at least this many elements
// (new rows are empty, new elements the real 0); never shrink.
void RefArray_GrowRows(RefArray* record, int32_t rows);
void RefArray_GrowRow(RefArray* record, int32_t row, int32_t length);

// Filled by a failed element read or store; callers test m_set right after the call.
struct TArrayIndexError
{
    bool m_set;
    int32_t m_row;
    int32_t m_column;
    int32_t m_rowCount;   // 0 without a record
    int32_t m_rowLength;  // -1 when the row does not exist
};
extern TArrayIndexError g_arrayIndexError;

inline RValue* RValue::GetArrayElementRef(RValue* value, int32_t index)
{
    RefArray* r = value->m_arr;
    if (value->Kind() == VALUE_ARRAY && r && r->m_owner &&
        static_cast<uint32_t>(index) < static_cast<uint32_t>(r->m_length0)) {
        return &r->m_items0[index];
    }
    return GetArrayElementRefSlow(value, index);
}

// Ownership before the bounds: the owner compare is the common way through, and the count
// is read only when the value is not the owner.
inline RValue* Array_GetWriteRef(RValue* value, int32_t index)
{
    RefArray* r = value->m_arr;
    if (value->Kind() == VALUE_ARRAY && r) [[likely]] {
        if ((r->m_owner == value || r->m_count.load(std::memory_order_acquire) == 1) &&
            static_cast<uint32_t>(index) < static_cast<uint32_t>(r->m_length0)) [[likely]] {
            return &r->m_items0[index];
        }
    }
    return Array_GetWriteRefSlow(value, index);
}

// The record a writer keeps while it holds none: zero length, and an owner (null) that is
// never a value, so no write matches it.
extern RefArray g_arrayWriterNone;
struct TArrayWriterStep
{
    RValue* m_element;
    RefArray* m_record;  // the record now held, or g_arrayWriterNone
};
// A write the inline check did not take, as Array_GetWriteRef; then the writer holds a
// reference to the value's record if the value is its owner, and lets go of the one it held.
// Neither throws (the allocator answers null), so a loop around a writer needs no clean-up
// path that would take the writer's address and keep its fields out of registers.
[[gnu::cold]] TArrayWriterStep ArrayWriter_Step(RValue* value, RefArray* held, int32_t index) noexcept;
void ArrayWriter_Release(RefArray* record) noexcept;

// Element writes to one array value from native code, for loops: each write is the same as
// Array_GetWriteRef(value, index), and checks inline, without a call, that the value still
// points to the record of the last write, is still its owner, and that the index is inside
// row 0. Everything else (the first write, creation, copy-on-write, growth, other rows, an
// array the value uses without owning it) goes out of line. While the value owns the record
// the writer holds a reference to it, so the record outlives whatever happens to the value
// between writes and its fields may be read before the value's kind is known: a value that
// lets go of the record (release, move, copy-on-write, new content) stops pointing to it or
// stops being its owner. A held record's rows only grow, so the row 0 length seen at the last
// call out is a floor for the live one: an index past it just goes out of line again. The
// items are read live on every write, since other code may grow the array in between. The
// extra reference is the only thing the writer changes (a holder left alone with a record
// the writer still holds copies it on its next write, which no script can tell apart).
class CArrayWriter
{
public:
    explicit CArrayWriter(RValue* value) : m_value(value), m_record(&g_arrayWriterNone), m_length(0) {}
    ~CArrayWriter()
    {
        if (m_record != &g_arrayWriterNone) ArrayWriter_Release(m_record);
    }
    CArrayWriter(const CArrayWriter&) = delete;
    CArrayWriter& operator=(const CArrayWriter&) = delete;

    RValue* Ref(int32_t index)
    {
        RefArray* r = m_record;
        if (uint64_t(static_cast<uint32_t>(index)) < m_length && m_value->m_arr == r && r->m_owner == m_value)
            [[likely]] {
            return &r->m_items0[index];
        }
        // By value in registers: the writer's own fields never leave them in the loop.
        const TArrayWriterStep step = ArrayWriter_Step(m_value, r, index);
        m_record = step.m_record;
        m_length = static_cast<uint32_t>(step.m_record->m_length0);
        return step.m_element;
    }

private:
    RValue* m_value;
    RefArray* m_record;
    // Row 0's length when last seen; 0 while no record is held. 64 bits wide, so the compare
    // with the index needs no widening of its own on every write.
    uint64_t m_length;
};

// Holds one script value for engine and test code: copies and moves keep the counts right.
class CValueHolder
{
public:
    CValueHolder() { RValue_InitUnset(&m_value); }
    explicit CValueHolder(const RValue& v) { RValue::InitCopy(&m_value, &v); }
    CValueHolder(const CValueHolder& other) { RValue::InitCopy(&m_value, &other.m_value); }
    CValueHolder(CValueHolder&& other) noexcept : m_value(other.m_value)
    {
        // The array's owner is a value's identity: it moves with the value.
        if (m_value.Kind() == VALUE_ARRAY && m_value.m_arr && m_value.m_arr->m_owner == &other.m_value) {
            m_value.m_arr->m_owner = &m_value;
        }
        RValue_InitUnset(&other.m_value);
    }
    // Takes over a fresh value and the references it holds (no count changes).
    static CValueHolder Adopt(const RValue& raw)
    {
        CValueHolder h;
        h.m_value = raw;
        return h;
    }
    CValueHolder& operator=(const CValueHolder& other)
    {
        RValue::Assign(&m_value, &other.m_value);
        return *this;
    }
    ~CValueHolder() { RValue_Free(&m_value); }
    RValue* Get() { return &m_value; }
    const RValue* Get() const { return &m_value; }

private:
    RValue m_value;
};
