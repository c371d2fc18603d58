#pragma once

#include "Platform/Hash.h"

#include <cstdint>

struct RValue;
class ZVObjectBase;

// The script list: a growable sequence of owned values addressed from 0. Storage only
// grows (Clear keeps it); fresh slots read as the real 0.
class CDS_List
{
public:
    CDS_List();
    virtual ~CDS_List();
    CDS_List(const CDS_List&) = delete;
    CDS_List& operator=(const CDS_List&) = delete;

    void Add(const RValue* value);
    // 0 <= index <= count; anything else does nothing.
    void Insert(int32_t index, const RValue* value);
    void Delete(int32_t index);
    void Replace(int32_t index, const RValue* value);
    // Grows the list to index + 1 when needed; old (when given, raw memory) receives a copy
    // of the slot's previous content. A negative index is a runtime error.
    void Set(int32_t index, const RValue* value, RValue* old);
    // The slot itself (callers may change its marks), or null outside 0 .. count - 1.
    RValue* GetItem(int32_t index);
    int32_t FindIndex(const RValue* value) const;
    int32_t Size() const { return m_count; }
    bool IsEmpty() const { return m_count == 0; }
    // Under DsMutex: destroys the structures the marked values own, then empties the list.
    void Clear();
    // This list becomes a copy of source (null: Clear). The copy does not own the nested
    // structures the source's marked values name: their marks are dropped.
    void Copy(const CDS_List* source);
    // Insertion sort: stable ascending, equal values reversed descending.
    void Sort(bool ascending);
    void Shuffle();

    // The text form (hex of the byte record); a new engine block the caller frees.
    char* WriteToString() const;
    bool ReadFromString(const char* text, bool legacy);

    void MarkObjectRefs(void* marker, int generation) const;
    void CollectObjectRefs(CPointerArray<ZVObjectBase>* list) const;

    int32_t m_count = 0;
    int32_t m_capacity = 0;
    RValue* m_items = nullptr;
    bool m_clearing = false;  // a Clear of this list is running

    // Capacity grows to exactly n slots (fresh slots the real 0); never shrinks.
    void GrowTo(int32_t n);
};
