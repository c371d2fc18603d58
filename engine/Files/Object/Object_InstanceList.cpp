/*
 * Keeps three things in step while instances come and go: the slot array, the index from an
 * instance to its first slot, and the count of filled slots. Append fills a slot at the end;
 * Remove empties one and may then call Pack, which moves the later entries down and corrects the
 * index as it goes.
 */
#include "Files/Object/Object_InstanceList.h"

namespace {
// Short lists are never packed: scanning a few empty slots costs less than packing them.
constexpr size_t kObjectInstanceList_PackFloor = 32;
}  // namespace

void CObjectInstanceList::Append(CInstance* instance)
{
    const uint32_t slot = uint32_t(m_slots.size());
    m_slots.push_back(instance);
    ++m_live;
    if (m_where.FindIndex({instance}) >= 0)
        m_repeats = true;
    else
        m_where.Insert({instance}, slot);
}

void CObjectInstanceList::AppendAll(const CObjectInstanceList& other)
{
    // A copy first: other may be this list.
    const std::vector<CInstance*> instances = other.ToVector();
    for (CInstance* instance : instances) Append(instance);
}

bool CObjectInstanceList::Remove(const CInstance* instance)
{
    const int32_t at = m_where.FindIndex({instance});
    if (at < 0) return false;
    const uint32_t slot = m_where.At(at).value;
    m_where.DeleteAt(at);
    m_slots[slot] = nullptr;
    --m_live;
    // The scan is paid only once a repeat has been appended. With A, B, A in the list, removing A
    // empties slot 0 and indexes A at slot 2.
    if (m_repeats)
        for (size_t i = size_t(slot) + 1; i < m_slots.size(); ++i)
            if (m_slots[i] == instance) {
                m_where.Insert({instance}, uint32_t(i));
                break;
            }
    if (m_live == 0) {
        m_slots.clear();
        m_repeats = false;
    } else if (m_slots.size() >= kObjectInstanceList_PackFloor && m_slots.size() - m_live > m_live) {
        // With 32 slots, 16 live entries are left alone, while 15 bring us here: 17 empty against
        // 15 filled.
        Pack();
    }
    return true;
}

void CObjectInstanceList::Pack()
{
    size_t out = 0;
    for (size_t in = 0; in < m_slots.size(); ++in) {
        CInstance* instance = m_slots[in];
        if (!instance) continue;
        // Only an instance's first entry is indexed; a repeat keeps pointing at the first.
        if (uint32_t* where = m_where.Find({instance}); where && *where == in) *where = uint32_t(out);
        m_slots[out++] = instance;
    }
    m_slots.resize(out);
}

void CObjectInstanceList::Clear()
{
    m_slots.clear();
    m_where.Reset();
    m_live = 0;
    m_repeats = false;
}

CInstance* CObjectInstanceList::back() const
{
    for (size_t i = m_slots.size(); i > 0; --i)
        if (m_slots[i - 1]) return m_slots[i - 1];
    return nullptr;
}
