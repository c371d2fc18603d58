#include "Files/Support/Support_DS_List.h"

#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Value.h"
#include "Files/Math/Math_Random.h"
#include "Files/Support/Support_DS.h"
#include "Files/Support/Support_DS_Values.h"
#include "Files/Support/Support_Stream.h"

#include <cstring>

namespace {
constexpr int32_t kDSList_Version = 302;
constexpr int32_t kDSList_FirstVersion = 301;

void DSList_Swap(RValue* a, RValue* b)
{
    RValue t;
    std::memcpy(static_cast<void*>(&t), a, sizeof t);
    std::memcpy(static_cast<void*>(a), b, sizeof t);
    std::memcpy(static_cast<void*>(b), &t, sizeof t);
}
}  // namespace

CDS_List::CDS_List() = default;

CDS_List::~CDS_List()
{
    Clear();
    DS_ResizeSlots(m_items, m_capacity, 0);
}

void CDS_List::GrowTo(int32_t n)
{
    if (n <= m_capacity) return;
    DS_ResizeSlots(m_items, m_capacity, n);
    m_capacity = n;
}

void CDS_List::Add(const RValue* value)
{
    if (m_count >= m_capacity) {
        // value may be a slot of this list, which the growth moves.
        RValue held;
        RValue::InitCopy(&held, value);
        GrowTo(m_capacity < 128 ? m_count + 16 : m_count + m_capacity / 8);
        RValue::Assign(&m_items[m_count], &held);
        RValue_Free(&held);
    } else {
        RValue::Assign(&m_items[m_count], value);
    }
    ++m_count;
}

void CDS_List::Insert(int32_t index, const RValue* value)
{
    if (index < 0 || index > m_count) return;
    if (m_count >= m_capacity) GrowTo(m_capacity + 16);
    // The slot at count is fresh or released, so moving over it loses nothing; a bitwise
    // copy of value goes in first, in case it is itself a slot of this list.
    RValue held;
    RValue::InitCopy(&held, value);
    std::memmove(static_cast<void*>(&m_items[index + 1]), &m_items[index],
                 sizeof(RValue) * static_cast<size_t>(m_count - index));
    std::memcpy(static_cast<void*>(&m_items[index]), &held, sizeof held);
    ++m_count;
}

void CDS_List::Delete(int32_t index)
{
    if (index < 0 || index >= m_count) return;
    RValue_Free(&m_items[index]);
    std::memmove(static_cast<void*>(&m_items[index]), &m_items[index + 1],
                 sizeof(RValue) * static_cast<size_t>(m_count - index - 1));
    std::memset(static_cast<void*>(&m_items[m_count - 1]), 0, sizeof(RValue));
    --m_count;
}

void CDS_List::Replace(int32_t index, const RValue* value)
{
    if (index < 0 || index >= m_count) return;
    RValue::Assign(&m_items[index], value);
}

void CDS_List::Set(int32_t index, const RValue* value, RValue* old)
{
    if (index < 0) {
        Runtime_Error("DS_LIST index is negative (%d)\n", index);
        return;
    }
    RValue held;
    RValue::InitCopy(&held, value);  // value may be a slot that growth moves
    if (index >= m_count) m_count = index + 1;
    if (m_count >= m_capacity) GrowTo(m_count + 16);
    if (old) RValue::InitCopy(old, &m_items[index]);
    RValue::Assign(&m_items[index], &held);
    RValue_Free(&held);
}

RValue* CDS_List::GetItem(int32_t index)
{
    return (index >= 0 && index < m_count) ? &m_items[index] : nullptr;
}

int32_t CDS_List::FindIndex(const RValue* value) const
{
    const double epsilon = DS_GetPrecision();
    for (int32_t i = 0; i < m_count; ++i) {
        if (DS_CompareValues(&m_items[i], value, epsilon, false) == 0) return i;
    }
    return -1;
}

void CDS_List::Clear()
{
    DS_Lock lock;
    // A list that holds itself, or a cycle of containers, meets this list again while it is
    // being cleared: the flag keeps it from being destroyed under its own clear.
    const bool wasClearing = m_clearing;
    m_clearing = true;
    for (int32_t i = 0; i < m_count; ++i) {
        if (m_items[i].m_kind & kDSMarkBits) {
            RValue marked = m_items[i];
            DS_StripMarks(&m_items[i]);
            DS_DestroyMarked(&marked);
        }
        RValue_Free(&m_items[i]);
        m_items[i].m_i64 = 0;
        m_items[i].m_flags = 0;
        m_items[i].m_kind = VALUE_UNDEFINED;
    }
    m_count = 0;
    m_clearing = wasClearing;
}

void CDS_List::Copy(const CDS_List* source)
{
    if (!source) {
        Clear();
        return;
    }
    if (source == this) return;
    // Slots past the source's storage would otherwise keep values nobody can reach.
    if (m_capacity > source->m_capacity) DS_ReleaseSlots(m_items, source->m_capacity, m_capacity);
    GrowTo(source->m_capacity);
    for (int32_t i = 0; i < source->m_capacity; ++i) {
        RValue::Assign(&m_items[i], &source->m_items[i]);
        // Mended: the copy does not take over the source's nested structures, or clearing
        // either list would destroy what the other still names.
        DS_StripMarks(&m_items[i]);
    }
    m_count = source->m_count;
}

void CDS_List::Sort(bool ascending)
{
    const double epsilon = DS_GetPrecision();
    for (int32_t i = 1; i < m_count; ++i) {
        for (int32_t j = i; j > 0; --j) {
            const int c = DS_CompareValues(&m_items[j - 1], &m_items[j], epsilon, false);
            if (ascending ? c <= 0 : c > 0) break;
            DSList_Swap(&m_items[j - 1], &m_items[j]);
        }
    }
}

void CDS_List::Shuffle()
{
    if (m_count <= 0) return;
    for (int32_t r = 0; r < 8 * m_count; ++r) {
        const int32_t a = Random_Int(m_count);
        const int32_t b = Random_Int(m_count);
        DSList_Swap(&m_items[a], &m_items[b]);
    }
}

char* CDS_List::WriteToString() const
{
    MemoryStream stream(0);
    stream.WriteInt32(kDSList_Version);
    stream.WriteInt32(m_count);
    for (int32_t i = 0; i < m_count; ++i) DS_WriteValue(&stream, &m_items[i]);
    return DS_StreamText(&stream);
}

bool CDS_List::ReadFromString(const char* text, bool legacy)
{
    MemoryStream stream(0);
    stream.LoadHex(text);
    const int32_t version = stream.ReadInt32();
    if (version != kDSList_Version && version != kDSList_FirstVersion) return false;
    const int mode =
        legacy ? kDSReadLegacy : (version == kDSList_FirstVersion ? kDSReadFirst : kDSReadCurrent);
    const int32_t count = stream.ReadInt32();
    if (!DS_TextCountOk(count, &stream)) return false;
    Clear();
    DS_ResizeSlots(m_items, m_capacity, count);
    m_capacity = count;
    for (int32_t i = 0; i < count; ++i) DS_ReadValue(&m_items[i], &stream, mode);
    m_count = count;
    return true;
}

void CDS_List::MarkObjectRefs(void* marker, int generation) const
{
    DS_MarkValues(m_items, m_count, marker, generation);
}
void CDS_List::CollectObjectRefs(CPointerArray<ZVObjectBase>* list) const
{
    DS_CollectValues(m_items, m_count, list);
}
