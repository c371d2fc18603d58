/*
 * Wraps one system socket: opening, binding, connecting, sending, and the client's half of the
 * connect handshake. A connect takes one of two routes, chosen by g_networkNonBlocking:
 * ConnectWithHandshake either runs all steps before it returns, or only starts the connect and
 * leaves the rest to Tick, which moves m_clientState on and reports the outcome by an event. Both
 * routes share ReadUpgradeReply, HandshakeStep1 and HandshakeStep2, which must run in that order.
 * Sending goes through Write for streams and SendTo for datagrams, with helpers that put the
 * packet header or WebSocket frame around the payload.
 */
#include "Files/Networking/zvSocket.h"

#include "Files/Base/Console.h"
#include "Files/Buffer/Buffer_Class.h"
#include "Files/Networking/Network_Table.h"
#include "Files/Networking/zvServer.h"
#include "Main/Quillborn_Settings.h"
#include "Platform/Timing.h"
#include "os/Clock.h"

#include <cstdio>
#include <cstring>

namespace {
struct TNetSocket_ErrorLine
{
    ESocketError error;
    const char* line;
};
// Searched from start to end by Network_PrintSocketError; an error without a row, such as None,
// prints nothing.
constexpr TNetSocket_ErrorLine kNetSocket_ErrorLines[] = {
    {ESocketError::Interrupted, "Error (WSAEINTR): interrupted system call\n"},
    {ESocketError::BadHandle, "Error (WSAEBADF): bad file number\n"},
    {ESocketError::Access, "Error (WSAEACCES): permission denied\n"},
    {ESocketError::Fault, "Error (WSAEFAULT): bad address\n"},
    {ESocketError::Invalid, "Error (WSAEINVAL): invalid argument\n"},
    {ESocketError::TooManyFiles, "Error (WSAEMFILE): too many open files\n"},
    {ESocketError::WouldBlock, "Error (WSAEWOULDBLOCK): operation would block\n"},
    {ESocketError::InProgress, "Error (WSAEINPROGRESS): operation now in progress\n"},
    {ESocketError::Already, "Error (WSAEALREADY): operation already in progress\n"},
    {ESocketError::NotSocket, "Error (WSAENOTSOCK): socket operation on non-socket\n"},
    {ESocketError::DestinationRequired, "Error (WSAEDESTADDRREQ): destination address required\n"},
    {ESocketError::ProtocolType, "Error (WSAEPROTOTYPE): protocol wrong type for socket\n"},
    {ESocketError::ProtocolNotSupported, "Error (WSAEPROTONOSUPPORT): protocol not suppported\n"},
    {ESocketError::OperationNotSupported, "Error (WSAEOPNOTSUPP): operation not supported on socket\n"},
    {ESocketError::TimedOut, "Error (WSAETIMEDOUT): Connection timed out.\n"},
    {ESocketError::ConnectionRefused, "Error (WSAECONNREFUSED): Connection refused.\n"},
    {ESocketError::HostNotFound, "Error (WSASERVICE_NOT_FOUND): (Winsock2)\n"},
};

int64_t NetSocket_Now()
{
    return Timing_NowMicroseconds();
}

// The clock counts microseconds and the setting milliseconds, so 4000 becomes 4000000. The setting
// is widened to 64 bits before the multiplication, which could overflow 32 bits for a long
// timeout.
bool NetSocket_TimedOut(int64_t start)
{
    return NetSocket_Now() - start > int64_t(g_networkConnectTimeout) * 1000;
}
}  // namespace

// This and the next function only sort kinds; zvSocket::Create decides for itself which kinds it
// opens.
bool Network_IsStreamKind(int kind)
{
    return kind == 0 || kind == 3 || kind == kNetKindWebSocket;
}

bool Network_IsDatagramKind(int kind)
{
    return kind == kNetKindUdp || kind == 4 || kind == 5;
}

void Network_PrintSocketError(ESocketError error)
{
    for (const auto& e : kNetSocket_ErrorLines)
        if (e.error == error) g_debugConsole->Output("%s", e.line);
}

// Gives an empty string when the host does not resolve.
std::string Network_ResolveToText(const char* host)
{
    uint32_t ip = 0;
    ESocketError error = ESocketError::None;
    if (!Socket_Resolve(host, ip, error)) return {};
    char text[16];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", int(ip >> 24), int((ip >> 16) & 255),
                  int((ip >> 8) & 255), int(ip & 255));
    return text;
}

