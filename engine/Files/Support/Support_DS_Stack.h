#pragma once

#include "Platform/Hash.h"

#include <cstdint>

struct RValue;
class ZVObjectBase;

// Last in, first out. Slot answers are the container's own slots, which the caller copies.
class CDS_Stack
{
public:
    CDS_Stack() = default;
    virtual ~CDS_Stack();
    CDS_Stack(const CDS_Stack&) = delete;
    CDS_Stack& operator=(const CDS_Stack&) = delete;

    void Push(const RValue* value);
    // The slot that held the top (still holding it until the next push), or null.
    RValue* Pop();
    RValue* Top();
    int32_t Size() const { return m_count; }
    bool IsEmpty() const { return m_count == 0; }
    void Clear();
    void Copy(const CDS_Stack* source);
    char* WriteToString() const;
    bool ReadFromString(const char* text, bool legacy);
    void MarkObjectRefs(void* marker, int generation) const;
    void CollectObjectRefs(CPointerArray<ZVObjectBase>* list) const;

    int32_t m_count = 0;
    int32_t m_capacity = 0;
    RValue* m_items = nullptr;
};

// First in, first out: the values are slots start .. end - 1; the storage is compacted
// when more than half of it lies before start.
class CDS_Queue
{
public:
    CDS_Queue() = default;
    virtual ~CDS_Queue();
    CDS_Queue(const CDS_Queue&) = delete;
    CDS_Queue& operator=(const CDS_Queue&) = delete;

    void Enqueue(const RValue* value);
    RValue* Dequeue();
    RValue* Head();
    RValue* Tail();
    int32_t Size() const { return m_end - m_start; }
    bool IsEmpty() const { return m_start == m_end; }
    void Clear();
    void Copy(const CDS_Queue* source);
    char* WriteToString() const;
    bool ReadFromString(const char* text, bool legacy);
    void MarkObjectRefs(void* marker, int generation) const;
    void CollectObjectRefs(CPointerArray<ZVObjectBase>* list) const;

    int32_t m_end = 0;
    int32_t m_start = 0;
    int32_t m_capacity = 0;
    RValue* m_items = nullptr;
    int32_t m_allocated = 0;  // slots of storage kept for reuse (Clear keeps them)
};

// Values with priorities. Among equal priorities the entry at the lowest index wins;
// removals move the last entry into the hole.
class CDS_Priority
{
public:
    CDS_Priority() = default;
    virtual ~CDS_Priority();
    CDS_Priority(const CDS_Priority&) = delete;
    CDS_Priority& operator=(const CDS_Priority&) = delete;

    void Add(const RValue* value, const RValue* priority);
    void ChangePriority(const RValue* value, const RValue* priority);
    RValue* FindPriority(const RValue* value);
    void DeleteValue(const RValue* value);
    RValue* FindMax();
    RValue* FindMin();
    // result (a live value) becomes the real 0, then a copy of the removed value.
    void DeleteMax(RValue* result);
    void DeleteMin(RValue* result);
    int32_t Size() const { return m_count; }
    bool IsEmpty() const { return m_count == 0; }
    void Clear();
    void Copy(const CDS_Priority* source);
    char* WriteToString() const;
    bool ReadFromString(const char* text, bool legacy);
    void MarkObjectRefs(void* marker, int generation) const;
    void CollectObjectRefs(CPointerArray<ZVObjectBase>* list) const;

    int32_t m_count = 0;
    int32_t m_valueCapacity = 0;
    RValue* m_values = nullptr;
    int32_t m_priorityCapacity = 0;
    RValue* m_priorities = nullptr;

private:
    int32_t Best(bool max) const;
    void DeleteBest(bool max, RValue* result);
    int32_t IndexOf(const RValue* value) const;
};

// The queue dequeue and size by id for engine code (through the built-ins).
void DS_QueueDequeueById(int32_t id, RValue* result);
int DS_QueueSizeById(int32_t id);
