/*
 * Scripts name their sockets and servers by small ids; the calls here turn an id into the object
 * in a fixed table, act on it and answer with a plain number. Once a frame Network_Poll goes over
 * the used part of the table and lets sockets and servers read what came in, which reaches the
 * script as an asynchronous event through one shared map. Since an event's script may destroy the
 * very socket being read, objects are not deleted during a walk: Network_Retire closes them, and
 * the last CNetworkWalk to end deletes them.
 */
#include "Files/Networking/Network_Table.h"

#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Error.h"
#include "Files/Networking/Network_Rely.h"
#include "Files/Networking/zvServer.h"
#include "Files/Networking/zvSocket.h"
#include "Files/Run/Run_Async.h"
#include "Files/Support/Support_DS.h"
#include "Files/Support/Support_DS_Map.h"
#include "Files/Support/Support_Events.h"

#include <algorithm>
#include <string>
#include <vector>

bool g_networkNonBlocking = false;
int32_t g_networkConnectTimeout = 50000;

namespace {
SocketSlot NetTable_slots[kNetTableSize];
// One past the highest slot taken since the table was last cleared: the per-frame walks go no
// further, so a game without sockets walks none.
int32_t NetTable_end = 0;
int32_t NetTable_eventMap = -1;

// Walks under way on this thread, and what was retired meanwhile (freed by the last walk out).
// Per thread: the debugger's thread walks its own server while the main thread is blocked.
thread_local int NetTable_walks = 0;
thread_local std::vector<zvSocket*> NetTable_retiredSockets;
thread_local std::vector<zvServer*> NetTable_retiredServers;

void NetTable_Report(const std::string& text)
{
    Error_ReportFatal(text.c_str(), false);
}

// Fills the event map (the pairs in order, a null text for a real) and runs the event.
struct TNetTable_Entry
{
    const char* key;
    double real;
    const char* text;
};
void NetTable_Fire(std::initializer_list<TNetTable_Entry> entries)
{
    // Comes before the lookup because it empties the map, or makes a new one when the id no longer
    // finds any; keys of the event before, such as succeeded, would otherwise still be there.
    Network_ResetEventMap();
    {
        DS_Lock lock;
        CDS_Map* map = DS_GetMap(NetTable_eventMap);
        if (!map) return;
        for (const auto& e : entries) map->AddKeyValue(e.key, e.real, e.text);
    }
    // Kept and put back: a blocking network call may run inside another asynchronous event.
    const int32_t previous = g_asyncLoadMap;
    g_asyncLoadMap = NetTable_eventMap;
    // The inner block has ended, so the event's script runs without the lock.
    Event_AsyncDispatch(kAsyncNetworking);
    g_asyncLoadMap = previous;
}

// Resets the entry and nothing else: the socket or server it pointed to stays open and allocated,
// so a caller that still needs them copies the pointers first.
void NetTable_FreeSlot(SocketSlot& slot)
{
    slot = SocketSlot();
}
}  // namespace

CNetworkWalk::CNetworkWalk()
{
    ++NetTable_walks;
}

CNetworkWalk::~CNetworkWalk()
{
    // Walks nest. Network_Shutdown holds one and a Network_DestroySocket inside it a second, so
    // the count drops from 2 to 1 there and the lists stay; at 0 the outermost walk deletes.
    if (--NetTable_walks > 0) return;
    // Freeing runs no events, so nothing is retired while the lists are emptied.
    std::vector<zvSocket*> sockets;
    sockets.swap(NetTable_retiredSockets);
    std::vector<zvServer*> servers;
    servers.swap(NetTable_retiredServers);
    for (zvSocket* s : sockets) delete s;
    for (zvServer* s : servers) delete s;
}

void Network_Retire(zvSocket* socket)
{
    // m_doomed keeps an object from entering the list twice, which would delete it twice. With no
    // walk under way the object is gone on return, and the caller's pointer with it.
    if (!socket || socket->m_doomed) return;
    socket->m_doomed = true;
    socket->Close();
    if (NetTable_walks > 0)
        NetTable_retiredSockets.push_back(socket);
    else
        delete socket;
}

void Network_Retire(zvServer* server)
{
    if (!server || server->m_doomed) return;
    server->m_doomed = true;
    server->Shut();
    if (NetTable_walks > 0)
        NetTable_retiredServers.push_back(server);
    else
        delete server;
}

void Network_SetEventMap(int32_t id)
{
    NetTable_eventMap = id;
}