zvSocket::zvSocket(int kind) : m_kind(kind) {}

// The handle belongs to this object from now on: the destructor closes it.
zvSocket::zvSocket(SocketHandle handle, int kind, bool withBuffer) : m_handle(handle), m_kind(kind)
{
    if (withBuffer) AllocReceiveBuffer(4096);
}

zvSocket::~zvSocket()
{
    Close();
    // The broadcast handle is separate from m_handle and Close leaves it open, so it lasts as long
    // as the object.
    Socket_Close(m_broadcast);
}

// Keeps a handle that is already open and only applies the options to it. Returns 0, or -1 for a
// kind it does not open or when a system call fails.
int zvSocket::Create()
{
    if (m_kind != kNetKindTcp && m_kind != kNetKindWebSocket && m_kind != kNetKindUdp) return -1;
    ESocketError error = ESocketError::None;
    if (m_handle == kSocketNone) {
        m_handle = Socket_Open(m_kind != kNetKindUdp, error);
        if (m_handle == kSocketNone) {
            g_debugConsole->Output("Error: Can't create socket\n");
            return -1;
        }
    }
    if (m_kind != kNetKindUdp) {
        // Switches off the delay that gathers small writes, so a short packet goes out at once.
        if (!Socket_SetFlag(m_handle, ESocketFlag::NoDelay, true, error)) {
            g_debugConsole->Output("Error (0x%8x): Could not set socket option\n", unsigned(error));
            return -1;
        }
        // For a debugger socket, linger is on with zero seconds: closing it resets the connection
        // and drops unsent data.
        if (!Socket_SetLinger(m_handle, m_debugger, 0, error)) {
            g_debugConsole->Output("Error (0x%08x): Could not set socket option\n", unsigned(error));
            return -1;
        }
    }
    // Applies timeouts that may have been set before there was a handle.
    return SetTimeouts(m_receiveTimeout, m_sendTimeout);
}

// Unlike Create, this sets no options and does not check the kind: whatever is not kNetKindUdp
// gets a stream socket.
bool zvSocket::CreateHandle()
{
    ESocketError error = ESocketError::None;
    if (m_handle == kSocketNone) m_handle = Socket_Open(m_kind != kNetKindUdp, error);
    return m_handle != kSocketNone;
}

void zvSocket::AllocReceiveBuffer(size_t size)
{
    m_receive.resize(size);
}

int zvSocket::Bind(int port, bool loopbackOnly)
{
    TSocketAddress address;
    address.ip = loopbackOnly ? 0x7F000001u : 0;
    address.port = uint16_t(port);
    ESocketError error = ESocketError::None;
    if (Socket_Bind(m_handle, address, error)) return 0;
    g_debugConsole->Output("Error (0x%8x): Can't bind port\n", unsigned(error));
    g_debugConsole->Output("Setting SO_REUSEADDR and retrying...");
    // Address reuse is asked for only after a plain bind has failed, so a port that is free is
    // bound without it.
    Socket_SetFlag(m_handle, ESocketFlag::ReuseAddress, true, error);
    if (Socket_Bind(m_handle, address, error)) return 0;
    g_debugConsole->Output("Error (0x%8x): Can't bind port even with SO_REUSEADDR\n", unsigned(error));
    return -1;
}

int zvSocket::Listen(int backlog)
{
    ESocketError error = ESocketError::None;
    if (Socket_Listen(m_handle, backlog, error)) return 0;
    g_debugConsole->Output("Error: Can't listen to socket\n");
    return -1;
}

SocketHandle zvSocket::Accept(TSocketAddress& peer)
{
    ESocketError error = ESocketError::None;
    const SocketHandle handle = Socket_Accept(m_handle, peer, error);
    // WouldBlock just means that no connection is waiting, so it is not printed.
    if (handle == kSocketNone && error != ESocketError::WouldBlock) Network_PrintSocketError(error);
    return handle;
}

// May be called repeatedly: the handle is reset to kSocketNone, which the first line tests. The
// connect and handshake flags are left alone, so Tick clears them itself.
void zvSocket::Close()
{
    if (m_handle == kSocketNone) return;
    Socket_Close(m_handle);
    m_handle = kSocketNone;
}

