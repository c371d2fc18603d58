#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A small HTTP/1.1 server on 127.0.0.1 for the tests, on a port of its own. Every connection
// is served on a thread of its own, one request each ("Connection: close"). Paths:
// - those given to Add: their status, header lines and body;
// - "/echo": 200 with the request's body, and "X-Method" naming its method;
// - "/redirect": 302 to "/final" (with "X-Hop: first"); "/final": 200 "final" with "X-Final: yes";
// - "/slow": 2000 bytes announced, the first 1000 sent at once and the rest once released;
// - "/truncate": 100 bytes announced, 10 sent, then the connection closes;
// - "/stall": headers and 5 bytes of 100, then nothing until the client or the server gives up;
// - "/hold": nothing until released, then 200 "held";
// - "/endless": 200 with no length and a body of 'e' that goes on until the client closes;
// - "/drip": 200 announcing a million bytes, then one 'd' every 10 ms until either side stops;
// - anything else: 404 with the body "no such page".
class CTestHttpServer
{
public:
    struct TRequest
    {
        std::string method, path, body;
        std::vector<std::pair<std::string, std::string>> headers;  // in the order received
        // The first header of that name (ASCII case ignored), or "<none>".
        std::string Header(const std::string& name) const;
    };

    CTestHttpServer();
    ~CTestHttpServer();  // closes every connection and joins every thread
    CTestHttpServer(const CTestHttpServer&) = delete;
    CTestHttpServer& operator=(const CTestHttpServer&) = delete;

    int Port() const { return m_port; }
    std::string Url(const std::string& path) const;
    void Add(const std::string& path, int status, const std::string& body,
             const std::vector<std::string>& headers = {});

    // The requests received whole so far, in order.
    std::vector<TRequest> Requests() const;
    // Blocks until n requests have been received and `held` replies are held back, or the
    // timeout passes: whether they were.
    bool WaitFor(size_t n, int held, int timeoutMs) const;
    // Lets one held reply ("/hold", the rest of "/slow") go, or every one, now and later.
    void ReleaseOne();
    void ReleaseAll();
    // Holds replies back again after ReleaseAll.
    void HoldAgain();

    // A port on 127.0.0.1 that nothing listens on.
    static int ClosedPort();

private:
    struct TRoute
    {
        int status = 200;
        std::string body;
        std::vector<std::string> headers;
    };
    void Accept();
    void Serve(int fd);
    bool ReadRequest(int fd, TRequest& request);
    void Reply(int fd, const TRequest& request);
    bool WaitForRelease();
    bool Stopping() const;

    int m_listen = -1;
    int m_wake[2] = {-1, -1};
    int m_port = 0;
    std::thread m_acceptor;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    bool m_stopping = false;
    bool m_releaseAll = false;
    int m_releases = 0;
    int m_held = 0;
    std::vector<TRequest> m_requests;
    std::map<std::string, TRoute> m_routes;
    std::vector<int> m_open;  // connections being served
    std::vector<std::thread> m_workers;
};
