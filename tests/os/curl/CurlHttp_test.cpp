#include "os/Http.h"

#include "os/Clock.h"
#include "support/Test_HttpServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace {
// Writes down what the transfer hands over, one word per call.
class CurlHttpTest_Sink : public IHttpSink
{
public:
    void OnResponseStart() override { log += "start "; }
    void OnHeaderLine(const char* line, size_t size) override
    {
        const std::string text(line, size);
        if (text.rfind("X-", 0) == 0) log += "[" + text + "] ";
    }
    void OnHeadersDone(int status, int64_t length) override
    {
        log += "done " + std::to_string(status) + "/" + std::to_string(length) + " ";
    }
    bool OnBody(const uint8_t* data, size_t size) override
    {
        body.append(reinterpret_cast<const char*>(data), size);
        Mark(bodyStarted);
        return body.size() < 100000;
    }
    // Sets a flag another thread waits for with WaitFor.
    void Mark(std::atomic<bool>& flag)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            flag.store(true);
        }
        m_changed.notify_all();
    }
    // Blocks until the body has started or the transfer has ended; whether the body started.
    bool WaitForBody()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return bodyStarted.load() || ended.load(); });
        return bodyStarted.load();
    }
    std::string log, body;
    std::atomic<bool> bodyStarted{false};
    std::atomic<bool> ended{false};

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
};

THttpRequest CurlHttpTest_Get(const std::string& url)
{
    THttpRequest request;
    request.url = url;
    return request;
}
}  // namespace

// A redirect starts a second response; the sink hears each response's headers, the body only
// of the last.
TEST(CurlHttp, RedirectsStartANewResponse)
{
    CTestHttpServer server;
    CHttpTransfer transfer;
    CurlHttpTest_Sink sink;
    const THttpOutcome outcome = transfer.Perform(CurlHttpTest_Get(server.Url("/redirect")), sink);
    EXPECT_EQ(outcome.failure, THttpFailure::None) << outcome.why;
    EXPECT_EQ(sink.log, "start [X-Hop: first] done 302/0 start [X-Final: yes] done 200/5 ");
    EXPECT_EQ(sink.body, "final");
    ASSERT_EQ(server.Requests().size(), 2u);
    EXPECT_EQ(server.Requests()[1].path, "/final");
    EXPECT_EQ(server.Requests()[0].Header("Accept"), "<none>");
}

TEST(CurlHttp, ASinkThatRefusesTheBodyEndsTheTransferAsAReceiveFailure)
{
    CTestHttpServer server;
    server.Add("/big", 200, std::string(200000, 'z'));
    CHttpTransfer transfer;
    CurlHttpTest_Sink sink;
    const THttpOutcome outcome = transfer.Perform(CurlHttpTest_Get(server.Url("/big")), sink);
    EXPECT_EQ(outcome.failure, THttpFailure::Receive);
    EXPECT_FALSE(outcome.why.empty());
}

// An abort from another thread ends a transfer stuck on a silent server at once, with the
// full half-minute stall timeout in force.
TEST(CurlHttp, AbortEndsAStalledTransferAtOnce)
{
    CTestHttpServer server;
    CHttpTransfer transfer;
    CurlHttpTest_Sink sink;
    THttpOutcome outcome;
    std::thread worker([&] {
        outcome = transfer.Perform(CurlHttpTest_Get(server.Url("/stall")), sink);
        sink.Mark(sink.ended);
    });
    // The response has begun (the server has sent its head and first bytes, then falls silent).
    const bool started = sink.WaitForBody();
    const int64_t start = Clock_MonotonicNanoseconds();
    transfer.Abort();
    worker.join();
    ASSERT_TRUE(started);
    // Far below the half-minute stall the transfer would otherwise wait, with room for a busy
    // machine.
    EXPECT_LT((Clock_MonotonicNanoseconds() - start) / 1000000, 10000);
    EXPECT_EQ(outcome.failure, THttpFailure::Receive);
    // An aborted transfer object sends nothing more.
    CurlHttpTest_Sink later;
    EXPECT_EQ(transfer.Perform(CurlHttpTest_Get(server.Url("/final")), later).failure, THttpFailure::Send);
    EXPECT_EQ(server.Requests().size(), 1u);
}

// No answer at all within the stall timeout fails before any response.
TEST(CurlHttp, ASilentServerFailsAtTheStallTimeout)
{
    CTestHttpServer server;
    Http_SetTimeoutsForTest(2000, 100);
    CHttpTransfer transfer;
    CurlHttpTest_Sink sink;
    const THttpOutcome outcome = transfer.Perform(CurlHttpTest_Get(server.Url("/hold")), sink);
    Http_SetTimeoutsForTest(0, 0);
    EXPECT_EQ(outcome.failure, THttpFailure::Send);
    EXPECT_EQ(outcome.why, "Timeout was reached");
    EXPECT_EQ(sink.log, "");
}
