/*
 * Checks how queued request records become events on object instances. A test links records into
 * g_asyncRequests, Event_Async walks them, a handler builds a map, and the bound event function
 * appends what it sees to a shared log that the test compares as one string. The log and counters
 * are globals, so the fixture resets them before each test. Objects must have their events added
 * before the event lists are built, and instances must be in their object's list before an event
 * is dispatched.
 */
#include "Files/Run/Run_Async.h"

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Run/Run_AsyncFiles.h"
#include "support/Test_SaveArea.h"
#include "Platform/Mutex.h"

#include "Files/Code/Code_Compiled.h"
#include "Files/Code/Code_Record.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Run/Run_Events.h"
#include "Files/Run/Run_MainLoop.h"
#include "Files/Support/Support_DS.h"
#include "Files/Support/Support_DS_Map.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "support/Test_Objects.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {
// Each event run appends one entry ending in a space, so a single string comparison checks the
// order, the number and the contents of the events.
std::string RunAsyncTest_log;
// SetUp does not reset this, so it means something only after the log shows that an event ran in
// the same test.
int32_t RunAsyncTest_seenMap = -1;

// Logs "<subtype>@<id>:<async_load>" and, when the map has one, its "status" entry.
void RunAsyncTest_Event(CInstance* self, CInstance*, RValue*, int, RValue**)
{
    // Looks the variable up by name instead of reading g_asyncLoadMap, so the log shows what an
    // event itself would read.
    CValueHolder asyncLoad;
    Variable_BuiltIn_Get(Variable_BuiltIn_Find("async_load"), self, kArrayNoIndex, asyncLoad.Get());
    const int32_t map = int32_t(asyncLoad.Get()->m_real);
    // Map ids vary from run to run, so a valid id is logged as the word "map" and a negative one
    // as -1.
    RunAsyncTest_log += std::to_string(Event_CurrentContext().eventSubtype) + "@" +
                        std::to_string(self->m_id) + (map >= 0 ? ":map" : ":-1");
    RunAsyncTest_seenMap = map;
    if (CDS_Map* m = DS_GetMap(map)) {
        const CValueHolder key = Test_Str("status");
        if (CDS_Map::Node* n = m->Find(key.Get())) RunAsyncTest_log += " status=" + Test_Print(&n->value);
    }
    RunAsyncTest_log += " ";
}
// CCode keeps a pointer to this record, so it must outlive every object the tests build.
const TCompiledFunction kRunAsyncTest_EventFn = {"qbs_Object_async", RunAsyncTest_Event};

int32_t RunAsyncTest_lastMap = -1;
int RunAsyncTest_cleanups = 0;
int RunAsyncTest_frames = 0;

// A finished request's handler: a map {"status": 200}, and the subtype kept in the record's id.
int32_t RunAsyncTest_Handler(HTTP_REQ_CONTEXT* record, void*, int32_t* asyncMap)
{
    *asyncMap = DS_CreateMapWithEntries(1, "status", 200.0, nullptr);
    // The id is kept because tests use it after Event_Async returns, to check that the map no
    // longer exists.
    RunAsyncTest_lastMap = *asyncMap;
    // The returned value selects the event: a record made with kAsyncCloud fires Other event 67.
    return record->m_id;
}
void RunAsyncTest_Cleanup(HTTP_REQ_CONTEXT*)
{
    ++RunAsyncTest_cleanups;
}
void RunAsyncTest_PerFrame(HTTP_REQ_CONTEXT*)
{
    ++RunAsyncTest_frames;
}

// The record belongs to the request list once it is added, so callers must not delete it; it goes
// when Event_Async removes it or when TearDown calls Async_FreeRequests.
HTTP_REQ_CONTEXT* RunAsyncTest_Request(int32_t state, int32_t subtype, bool withHandler = true)
{
    auto* r = new HTTP_REQ_CONTEXT();
    r->m_ready = true;
    r->m_state = state;
    // Replaces the id the constructor drew from the shared counter, because RunAsyncTest_Handler
    // returns this field as the subtype.
    r->m_id = subtype;
    r->m_handler = withHandler ? RunAsyncTest_Handler : nullptr;
    r->m_cleanup = RunAsyncTest_Cleanup;
    r->m_perFrame = RunAsyncTest_PerFrame;
    r->m_url = VM_StrDup("http://example.invalid/x");
    r->m_contentLength = 100;
    r->m_bytesDownloaded = 40;
    // Without a second argument the record goes to the tail, so records fire in the order the test
    // made them.
    Async_AddRequest(r);
    return r;
}

