/*
 * Implements the script stack, queue and priority queue over arrays of RValue slots, leaving
 * resizing, release, value text and reference walks to the shared DS helpers. Adding first takes
 * copies of its arguments, then makes room in steps of 16 slots when full, then assigns into the
 * next slot. Most lookups and removals answer pointers into the storage; the priority deletions
 * copy into a caller's result instead. Reading a text checks its version and count before the old
 * contents are dropped, so a text refused there changes nothing.
 */
#include "Files/Support/Support_DS_Stack.h"

#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_Value.h"
#include "Files/Support/Support_DS.h"
#include "Files/Support/Support_DS_Values.h"
#include "Files/Support/Support_Stream.h"

#include <algorithm>
#include <cstring>

namespace {
// Each text starts with its kind's number. A reader takes only its own number and the one below,
// so the text of one kind is refused by the other two.
constexpr int32_t kDSStack_Version = 102;
constexpr int32_t kDSQueue_Version = 202;
constexpr int32_t kDSPriority_Version = 502;

// The version's value mode, or -1 for a version this kind does not read.
int DSStack_Mode(int32_t version, int32_t current, bool legacy)
{
    // With current 102, version 102 gives kDSReadCurrent, 101 gives kDSReadFirst, and 100 or 103
    // is refused. The legacy flag changes the mode but does not widen the accepted versions.
    if (version != current && version != current - 1) return -1;
    if (legacy) return kDSReadLegacy;
    return version == current ? kDSReadCurrent : kDSReadFirst;
}

// A value held bitwise while the slot it came from may move.
RValue DSStack_Hold(const RValue* value)
{
    RValue held;
    RValue::InitCopy(&held, value);
    return held;
}
}  // namespace

// ---- stack ----

CDS_Stack::~CDS_Stack()
{
    Clear();
}

void CDS_Stack::Push(const RValue* value)
{
    // The argument may be one of this stack's own slots, such as the answer of Top, and the resize
    // below can move the storage it points into.
    RValue held = DSStack_Hold(value);
    if (m_count >= m_capacity) {
        DS_ResizeSlots(m_items, m_capacity, m_capacity + 16);
        m_capacity += 16;
    }
    RValue::Assign(&m_items[m_count], &held);
    RValue_Free(&held);
    ++m_count;
}

RValue* CDS_Stack::Pop()
{
    return m_count > 0 ? &m_items[--m_count] : nullptr;
}
RValue* CDS_Stack::Top()
{
    return m_count > 0 ? &m_items[m_count - 1] : nullptr;
}

void CDS_Stack::Clear()
{
    // The popped slots above count may still hold values: release the whole storage.
    DS_FreeSlots(m_items, m_capacity);
    m_count = m_capacity = 0;
}

void CDS_Stack::Copy(const CDS_Stack* source)
{
    if (source == this) return;
    if (!source) {
        Clear();
        return;
    }
    if (source->m_capacity > m_capacity) {
        DS_ResizeSlots(m_items, m_capacity, source->m_capacity);
        m_capacity = source->m_capacity;
    }
    // Runs to the source's capacity rather than its count, so popped slots are copied too. Slots
    // of this stack above that capacity keep their old values until they are overwritten or freed.
    for (int32_t i = 0; i < source->m_capacity; ++i) RValue::Assign(&m_items[i], &source->m_items[i]);
    m_count = source->m_count;
}

char* CDS_Stack::WriteToString() const
{
    MemoryStream stream(0);
    stream.WriteInt32(kDSStack_Version);
    stream.WriteInt32(m_count);
    for (int32_t i = 0; i < m_count; ++i) DS_WriteValue(&stream, &m_items[i]);
    return DS_StreamText(&stream);
}

bool CDS_Stack::ReadFromString(const char* text, bool legacy)
{
    MemoryStream stream(0);
    stream.LoadHex(text);
    const int mode = DSStack_Mode(stream.ReadInt32(), kDSStack_Version, legacy);
    if (mode < 0) return false;
    const int32_t count = stream.ReadInt32();
    if (!DS_TextCountOk(count, &stream)) return false;
    Clear();
    // Clear has just given up the storage, which is why the old size passed here is 0.
    DS_ResizeSlots(m_items, 0, count);
    m_capacity = m_count = count;
    for (int32_t i = 0; i < count; ++i) DS_ReadValue(&m_items[i], &stream, mode);
    return true;
}

