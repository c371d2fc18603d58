/*
 * Gives direct pointers to single values inside the script data structures, found by id and
 * position, and runs the object reference passes over the six id tables. For maps, priorities,
 * queues and stacks the pointer leads into the container's own storage, so a later change to the
 * container can move or overwrite what it names. Both passes visit the kinds in the same order
 * under one DS_Lock.
 */
#include "Files/Support/Support_DS.h"

#include "Files/Support/Support_DS_Grid.h"
#include "Files/Support/Support_DS_List.h"
#include "Files/Support/Support_DS_Map.h"
#include "Files/Support/Support_DS_Stack.h"

RValue* DS_GridCellRef(int32_t id, int32_t column, int32_t row)
{
    CDS_Grid* grid = g_dsGrids.Get(id);
    if (!grid || !grid->InRange(column, row)) return nullptr;
    return grid->Cell(column, row);
}

RValue* DS_ListElementRef(int32_t id, int32_t index)
{
    CDS_List* list = g_dsLists.Get(id);
    return list ? list->GetItem(index) : nullptr;
}

RValue* DS_MapEntryValueRef(int32_t id, int32_t n)
{
    CDS_Map* map = g_dsMaps.Get(id);
    if (!map || n < 0 || n >= map->m_count) return nullptr;
    // Position n counts along the chains in bucket order. With chains of 2, 0 and 1 entries, n = 2
    // passes both nodes of the first bucket and answers the lone node of the third.
    for (int32_t b = 0; b < map->m_bucketCount; ++b) {
        for (CDS_Map::Node* node = map->m_buckets[b].head; node; node = node->next) {
            if (n-- == 0) return &node->value;
        }
    }
    return nullptr;
}

RValue* DS_PriorityElementRef(int32_t id, int32_t index)
{
    CDS_Priority* priority = g_dsPriorities.Get(id);
    if (!priority || index < 0 || index >= priority->m_count) return nullptr;
    // The index is a storage slot, not a rank by priority, and a removal can put another entry
    // there.
    return &priority->m_values[index];
}

RValue* DS_QueueElementRef(int32_t id, int32_t fromHead)
{
    CDS_Queue* queue = g_dsQueues.Get(id);
    if (!queue || fromHead < 0 || fromHead >= queue->Size()) return nullptr;
    // Slots before m_start are already dequeued: with m_start 3, fromHead 2 names slot 5.
    return &queue->m_items[queue->m_start + fromHead];
}

RValue* DS_StackElementRef(int32_t id, int32_t fromTop)
{
    CDS_Stack* stack = g_dsStacks.Get(id);
    if (!stack || fromTop < 0 || fromTop >= stack->m_count) return nullptr;
    return &stack->m_items[stack->m_count - 1 - fromTop];
}

namespace {
template <typename T>
void DSRefs_CollectKind(const DS_Table<T>& table, CPointerArray<ZVObjectBase>* list)
{
    // A table slot below count can be null, hence the test.
    for (int32_t i = 0; i < table.count; ++i)
        if (table.items[i]) table.items[i]->CollectObjectRefs(list);
}
template <typename T>
void DSRefs_MarkKind(const DS_Table<T>& table, void* bitmap, int size)
{
    for (int32_t i = 0; i < table.count; ++i)
        if (table.items[i]) table.items[i]->MarkObjectRefs(bitmap, size);
}
}  // namespace

void DS_CollectAllObjectRefs(CPointerArray<ZVObjectBase>* list)
{
    DS_Lock lock;
    DSRefs_CollectKind(g_dsMaps, list);
    DSRefs_CollectKind(g_dsLists, list);
    DSRefs_CollectKind(g_dsStacks, list);
    DSRefs_CollectKind(g_dsQueues, list);
    DSRefs_CollectKind(g_dsGrids, list);
    DSRefs_CollectKind(g_dsPriorities, list);
}

void DS_MarkAllObjectRefs(void* bitmap, int size)
{
    DS_Lock lock;
    DSRefs_MarkKind(g_dsMaps, bitmap, size);
    DSRefs_MarkKind(g_dsLists, bitmap, size);
    DSRefs_MarkKind(g_dsStacks, bitmap, size);
    DSRefs_MarkKind(g_dsQueues, bitmap, size);
    DSRefs_MarkKind(g_dsGrids, bitmap, size);
    DSRefs_MarkKind(g_dsPriorities, bitmap, size);
}
