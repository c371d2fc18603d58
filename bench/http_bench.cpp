// HTTP on the loopback, against the tests' own server: a 1 MB GET through the whole request
// path (LoadSave_HttpGet, its worker thread, the asynchronous phase and the text map) against
// the same transfer run straight on the platform layer's CHttpTransfer; and the cost of one
// asynchronous phase while eight transfers wait on the server, against a phase with nothing
// listed.
#include "Files/Function/Function_File.h"
#include "Files/IO/LoadSave_Http.h"
#include "Files/Run/Run_Async.h"
#include "Files/Run/Run_Events.h"
#include "os/Clock.h"
#include "os/Http.h"
#include "support/Test_HttpServer.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {
constexpr size_t kHttpBench_Body = 1 << 20;

CTestHttpServer& HttpBench_Server()
{
    static CTestHttpServer server;
    static const bool added = (server.Add("/big", 200, std::string(kHttpBench_Body, 'x')), true);
    (void)added;
    return server;
}

class HttpBench_Sink : public IHttpSink
{
public:
    void OnResponseStart() override {}
    void OnHeaderLine(const char*, size_t) override {}
    void OnHeadersDone(int, int64_t) override {}
    bool OnBody(const uint8_t*, size_t size) override { return received += size, true; }
    size_t received = 0;
};

// Baseline: the transfer alone, on the calling thread.
void BM_HttpTransferOnly(benchmark::State& state)
{
    const std::string url = HttpBench_Server().Url("/big");
    for (auto _ : state) {
        CHttpTransfer transfer;
        HttpBench_Sink sink;
        THttpRequest request;
        request.url = url;
        transfer.Perform(request, sink);
        if (sink.received != kHttpBench_Body) state.SkipWithError("short body");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kHttpBench_Body));
}
BENCHMARK(BM_HttpTransferOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole request: started, its worker joined by the phase, its text map built. The phase
// runs every 100 microseconds, so that it does not take a core from the server and the worker.
void BM_HttpGetThroughTheRequestList(benchmark::State& state)
{
    const std::string url = HttpBench_Server().Url("/big");
    for (auto _ : state) {
        LoadSave_HttpGet(url.c_str(), File_HttpResultAsString, nullptr, nullptr);
        while (g_asyncRequests) {
            Event_Async();
            Clock_SleepNanoseconds(100000);
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kHttpBench_Body));
}
BENCHMARK(BM_HttpGetThroughTheRequestList)->Unit(benchmark::kMillisecond)->UseRealTime();

// One asynchronous phase: range(0) requests held by the server (0: nothing listed).
void BM_HttpAsyncPhase(benchmark::State& state)
{
    CTestHttpServer& server = HttpBench_Server();
    const int held = int(state.range(0));
    for (int i = 0; i < held; ++i)
        LoadSave_HttpGet(server.Url("/hold").c_str(), File_HttpResultAsString, nullptr, nullptr);
    server.WaitFor(0, held, 10000);
    for (auto _ : state) Event_Async();
    server.ReleaseAll();
    while (g_asyncRequests) Event_Async();
    server.HoldAgain();
}
BENCHMARK(BM_HttpAsyncPhase)->Arg(0)->Arg(8);
}  // namespace

BENCHMARK_MAIN();
