// The HTTP built-ins against the tests' own server on 127.0.0.1: the event-62 maps of each
// form, what goes out on the wire, and the failures.
#include "Files/Function/Function_File.h"

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/IO/LoadSave_Http.h"
#include "Files/Run/Run_Async.h"
#include "Files/Run/Run_Events.h"
#include "Files/Support/Support_DS_Map.h"
#include "harness/Harness_Call.h"
#include "support/Test_AsyncEvents.h"
#include "support/Test_Console.h"
#include "support/Test_HttpServer.h"
#include "support/Test_SaveArea.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {
// Reads the number straight out of the result without checking its kind, so it suits only
// built-ins that return a real. The temporary holder lives to the end of the full expression,
// which keeps the pointer from Get() valid while m_real is read.
double FileHttpTest_Call(const char* name, std::initializer_list<CValueHolder> args)
{
    return Test_CallBuiltin(name, args).Get()->m_real;
}

// A map of {key: value} texts; its id.
int32_t FileHttpTest_Map(std::initializer_list<std::pair<const char*, CValueHolder>> entries)
{
    // The caller owns the new map and has to destroy it by this id, as the tests below do with
    // DS_DestroyMapById.
    const int32_t map = DS_CreateMapWithEntries(0);
    for (const auto& [key, value] : entries) {
        const CValueHolder k = Test_Str(key);
        DS_GetMap(map)->Add(k.Get(), value.Get());
    }
    return map;
}

// Each test starts a request through a built-in, keeps the id it returns and passes that id to
// Result, which pumps events until the matching one is recorded. GoogleTest builds a new fixture
// for each test, so the server's request list starts empty and Requests().at(0) is the test's own
// first request. Members are destroyed in reverse order, so the server outlives the event catcher.
class HttpBuiltins : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { Harness_Start(); }
    // The one result of the request with that id (an empty event when there is none).
    CAsyncEventCatcher::TEvent Result(double id)
    {
        // A wait that ends without a match gives a default event, so null is not dereferenced and
        // the caller's comparisons fail instead. The event is returned by value and stays usable
        // while the catcher records more.
        if (!m_events.PumpUntil([&] { return Find(id) != nullptr; })) return {};
        return *Find(id);
    }
    // The id is compared in its printed form because the event holds its values as text. Status
    // "1" marks progress and is passed over, so both "0" and "-1" count as the final result. The
    // pointer leads into the catcher's own list and is meant for immediate use.
    const CAsyncEventCatcher::TEvent* Find(double id) const
    {
        for (const auto& e : m_events.Events())
            if (e.subtype == kAsyncHttp && e.Get("id") == Test_Print(Test_Real(id).Get()) &&
                e.Get("status") != "1")
                return &e;
        return nullptr;
    }
    CTestPinnedClock m_clock;
    CTestHttpServer m_server;
    CConsoleRecorder m_console;
    CAsyncEventCatcher m_events{kAsyncHttp};
};
}  // namespace

TEST_F(HttpBuiltins, OnlyHttpAndHttpsUrlsStartARequest)
{
    // Requests an earlier test left may still be listed: none may be added.
    const auto listed = [] {
        int n = 0;
        for (const HTTP_REQ_CONTEXT* r = g_asyncRequests; r; r = r->m_next) ++n;
        return n;
    };
    const int before = listed();
    // These include another scheme, the accepted scheme in capitals and an address with no scheme.
    // The capitals show that the prefix is matched case-sensitively.
    for (const char* url : {"ftp://127.0.0.1/", "HTTP://127.0.0.1/", "127.0.0.1/ok", ""}) {
        SCOPED_TRACE(url);
        // The counter is read before both calls and compared after them: a refused URL must not
        // use up an id, or later ids would have gaps.
        const int32_t next = Async_NextRequestId();
        EXPECT_EQ(FileHttpTest_Call("http_get", {Test_Str(url)}), -1);
        EXPECT_EQ(FileHttpTest_Call("http_post_string", {Test_Str(url), Test_Str("a")}), -1);
        EXPECT_EQ(Async_NextRequestId(), next);
    }
    EXPECT_EQ(listed(), before);
    // The flag is expected to be set even though each call above returned -1.
    EXPECT_TRUE(LoadSave_HttpUsed());
    EXPECT_EQ(Test_Print(Test_CallBuiltin("http_get_request_crossorigin", {}).Get()), "");
}

