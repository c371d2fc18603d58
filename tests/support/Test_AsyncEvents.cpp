/*
 * Records the runtime's asynchronous events as plain strings that a test can inspect. The
 * constructor binds one compiled function to the requested subtypes on a single object; when the
 * runtime runs it, Record copies the live maps and appends them to the current catcher. The pump
 * methods run the asynchronous phase on the calling thread until a condition holds. The catcher is
 * found through a file-level pointer, so one may be alive at a time. The pinned clock is separate:
 * it replaces the runtime's time source with a counter that the test advances.
 */
#include "support/Test_AsyncEvents.h"

#include "Files/Code/Code_Compiled.h"
#include "Files/Code/Code_Record.h"
#include "Files/IO/LoadSave_Http.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Run/Run_Async.h"
#include "Files/Run/Run_Events.h"
#include "Files/Support/Support_DS.h"
#include "Files/Support/Support_DS_List.h"
#include "Files/Support/Support_DS_Map.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Platform/Timing.h"
#include "os/Clock.h"
#include "support/Test_Objects.h"
#include "support/Test_Values.h"

#include <atomic>

namespace {
// The compiled event function gets no pointer to its catcher, so it finds it here; Record ignores
// events while this is null.
CAsyncEventCatcher* TestAsyncEvents_current = nullptr;
std::atomic<int64_t> TestAsyncEvents_now{0};

void TestAsyncEvents_Event(CInstance* self, CInstance*, RValue*, int, RValue**)
{
    CAsyncEventCatcher::Record(self);
}
const TCompiledFunction kTestAsyncEvents_Fn = {"qbs_Object_test_async_catcher", TestAsyncEvents_Event};

// Walks the buckets under the DS lock and prints keys and values to text, so the copy outlives the
// runtime's map. An id with no map gives an empty copy.
std::map<std::string, std::string> TestAsyncEvents_Copy(int32_t id)
{
    std::map<std::string, std::string> out;
    DS_Lock lock;
    const CDS_Map* map = DS_GetMap(id);
    if (!map) return out;
    for (int32_t b = 0; b < map->m_bucketCount; ++b)
        for (const CDS_Map::Node* n = map->m_buckets[b].head; n; n = n->next)
            out[Test_Print(&n->key)] = Test_Print(&n->value);
    return out;
}
}  // namespace

std::string CAsyncEventCatcher::TEvent::Get(const std::string& key) const
{
    const auto at = map.find(key);
    return at == map.end() ? "<none>" : at->second;
}

CAsyncEventCatcher::CAsyncEventCatcher(std::initializer_list<int32_t> subtypes)
    : m_world(std::make_unique<CObjectWorld>(false))
{
    Variable_BuiltIn_Free();
    Variable_BuiltIn_Init();
    CObject* object = Object_Add("obj_async_catcher", kObjectNoParent);
    for (int32_t subtype : subtypes) {
        auto* code = new CCode(-1, 0);
        code->m_compiled = &kTestAsyncEvents_Fn;
        code->m_name = kTestAsyncEvents_Fn.m_name;
        object->AddEvent(EVENT_OTHER, subtype, std::make_unique<CEvent>(0, code));
    }
    Object_BuildEventLists();
    m_instances.push_back(std::make_unique<CInstance>(0.0f, 0.0f, 100001, object->m_index, false));
    m_instances.back()->m_createCounter = g_eventCounter;
    // The object's list takes a raw pointer while m_instances keeps ownership, so the destructor
    // has to empty the list before it destroys the instance.
    object->m_instances.Append(m_instances.back().get());
    TestAsyncEvents_current = this;
}

CAsyncEventCatcher::~CAsyncEventCatcher()
{
    // Teardown goes from users to owners: requests, the object's instance pointers, the instances,
    // then the objects. The event lists are rebuilt after that so they keep nothing of the freed
    // object.
    Async_FreeRequests();
    TestAsyncEvents_current = nullptr;
    if (CObject* object = Object_Find(m_instances.back()->m_objectIndex)) object->m_instances.Clear();
    m_instances.clear();
    Object_FreeAll();
    Object_BuildEventLists();
    LoadSave_SetHttpUsed(false);
}

void CAsyncEventCatcher::Record(CInstance*)
{
    if (!TestAsyncEvents_current) return;
    TEvent event;
    event.subtype = Event_CurrentContext().eventSubtype;
    event.map = TestAsyncEvents_Copy(g_asyncLoadMap);
    const auto headers = event.map.find("response_headers");
    if (headers != event.map.end()) event.headers = TestAsyncEvents_Copy(std::stoi(headers->second));
    const auto results = event.map.find("results_list");
    if (results != event.map.end()) {
        // The ids are gathered under the lock and the maps copied after it is released, because
        // TestAsyncEvents_Copy takes the DS lock itself.
        std::vector<int32_t> maps;
        {
            DS_Lock lock;
            if (CDS_List* list = g_dsLists.Get(std::stoi(results->second)))
                for (int32_t i = 0; i < list->Size(); ++i) maps.push_back(int32_t(list->GetItem(i)->m_real));
        }
        for (int32_t id : maps) event.results.push_back(TestAsyncEvents_Copy(id));
    }
    TestAsyncEvents_current->m_events.push_back(std::move(event));
}

std::vector<CAsyncEventCatcher::TEvent> CAsyncEventCatcher::Results(int32_t subtype) const
{
    std::vector<TEvent> out;
    for (const TEvent& e : m_events)
        if (e.subtype == subtype && e.Get("status") != "1") out.push_back(e);
    return out;
}

bool CAsyncEventCatcher::PumpUntil(const std::function<bool()>& done, int timeoutMs)
{
    // Blocks on the workers' activity between phases instead of sleeping; the deadline only
    // stops a test that would otherwise hang.
    const int64_t deadline = Clock_MonotonicNanoseconds() + int64_t(timeoutMs) * 1000000;
    for (;;) {
        // Read before the phase, so activity that happens while Event_Async runs still differs
        // from this value and the wait below does not sleep through it.
        const uint64_t seen = LoadSave_HttpActivity();
        const size_t before = m_events.size();
        Event_Async();
        if (done()) return true;
        // A phase that ran events may have left work for the next one: run it at once, but
        // within the deadline (a request left firing every phase would otherwise pile up
        // events without end).
        if (m_events.size() != before) {
            if (Clock_MonotonicNanoseconds() < deadline) continue;
            return done();
        }
        if (!LoadSave_HttpWaitForActivity(seen, deadline)) {
            // The wait gave up; one last phase picks up what arrived just before the deadline.
            Event_Async();
            return done();
        }
    }
}

bool CAsyncEventCatcher::PumpResults(int32_t subtype, size_t n, int timeoutMs)
{
    // Results looks at the whole recording, so events from earlier pumps count too: waiting for a
    // second result of a subtype needs n = 2.
    return PumpUntil([&] { return Results(subtype).size() >= n; }, timeoutMs);
}

CTestPinnedClock::CTestPinnedClock()
{
    // Reset before the clock is installed, so time starts at 0 and not where an earlier test left
    // it.
    TestAsyncEvents_now.store(0);
    Timing_SetTestClock([] { return TestAsyncEvents_now.load(); }, nullptr);
}

CTestPinnedClock::~CTestPinnedClock()
{
    Timing_SetTestClock(nullptr, nullptr);
}

void CTestPinnedClock::Advance(int64_t microseconds)
{
    TestAsyncEvents_now.fetch_add(microseconds);
}
