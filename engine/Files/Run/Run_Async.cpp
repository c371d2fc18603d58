/*
 * Keeps the list of pending requests and turns those that progress or finish into asynchronous
 * events. Async_AddRequest links a record; Event_Async walks the list, has a map built for the
 * record, exposes it through g_asyncLoadMap while the event runs and destroys it straight
 * afterwards. An event with nothing left to wait for takes the same path, as a record that starts
 * out finished. The request lock guards the list, while ids come from an atomic counter.
 */
#include "Files/Run/Run_Async.h"

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Function/Function_Zuvo.h"
#include "Files/IO/LoadSave.h"
#include "Files/IO/LoadSave_Http.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Run/Run_Events.h"
#include "Files/Support/Support_DS.h"
#include "Files/Support/Support_DS_Map.h"
#include "Files/Support/Support_Events.h"
#include "Platform/MemoryManager.h"
#include "Platform/Mutex.h"

#include <atomic>
#include <cstring>
#include <vector>

HTTP_REQ_CONTEXT* g_asyncRequests = nullptr;
int32_t g_asyncLoadMap = -1;

namespace {
std::atomic<Mutex*> RunAsync_lock{nullptr};
std::atomic<int32_t> RunAsync_nextId{0};

// A ready event: its map and, optionally, a buffer to free once it has run.
struct TAsyncMapEvent : HTTP_REQ_CONTEXT
{
    int32_t map = -1, buffer = -1, subtype = 0;
};

int32_t RunAsync_MapEventHandler(HTTP_REQ_CONTEXT* record, void*, int32_t* asyncMap)
{
    auto* event = static_cast<TAsyncMapEvent*>(record);
    *asyncMap = event->map;
    event->map = -1;  // the dispatch destroys it after the event
    return event->subtype;
}

void RunAsync_MapEventCleanup(HTTP_REQ_CONTEXT* record)
{
    auto* event = static_cast<TAsyncMapEvent*>(record);
    if (event->buffer >= 0) Buffer_Free(event->buffer);
}

// The record is filled in completely before it is linked, because Event_Async may reach it as soon
// as the list holds it. It also uses up a request id.
void RunAsync_QueueMapEvent(int32_t map, int32_t buffer, int32_t subtype)
{
    auto* event = new TAsyncMapEvent();
    event->map = map;
    event->buffer = buffer;
    event->subtype = subtype;
    event->m_handler = RunAsync_MapEventHandler;
    event->m_cleanup = RunAsync_MapEventCleanup;
    event->m_state = kAsyncStateFinished;
    event->m_ready = true;
    Async_AddRequest(event, true);
}

// The map a handler made for its event lives only for that event.
void RunAsync_DestroyMap(int32_t& asyncMap)
{
    if (asyncMap >= 0) DS_DestroyMapById(asyncMap);
    asyncMap = -1;
}

void RunAsync_Fire(int32_t subtype)
{
    if (subtype >= kAsyncImageLoaded) Event_AsyncPerform(subtype);
}
}  // namespace

HTTP_REQ_CONTEXT::HTTP_REQ_CONTEXT() : m_id(RunAsync_nextId.fetch_add(1))
{
    // Only the data-structure lock: taking the request lock too here would order the two locks
    // differently from the phase, which holds the request lock and then the other.
    m_headerMap = DS_CreateMapWithEntries(0);
}

HTTP_REQ_CONTEXT::~HTTP_REQ_CONTEXT()
{
    VM_Free(m_url);
    MemoryManager::Free(m_block);
    if (m_headerMap >= 0) {
        // Event_Async deletes finished records while holding its own DS_Lock, so this relies on
        // one thread being able to take that lock twice.
        DS_Lock maps;
        DS_DestroyMapById(m_headerMap);
    }
}

// The old contents are not carried over. For n of 0 or less, or a failed allocation, m_block stays
// null and m_capacity 0.
void HTTP_REQ_CONTEXT::MakeBlock(int32_t n)
{
    MemoryManager::Free(m_block);
    m_block = nullptr;
    m_capacity = 0;
    if (n <= 0) return;
    m_block = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(n), __FILE__, __LINE__, false));
    if (!m_block) return;
    std::memset(m_block, 0xFF, size_t(n));
    m_capacity = n;
}

// Only a peek: another thread can take this id first. Async_TakeRequestId reserves one: with the
// counter at 7 it returns 7 and leaves 8.
int32_t Async_NextRequestId()
{
    return RunAsync_nextId.load();
}

int32_t Async_TakeRequestId()
{
    return RunAsync_nextId.fetch_add(1);
}

void LoadSave_QueueAsyncMapEvent(int32_t map, int32_t subtype)
{
    RunAsync_QueueMapEvent(map, -1, subtype);
}

