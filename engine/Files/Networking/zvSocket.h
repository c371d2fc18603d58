#pragma once

#include "Files/Networking/Network_Wire.h"
#include "os/Socket.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class IBuffer;
class zvServer;

// Socket kinds as scripts give them (network_socket_tcp, _udp, _bluetooth, _ws); 3 is a
// stream kind and 4, 5 datagram kinds with no name.
constexpr int kNetKindTcp = 0, kNetKindUdp = 1, kNetKindBluetooth = 2, kNetKindWebSocket = 6;
bool Network_IsStreamKind(int kind);    // 0, 3, 6
bool Network_IsDatagramKind(int kind);  // 1, 4, 5

// The console line of a system error (the names the runner has always printed); other
// reasons print nothing.
void Network_PrintSocketError(ESocketError error);
// The dotted text of a host's address, or empty when it is not found.
std::string Network_ResolveToText(const char* host);

// States of a socket a server accepted: greeting sent and the answer awaited, connected,
// closed, WebSocket upgrade request awaited.
constexpr int32_t kNetServerNone = 0, kNetServerGreeted = 1, kNetServerConnected = 2, kNetServerClosed = 3,
                  kNetServerUpgrade = 4;
// The client handshake's states: start, greeting awaited, confirmation awaited, upgrade reply
// awaited.
constexpr int32_t kNetClientStart = 0, kNetClientGreeting = 1, kNetClientConfirm = 3, kNetClientUpgrade = 4;

// One socket: a script's socket, a client a server accepted, a server's listening socket or a
// debugger socket. Used by one thread at a time (the main thread, or the debugger's thread for
// the debugger's own sockets). Sockets are destroyed only through Network_Retire, which waits
// until no network walk of this thread can still hold them.
class zvSocket
{
public:
    explicit zvSocket(int kind);
    // An accepted handle; withBuffer gives it the 4,096-byte receive buffer of a server's client.
    zvSocket(SocketHandle handle, int kind, bool withBuffer);
    ~zvSocket();
    zvSocket(const zvSocket&) = delete;
    zvSocket& operator=(const zvSocket&) = delete;

    // Makes and configures the handle (no delay, linger, timeouts): 0 or -1.
    int Create();
    // A bare handle: a datagram one for kind 1, a stream one otherwise; false on failure.
    bool CreateHandle();
    void AllocReceiveBuffer(size_t size);
    // Binds to any local address (loopback only when asked) at the port, retrying with
    // SO_REUSEADDR: 0 or -1.
    int Bind(int port, bool loopbackOnly = false);
    int Listen(int backlog);
    SocketHandle Accept(TSocketAddress& peer);
    void Close();
    int SetTimeouts(int receiveMs, int sendMs);
    int SetLingerAbort();
    int BytesPending() const;
    void UpdatePeerName();

    int Connect(const char* host, int port);
    int ConnectWithHandshake(const char* host, int port, bool wantHandshake);
    void Tick();
    // 0 failed (closed), 1 waiting, 2 done.
    int ProcessHandshake();
    bool HandshakeStep1(int timeoutMs, const uint8_t* data, size_t length);
    bool HandshakeStep2(int timeoutMs);

    // WebSocket: the client's upgrade, and one frame as this end writes it.
    int SendUpgradeRequest();
    // 0 failed (closed), 1 upgraded, 2 upgraded with the greeting answered.
    int ReadUpgradeReply(int timeoutMs, bool wantHandshake);
    int WriteFrame(const uint8_t* payload, size_t length, bool withHeader);

    // Reads and dispatches what is pending on a stream socket: false when nothing came (the
    // peer has gone) or when the peer broke the framing and the connection was dropped.
    bool ReadStream(zvServer* server);
    void ReadDatagrams();
    // One received datagram from the sender recorded in the socket, through the reliable
    // layer when it is on.
    void ProcessDatagram(const uint8_t* data, size_t length);
    // Bytes obtained within timeoutMs (one message on an upgraded WebSocket); *data points at them.
    int ReadSync(int timeoutMs, int count, const uint8_t** data);
    // The data event of one packet (header stripped; a datagram's announced length is never
    // taken past the bytes received).
    void DeliverData(size_t length, const uint8_t* data);

    int64_t Write(const uint8_t* data, size_t length);
    int64_t WritePacket(const uint8_t* payload, size_t length);
    int SendTo(const char* host, int port, const uint8_t* data, size_t length);
    int64_t SendToPacket(const char* host, int port, const uint8_t* payload, size_t length, bool withHeader);
    int Broadcast(int port, const uint8_t* data, size_t length);

    // What a stream socket's bytes go through: frames, then packets, each packet to its sink.
    bool FeedStream(uint8_t* data, size_t length, zvServer* server);

    SocketHandle m_handle = kSocketNone;
    SocketHandle m_broadcast = kSocketNone;
    int m_kind = 0;
    int32_t m_serverState = kNetServerNone;
    bool m_debugger = false;
    bool m_connecting = false;
    bool m_handshakePending = false;
    bool m_handshakeWanted = false;
    bool m_handshakeRunning = false;
    bool m_reliable = false;
    int32_t m_clientState = kNetClientStart;
    int64_t m_stepStart = 0;
    int64_t m_connectStart = 0;
    std::unique_ptr<IBuffer> m_replyBuffer;  // debugger sockets and datagram servers' listeners
    std::vector<uint8_t> m_receive;          // its size is the receive capacity
    int32_t m_id = -1;
    char m_address[64] = {};
    int32_t m_port = 0;
    int32_t m_remotePort = 0;
    int m_receiveTimeout = 120;
    int m_sendTimeout = 120;
    zvServer* m_server = nullptr;
    // Accepted by a server (its frames are not masked, even once the server has gone).
    bool m_accepted = false;
    // Set by Network_Retire: the socket is gone for scripts and is freed once no walk holds it.
    bool m_doomed = false;

    CNetPacketSplitter m_packets;
    CNetWsParser m_frames;
    std::string m_host;              // as the script named it, for the upgrade's Host line
    std::string m_wsKey;             // the key of our upgrade request
    std::vector<uint8_t> m_request;  // a server's client: the upgrade request so far

private:
    // Up to limit bytes into the receive buffer; pending, when known, saves asking again.
    int ReadAvailable(int limit, int pending = -1);
    int ReadSyncOnce(int count, const uint8_t** data);
    // Drops the connection after a peer broke the framing (the line says why); false.
    bool Drop(const std::string& why, int closeCode);
    void SetAddressText(uint32_t ip);
    bool WaitReadable(int timeoutMs) const;

    int m_reading = 0;  // a read of this socket is under way (events may call back in)
    std::vector<uint8_t> m_syncMessage;
};
