#pragma once

#include "os/Socket.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class IBuffer;
class zvSocket;

// The sockets one server waits on, the listening socket first: at most kNetSetCapacity, each
// with its handle's entry of the readiness wait, kept in step.
constexpr size_t kNetSetCapacity = 1024;
struct SocketSet
{
    std::vector<zvSocket*> sockets;
    std::vector<TSocketPoll> polls;
    // 0; a full set takes nothing.
    int Add(zvSocket* socket);
    // False when the socket is not in the set.
    bool Remove(zvSocket* socket);
};

// What a debugger server does with its clients; the remote-debugger link sets these (they
// run on the thread that polls the server).
struct TNetDebugHooks
{
    // A debugger packet (0xBE11C0DE, 44) from a logged-in client; reply is rewound.
    void (*packet)(zvSocket* client, IBuffer* reply, const uint8_t* data, size_t length) = nullptr;
    // A debugger client taken into the set (before its handshake).
    void (*accepted)(zvSocket* client) = nullptr;
    void (*connected)(zvSocket* client) = nullptr;
    void (*disconnected)(zvSocket* client) = nullptr;
};

constexpr int32_t kNetDefaultMaxClients = 1014;

// A listening socket of one kind and the clients it accepted (streams) or receives from
// (datagrams). Polled once a frame by the network phase; a debugger server by the debugger
// link, from its own thread while the main thread is blocked.
class zvServer
{
public:
    explicit zvServer(bool raw);
    // Destroys the listening socket; the clients are not destroyed here (the socket table
    // detaches them).
    ~zvServer();
    zvServer(const zvServer&) = delete;
    zvServer& operator=(const zvServer&) = delete;

    // 0, or a negative result after the line saying why. A debugger server listens on
    // 127.0.0.1 only.
    int Create(int kind, int port, int maxClients, bool debugger);
    void Process();
    void OnData(zvSocket* client, const uint8_t* data, size_t length);
    void AcceptWebSocket(zvSocket* client, const uint8_t* data, size_t length);
    bool RemoveClient(zvSocket* client);
    void SetId(int32_t id);
    // Closes the listening handle at once (the server is being destroyed).
    void Shut();

    zvSocket* m_listener = nullptr;  // owned
    SocketSet m_master;
    std::vector<uint8_t> m_receive;
    int32_t m_id = -1;
    bool m_raw = false;
    int m_kind = 0;
    int32_t m_maxClients = kNetDefaultMaxClients;
    int32_t m_clientCount = 0;
    bool m_debuggerServer = false;
    TNetDebugHooks m_debugHooks;
    // Set by Network_Retire: a walk of this server stops at once.
    bool m_doomed = false;

private:
    void ProcessDatagrams();
    void ProcessStreams();
    void AcceptOne();
    void Refuse(zvSocket* client);
    void Disconnect(zvSocket* client);
    void LoginFailed(zvSocket* client);
    void DestroyClient(zvSocket* client);

    bool m_processing = false;  // a poll of this server is under way
};
