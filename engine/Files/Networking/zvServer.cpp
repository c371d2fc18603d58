/*
 * Runs the accepting end of the engine's connections: Create opens and binds one listener, and
 * Process then polls without waiting, taking in new stream clients, reading known ones or draining
 * datagrams. OnData sorts received bytes by the client's m_serverState into upgrade request,
 * handshake answer or data to deliver. A stream client passes through upgrade (WebSocket) and
 * greeted (unless raw) to connected, where the connect event, or a debugger's hook, fires.
 * m_master lists what is polled and m_clientCount counts the clients, so AcceptOne and
 * RemoveClient change both together. Clients are handed to the socket table or retired, not
 * deleted here.
 */
#include "Files/Networking/zvServer.h"

#include "Files/Base/Console.h"
#include "Files/Buffer/Buffer_Class.h"
#include "Files/Networking/Network_Table.h"
#include "Files/Networking/Network_Wire.h"
#include "Files/Networking/zvSocket.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {
// Datagrams read from a datagram server in one poll (see the socket's own limit).
constexpr int kNetServer_MaxDatagrams = 1024;
constexpr int32_t kNetServer_ReplyBuffer = 131072;

// The caller owns the new buffer; both callers put it straight into a socket's m_replyBuffer.
IBuffer* NetServer_ReplyBuffer()
{
    return new Buffer_Standard(kNetServer_ReplyBuffer, BUFFER_GROW, 1);
}
}  // namespace

// The result is 0 whether or not the socket went in, so a caller that must know searches the set,
// as AcceptOne does before its accepted hook.
int SocketSet::Add(zvSocket* socket)
{
    if (sockets.size() >= kNetSetCapacity) return 0;
    if (std::find(sockets.begin(), sockets.end(), socket) != sockets.end()) return 0;
    sockets.push_back(socket);
    // Pushed at the same index as the socket: ProcessStreams pairs the two vectors by position.
    TSocketPoll p;
    p.handle = socket->m_handle;
    p.wantRead = true;
    polls.push_back(p);
    return 0;
}

bool SocketSet::Remove(zvSocket* socket)
{
    const auto at = std::find(sockets.begin(), sockets.end(), socket);
    if (at == sockets.end()) return false;
    // The poll entry goes first, because its index is computed from the iterator that erasing from
    // sockets invalidates.
    polls.erase(polls.begin() + (at - sockets.begin()));
    sockets.erase(at);
    return true;
}

// 65536 bytes hold the largest IPv4 UDP payload (65507); ProcessDatagrams may still grow the
// buffer.
zvServer::zvServer(bool raw) : m_receive(65536), m_raw(raw) {}

zvServer::~zvServer()
{
    delete m_listener;
}

// Once the old listener is deleted, each failure leaves m_listener null, which Process takes as
// nothing to poll.
int zvServer::Create(int kind, int port, int maxClients, bool debugger)
{
    m_maxClients = maxClients;
    m_kind = kind;
    if (!Network_IsStreamKind(kind) && !Network_IsDatagramKind(kind)) return -1;
    delete m_listener;
    m_listener = new zvSocket(kind);
    // Set before the socket's own Create, which reads it to choose the linger setting.
    m_listener->m_debugger = debugger;
    m_debuggerServer = debugger;
    if (m_listener->Create() != 0 || m_listener->m_handle == kSocketNone) {
        g_debugConsole->Output("Error: Can't open main server socket\n");
        delete m_listener;
        m_listener = nullptr;
        return -1;
    }
    // The debugger listens on this machine only.
    const int bound = m_listener->Bind(port, debugger);
    if (bound != 0) {
        g_debugConsole->Output("cannot bind port ");
        delete m_listener;
        m_listener = nullptr;
        return bound;
    }
    if (Network_IsStreamKind(kind)) {
        const int listening = m_listener->Listen(5);
        if (listening != 0) {
            g_debugConsole->Output("cannot listen on selected port");
            delete m_listener;
            m_listener = nullptr;
            return listening;
        }
    } else {
        // Datagrams have no accepted clients, so the listener itself is the socket that receives
        // them and carries the reply buffer.
        m_listener->m_replyBuffer.reset(NetServer_ReplyBuffer());
    }
    m_listener->m_port = port;
    // The listener goes into an empty set and so gets index 0, the one entry ProcessDatagrams
    // polls.
    m_master = SocketSet();
    m_master.Add(m_listener);
    return 0;
}

