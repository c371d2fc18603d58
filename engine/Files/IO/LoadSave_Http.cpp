/*
 * Runs HTTP requests on worker threads and hands their results to the asynchronous request list.
 * An entry function builds a request, and the shared start step splits its URL, puts it on that
 * list and either starts a thread or queues it. The worker performs the transfer, whose callbacks
 * fill the header map and the body, then sets the done flag. The main thread's poll watches
 * running transfers, joins those that are done and starts waiting ones. Thread list and queue
 * belong to the main thread, so workers meet it only through their request, the data-structure
 * lock and the activity counter.
 */
#include "Files/IO/LoadSave_Http.h"

#include "Files/Base/Console.h"
#include "Files/Code/Code_Value.h"
#include "Files/Support/Support_DS.h"
#include "Files/Support/Support_DS_Map.h"
#include "Platform/MemoryManager.h"
#include "Platform/Mutex.h"
#include "Platform/Timing.h"
#include "Files/IO/LoadSave.h"
#include "os/Thread.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <vector>

namespace {
// Places among the transfers that move: a ninth request waits for one.
constexpr size_t kLoadSaveHttp_Places = 8;
constexpr int32_t kLoadSaveHttp_BlockSize = 131072;
// Measured after escaping, so a space in the given URL counts as the three bytes of "%20".
constexpr size_t kLoadSaveHttp_MaxUrl = 2048;
// An announced length reserves at most this much at once: the rest grows as bytes arrive, so
// a peer cannot make the runner allocate what it never sends.
constexpr int64_t kLoadSaveHttp_MaxReserve = 16 * 1024 * 1024;
// The received count is an int32; no bound may go past it.
constexpr int64_t kLoadSaveHttp_MaxBody = INT32_MAX - 1;

// A started worker and the request it works on. The entry stays until the thread is joined, in the
// poll or at shutdown, and the request must outlive it.
struct TLoadSaveHttpThread
{
    TOsThread thread;
    HTTP_REQ_CONTEXT_FULL* request;
};

// Main thread only.
std::vector<TLoadSaveHttpThread> LoadSaveHttp_threads;
// These requests are on the asynchronous list as well, so the queue only orders them and does not
// own them: shutdown clears it and deletes the requests through the list.
std::deque<HTTP_REQ_CONTEXT_FULL*> LoadSaveHttp_waiting;  // oldest first
bool LoadSaveHttp_used = false;
std::atomic<bool> LoadSaveHttp_failThreads{false};
// Each new request takes a copy, so a later change leaves its bounds alone. The exception is
// maxThreads, which is read from here whenever a thread may start.
THttpLimits LoadSaveHttp_limits;  // for requests made from now on

// What the workers have done so far: a count raised, under its mutex, at every step a main
// thread may be waiting for (headers, bytes, the end of a transfer).
struct TLoadSaveHttpActivity
{
    TLoadSaveHttpActivity()
    {
        OsMutex_Init(mutex);
        OsCondition_Init(changed);
    }
    TOsMutex mutex;
    TOsCondition changed;
    uint64_t count = 0;
};
// Never destroyed: workers stopped at shutdown may still be on their way out.
TLoadSaveHttpActivity& LoadSaveHttp_activity = *new TLoadSaveHttpActivity;

// Raising the count under the mutex means a waiter that has just compared it cannot miss the
// change before it sleeps. The notify may follow the unlock because the count already holds the
// news.
void LoadSaveHttp_Signal()
{
    TLoadSaveHttpActivity& a = LoadSaveHttp_activity;
    OsMutex_Lock(a.mutex);
    ++a.count;
    OsMutex_Unlock(a.mutex);
    OsCondition_NotifyAll(a.changed);
}

const char* LoadSaveHttp_StepName(THttpFailure failure)
{
    switch (failure) {
        case THttpFailure::Setup:
            return "HttpOpenRequest";
        case THttpFailure::Send:
            return "HttpSendRequest";
        case THttpFailure::Receive:
            return "InternetReadFile";
        case THttpFailure::None:
            break;
    }
    return "";
}

bool LoadSaveHttp_IsHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int LoadSaveHttp_HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    // Setting bit 0x20 folds capitals to small letters: 'B' (0x42) becomes 'b' (0x62), giving 1 +
    // 10 = 11. Only meaningful for characters that LoadSaveHttp_IsHex accepts.
    return (c | 0x20) - 'a' + 10;
}

