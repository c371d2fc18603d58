/*
 * Keeps one process-wide table per kind of data structure, where an id is an index into the
 * table's slots. Values inside a structure can carry nesting marks, and DS_DestroyMarked follows
 * such a mark back to a map or list slot and deletes what it names. Slots are set to null before
 * their structure is deleted, so destructors that re-enter the tables meet an empty slot. DS_Lock
 * guards destruction and stays held while destructors run.
 */
#include "Files/Support/Support_DS.h"

#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Value.h"
#include "Files/Support/Support_DS_Grid.h"
#include "Files/Support/Support_DS_List.h"
#include "Files/Support/Support_DS_Map.h"
#include "Files/Support/Support_DS_Stack.h"
#include "Files/Support/Support_Events.h"
#include "Platform/Mutex.h"

DS_Table<CDS_List> g_dsLists;
DS_Table<CDS_Map> g_dsMaps;
DS_Table<CDS_Stack> g_dsStacks;
DS_Table<CDS_Queue> g_dsQueues;
DS_Table<CDS_Grid> g_dsGrids;
DS_Table<CDS_Priority> g_dsPriorities;

namespace {
// Made on first use; the initialisation of a local static is race-free.
Mutex& DSTable_Mutex()
{
    // Allocated once and not deleted, so the lock still exists for code that runs during static
    // destruction at exit.
    static Mutex* mutex = new Mutex("DsMutex");
    return *mutex;
}

// The id under a mark: numbers truncate, strings parse; other kinds name nothing.
bool DSTable_MarkedId(const RValue* value, int32_t* id)
{
    switch (value->Kind()) {
        case VALUE_REAL:
        case VALUE_BOOL:
            *id = static_cast<int32_t>(Value_TruncToInt64(value->m_real));
            return true;
        case VALUE_INT32:
            *id = value->m_i32;
            return true;
        case VALUE_INT64:
            *id = static_cast<int32_t>(value->m_i64);
            return true;
        case VALUE_STRING: {
            const char* text = RValue_GetStringPtr(value);
            return text && String_ToInt32(text, id);
        }
        default:
            return false;
    }
}
}  // namespace

DS_Lock::DS_Lock()
{
    DSTable_Mutex().Lock();
}
DS_Lock::~DS_Lock()
{
    DSTable_Mutex().Unlock();
}

int32_t DS_AllocListSlot()
{
    return g_dsLists.Alloc();
}
int32_t DS_AllocMapSlot()
{
    DS_Lock lock;
    return g_dsMaps.Alloc();
}

int32_t DS_CountLists()
{
    return g_dsLists.Live();
}
int32_t DS_CountMaps()
{
    DS_Lock lock;
    return g_dsMaps.Live();
}
int32_t DS_CountStacks()
{
    return g_dsStacks.Live();
}
int32_t DS_CountQueues()
{
    return g_dsQueues.Live();
}
int32_t DS_CountGrids()
{
    return g_dsGrids.Live();
}
int32_t DS_CountPriorities()
{
    return g_dsPriorities.Live();
}

// Hands out the table's own array, not a copy. The count is its number of slots, so entries may be
// null.
CDS_Grid** DS_GetGridTable(int32_t* count)
{
    *count = g_dsGrids.count;
    return g_dsGrids.items;
}
CDS_Priority** DS_GetPriorityTable(int32_t* count)
{
    *count = g_dsPriorities.count;
    return g_dsPriorities.items;
}
CDS_Queue** DS_GetQueueTable(int32_t* count)
{
    *count = g_dsQueues.count;
    return g_dsQueues.items;
}
CDS_Stack** DS_GetStackTable(int32_t* count)
{
    *count = g_dsStacks.count;
    return g_dsStacks.items;
}

void DS_ReportMissing()
{
    Error_ReportFatal("Data structure with index does not exist.", false);
}

CDS_List* DS_GetListChecked(int32_t id)
{
    CDS_List* list = g_dsLists.Get(id);
    // If the report returns, the caller still receives null and has to test for it.
    if (!list) DS_ReportMissing();
    return list;
}

void DS_DestroyMarked(const RValue* value)
{
    const uint32_t marks = value->m_kind & kDSMarkBits;
    int32_t id = 0;
    if (!marks || !DSTable_MarkedId(value, &id)) return;
    DS_Lock lock;
    // The slot is emptied before the structure goes, so a cycle back to it finds nothing;
    // a structure whose clear is running (it holds itself) is left to that clear.
    if (marks & kDSMarkMap) {
        // With both marks set the map table wins: the list table is tried if no map has this id,
        // and an id live in both destroys at most the map.
        CDS_Map* map = g_dsMaps.Get(id);
        if (map) {
            if (map->m_clearing) return;
            g_dsMaps.items[id] = nullptr;
            delete map;
            return;
        }
    }
    if (marks & kDSMarkList) {
        CDS_List* list = g_dsLists.Get(id);
        if (!list || list->m_clearing) return;
        g_dsLists.items[id] = nullptr;
        delete list;
    }
}

namespace {
template <typename T>
void DSTable_FreeKind(DS_Table<T>& table)
{
    // A destructor may empty later slots through DS_DestroyMarked; the null test then skips them,
    // so no structure is deleted twice.
    for (int32_t i = 0; i < table.count; ++i) {
        T* item = table.items[i];
        if (!item) continue;
        table.items[i] = nullptr;
        delete item;
    }
}
}  // namespace

void DS_FreeAll()
{
    DS_Lock lock;
    DSTable_FreeKind(g_dsMaps);
    DSTable_FreeKind(g_dsLists);
    DSTable_FreeKind(g_dsStacks);
    DSTable_FreeKind(g_dsQueues);
    DSTable_FreeKind(g_dsGrids);
    DSTable_FreeKind(g_dsPriorities);
    // -1 is no slot index, so it replaces ids of maps that have just been deleted.
    Async_SetLoadMap(-1);
    Network_SetEventMap(-1);
}