void zvServer::SetId(int32_t id)
{
    m_id = id;
    if (m_listener) m_listener->m_id = id;
}

// The listener object stays until the destructor, so a datagram walk still holding its pointer
// sees kSocketNone and stops.
void zvServer::Shut()
{
    if (m_listener) m_listener->Close();
    m_master = SocketSet();
}

// The count falls only when the client really was in the set, so a second call for the same client
// changes nothing. The listener is refused, since it is never counted.
bool zvServer::RemoveClient(zvSocket* client)
{
    if (!client || client == m_listener || !m_master.Remove(client)) return false;
    --m_clientCount;
    return true;
}

void zvServer::Process()
{
    // An event of this poll that waits on a socket polls every server again: not this one.
    if (m_processing || m_doomed || !m_listener || m_listener->m_handle == kSocketNone) return;
    m_processing = true;
    CNetworkWalk walk;
    if (Network_IsDatagramKind(m_kind))
        ProcessDatagrams();
    else
        ProcessStreams();
    m_processing = false;
}

void zvServer::ProcessDatagrams()
{
    ESocketError error = ESocketError::None;
    // Waits on the first entry only, the listener, with a timeout of 0.
    if (Socket_Poll(m_master.polls.data(), 1, 0, error) < 1) return;
    zvSocket* listener = m_listener;
    // The conditions are tested again for each datagram, because OnData may run code that closes
    // the listener or dooms this server.
    for (int i = 0; i < kNetServer_MaxDatagrams && !m_doomed && listener->m_handle != kSocketNone; ++i) {
        const int pending = listener->BytesPending();
        // Grows by one step when more is pending than fits: 70000 bytes pending on a buffer of
        // 65536 make it 98304.
        if (size_t(pending) > m_receive.size()) m_receive.resize(m_receive.size() + 32768);
        TSocketAddress from;
        const int64_t n =
            Socket_ReceiveFrom(listener->m_handle, m_receive.data(), m_receive.size(), from, error);
        if (n <= 0) break;
        // The listener takes on the sender's address and port before OnData, as a datagram's
        // sender has no socket object of its own. The next datagram overwrites them.
        std::snprintf(listener->m_address, sizeof listener->m_address, "%d.%d.%d.%d", int(from.ip >> 24),
                      int((from.ip >> 16) & 255), int((from.ip >> 8) & 255), int(from.ip & 255));
        listener->m_port = from.port;
        listener->m_remotePort = from.port;
        OnData(listener, m_receive.data(), size_t(n));
    }
}

void zvServer::ProcessStreams()
{
    // Each handle as it is now: one closed behind the set's back is not waited on by its old number.
    for (size_t i = 0; i < m_master.sockets.size(); ++i)
        m_master.polls[i].handle = m_master.sockets[i]->m_handle;
    ESocketError error = ESocketError::None;
    const int ready = Socket_Poll(m_master.polls.data(), m_master.polls.size(), 0, error);
    if (ready == 0) return;
    // After an error the walk below reads nothing, since it needs ready above 0.
    if (ready < 0) Network_PrintSocketError(error);
    // Copies: the events of this walk may add and remove clients.
    const std::vector<zvSocket*> sockets = m_master.sockets;
    const std::vector<TSocketPoll> polls = m_master.polls;
    // The copy holds bare pointers, so a client must not be deleted while a walk may still reach
    // it; this is why clients leave through Network_FreeSlotOfSocket or Network_Retire.
    for (size_t i = 0; i < sockets.size() && ready > 0 && !m_doomed; ++i) {
        if (!polls[i].readable && !polls[i].failed) continue;
        zvSocket* socket = sockets[i];
        // A client taken out by an earlier event of this walk is not read.
        if (socket->m_doomed || (socket->m_server != this && socket != m_listener)) continue;
        if (socket == m_listener)
            AcceptOne();
        else if (!socket->ReadStream(this) && !socket->m_doomed)
            Disconnect(socket);
    }
}