int RunAsyncTest_Listed()
{
    int n = 0;
    for (HTTP_REQ_CONTEXT* r = g_asyncRequests; r; r = r->m_next) ++n;
    return n;
}

// Object 0 handles the HTTP (62), Cloud (67), Networking (68) and save-load (72) events; its two instances
// are not persistent.
class AsyncDispatch : public ::testing::Test
{
protected:
    AsyncDispatch() : m_world(false) {}
    void SetUp() override
    {
        Variable_BuiltIn_Free();
        Variable_BuiltIn_Init();
        RunAsyncTest_log.clear();
        RunAsyncTest_lastMap = -1;
        RunAsyncTest_cleanups = RunAsyncTest_frames = 0;
        g_pendingRoomCode = kRoomNone;
        CObject* object = Object_Add("obj_net", kObjectNoParent);
        for (int32_t subtype : {kAsyncHttp, kAsyncCloud, kAsyncNetworking, kAsyncSaveLoad}) {
            auto* code = new CCode(-1, 0);
            code->m_compiled = &kRunAsyncTest_EventFn;
            code->m_name = kRunAsyncTest_EventFn.m_name;
            object->AddEvent(EVENT_OTHER, subtype, std::make_unique<CEvent>(0, code));
        }
        // The lists are derived from the events the objects hold, so this has to follow the last
        // AddEvent.
        Object_BuildEventLists();
        for (int32_t id : {100001, 100002}) {
            m_instances.push_back(std::make_unique<CInstance>(0.0f, 0.0f, id, 0, false));
            // A sweep skips instances whose counter is above its own, so the current value makes
            // these two eligible.
            m_instances.back()->m_createCounter = g_eventCounter;
            object->m_instances.Append(m_instances.back().get());
        }
    }
    void TearDown() override
    {
        // The object's list holds plain pointers, so it is cleared before the instances are freed.
        // The event lists are rebuilt last, so that none still names a freed object.
        Async_FreeRequests();
        Object_Find(0)->m_instances.Clear();
        m_instances.clear();
        Object_FreeAll();
        Object_BuildEventLists();
        g_pendingRoomCode = kRoomNone;
    }
    CObjectWorld m_world;
    std::vector<std::unique_ptr<CInstance>> m_instances;
};
}  // namespace

TEST_F(AsyncDispatch, AFinishedRequestFiresWithItsMapAndIsGone)
{
    RunAsyncTest_Request(kAsyncStateFinished, kAsyncHttp);
    EXPECT_EQ(g_asyncLoadMap, -1);
    Event_Async();
    // Stops here on a bad id, because with -1 the later check that the map is gone would pass
    // without proving anything.
    ASSERT_GE(RunAsyncTest_lastMap, 0);
    // Both instances get the same map from one handler call, which is why there are two entries
    // but a single cleanup.
    EXPECT_EQ(RunAsyncTest_log, "62@100001:map status=200 62@100002:map status=200 ");
    EXPECT_EQ(RunAsyncTest_seenMap, RunAsyncTest_lastMap);
    EXPECT_EQ(g_asyncLoadMap, -1);
    EXPECT_EQ(DS_GetMap(RunAsyncTest_lastMap), nullptr);  // the map lived for the event only
    EXPECT_EQ(RunAsyncTest_Listed(), 0);
    EXPECT_EQ(RunAsyncTest_cleanups, 1);
    EXPECT_EQ(RunAsyncTest_frames, 1);
}

