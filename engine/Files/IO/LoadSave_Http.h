#pragma once

#include "Files/Run/Run_Async.h"
#include "os/FileWrite.h"
#include "os/Http.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

// HTTP requests: each transfer runs on a worker thread of its own, at most eight moving at once;
// later requests wait and start oldest first. A transfer that barely moves gives its place up
// (it runs on), and every transfer is held to the bounds of THttpLimits. A request is an entry
// of the asynchronous request list: while its response arrives the phase fires progress events,
// and once its thread has ended the process function given at the start builds the event's map
// on the main thread. The worker touches nothing but its own request (and, under the
// data-structure lock, its header map).

// A URL taken apart the way requests use it: escaped, split, and with TLS chosen when the
// scheme is https or the port is 443.
struct THttpUrl
{
    std::string scheme, host, user, password, path;  // path holds the query too
    int32_t port = 0;
    bool secure = false;
    std::string Text() const;  // what is asked for: scheme, host, port and path (no credentials)
};
// Spaces, control characters, bytes above 127 and the characters no URL may hold are escaped
// (escapes already there stay; the query keeps its other characters); the result is at most
// 2048 bytes. False with the reason when the URL is not an absolute http or https URL, names
// no host or a bad port, or is too long.
bool LoadSave_HttpSplitUrl(const char* url, THttpUrl& out, std::string& why);

// The bounds every request is held to (docs/http.md names them).
struct THttpLimits
{
    int64_t maxMemoryBytes = 64 << 20;  // a body kept in memory (a text or buffer result)
    int64_t maxFileBytes = 1 << 30;     // a body streamed to a file (http_get_file)
    int64_t lowSpeedBytes = 100;        // a transfer moving fewer bytes a second than this ...
    int64_t lowSpeedUs = 30000000;      // ... over a span this long is ended
    int64_t totalUs = 600000000;        // and so is one that runs longer than this in all
    int64_t placeSpanUs = 5000000;      // one moving fewer bytes than placeBytes in such a span
    int64_t placeBytes = 4096;          // gives up its place among the eight
    int32_t maxThreads = 64;            // worker threads in all, places or not
};

// What a request sends: a plain get, a form post, or a general request.
enum class THttpKind { Get, Post, General };

// One HTTP request on the list.
struct HTTP_REQ_CONTEXT_FULL : HTTP_REQ_CONTEXT, IHttpSink
{
    THttpKind kind = THttpKind::Get;
    std::string method;         // the general request's verb
    std::string headerText;     // the general request's header lines, each ending "\r\n"
    std::vector<uint8_t> body;  // what is sent (a copy, taken at the start)
    bool hasBody = false;
    THttpUrl url;          // taken apart at the start
    std::string urlError;  // why the URL could not be taken apart; empty when it could
    CHttpTransfer transfer;
    THttpLimits limits;  // taken at the start
    // The file a body streams to (http_get_file), begun at the start; closed when not used.
    CFileReplacer file;
    bool toFile = false;
    std::string fileError;  // why the file could not be begun; empty when it was
    // Written by the worker, read by the main thread once done is set.
    std::string error;              // "<step>: <reason>\n", empty while all goes well
    const char* errorStep = "";     // the step of error
    std::string bodyError;          // why the body was refused (a bound, the file), empty if not
    bool completed = false;         // the whole response arrived
    bool fileWritten = false;       // the whole body is in its file
    std::atomic<bool> done{false};  // the worker has finished with the request
    // The main thread's watch on a running transfer (times from Timing_NowMicroseconds).
    int64_t startUs = 0, speedSpanUs = 0, speedSpanBytes = 0, placeSpanUs = 0, placeSpanBytes = 0;
    bool aside = false;      // gave its place up
    std::string stopReason;  // why the watch stopped it; empty while it may run

    void OnResponseStart() override;
    void OnHeaderLine(const char* line, size_t size) override;
    void OnHeadersDone(int status, int64_t contentLength) override;
    bool OnBody(const uint8_t* data, size_t size) override;
};