void LoadSave_QueueAsyncMapEventWithBuffer(int32_t map, int32_t buffer, int32_t subtype)
{
    RunAsync_QueueMapEvent(map, buffer, subtype);
}

Mutex& Async_RequestLock()
{
    return *Mutex_CreateOnce(RunAsync_lock, "HttpMutex");
}

void Async_AddRequest(HTTP_REQ_CONTEXT* record, bool append)
{
    if (!record) return;
    MutexLock lock(Async_RequestLock());
    if (!append) {
        record->m_next = g_asyncRequests;
        g_asyncRequests = record;
        return;
    }
    record->m_next = nullptr;
    // Points at the link to fill rather than at a record, so an empty list needs no case of its
    // own.
    HTTP_REQ_CONTEXT** at = &g_asyncRequests;
    while (*at) at = &(*at)->m_next;
    *at = record;
}

void Async_FreeRequests()
{
    // HTTP requests first: their workers are stopped and joined before anything is freed.
    LoadSave_HttpShutdown();
    MutexLock lock(Async_RequestLock());
    while (HTTP_REQ_CONTEXT* record = g_asyncRequests) {
        g_asyncRequests = record->m_next;
        delete record;
    }
}

void Async_SetLoadMap(int32_t id)
{
    g_asyncLoadMap = id;
}

// A record with id 3 and 500 of 2000 bytes gives id 3, status 1, contentLength 2000 and
// sizeDownloaded 500; contentLength is -1 while the size is unknown.
int32_t Async_MakeProgressMap(HTTP_REQ_CONTEXT* record, void*, int32_t* asyncMap)
{
    *asyncMap = DS_CreateMapWithEntries(5, "id", double(record->m_id), nullptr, "status", 1.0, nullptr, "url",
                                        0.0, record->m_url ? record->m_url : "", "contentLength",
                                        double(record->m_contentLength), nullptr, "sizeDownloaded",
                                        double(record->m_bytesDownloaded), nullptr);
    return kAsyncHttp;
}

void Event_AsyncPerform(int32_t subtype)
{
    const bool dispatched =
        (subtype >= 60 && subtype <= 64) || subtype == 67 || (subtype >= 69 && subtype <= 75);
    if (dispatched) Event_AsyncDispatch(subtype);
}

void Event_AsyncDispatch(int32_t subtype)
{
    // Straight to the instance: asynchronous events run even while a room change waits.
    Event_Sweep(EVENT_OTHER, subtype, [subtype](CInstance* instance) {
        PerformEvent(instance, instance, instance->m_objectIndex, EVENT_OTHER, subtype);
    });
}

void Event_Async()
{
    LoadSave_PollHttpThreads();
    Zuvo_FinishRequests();
    LoadSave_FinishAsyncJobs();
    MutexLock requests(Async_RequestLock());
    DS_Lock maps;
    HTTP_REQ_CONTEXT* previous = nullptr;
    HTTP_REQ_CONTEXT* record = g_asyncRequests;
    while (record) {
        HTTP_REQ_CONTEXT* next = record->m_next;
        if (!record->m_ready) {
            previous = record;
            record = next;
            continue;
        }
        // Runs before the state is read, so a state set here counts in the same pass.
        if (record->m_perFrame) record->m_perFrame(record);
        if (record->m_state == kAsyncStateProgress) {
            g_asyncLoadMap = -1;
            // The handler is only tested, not called: it is kept for the finished event. The
            // record stays listed, so progress fires again on each pass until the state changes.
            if (record->m_handler)
                RunAsync_Fire(Async_MakeProgressMap(record, record->m_data, &g_asyncLoadMap));
            RunAsync_DestroyMap(g_asyncLoadMap);
            previous = record;
            record = next;
        } else if (record->m_state == kAsyncStateFinished) {
            // With A in progress, B finished and C behind it, B is reached with previous at A, so
            // A is linked to C and previous stays at A.
            if (previous)
                previous->m_next = record->m_next;
            else
                g_asyncRequests = record->m_next;
            g_asyncLoadMap = -1;
            // The handler runs first, as the argument, so the map id is set before any instance
            // sees the event. If it makes no map, the -1 above remains and nothing is destroyed.
            if (record->m_handler) RunAsync_Fire(record->m_handler(record, record->m_data, &g_asyncLoadMap));
            RunAsync_DestroyMap(g_asyncLoadMap);
            // Comes after the event so that a buffer queued with it still exists while game code
            // runs.
            if (record->m_cleanup) record->m_cleanup(record);
            delete record;
            // Go on with the record after it: walking again from the head would run the
            // progress events of the records before it a second time in the same step.
            record = next;
        } else {
            previous = record;
            record = next;
        }
    }
}
