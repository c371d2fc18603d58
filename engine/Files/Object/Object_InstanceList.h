#pragma once

#include "Platform/Hash.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

class CInstance;

// The key of an instance in a list's slot index: its address, mixed so that instances
// allocated at a fixed stride still spread over the table.
struct TObjectListKey
{
    const CInstance* instance;
};
template <>
struct THashKey<TObjectListKey>
{
    static uint32_t Hash(TObjectListKey k)
    {
        return uint32_t((uint64_t(reinterpret_cast<uintptr_t>(k.instance)) * 0x9E3779B97F4A7C15ull) >> 32);
    }
    static bool LookupEqual(TObjectListKey a, TObjectListKey b) { return a.instance == b.instance; }
    static bool InsertEqual(TObjectListKey a, TObjectListKey b) { return a.instance == b.instance; }
};

// One of an object's instance lists, in order of linking. Removal takes constant time: the
// list keeps each instance's slot, a removed instance leaves an empty slot behind, and the
// slots are packed again (order kept) once the empty ones outnumber the filled ones. Ending
// a room of many instances is therefore linear, not quadratic.
class CObjectInstanceList
{
public:
    // Walks the filled slots in order.
    class Iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = CInstance*;
        using difference_type = std::ptrdiff_t;
        using pointer = CInstance* const*;
        using reference = CInstance*;

        Iterator(CInstance* const* at, CInstance* const* end) : m_at(at), m_end(end) { Skip(); }
        CInstance* operator*() const { return *m_at; }
        Iterator& operator++()
        {
            ++m_at;
            Skip();
            return *this;
        }
        bool operator==(const Iterator& other) const { return m_at == other.m_at; }
        bool operator!=(const Iterator& other) const { return m_at != other.m_at; }

    private:
        void Skip()
        {
            while (m_at != m_end && !*m_at) ++m_at;
        }
        CInstance* const* m_at;
        CInstance* const* m_end;
    };

    CObjectInstanceList() = default;
    CObjectInstanceList(const CObjectInstanceList&) = delete;
    CObjectInstanceList& operator=(const CObjectInstanceList&) = delete;

    void Append(CInstance* instance);
    void AppendAll(const CObjectInstanceList& other);
    // Takes out the first entry holding the instance; false when the list does not hold it.
    bool Remove(const CInstance* instance);
    void Clear();
    bool Contains(const CInstance* instance) const { return m_where.FindIndex({instance}) >= 0; }

    size_t size() const { return m_live; }
    bool empty() const { return m_live == 0; }
    CInstance* front() const { return m_live ? *begin() : nullptr; }
    CInstance* back() const;
    Iterator begin() const { return Iterator(m_slots.data(), m_slots.data() + m_slots.size()); }
    Iterator end() const
    {
        return Iterator(m_slots.data() + m_slots.size(), m_slots.data() + m_slots.size());
    }
    std::vector<CInstance*> ToVector() const { return std::vector<CInstance*>(begin(), end()); }

    // A walk by position for loops whose events may add instances to the list (they go at
    // the end, so SlotCount grows) or take some out (their slots read null). Slots are packed
    // only by a removal, never by an append.
    size_t SlotCount() const { return m_slots.size(); }
    CInstance* Slot(size_t i) const { return m_slots[i]; }

private:
    void Pack();

    std::vector<CInstance*> m_slots;  // null: a removed entry
    // Instance -> slot of its first entry. An instance appended twice (which the engine does
    // not do) sets m_repeats, and its later entries are then found by a scan.
    CHashMap<TObjectListKey, uint32_t> m_where{8};
    size_t m_live = 0;
    bool m_repeats = false;
};
