#pragma once

#include <atomic>
#include <cstdint>

class Mutex;

// Work that finishes outside the frame step (HTTP transfers, dialogs, file jobs, audio groups,
// platform calls) reaches the game as asynchronous Other events (subtypes 60 and up), each with
// a key/value map that game code reads through async_load.

constexpr int32_t kAsyncImageLoaded = 60, kAsyncSoundLoaded = 61, kAsyncHttp = 62, kAsyncDialog = 63,
                  kAsyncCloud = 67, kAsyncNetworking = 68, kAsyncSteam = 69, kAsyncSocial = 70,
                  kAsyncPush = 71, kAsyncSaveLoad = 72, kAsyncAudioRecording = 73, kAsyncAudioPlayback = 74,
                  kAsyncSystemEvent = 75;

// Request states: created, receiving (the phase fires progress events), sending, done (the
// phase fires the event and deletes the request), and waiting for a worker thread (a post, a
// get, a general request).
constexpr int32_t kAsyncStateCreated = 1, kAsyncStateProgress = 3, kAsyncStateSending = 5,
                  kAsyncStateSendingPost = 6, kAsyncStateFinished = 7, kAsyncStateWaitingPost = 8,
                  kAsyncStateWaitingGet = 9, kAsyncStateWaitingRequest = 10;

struct HTTP_REQ_CONTEXT;
// Builds the event's map (storing its id in *asyncMap) and answers the subtype to fire; a
// subtype below 60 fires nothing.
using AsyncEventHandler = int32_t (*)(HTTP_REQ_CONTEXT* record, void* data, int32_t* asyncMap);
using AsyncCallback = void (*)(HTTP_REQ_CONTEXT* record);

// One request. The requester makes it and appends it under the request lock; the phase destroys
// it once finished. A worker thread that serves a request changes only that request's state,
// counts and results (the state and the counts are atomic: the phase reads them while it runs).
struct HTTP_REQ_CONTEXT
{
    // Takes the next request id (one counter for every kind of request, from 0) and makes the
    // response-header map. Any thread.
    HTTP_REQ_CONTEXT();
    HTTP_REQ_CONTEXT(const HTTP_REQ_CONTEXT&) = delete;
    HTTP_REQ_CONTEXT& operator=(const HTTP_REQ_CONTEXT&) = delete;
    virtual ~HTTP_REQ_CONTEXT();
    // A data block of n bytes, each 0xFF (none for 0).
    void MakeBlock(int32_t n);
    HTTP_REQ_CONTEXT* m_next = nullptr;
    bool m_ready = false;  // the record may be looked at
    std::atomic<int32_t> m_state{0};
    AsyncEventHandler m_handler = nullptr;
    AsyncCallback m_cleanup = nullptr;
    AsyncCallback m_perFrame = nullptr;
    void* m_data = nullptr;
    char* m_url = nullptr;  // owned, from the engine allocator
    int32_t m_id = 0;
    std::atomic<int32_t> m_contentLength{-1};  // -1 while unknown
    std::atomic<int32_t> m_bytesDownloaded{0};
    int32_t m_httpStatus = 200;  // until a response says otherwise
    int32_t m_headerMap = -1;    // the response headers' map, destroyed with the record
    uint8_t* m_block = nullptr;  // owned, from the engine allocator
    int32_t m_capacity = 0;
};

// The request list ("HttpMutex", made on first use by whichever thread comes first).
Mutex& Async_RequestLock();
extern HTTP_REQ_CONTEXT* g_asyncRequests;
// Links the record (owned by the list from now on) under the lock: at the tail, or at the
// head when append is false.
void Async_AddRequest(HTTP_REQ_CONTEXT* record, bool append = true);
// The id the next request will take.
int32_t Async_NextRequestId();
// Takes the next id for a request that keeps no record (its event is queued when it is ready).
// Any thread.
int32_t Async_TakeRequestId();
// Destroys every record still listed without firing anything (shutdown).
void Async_FreeRequests();

// The map id async_load reads: the map of the asynchronous event being run, else -1.
extern int32_t g_asyncLoadMap;

// The frame step's phase: fires the events of the finished and progressing requests.
// (Event_Async, declared with the other phases.)
// Fires one asynchronous event on every instance whose object handles it; subtypes the phase
// does not dispatch (65, 68, and anything outside 60..75) do nothing.
void Event_AsyncPerform(int32_t subtype);
// The same for any subtype, at once: networking events (68) are dispatched this way from the
// network phase and from the built-ins that cause them.
void Event_AsyncDispatch(int32_t subtype);
// The HTTP progress map {"id", "status" 1, "url", "contentLength", "sizeDownloaded"}; answers 62.
int32_t Async_MakeProgressMap(HTTP_REQ_CONTEXT* record, void* data, int32_t* asyncMap);

// Queues an event that is ready now: at the next dispatch, after every request ahead of it,
// it fires subtype with the map, then the map is destroyed (and, for the second form, the
// buffer of that index freed).
void LoadSave_QueueAsyncMapEvent(int32_t map, int32_t subtype);
void LoadSave_QueueAsyncMapEventWithBuffer(int32_t map, int32_t buffer, int32_t subtype);