SocketSlot* Network_Slot(int32_t id)
{
    if (id < 0 || id >= kNetTableSize || !NetTable_slots[id].inUse) return nullptr;
    return &NetTable_slots[id];
}

// Forgets the entries without closing or deleting what they hold; Network_Shutdown is the call
// that also disposes of the objects.
void Network_ClearTable()
{
    for (SocketSlot& slot : NetTable_slots) NetTable_FreeSlot(slot);
    NetTable_end = 0;
}

// Hands out the lowest free index, or -1 when the table is full, so the id of a destroyed socket
// is soon used again. The entry comes back in use with both pointers null, for the caller to fill
// in.
int32_t Network_AllocSocketSlot()
{
    for (int32_t i = 0; i < kNetTableSize; ++i) {
        if (NetTable_slots[i].inUse) continue;
        NetTable_FreeSlot(NetTable_slots[i]);
        NetTable_slots[i].inUse = true;
        // With entries 0 to 2 taken the end is 3; freeing entry 1 and taking it again leaves it at
        // 3.
        NetTable_end = std::max(NetTable_end, i + 1);
        return i;
    }
    return -1;
}

int32_t Network_FreeSlotOfSocket(zvSocket* socket)
{
    for (int32_t i = 0; i < kNetTableSize; ++i) {
        SocketSlot& slot = NetTable_slots[i];
        if (!slot.inUse || slot.socket != socket) continue;
        zvServer* server = slot.server;
        NetTable_FreeSlot(slot);
        Network_Retire(socket);
        Network_Retire(server);
        return i;
    }
    return -1;
}

void Network_DestroySocket(int32_t index)
{
    SocketSlot* slot = Network_Slot(index);
    if (!slot) return;
    CNetworkWalk walk;
    zvServer* server = slot->server;
    zvSocket* socket = slot->socket;
    NetTable_FreeSlot(*slot);
    if (server) {
        // Its clients stay in the table as sockets of their own, read by the network phase.
        for (SocketSlot& other : NetTable_slots) {
            // RemoveClient runs last in this test, for owned sockets only; its false answer leaves
            // the clients of other servers as they are.
            if (!other.inUse || !other.owned || !other.socket || !server->RemoveClient(other.socket))
                continue;
            // Network_Poll does not read owned sockets, so without this the client would stay
            // unread once its server is gone.
            other.owned = false;
            other.socket->m_server = nullptr;
        }
        Network_Retire(server);
    }
    if (socket) {
        // The socket may be a server's client, so the servers in the table drop it before it is
        // retired and can be deleted.
        for (SocketSlot& other : NetTable_slots)
            if (other.inUse && other.server) other.server->RemoveClient(socket);
        socket->Close();
        socket->m_serverState = kNetServerClosed;
        Network_Retire(socket);
    }
}

void Network_PollServers()
{
    CNetworkWalk walk;
    for (int32_t i = 0; i < NetTable_end; ++i)
        if (SocketSlot& slot = NetTable_slots[i]; slot.inUse && slot.server) slot.server->Process();
}

void Network_Poll()
{
    CNetworkWalk walk;
    // Read again at each step: a slot a tick's event takes is walked in the same round.
    for (int32_t i = 0; i < NetTable_end; ++i) {
        // A reference into the fixed array, so it stays valid when an event empties the entry; its
        // fields are what must be read again after Tick.
        SocketSlot& slot = NetTable_slots[i];
        if (!slot.inUse) continue;
        if (slot.socket) slot.socket->Tick();
        // An event of the tick may have emptied or refilled the entry.
        if (!slot.inUse) continue;
        if (slot.server) {
            slot.server->Process();
            continue;
        }
        zvSocket* s = slot.socket;
        // An owned client is left to its server. A socket that is still connecting or shaking
        // hands, or that has no handle or no receive buffer, is passed over until a later frame.
        if (!s || slot.owned || s->m_receive.empty() || s->m_connecting || s->m_handshakeRunning ||
            s->m_handle == kSocketNone)
            continue;
        if (Network_IsStreamKind(s->m_kind))
            s->ReadStream(nullptr);
        else if (Network_IsDatagramKind(s->m_kind))
            s->ReadDatagrams();
    }
    Rely_Timers();
}

void Network_Shutdown()
{
    {
        CNetworkWalk walk;
        // Covers the full table; unused ids return at once. The block around it ends the walk, so
        // the objects are deleted before the reliable layer's lists go.
        for (int32_t i = 0; i < kNetTableSize; ++i) Network_DestroySocket(i);
    }
    // A game run after this one must not be sent this one's packets.
    Rely_Free();
}