// The string form; a GET goes out without an Accept header.
TEST_F(HttpBuiltins, GetGivesTheStringFormWithTheResponseHeaders)
{
    m_server.Add("/ok", 200, "hello", {"X-Test: yes"});
    // The query stays part of the request: the server answers with what was added for "/ok", yet
    // records the whole "/ok?a=1".
    const double id = FileHttpTest_Call("http_get", {Test_Str(m_server.Url("/ok?a=1").c_str())});
    // An assertion stops the test here, since waiting on the id -1 could only run until the pump
    // gives up.
    ASSERT_GE(id, 0);
    const auto e = Result(id);
    EXPECT_EQ(e.Get("url"), m_server.Url("/ok?a=1"));
    EXPECT_EQ(e.Get("result"), "hello");
    EXPECT_EQ(e.Get("http_status"), "200");
    EXPECT_EQ(e.Get("status"), "0");
    // The exact size makes an added or dropped key fail the test, even one that is not read here.
    // The buffer form below has eight entries and the progress form five.
    EXPECT_EQ(e.map.size(), 6u);
    EXPECT_EQ(e.headers.at("X-Test"), "yes");
    EXPECT_EQ(e.headers.at("Content-Length"), "5");
    const auto sent = m_server.Requests().at(0);
    EXPECT_EQ(sent.method, "GET");
    EXPECT_EQ(sent.path, "/ok?a=1");
    EXPECT_EQ(sent.Header("Accept"), "<none>");
    EXPECT_EQ(sent.Header("User-Agent"), "Quillborn HTTP");
}

