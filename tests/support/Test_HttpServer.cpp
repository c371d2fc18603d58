/*
 * Serves HTTP/1.1 on the loopback for client tests. One thread accepts connections and gives each
 * a worker, which reads one request, records it, replies and closes. Routes added by the test win
 * over the built-in paths, which echo, redirect, stall, cut short or hold a reply. Held workers
 * and the waiting test share the condition variable m_changed, and m_mutex guards the lists,
 * counters and flags. The destructor sets m_stopping, wakes the threads and joins them.
 */
#include "support/Test_HttpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {
// send may take only part of the bytes, so it is repeated from where it stopped. MSG_NOSIGNAL
// turns a closed peer into an error return instead of a SIGPIPE that would end the process.
bool TestHttp_SendAll(int fd, const std::string& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += size_t(n);
    }
    return true;
}

std::string TestHttp_Lower(std::string text)
{
    for (char& c : text) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return text;
}

std::string TestHttp_Head(int status, size_t length, const std::vector<std::string>& headers)
{
    const char* reason = status == 200   ? "OK"
                         : status == 302 ? "Found"
                         : status == 404 ? "Not Found"
                                         : "Status";
    std::string head = "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n";
    for (const std::string& h : headers) head += h + "\r\n";
    return head + "Content-Length: " + std::to_string(length) + "\r\nConnection: close\r\n\r\n";
}

int TestHttp_Listen(int& port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port; getsockname then tells which one it was.
    address.sin_port = 0;
    socklen_t size = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 64) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        ::close(fd);
        return -1;
    }
    port = ntohs(address.sin_port);
    return fd;
}
}  // namespace

std::string CTestHttpServer::TRequest::Header(const std::string& name) const
{
    for (const auto& [key, value] : headers)
        if (TestHttp_Lower(key) == TestHttp_Lower(name)) return value;
    return "<none>";
}

CTestHttpServer::CTestHttpServer()
{
    m_listen = TestHttp_Listen(m_port);
    if (m_listen < 0 || ::pipe2(m_wake, O_CLOEXEC) != 0) return;
    m_acceptor = std::thread([this] { Accept(); });
}

CTestHttpServer::~CTestHttpServer()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
        // Shutting a socket down makes a worker blocked in recv or send return; closing it stays
        // with that worker.
        for (int fd : m_open) ::shutdown(fd, SHUT_RDWR);
    }
    m_changed.notify_all();
    // This byte ends the poll in Accept, which has no timeout.
    if (m_wake[1] >= 0) (void)!::write(m_wake[1], "x", 1);
    // The acceptor is joined first because it adds to m_workers; afterwards the vector can be
    // walked without the lock. Holding the lock here would deadlock, as workers need it to finish.
    if (m_acceptor.joinable()) m_acceptor.join();
    for (std::thread& t : m_workers) t.join();
    for (int fd : {m_listen, m_wake[0], m_wake[1]})
        if (fd >= 0) ::close(fd);
}

std::string CTestHttpServer::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

void CTestHttpServer::Add(const std::string& path, int status, const std::string& body,
                          const std::vector<std::string>& headers)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_routes[path] = TRoute{status, body, headers};
}

std::vector<CTestHttpServer::TRequest> CTestHttpServer::Requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

// n counts requests since the server started, while held counts the workers waiting at this
// moment. False means the time ran out.
bool CTestHttpServer::WaitFor(size_t n, int held, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return m_requests.size() >= n && m_held >= held; });
}

void CTestHttpServer::ReleaseOne()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Releases are counted, so one given before a worker reaches WaitForRelease is kept and
        // lets it through at once.
        ++m_releases;
    }
    m_changed.notify_all();
}

void CTestHttpServer::ReleaseAll()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_releaseAll = true;
    }
    m_changed.notify_all();
}

void CTestHttpServer::HoldAgain()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_releaseAll = false;
    // Unused single releases are dropped too, so the next worker to hold does wait.
    m_releases = 0;
}

// Takes a free port and closes it again, so connections to it are refused as long as nothing else
// binds it. Gives 0 if no socket could be set up.
int CTestHttpServer::ClosedPort()
{
    int port = 0;
    const int fd = TestHttp_Listen(port);
    if (fd >= 0) ::close(fd);
    return port;
}

void CTestHttpServer::Accept()
{
    for (;;) {
        pollfd fds[2] = {{m_listen, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) continue;
        if (fds[1].revents) return;
        const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        std::lock_guard<std::mutex> lock(m_mutex);
        // Checked under the lock because the destructor may already have shut down the sockets in
        // m_open; one added after that would be missed, and its worker could block the join.
        if (m_stopping) {
            ::close(fd);
            return;
        }
        m_open.push_back(fd);
        m_workers.emplace_back([this, fd] { Serve(fd); });
    }
}

void CTestHttpServer::Serve(int fd)
{
    TRequest request;
    if (ReadRequest(fd, request)) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Recorded and announced before the reply, so WaitFor sees a request whose answer is
            // still held.
            m_requests.push_back(request);
        }
        m_changed.notify_all();
        Reply(fd, request);
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    // Removal and closing share one lock: once closed, the descriptor number can be reused, and
    // the destructor must not find a stale one in m_open.
    m_open.erase(std::find(m_open.begin(), m_open.end(), fd));
    ::close(fd);
}

