#include "Files/Run/Run_Async.h"

#include "Files/Function/Function_Zuvo.h"
#include "Files/IO/LoadSave.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Run/Run_Events.h"
#include "Files/Support/Support_DS.h"
#include "Files/Support/Support_DS_Map.h"
#include "Files/Support/Support_Events.h"
#include "Platform/Mutex.h"

#include <atomic>
#include <vector>

HTTP_REQ_CONTEXT* g_asyncRequests = nullptr;
int32_t g_asyncLoadMap = -1;

namespace {
std::atomic<Mutex*> RunAsync_lock{nullptr};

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

HTTP_REQ_CONTEXT::~HTTP_REQ_CONTEXT()
{
    VM_Free(m_url);
}

Mutex& Async_RequestLock()
{
    return *Mutex_CreateOnce(RunAsync_lock, "HttpMutex");
}

void Async_AddRequest(HTTP_REQ_CONTEXT* record)
{
    if (!record) return;
    MutexLock lock(Async_RequestLock());
    record->m_next = nullptr;
    HTTP_REQ_CONTEXT** at = &g_asyncRequests;
    while (*at) at = &(*at)->m_next;
    *at = record;
}

void Async_FreeRequests()
{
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

int32_t Async_MakeProgressMap(HTTP_REQ_CONTEXT* record, void*, int32_t* asyncMap)
{
    *asyncMap = DS_CreateMapWithEntries(5, "id", double(record->m_id), nullptr, "status", 1.0, nullptr, "url", 0.0,
                                        record->m_url ? record->m_url : "", "contentLength",
                                        double(record->m_contentLength), nullptr, "sizeDownloaded",
                                        double(record->m_bytesDownloaded), nullptr);
    return kAsyncHttp;
}

void Event_AsyncPerform(int32_t subtype)
{
    const bool dispatched = (subtype >= 60 && subtype <= 64) || subtype == 67 || (subtype >= 69 && subtype <= 75);
    if (!dispatched) return;
    const int64_t counter = g_eventCounter++;
    // Copies: the events may create instances and change the lists while they run.
    const std::vector<int32_t> objects = Object_EventList(EVENT_OTHER, subtype);
    for (int32_t index : objects) {
        const CObject* object = Object_Find(index);
        if (!object) continue;
        const std::vector<CInstance*> instances = object->m_instances.ToVector();
        for (CInstance* instance : instances) {
            if (!instance->IsActive() || instance->m_createCounter > counter) continue;
            // Straight to the instance: asynchronous events run even while a room change waits.
            PerformEvent(instance, instance, instance->m_objectIndex, EVENT_OTHER, subtype);
        }
    }
}

void Event_Async()
{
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
        if (record->m_perFrame) record->m_perFrame(record);
        if (record->m_state == kAsyncStateProgress) {
            g_asyncLoadMap = -1;
            if (record->m_handler) RunAsync_Fire(Async_MakeProgressMap(record, record->m_data, &g_asyncLoadMap));
            RunAsync_DestroyMap(g_asyncLoadMap);
            previous = record;
            record = next;
        } else if (record->m_state == kAsyncStateFinished) {
            if (previous) previous->m_next = record->m_next;
            else g_asyncRequests = record->m_next;
            g_asyncLoadMap = -1;
            if (record->m_handler) RunAsync_Fire(record->m_handler(record, record->m_data, &g_asyncLoadMap));
            RunAsync_DestroyMap(g_asyncLoadMap);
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