int zvSocket::SetTimeouts(int receiveMs, int sendMs)
{
    m_receiveTimeout = receiveMs;
    m_sendTimeout = sendMs;
    // Without a handle the values are only remembered, and Create applies them later.
    if (m_handle == kSocketNone) return 0;
    ESocketError error = ESocketError::None;
    return Socket_SetTimeouts(m_handle, receiveMs, sendMs, error) ? 0 : -1;
}

// Gives the socket the setting Create gives a debugger one: closing it drops the connection
// instead of sending what is left.
int zvSocket::SetLingerAbort()
{
    ESocketError error = ESocketError::None;
    if (Socket_SetLinger(m_handle, true, 0, error)) return 0;
    g_debugConsole->Output("Error (0x%08x): Could not set socket option\n", unsigned(error));
    return -1;
}

int zvSocket::BytesPending() const
{
    return Socket_PendingBytes(m_handle);
}

void zvSocket::SetAddressText(uint32_t ip)
{
    std::snprintf(m_address, sizeof m_address, "%d.%d.%d.%d", int(ip >> 24), int((ip >> 16) & 255),
                  int((ip >> 8) & 255), int(ip & 255));
}

void zvSocket::UpdatePeerName()
{
    TSocketAddress peer;
    // When the peer cannot be named, the earlier address and port stay as they were.
    if (!Socket_PeerName(m_handle, peer)) return;
    SetAddressText(peer.ip);
    m_remotePort = peer.port;
}

bool zvSocket::WaitReadable(int timeoutMs) const
{
    TSocketPoll p;
    p.handle = m_handle;
    p.wantRead = true;
    ESocketError error = ESocketError::None;
    // Tells that the poll reported something, not what it was; the caller learns that from its
    // next read.
    return Socket_Poll(&p, 1, timeoutMs, error) > 0;
}

// Returns 0 once connected or, in non-blocking mode, once the attempt has begun; Tick then finds
// out how it ended. A failed attempt closes the handle, so a later call opens a new one.
int zvSocket::Connect(const char* host, int port)
{
    uint32_t ip = 0;
    ESocketError error = ESocketError::None;
    if (!Socket_Resolve(host, ip, error)) return -1;
    SetAddressText(ip);
    // Port and host are kept because SendUpgradeRequest builds its request from them.
    m_port = port;
    m_host = host ? host : "";
    if (m_handle == kSocketNone) {
        m_handle = Socket_Open(true, error);
        if (m_handle == kSocketNone) {
            g_debugConsole->Output("Error: Can't create socket\n");
            return -1;
        }
        Socket_SetFlag(m_handle, ESocketFlag::NoDelay, true, error);
    }
    TSocketAddress address;
    address.ip = ip;
    address.port = uint16_t(port);
    if (!Socket_Connect(m_handle, address, error)) {
        Close();
        return -1;
    }
    if (g_networkNonBlocking) {
        // Tick measures the timeout from m_connectStart and clears m_connecting when the attempt
        // ends.
        m_connecting = true;
        m_connectStart = NetSocket_Now();
        return 0;
    }
    // Anything but InProgress means the connect finished at once and there is nothing to wait for.
    if (error != ESocketError::InProgress) return 0;
    // A blocking connect waits on the system's clock: it holds the thread, not the frame.
    TSocketPoll p;
    p.handle = m_handle;
    p.wantWrite = true;
    // A negative timeout is taken as 0, which looks once without waiting.
    if (Socket_Poll(&p, 1, g_networkConnectTimeout < 0 ? 0 : g_networkConnectTimeout, error) <= 0) {
        g_debugConsole->Output("Socket timeout connecting\n");
        Close();
        return -1;
    }
    // Here a refused connection is seen at once, where the wait alone would let it pass.
    const ESocketError outcome = Socket_PendingError(m_handle);
    if (outcome != ESocketError::None) {
        Network_PrintSocketError(outcome);
        Close();
        return -1;
    }
    return 0;
}