void CDS_Stack::MarkObjectRefs(void* marker, int generation) const
{
    DS_MarkValues(m_items, m_count, marker, generation);
}
void CDS_Stack::CollectObjectRefs(CPointerArray<ZVObjectBase>* list) const
{
    DS_CollectValues(m_items, m_count, list);
}

// ---- queue ----

CDS_Queue::~CDS_Queue()
{
    Clear();
    // Clear keeps the queue's storage for reuse, so the destructor has to shrink it to nothing
    // itself.
    DS_ResizeSlots(m_items, m_allocated, 0);
}

void CDS_Queue::Enqueue(const RValue* value)
{
    RValue held = DSStack_Hold(value);
    if (m_end >= m_capacity) {
        // m_capacity is the range in use and m_allocated the real array size. After Clear the
        // capacity is 0, so the first enqueue raises it to 16, and no resize happens when the kept
        // storage already has that many slots.
        const int32_t want = m_capacity + 16;
        if (want > m_allocated) {
            DS_ResizeSlots(m_items, m_allocated, want);
            m_allocated = want;
        }
        m_capacity = want;
    }
    RValue::Assign(&m_items[m_end], &held);
    RValue_Free(&held);
    ++m_end;
}

RValue* CDS_Queue::Dequeue()
{
    if (m_start == m_end) return nullptr;
    RValue* answer = &m_items[m_start++];
    // With m_end 20, the dequeue that brings m_start to 17 moves slots 17 to 19 down to 0 to 2 and
    // answers slot 16. Passing half of m_end ensures that fewer values remain than were dequeued,
    // so the two ranges cannot overlap.
    if (m_start > 16 && m_start > m_end / 2) {
        // The answered slot lies above the copied range, so it still holds its value.
        const int32_t n = m_end - m_start;
        for (int32_t i = 0; i < n; ++i) RValue::Assign(&m_items[i], &m_items[m_start + i]);
        m_end = n;
        m_start = 0;
    }
    return answer;
}

RValue* CDS_Queue::Head()
{
    return m_start == m_end ? nullptr : &m_items[m_start];
}
RValue* CDS_Queue::Tail()
{
    return m_start == m_end ? nullptr : &m_items[m_end - 1];
}

void CDS_Queue::Clear()
{
    DS_ReleaseSlots(m_items, 0, m_allocated);
    m_start = m_end = 0;
    m_capacity = 0;  // the storage is kept for reuse
}

void CDS_Queue::Copy(const CDS_Queue* source)
{
    if (source == this) return;
    if (!source) {
        Clear();
        return;
    }
    if (source->m_capacity > m_allocated) {
        DS_ResizeSlots(m_items, m_allocated, source->m_capacity);
        m_allocated = source->m_capacity;
    }
    // Positions are taken over unchanged below, so the slots before the source's m_start must be
    // copied as well to keep the indexes aligned.
    for (int32_t i = 0; i < source->m_capacity; ++i) RValue::Assign(&m_items[i], &source->m_items[i]);
    m_end = source->m_end;
    m_start = source->m_start;
    m_capacity = source->m_capacity;
}

char* CDS_Queue::WriteToString() const
{
    MemoryStream stream(0);
    stream.WriteInt32(kDSQueue_Version);
    stream.WriteInt32(m_end);
    stream.WriteInt32(m_start);
    stream.WriteInt32(m_capacity);
    // Writes the whole capacity, including dequeued and unused slots, because the stored end and
    // start are absolute slot positions.
    for (int32_t i = 0; i < m_capacity; ++i) DS_WriteValue(&stream, &m_items[i]);
    return DS_StreamText(&stream);
}