TEST_F(AsyncDispatch, SubtypesThatAreNotDispatchedStillLoseTheirMap)
{
    // Object 0 does have an event for kAsyncNetworking, so the empty log shows that the dispatch
    // leaves that subtype out, not that nobody listens. 65 and 59 have no event bound.
    for (int32_t subtype : {kAsyncNetworking, 65, 59}) {
        SCOPED_TRACE(subtype);
        RunAsyncTest_log.clear();
        RunAsyncTest_Request(kAsyncStateFinished, subtype);
        Event_Async();
        EXPECT_EQ(RunAsyncTest_log, "");
        EXPECT_EQ(DS_GetMap(RunAsyncTest_lastMap), nullptr);
        EXPECT_EQ(RunAsyncTest_Listed(), 0);
    }
    EXPECT_EQ(g_asyncLoadMap, -1);
}

TEST_F(AsyncDispatch, RecordsWithoutAHandlerNotReadyOrInOtherStates)
{
    RunAsyncTest_Request(kAsyncStateFinished, kAsyncHttp, false);  // removed silently
    HTTP_REQ_CONTEXT* waiting = RunAsyncTest_Request(kAsyncStateFinished, kAsyncHttp);
    waiting->m_ready = false;
    RunAsyncTest_Request(1, kAsyncHttp);  // a state the phase does not act on
    Event_Async();
    EXPECT_EQ(RunAsyncTest_log, "");
    // This is the record without a handler: its cleanup still runs when it is removed, although no
    // event fires.
    EXPECT_EQ(RunAsyncTest_cleanups, 1);
    EXPECT_EQ(RunAsyncTest_Listed(), 2);
    EXPECT_EQ(g_asyncRequests, waiting);
    waiting->m_ready = true;
    Event_Async();
    EXPECT_NE(RunAsyncTest_log.find("62@100001"), std::string::npos);
    // The waiting record has now fired and gone; the one left is the record in state 1.
    EXPECT_EQ(RunAsyncTest_Listed(), 1);
}

TEST_F(AsyncDispatch, ProgressIsReportedEachStepOnceAndTheRecordStays)
{
    HTTP_REQ_CONTEXT* progress = RunAsyncTest_Request(kAsyncStateProgress, kAsyncHttp);
    // No longer equal to the subtype, so the 62 in the log cannot have come from the record's id.
    progress->m_id = 9;
    // A finished record after it: the progress event still runs only once in this step.
    RunAsyncTest_Request(kAsyncStateFinished, kAsyncCloud, false);
    Event_Async();
    EXPECT_EQ(RunAsyncTest_log, "62@100001:map status=1 62@100002:map status=1 ");
    // One call for each of the two records in this single step.
    EXPECT_EQ(RunAsyncTest_frames, 2);
    EXPECT_EQ(RunAsyncTest_Listed(), 1);
    // The progress map is not made by RunAsyncTest_Handler, so its id is taken from what the event
    // saw.
    EXPECT_EQ(DS_GetMap(RunAsyncTest_seenMap), nullptr);
    EXPECT_EQ(g_asyncLoadMap, -1);
}

TEST_F(AsyncDispatch, TheProgressMap)
{
    HTTP_REQ_CONTEXT record;
    record.m_id = 5;
    record.m_url = VM_StrDup("http://example.invalid/y");
    record.m_contentLength = 1000;
    record.m_bytesDownloaded = 250;
    int32_t id = -1;
    EXPECT_EQ(Async_MakeProgressMap(&record, nullptr, &id), kAsyncHttp);
    CDS_Map* map = DS_GetMap(id);
    ASSERT_NE(map, nullptr);
    // The rows below only prove that their keys are present; the size rules out extra ones.
    EXPECT_EQ(map->Size(), 5);
    struct Row
    {
        const char* key;
        const char* printed;
    };
    const Row rows[] = {{"id", "5"},
                        {"status", "1"},
                        {"url", "http://example.invalid/y"},
                        {"contentLength", "1000"},
                        {"sizeDownloaded", "250"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.key);
        const CValueHolder key = Test_Str(r.key);
        CDS_Map::Node* n = map->Find(key.Get());
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(Test_Print(&n->value), r.printed);
    }
    // Calling the builder directly leaves the map with the caller, since no event phase runs to
    // destroy it.
    DS_DestroyMapById(id);
}