bool CTestHttpServer::ReadRequest(int fd, TRequest& request)
{
    std::string data;
    char chunk[4096];
    size_t end = std::string::npos;
    // TCP keeps no message boundaries, so pieces are gathered until the blank line that ends the
    // head; the start of the body may come along with it.
    while ((end = data.find("\r\n\r\n")) == std::string::npos) {
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0 || data.size() > 65536) return false;
        data.append(chunk, size_t(n));
        // Not a request line (a TLS handshake, say): the connection closes at once.
        if (!(data[0] >= 'A' && data[0] <= 'Z')) return false;
    }
    const std::string head = data.substr(0, end);
    std::string body = data.substr(end + 4);
    size_t lineEnd = head.find("\r\n");
    const std::string first = head.substr(0, lineEnd);
    // The first and last spaces frame the path: "GET /a?b=1 HTTP/1.1" gives "GET" and "/a?b=1".
    // With a single space the two positions are equal and the request is refused.
    const size_t space1 = first.find(' '), space2 = first.rfind(' ');
    if (space1 == std::string::npos || space2 <= space1) return false;
    request.method = first.substr(0, space1);
    request.path = first.substr(space1 + 1, space2 - space1 - 1);
    // lineEnd stands on the line break before the next header. At the last header find gives npos,
    // so substr takes the rest and the loop ends.
    while (lineEnd != std::string::npos && lineEnd < head.size()) {
        const size_t start = lineEnd + 2;
        lineEnd = head.find("\r\n", start);
        const std::string line =
            head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(' '));
        request.headers.emplace_back(line.substr(0, colon), value);
    }
    const std::string length = request.Header("Content-Length");
    // Without a Content-Length no body is expected, and bytes past the wanted length are dropped
    // below.
    const size_t want = length == "<none>" ? 0 : size_t(std::stoul(length));
    while (body.size() < want) {
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) return false;
        body.append(chunk, size_t(n));
    }
    request.body = body.substr(0, want);
    return true;
}

bool CTestHttpServer::Stopping() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_stopping;
}

bool CTestHttpServer::WaitForRelease()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    ++m_held;
    m_changed.notify_all();
    m_changed.wait(lock, [&] { return m_stopping || m_releaseAll || m_releases > 0; });
    --m_held;
    if (m_stopping) return false;
    // A single release is used up by the worker that takes it. With two held and one ReleaseOne,
    // both wake, one brings the count to 0 and the other waits on.
    if (!m_releaseAll) --m_releases;
    return true;
}

void CTestHttpServer::Reply(int fd, const TRequest& request)
{
    // Routes match without the query, while the recorded request keeps it. With no '?', find gives
    // npos and the whole path stays.
    const std::string path = request.path.substr(0, request.path.find('?'));
    TRoute route{404, "no such page", {}};
    bool found = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto at = m_routes.find(path);
        // The route is copied under the lock so that sending, which can block, runs without it.
        if ((found = at != m_routes.end())) route = at->second;
    }
    if (found) {
        TestHttp_SendAll(fd, TestHttp_Head(route.status, route.body.size(), route.headers) + route.body);
    } else if (path == "/echo") {
        TestHttp_SendAll(
            fd, TestHttp_Head(200, request.body.size(), {"X-Method: " + request.method}) + request.body);
    } else if (path == "/redirect") {
        TestHttp_SendAll(fd, TestHttp_Head(302, 0, {"Location: /final", "X-Hop: first"}));
    } else if (path == "/final") {
        TestHttp_SendAll(fd, TestHttp_Head(200, 5, {"X-Final: yes"}) + "final");
    } else if (path == "/slow") {
        // Half of the announced 2000 bytes goes out before the hold, so the client sits in
        // mid-transfer until released.
        if (TestHttp_SendAll(fd, TestHttp_Head(200, 2000, {}) + std::string(1000, 'a')) && WaitForRelease())
            TestHttp_SendAll(fd, std::string(1000, 'b'));
    } else if (path == "/truncate") {
        // Announces 100 bytes but sends 10 before the connection closes, so the client sees a body
        // cut short.
        TestHttp_SendAll(fd, TestHttp_Head(200, 100, {}) + "0123456789");
    } else if (path == "/stall") {
        TestHttp_SendAll(fd, TestHttp_Head(200, 100, {}) + "01234");
        // Until the client gives up (its end closes) or the server stops.
        for (;;) {
            pollfd p{fd, POLLIN, 0};
            // Readable means the client closed its end or sent more; the 20 ms timeout bounds how
            // long a stop goes unnoticed.
            if (::poll(&p, 1, 20) > 0) break;
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_stopping) break;
        }
    } else if (path == "/endless") {
        // No length: the body goes on until the client closes its end or the server stops.
        const std::string chunk(65536, 'e');
        bool sent = TestHttp_SendAll(fd, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
        while (sent && !Stopping()) sent = TestHttp_SendAll(fd, chunk);
    } else if (path == "/drip") {
        // A byte every 10 ms of a body that never ends, until either side gives up.
        bool sent = TestHttp_SendAll(fd, TestHttp_Head(200, 1000000, {}));
        while (sent && !Stopping()) {
            pollfd p{fd, POLLIN, 0};
            // The poll doubles as the pause between bytes: 10 ms with nothing to read leads to the
            // next one.
            if (::poll(&p, 1, 10) > 0) break;
            sent = TestHttp_SendAll(fd, "d");
        }
    } else if (path == "/hold") {
        // Not even the head is sent before the release, so the client is left waiting for a first
        // byte.
        if (WaitForRelease()) TestHttp_SendAll(fd, TestHttp_Head(200, 4, {}) + "held");
    } else {
        TestHttp_SendAll(fd, TestHttp_Head(404, route.body.size(), {}) + route.body);
    }
}