// Runs the connect, the WebSocket upgrade where the kind asks for it, and then the two handshake
// steps, each with its own limit of 5000 ms. Without wantHandshake the upgrade is still made, but
// the greeting and confirmation are not waited for.
int zvSocket::ConnectWithHandshake(const char* host, int port, bool wantHandshake)
{
    const int connected = Connect(host, port);
    if (connected != 0) return connected;
    if (g_networkNonBlocking) {
        m_handshakeWanted = wantHandshake;
        // Set even when no handshake is wanted, so that Tick still goes through ProcessHandshake,
        // where a WebSocket makes its upgrade.
        m_handshakePending = true;
        return 0;
    }
    int upgraded = 0;
    if (m_kind == kNetKindWebSocket) {
        SendUpgradeRequest();
        upgraded = ReadUpgradeReply(5000, wantHandshake);
        // ReadUpgradeReply has already closed the socket when it gives 0.
        if (upgraded == 0) {
            g_debugConsole->Output("Socket(%d): synchronous WebSocket handshake failed.\n", m_id);
            return -1;
        }
        g_debugConsole->Output("Socket(%d): synchronous WebSocket handshake completed.\n", m_id);
    }
    if (!wantHandshake) return 0;
    // 2 means the greeting came along with the upgrade reply and was answered there; waiting for
    // it again would only time out.
    if (upgraded != 2) {
        if (!HandshakeStep1(5000, nullptr, 0)) {
            g_debugConsole->Output("Socket(%d): synchronous handshake step 1 failed.\n", m_id);
            Close();
            return -1;
        }
        g_debugConsole->Output("Socket(%d): synchronous handshake step 1 completed.\n", m_id);
    }
    if (HandshakeStep2(5000)) {
        g_debugConsole->Output("Socket(%d): synchronous handshake step 2 completed.\n", m_id);
        return 0;
    }
    g_debugConsole->Output("Socket(%d): synchronous handshake step 2 failed.\n", m_id);
    Close();
    return -1;
}

// Finishes what a non-blocking connect began, without ever waiting: first the connect itself, then
// one handshake step per call. When neither is under way it does nothing.
void zvSocket::Tick()
{
    if (m_connecting) {
        TSocketPoll p;
        p.handle = m_handle;
        p.wantWrite = true;
        ESocketError error = ESocketError::None;
        const bool ready = Socket_Poll(&p, 1, 0, error) > 0 && (p.writable || p.failed);
        // Being ready does not prove the connect succeeded, so the socket's pending error is read
        // as well.
        const ESocketError outcome = ready ? Socket_PendingError(m_handle) : ESocketError::None;
        if (ready && outcome == ESocketError::None && p.writable) {
            m_connecting = false;
            m_connectStart = 0;
            if (!m_handshakePending) return Network_FireNonBlockingConnectEvent(m_id, true);
            m_handshakePending = false;
            m_clientState = kNetClientStart;
            // Falls through to the first handshake step in this same call.
            m_handshakeRunning = true;
        } else if (ready || NetSocket_TimedOut(m_connectStart)) {
            // A refused connection fails at once; one that never answers at the timeout.
            if (ready) Network_PrintSocketError(outcome);
            // The handle and flags are cleared before the event fires, so code run by the event
            // finds this attempt over.
            Close();
            m_connecting = false;
            m_handshakePending = false;
            return Network_FireNonBlockingConnectEvent(m_id, false);
        }
    }
    if (!m_handshakeRunning) return;
    // 0 is a failure, 1 means call again at the next tick, and 2 means the handshake is complete.
    const int r = ProcessHandshake();
    if (r == 0) {
        Close();
        m_handshakeRunning = false;
        Network_FireNonBlockingConnectEvent(m_id, false);
    } else if (r == 2) {
        m_handshakeRunning = false;
        Network_FireNonBlockingConnectEvent(m_id, true);
    }
}