// Takes one connection per call; others waiting are taken by later polls. The limit is checked
// before a slot is allocated, so Refuse has no slot to give back. With m_maxClients 2 and two
// clients in, the third is refused.
void zvServer::AcceptOne()
{
    TSocketAddress peer;
    const SocketHandle handle = m_listener->Accept(peer);
    if (handle == kSocketNone) return;
    zvSocket* client = new zvSocket(handle, m_kind, true);
    client->m_server = this;
    client->m_accepted = true;
    if (m_clientCount >= m_maxClients) return Refuse(client);
    int32_t index = -1;
    // Debugger clients take no slot in the socket table: their index, and so their m_id, stays -1.
    if (m_debuggerServer) {
        client->m_debugger = true;
    } else {
        index = Network_AllocSocketSlot();
        if (index < 0) return Refuse(client);
        SocketSlot* slot = Network_Slot(index);
        slot->owned = true;
        slot->socket = client;
    }
    ++m_clientCount;
    m_master.Add(client);
    client->UpdatePeerName();
    g_debugConsole->Output("Client(%d) Connected: %s\n", index, client->m_address);
    client->m_port = m_listener->m_port;
    client->m_id = index;
    // A WebSocket client cannot be greeted before its upgrade, so AcceptWebSocket sends its
    // greeting; a raw server sends none.
    if (!m_raw && m_kind != kNetKindWebSocket) {
        client->m_serverState = kNetServerGreeted;
        if (client->Write(reinterpret_cast<const uint8_t*>(kNetGreeting), kNetGreetingSize) !=
            int64_t(kNetGreetingSize)) {
            // A client that cannot take its greeting is gone: its handle and slot go with it.
            g_debugConsole->Output("send error");
            RemoveClient(client);
            client->Close();
            return DestroyClient(client);
        }
    }
    if (m_debuggerServer) {
        client->m_replyBuffer.reset(NetServer_ReplyBuffer());
        const std::vector<zvSocket*>& in = m_master.sockets;
        // A full set takes nothing, so the hook runs only for a client that is really being
        // polled.
        if (m_debugHooks.accepted && std::find(in.begin(), in.end(), client) != in.end())
            m_debugHooks.accepted(client);
    }
    if (m_kind == kNetKindWebSocket) {
        client->m_serverState = kNetServerUpgrade;
    } else if (m_raw) {
        // Without a handshake a raw client is connected at once. The others get their event later,
        // from OnData or AcceptWebSocket.
        client->m_serverState = kNetServerConnected;
        Network_FireConnectEvent(m_id, client->m_id, client->m_port, client->m_remotePort, client->m_address,
                                 true);
    }
}

// The client was neither counted nor added to the set, so it is closed and retired without
// RemoveClient.
void zvServer::Refuse(zvSocket* client)
{
    client->UpdatePeerName();
    g_debugConsole->Output("Client Refused: %s\n", client->m_address);
    if (client->Write(reinterpret_cast<const uint8_t*>(kNetRefusal), kNetRefusalSize) !=
        int64_t(kNetRefusalSize))
        g_debugConsole->Output("send error");
    client->Close();
    client->m_server = nullptr;
    Network_Retire(client);
}

// Network_FreeSlotOfSocket is tried first for a client that may hold a slot; a negative result
// means none was freed, and the client is retired directly.
void zvServer::DestroyClient(zvSocket* client)
{
    if (client->m_debugger)
        Network_Retire(client);
    else if (Network_FreeSlotOfSocket(client) < 0)
        Network_Retire(client);
}

void zvServer::Disconnect(zvSocket* client)
{
    g_debugConsole->Output("Client(%d) Disconnected: %s\n", client->m_id, client->m_address);
    // Ports and address are copied now because the client is given up before the event that
    // reports them.
    const int32_t port = client->m_port, remotePort = client->m_remotePort;
    char address[64];
    std::snprintf(address, sizeof address, "%s", client->m_address);
    // The hook runs while the client still has its handle and its place in the set.
    if (client->m_debugger && m_debugHooks.disconnected) m_debugHooks.disconnected(client);
    const int32_t before = client->m_serverState;
    RemoveClient(client);
    client->Close();
    client->m_serverState = kNetServerClosed;
    if (client->m_debugger) return Network_Retire(client);
    const int32_t index = Network_FreeSlotOfSocket(client);
    if (index < 0) Network_Retire(client);
    // A client that left during the handshake had no connect event, so it gets no disconnect event
    // either.
    if (before >= kNetServerConnected)
        Network_FireConnectEvent(m_id, index, port, remotePort, address, false);
}

// No event fires here: a client whose answer was wrong never reached the connected state.
void zvServer::LoginFailed(zvSocket* client)
{
    g_debugConsole->Output("ERROR: login failed\n");
    RemoveClient(client);
    client->Close();
    DestroyClient(client);
}