// Browser-style escaping: before the query every unsafe character, in the query only what can
// never stand in a request line; a '%' that starts no escape is escaped itself.
std::string LoadSaveHttp_Escape(const char* url)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    bool query = false;
    for (const char* p = url; *p; ++p) {
        const auto c = uint8_t(*p);
        // Stays set for the rest of the URL, so a fragment is treated like a query.
        if (c == '?' || c == '#') query = true;
        const bool always = c <= 0x20 || c >= 0x7F;
        const bool unsafe = !query && std::strchr("\"<>\\^`{|}", c) != nullptr;
        // The tests run left to right, so p[2] is not read when p[1] is the terminating NUL.
        // "100%" becomes "100%25", while "%2F" is kept as it is.
        const bool loosePercent = c == '%' && !(LoadSaveHttp_IsHex(p[1]) && LoadSaveHttp_IsHex(p[2]));
        if (always || unsafe || loosePercent) {
            out += '%';
            // High four bits first, then the low four: byte 0xE9 becomes "%E9".
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += char(c);
        }
    }
    return out;
}

std::string LoadSaveHttp_Unescape(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // An escape needs two characters after the '%', hence i + 2 below the size. "%41" gives 4
        // * 16 + 1 = 65, the letter 'A'; an incomplete escape is copied as plain text.
        if (text[i] == '%' && i + 2 < text.size() && LoadSaveHttp_IsHex(text[i + 1]) &&
            LoadSaveHttp_IsHex(text[i + 2])) {
            out += char(LoadSaveHttp_HexValue(text[i + 1]) * 16 + LoadSaveHttp_HexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Writes port only on success, so the caller's default survives a refusal.
bool LoadSaveHttp_ParsePort(const std::string& text, int32_t& port)
{
    // Five digits at most keep value under 100000, so the sum below cannot overflow before the
    // range check.
    if (text.empty() || text.size() > 5) return false;
    int32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    if (value < 1 || value > 65535) return false;
    port = value;
    return true;
}

// The host and port of an authority without its credentials; a host holding a colon is cut
// there and what follows is the port.
bool LoadSaveHttp_SplitHost(const std::string& hostPort, THttpUrl& out, std::string& why)
{
    std::string portText;
    // A bracketed host has colons of its own, so the port is looked for only after the ']'.
    // "[::1]:8080" gives host "[::1]", brackets kept, and port 8080.
    if (!hostPort.empty() && hostPort[0] == '[') {
        const size_t close = hostPort.find(']');
        if (close == std::string::npos) return why = "the URL's host is not closed by ']'", false;
        out.host = hostPort.substr(0, close + 1);
        if (close + 1 < hostPort.size()) {
            if (hostPort[close + 1] != ':') return why = "the URL's port is not a number", false;
            portText = hostPort.substr(close + 2);
            if (portText.empty()) return why = "the URL's port is not a number", false;
        }
    } else {
        const size_t colon = hostPort.find(':');
        out.host = hostPort.substr(0, colon);
        if (colon != std::string::npos) {
            portText = hostPort.substr(colon + 1);
            if (portText.empty()) return why = "the URL's port is not a number", false;
        }
    }
    if (out.host.empty() || out.host == "[]") return why = "the URL names no host", false;
    // The default goes in first and an explicit port replaces it. out.scheme must already be set,
    // in small letters, when this function is called.
    out.port = out.scheme == "https" ? 443 : 80;
    if (!portText.empty() && !LoadSaveHttp_ParsePort(portText, out.port))
        return why = "the URL's port is not a number from 1 to 65535", false;
    return true;
}

// The end of a request: failed at step for why (none when why is empty), or completed (the whole
// response arrived; a file may still have failed to be written).
void LoadSaveHttp_Finish(HTTP_REQ_CONTEXT_FULL* r, const char* step, const std::string& why,
                         bool beforeResponse, bool completed = false)
{
    // Every plain field is written before done is stored with release order. A reader that loads
    // done with acquire order and finds it true therefore sees all of them; a field set after the
    // store would lose that guarantee.
    r->errorStep = step;
    r->error = why.empty() ? std::string() : std::string(step) + ": " + why + "\n";
    // A request that never saw a response has no HTTP status: 0, never the initial 200.
    if (!completed && beforeResponse) r->m_httpStatus = 0;
    r->completed = completed;
    r->done.store(true, std::memory_order_release);
    // Comes after done is set, so a thread woken by the signal finds the request finished.
    LoadSaveHttp_Signal();
}

// Splits at each CR and each LF and drops empty pieces, so "A: 1\r\nB: 2" gives two lines: the
// empty piece between CR and LF is skipped. Bare line feeds work too.
std::vector<std::string> LoadSaveHttp_Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        if (end > start) lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

THttpRequest LoadSaveHttp_Request(const HTTP_REQ_CONTEXT_FULL& r)
{
    THttpRequest request;
    request.url = r.url.Text();
    request.user = r.url.user;
    request.password = r.url.password;
    request.userAgent = "Quillborn HTTP";
    switch (r.kind) {
        case THttpKind::Get:
            request.method = "GET";
            break;
        case THttpKind::Post:
            request.method = "POST";
            request.acceptAny = true;
            request.headers.push_back("Content-Type: application/x-www-form-urlencoded");
            break;
        case THttpKind::General:
            request.method = r.method;
            request.acceptAny = r.method != "GET";
            request.headers = LoadSaveHttp_Lines(r.headerText);
            break;
    }
    request.hasBody = r.hasBody;
    // Points into the request's own vector without copying, so r.body must stay unchanged until
    // the transfer has ended.
    request.body = r.body.data();
    request.bodySize = r.body.size();
    return request;
}

// The worker thread: one transfer, then the done flag. It touches only its own request.
void LoadSaveHttp_Worker(void* arg)
{
    auto* r = static_cast<HTTP_REQ_CONTEXT_FULL*>(arg);
    // Faults found when the request was made are reported from here, so the caller still gets an
    // id and the failure arrives by the same path as that of a transfer.
    if (!r->urlError.empty()) {
        LoadSaveHttp_Finish(r, "InternetConnect", r->urlError, true);
        return;
    }
    if (!r->fileError.empty()) {
        LoadSaveHttp_Finish(r, "http_get_file", r->fileError, true);
        return;
    }
    const THttpRequest request = LoadSaveHttp_Request(*r);
    // The request is passed as the sink too: its On... methods below receive the headers and the
    // body while this call runs.
    const THttpOutcome outcome = r->transfer.Perform(request, *r);
    if (outcome.failure == THttpFailure::None) {
        std::string why;
        // For a body kept in memory the commit is skipped and why stays empty, so no error is
        // recorded. A failed commit still counts as a completed response, but leaves fileWritten
        // false.
        r->fileWritten = r->toFile && r->file.Commit(why);
        LoadSaveHttp_Finish(r, "http_get_file", why, false, true);
        return;
    }
    r->file.Discard();
    // A body the request itself refused says why, in place of the library's write error.
    LoadSaveHttp_Finish(r, LoadSaveHttp_StepName(outcome.failure),
                        r->bodyError.empty() ? outcome.why : r->bodyError,
                        outcome.failure != THttpFailure::Receive);
}

int32_t LoadSaveHttp_WaitingState(const HTTP_REQ_CONTEXT_FULL& r)
{
    switch (r.kind) {
        case THttpKind::Get:
            return kAsyncStateWaitingGet;
        case THttpKind::Post:
            return kAsyncStateWaitingPost;
        case THttpKind::General:
            break;
    }
    return kAsyncStateWaitingRequest;
}

int32_t LoadSaveHttp_SendingState(const HTTP_REQ_CONTEXT_FULL& r)
{
    // The verb is compared exactly: a general "GET" reports the same state as a plain get, and
    // "POST" has its own. Other verbs, "post" in small letters among them, stay in the created
    // state.
    if (r.kind != THttpKind::General || r.method == "GET") return kAsyncStateSending;
    return r.method == "POST" ? kAsyncStateSendingPost : kAsyncStateCreated;
}

size_t LoadSaveHttp_PlacesTaken()
{
    size_t n = 0;
    // A transfer set aside keeps its thread but holds no place. With eight running and one of them
    // aside, seven places are taken and a ninth thread may start.
    for (const TLoadSaveHttpThread& entry : LoadSaveHttp_threads) n += !entry.request->aside;
    return n;
}

// Whether a waiting request may start now: a place among the eight is free, and the threads in
// all stay within their bound.
bool LoadSaveHttp_CanStart()
{
    // The bound is raised to at least 1, since a limit of zero or less would leave the queue
    // waiting forever.
    return LoadSaveHttp_PlacesTaken() < kLoadSaveHttp_Places &&
           LoadSaveHttp_threads.size() < size_t(std::max(LoadSaveHttp_limits.maxThreads, 1));
}

// False when no thread may start. A thread that cannot be made still ends its request: the
// request fails at the next phase with its event, so the id the script holds gets an answer.
bool LoadSaveHttp_StartThread(HTTP_REQ_CONTEXT_FULL* r)
{
    // Nothing in the request has changed yet, so the caller can still queue it.
    if (!LoadSaveHttp_CanStart()) return false;
    r->m_state = LoadSaveHttp_SendingState(*r);
    // The clocks start with the thread, so time spent in the queue does not count towards the
    // total or the low-speed span.
    r->startUs = r->speedSpanUs = r->placeSpanUs = Timing_NowMicroseconds();
    r->speedSpanBytes = r->placeSpanBytes = r->transfer.BytesMoved();
    TLoadSaveHttpThread entry{TOsThread{}, r};
    uint32_t error = 0;
    bool started = false;
    if (LoadSaveHttp_failThreads.load())
        error = EAGAIN;
    else
        started = OsThread_Create(entry.thread, LoadSaveHttp_Worker, r, TOsThreadPriority::Normal, error);
    if (!started) {
        g_debugConsole->Output("Create Http Thread: %s\n", std::strerror(int(error)));
        // No thread exists and no entry is added to the list, so the poll will not finish this
        // request. It is marked done and finished here, and true tells the caller not to queue it.
        LoadSaveHttp_Finish(r, "Create Http Thread", std::strerror(int(error)), true);
        r->m_state = kAsyncStateFinished;
        return true;
    }
    LoadSaveHttp_threads.push_back(entry);
    return true;
}

int32_t LoadSaveHttp_Start(HTTP_REQ_CONTEXT_FULL* r, const char* url, AsyncEventHandler process,
                           AsyncCallback cleanup, void* data)
{
    r->m_url = VM_StrDup(url);
    r->m_handler = process;
    r->m_cleanup = cleanup;
    r->m_data = data;
    r->MakeBlock(kLoadSaveHttp_BlockSize);
    // A bad URL does not end the start: urlError is kept and the worker turns it into the
    // request's failure.
    if (!LoadSave_HttpSplitUrl(url, r->url, r->urlError))
        g_debugConsole->Output("InternetCanonicalizeUrl: %s\n", r->urlError.c_str());
    r->m_state = kAsyncStateCreated;
    r->m_ready = true;
    const int32_t id = r->m_id;
    Async_AddRequest(r, true);
    // Requests that wait go first: a new one never overtakes them.
    if (!LoadSaveHttp_waiting.empty() || !LoadSaveHttp_StartThread(r)) {
        r->m_state = LoadSaveHttp_WaitingState(*r);
        LoadSaveHttp_waiting.push_back(r);
    }
    return id;
}

// Checks the session; the new request, or null when the transfer library cannot start.
HTTP_REQ_CONTEXT_FULL* LoadSaveHttp_New(THttpKind kind)
{
    // Set before the library is opened, so HTTP counts as used even when that fails and no request
    // is made.
    LoadSaveHttp_used = true;
    std::string why;
    if (!Http_Open(why)) {
        g_debugConsole->Output("InternetOpen: %s\n", why.c_str());
        return nullptr;
    }
    auto* r = new HTTP_REQ_CONTEXT_FULL();
    r->kind = kind;
    r->limits = LoadSaveHttp_limits;
    return r;
}

// The main thread's watch over one running transfer, at each phase: one past its total time or
// below the low speed for a whole span is stopped; one that barely moved over the last span
// gives its place to a waiting request and runs on beside the eight.
void LoadSaveHttp_Watch(HTTP_REQ_CONTEXT_FULL* r, int64_t now)
{
    // Already told to stop; its entry stays in the list until the worker sets done.
    if (!r->stopReason.empty()) return;
    const THttpLimits& l = r->limits;
    const int64_t moved = r->transfer.BytesMoved();
    if (now - r->startUs >= l.totalUs) {
        r->stopReason = "the transfer ran longer than " + std::to_string(l.totalUs / 1000000) + " s";
    } else if (now - r->speedSpanUs >= l.lowSpeedUs) {
        // The need grows with the real length of the span, as the poll may come late: at 100 bytes
        // a second, 30 s need 3000 bytes and 45 s need 4500.
        const double need = double(l.lowSpeedBytes) * double(now - r->speedSpanUs) / 1e6;
        if (double(moved - r->speedSpanBytes) < need)
            r->stopReason = "the transfer moved fewer than " + std::to_string(l.lowSpeedBytes) +
                            " bytes a second for " + std::to_string(l.lowSpeedUs / 1000000) + " s";
        // A new span begins after each check, so a fast start cannot make up for a later stall.
        r->speedSpanUs = now;
        r->speedSpanBytes = moved;
    }
    if (!r->stopReason.empty()) {
        r->transfer.Abort();
        return;
    }
    // Once aside, a transfer stays aside and is no longer measured here. It loses its place
    // whether or not a request is waiting. The byte bound is not scaled to the span, so a late
    // poll only gives the transfer more time to reach it.
    if (!r->aside && now - r->placeSpanUs >= l.placeSpanUs) {
        r->aside = moved - r->placeSpanBytes < l.placeBytes;
        r->placeSpanUs = now;
        r->placeSpanBytes = moved;
    }
}
}  // namespace

// ---- the response, on the worker thread ----

void HTTP_REQ_CONTEXT_FULL::OnResponseStart()
{
    // Empties the map so that headers of an earlier response do not mix with the new ones. The
    // lock is needed because this runs on the worker while other threads may use the data
    // structures.
    DS_Lock maps;
    if (CDS_Map* map = DS_GetMap(m_headerMap)) map->Clear();
}

void HTTP_REQ_CONTEXT_FULL::OnHeaderLine(const char* line, size_t size)
{
    const std::string text(line, size);
    // Splits at the first ": ", so a later one stays in the value. A line without it, such as
    // "HTTP/1.1 200 OK", adds nothing.
    const size_t colon = text.find(": ");
    if (colon == std::string::npos) return;
    const std::string key = text.substr(0, colon);
    const std::string value = text.substr(colon + 2);
    DS_Lock maps;
    if (CDS_Map* map = DS_GetMap(m_headerMap)) map->AddKeyValue(key.c_str(), 0, value.c_str());
}

void HTTP_REQ_CONTEXT_FULL::OnHeadersDone(int status, int64_t contentLength)
{
    m_httpStatus = status;
    // -1 stands for an unknown length, and lengths beyond int32 are held at INT32_MAX.
    m_contentLength.store(contentLength < 0 ? -1 : int32_t(std::min<int64_t>(contentLength, INT32_MAX)));
    // An announced 200000 bytes reserve 200001, and 100 MB reserve only 16 MiB. If the block
    // cannot grow here the old one stays in use, and OnBody tries again when it needs the room.
    const int64_t reserve = std::min(contentLength + 1, kLoadSaveHttp_MaxReserve);
    if (!toFile && contentLength >= 0 && reserve > m_capacity) {
        if (auto* grown =
                static_cast<uint8_t*>(MemoryManager::ReAlloc(m_block, size_t(reserve), __FILE__, __LINE__))) {
            m_block = grown;
            m_capacity = int32_t(reserve);
        }
    }
    m_state = kAsyncStateProgress;
    LoadSaveHttp_Signal();
}

// Takes one piece of the body whole or refuses it; false makes the transfer fail. Memory and file
// bodies share the received count, which also tells where the next piece goes in the block.
bool HTTP_REQ_CONTEXT_FULL::OnBody(const uint8_t* data, size_t size)
{
    const int32_t received = m_bytesDownloaded.load();
    // Added in 64 bits, so the sum cannot wrap before it is compared with the bound.
    const int64_t need = int64_t(received) + int64_t(size);
    const int64_t bound =
        std::min(toFile ? limits.maxFileBytes : limits.maxMemoryBytes, kLoadSaveHttp_MaxBody);
    if (need > bound) {
        bodyError = "the response is longer than " + std::to_string(bound) + " bytes";
        return false;
    }
    if (toFile) {
        if (!file.Write(data, size, bodyError)) return false;
        m_bytesDownloaded.store(int32_t(need));
        LoadSaveHttp_Signal();
        return true;
    }
    if (need > m_capacity) {
        // Grows by half each time, so many small pieces cause few reallocations: 131072 becomes
        // 196609. The + 1 gets it moving from a capacity of 1, where 1 * 3 / 2 is still 1. The cap
        // cannot make the loop endless, as need is within the same bound.
        int64_t capacity = std::max<int64_t>(m_capacity, 1);
        while (capacity < need) capacity = std::min<int64_t>(capacity * 3 / 2 + 1, kLoadSaveHttp_MaxBody);
        auto* grown =
            static_cast<uint8_t*>(MemoryManager::ReAlloc(m_block, size_t(capacity), __FILE__, __LINE__));
        // The old block is still valid and owned by the request. bodyError stays empty, so the
        // worker reports the library's reason instead.
        if (!grown) return false;
        m_block = grown;
        m_capacity = int32_t(capacity);
    }
    std::memcpy(m_block + received, data, size);
    // Raised only after the bytes are in the block, so the count does not cover bytes still to be
    // copied.
    m_bytesDownloaded.store(int32_t(need));
    LoadSaveHttp_Signal();
    return true;
}

// Read this before looking at a request's state and pass it to the wait: a step made in between
// then ends the wait at once.
uint64_t LoadSave_HttpActivity()
{
    TLoadSaveHttpActivity& a = LoadSaveHttp_activity;
    OsMutex_Lock(a.mutex);
    const uint64_t count = a.count;
    OsMutex_Unlock(a.mutex);
    return count;
}

bool LoadSave_HttpWaitForActivity(uint64_t seen, int64_t deadlineNs)
{
    TLoadSaveHttpActivity& a = LoadSaveHttp_activity;
    OsMutex_Lock(a.mutex);
    // Tested before the first wait, so a change that has already happened returns true even when
    // the deadline is past. The loop tests again after each wake, because a condition may wake
    // without cause.
    bool changed = a.count != seen;
    while (!changed && OsCondition_WaitUntil(a.changed, a.mutex, deadlineNs)) changed = a.count != seen;
    OsMutex_Unlock(a.mutex);
    return changed;
}

// ---- URLs ----

std::string THttpUrl::Text() const
{
    return std::string(secure ? "https" : "http") + "://" + host + ":" + std::to_string(port) + path;
}

bool LoadSave_HttpSplitUrl(const char* url, THttpUrl& out, std::string& why)
{
    // Clears what an earlier use left. After a failure out may be partly filled, so it counts only
    // when the result is true.
    out = THttpUrl();
    if (!url) return why = "no URL", false;
    const std::string text = LoadSaveHttp_Escape(url);
    if (text.size() > kLoadSaveHttp_MaxUrl) return why = "the URL is longer than 2048 bytes", false;
    const size_t mark = text.find("://");
    std::string scheme = mark == std::string::npos ? std::string() : text.substr(0, mark);
    for (char& c : scheme) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (scheme != "http" && scheme != "https") return why = "only http and https URLs can be fetched", false;
    out.scheme = scheme;
    // mark is a real position here, because a missing "://" leaves the scheme empty and was
    // refused above.
    const std::string rest = text.substr(mark + 3);
    const size_t end = std::min(rest.find_first_of("/?#"), rest.size());
    std::string authority = rest.substr(0, end);
    std::string path = rest.substr(end);
    path = path.substr(0, path.find('#'));
    if (path.empty() || path[0] != '/') path = "/" + path;
    out.path = path;
    // The last '@' ends the credentials, so a password may hold one: "user:p@ss@host" gives
    // password "p@ss" and host "host".
    const size_t at = authority.rfind('@');
    if (at != std::string::npos) {
        const std::string userInfo = authority.substr(0, at);
        const size_t colon = userInfo.find(':');
        // Split at the first colon before unescaping, so a "%3A" in the user name becomes a colon
        // there without cutting it.
        out.user = LoadSaveHttp_Unescape(userInfo.substr(0, colon));
        if (colon != std::string::npos) out.password = LoadSaveHttp_Unescape(userInfo.substr(colon + 1));
        authority = authority.substr(at + 1);
    }
    if (!LoadSaveHttp_SplitHost(authority, out, why)) return false;
    out.secure = out.scheme == "https" || out.port == 443;
    return true;
}

// ---- the entries ----

int32_t LoadSave_HttpGet(const char* url, AsyncEventHandler process, AsyncCallback cleanup, void* data)
{
    HTTP_REQ_CONTEXT_FULL* r = LoadSaveHttp_New(THttpKind::Get);
    return r ? LoadSaveHttp_Start(r, url, process, cleanup, data) : -1;
}

int32_t LoadSave_HttpGetFile(const char* url, const char* name, AsyncEventHandler process,
                             AsyncCallback cleanup, void* data)
{
    HTTP_REQ_CONTEXT_FULL* r = LoadSaveHttp_New(THttpKind::Get);
    if (!r) return -1;
    r->toFile = true;
    std::string path;
    // A refused name does not return -1: the reason is stored for the worker to report, with a
    // general one filled in when none was given.
    if (!LoadSave_BeginSaveFile(name, r->file, path, r->fileError) && r->fileError.empty())
        r->fileError = "the file cannot be written";
    return LoadSaveHttp_Start(r, url, process, cleanup, data);
}

int32_t LoadSave_HttpPost(const char* url, const char* text, AsyncEventHandler process, AsyncCallback cleanup,
                          void* data)
{
    HTTP_REQ_CONTEXT_FULL* r = LoadSaveHttp_New(THttpKind::Post);
    if (!r) return -1;
    const char* body = text ? text : "";
    // Copied without the closing NUL. A null text still sends a body, an empty one.
    r->body.assign(body, body + std::strlen(body));
    r->hasBody = true;
    return LoadSaveHttp_Start(r, url, process, cleanup, data);
}

int32_t LoadSave_HttpRequest(const char* url, const char* method, const char* headers, const void* body,
                             int32_t bodyLength, AsyncEventHandler process, AsyncCallback cleanup, void* data)
{
    HTTP_REQ_CONTEXT_FULL* r = LoadSaveHttp_New(THttpKind::General);
    if (!r) return -1;
    r->method = method && *method ? method : "GET";
    r->headerText = headers ? headers : "";
    if (body) {
        const auto* bytes = static_cast<const uint8_t*>(body);
        // A negative length requires a NUL-terminated text. A length of 0 with a non-null body
        // still counts as having a body.
        const size_t n = bodyLength < 0 ? std::strlen(static_cast<const char*>(body)) : size_t(bodyLength);
        r->body.assign(bytes, bytes + n);
        r->hasBody = true;
    }
    return LoadSaveHttp_Start(r, url, process, cleanup, data);
}

void LoadSave_PollHttpThreads()
{
    const int64_t now = Timing_NowMicroseconds();
    // i moves on only past a running transfer: removing an entry puts the last one in its slot,
    // which must be looked at next.
    for (size_t i = 0; i < LoadSaveHttp_threads.size();) {
        TLoadSaveHttpThread& entry = LoadSaveHttp_threads[i];
        HTTP_REQ_CONTEXT_FULL* r = entry.request;
        // Pairs with the release store in LoadSaveHttp_Finish: once this is true, the error,
        // status and result fields may be read.
        if (!r->done.load(std::memory_order_acquire)) {
            LoadSaveHttp_Watch(r, now);
            ++i;
            continue;
        }
        OsThread_Join(entry.thread);
        // Stopped by the watch: its reason in place of the stop the library reports.
        if (!r->stopReason.empty() && !r->completed)
            r->error = std::string(r->errorStep) + ": " + r->stopReason + "\n";
        if (!r->error.empty() && LoadSaveHttp_used)
            g_debugConsole->Output("HttpError:%s\n", r->error.c_str());
        // Set after the join and after the error text is final, so whatever acts on the finished
        // state sees the last word.
        r->m_state = kAsyncStateFinished;
        entry = LoadSaveHttp_threads.back();
        LoadSaveHttp_threads.pop_back();
    }
    // Runs after the watch, so places given up in this same pass are filled at once. A request
    // whose thread cannot be made ends with an error, and the loop goes on to the next.
    while (!LoadSaveHttp_waiting.empty() && LoadSaveHttp_CanStart()) {
        HTTP_REQ_CONTEXT_FULL* r = LoadSaveHttp_waiting.front();
        LoadSaveHttp_waiting.pop_front();
        r->m_state = kAsyncStateCreated;
        LoadSaveHttp_StartThread(r);
    }
}

void LoadSave_HttpShutdown()
{
    // All transfers are told to stop before the first join, so their wind-down times overlap
    // instead of adding up. The joins must come before the deletes below, as each worker uses its
    // request until it ends.
    for (TLoadSaveHttpThread& entry : LoadSaveHttp_threads) entry.request->transfer.Abort();
    for (TLoadSaveHttpThread& entry : LoadSaveHttp_threads) OsThread_Join(entry.thread);
    LoadSaveHttp_threads.clear();
    LoadSaveHttp_waiting.clear();
    std::vector<HTTP_REQ_CONTEXT*> taken;
    {
        MutexLock lock(Async_RequestLock());
        // link points at the pointer that leads to the current entry, so the head is unlinked like
        // the others. Requests of other kinds stay on the list in their order.
        HTTP_REQ_CONTEXT** link = &g_asyncRequests;
        while (HTTP_REQ_CONTEXT* r = *link) {
            if (dynamic_cast<HTTP_REQ_CONTEXT_FULL*>(r)) {
                *link = r->m_next;
                taken.push_back(r);
            } else {
                link = &r->m_next;
            }
        }
    }
    // Clean-up and delete run after the lock is released, so no callback is called with it held.
    // The clean-up comes first because it may still need the request's data.
    for (HTTP_REQ_CONTEXT* r : taken) {
        if (r->m_cleanup) r->m_cleanup(r);
        delete r;
    }
}

int32_t LoadSave_HttpRunningCount()
{
    return int32_t(LoadSaveHttp_threads.size());
}

int32_t LoadSave_HttpPlacesTaken()
{
    return int32_t(LoadSaveHttp_PlacesTaken());
}

bool LoadSave_HttpCompleted(const HTTP_REQ_CONTEXT* record)
{
    const auto* r = dynamic_cast<const HTTP_REQ_CONTEXT_FULL*>(record);
    // done is tested before completed, since the worker may still be writing completed until then.
    // A null record or one of another kind gives false.
    return r && r->done.load(std::memory_order_acquire) && r->completed;
}

bool LoadSave_HttpFileWritten(const HTTP_REQ_CONTEXT* record)
{
    const auto* r = dynamic_cast<const HTTP_REQ_CONTEXT_FULL*>(record);
    return r && r->done.load(std::memory_order_acquire) && r->fileWritten;
}

const uint8_t* LoadSave_HttpImageBody(const HTTP_REQ_CONTEXT* record, size_t* size)
{
    // record must not be null, as its status is read whatever the outcome. The result is the
    // request's own block, not a copy.
    const int32_t received = LoadSave_HttpCompleted(record) ? record->m_bytesDownloaded.load() : 0;
    const bool usable = record->m_httpStatus == 200 && received > 0;
    *size = usable ? size_t(received) : 0;
    return usable ? record->m_block : nullptr;
}

void LoadSave_HttpImageMap(const HTTP_REQ_CONTEXT* record, int32_t index, bool loaded, int32_t* asyncMap)
{
    // Mended: 0 only for an image really loaded; an answer that was not one must not look like one.
    *asyncMap = DS_CreateMapWithEntries(4, "filename", 0.0, record->m_url ? record->m_url : "", "id",
                                        double(index), nullptr, "http_status", double(record->m_httpStatus),
                                        nullptr, "status", loaded ? 0.0 : -1.0, nullptr);
}

bool LoadSave_HttpIsUrl(const char* name)
{
    // Unlike LoadSave_HttpSplitUrl, which folds the scheme to small letters, this compares it
    // exactly; null is no URL.
    return name && (std::strncmp(name, "http://", 7) == 0 || std::strncmp(name, "https://", 8) == 0);
}

bool LoadSave_HttpUsed()
{
    return LoadSaveHttp_used;
}

void LoadSave_SetHttpUsed(bool used)
{
    LoadSaveHttp_used = used;
}

void LoadSave_HttpFailThreadStartsForTest(bool fail)
{
    LoadSaveHttp_failThreads.store(fail);
}

void LoadSave_HttpSetLimitsForTest(const THttpLimits* limits)
{
    // Restoring the defaults affects new requests only, apart from maxThreads, which applies from
    // the next start.
    LoadSaveHttp_limits = limits ? *limits : THttpLimits();
}