// Status and "status" for an answer with an error code, a refused connection, a redirect and
// a body cut short.
TEST_F(HttpBuiltins, StatusesOfErrorsFailuresAndRedirects)
{
    LoadSave_SetHttpUsed(true);
    struct Case
    {
        const char* name;
        std::string url;
        const char* status;
        const char* httpStatus;
        const char* result;
        const char* error;  // the console line, or "" for none
    };
    // "status" tells whether the transfer worked, not whether the server was content: a complete
    // 404 gives "0", while a body cut short gives "-1" beside http_status "200" and still delivers
    // the ten bytes that came. With no HTTP answer at all, http_status is "0". The redirect has to
    // stay third, because the check after the loop picks its event by index 2.
    const Case cases[] = {
        {"a 404 with a body", m_server.Url("/missing"), "0", "404", "no such page", ""},
        {"a closed port", "http://127.0.0.1:" + std::to_string(CTestHttpServer::ClosedPort()) + "/", "-1",
         "0", "", "HttpError:HttpSendRequest: Couldn't connect to server\n\n"},
        {"a redirect", m_server.Url("/redirect"), "0", "200", "final", ""},
        {"a body cut short", m_server.Url("/truncate"), "-1", "200", "0123456789",
         "HttpError:InternetReadFile: Transferred a partial file\n\n"},
        {"TLS against a server that speaks none",
         "https://127.0.0.1:" + std::to_string(m_server.Port()) + "/final", "-1", "0", "",
         "HttpError:HttpSendRequest: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each row, so an error line from the row before cannot satisfy or spoil this
        // row's check.
        m_console.Clear();
        const auto e = Result(FileHttpTest_Call("http_get", {Test_Str(c.url.c_str())}));
        EXPECT_EQ(e.Get("status"), c.status);
        EXPECT_EQ(e.Get("http_status"), c.httpStatus);
        EXPECT_EQ(e.Get("result"), c.result);
        // The expected text is searched for, not compared whole, which lets the TLS row give only
        // the start of its message. A row without an error rejects just the "HttpError:" prefix
        // and allows other console output.
        if (*c.error)
            EXPECT_NE(m_console.Text().find(c.error), std::string::npos) << m_console.Text();
        else
            EXPECT_EQ(m_console.Text().find("HttpError:"), std::string::npos) << m_console.Text();
    }
    // The redirect's event carries the final response's headers only.
    const auto redirected = m_events.Results(kAsyncHttp).at(2);
    EXPECT_EQ(redirected.headers.count("X-Final"), 1u);
    EXPECT_EQ(redirected.headers.count("X-Hop"), 0u);
}

TEST_F(HttpBuiltins, PostSendsTheTextAsAForm)
{
    const auto e = Result(FileHttpTest_Call(
        "http_post_string", {Test_Str(m_server.Url("/echo").c_str()), Test_Str("name=a%20b&x=1")}));
    // The echoed text equals the argument byte for byte: "%20" is neither decoded nor escaped a
    // second time.
    EXPECT_EQ(e.Get("result"), "name=a%20b&x=1");
    const auto sent = m_server.Requests().at(0);
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(sent.Header("Accept"), "*/*");
    // With an "Expect: 100-continue" header a client may hold the body back until the server
    // agrees, so its absence is part of the wire format checked here.
    EXPECT_EQ(sent.Header("Expect"), "<none>");
}

// http_request: the map's entries as header lines; a Content-Length in the map never frames
// more than the body holds, and a smaller one cuts the body.
TEST_F(HttpBuiltins, GeneralRequestsSendTheirHeadersAndFramedBodies)
{
    // All hundred bytes are written, so the row that asks for a length of 10 shows a cut made by
    // the map and not by a short buffer.
    const int32_t buffer = Buffer_Create(100, BUFFER_GROW, 1);
    const std::string hundred(100, 'x');
    Buffer_Get(buffer)->WriteBlock(hundred.data(), 1, 100);
    struct Case
    {
        const char* name;
        const char* method;
        CValueHolder length;  // the map's Content-Length, or undefined for none
        CValueHolder body;
        const char* sent;
        const char* lengthHeader;
    };
    // The length sent is the map's value held between 0 and the size of the body. For "hello",
    // which has 5 bytes, 3 sends "hel", 99 sends all 5 and -4 sends nothing with a length of 0.
    // The 99 is given as text, so a string value has to be read as a number too.
    const Case cases[] = {
        {"a text body", "PUT", Test_Undef(), Test_Str("hello"), "hello", "5"},
        {"a text body with a smaller length", "POST", Test_Real(3), Test_Str("hello"), "hel", "3"},
        {"a text body with a larger length", "POST", Test_Str("99"), Test_Str("hello"), "hello", "5"},
        {"a buffer body with a smaller length", "POST", Test_Real(10), Test_Real(buffer), "xxxxxxxxxx", "10"},
        {"a negative length", "POST", Test_Real(-4), Test_Str("hello"), "", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // For an undefined length the key is left out of the map altogether, which differs from
        // storing an undefined value under it.
        const int32_t map =
            c.length.Get()->Kind() == VALUE_UNDEFINED
                ? FileHttpTest_Map({{"X-Token", Test_Str("t1")}})
                : FileHttpTest_Map({{"X-Token", Test_Str("t1")}, {"Content-Length", c.length}});
        // The server's list grows from row to row. Exactly one more entry proves that the row sent
        // a single request, and only then is back() known to belong to it.
        const size_t before = m_server.Requests().size();
        const auto e =
            Result(FileHttpTest_Call("http_request", {Test_Str(m_server.Url("/echo").c_str()),
                                                      Test_Str(c.method), Test_Real(map), c.body}));
        // Destroyed only after Result has returned, so the map exists for the whole life of the
        // request.
        DS_DestroyMapById(map);
        EXPECT_EQ(e.Get("result"), c.sent);
        ASSERT_EQ(m_server.Requests().size(), before + 1);
        const auto sent = m_server.Requests().back();
        EXPECT_EQ(sent.method, c.method);
        EXPECT_EQ(sent.body, c.sent);
        EXPECT_EQ(sent.Header("Content-Length"), c.lengthHeader);
        EXPECT_EQ(sent.Header("X-Token"), "t1");
        EXPECT_EQ(sent.Header("Accept"), "*/*");
        // Unlike http_post_string, the general form adds no content type of its own; one would
        // have to come from the map.
        EXPECT_EQ(sent.Header("Content-Type"), "<none>");
    }
    Buffer_Free(buffer);
}

TEST_F(HttpBuiltins, HeaderTextFollowsTheMap)
{
    const int32_t map = FileHttpTest_Map({{"A", Test_Real(1.5)}, {"Content-Length", Test_Str("7")}});
    int32_t length = 20;
    // The length is passed in and out: it enters as 20 and leaves as the map's 7. Real values are
    // printed with two decimals, so 1.5 becomes "1.50". The lines are searched for one by one,
    // which leaves their order open.
    const std::string text = File_HeadersFromMap(map, length);
    EXPECT_EQ(length, 7);
    EXPECT_NE(text.find("A: 1.50\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Content-Length: 7\r\n"), std::string::npos) << text;
    DS_DestroyMapById(map);
    // With -1, which names no map, there are no header lines and the caller's length stays at 4.
    length = 4;
    EXPECT_EQ(File_HeadersFromMap(-1, length), "");
    EXPECT_EQ(length, 4);
}

// An empty buffer as the body receives the response at its position: the buffer form.
TEST_F(HttpBuiltins, AnEmptyBufferReceivesTheResponse)
{
    // Four bytes are allocated but none written, and such a buffer counts as empty. "final" needs
    // five bytes, so the buffer also has to grow while receiving.
    const int32_t buffer = Buffer_Create(4, BUFFER_GROW, 1);
    const auto e =
        Result(FileHttpTest_Call("http_request", {Test_Str(m_server.Url("/final").c_str()), Test_Str("GET"),
                                                  Test_Real(-1), Test_Real(buffer)}));
    // In this form "result" holds the number of bytes received and not the text, which is read
    // from the buffer below.
    EXPECT_EQ(e.Get("result"), "5");
    EXPECT_EQ(e.Get("contentLength"), "5");
    EXPECT_EQ(e.Get("sizeDownloaded"), "5");
    EXPECT_EQ(e.Get("status"), "0");
    EXPECT_EQ(e.Get("http_status"), "200");
    EXPECT_EQ(e.map.size(), 8u);
    IBuffer* b = Buffer_Get(buffer);
    // A growing buffer may end up larger than its data, hence no exact size. The assertion guards
    // the five-byte read that follows.
    ASSERT_GE(b->Size(), 5);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b->Data()), 5), "final");
    // The position started at 0 and has moved past the five bytes received.
    EXPECT_EQ(b->Tell(), 5);
    EXPECT_EQ(m_server.Requests().at(0).Header("Accept"), "<none>");
    EXPECT_EQ(m_server.Requests().at(0).body, "");
    Buffer_Free(buffer);
}