bool CDS_Queue::ReadFromString(const char* text, bool legacy)
{
    MemoryStream stream(0);
    stream.LoadHex(text);
    const int mode = DSStack_Mode(stream.ReadInt32(), kDSQueue_Version, legacy);
    if (mode < 0) return false;
    // The three reads follow the order in which WriteToString writes them: end, start, capacity.
    int32_t end = stream.ReadInt32();
    int32_t start = stream.ReadInt32();
    const int32_t n = stream.ReadInt32();
    if (!DS_TextCountOk(n, &stream)) return false;
    Clear();
    DS_ResizeSlots(m_items, m_allocated, 0);
    DS_ResizeSlots(m_items, 0, n);
    m_allocated = m_capacity = n;
    for (int32_t i = 0; i < n; ++i) DS_ReadValue(&m_items[i], &stream, mode);
    // A damaged text may name positions outside its slots: they are brought inside.
    end = std::clamp(end, 0, n);
    // Start is limited by the already corrected end, which keeps Size from going negative. With 16
    // slots, end 40 and start 50 both become 16, an empty queue.
    start = std::clamp(start, 0, end);
    m_end = end;
    m_start = start;
    return true;
}

void CDS_Queue::MarkObjectRefs(void* marker, int generation) const
{
    // Covers the whole capacity, so a dequeued value still counts as a reference while it sits in
    // its slot.
    DS_MarkValues(m_items, m_capacity, marker, generation);
}
void CDS_Queue::CollectObjectRefs(CPointerArray<ZVObjectBase>* list) const
{
    DS_CollectValues(m_items, m_capacity, list);
}

// ---- priority queue ----

CDS_Priority::~CDS_Priority()
{
    Clear();
}

void CDS_Priority::Add(const RValue* value, const RValue* priority)
{
    RValue v = DSStack_Hold(value);
    RValue p = DSStack_Hold(priority);
    // The two arrays grow together and share their indexes, so testing the capacity of the values
    // is enough for both.
    if (m_count >= m_valueCapacity) {
        DS_ResizeSlots(m_values, m_valueCapacity, m_count + 16);
        DS_ResizeSlots(m_priorities, m_priorityCapacity, m_count + 16);
        m_valueCapacity = m_priorityCapacity = m_count + 16;
    }
    RValue::Assign(&m_values[m_count], &v);
    RValue::Assign(&m_priorities[m_count], &p);
    RValue_Free(&v);
    RValue_Free(&p);
    ++m_count;
}

// Linear search within the script precision. When equal values were added more than once, the
// lowest index is found, so changing, finding or deleting by value affects that one entry only.
int32_t CDS_Priority::IndexOf(const RValue* value) const
{
    const double epsilon = DS_GetPrecision();
    for (int32_t i = 0; i < m_count; ++i) {
        if (DS_CompareValues(&m_values[i], value, epsilon, false) == 0) return i;
    }
    return -1;
}

void CDS_Priority::ChangePriority(const RValue* value, const RValue* priority)
{
    const int32_t i = IndexOf(value);
    if (i >= 0) RValue::Assign(&m_priorities[i], priority);
}

RValue* CDS_Priority::FindPriority(const RValue* value)
{
    const int32_t i = IndexOf(value);
    return i >= 0 ? &m_priorities[i] : nullptr;
}

namespace {
// Moves the last entry into slot i (whole slots); slot i must be released already.
void DSPriority_FillHole(RValue* items, int32_t i, int32_t last)
{
    // The bytes are moved without a copy of the value, so ownership passes to slot i. Zeroing the
    // old slot keeps two slots from owning the same contents; when i is the last slot, only the
    // zeroing is done.
    if (i != last) std::memcpy(static_cast<void*>(&items[i]), &items[last], sizeof(RValue));
    std::memset(static_cast<void*>(&items[last]), 0, sizeof(RValue));
}
}  // namespace

void CDS_Priority::DeleteValue(const RValue* value)
{
    // The argument is not used after this search, so it may point at the very slot that is
    // released below.
    const int32_t i = IndexOf(value);
    if (i < 0) return;
    RValue_Free(&m_values[i]);
    RValue_Free(&m_priorities[i]);
    DSPriority_FillHole(m_values, i, m_count - 1);
    DSPriority_FillHole(m_priorities, i, m_count - 1);
    --m_count;
}

int32_t CDS_Priority::Best(bool max) const
{
    if (m_count <= 0) return -1;
    const double epsilon = DS_GetPrecision();
    int32_t best = 0;
    for (int32_t i = 1; i < m_count; ++i) {
        const int c = DS_CompareValues(&m_priorities[i], &m_priorities[best], epsilon, false);
        // The strict comparison keeps the earlier index on a tie: priorities 3, 7, 7 give index 1
        // for the maximum.
        if (max ? c > 0 : c < 0) best = i;
    }
    return best;
}

