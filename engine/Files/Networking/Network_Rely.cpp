/*
 * Adds acknowledgement, resending and duplicate rejection to datagrams. A sequenced packet is sent
 * at once and also queued, and it stays queued until a list from the other side names its id, a
 * resend fails, or the full queue pushes it out. Ids that arrive are noted in a ring per peer and
 * go back in batches, either when the ring fills or when Rely_Timers finds them waiting too long.
 * Nothing here runs by itself, so Rely_Timers has to be called regularly for resends and timed
 * acknowledgements to happen.
 */
#include "Files/Networking/Network_Rely.h"

#include "Files/Base/Console.h"
#include "Files/Networking/Network_Table.h"
#include "Files/Networking/Network_Wire.h"
#include "Files/Support/Support_Crc32.h"
#include "Platform/Timing.h"

#include <cstring>
#include <list>
#include <string>

namespace {
// Plain packets carry no id and are neither noted nor acknowledged. Lists of acknowledgements are
// sequenced like data: they take an id, wait in the queue and are acknowledged in turn.
constexpr uint32_t kRely_Plain = 0, kRely_Data = 1, kRely_Acks = 2;
constexpr float kRely_AckSeconds = 1.0f, kRely_ResendSeconds = 3.0f;

// One remote end as seen from one socket: the same address and port on another socket is a
// separate peer with its own ring.
struct TRelyPeer
{
    std::string address;
    int port = 0;
    int32_t socket = -1;
    uint32_t ring[kRelyRingSize] = {};  // every id received lately, acknowledged or not
    // Both are bytes, so kRelyRingSize may not exceed 256.
    uint8_t head = 0, tail = 0;         // ids from head up to tail await their acknowledgement
    int64_t lastAck = 0;
    // Adding the ring size keeps the difference from going negative after a wrap: with head at
    // size - 2 and tail at 1, three ids wait. Equal positions mean none.
    int Pending() const { return (int(tail) - int(head) + kRelyRingSize) % kRelyRingSize; }
};

// Holds its own copies of packet and address, so a resend needs nothing from the original caller.
struct TRelyPending
{
    uint32_t id = 0;
    std::vector<uint8_t> packet;  // the whole packet as sent
    std::string address;
    int port = 0;
    int32_t socket = -1;
    int64_t sent = 0;
};

// Peers in order of creation; the queue oldest send first.
std::list<TRelyPeer> Rely_peers;
std::list<TRelyPending> Rely_queue;
// Starts at 1 because a new ring is filled with zeros, and an id of 0 would match them as already
// received.
uint32_t Rely_nextId = 1;  // one counter for every packet and list, whatever the destination

// The subtraction is done on whole microseconds, so the float holds just the elapsed time and
// loses no precision to a large clock value.
float Rely_Seconds(int64_t since, int64_t now)
{
    return float(double(now - since) / 1000000.0);
}

// Layout: CRC in bytes 0-3, type in 4-7, id in 8-11, payload from 12. The CRC is written last
// because it covers everything after itself; for a 5-byte payload that is 13 of the 17 bytes.
std::vector<uint8_t> Rely_Packet(uint32_t type, uint32_t id, const uint8_t* payload, size_t size)
{
    std::vector<uint8_t> packet(12 + size);
    NetWire_Put32(packet.data() + 4, type);
    NetWire_Put32(packet.data() + 8, id);
    if (size) std::memcpy(packet.data() + 12, payload, size);
    NetWire_Put32(packet.data(), Support_Crc32(packet.data() + 4, int32_t(packet.size() - 4)));
    return packet;
}

void Rely_QueuePending(int32_t socketId, const char* address, int port, std::vector<uint8_t> packet,
                       uint32_t id)
{
    // A flood of sends to peers that never answer must not grow the queue without end.
    if (Rely_queue.size() >= kRelyMaxPending) Rely_queue.pop_front();
    TRelyPending entry;
    entry.id = id;
    entry.packet = std::move(packet);
    entry.address = address ? address : "";
    entry.port = port;
    entry.socket = socketId;
    entry.sent = Timing_NowMicroseconds();
    // Adding at the end keeps the queue in order of sending, which Rely_Timers depends on.
    Rely_queue.push_back(std::move(entry));
}

int64_t Rely_SendSequenced(int32_t socketId, const char* address, int port, uint32_t type,
                           const uint8_t* payload, size_t size)
{
    const uint32_t id = Rely_nextId++;
    std::vector<uint8_t> packet = Rely_Packet(type, id, payload, size);
    const int64_t sent = Network_SendDatagram(socketId, address, port, packet.data(), packet.size());
    // The packet is queued whatever the send answered, so a failed first send gets another try
    // from Rely_Timers. It is moved away here, after its last use above.
    Rely_QueuePending(socketId, address, port, std::move(packet), id);
    return sent;
}

// Ids come from one counter, so the id alone finds the packet. An id no longer queued, such as one
// acknowledged before, changes nothing and answers false.
bool Rely_Acknowledge(uint32_t id)
{
    for (auto it = Rely_queue.begin(); it != Rely_queue.end(); ++it) {
        if (it->id != id) continue;
        Rely_queue.erase(it);
        return true;
    }
    return false;
}

void Rely_FlushAcks(TRelyPeer& peer)
{
    const int pending = peer.Pending();
    if (pending <= 0) return;
    std::vector<uint8_t> ids(size_t(pending) * 4);
    for (int i = 0; i < pending; ++i)
        NetWire_Put32(ids.data() + 4 * i, peer.ring[(peer.head + i) % kRelyRingSize]);
    Rely_SendSequenced(peer.socket, peer.address.c_str(), peer.port, kRely_Acks, ids.data(), ids.size());
    // The ids stay in the ring and merely stop counting as pending, so later copies of those
    // packets are still recognised.
    peer.head = peer.tail;
    peer.lastAck = Timing_NowMicroseconds();
}

// The peers live in a std::list, so the pointer holds until that peer itself is removed.
TRelyPeer* Rely_FindPeer(const char* address, int port, int32_t socketId)
{
    for (TRelyPeer& peer : Rely_peers)
        if (peer.port == port && peer.socket == socketId && peer.address == address) return &peer;
    return nullptr;
}

bool Rely_RecordReceived(int32_t socketId, const char* address, int port, uint32_t id)
{
    TRelyPeer* peer = Rely_FindPeer(address, port, socketId);
    if (peer) {
        // Searches the whole ring, not just the pending part. An id is forgotten once
        // kRelyRingSize newer ones have overwritten it.
        for (uint32_t seen : peer->ring) {
            if (seen != id) continue;
            g_debugConsole->Output("Already received packet %d from %s:%d\n", int32_t(id), address, port);
            return false;
        }
    } else {
        // Senders are not checked: past the cap the oldest is forgotten.
        if (Rely_peers.size() >= kRelyMaxPeers) Rely_peers.pop_front();
        Rely_peers.emplace_back();
        peer = &Rely_peers.back();
        peer->address = address;
        peer->port = port;
        peer->socket = socketId;
        peer->lastAck = Timing_NowMicroseconds();
    }
    peer->ring[peer->tail] = id;
    peer->tail = uint8_t((peer->tail + 1) % kRelyRingSize);
    // One slot stays free: with one more id, tail would meet head and a full ring would read as
    // empty.
    if (peer->Pending() >= kRelyRingSize - 1) Rely_FlushAcks(*peer);
    return true;
}

void Rely_Malformed(const char* address, int port, const char* why)
{
    g_debugConsole->Output("RELY: malformed packet from %s:%d (%s).  discarding!\n", address, port, why);
}
}  // namespace

