#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Reliable datagrams on UDP sockets whose reliable flag is set: sequenced packets kept and
// resent every 3 seconds until acknowledged, duplicates and damaged packets dropped, and the
// received ids acknowledged once a second per sender (at once when 254 are pending). Packet:
// u32 CRC of bytes 4 to the end (Support_Crc32), u32 type (0 plain, 1 reliable, 2 acknowledgement
// list; only the low byte is read), u32 sequence id (types 1 and 2), then the payload (type 0:
// from offset 8). Main thread only.

// Spoofed senders must not grow the lists for ever: past these the oldest peer, or the
// oldest queued packet, is dropped.
constexpr size_t kRelyMaxPeers = 1024;
constexpr size_t kRelyMaxPending = 4096;
constexpr int kRelyRingSize = 255;

// Sends size bytes as a type-1 packet: the payload bytes sent, -4 when no more than the
// header went, or the negative send result.
int64_t Rely_Send(int32_t socketId, const char* host, int port, const uint8_t* data, size_t size);
// What of a received datagram goes on to the data event: true with offset and length set, or
// false (an acknowledgement list, a duplicate, a damaged or malformed packet).
bool Rely_Receive(int32_t socketId, const uint8_t* data, size_t length, const char* address, int port,
                  size_t& offset, size_t& payload);
// The acknowledgement flush and the resends, from the network phase.
void Rely_Timers();
// Forgets every peer and queued packet (the runner's shutdown).
void Rely_Free();

// For tests: the peers and queued packets there are.
size_t Rely_PeerCount();
size_t Rely_PendingCount();
