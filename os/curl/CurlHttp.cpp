/*
 * Runs HTTP requests through libcurl's multi interface, driving one easy handle at a time on the
 * calling thread. Perform builds a run record on its stack, configures the easy handle with it,
 * and loops in CurlHttp_Run, where libcurl calls back into the header, body and progress
 * functions; these feed the sink and refresh the time of the last activity that the stall check
 * reads. The multi handle lives as long as the CHttpTransfer, because Abort wakes the loop through
 * it from other threads. What crosses threads (the abort flag, the byte count, the test settings)
 * is atomic; the run record belongs to the performing thread alone.
 */
#include "os/Http.h"

#include "os/Clock.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

namespace {
constexpr int64_t kCurlHttpConnectMs = 10000;
constexpr int64_t kCurlHttpStallMs = 30000;
// A loop of redirects ends as a failure instead of going round for ever.
constexpr long kCurlHttpMaxRedirects = 10;
// How long one wait for the sockets may last: an abort wakes it early, the stall check needs
// it to come back now and then.
constexpr int kCurlHttpMaxWaitMs = 1000;

// Zero stands for "not set": CurlHttp_Setting then falls back to the constants above.
std::atomic<int64_t> CurlHttp_connectMs{0};
std::atomic<int64_t> CurlHttp_stallMs{0};
std::atomic<Http_ClockFn> CurlHttp_testClock{nullptr};

// The clock of the stall check: the monotonic one, or the test's.
int64_t CurlHttp_Now()
{
    // Read once into a local, so that a test clearing the clock between the check and the call
    // cannot lead to a call through null.
    const Http_ClockFn clock = CurlHttp_testClock.load();
    return clock ? clock() : Clock_MonotonicNanoseconds();
}

std::once_flag CurlHttp_initOnce;
// Written once inside call_once and read only after it, so it needs no lock. A failed start is
// remembered and not tried again.
CURLcode CurlHttp_initResult = CURLE_OK;

// curl_global_init is not safe to run on two threads at once: every use goes through here.
CURLcode CurlHttp_Init()
{
    std::call_once(CurlHttp_initOnce, [] { CurlHttp_initResult = curl_global_init(CURL_GLOBAL_DEFAULT); });
    return CurlHttp_initResult;
}

int64_t CurlHttp_Setting(const std::atomic<int64_t>& setting, int64_t fallback)
{
    const int64_t v = setting.load();
    return v > 0 ? v : fallback;
}

struct TCurlHttpState
{
    CURLM* multi = nullptr;
    // Set by Abort and never cleared, which is why later runs on the same object fail too.
    std::atomic<bool> aborted{false};
    std::atomic<int64_t> moved{0};
};

// One run of Perform, shared with the callbacks (all on the performing thread).
struct TCurlHttpRun
{
    IHttpSink* sink = nullptr;
    CURL* easy = nullptr;
    std::atomic<int64_t>* moved = nullptr;
    int64_t lastByteNs = 0;
    curl_off_t uploaded = 0;
    // True from a status line to the blank line that ends its headers; lines arriving outside that
    // span, such as trailers after a chunked body, are not passed to the sink.
    bool inHeaders = false;
    // Stays true across redirects and decides between a Send and a Receive failure.
    bool responseStarted = false;
};

// libcurl hands over one header line per call, line end included and without a terminating zero,
// so the code works by length only. Returning anything but the full byte count would end the
// transfer.
size_t CurlHttp_Header(char* data, size_t size, size_t count, void* user)
{
    auto* run = static_cast<TCurlHttpRun*>(user);
    const size_t bytes = size * count;
    run->lastByteNs = CurlHttp_Now();
    run->moved->fetch_add(int64_t(bytes));
    // Without its line end, "Age: 5\r\n" shrinks from 8 bytes to 6, while the closing "\r\n"
    // shrinks to 0 and so marks the end of the headers.
    size_t length = bytes;
    while (length > 0 && (data[length - 1] == '\r' || data[length - 1] == '\n')) --length;
    if (length >= 5 && std::memcmp(data, "HTTP/", 5) == 0) {
        run->inHeaders = true;
        run->responseStarted = true;
        run->sink->OnResponseStart();
    } else if (length == 0) {
        // Keeps OnHeadersDone to at most one call per status line.
        if (!run->inHeaders) return bytes;
        run->inHeaders = false;
        long status = 0;
        curl_off_t announced = -1;
        curl_easy_getinfo(run->easy, CURLINFO_RESPONSE_CODE, &status);
        curl_easy_getinfo(run->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
        run->sink->OnHeadersDone(int(status), announced < 0 ? -1 : int64_t(announced));
    } else if (run->inHeaders) {
        run->sink->OnHeaderLine(data, length);
    }
    return bytes;
}

size_t CurlHttp_Body(char* data, size_t size, size_t count, void* user)
{
    auto* run = static_cast<TCurlHttpRun*>(user);
    const size_t bytes = size * count;
    run->lastByteNs = CurlHttp_Now();
    run->moved->fetch_add(int64_t(bytes));
    // A short count makes the library end the transfer with a write error.
    return run->sink->OnBody(reinterpret_cast<const uint8_t*>(data), bytes) ? bytes : 0;
}

// Bytes of the request body going out count as life for the stall check too.
int CurlHttp_Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t sent)
{
    auto* run = static_cast<TCurlHttpRun*>(user);
    // The count sent is a running total, so only the difference is added: 1000 then 1500 adds 500.
    // Calls that bring no change must not touch lastByteNs, or a dead connection would never look
    // stalled.
    if (sent != run->uploaded) {
        run->moved->fetch_add(int64_t(sent - run->uploaded));
        run->uploaded = sent;
        run->lastByteNs = CurlHttp_Now();
    }
    return 0;
}

// Whether the caller gives a header of this name (names compare without regard to ASCII case).
bool CurlHttp_HasHeader(const THttpRequest& request, const char* name)
{
    const size_t n = std::strlen(name);
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    for (const std::string& line : request.headers) {
        // The length test comes first, so that line[n] exists and the comparison stays within the
        // line. For "Accept" (n = 6), "accept: text/html" has its colon at 6 and matches;
        // "Accept-Language: en" has '-' there and does not.
        if (line.size() <= n || line[n] != ':') continue;
        if (std::equal(name, name + n, line.begin(), [&](char a, char b) { return lower(a) == lower(b); }))
            return true;
    }
    return false;
}

// The header list: the caller's lines, and the library's own defaults taken away where the
// caller did not ask for them ("Name:" with nothing after removes a header).
curl_slist* CurlHttp_Headers(const THttpRequest& request)
{
    curl_slist* list = nullptr;
    auto add = [&list](const char* line) {
        // The append copies the text and returns null when it fails, leaving the old list intact;
        // assigning that null directly would lose the list.
        if (curl_slist* grown = curl_slist_append(list, line)) list = grown;
    };
    if (!CurlHttp_HasHeader(request, "Accept")) add(request.acceptAny ? "Accept: */*" : "Accept:");
    // Stops libcurl from sending "Expect: 100-continue" and holding the body back for an interim
    // answer.
    add("Expect:");
    if (request.hasBody && !CurlHttp_HasHeader(request, "Content-Type")) add("Content-Type:");
    for (const std::string& line : request.headers) add(line.c_str());
    return list;
}

void CurlHttp_SetMethod(CURL* easy, const THttpRequest& request)
{
    const std::string& method = request.method;
    if (request.hasBody) {
        // The explicit size lets the body hold zero bytes. libcurl does not copy the body, so it
        // must stay valid until the transfer ends.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.bodySize));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS,
                         request.bodySize ? static_cast<const void*>(request.body) : "");
        // Setting the post fields already selects POST; this replaces only the method word, and
        // the body is still sent.
        if (method != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
    } else if (method == "GET") {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else if (method == "HEAD") {
        // Besides sending HEAD, this tells libcurl not to wait for a body, even when the response
        // announces a length.
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else {
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
    }
}

void CurlHttp_Configure(CURL* easy, const THttpRequest& request, curl_slist* headers, TCurlHttpRun& run)
{
    curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kCurlHttpMaxRedirects);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    // Keeps libcurl from using signals for its timeouts, which would be unsafe as Perform may run
    // on any thread.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                     long(CurlHttp_Setting(CurlHttp_connectMs, kCurlHttpConnectMs)));
    if (!request.userAgent.empty()) curl_easy_setopt(easy, CURLOPT_USERAGENT, request.userAgent.c_str());
    if (!request.user.empty()) {
        curl_easy_setopt(easy, CURLOPT_USERNAME, request.user.c_str());
        curl_easy_setopt(easy, CURLOPT_PASSWORD, request.password.c_str());
    }
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    CurlHttp_SetMethod(easy, request);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, CurlHttp_Header);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &run);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, CurlHttp_Body);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &run);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, CurlHttp_Progress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &run);
    // Progress calls are off by default; without this, CurlHttp_Progress would not run and a long
    // upload would count as a stall.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
}