TEST_F(AsyncDispatch, EventsRunWhileARoomChangeIsPendingButSkipDeadAndNewInstances)
{
    g_pendingRoomCode = 3;
    m_instances[1]->m_instanceFlags |= kInstanceFlagDeactivated;
    Event_AsyncPerform(kAsyncCloud);
    // No map is published when Event_AsyncPerform is called directly, so async_load reads -1.
    EXPECT_EQ(RunAsyncTest_log, "67@100001:-1 ");
    RunAsyncTest_log.clear();
    // Clears the deactivated flag so that only the creation counter can exclude this instance in
    // the next dispatch.
    m_instances[1]->m_instanceFlags = 0;
    m_instances[1]->m_createCounter = g_eventCounter + 10;  // made during the sweep
    Event_AsyncPerform(kAsyncHttp);
    EXPECT_EQ(RunAsyncTest_log, "62@100001:-1 ");
    RunAsyncTest_log.clear();
    Event_AsyncPerform(kAsyncNetworking);  // fired by the networking layer itself
    EXPECT_EQ(RunAsyncTest_log, "");
}

namespace {
// Ids come from one counter for every kind of request; a new record's block is all 0xFF.
TEST_F(AsyncDispatch, RequestsTakeConsecutiveIdsAndFilledBlocks)
{
    CTestSaveArea area("asyncids");
    const int32_t b = Buffer_Create(2, BUFFER_GROW, 1);
    auto* first = new HTTP_REQ_CONTEXT();
    first->MakeBlock(3);
    // The save draws its id between the two hand-made records, so the three ids run n, n+1, n+2.
    const int32_t saved = BufferAsync_Save(b, "a.sav", 0, -1);
    auto* last = new HTTP_REQ_CONTEXT();
    EXPECT_EQ(saved, first->m_id + 1);
    EXPECT_EQ(last->m_id, saved + 1);
    EXPECT_EQ(first->m_httpStatus, 200);
    ASSERT_EQ(first->m_capacity, 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(first->m_block[i], 0xFF);
    // These two were never linked into the list, so the test deletes them itself; the save's
    // record is left to Async_FreeRequests.
    delete first;
    delete last;
    Async_FreeRequests();
    Buffer_Free(b);
}

// A queued map event fires after the requests ahead of it and loses its map; a record put at
// the head goes first. The save's event 72 reports its id and status 1.
TEST_F(AsyncDispatch, QueuedMapEventsAndSaveEventsFireInListOrder)
{
    CTestSaveArea area("asyncorder");
    const int32_t b = Buffer_Create(2, BUFFER_GROW, 1);
    BufferAsync_Save(b, "a.sav", 0, -1);
    const int32_t map = DS_CreateMapWithEntries(1, "status", 5.0, nullptr);
    LoadSave_QueueAsyncMapEvent(map, kAsyncCloud);
    HTTP_REQ_CONTEXT* head = RunAsyncTest_Request(kAsyncStateFinished, kAsyncHttp);
    // Taken off the tail and linked again at the head.
    {
        MutexLock lock(Async_RequestLock());
        // Walks the links rather than the records, so unlinking works the same at the head and
        // further on. The record must be in the list, as the loop has no check for its end.
        HTTP_REQ_CONTEXT** at = &g_asyncRequests;
        while (*at != head) at = &(*at)->m_next;
        *at = head->m_next;
    }
    // The list was save, map event, request; with false the request goes in front, giving the 62,
    // 72, 67 order expected below.
    Async_AddRequest(head, false);
    Event_Async();
    EXPECT_EQ(
        RunAsyncTest_log,
        "62@100001:map status=200 62@100002:map status=200 72@100001:map status=1 72@100002:map status=1 "
        "67@100001:map status=5 67@100002:map status=5 ");
    EXPECT_EQ(DS_GetMap(map), nullptr);
    EXPECT_EQ(g_asyncRequests, nullptr);
    Buffer_Free(b);
}
}  // namespace