// Does one step and returns, so the next state runs at the next tick. A WebSocket goes from start
// to upgrade, greeting and confirm; a plain stream skips the upgrade. Each step has its own
// timeout, as m_stepStart is set again when a step begins.
int zvSocket::ProcessHandshake()
{
    const int64_t now = NetSocket_Now();
    switch (m_clientState) {
        case kNetClientStart:
            m_stepStart = now;
            if (m_kind == kNetKindWebSocket) {
                g_debugConsole->Output("Starting WebSocket handshake for socket(%d) at t=%lld\n", m_id,
                                       (long long)now);
                SendUpgradeRequest();
                m_clientState = kNetClientUpgrade;
                return 1;
            }
            // A plain stream that wants no handshake is finished as soon as it is connected.
            if (!m_handshakeWanted) return 2;
            g_debugConsole->Output("Starting QBV handshake for socket(%d) at t=%lld\n", m_id, (long long)now);
            m_clientState = kNetClientGreeting;
            return 1;
        case kNetClientGreeting:
        case kNetClientConfirm: {
            const bool greeting = m_clientState == kNetClientGreeting;
            // The greeting takes 18 bytes and the confirmation 12; until that many are pending,
            // nothing is read.
            const int need = greeting ? int(kNetGreetingSize) : int(kNetConfirmSize);
            const int have = BytesPending();
            const int step = greeting ? 1 : 2;
            g_debugConsole->Output("Socket(%d): Waiting for handshake step %d (have %d, need %d)\n", m_id,
                                   step, have, need);
            if (have < need) {
                if (!NetSocket_TimedOut(m_stepStart)) return 1;
                g_debugConsole->Output("Socket(%d): Handshake step %d timed out (start=%lld, now=%lld).\n",
                                       m_id, step, (long long)m_stepStart, (long long)now);
                Close();
                return 0;
            }
            // The bytes counted above have arrived, so the steps read with a timeout of 0. Wrong
            // content ends the attempt at once, without waiting for the timeout.
            if (greeting ? !HandshakeStep1(0, nullptr, 0) : !HandshakeStep2(0)) {
                g_debugConsole->Output("Socket(%d): Handshake step %d failed (format mismatch).\n", m_id,
                                       step);
                Close();
                return 0;
            }
            if (!greeting) {
                g_debugConsole->Output("Socket(%d): Handshake completed.\n", m_id);
                return 2;
            }
            g_debugConsole->Output("Socket(%d): Handshake step 1 completed.\n", m_id);
            m_stepStart = NetSocket_Now();
            m_clientState = kNetClientConfirm;
            return 1;
        }
        case kNetClientUpgrade: {
            uint8_t peek[kNetWsMaxHeader];
            ESocketError error = ESocketError::None;
            // Peeking leaves the bytes in the socket for ReadUpgradeReply, which reads the header
            // itself.
            const int64_t n = m_handle == kSocketNone ? -1 : Socket_Peek(m_handle, peek, sizeof peek, error);
            const bool whole = n > 0 && NetWs_HeaderEnd(peek, size_t(n)) > 0;
            g_debugConsole->Output("Socket(%d): Waiting for websocket handshake (have %d, need %d)\n", m_id,
                                   BytesPending(), 13);
            // Waits while the header is incomplete. A closed connection (0) or a full buffer
            // without the blank line goes on instead, so that ReadUpgradeReply can name the reason
            // and close.
            if (!whole && n != 0 && n < int64_t(sizeof peek)) {
                if (!NetSocket_TimedOut(m_stepStart)) return 1;
                g_debugConsole->Output("Socket(%d): WebSocket handshake expired (start=%lld, now=%lld).\n",
                                       m_id, (long long)m_stepStart, (long long)now);
                Close();
                return 0;
            }
            const int upgraded = ReadUpgradeReply(0, m_handshakeWanted);
            if (upgraded == 0) return 0;
            g_debugConsole->Output("Socket(%d): WebSocket handshake completed.\n", m_id);
            if (!m_handshakeWanted) return 2;
            m_stepStart = NetSocket_Now();
            // The greeting was answered together with the upgrade, so only the confirmation is
            // still to come.
            if (upgraded == 2) {
                g_debugConsole->Output("Socket(%d): Handshake step 1 completed (was after WS handshake).\n",
                                       m_id);
                m_clientState = kNetClientConfirm;
            } else {
                m_clientState = kNetClientGreeting;
            }
            return 1;
        }
        default:
            return 0;
    }
}

// Checks the server's greeting and sends the answer. With data null it reads the greeting itself,
// waiting up to timeoutMs; otherwise it checks the bytes it was given.
bool zvSocket::HandshakeStep1(int timeoutMs, const uint8_t* data, size_t length)
{
    if (!data) {
        const int n = ReadSync(timeoutMs, int(kNetGreetingSize), &data);
        length = n > 0 ? size_t(n) : 0;
    }
    // The length is compared first, so memcmp is not reached after a failed or short read. The 18
    // bytes include the greeting's NUL.
    if (length != kNetGreetingSize || std::memcmp(data, kNetGreeting, kNetGreetingSize) != 0) return false;
    uint8_t answer[kNetAnswerSize];
    NetWire_Answer(answer);
    // Sent without the packet header, because the server tests the answer's words from the first
    // byte of the payload.
    if (m_kind == kNetKindWebSocket)
        WriteFrame(answer, sizeof answer, false);
    else
        Write(answer, sizeof answer);
    return true;
}

