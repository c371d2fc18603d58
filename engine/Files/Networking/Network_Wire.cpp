/*
 * Turns the bytes of stream reads into whole packets, however the stream was cut, and builds and
 * checks the messages that open a connection. A read goes into Feed of CNetPacketSplitter or, for
 * WebSocket, of CNetWsParser; either one puts what an earlier read left over in front, hands
 * finished units to the sink and stashes the unfinished tail. The pointers a sink gets are good
 * only during its call. No connection is read or written here: callers send the built bytes
 * themselves and decide what follows a fault.
 */
#include "Files/Networking/Network_Wire.h"

#include "Files/Base/Console.h"
#include "Files/Support/Support_Base64.h"
#include "Files/Support/Support_SHA1.h"
#include "Platform/Timing.h"
#include "os/Socket.h"

#include <cctype>
#include <cstring>
#include <string_view>

namespace {
// How the three known headers begin, for PacketAt to recognise one that has not come in whole;
// they have to agree with the words it compares once the header is complete.
constexpr uint8_t kNetWire_PacketStart[8] = {0xDE, 0xC0, 0xAD, 0xDE, 12, 0, 0, 0};
constexpr uint8_t kNetWire_DebugStart[8] = {0xDE, 0xC0, 0x11, 0xBE, 44, 0, 0, 0};
constexpr uint8_t kNetWire_AnswerStart[8] = {'Q', 'B', 'V', 'A', 1, 0, 0, 0};

uint64_t NetWire_BigEndian(const uint8_t* p, int bytes)
{
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | p[i];
    return v;
}

// Walks bytes already in place or, while a stash holds the start of a unit, the stash with the
// new bytes after it; what is left unparsed becomes the stash. walk(p, n) answers the bytes it
// used, or SIZE_MAX to stop (a fault or the end of the read: nothing is kept).
template <typename Walk>
bool NetWire_WithStash(std::vector<uint8_t>& stash, uint8_t* data, size_t n, Walk&& walk)
{
    std::vector<uint8_t> work;
    // Without a stash the caller's own buffer is walked, and CNetWsParser unmasks in it, so the
    // data given to its Feed may change despite the const.
    uint8_t* p = data;
    if (!stash.empty()) {
        // Taken out first: a sink may run code that reaches this stash again.
        work.swap(stash);
        work.insert(work.end(), data, data + n);
        p = work.data();
        n = work.size();
    }
    const size_t used = walk(p, n);
    if (used == SIZE_MAX) return false;
    // With 5 bytes stashed and 20 new ones the walk sees 25; if it uses 18, the last 7 become the
    // new stash.
    if (used < n) stash.assign(p + used, p + n);
    return true;
}

bool NetWire_NoCaseEqual(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(uint8_t(a[i])) != std::tolower(uint8_t(b[i]))) return false;
    return true;
}

bool NetWire_NoCaseContains(std::string_view text, std::string_view word)
{
    if (word.size() > text.size()) return false;
    for (size_t i = 0; i + word.size() <= text.size(); ++i)
        if (NetWire_NoCaseEqual(text.substr(i, word.size()), word)) return true;
    return false;
}

std::string_view NetWire_Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Calls line(name, value) for each header line after the first; a line without ':' is passed
// with an empty name. Lines end at '\r', '\n' or "\r\n".
template <typename Line>
void NetWire_HeaderLines(std::string_view text, Line&& line)
{
    size_t at = 0;
    bool first = true;
    while (at < text.size()) {
        size_t end = at;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
        const std::string_view row = text.substr(at, end - at);
        // In "A: b\r\nC" the row ends at 4 and the next one starts at 6. At the end of the text
        // the step goes past it, which ends the loop.
        at = end + (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n' ? 2 : 1);
        if (first) {
            first = false;
            continue;
        }
        // The first colon splits the row, so "Host: a:80" keeps "a:80" as its value. Rows without
        // one are skipped, among them the blank line that closes the header.
        const size_t colon = row.find(':');
        if (colon == std::string_view::npos) continue;
        line(NetWire_Trim(row.substr(0, colon)), NetWire_Trim(row.substr(colon + 1)));
    }
}
}  // namespace