void Network_ResetEventMap()
{
    DS_Lock lock;
    if (CDS_Map* map = DS_GetMap(NetTable_eventMap)) {
        map->Clear();
        return;
    }
    NetTable_eventMap = DS_AllocMapSlot();
    g_dsMaps.items[NetTable_eventMap] = new CDS_Map(8);
}

void Network_FireConnectEvent(int32_t serverId, int32_t socketId, int32_t port, int32_t otherPort,
                              const char* ip, bool connect)
{
    // Type 1 is a connect and 2 a disconnect. A null ip becomes an empty text, because a null text
    // marks a real and the script would find the number 0 there.
    NetTable_Fire({{"type", connect ? 1.0 : 2.0, nullptr},
                   {"id", double(serverId), nullptr},
                   {"socket", double(socketId), nullptr},
                   {"port", double(port), nullptr},
                   {"other_port", double(otherPort), nullptr},
                   {"ip", 0, ip ? ip : ""}});
}

void Network_FireDataEvent(int32_t id, int32_t buffer, int32_t size, const char* ip, int32_t port)
{
    NetTable_Fire({{"type", 3, nullptr},
                   {"id", double(id), nullptr},
                   {"buffer", double(buffer), nullptr},
                   {"size", double(size), nullptr},
                   {"ip", 0, ip ? ip : ""},
                   {"port", double(port), nullptr}});
}

void Network_FireNonBlockingConnectEvent(int32_t id, bool succeeded)
{
    // Looked up afresh, as the entry may be empty by now; the event still fires then, with an
    // empty ip and port 0.
    const SocketSlot* slot = Network_Slot(id);
    const zvSocket* s = slot ? slot->socket : nullptr;
    NetTable_Fire({{"type", 4, nullptr},
                   {"socket", double(id), nullptr},
                   {"id", double(id), nullptr},
                   {"succeeded", succeeded ? 1.0 : 0.0, nullptr},
                   {"ip", 0, s ? s->m_address : ""},
                   {"port", double(s ? s->m_port : 0), nullptr}});
}

int32_t Network_CreateSocket(int kind)
{
    if (kind == kNetKindBluetooth) return NetTable_Report("Error: Bluetooth not yet implemented"), -1;
    const int32_t index = Network_AllocSocketSlot();
    if (index < 0) return NetTable_Report("Cannot allocate any more sockets"), -1;
    auto* socket = new zvSocket(kind);
    socket->m_id = index;
    socket->AllocReceiveBuffer(65536);
    if (Network_IsDatagramKind(kind)) socket->CreateHandle();
    NetTable_slots[index].socket = socket;
    return index;
}

int32_t Network_CreateSocketExt(int kind, int port)
{
    const int32_t index = Network_CreateSocket(kind);
    if (index < 0) return -1;
    zvSocket* socket = NetTable_slots[index].socket;
    socket->CreateHandle();
    // Kind 3 is not bound and its port goes unused. For the others a failed bind gives the entry
    // back, so that the id is not lost.
    if (kind != 3 && socket->Bind(port) != 0) {
        Network_DestroySocket(index);
        return -1;
    }
    return index;
}

int32_t Network_CreateServer(int kind, int port, int maxClients, bool raw)
{
    if (maxClients > kNetDefaultMaxClients) {
        NetTable_Report("Maximum number of clients for server must be less than " +
                        std::to_string(kNetDefaultMaxClients) + " on this platform");
        return -1;
    }
    if (maxClients < 1)
        return NetTable_Report("Maximum number of clients for server cannot be less than 1"), -1;
    if (kind == kNetKindBluetooth) NetTable_Report("Error: Bluetooth not yet implemented");
    const int32_t index = Network_AllocSocketSlot();
    if (index < 0) return NetTable_Report("Cannot allocate anymore sockets"), -1;
    auto* server = new zvServer(raw);
    NetTable_slots[index].server = server;
    // The id is set only after Create succeeds. On failure the entry is emptied before the delete,
    // so it never points at freed memory.
    if (server->Create(kind, port, maxClients, false) < 0) {
        NetTable_FreeSlot(NetTable_slots[index]);
        delete server;
        return -1;
    }
    server->SetId(index);
    return index;
}