// The file form: a whole response lands in the save area; one cut short writes nothing.
TEST_F(HttpBuiltins, GetFileWritesTheSaveAreaFileOnlyForAWholeResponse)
{
    CTestSaveArea area("httpfiles");
    const auto ok = Result(FileHttpTest_Call(
        "http_get_file", {Test_Str(m_server.Url("/final").c_str()), Test_Str("downloads/final.txt")}));
    EXPECT_EQ(ok.Get("status"), "0");
    // "result" is the full path of the written file, not the relative name that was passed in.
    EXPECT_EQ(ok.Get("result"), area.Area() + "downloads/final.txt");
    EXPECT_EQ(CTestSaveArea::Slurp(area.Area() + "downloads/final.txt"), "final");
    // The old content makes the check stronger: a failed download that had emptied or partly
    // overwritten the file would show, which a missing file could not reveal.
    CTestSaveArea::Put(area.Area() + "cut.txt", "old");
    const auto cut = Result(FileHttpTest_Call(
        "http_get_file", {Test_Str(m_server.Url("/truncate").c_str()), Test_Str("cut.txt")}));
    EXPECT_EQ(cut.Get("status"), "-1");
    EXPECT_EQ(CTestSaveArea::Slurp(area.Area() + "cut.txt"), "old");
}