bool zvSocket::HandshakeStep2(int timeoutMs)
{
    const uint8_t* data = nullptr;
    const int n = ReadSync(timeoutMs, int(kNetConfirmSize), &data);
    // A negative result must be caught before the cast, which would turn it into a huge length.
    return n > 0 && NetWire_IsConfirmation(data, size_t(n));
}

// Returns -1 without a handle, else what the send returned; callers compare that with the length
// to see whether everything went out.
int64_t zvSocket::Write(const uint8_t* data, size_t length)
{
    if (m_handle == kSocketNone) return -1;
    ESocketError error = ESocketError::None;
    return Socket_SendAll(m_handle, data, length, m_sendTimeout, error);
}

// Sends header and payload as one block. A payload of 5 bytes makes a packet of 17: the magic, the
// header size 12, the length 5, each as four bytes with the lowest first, then the data. The
// result counts the header too, so success gives 17, not 5.
int64_t zvSocket::WritePacket(const uint8_t* payload, size_t length)
{
    if (g_runnerSettings.networkDebug) {
        g_debugConsole->Output("WRI : ");
        Network_HexDump(g_debugConsole, payload, length);
    }
    std::vector<uint8_t> packet(kNetPacketHeaderSize + length);
    NetWire_Put32(packet.data(), kNetPacketMagic);
    NetWire_Put32(packet.data() + 4, kNetPacketHeaderSize);
    NetWire_Put32(packet.data() + 8, uint32_t(length));
    // An empty payload may come with a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (length) std::memcpy(packet.data() + kNetPacketHeaderSize, payload, length);
    return Write(packet.data(), packet.size());
}

// Wraps the payload in one binary frame, with the packet header in front only when asked; the
// handshake messages go without it. The result counts the framing: a server's 12-byte confirmation
// gives 14, and a client's 16-byte answer 22 with its mask key.
int zvSocket::WriteFrame(const uint8_t* payload, size_t length, bool withHeader)
{
    if (g_runnerSettings.networkDebug) {
        g_debugConsole->Output("WRI : ");
        Network_HexDump(g_debugConsole, payload, length);
    }
    uint8_t header[kNetPacketHeaderSize];
    NetWire_Put32(header, kNetPacketMagic);
    NetWire_Put32(header + 4, kNetPacketHeaderSize);
    NetWire_Put32(header + 8, uint32_t(length));
    const std::vector<uint8_t> frame =
        NetWs_Frame(2, header, withHeader ? sizeof header : 0, payload, length, !m_accepted);
    return int(Write(frame.data(), frame.size()));
}

// Returns 0 when the whole datagram was sent, -1 when the host does not resolve, -2 when the send
// failed and -3 when fewer bytes went out.
int zvSocket::SendTo(const char* host, int port, const uint8_t* data, size_t length)
{
    uint32_t ip = 0;
    ESocketError error = ESocketError::None;
    if (!Socket_Resolve(host, ip, error)) return -1;
    TSocketAddress to;
    to.ip = ip;
    to.port = uint16_t(port);
    const int64_t sent = Socket_SendTo(m_handle, data, length, to, error);
    if (sent < 0) return -2;
    return size_t(sent) < length ? -3 : 0;
}

int64_t zvSocket::SendToPacket(const char* host, int port, const uint8_t* payload, size_t length,
                               bool withHeader)
{
    std::vector<uint8_t> datagram((withHeader ? kNetPacketHeaderSize : 0) + length);
    size_t at = 0;
    if (withHeader) {
        NetWire_Put32(datagram.data(), kNetPacketMagic);
        NetWire_Put32(datagram.data() + 4, kNetPacketHeaderSize);
        NetWire_Put32(datagram.data() + 8, uint32_t(length));
        at = kNetPacketHeaderSize;
    }
    if (length) std::memcpy(datagram.data() + at, payload, length);
    const int r = SendTo(host, port, datagram.data(), datagram.size());
    // Success gives the datagram's full size, so 100 bytes with a header return 112; SendTo's
    // negative codes pass through unchanged.
    return r < 0 ? r : int64_t(datagram.size());
}