int64_t Rely_Send(int32_t socketId, const char* host, int port, const uint8_t* data, size_t size)
{
    const int64_t sent = Rely_SendSequenced(socketId, host, port, kRely_Data, data, size);
    // Takes the 12 header bytes off, so sending 100 bytes answers 100, not 112. Negative results
    // pass through, and a count of 12 or less becomes -4.
    if (sent > 12) return sent - 12;
    return sent < 0 ? sent : -4;
}

// True means there is a payload for the caller, and offset and payload are set just then. False
// covers discarded packets and duplicates, but also acknowledgement lists, which are used up here.
bool Rely_Receive(int32_t socketId, const uint8_t* data, size_t length, const char* address, int port,
                  size_t& offset, size_t& payload)
{
    // Every packet has its CRC and type word; data and lists their sequence id too.
    if (length < 8) return Rely_Malformed(address, port, "too short"), false;
    if (Support_Crc32(data + 4, int32_t(length - 4)) != NetWire_Get32(data)) {
        g_debugConsole->Output("RELY: crc on incoming packet from %s:%d does not match, discarding!\n",
                               address, port);
        return false;
    }
    const uint32_t type = data[4];
    if (type == kRely_Plain) {
        offset = 8;
        payload = length - 8;
        return true;
    }
    if (type != kRely_Data && type != kRely_Acks) return Rely_Malformed(address, port, "unknown type"), false;
    if (length < 12) return Rely_Malformed(address, port, "too short"), false;
    // Comes before the split by type, so lists are noted for acknowledgement as well and a
    // repeated packet is not handled twice.
    if (!Rely_RecordReceived(socketId, address, port, NetWire_Get32(data + 8))) return false;
    if (type == kRely_Data) {
        offset = 12;
        payload = length - 12;
        return true;
    }
    // Reads whole 4-byte ids: a length of 22 gives those at 12 and 16 and ignores the last two
    // bytes.
    for (size_t at = 12; at + 4 <= length; at += 4) Rely_Acknowledge(NetWire_Get32(data + at));
    return false;
}

void Rely_Timers()
{
    const int64_t now = Timing_NowMicroseconds();
    for (TRelyPeer& peer : Rely_peers)
        if (peer.Pending() > 0 && Rely_Seconds(peer.lastAck, now) > kRely_AckSeconds) Rely_FlushAcks(peer);
    // With the oldest at the front, the loop can stop at the first entry that is young enough.
    // Resent entries go to the back stamped with this pass's time, so they are not sent twice in
    // one pass.
    while (!Rely_queue.empty() && Rely_Seconds(Rely_queue.front().sent, now) > kRely_ResendSeconds) {
        TRelyPending entry = std::move(Rely_queue.front());
        Rely_queue.pop_front();
        const int64_t sent = Network_SendDatagram(entry.socket, entry.address.c_str(), entry.port,
                                                  entry.packet.data(), entry.packet.size());
        if (sent < 0) continue;  // its socket has gone
        entry.sent = now;
        Rely_queue.push_back(std::move(entry));
    }
}

// The id counter runs on, so new packets do not reuse ids that remote peers may still remember.
void Rely_Free()
{
    Rely_peers.clear();
    Rely_queue.clear();
}

size_t Rely_PeerCount()
{
    return Rely_peers.size();
}

// Counts data packets and acknowledgement lists alike, over all sockets.
size_t Rely_PendingCount()
{
    return Rely_queue.size();
}
