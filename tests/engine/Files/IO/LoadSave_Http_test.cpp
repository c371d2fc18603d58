#include "Files/IO/LoadSave_Http.h"

#include "Files/Function/Function_File.h"
#include "Files/Run/Run_Async.h"
#include "Files/Run/Run_Events.h"
#include "Files/Support/Support_DS_Map.h"
#include "os/Clock.h"
#include "os/Http.h"
#include "support/Test_AsyncEvents.h"
#include "support/Test_Console.h"
#include "support/Test_HttpServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {
struct SplitCase
{
    const char* name;
    const char* url;
    bool ok;
    const char* text;  // what is asked for, or the reason
    const char* user = "";
    const char* password = "";
};
const SplitCase kSplitCases[] = {
    {"plain", "http://example.org/a/b?x=1", true, "http://example.org:80/a/b?x=1"},
    {"no path", "https://example.org", true, "https://example.org:443/"},
    {"a query without a path", "http://h?q", true, "http://h:80/?q"},
    {"the fragment is not sent", "http://h/p#top", true, "http://h:80/p"},
    {"port 443 speaks TLS", "http://h:443/x", true, "https://h:443/x"},
    {"another port", "https://h:8443/x", true, "https://h:8443/x"},
    {"spaces and unsafe characters are escaped", "http://h/a b<c>?q=a b\"", true,
     "http://h:80/a%20b%3Cc%3E?q=a%20b\""},
    {"escapes stay, a loose percent is escaped", "http://h/%41%zz", true, "http://h:80/%41%25zz"},
    {"bytes above 127 are escaped", "http://h/\xC3\xA9", true, "http://h:80/%C3%A9"},
    {"credentials are taken out", "http://us%40er:p%3Aw@h:81/", true, "http://h:81/", "us@er", "p:w"},
    {"an IPv6 host", "http://[::1]:8080/", true, "http://[::1]:8080/"},
    {"the scheme's case does not matter", "HTTP://h/", true, "http://h:80/"},
    {"another scheme", "ftp://h/", false, "only http and https URLs can be fetched"},
    {"no host", "http:///x", false, "the URL names no host"},
    {"a port that is not a number", "http://h:8x/", false, "the URL's port is not a number from 1 to 65535"},
    {"a port out of range", "http://h:70000/", false, "the URL's port is not a number from 1 to 65535"},
    {"an empty port", "http://h:/", false, "the URL's port is not a number"},
};

// A request built straight on the entry, whose result is kept by the catcher.
int32_t LoadSaveHttpTest_Get(const std::string& url)
{
    return LoadSave_HttpGet(url.c_str(), File_HttpResultAsString, nullptr, nullptr);
}

int LoadSaveHttpTest_Waiting()
{
    int n = 0;
    for (HTTP_REQ_CONTEXT* r = g_asyncRequests; r; r = r->m_next) n += r->m_state == kAsyncStateWaitingGet;
    return n;
}

// Requests whose body has begun to come (their headers are in).
int LoadSaveHttpTest_Receiving()
{
    int n = 0;
    for (HTTP_REQ_CONTEXT* r = g_asyncRequests; r; r = r->m_next) n += r->m_bytesDownloaded.load() > 0;
    return n;
}

class HttpRequests : public ::testing::Test
{
protected:
    void TearDown() override
    {
        Http_SetTimeoutsForTest(0, 0);
        Http_SetClockForTest(nullptr);
        LoadSave_HttpShutdown();
        LoadSave_HttpSetLimitsForTest(nullptr);
    }
    // The first of events that has the key's value, or null.
    const CAsyncEventCatcher::TEvent* Result(const std::string& key, const std::string& value) const
    {
        for (const auto& e : m_events.Events())
            if (e.Get("status") != "1" && e.Get(key) == value) return &e;
        return nullptr;
    }
    CTestPinnedClock m_clock;
    CTestHttpServer m_server;
    CConsoleRecorder m_console;
    CAsyncEventCatcher m_events{kAsyncHttp};
};
}  // namespace

TEST(HttpUrl, SplitTable)
{
    for (const SplitCase& c : kSplitCases) {
        SCOPED_TRACE(c.name);
        THttpUrl url;
        std::string why;
        ASSERT_EQ(LoadSave_HttpSplitUrl(c.url, url, why), c.ok) << why;
        EXPECT_EQ(c.ok ? url.Text() : why, c.text);
        EXPECT_EQ(url.user, c.user);
        EXPECT_EQ(url.password, c.password);
    }
    THttpUrl url;
    std::string why;
    EXPECT_FALSE(LoadSave_HttpSplitUrl(("http://h/" + std::string(2040, 'a')).c_str(), url, why));
    EXPECT_EQ(why, "the URL is longer than 2048 bytes");
}