void NetWire_Answer(uint8_t out[16])
{
    NetWire_Put32(out, kNetAnswerWord1);
    NetWire_Put32(out + 4, kNetAnswerWord2);
    NetWire_Put32(out + 8, kNetAnswerSize);
    NetWire_Put32(out + 12, 0);
}

void NetWire_Confirmation(uint8_t out[12])
{
    NetWire_Put32(out, kNetConfirmWord1);
    NetWire_Put32(out + 4, kNetConfirmWord2);
    NetWire_Put32(out + 8, kNetConfirmSize);
}

// Looks at the first three words, so the zero word NetWire_Answer puts last is not checked and
// more bytes may follow; NetWire_IsConfirmation wants the exact length.
bool NetWire_IsAnswer(const uint8_t* data, size_t n)
{
    return n >= 12 && NetWire_Get32(data) == kNetAnswerWord1 && NetWire_Get32(data + 4) == kNetAnswerWord2 &&
           NetWire_Get32(data + 8) == kNetAnswerSize;
}

bool NetWire_IsConfirmation(const uint8_t* data, size_t n)
{
    return n == kNetConfirmSize && NetWire_Get32(data) == kNetConfirmWord1 &&
           NetWire_Get32(data + 4) == kNetConfirmWord2 && NetWire_Get32(data + 8) == kNetConfirmSize;
}

void Network_HexDump(tagIConsole* console, const uint8_t* data, size_t length)
{
    if (!console) return;
    std::string row;
    for (size_t at = 0; at < length; at += 16) {
        const size_t n = length - at < 16 ? length - at : 16;
        char piece[16];
        std::snprintf(piece, sizeof piece, "%08x :: ", unsigned(at));
        row = piece;
        for (size_t i = 0; i < n; ++i) {
            std::snprintf(piece, sizeof piece, " %02x", data[at + i]);
            row += piece;
        }
        row += '\t';
        for (size_t i = 0; i < n; ++i) {
            const uint8_t c = data[at + i];
            row += ' ';
            row += std::isalnum(c) ? char(c) : '.';
        }
        row += '\n';
        console->Output("%s", row.c_str());
    }
}

// Tells how many of the n bytes form the unit at p: its length when it is all there, 0 to wait for
// more, or SIZE_MAX with the reason in why. Bytes that begin with no known header count as one
// unit together, so raw data reaches the sink as it was read.
size_t CNetPacketSplitter::PacketAt(const uint8_t* p, size_t n, std::string& why) const
{
    if (n >= kNetPacketHeaderSize) {
        const uint32_t magic = NetWire_Get32(p), header = NetWire_Get32(p + 4);
        if (magic == kNetPacketMagic && header == kNetPacketHeaderSize) {
            // Added in 64 bits: with a size word of 0xFFFFFFFF a 32-bit sum would wrap round and
            // slip under the limit.
            const uint64_t total = uint64_t(kNetPacketHeaderSize) + NetWire_Get32(p + 8);
            if (total > kNetMaxPacket) {
                why = "a packet of " + std::to_string(total) + " bytes is above the limit";
                return SIZE_MAX;
            }
            return n >= total ? size_t(total) : 0;
        }
        // The handshake's answer is a unit of its own: what a peer sends right behind it in the
        // same read is its first packet, not part of the answer.
        if (magic == kNetAnswerWord1 && header == kNetAnswerWord2 && NetWire_Get32(p + 8) == kNetAnswerSize)
            return n >= kNetAnswerSize ? size_t(kNetAnswerSize) : 0;
        if (magic == kNetDebugMagic && header == kNetDebugHeaderWord) {
            // Here the size word counts the header too, unlike above. The lower limit matters
            // because a total of 0 would be returned as the answer for waiting, and the stream
            // would stand still.
            const uint64_t total = NetWire_Get32(p + 8);
            if (total < kNetPacketHeaderSize || total > kNetMaxPacket) {
                why = "a debugger packet announces " + std::to_string(total) + " bytes";
                return SIZE_MAX;
            }
            return n >= total ? size_t(total) : 0;
        }
        return n;
    }
    // Kept on purpose: a header that TCP cut in two waits for its other part.
    const size_t known = n < 8 ? n : 8;
    // Compares what there is, up to 8 bytes: 3 bytes that match a start wait, and a longer piece
    // is judged by its first 8. Raw data that happens to begin like a header waits as well.
    if (std::memcmp(p, kNetWire_PacketStart, known) == 0 || std::memcmp(p, kNetWire_DebugStart, known) == 0 ||
        std::memcmp(p, kNetWire_AnswerStart, known) == 0)
        return 0;
    return n;
}