// The entries for a GET (LoadSave_HttpGet), a form post of a text (LoadSave_HttpPost) and a
// general request (LoadSave_HttpRequest: a verb, header text, and a body of bodyLength bytes,
// -1 for a NUL-terminated text, none when body is null). process runs on the main thread once
// the transfer has ended and answers the event subtype; cleanup runs after the event; data is
// the caller's. Each marks HTTP as used. The request's id, or -1 when nothing started (the
// transfer library could not start: "InternetOpen: <reason>" on the debug console). Main thread.
int32_t LoadSave_HttpGet(const char* url, AsyncEventHandler process, AsyncCallback cleanup, void* data);
int32_t LoadSave_HttpPost(const char* url, const char* text, AsyncEventHandler process, AsyncCallback cleanup,
                          void* data);
int32_t LoadSave_HttpRequest(const char* url, const char* method, const char* headers, const void* body,
                             int32_t bodyLength, AsyncEventHandler process, AsyncCallback cleanup,
                             void* data);

// A GET whose body streams into the save-area file that name resolves to, replacing it only once
// the whole body is there (LoadSave_HttpFileWritten tells). A name that is refused or cannot be
// begun sends nothing: the request fails at the next phase. As LoadSave_HttpGet otherwise.
int32_t LoadSave_HttpGetFile(const char* url, const char* name, AsyncEventHandler process,
                             AsyncCallback cleanup, void* data);

// LoadSave_HttpGet with a copy of context as the user data, deleted after the event (at once
// when nothing started).
template <typename T>
int32_t LoadSave_HttpGetWith(const char* url, AsyncEventHandler process, const T& context)
{
    auto* data = new T(context);
    const int32_t id = LoadSave_HttpGet(
        url, process,
        [](HTTP_REQ_CONTEXT* r) {
            delete static_cast<T*>(r->m_data);
            r->m_data = nullptr;
        },
        data);
    if (id < 0) delete data;
    return id;
}

// The first step of every asynchronous phase: each request whose worker has ended is joined
// and marked done ("HttpError:<error>" on the debug console when it failed and HTTP was used),
// and waiting requests take the freed threads, oldest first. Main thread.
void LoadSave_PollHttpThreads();
// Stops every running transfer, joins the workers at once and takes every HTTP request off
// the list without an event (their clean-up runs). Main thread; the runner's shutdown.
void LoadSave_HttpShutdown();
// How many worker threads run now, and how many of them hold one of the eight places.
int32_t LoadSave_HttpRunningCount();
int32_t LoadSave_HttpPlacesTaken();

// Whether a finished request received its whole response (a request that failed, before or
// during the response, did not).
bool LoadSave_HttpCompleted(const HTTP_REQ_CONTEXT* record);
// Whether a finished LoadSave_HttpGetFile request wrote its whole body to its file.
bool LoadSave_HttpFileWritten(const HTTP_REQ_CONTEXT* record);

// For images fetched from URLs: the body to decode, its size in bytes in *size (null and 0 when
// the download did not complete as a 200 with a body). Main thread.
const uint8_t* LoadSave_HttpImageBody(const HTTP_REQ_CONTEXT* record, size_t* size);
// The image-loaded event's map {"filename" (the URL), "id" (the asset's index), "http_status",
// "status" (0 when the image was loaded into the asset, -1 when it was not: the download failed,
// answered no image or did not decode)} in *asyncMap. Main thread.
void LoadSave_HttpImageMap(const HTTP_REQ_CONTEXT* record, int32_t index, bool loaded, int32_t* asyncMap);

// Whether a name is fetched rather than read: it starts "http://" or "https://" exactly (a
// scheme in capitals is a file name).
bool LoadSave_HttpIsUrl(const char* name);

// Whether an HTTP built-in or URL load has been used; its errors are printed from then on.
bool LoadSave_HttpUsed();
void LoadSave_SetHttpUsed(bool used);

// A count of what the workers have done (headers seen, bytes received, transfers ended), so a
// caller can block until a worker moves instead of polling: LoadSave_HttpWaitForActivity
// returns once the count differs from seen (true) or at the deadline, a reading of
// Clock_MonotonicNanoseconds (false). Any thread.
uint64_t LoadSave_HttpActivity();
bool LoadSave_HttpWaitForActivity(uint64_t seen, int64_t deadlineNs);

// Tests only: makes the next worker threads fail to start, as when the system has none left.
void LoadSave_HttpFailThreadStartsForTest(bool fail);
// Tests only: the bounds for requests made afterwards; null restores the defaults. Main thread.
void LoadSave_HttpSetLimitsForTest(const THttpLimits* limits);