int32_t Network_Connect(int32_t id, const char* host, int port, bool raw)
{
    SocketSlot* slot = Network_Slot(id);
    zvSocket* socket = slot ? slot->socket : nullptr;
    if (!socket) return -1;
    // An event run during a blocking connect may destroy this very socket; the walk keeps the
    // object allocated until the connect returns.
    CNetworkWalk walk;
    if (!raw) return socket->ConnectWithHandshake(host, port, true);
    if (socket->m_kind == kNetKindWebSocket) return socket->ConnectWithHandshake(host, port, false);
    return socket->Connect(host, port);
}

zvSocket* Network_SendingSocket(int32_t id)
{
    SocketSlot* slot = Network_Slot(id);
    if (!slot) return nullptr;
    if (slot->socket) return slot->socket;
    return slot->server ? slot->server->m_listener : nullptr;
}

size_t Network_SendSize(IBuffer* buffer, int64_t size)
{
    if (!buffer || size <= 0) return 0;
    // With a buffer of 100 bytes a size of 150 gives 100 and 40 gives 40; -1 has already given 0
    // above.
    return size_t(size < buffer->Size() ? size : buffer->Size());
}

int64_t Network_Send(int32_t id, IBuffer* buffer, int64_t size, ENetSend how)
{
    zvSocket* socket = Network_SendingSocket(id);
    if (!socket || !buffer) return -1;
    CNetworkWalk walk;
    const size_t n = Network_SendSize(buffer, size);
    // WebSocket data has to go out in frames, so even a raw send uses WriteFrame there; the last
    // argument tells a packet from raw bytes.
    const bool ws = socket->m_kind == kNetKindWebSocket;
    if (how == ENetSend::Packet)
        return ws ? socket->WriteFrame(buffer->Data(), n, true) : socket->WritePacket(buffer->Data(), n);
    return ws ? socket->WriteFrame(buffer->Data(), n, false) : socket->Write(buffer->Data(), n);
}

int64_t Network_SendUdp(int32_t id, const char* host, int port, IBuffer* buffer, int64_t size, bool framed)
{
    zvSocket* socket = Network_SendingSocket(id);
    if (!socket || !buffer) return -1;
    CNetworkWalk walk;
    const size_t n = Network_SendSize(buffer, size);
    if (framed && socket->m_reliable) return Rely_Send(id, host, port, buffer->Data(), n);
    return socket->SendToPacket(host, uint16_t(port), buffer->Data(), n, framed);
}

// Does not look at m_reliable: acting on it here would lead the reliable layer's own packets back
// into Rely_Send.
int64_t Network_SendDatagram(int32_t id, const char* host, int port, const uint8_t* data, size_t size)
{
    zvSocket* socket = Network_SendingSocket(id);
    if (!socket) return -1;
    return socket->SendToPacket(host, uint16_t(port), data, size, false);
}

int64_t Network_SendBroadcast(int32_t id, int port, IBuffer* buffer, int64_t size)
{
    if (!buffer) return NetTable_Report("Illegal Buffer ID"), -1;
    zvSocket* socket = Network_SendingSocket(id);
    if (!socket) return -1;
    const size_t n = Network_SendSize(buffer, size);
    const int r = socket->Broadcast(port, buffer->Data(), n);
    return r < 0 ? r : int64_t(n);
}

int32_t Network_SetTimeout(int32_t id, int readMs, int writeMs)
{
    zvSocket* socket = Network_SendingSocket(id);
    return socket ? socket->SetTimeouts(readMs, writeMs) : 0;
}

int32_t Network_SetConfig(int option, int64_t value)
{
    // Checks the 64-bit value before narrowing it, as 4294967296 would become id 0. Unlike
    // Network_SendingSocket it does not fall back to a server's listener, so options 2 to 4 leave
    // servers alone.
    const auto socketOf = [value]() -> zvSocket* {
        const SocketSlot* slot = value >= 0 && value < kNetTableSize ? Network_Slot(int32_t(value)) : nullptr;
        return slot ? slot->socket : nullptr;
    };
    switch (option) {
        case 0:
            g_networkConnectTimeout = int32_t(value);
            return 0;
        case 1:
            g_networkNonBlocking = value != 0;
            return 0;
        case 2:
        case 3:
            if (zvSocket* s = socketOf()) s->m_reliable = option == 2;
            return 0;
        case 4: {
            zvSocket* s = socketOf();
            return s ? s->SetLingerAbort() : 0;
        }
        default:
            NetTable_Report("network_set_config : unknown parameter");
            return -1;
    }
}