// False means a fault, with why set. A sink that answers false ends the read without one: Feed
// returns true, and the bytes behind that packet are dropped.
bool CNetPacketSplitter::Feed(const uint8_t* data, size_t n, INetPacketSink& sink, std::string& why)
{
    bool fault = false;
    const bool kept = NetWire_WithStash(m_stash, const_cast<uint8_t*>(data), n, [&](uint8_t* p, size_t left) {
        size_t at = 0;
        while (at < left) {
            const size_t length = PacketAt(p + at, left - at, why);
            if (length == SIZE_MAX) return fault = true, SIZE_MAX;
            if (length == 0) break;
            if (!sink.OnPacket(p + at, length)) return SIZE_MAX;
            at += length;
        }
        return at;
    });
    // The old stash was already taken out, so this removes what a nested Feed from inside the sink
    // may have left. The splitter therefore has to outlive the sink's calls.
    if (!kept) m_stash.clear();
    return !fault;
}

void CNetWsParser::Clear()
{
    m_stash.clear();
    m_fragments.clear();
}

// Takes one frame off the front of p and returns its length, 0 while it is incomplete, or SIZE_MAX
// for a fault with closeCode and why set. A close frame, or a sink that wants no more, goes
// through stop instead, so that Feed does not report it as a fault.
size_t CNetWsParser::Frame(uint8_t* p, size_t n, INetWsSink& sink, bool& stop, int& closeCode,
                           std::string& why)
{
    if (n < 2) return 0;
    const bool fin = (p[0] & 0x80) != 0;
    const int opcode = p[0] & 0x0F;
    if ((opcode >= 3 && opcode <= 7) || opcode > 10) {
        sink.OnUnknownOpcode(opcode, p[0], n);
        stop = true;
        return n;
    }
    const bool masked = (p[1] & 0x80) != 0;
    uint64_t length = p[1] & 0x7F;
    size_t header = 2;
    if (length == 126) header = 4;
    if (length == 127) header = 10;
    if (n < header) return 0;
    // If bytes 1 to 3 are FE 01 00, the frame is masked and its length is 256; the header is 4
    // bytes plus 4 of key, and the whole frame 264.
    if (header > 2) length = NetWire_BigEndian(p + 2, int(header - 2));
    const size_t keyAt = header;
    if (masked) header += 4;
    if (n < header) return 0;
    if (opcode >= 8 && (length > 125 || !fin)) {
        closeCode = 1002;
        why = "a control frame of " + std::to_string(length) + " bytes" + (fin ? "" : " in fragments");
        return SIZE_MAX;
    }
    // Tested before the wait for the payload, so an oversized frame does not pile up in the stash.
    if (length > kNetMaxPacket) {
        closeCode = 1009;
        why = "a frame of " + std::to_string(length) + " bytes is above the limit";
        return SIZE_MAX;
    }
    if (n - header < length) return 0;
    uint8_t* payload = p + header;
    // Runs only on a complete frame, which is then consumed. Unmasking a part and returning 0
    // would stash it and XOR it a second time.
    if (masked)
        for (uint64_t i = 0; i < length; ++i) payload[i] ^= p[keyAt + (i & 3)];
    const size_t total = header + size_t(length);
    switch (opcode) {
        case 8:
            // The first two bytes carry the status, 03 E8 for 1000; a shorter payload gives -1.
            sink.OnClose(length >= 2 ? int(NetWire_BigEndian(payload, 2)) : -1);
            stop = true;
            return total;
        case 9:
            sink.OnPing(payload, size_t(length));
            return total;
        case 10:
            return total;
        default:
            break;
    }
    if (fin && opcode != 0) {
        if (!sink.OnPacket(payload, size_t(length))) stop = true;
        return total;
    }
    // A new message discards the pieces of one that was never finished; opcode 0 adds to them.
    if (opcode != 0) m_fragments.clear();
    if (m_fragments.size() + length > kNetMaxPacket) {
        closeCode = 1009;
        why = "a message above the limit of " + std::to_string(kNetMaxPacket) + " bytes";
        return SIZE_MAX;
    }
    m_fragments.insert(m_fragments.end(), payload, payload + length);
    if (fin) {
        // Swapped out first, so frames parsed from inside the sink start with an empty list.
        std::vector<uint8_t> message;
        message.swap(m_fragments);
        if (!sink.OnPacket(message.data(), message.size())) stop = true;
    }
    return total;
}