// Drives the transfer until it ends, is aborted or stalls; the library's result.
CURLcode CurlHttp_Run(TCurlHttpState& state, TCurlHttpRun& run, bool& stopped)
{
    // Read once per run, so a changed stall timeout applies only to runs that start later.
    const int64_t stallNs = CurlHttp_Setting(CurlHttp_stallMs, kCurlHttpStallMs) * 1000000;
    for (;;) {
        int running = 0;
        if (curl_multi_perform(state.multi, &running) != CURLM_OK) return CURLE_OUT_OF_MEMORY;
        // Checked before the abort flag: a transfer that has already finished keeps its own
        // result.
        if (running == 0) break;
        if (state.aborted.load()) return stopped = true, CURLE_ABORTED_BY_CALLBACK;
        const int64_t idle = CurlHttp_Now() - run.lastByteNs;
        if (idle >= stallNs) return CURLE_OPERATION_TIMEDOUT;
        // Rounded up so that the wait is never 0 ms, which would spin. With 30 s allowed and 29.5
        // s idle this gives 501; with less than a millisecond left it gives 1.
        const int64_t leftMs = (stallNs - idle) / 1000000 + 1;
        const int64_t most = CurlHttp_testClock.load() ? 1 : kCurlHttpMaxWaitMs;
        curl_multi_poll(state.multi, nullptr, 0, int(std::min(leftMs, most)), nullptr);
    }
    int queued = 0;
    // The result must be fetched before Perform removes the easy handle, since removal discards
    // its message.
    while (CURLMsg* message = curl_multi_info_read(state.multi, &queued))
        if (message->msg == CURLMSG_DONE && message->easy_handle == run.easy) return message->data.result;
    return CURLE_OK;
}
}  // namespace

