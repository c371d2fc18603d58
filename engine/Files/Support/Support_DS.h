#pragma once

#include "Platform/Hash.h"
#include "Platform/MemoryManager.h"

#include <cstdint>

// The data-structure tables: one per kind, turning a script's id (the slot index) into the
// structure. Ids are handed out lowest free slot first and never renumbered; a table never
// shrinks. "DsMutex" (re-entrant) guards the map table, every map operation and every list
// clear or destroy, since those may destroy maps that worker threads also build.

struct RValue;
class ZVObjectBase;
class CDS_List;
class CDS_Map;
class CDS_Stack;
class CDS_Queue;
class CDS_Grid;
class CDS_Priority;

// Type numbers, published to scripts as ds_type_map ... ds_type_priority.
constexpr int32_t kDSTypeMap = 1;
constexpr int32_t kDSTypeList = 2;
constexpr int32_t kDSTypeStack = 3;
constexpr int32_t kDSTypeQueue = 4;
constexpr int32_t kDSTypeGrid = 5;
constexpr int32_t kDSTypePriority = 6;

// Nesting marks in the top two bits of the kind word of a value held in a list or map: the
// value is a real holding the id of a map (bit 31) or list (bit 30) that the container owns.
constexpr uint32_t kDSMarkMap = 0x80000000u;
constexpr uint32_t kDSMarkList = 0x40000000u;
constexpr uint32_t kDSMarkBits = kDSMarkMap | kDSMarkList;

template <typename T>
struct DS_Table
{
    int32_t capacity = 0;
    T** items = nullptr;  // null marks a free slot
    int32_t count = 0;    // slots handed out so far (the high-water mark)

    // The structure with that id, or null for an id outside 0 .. count - 1 or a free slot.
    T* Get(int32_t id) const { return (id >= 0 && id < count) ? items[id] : nullptr; }

    // The lowest free slot, else a new one at the end (the array grows by 16 pointers).
    int32_t Alloc()
    {
        for (int32_t i = 0; i < count; ++i) {
            if (!items[i]) return i;
        }
        if (count >= capacity) {
            MemoryManager::SetLength(items, sizeof(T*) * static_cast<size_t>(count + 16),
                                     "Files/Support/Support_DS", __LINE__);
            for (int32_t i = capacity; i < count + 16; ++i) items[i] = nullptr;
            capacity = count + 16;
        }
        return count++;
    }

    int32_t Live() const
    {
        int32_t n = 0;
        for (int32_t i = 0; i < count; ++i) n += items[i] ? 1 : 0;
        return n;
    }
};

extern DS_Table<CDS_List> g_dsLists;
extern DS_Table<CDS_Map> g_dsMaps;
extern DS_Table<CDS_Stack> g_dsStacks;
extern DS_Table<CDS_Queue> g_dsQueues;
extern DS_Table<CDS_Grid> g_dsGrids;
extern DS_Table<CDS_Priority> g_dsPriorities;

// Holds "DsMutex" for the length of a scope (made on first use, never destroyed).
class DS_Lock
{
public:
    DS_Lock();
    ~DS_Lock();
    DS_Lock(const DS_Lock&) = delete;
    DS_Lock& operator=(const DS_Lock&) = delete;
};

int32_t DS_AllocListSlot();
int32_t DS_AllocMapSlot();  // under DsMutex

int32_t DS_CountLists();
int32_t DS_CountMaps();
int32_t DS_CountStacks();
int32_t DS_CountQueues();
int32_t DS_CountGrids();
int32_t DS_CountPriorities();

// The items arrays for the collector and the debugger link; count receives the table count.
CDS_Grid** DS_GetGridTable(int32_t* count);
CDS_Priority** DS_GetPriorityTable(int32_t* count);
CDS_Queue** DS_GetQueueTable(int32_t* count);
CDS_Stack** DS_GetStackTable(int32_t* count);

// The list for an id, or the missing-structure report and null.
CDS_List* DS_GetListChecked(int32_t id);

// The data-structure precision: the epsilon of every comparison inside a structure
// (initially 1e-8; DS_SetPrecision stores the absolute value).
double DS_GetPrecision();
void DS_SetPrecision(double x);

// "Data structure with index does not exist." through the error display that does not end
// the game.
void DS_ReportMissing();

// Destroys the structure a marked value names when it is live and not being cleared right
// now (so a container that holds itself, or a cycle, is never freed under its own clear);
// ids that name nothing are skipped. Values without a mark are left alone.
void DS_DestroyMarked(const RValue* value);

// For the debugger's writes: the element at that position, or null when the structure or
// the position does not exist. Map entry n counts in iteration order; the caller holds the
// lock while it uses a map entry.
RValue* DS_GridCellRef(int32_t id, int32_t column, int32_t row);
RValue* DS_ListElementRef(int32_t id, int32_t index);
RValue* DS_MapEntryValueRef(int32_t id, int32_t n);
RValue* DS_PriorityElementRef(int32_t id, int32_t index);
RValue* DS_QueueElementRef(int32_t id, int32_t fromHead);
RValue* DS_StackElementRef(int32_t id, int32_t fromTop);

// For the collector, under the lock: every object reference every structure holds is
// gathered (generational) or marked (full; bitmap and its size in bits).
void DS_CollectAllObjectRefs(CPointerArray<ZVObjectBase>* list);
void DS_MarkAllObjectRefs(void* bitmap, int size);

// Destroys every structure of every kind (shutdown).
void DS_FreeAll();
