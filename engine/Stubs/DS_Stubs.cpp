#include "Files/Code/Code_GC.h"

// TODO(data structures issue): under the data-structure lock, every map, list, stack, queue,
// grid and priority queue gathers (CollectObjectRefs) or marks (MarkObjectRefs) the objects
// it holds. There are no data structures yet.
void DS_CollectAllObjectRefs(CPointerArray<ZVObjectBase>*) {}
void DS_MarkAllObjectRefs(void*, int) {}

#include "Files/Code/Code_VMSupport.h"

RValue* DS_GridCellRef(int32_t, int32_t, int32_t)
{
    return nullptr;
}
RValue* DS_ListElementRef(int32_t, int32_t)
{
    return nullptr;
}
RValue* DS_MapEntryValueRef(int32_t, int32_t)
{
    return nullptr;
}
RValue* DS_PriorityElementRef(int32_t, int32_t)
{
    return nullptr;
}
RValue* DS_QueueElementRef(int32_t, int32_t)
{
    return nullptr;
}
RValue* DS_StackElementRef(int32_t, int32_t)
{
    return nullptr;
}
void DS_Lock() {}
void DS_Unlock() {}