// Nine requests at once: eight run, the ninth waits in its own state and starts when a thread
// frees; the ids follow each other.
TEST_F(HttpRequests, NineAtOnceRunEightAndTheNinthStartsWhenOneEnds)
{
    std::vector<int32_t> ids;
    for (int i = 0; i < 9; ++i) ids.push_back(LoadSaveHttpTest_Get(m_server.Url("/hold")));
    for (int i = 1; i < 9; ++i) EXPECT_EQ(ids[size_t(i)], ids[0] + i);
    EXPECT_EQ(LoadSave_HttpRunningCount(), 8);
    EXPECT_EQ(LoadSaveHttpTest_Waiting(), 1);
    ASSERT_TRUE(m_server.WaitFor(8, 8, 10000));
    Event_Async();
    EXPECT_EQ(m_server.Requests().size(), 8u);  // the ninth has not gone out
    m_server.ReleaseOne();
    ASSERT_TRUE(m_events.PumpResults(kAsyncHttp, 1));
    EXPECT_EQ(LoadSaveHttpTest_Waiting(), 0);
    ASSERT_TRUE(m_server.WaitFor(9, 8, 10000));
    m_server.ReleaseAll();
    ASSERT_TRUE(m_events.PumpResults(kAsyncHttp, 9));
    std::vector<std::string> seen;
    for (const auto& e : m_events.Results(kAsyncHttp)) {
        EXPECT_EQ(e.Get("result"), "held");
        seen.push_back(e.Get("id"));
    }
    std::sort(seen.begin(), seen.end());
    for (int i = 0; i < 9; ++i)
        EXPECT_NE(std::find(seen.begin(), seen.end(), std::to_string(ids[0] + i)), seen.end());
    EXPECT_EQ(LoadSave_HttpRunningCount(), 0);
}

// No byte for the stall timeout ends a request as failed, with the Part's line. The stall is
// measured on a test clock that stands still until the first bytes are in, then jumps.
std::atomic<int64_t> g_httpTestNowNs{0};
int64_t HttpTest_Clock()
{
    return g_httpTestNowNs.load();
}

TEST_F(HttpRequests, AStalledReplyFailsAtTheStallTimeout)
{
    g_httpTestNowNs = 0;
    Http_SetClockForTest(HttpTest_Clock);
    LoadSave_SetHttpUsed(true);
    LoadSaveHttpTest_Get(m_server.Url("/stall"));
    const bool begun =
        m_events.PumpUntil([] { return g_asyncRequests && g_asyncRequests->m_bytesDownloaded.load() == 5; });
    ASSERT_TRUE(begun);
    EXPECT_TRUE(m_events.Results(kAsyncHttp).empty()) << "no failure while the clock stands";
    g_httpTestNowNs += int64_t(30000) * 1000000;  // the 30 s without a byte
    ASSERT_TRUE(m_events.PumpResults(kAsyncHttp, 1));
    Http_SetClockForTest(nullptr);
    const auto e = m_events.Results(kAsyncHttp)[0];
    EXPECT_EQ(e.Get("status"), "-1");
    EXPECT_EQ(e.Get("http_status"), "200");  // the response had begun
    EXPECT_EQ(e.Get("result"), "01234");
    EXPECT_NE(m_console.Text().find("HttpError:InternetReadFile: Timeout was reached\n\n"), std::string::npos)
        << m_console.Text();
}

// Shutting down stops a transfer that would otherwise wait half a minute, at once.
TEST_F(HttpRequests, ShutdownWithARequestInFlightReturnsAtOnce)
{
    LoadSaveHttpTest_Get(m_server.Url("/stall"));
    LoadSaveHttpTest_Get(m_server.Url("/hold"));
    ASSERT_TRUE(m_server.WaitFor(2, 1, 10000));
    const int64_t start = Clock_MonotonicNanoseconds();
    LoadSave_HttpShutdown();
    // Far below the half-minute stall, with room for a busy machine.
    EXPECT_LT((Clock_MonotonicNanoseconds() - start) / 1000000, 10000);
    EXPECT_EQ(LoadSave_HttpRunningCount(), 0);
    EXPECT_EQ(g_asyncRequests, nullptr);  // taken off without events
    Event_Async();
    EXPECT_TRUE(m_events.Events().empty());
}

// A worker that cannot start still answers its request: the next phase fires its failure.
TEST_F(HttpRequests, AThreadThatCannotStartStillGivesTheFailedEvent)
{
    LoadSave_HttpFailThreadStartsForTest(true);
    const int32_t id = LoadSaveHttpTest_Get(m_server.Url("/final"));
    LoadSave_HttpFailThreadStartsForTest(false);
    EXPECT_GE(id, 0);
    EXPECT_NE(m_console.Text().find("Create Http Thread: "), std::string::npos);
    Event_Async();
    const auto results = m_events.Results(kAsyncHttp);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].Get("id"), std::to_string(id));
    EXPECT_EQ(results[0].Get("status"), "-1");
    EXPECT_EQ(results[0].Get("http_status"), "0");
    EXPECT_TRUE(m_server.Requests().empty());
}