int zvSocket::Broadcast(int port, const uint8_t* data, size_t length)
{
    ESocketError error = ESocketError::None;
    // The broadcast socket is opened at first use and kept for later calls.
    if (m_broadcast == kSocketNone) {
        m_broadcast = Socket_Open(false, error);
        if (m_broadcast == kSocketNone) return -1;
        // The system refuses to send to a broadcast address unless this option is set.
        if (!Socket_SetFlag(m_broadcast, ESocketFlag::Broadcast, true, error)) return -1;
    }
    TSocketAddress to;
    to.ip = 0xFFFFFFFFu;
    to.port = uint16_t(port);
    const int64_t sent = Socket_SendTo(m_broadcast, data, length, to, error);
    if (sent < 0) return -2;
    return size_t(sent) < length ? -3 : 0;
}

int zvSocket::SendUpgradeRequest()
{
    // The call puts a new random key in m_wsKey, against which ReadUpgradeReply checks the reply;
    // so the request has to be sent first.
    const std::string request = NetWs_UpgradeRequest(m_host, m_port, m_wsKey);
    return int(Write(reinterpret_cast<const uint8_t*>(request.data()), request.size()));
}

// Returns 0 when the upgrade failed and the socket is closed, 1 when it succeeded, and 2 when the
// greeting was answered as well. It peeks until the whole header is there and then reads exactly
// that much, leaving any frames behind it in the socket.
int zvSocket::ReadUpgradeReply(int timeoutMs, bool wantHandshake)
{
    // Milliseconds become nanoseconds: 5000 gives 5000000000, which needs the 64-bit
    // multiplication.
    const int64_t deadline = Clock_MonotonicNanoseconds() + int64_t(timeoutMs) * 1000000;
    uint8_t peek[kNetWsMaxHeader];
    size_t end = 0;
    std::string why;
    while (m_handle != kSocketNone) {
        ESocketError error = ESocketError::None;
        const int64_t n = Socket_Peek(m_handle, peek, sizeof peek, error);
        if (n > 0 && (end = NetWs_HeaderEnd(peek, size_t(n))) > 0) break;
        if (n == 0)
            why = "the connection was closed";
        else if (n >= int64_t(sizeof peek))
            why = "the reply's header is too long";
        else if (n < 0 && error != ESocketError::WouldBlock)
            why = "the connection failed";
        // With a timeout of 0 nothing is left after the first look, so the loop ends without
        // waiting.
        const int64_t left = (deadline - Clock_MonotonicNanoseconds()) / 1000000;
        if (!why.empty() || left <= 0) break;
        // Servers are polled during the wait so that one in this same process can accept the
        // connection and answer it; otherwise this loop would hold it up until the deadline.
        Network_PollServers();
        // Waits at most 20 ms at a time, so the servers get their turn even when nothing arrives
        // here.
        WaitReadable(int(left < 20 ? left : 20));
    }
    if (end == 0) {
        g_debugConsole->Output("Socket(%d): WebSocket upgrade refused (%s).\n", m_id,
                               why.empty() ? "no reply in time" : why.c_str());
        Close();
        return 0;
    }
    std::vector<uint8_t> header(end);
    // One receive may return less than was asked for, so reading goes on until the header is
    // complete or the socket gives nothing more.
    for (size_t got = 0; got < end;) {
        ESocketError error = ESocketError::None;
        const int64_t n = Socket_Receive(m_handle, header.data() + got, end - got, error);
        if (n <= 0) break;
        got += size_t(n);
    }
    if (!NetWs_CheckUpgradeReply(header.data(), header.size(), m_wsKey, why)) {
        g_debugConsole->Output("Socket(%d): WebSocket upgrade refused (%s).\n", m_id, why.c_str());
        Close();
        return 0;
    }
    // A greeting that came with the reply is answered now, read as the frame it is.
    if (!wantHandshake || BytesPending() < int(kNetGreetingSize) + 2) return 1;
    const int32_t state = m_clientState;
    m_clientState = kNetClientGreeting;
    const bool answered = HandshakeStep1(0, nullptr, 0);
    // The earlier state is put back because the caller chooses the next one from the result.
    m_clientState = state;
    return answered ? 2 : 1;
}