RValue* CDS_Priority::FindMax()
{
    const int32_t i = Best(true);
    return i >= 0 ? &m_values[i] : nullptr;
}

RValue* CDS_Priority::FindMin()
{
    const int32_t i = Best(false);
    return i >= 0 ? &m_values[i] : nullptr;
}

void CDS_Priority::DeleteBest(bool max, RValue* result)
{
    // Set before the search so that an empty queue answers the real 0.
    RValue_SetReal(result, 0);
    const int32_t i = Best(max);
    if (i < 0) return;
    // The result must get its copy before the slot is released.
    RValue::Assign(result, &m_values[i]);
    RValue_Free(&m_values[i]);
    RValue_Free(&m_priorities[i]);
    // Filling the hole changes the order among ties. With a at priority 1 and b, c, d at 4,
    // removing the maximum takes b and moves d into its slot, so the next maximum is d, not c.
    DSPriority_FillHole(m_values, i, m_count - 1);
    DSPriority_FillHole(m_priorities, i, m_count - 1);
    --m_count;
}

void CDS_Priority::DeleteMax(RValue* result)
{
    DeleteBest(true, result);
}
void CDS_Priority::DeleteMin(RValue* result)
{
    DeleteBest(false, result);
}

void CDS_Priority::Clear()
{
    DS_FreeSlots(m_values, m_valueCapacity);
    DS_FreeSlots(m_priorities, m_priorityCapacity);
    m_count = m_valueCapacity = m_priorityCapacity = 0;
}

void CDS_Priority::Copy(const CDS_Priority* source)
{
    if (source == this) return;
    if (!source) {
        Clear();
        return;
    }
    const int32_t cap = source->m_valueCapacity;
    if (cap > m_valueCapacity) {
        DS_ResizeSlots(m_values, m_valueCapacity, cap);
        DS_ResizeSlots(m_priorities, m_priorityCapacity, cap);
        m_valueCapacity = m_priorityCapacity = cap;
    }
    for (int32_t i = 0; i < cap; ++i) {
        RValue::Assign(&m_values[i], &source->m_values[i]);
        RValue::Assign(&m_priorities[i], &source->m_priorities[i]);
    }
    m_count = source->m_count;
}

char* CDS_Priority::WriteToString() const
{
    MemoryStream stream(0);
    stream.WriteInt32(kDSPriority_Version);
    stream.WriteInt32(m_count);
    // All priorities come before all values, and ReadFromString relies on this order.
    for (int32_t i = 0; i < m_count; ++i) DS_WriteValue(&stream, &m_priorities[i]);
    for (int32_t i = 0; i < m_count; ++i) DS_WriteValue(&stream, &m_values[i]);
    return DS_StreamText(&stream);
}

bool CDS_Priority::ReadFromString(const char* text, bool legacy)
{
    MemoryStream stream(0);
    stream.LoadHex(text);
    const int mode = DSStack_Mode(stream.ReadInt32(), kDSPriority_Version, legacy);
    if (mode < 0) return false;
    const int32_t count = stream.ReadInt32();
    // Each entry stores two values. The cast comes before the doubling, since a count above
    // 1073741823 would overflow 32 bits.
    if (!DS_TextCountOk(static_cast<int64_t>(count) * 2, &stream)) return false;
    Clear();
    DS_ResizeSlots(m_values, 0, count);
    DS_ResizeSlots(m_priorities, 0, count);
    m_valueCapacity = m_priorityCapacity = m_count = count;
    for (int32_t i = 0; i < count; ++i) DS_ReadValue(&m_priorities[i], &stream, mode);
    for (int32_t i = 0; i < count; ++i) DS_ReadValue(&m_values[i], &stream, mode);
    return true;
}

void CDS_Priority::MarkObjectRefs(void* marker, int generation) const
{
    // Priorities are RValues as well and can hold object references, so both arrays are walked.
    DS_MarkValues(m_values, m_valueCapacity, marker, generation);
    DS_MarkValues(m_priorities, m_priorityCapacity, marker, generation);
}
void CDS_Priority::CollectObjectRefs(CPointerArray<ZVObjectBase>* list) const
{
    DS_CollectValues(m_values, m_valueCapacity, list);
    DS_CollectValues(m_priorities, m_priorityCapacity, list);
}