bool CNetWsParser::Feed(const uint8_t* data, size_t n, INetWsSink& sink, int& closeCode, std::string& why)
{
    bool fault = false;
    const bool kept = NetWire_WithStash(m_stash, const_cast<uint8_t*>(data), n, [&](uint8_t* p, size_t left) {
        size_t at = 0;
        bool stop = false;
        while (at < left && !stop) {
            const size_t length = Frame(p + at, left - at, sink, stop, closeCode, why);
            if (length == SIZE_MAX) return fault = true, SIZE_MAX;
            if (length == 0) break;
            at += length;
        }
        return stop ? SIZE_MAX : at;
    });
    if (!kept) m_stash.clear();
    // After a plain stop the pieces of an unfinished message stay; Clear is what drops them then.
    if (fault) m_fragments.clear();
    return !fault;
}

std::vector<uint8_t> NetWs_Frame(int opcode, const uint8_t* prefix, size_t prefixLength,
                                 const uint8_t* payload, size_t length, bool masked)
{
    const uint64_t m = uint64_t(prefixLength) + length;
    std::vector<uint8_t> frame;
    frame.reserve(size_t(m) + 14);
    frame.push_back(uint8_t(0x80 | (opcode & 0x0F)));
    const uint8_t maskBit = masked ? 0x80 : 0;
    // 125 fits in the second byte, 126 goes out as the marker 126 with 00 7E, and 65536 as the
    // marker 127 with eight bytes.
    if (m <= 125) {
        frame.push_back(uint8_t(maskBit | m));
    } else if (m <= 65535) {
        frame.push_back(uint8_t(maskBit | 126));
        for (int i = 1; i >= 0; --i) frame.push_back(uint8_t(m >> (8 * i)));
    } else {
        frame.push_back(uint8_t(maskBit | 127));
        for (int i = 7; i >= 0; --i) frame.push_back(uint8_t(m >> (8 * i)));
    }
    uint8_t key[4] = {0, 0, 0, 0};
    if (masked) {
        if (!Socket_RandomBytes(key, sizeof key)) NetWire_Put32(key, uint32_t(Timing_NowMicroseconds()));
        frame.insert(frame.end(), key, key + 4);
    }
    // The mask counts from the first byte after the key, prefix included, just as Frame does when
    // it undoes it.
    const size_t start = frame.size();
    if (prefixLength) frame.insert(frame.end(), prefix, prefix + prefixLength);
    if (length) frame.insert(frame.end(), payload, payload + length);
    if (masked)
        for (size_t i = start; i < frame.size(); ++i) frame[i] ^= key[(i - start) & 3];
    return frame;
}

