#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class tagIConsole;

// The engine's wire formats (docs/networking.md): the 12-byte packet header, the connect
// handshake's four messages, the debugger's packet header that the splitter also knows, and
// the WebSocket frames and upgrade texts. Every parser here works on bytes from a peer:
// lengths are checked in 64 bits against kNetMaxPacket before anything is kept or copied.

constexpr uint32_t kNetPacketMagic = 0xDEADC0DEu;
constexpr uint32_t kNetPacketHeaderSize = 12;
constexpr uint32_t kNetDebugMagic = 0xBE11C0DEu;  // the remote debugger's packets
constexpr uint32_t kNetDebugHeaderWord = 44;
// The largest packet (header included), WebSocket frame payload or assembled message a peer
// may send; anything larger drops the connection.
constexpr uint64_t kNetMaxPacket = 16u * 1024 * 1024;

// The connect handshake: the server's greeting (its NUL included) or refusal, the client's
// answer {word 1, word 2, 16, 0} and the server's confirmation {word 1, word 2, 12}. Tools
// outside the engine speak these values: they never change.
constexpr char kNetGreeting[] = "QB:Vantor-Connect";
constexpr uint32_t kNetGreetingSize = 18;
constexpr char kNetRefusal[] = "QB:BYE";
constexpr uint32_t kNetRefusalSize = 6;
constexpr uint32_t kNetAnswerWord1 = 0x41564251u;  // "QBVA"
constexpr uint32_t kNetAnswerWord2 = 1;
constexpr uint32_t kNetAnswerSize = 16;
constexpr uint32_t kNetConfirmWord1 = 0x43564251u;  // "QBVC"
constexpr uint32_t kNetConfirmWord2 = 1;
constexpr uint32_t kNetConfirmSize = 12;

inline uint32_t NetWire_Get32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline void NetWire_Put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
// The 16-byte answer and the 12-byte confirmation.
void NetWire_Answer(uint8_t out[16]);
void NetWire_Confirmation(uint8_t out[12]);
// Whether the bytes (at least 12) hold the answer's three checked words (the fourth is not
// looked at), or exactly the confirmation.
bool NetWire_IsAnswer(const uint8_t* data, size_t n);
bool NetWire_IsConfirmation(const uint8_t* data, size_t n);

// Rows of 16 bytes: "%08x :: ", " %02x" per byte, a tab, " %c" per byte ('.' for a byte that
// is neither a letter nor a digit), "\n".
void Network_HexDump(tagIConsole* console, const uint8_t* data, size_t length);

// Receives what a parser finds; returning false stops the walk (the socket went away).
class INetPacketSink
{
public:
    virtual ~INetPacketSink() = default;
    virtual bool OnPacket(const uint8_t* data, size_t length) = 0;
};

// Cuts a byte stream into engine packets: a packet header with its payload, a debugger packet
// of its announced total, the handshake's 16-byte answer, or, for bytes that begin none of
// them, the whole rest. An incomplete packet (or fewer than 12 bytes that could still begin a
// header) waits in the stash for the next bytes. A length below the header or above
// kNetMaxPacket is a fault: the connection must be dropped, and nothing of the stream is kept.
class CNetPacketSplitter
{
public:
    // False on a fault (why names it); the packets before it have been handed on.
    bool Feed(const uint8_t* data, size_t n, INetPacketSink& sink, std::string& why);
    size_t Stashed() const { return m_stash.size(); }
    void Clear() { m_stash.clear(); }

private:
    // The packet length at the start of the bytes: 0 for "wait for more", SIZE_MAX on a fault.
    size_t PacketAt(const uint8_t* p, size_t n, std::string& why) const;
    std::vector<uint8_t> m_stash;
};

// What the WebSocket parser hands on, besides whole messages.
class INetWsSink : public INetPacketSink
{
public:
    // A ping's payload, to be answered with a pong carrying it.
    virtual void OnPing(const uint8_t* data, size_t length) = 0;
    // A close frame: its status code, or -1 when it carried none.
    virtual void OnClose(int code) = 0;
    // An opcode the protocol does not define: the read ends there.
    virtual void OnUnknownOpcode(int opcode, int firstByte, size_t bytesLeft) = 0;
};

// Turns received WebSocket frames into whole messages (OnPacket), unmasking masked payloads
// and assembling fragments; text frames count as binary ones. Frames that are not complete
// wait in the frame stash.
class CNetWsParser
{
public:
    // False on a protocol fault: closeCode is what the close frame must carry (1002 for a bad
    // control frame, 1009 for a frame or message above kNetMaxPacket) and why names it.
    bool Feed(const uint8_t* data, size_t n, INetWsSink& sink, int& closeCode, std::string& why);
    void Clear();
    size_t Stashed() const { return m_stash.size(); }
    size_t Assembled() const { return m_fragments.size(); }

private:
    // One frame at p: its length when whole (0 when more bytes are needed), or SIZE_MAX on a
    // fault. stop is set when the walk ends after it.
    size_t Frame(uint8_t* p, size_t n, INetWsSink& sink, bool& stop, int& closeCode, std::string& why);
    std::vector<uint8_t> m_stash;
    std::vector<uint8_t> m_fragments;
};

// One frame as the engine writes it: FIN with the opcode (2 binary, 10 pong, 8 close), the
// shortest length form, and, from a client, a mask key (from the system's random source) with
// the payload masked. prefix (12 bytes or none) goes first in the payload.
std::vector<uint8_t> NetWs_Frame(int opcode, const uint8_t* prefix, size_t prefixLength,
                                 const uint8_t* payload, size_t length, bool masked);

// The Sec-WebSocket-Accept value of a key.
std::string NetWs_AcceptValue(const std::string& key);
// The end of an HTTP header ("\r\n\r\n" included) within the bytes, or 0 when not there yet.
size_t NetWs_HeaderEnd(const uint8_t* data, size_t n);
// The largest upgrade request or reply header accepted.
constexpr size_t kNetWsMaxHeader = 8192;
// Reads an upgrade request (the header up to its blank line): header names are matched
// without regard to case and values trimmed. False with why (the runner's texts) when the
// request cannot be accepted; else key holds Sec-WebSocket-Key.
bool NetWs_ParseUpgradeRequest(const uint8_t* data, size_t n, std::string& key, std::string& why);
// Checks an upgrade reply's header: "HTTP/1.1 101" and the accept value of our key.
bool NetWs_CheckUpgradeReply(const uint8_t* data, size_t n, const std::string& key, std::string& why);
// The client's request to host:port with a new random key (kept in key).
std::string NetWs_UpgradeRequest(const std::string& host, int port, std::string& key);
