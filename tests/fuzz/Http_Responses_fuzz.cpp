// Arbitrary bytes as what an HTTP server answers, headers, chunked bodies and all, taken
// through libcurl and our response handling to the event's map: a server on 127.0.0.1 sends
// the bytes (after the first, which picks the request: http_get, http_request into a buffer,
// or http_get_file) to every connection and closes it. The proxy variables point at it, so
// redirects to any host come back to it too. Nothing may crash, hang or grow without bound.
#include "Fuzz_Console.h"
#include "Fuzz_Builtins.h"
#include "Fuzz_SaveArea.h"

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/IO/LoadSave_Http.h"
#include "Files/Run/Run_Async.h"
#include "Files/Run/Run_Events.h"
#include "Files/Support/Support_DS.h"
#include "Main/Quillborn.h"
#include "Main/QuillbornM.h"
#include "os/Clock.h"
#include "os/Http.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace {

// One connection at a time: the request is read to its blank line, the current reply sent
// whole, and the connection closed.
class CHttpResponsesFuzz_Server
{
public:
    CHttpResponsesFuzz_Server()
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_listen, 16) != 0 ||
            ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            __builtin_trap();
        m_port = ntohs(address.sin_port);
        std::thread([this] { Serve(); }).detach();
    }
    int Port() const { return m_port; }
    void SetReply(const uint8_t* data, size_t size)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_reply.assign(reinterpret_cast<const char*>(data), size);
    }

private:
    void Serve()
    {
        for (;;) {
            const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            std::string request;
            char chunk[4096];
            while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
                pollfd p{fd, POLLIN, 0};
                if (::poll(&p, 1, 2000) <= 0) break;
                const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
                if (n <= 0) break;
                request.append(chunk, size_t(n));
            }
            std::string reply;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                reply = m_reply;
            }
            for (size_t sent = 0; sent < reply.size();) {
                const ssize_t n = ::send(fd, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) break;
                sent += size_t(n);
            }
            ::shutdown(fd, SHUT_WR);
            ::close(fd);
        }
    }

    int m_listen = -1;
    int m_port = 0;
    std::mutex m_mutex;
    std::string m_reply;
};

CHttpResponsesFuzz_Server& HttpResponsesFuzz_Start()
{
    Fuzz_Quiet();
    Runner_MarkMainThread();
    // Never destroyed: its thread serves for the life of the process.
    auto* server = new CHttpResponsesFuzz_Server;
    const std::string proxy = "http://127.0.0.1:" + std::to_string(server->Port());
    for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
        Process_SetEnv(name, proxy.c_str());
    Process_SetEnv("no_proxy", nullptr);
    Process_SetEnv("NO_PROXY", nullptr);
    Http_SetTimeoutsForTest(2000, 2000);
    return *server;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CHttpResponsesFuzz_Server& server = HttpResponsesFuzz_Start();
    if (size < 1) return 0;
    Fuzz_SaveArea();
    server.SetReply(data + 1, size - 1);
    const char* url = "http://fuzz.invalid/page?x=1";
    const CValueHolder buffer = Fuzz_CallBuiltin("buffer_create", {0.0, 1.0, 1.0});
    switch (data[0] % 3) {
        case 0:
            Fuzz_CallBuiltin("http_get", {url});
            break;
        case 1: {
            const CValueHolder headers = Fuzz_CallBuiltin("ds_map_create", {});
            Fuzz_CallBuiltin("http_request", {url, "GET", Fuzz_Real(headers), Fuzz_Real(buffer)});
            break;
        }
        default:
            Fuzz_CallBuiltin("http_get_file", {url, "download.bin"});
            break;
    }
    // The asynchronous phase runs until the request's event has fired; a guard ends a hang.
    const int64_t deadline = Clock_MonotonicNanoseconds() + int64_t(30) * 1000000000;
    while (g_asyncRequests) {
        const uint64_t seen = LoadSave_HttpActivity();
        Event_Async();
        if (!g_asyncRequests) break;
        if (!LoadSave_HttpWaitForActivity(seen, deadline) && Clock_MonotonicNanoseconds() > deadline)
            __builtin_trap();
    }
    Fuzz_CallBuiltin("buffer_delete", {Fuzz_Real(buffer)});
    DS_FreeAll();
    return 0;
}