// The file form streams to its file with a bound of its own, not the one on memory: a body past
// it fails, and neither the old file nor any temporary file is touched or left.
TEST_F(HttpBuiltins, GetFileStreamsWithItsOwnBound)
{
    CTestSaveArea area("httpbound");
    THttpLimits limits;
    // "final" has 5 bytes, one more than this bound, so the first download can succeed only if the
    // memory bound does not apply to files. The file bound of 1 << 20, or 1048576 bytes, is what
    // ends the second one.
    limits.maxMemoryBytes = 4;
    limits.maxFileBytes = 1 << 20;
    LoadSave_HttpSetLimitsForTest(&limits);
    const auto whole = Result(FileHttpTest_Call(
        "http_get_file", {Test_Str(m_server.Url("/final").c_str()), Test_Str("whole.txt")}));
    EXPECT_EQ(whole.Get("status"), "0");
    EXPECT_EQ(CTestSaveArea::Slurp(area.Area() + "whole.txt"), "final");
    CTestSaveArea::Put(area.Area() + "big.bin", "old");
    const auto big = Result(FileHttpTest_Call(
        "http_get_file", {Test_Str(m_server.Url("/endless").c_str()), Test_Str("big.bin")}));
    // Null is passed once both transfers are over, so that the tests that follow do not run under
    // the four-byte bound.
    LoadSave_HttpSetLimitsForTest(nullptr);
    EXPECT_EQ(big.Get("status"), "-1");
    EXPECT_EQ(CTestSaveArea::Slurp(area.Area() + "big.bin"), "old");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(area.Area()))
        names.push_back(entry.path().filename().string());
    // directory_iterator gives entries in no fixed order, so the names are sorted before the
    // comparison. A temporary file left behind would appear as a third name.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"big.bin", "whole.txt"}));
}

// While the body arrives each phase fires the progress form; the result comes after.
TEST_F(HttpBuiltins, ProgressEventsWhileTheBodyArrives)
{
    const double id = FileHttpTest_Call("http_get", {Test_Str(m_server.Url("/slow").c_str())});
    // Waits for the state in which the first 1000 of the 2000 bytes have arrived, while the server
    // still holds back the rest.
    const auto seenHalf = [&] {
        for (const auto& e : m_events.Events())
            if (e.Get("status") == "1" && e.Get("sizeDownloaded") == "1000") return true;
        return false;
    };
    ASSERT_TRUE(m_events.PumpUntil(seenHalf));
    // This refers into the catcher's list, so it is read in full before Result pumps again and
    // adds events.
    const auto& progress = m_events.Events().back();
    EXPECT_EQ(progress.Get("id"), Test_Print(Test_Real(id).Get()));
    EXPECT_EQ(progress.Get("contentLength"), "2000");
    EXPECT_EQ(progress.Get("url"), m_server.Url("/slow"));
    EXPECT_EQ(progress.map.size(), 5u);
    // Lets the server send the second half; until then the final event cannot come.
    m_server.ReleaseOne();
    const auto e = Result(id);
    EXPECT_EQ(e.Get("result"), std::string(1000, 'a') + std::string(1000, 'b'));
}

// One counter for every kind of request, and the text stops at a zero byte.
TEST_F(HttpBuiltins, IdsFollowAcrossKindsAndTextStopsAtAZeroByte)
{
    // The explicit length of 5 keeps the zero byte and the "cd" after it. Built from the literal
    // alone, the string would end at "ab" and the test would prove nothing.
    m_server.Add("/zero", 200, std::string("ab\0cd", 5));
    CTestSaveArea area("httpids");
    const int32_t buffer = Buffer_Create(4, BUFFER_GROW, 1);
    // All three are started before anything is pumped, with a buffer save between the two HTTP
    // requests. If the first id is 7, the others have to be 8 and 9, which separate counters could
    // not give.
    const double first = FileHttpTest_Call("http_get", {Test_Str(m_server.Url("/zero").c_str())});
    const double second = FileHttpTest_Call(
        "buffer_save_async", {Test_Real(buffer), Test_Str("a.sav"), Test_Real(0), Test_Real(4)});
    const double third =
        FileHttpTest_Call("http_post_string", {Test_Str(m_server.Url("/echo").c_str()), Test_Str("")});
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(third, first + 2);
    EXPECT_EQ(Result(first).Get("result"), "ab");
    // An empty body arrived whole, but nothing was received: "status" -1.
    EXPECT_EQ(Result(third).Get("status"), "-1");
    Buffer_Free(buffer);
}