// An endless body is cut at the bound on what is kept in memory: the request fails with the
// reason, and no more than the bound was ever held.
TEST_F(HttpRequests, AnEndlessBodyStopsAtTheMemoryBound)
{
    THttpLimits limits;
    limits.maxMemoryBytes = 1 << 20;
    LoadSave_HttpSetLimitsForTest(&limits);
    LoadSave_SetHttpUsed(true);
    LoadSaveHttpTest_Get(m_server.Url("/endless"));
    ASSERT_TRUE(m_events.PumpResults(kAsyncHttp, 1));
    const auto e = m_events.Results(kAsyncHttp)[0];
    EXPECT_EQ(e.Get("status"), "-1");
    EXPECT_EQ(e.Get("http_status"), "200");
    EXPECT_LE(e.Get("result").size(), size_t(1 << 20));
    EXPECT_NE(
        m_console.Text().find("HttpError:InternetReadFile: the response is longer than 1048576 bytes\n"),
        std::string::npos)
        << m_console.Text();
}

// Eight bodies that drip: once a span passes with next to nothing moved they give their places
// up, so a request behind them runs at once; a whole low-speed span later they are ended. The
// pinned clock stands in for the minutes this takes.
TEST_F(HttpRequests, DrippingBodiesGiveTheirPlacesUpAndEndAtTheLowSpeedLimit)
{
    LoadSave_SetHttpUsed(true);
    std::vector<int32_t> drips;
    for (int i = 0; i < 8; ++i) drips.push_back(LoadSaveHttpTest_Get(m_server.Url("/drip")));
    const int32_t healthy = LoadSaveHttpTest_Get(m_server.Url("/final"));
    EXPECT_EQ(LoadSaveHttpTest_Waiting(), 1);
    ASSERT_TRUE(m_server.WaitFor(8, 0, 10000));
    ASSERT_TRUE(m_events.PumpUntil([] { return LoadSaveHttpTest_Receiving() == 8; }));
    m_clock.Advance(4000000);
    Event_Async();
    EXPECT_EQ(LoadSaveHttpTest_Waiting(), 1);  // not yet a whole span
    m_clock.Advance(1000000);
    ASSERT_TRUE(m_events.PumpUntil([&] { return Result("id", std::to_string(healthy)) != nullptr; }));
    EXPECT_EQ(Result("id", std::to_string(healthy))->Get("result"), "final");
    EXPECT_EQ(LoadSave_HttpRunningCount(), 8);
    EXPECT_EQ(LoadSave_HttpPlacesTaken(), 0);
    EXPECT_EQ(m_events.Results(kAsyncHttp).size(), 1u);  // the drips still run
    m_clock.Advance(25000000);
    ASSERT_TRUE(m_events.PumpResults(kAsyncHttp, 9));
    for (int32_t id : drips) {
        const auto* e = Result("id", std::to_string(id));
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->Get("status"), "-1");
        EXPECT_EQ(e->Get("result").find_first_not_of('d'), std::string::npos);
    }
    EXPECT_NE(m_console.Text().find(
                  "HttpError:InternetReadFile: the transfer moved fewer than 100 bytes a second for 30 s\n"),
              std::string::npos)
        << m_console.Text();
}

// A transfer fast enough for the low-speed bound still ends at the total time.
TEST_F(HttpRequests, ATransferEndsAtTheTotalTime)
{
    THttpLimits limits;
    limits.lowSpeedBytes = 0;
    limits.totalUs = 60000000;
    LoadSave_HttpSetLimitsForTest(&limits);
    LoadSave_SetHttpUsed(true);
    LoadSaveHttpTest_Get(m_server.Url("/drip"));
    ASSERT_TRUE(m_server.WaitFor(1, 0, 10000));
    ASSERT_TRUE(m_events.PumpUntil([] { return LoadSaveHttpTest_Receiving() == 1; }));
    m_clock.Advance(59000000);
    Event_Async();
    EXPECT_EQ(LoadSave_HttpRunningCount(), 1);
    m_clock.Advance(1000000);
    ASSERT_TRUE(m_events.PumpResults(kAsyncHttp, 1));
    EXPECT_EQ(m_events.Results(kAsyncHttp)[0].Get("status"), "-1");
    EXPECT_NE(m_console.Text().find("HttpError:InternetReadFile: the transfer ran longer than 60 s\n"),
              std::string::npos)
        << m_console.Text();
}

// The record a request starts with: no content length yet, and a header map of its own that
// goes with it.
TEST(HttpRecord, StartsWithAnUnknownLengthAndItsOwnHeaderMap)
{
    int32_t map = -1;
    {
        HTTP_REQ_CONTEXT record;
        EXPECT_EQ(record.m_contentLength.load(), -1);
        EXPECT_EQ(record.m_httpStatus, 200);
        map = record.m_headerMap;
        ASSERT_NE(DS_GetMap(map), nullptr);
        EXPECT_EQ(DS_GetMap(map)->Size(), 0);
    }
    EXPECT_EQ(DS_GetMap(map), nullptr);
}