std::string NetWs_AcceptValue(const std::string& key)
{
    // The key goes in as the text that was sent, not decoded, followed by the GUID that WebSocket
    // fixes for this.
    const std::string text = key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
    SHA1Context context;
    SHA1_Reset(&context);
    SHA1_Input(&context, text.data(), text.size());
    SHA1_Result(&context);
    uint8_t digest[20];
    SHA1_DigestBytes(context, digest);
    return Base64_EncodeToString(digest, 20);
}

// Gives the offset just past the blank line, where bytes behind the header start, or 0 while the
// header is not complete.
size_t NetWs_HeaderEnd(const uint8_t* data, size_t n)
{
    for (size_t i = 0; i + 4 <= n; ++i)
        if (data[i] == '\r' && data[i + 1] == '\n' && data[i + 2] == '\r' && data[i + 3] == '\n')
            return i + 4;
    return 0;
}

bool NetWs_ParseUpgradeRequest(const uint8_t* data, size_t n, std::string& key, std::string& why)
{
    const std::string_view text(reinterpret_cast<const char*>(data), n);
    if (n < 4 || text.substr(0, 3) != "GET") return why = "first packet isn't a HTTP request", false;
    bool upgrade = false, connection = false, haveKey = false;
    // Emptied because the lambda takes a filled why as the sign to stop, so the first bad header
    // is the one reported.
    why.clear();
    NetWire_HeaderLines(text, [&](std::string_view name, std::string_view value) {
        if (!why.empty()) return;
        if (NetWire_NoCaseEqual(name, "Upgrade")) {
            // Nine characters are compared, so a value such as websocket/13 passes.
            if (!NetWire_NoCaseEqual(value.substr(0, 9), "websocket")) why = "'Upgrade' is not 'websocket'";
            upgrade = true;
        } else if (NetWire_NoCaseEqual(name, "Connection")) {
            if (!NetWire_NoCaseContains(value, "Upgrade")) why = "'Connection' does not contain 'Upgrade'";
            connection = true;
        } else if (NetWire_NoCaseEqual(name, "Sec-WebSocket-Key")) {
            key.assign(value);
            haveKey = true;
        }
    });
    if (!why.empty()) return false;
    if (!haveKey || key.empty()) return why = "'Sec-WebSocket-Key' was not sent", false;
    if (!connection) return why = "'Connection' was not sent", false;
    if (!upgrade) return why = "'Upgrade' was not sent", false;
    return true;
}

bool NetWs_CheckUpgradeReply(const uint8_t* data, size_t n, const std::string& key, std::string& why)
{
    const std::string_view text(reinterpret_cast<const char*>(data), n);
    if (n < 12 || text.substr(0, 12) != "HTTP/1.1 101") return why = "the reply is not 'HTTP/1.1 101'", false;
    std::string accept;
    bool found = false;
    NetWire_HeaderLines(text, [&](std::string_view name, std::string_view value) {
        // The first such header counts. Its value is compared with case further down, since Base64
        // tells the two apart.
        if (!found && NetWire_NoCaseEqual(name, "Sec-WebSocket-Accept")) {
            accept.assign(value);
            found = true;
        }
    });
    if (!found) return why = "'Sec-WebSocket-Accept' was not sent", false;
    if (accept != NetWs_AcceptValue(key)) return why = "'Sec-WebSocket-Accept' does not match the key", false;
    return true;
}

// key is an output: the caller keeps it for NetWs_CheckUpgradeReply, which works out the expected
// answer from it.
std::string NetWs_UpgradeRequest(const std::string& host, int port, std::string& key)
{
    uint8_t nonce[16];
    if (!Socket_RandomBytes(nonce, sizeof nonce)) {
        // No random source: the clock at least keeps two keys apart.
        for (int i = 0; i < 2; ++i) {
            const int64_t t = Timing_NowMicroseconds();
            for (int b = 0; b < 8; ++b) nonce[i * 8 + b] = uint8_t(uint64_t(t) >> (8 * b));
        }
    }
    key = Base64_EncodeToString(nonce, 16);
    return "GET / HTTP/1.1\r\nHost: " + host + ":" + std::to_string(port) +
           "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + key +
           "\r\nSec-WebSocket-Version: 13\r\n\r\n";
}
