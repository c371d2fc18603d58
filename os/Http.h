#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// HTTP and HTTPS transfers. A CHttpTransfer runs one request on the thread that calls Perform,
// which blocks until the transfer ends; the caller chooses the thread. Only http and https are
// spoken (redirects are followed among them alone), certificates and host names are always
// verified, and the system's proxy variables (http_proxy, https_proxy, no_proxy) apply.

struct THttpRequest
{
    std::string url;                   // absolute http:// or https:// URL, already escaped
    std::string user, password;        // basic credentials, sent when user is not empty
    std::string method = "GET";        // "GET", "POST", "HEAD" or any other token
    std::vector<std::string> headers;  // whole "Name: value" lines, sent as given
    bool acceptAny = false;            // sends "Accept: */*"; otherwise no Accept header at all
    bool hasBody = false;              // sends bodySize bytes of body (none is a body too)
    const uint8_t* body = nullptr;     // borrowed for the length of Perform
    size_t bodySize = 0;
    std::string userAgent;
};

// What a running transfer hands over. Every call comes on the thread running Perform.
class IHttpSink
{
public:
    virtual ~IHttpSink() = default;
    // A response begins: the first, or the next after a redirect or an interim answer. The
    // header lines of the one before no longer count.
    virtual void OnResponseStart() = 0;
    // One header line of the current response, without its line end.
    virtual void OnHeaderLine(const char* line, size_t size) = 0;
    // The current response's headers are complete: its status code and the body length it
    // announces (-1 when it announces none). Lengths come from the peer: do not trust them.
    virtual void OnHeadersDone(int status, int64_t contentLength) = 0;
    // Bytes of the body, in order; false stops the transfer, which then fails.
    virtual bool OnBody(const uint8_t* data, size_t size) = 0;
};

// Where a transfer failed: before it could start (Setup), before any response arrived (Send:
// the name, the connection, the request, or no answer in time), or while the response was
// being read (Receive: cut short, stalled, refused by the sink).
enum class THttpFailure { None, Setup, Send, Receive };

struct THttpOutcome
{
    THttpFailure failure = THttpFailure::None;
    std::string why;  // the library's text for the failure; empty when none
};

class CHttpTransfer
{
public:
    CHttpTransfer();
    ~CHttpTransfer();  // the transfer must not be running any more
    CHttpTransfer(const CHttpTransfer&) = delete;
    CHttpTransfer& operator=(const CHttpTransfer&) = delete;

    // Runs the request to its end on the calling thread (blocks). A connection not made within
    // the connect timeout, or no byte received for the stall timeout, ends it as failed.
    THttpOutcome Perform(const THttpRequest& request, IHttpSink& sink);
    // Any thread, never blocks: a running Perform returns at once as failed, and a later one
    // fails without sending anything.
    void Abort();
    // Any thread, never blocks: the bytes this object's transfers have sent and received so far
    // (request and response, headers and bodies), for a caller that watches their pace.
    int64_t BytesMoved() const;

private:
    void* m_impl;  // owned; the backend's state
};

// Readies the transfer library for the process; later calls answer the first call's result.
// Main thread; false with the reason when the library cannot start.
bool Http_Open(std::string& why);
// Tests only: the connect timeout (10 s) and the stall timeout (30 s without a byte), in
// milliseconds, for transfers that start afterwards; 0 or less restores the default. Any thread.
void Http_SetTimeoutsForTest(int64_t connectMs, int64_t stallMs);
// Tests only: the clock (nanoseconds) the stall check reads, for transfers running now and
// later; null restores the monotonic clock. While one is set, a transfer looks at it at least
// every millisecond, so a step of the test clock is seen at once. Any thread.
using Http_ClockFn = int64_t (*)();
void Http_SetClockForTest(Http_ClockFn clock);
