#pragma once

#include <cstddef>
#include <cstdint>

class IBuffer;
class zvServer;
class zvSocket;

// The sockets of scripts: 1,024 entries, each holding a socket (a script's socket or a client
// a server accepted) or a server; a socket id is the entry's index. Main thread only.
constexpr int32_t kNetTableSize = 1024;
struct SocketSlot
{
    bool inUse = false;
    bool owned = false;  // a client its server reads itself
    zvSocket* socket = nullptr;
    zvServer* server = nullptr;
};
// The entry of an id, or null outside the table or for an entry not in use.
SocketSlot* Network_Slot(int32_t id);

// Settings of network_set_config: non-blocking connects, and the connect timeout (ms) of
// connects and of the client handshake's steps.
extern bool g_networkNonBlocking;
extern int32_t g_networkConnectTimeout;

void Network_ClearTable();
int32_t Network_AllocSocketSlot();
int32_t Network_FreeSlotOfSocket(zvSocket* socket);
void Network_DestroySocket(int32_t index);
void Network_PollServers();
// The frame's network phase: every entry in index order, then the reliable layer's timers.
void Network_Poll();
void Network_Shutdown();
void Network_ResetEventMap();
void Network_FireConnectEvent(int32_t serverId, int32_t socketId, int32_t port, int32_t otherPort,
                              const char* ip, bool connect);
void Network_FireDataEvent(int32_t id, int32_t buffer, int32_t size, const char* ip, int32_t port);
void Network_FireNonBlockingConnectEvent(int32_t id, bool succeeded);

// A socket or server goes: a socket is closed at once, and both are freed once no network
// walk of this thread (a poll, a server's poll, a blocking connect) can still hold them.
void Network_Retire(zvSocket* socket);
void Network_Retire(zvServer* server);
// Held around every walk over sockets on a thread; the last one out frees what was retired.
class CNetworkWalk
{
public:
    CNetworkWalk();
    ~CNetworkWalk();
    CNetworkWalk(const CNetworkWalk&) = delete;
    CNetworkWalk& operator=(const CNetworkWalk&) = delete;
};

// The cores of the built-ins: results as the scripts see them (messages already reported).
int32_t Network_CreateSocket(int kind);
int32_t Network_CreateSocketExt(int kind, int port);
int32_t Network_CreateServer(int kind, int port, int maxClients, bool raw);
int32_t Network_Connect(int32_t id, const char* host, int port, bool raw);
// Sends the first size bytes of the buffer (size clamped to the buffer) through the entry:
// a packet, raw bytes, a datagram (framed or not) or a broadcast.
enum class ENetSend { Packet, Raw };
int64_t Network_Send(int32_t id, IBuffer* buffer, int64_t size, ENetSend how);
int64_t Network_SendUdp(int32_t id, const char* host, int port, IBuffer* buffer, int64_t size, bool framed);
// One unframed datagram from the entry's socket (the reliable layer's packets): the bytes sent,
// or a negative result (-1 when the entry has no socket).
int64_t Network_SendDatagram(int32_t id, const char* host, int port, const uint8_t* data, size_t size);
int64_t Network_SendBroadcast(int32_t id, int port, IBuffer* buffer, int64_t size);
int32_t Network_SetTimeout(int32_t id, int readMs, int writeMs);
int32_t Network_SetConfig(int option, int64_t value);
// The sending socket of an entry: its socket, or a server's listening socket.
zvSocket* Network_SendingSocket(int32_t id);
// The bytes of the buffer a send may take: size clamped to 0 .. the buffer's size.
size_t Network_SendSize(IBuffer* buffer, int64_t size);