CHttpTransfer::CHttpTransfer() : m_impl(new TCurlHttpState)
{
    // When either step fails, multi stays null and Perform answers with a Setup failure.
    if (CurlHttp_Init() == CURLE_OK) static_cast<TCurlHttpState*>(m_impl)->multi = curl_multi_init();
}

CHttpTransfer::~CHttpTransfer()
{
    auto* state = static_cast<TCurlHttpState*>(m_impl);
    if (state->multi) curl_multi_cleanup(state->multi);
    delete state;
}

void CHttpTransfer::Abort()
{
    auto* state = static_cast<TCurlHttpState*>(m_impl);
    // The flag is stored before the wakeup, so the loop finds it set when it wakes. A wakeup sent
    // while nothing is polling makes the next poll return at once.
    state->aborted.store(true);
    if (state->multi) curl_multi_wakeup(state->multi);
}

int64_t CHttpTransfer::BytesMoved() const
{
    return static_cast<const TCurlHttpState*>(m_impl)->moved.load();
}

THttpOutcome CHttpTransfer::Perform(const THttpRequest& request, IHttpSink& sink)
{
    auto* state = static_cast<TCurlHttpState*>(m_impl);
    THttpOutcome outcome;
    CURL* easy = state->multi ? curl_easy_init() : nullptr;
    if (!easy) {
        outcome.failure = THttpFailure::Setup;
        outcome.why = curl_easy_strerror(CURLE_FAILED_INIT);
        return outcome;
    }
    TCurlHttpRun run;
    run.sink = &sink;
    run.easy = easy;
    run.moved = &state->moved;
    // Idle time counts from here, so name lookup and connecting fall under the stall timeout as
    // well.
    run.lastByteNs = CurlHttp_Now();
    curl_slist* headers = CurlHttp_Headers(request);
    CurlHttp_Configure(easy, request, headers, run);
    bool stopped = false;
    CURLcode result = CURLE_OK;
    if (state->aborted.load()) {
        stopped = true;
        result = CURLE_ABORTED_BY_CALLBACK;
    } else if (curl_multi_add_handle(state->multi, easy) != CURLM_OK) {
        result = CURLE_FAILED_INIT;
    } else {
        result = CurlHttp_Run(*state, run, stopped);
        // The handle must leave the multi handle before it is cleaned up. The multi handle keeps
        // its connections, which a later Perform can reuse.
        curl_multi_remove_handle(state->multi, easy);
    }
    curl_easy_cleanup(easy);
    // libcurl only borrows the header list, so it is freed after the easy handle that refers to
    // it.
    curl_slist_free_all(headers);
    if (result != CURLE_OK) {
        outcome.failure = run.responseStarted ? THttpFailure::Receive : THttpFailure::Send;
        outcome.why = stopped ? "the transfer was stopped" : curl_easy_strerror(result);
    }
    return outcome;
}

bool Http_Open(std::string& why)
{
    const CURLcode result = CurlHttp_Init();
    if (result == CURLE_OK) return true;
    why = curl_easy_strerror(result);
    return false;
}

void Http_SetTimeoutsForTest(int64_t connectMs, int64_t stallMs)
{
    // The connect timeout is read while a transfer is configured and the stall timeout when its
    // loop begins, so transfers already in the loop keep their old values.
    CurlHttp_connectMs.store(connectMs);
    CurlHttp_stallMs.store(stallMs);
}

void Http_SetClockForTest(Http_ClockFn clock)
{
    CurlHttp_testClock.store(clock);
}