void zvServer::OnData(zvSocket* client, const uint8_t* data, size_t length)
{
    if (client->m_serverState == kNetServerUpgrade) return AcceptWebSocket(client, data, length);
    const bool datagrams = Network_IsDatagramKind(m_kind);
    if (client->m_serverState == kNetServerGreeted && !datagrams) {
        // The first bytes after the greeting must be the answer; anything else ends the connection
        // instead of being passed on as data.
        if (!NetWire_IsAnswer(data, length)) return LoginFailed(client);
        uint8_t confirmation[kNetConfirmSize];
        NetWire_Confirmation(confirmation);
        if (m_kind == kNetKindWebSocket)
            client->WriteFrame(confirmation, sizeof confirmation, false);
        else
            client->Write(confirmation, sizeof confirmation);
        // The state moves on before the hook or event, so code run from there finds the client
        // connected.
        client->m_serverState = kNetServerConnected;
        if (client->m_debugger) {
            if (m_debugHooks.connected) m_debugHooks.connected(client);
            return;
        }
        return Network_FireConnectEvent(m_id, client->m_id, client->m_port, client->m_remotePort,
                                        client->m_address, true);
    }
    if (client->m_serverState != kNetServerConnected && !datagrams) return;
    if (client->m_debugger) {
        // A debugger client's other bytes are dropped: they never reach the game as events.
        if (length >= 8 && NetWire_Get32(data) == kNetDebugMagic &&
            NetWire_Get32(data + 4) == kNetDebugHeaderWord && m_debugHooks.packet) {
            IBuffer* reply = client->m_replyBuffer.get();
            if (reply) reply->Seek(0, 0);
            m_debugHooks.packet(client, reply, data, length);
        }
        return;
    }
    client->DeliverData(length, data);
}

void zvServer::AcceptWebSocket(zvSocket* client, const uint8_t* data, size_t length)
{
    std::vector<uint8_t>& request = client->m_request;
    // Kept to one byte past the limit: enough to know the limit was passed.
    const size_t room = kNetWsMaxHeader + 1 - std::min(request.size(), kNetWsMaxHeader + 1);
    request.insert(request.end(), data, data + std::min(length, room));
    if (request.empty()) return;
    std::string why, key;
    // Compares at most the bytes present, so a lone "G" may still become a request while "PO"
    // fails at once.
    const size_t start = std::min<size_t>(request.size(), 3);
    const size_t end = NetWs_HeaderEnd(request.data(), request.size());
    if (std::memcmp(request.data(), "GET", start) != 0) {
        why = "first packet isn't a HTTP request";
    } else if (end == 0) {
        // The request is judged once its blank line has come, at most kNetWsMaxHeader bytes on.
        if (request.size() <= kNetWsMaxHeader) return;
        why = "the request header is too long";
    } else {
        // The parser's result shows in why alone: left empty, the request is accepted.
        NetWs_ParseUpgradeRequest(request.data(), end, key, why);
    }
    if (!why.empty()) {
        g_debugConsole->Output("Socket(%d): WS handshake failed (%s).\n", client->m_id, why.c_str());
        std::string dump = "Request data:";
        for (uint8_t c : request) {
            char piece[8];
            // Control bytes are printed in hex, so a carriage return appears as 0d and cannot
            // break the line.
            std::snprintf(piece, sizeof piece, c < 32 ? " %02x" : " %c", c);
            dump += piece;
        }
        g_debugConsole->Output("%s\n", dump.c_str());
        RemoveClient(client);
        client->Close();
        return DestroyClient(client);
    }
    request.clear();
    request.shrink_to_fit();
    const std::string reply =
        "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Accept: " +
        NetWs_AcceptValue(key) + "\r\n\r\n";
    // The reply must go out before any frame, as the peer reads frames only after the header's
    // blank line.
    client->Write(reinterpret_cast<const uint8_t*>(reply.data()), reply.size());
    g_debugConsole->Output("Socket(%d): WebSocket handshake completed, switching to WS protocol.\n",
                           client->m_id);
    if (m_raw) {
        client->m_serverState = kNetServerConnected;
        return Network_FireConnectEvent(m_id, client->m_id, client->m_port, client->m_remotePort,
                                        client->m_address, true);
    }
    // From here the path is that of a plain stream: OnData waits for the answer to this greeting.
    client->m_serverState = kNetServerGreeted;
    client->WriteFrame(reinterpret_cast<const uint8_t*>(kNetGreeting), kNetGreetingSize, false);
}
