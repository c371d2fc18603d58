/*
 * Checks the networking wire code on byte strings built by hand: packet splitting, WebSocket
 * frames in both directions, the HTTP upgrade on both sides, the handshake words, a checksum and
 * the hex dump. Helpers build packets and frames, a test feeds them to a splitter or parser in
 * pieces, and a recording sink keeps what comes out for comparison. Splitters and parsers hold
 * state between Feed calls, so each table row gets a new one together with a new sink.
 */
#include "Files/Networking/Network_Wire.h"

#include "Files/Base/Console.h"
#include "Files/Support/Support_Crc32.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <string>
#include <vector>

namespace {
using Bytes = std::string;

Bytes WireTest_Word(uint32_t v)
{
    Bytes b(4, '\0');
    NetWire_Put32(reinterpret_cast<uint8_t*>(b.data()), v);
    return b;
}

// Three words of header, then the payload. The second word is the header's own size, 12, and the
// third counts the payload alone, so "hello" gives 12 + 5 = 17 bytes.
Bytes WireTest_Packet(const Bytes& payload)
{
    return WireTest_Word(kNetPacketMagic) + WireTest_Word(12) + WireTest_Word(uint32_t(payload.size())) +
           payload;
}

const uint8_t* WireTest_Data(const Bytes& b)
{
    return reinterpret_cast<const uint8_t*>(b.data());
}

// Records what a splitter or parser hands over, in order of arrival. OnPacket answers true each
// time, so the sink itself never ends a read. An unknown of -1 means that no such opcode was
// reported.
struct TWireTest_Sink : INetWsSink
{
    std::vector<Bytes> got;
    std::vector<Bytes> pings;
    std::vector<int> closes;
    int unknown = -1;
    bool OnPacket(const uint8_t* data, size_t length) override
    {
        got.emplace_back(reinterpret_cast<const char*>(data), length);
        return true;
    }
    void OnPing(const uint8_t* data, size_t length) override
    {
        pings.emplace_back(reinterpret_cast<const char*>(data), length);
    }
    void OnClose(int code) override { closes.push_back(code); }
    void OnUnknownOpcode(int opcode, int, size_t) override { unknown = opcode; }
};

// One row of the splitter test: the chunks go in one by one and exactly these packets must come
// out. fault says that some Feed must fail, stashed how many bytes must still wait at the end.
struct TWireTest_Split
{
    const char* name;
    std::vector<Bytes> chunks;
    std::vector<Bytes> packets;
    bool fault = false;
    size_t stashed = 0;
};

// A frame as a peer writes it; mask 0 leaves it unmasked.
Bytes WireTest_Frame(int first, const Bytes& payload, uint32_t mask = 0, int64_t length = -1)
{
    // A length of its own lets the header announce more bytes than follow, which the tests of
    // oversized frames need; -1 takes the payload's size.
    const uint64_t n = length < 0 ? payload.size() : uint64_t(length);
    Bytes f(1, char(first));
    const char bit = mask ? char(0x80) : 0;
    // The low 7 bits of the second byte hold a length up to 125. 126 and 127 there announce 2 or 8
    // length bytes, high byte first: 300 is 0x012C and becomes 126, 0x01, 0x2C.
    if (n < 126) {
        f += char(bit | char(n));
    } else if (n < 65536) {
        f += char(bit | 126);
        f += char(n >> 8);
        f += char(n);
    } else {
        f += char(bit | 127);
        for (int i = 7; i >= 0; --i) f += char(n >> (8 * i));
    }
    if (!mask) return f + payload;
    const Bytes key = WireTest_Word(mask);
    f += key;
    for (size_t i = 0; i < payload.size(); ++i) f += char(payload[i] ^ key[i & 3]);
    return f;
}
}  // namespace

TEST(NetPacketSplitter, CutsStreamsIntoPackets)
{
    const Bytes one = WireTest_Packet("hello");
    // The third word of a debugger packet counts the whole packet, header included: 12 bytes of
    // header and one more word make 16. In a normal packet the same word counts only the payload.
    const Bytes debug =
        WireTest_Word(kNetDebugMagic) + WireTest_Word(44) + WireTest_Word(16) + WireTest_Word(9);
    uint8_t answerBytes[kNetAnswerSize];
    NetWire_Answer(answerBytes);
    const Bytes answer(reinterpret_cast<const char*>(answerBytes), sizeof answerBytes);
    // The cut at 14 falls two bytes into the payload, the one at 5 inside the second header word.
    // The fault rows sit at the edges of the length checks: 0xFFFFFFF4 + 12 wraps to 0 in 32 bits,
    // kNetMaxPacket - 11 + 12 is one byte over the limit, and a debugger total of 11 is shorter
    // than its own header.
    const TWireTest_Split cases[] = {
        {"three in one read",
         {WireTest_Packet("a") + WireTest_Packet("bc") + WireTest_Packet("")},
         {WireTest_Packet("a"), WireTest_Packet("bc"), WireTest_Packet("")}},
        {"the payload in two reads", {one.substr(0, 14), one.substr(14)}, {one}},
        {"the header cut in two waits for its rest", {one.substr(0, 5), one.substr(5)}, {one}},
        {"the start of a header waits", {one.substr(0, 2)}, {}, false, 2},
        {"a debugger packet of its total", {debug + "rest"}, {debug, "rest"}},
        {"the handshake's answer and what follows it in the same read",
         {answer + debug + one},
         {answer, debug, one}},
        {"an answer cut in two waits for its rest",
         {answer.substr(0, 6), answer.substr(6) + one},
         {answer, one}},
        {"bytes that begin no header are one packet", {"plain text"}, {"plain text"}},
        {"a header of another size is raw bytes",
         {WireTest_Word(kNetPacketMagic) + WireTest_Word(13) + "xyzw"},
         {WireTest_Word(kNetPacketMagic) + WireTest_Word(13) + "xyzw"}},
        {"a wrapped length drops the stream",
         {WireTest_Word(kNetPacketMagic) + WireTest_Word(12) + WireTest_Word(0xFFFFFFF4u) + "x"},
         {},
         true},
        {"a debugger total of 0",
         {WireTest_Word(kNetDebugMagic) + WireTest_Word(44) + WireTest_Word(0)},
         {},
         true},
        {"a debugger total inside its header",
         {WireTest_Word(kNetDebugMagic) + WireTest_Word(44) + WireTest_Word(11)},
         {},
         true},
        {"a packet over 16 MiB",
         {WireTest_Word(kNetPacketMagic) + WireTest_Word(12) + WireTest_Word(uint32_t(kNetMaxPacket - 11))},
         {},
         true},
        {"packets before a fault are delivered",
         {WireTest_Packet("ok") + WireTest_Word(kNetDebugMagic) + WireTest_Word(44) + WireTest_Word(3)},
         {WireTest_Packet("ok")},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CNetPacketSplitter splitter;
        TWireTest_Sink sink;
        bool ok = true;
        std::string why;
        // Feed stands left of the &&, so later chunks are still fed after a failure, and one
        // failure is enough to leave ok false.
        for (const Bytes& chunk : c.chunks)
            ok = splitter.Feed(WireTest_Data(chunk), chunk.size(), sink, why) && ok;
        EXPECT_EQ(ok, !c.fault) << why;
        EXPECT_EQ(sink.got, c.packets);
        // The fault rows leave stashed at 0: a dropped stream must not keep bytes.
        EXPECT_EQ(splitter.Stashed(), c.stashed);
    }
}

TEST(NetPacketSplitter, AStreamFedByteByByteGivesEachPacketOnce)
{
    // 17, 312 and 12 bytes: 341 calls of Feed must give three packets, the last one without a
    // payload.
    const Bytes stream =
        WireTest_Packet("first") + WireTest_Packet(std::string(300, 'z')) + WireTest_Packet("");
    CNetPacketSplitter splitter;
    TWireTest_Sink sink;
    std::string why;
    for (char c : stream) ASSERT_TRUE(splitter.Feed(reinterpret_cast<const uint8_t*>(&c), 1, sink, why));
    ASSERT_EQ(sink.got.size(), 3u);
    EXPECT_EQ(sink.got[1], WireTest_Packet(std::string(300, 'z')));
    EXPECT_EQ(splitter.Stashed(), 0u);
}

TEST(NetWsParser, UnwrapsFramesIntoMessages)
{
    TWireTest_Sink sink;
    CNetWsParser parser;
    int code = 0;
    std::string why;
    const Bytes big(70000, 'b');
    const Bytes frames = WireTest_Frame(0x82, "plain") + WireTest_Frame(0x82, "masked", 0x11223344) +
                         WireTest_Frame(0x81, "text frame") + WireTest_Frame(0x82, Bytes(300, 'm')) +
                         WireTest_Frame(0x82, big, 0xA5A5A5A5) +
                         // two fragments with a ping between them, and a pong that is ignored
                         WireTest_Frame(0x02, "frag", 0x01020304) + WireTest_Frame(0x89, "p?") +
                         WireTest_Frame(0x8A, "ignored") + WireTest_Frame(0x80, "ments");
    // Fed in pieces of 7 bytes: every frame waits in the stash until it is whole.
    for (size_t at = 0; at < frames.size(); at += 7) {
        const Bytes piece = frames.substr(at, 7);
        ASSERT_TRUE(parser.Feed(WireTest_Data(piece), piece.size(), sink, code, why)) << why;
    }
    // Nine frames give six messages. 0x02 opens a message without the final bit 0x80, and 0x80 is
    // a continuation that ends it, so "frag" and "ments" are joined although a ping came between
    // them.
    const std::vector<Bytes> want = {"plain", "masked", "text frame", Bytes(300, 'm'), big, "fragments"};
    EXPECT_EQ(sink.got, want);
    EXPECT_EQ(sink.pings, std::vector<Bytes>{"p?"});
    EXPECT_EQ(parser.Stashed(), 0u);
    EXPECT_EQ(parser.Assembled(), 0u);
}

TEST(NetWsParser, CloseAndUnknownOpcodesEndTheRead)
{
    struct Case
    {
        const char* name;
        Bytes frames;
        int close;
        int unknown;
    };
    // The status is two bytes, high byte first: 0x03E8 is 1000. A close frame without one is
    // reported as -1, and a close of 0 in this table means that OnClose must not be called. The
    // frame "after" must not arrive, because the rest of the read is dropped.
    const Case cases[] = {
        {"close with a status", WireTest_Frame(0x88, "\x03\xe8") + WireTest_Frame(0x82, "after"), 1000, -1},
        {"close without one", WireTest_Frame(0x88, "") + WireTest_Frame(0x82, "after"), -1, -1},
        {"opcode 3", WireTest_Frame(0x83, "x") + WireTest_Frame(0x82, "after"), 0, 3},
        {"opcode 11", WireTest_Frame(0x8B, "x"), 0, 11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TWireTest_Sink sink;
        CNetWsParser parser;
        int code = 0;
        std::string why;
        EXPECT_TRUE(parser.Feed(WireTest_Data(c.frames), c.frames.size(), sink, code, why));
        EXPECT_TRUE(sink.got.empty());
        EXPECT_EQ(sink.closes, c.close ? std::vector<int>{c.close} : std::vector<int>{});
        EXPECT_EQ(sink.unknown, c.unknown);
        EXPECT_EQ(parser.Stashed(), 0u);
    }
}

TEST(NetWsParser, ProtocolFaultsNameTheirCloseCode)
{
    struct Case
    {
        const char* name;
        std::vector<Bytes> frames;
        int code;
    };
    const Bytes mib(1 << 20, 'f');
    // Seventeen fragments of 1 MiB, none with the final bit. Sixteen of them just fill the 16 MiB
    // limit and the last passes it, though no single frame is too large.
    std::vector<Bytes> endless = {WireTest_Frame(0x02, mib)};
    for (int i = 0; i < 16; ++i) endless.push_back(WireTest_Frame(0x00, mib));
    // Control frames may carry 125 bytes at most and can't be split, hence 1002 for a ping of 126
    // bytes and for 0x09, which lacks the final bit. The two oversized frames consist of a header
    // only, so 1009 has to come from the announced length.
    const Case cases[] = {
        {"a ping of 126 bytes", {WireTest_Frame(0x89, Bytes(126, 'p'))}, 1002},
        {"a ping in fragments", {WireTest_Frame(0x09, "p")}, 1002},
        {"a frame announcing 2^62 bytes",
         {WireTest_Frame(0x82, "", 0, int64_t(1) << 62).substr(0, 10)},
         1009},
        {"a frame of 16 MiB and one byte", {WireTest_Frame(0x82, "", 0, int64_t(kNetMaxPacket) + 1)}, 1009},
        {"fragments past 16 MiB", endless, 1009},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TWireTest_Sink sink;
        CNetWsParser parser;
        int code = 0;
        std::string why;
        bool ok = true;
        // Here ok comes first, so nothing is fed after the failure and code keeps the value the
        // failing call gave it.
        for (const Bytes& f : c.frames) ok = ok && parser.Feed(WireTest_Data(f), f.size(), sink, code, why);
        EXPECT_FALSE(ok);
        EXPECT_EQ(code, c.code) << why;
        EXPECT_TRUE(sink.got.empty());
        EXPECT_EQ(parser.Stashed(), 0u);
        EXPECT_EQ(parser.Assembled(), 0u);
    }
}

TEST(NetWsFrame, TakesTheShortestLengthFormAndMasksFromAClient)
{
    struct Case
    {
        size_t length;
        Bytes head;
    };
    // Heads with zero bytes are given their size, since a plain literal would end at the first
    // zero. 126 is the first length that needs two length bytes, 65536 the first that needs eight.
    const Case cases[] = {{125, "\x82\x7d"},
                          {126, Bytes("\x82\x7e\x00\x7e", 4)},
                          {65535, Bytes("\x82\x7e\xff\xff", 4)},
                          {65536, Bytes("\x82\x7f\x00\x00\x00\x00\x00\x01\x00\x00", 10)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        const Bytes payload(c.length, 'q');
        const std::vector<uint8_t> f =
            NetWs_Frame(2, nullptr, 0, WireTest_Data(payload), payload.size(), false);
        EXPECT_EQ(Bytes(f.begin(), f.begin() + long(c.head.size())), c.head);
        EXPECT_EQ(f.size(), c.head.size() + c.length);
    }
    // A client's frame: the mask bit, a key, and the header and payload masked with it.
    const Bytes header = WireTest_Packet("").substr(0, 12);
    // The 12 header bytes and 3 payload bytes go in as two buffers and come out as one frame
    // payload of 15. The temporary Bytes lives until the call is over, so its pointer holds that
    // long.
    const std::vector<uint8_t> f =
        NetWs_Frame(2, WireTest_Data(header), 12, WireTest_Data(Bytes("abc")), 3, true);
    ASSERT_EQ(f.size(), 2u + 4 + 15);
    EXPECT_EQ(f[0], 0x82);
    EXPECT_EQ(f[1], 0x80 | 15);
    Bytes clear;
    // The key lies at f[2] to f[5] and the masked bytes begin at f[6]; the same XOR again undoes
    // the mask.
    for (size_t i = 0; i < 15; ++i) clear += char(f[6 + i] ^ f[2 + (i & 3)]);
    EXPECT_EQ(clear.substr(0, 8), header.substr(0, 8));
    EXPECT_EQ(clear.substr(12), "abc");
}

TEST(NetWsUpgrade, ReadsRequestsWithoutRegardToCase)
{
    // A fixed pair pins the computation down. The client test below builds its reply with the same
    // function and would agree even with a wrong result.
    EXPECT_EQ(NetWs_AcceptValue("dGhlIHNhbXBsZSBub25jZQ=="), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
    struct Case
    {
        const char* name;
        const char* request;
        const char* why;  // null: accepted with the key
    };
    // The second row has blanks after its key and must still give exactly "k1". The POST row has
    // no headers at all, so the request line has to be judged before the missing headers.
    const Case cases[] = {
        {"as a browser writes it",
         "GET /chat HTTP/1.1\r\nHost: h\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: "
         "k1\r\n\r\n",
         nullptr},
        {"lower case, no blank, a list",
         "GET / HTTP/1.1\r\nupgrade:WebSocket\r\nconnection: keep-alive, upgrade\r\nsec-websocket-key:k1  "
         "\r\n\r\n",
         nullptr},
        {"not GET", "POST / HTTP/1.1\r\n\r\n", "first packet isn't a HTTP request"},
        {"another upgrade",
         "GET / HTTP/1.1\r\nUpgrade: h2c\r\nConnection: Upgrade\r\nSec-WebSocket-Key: k\r\n\r\n",
         "'Upgrade' is not 'websocket'"},
        {"a connection that keeps alive only",
         "GET / HTTP/1.1\r\nUpgrade: websocket\r\nConnection: close\r\nSec-WebSocket-Key: k\r\n\r\n",
         "'Connection' does not contain 'Upgrade'"},
        {"no key", "GET / HTTP/1.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n\r\n",
         "'Sec-WebSocket-Key' was not sent"},
        {"no connection", "GET / HTTP/1.1\r\nUpgrade: websocket\r\nSec-WebSocket-Key: k\r\n\r\n",
         "'Connection' was not sent"},
        {"no upgrade", "GET / HTTP/1.1\r\nConnection: Upgrade\r\nSec-WebSocket-Key: k\r\n\r\n",
         "'Upgrade' was not sent"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes text = c.request;
        ASSERT_EQ(NetWs_HeaderEnd(WireTest_Data(text), text.size()), text.size());
        std::string key, why;
        const bool ok = NetWs_ParseUpgradeRequest(WireTest_Data(text), text.size(), key, why);
        EXPECT_EQ(ok, c.why == nullptr);
        if (c.why)
            EXPECT_EQ(why, c.why);
        else
            EXPECT_EQ(key, "k1");
    }
}

TEST(NetWsUpgrade, TheClientSendsHostAndAFreshKeyAndChecksTheAcceptValue)
{
    std::string key1, key2;
    const std::string request = NetWs_UpgradeRequest("example.test", 8080, key1);
    NetWs_UpgradeRequest("example.test", 8080, key2);
    EXPECT_NE(request.find("\r\nHost: example.test:8080\r\n"), std::string::npos) << request;
    EXPECT_EQ(key1.size(), 24u);
    EXPECT_NE(key1, key2);
    const std::string good =
        "HTTP/1.1 101 Switching Protocols\r\nsec-websocket-accept: " + NetWs_AcceptValue(key1) + "\r\n\r\n";
    std::string why;
    EXPECT_TRUE(NetWs_CheckUpgradeReply(WireTest_Data(good), good.size(), key1, why)) << why;
    // The same reply fails with another key, so the accept value is tied to the request it
    // answers.
    EXPECT_FALSE(NetWs_CheckUpgradeReply(WireTest_Data(good), good.size(), key2, why));
    EXPECT_EQ(why, "'Sec-WebSocket-Accept' does not match the key");
    const std::string refused = "HTTP/1.1 400 Bad Request\r\n\r\n";
    EXPECT_FALSE(NetWs_CheckUpgradeReply(WireTest_Data(refused), refused.size(), key1, why));
    const std::string bare = "HTTP/1.1 101 Switching Protocols\r\n\r\n";
    EXPECT_FALSE(NetWs_CheckUpgradeReply(WireTest_Data(bare), bare.size(), key1, why));
    EXPECT_EQ(why, "'Sec-WebSocket-Accept' was not sent");
}

TEST(NetWire, HandshakeWordsAndTheHexDump)
{
    uint8_t answer[16], confirmation[12];
    NetWire_Answer(answer);
    NetWire_Confirmation(confirmation);
    // The words are little-endian, and the third one is the message's own size: 0x10 for the 16
    // bytes of the answer, 0x0C for the 12 of the confirmation.
    EXPECT_EQ(Bytes(reinterpret_cast<char*>(answer), 16), Bytes("QBVA\x01\0\0\0\x10\0\0\0\0\0\0\0", 16));
    EXPECT_EQ(Bytes(reinterpret_cast<char*>(confirmation), 12), Bytes("QBVC\x01\0\0\0\x0c\0\0\0", 12));
    EXPECT_TRUE(NetWire_IsAnswer(answer, 12));  // the fourth word is not looked at
    answer[4] = 2;
    EXPECT_FALSE(NetWire_IsAnswer(answer, 16));
    EXPECT_FALSE(NetWire_IsConfirmation(confirmation, 11));
    CRC32_BuildTable();
    // The usual CRC-32 of "abc" is 0x352441C2. The value expected here is its bitwise complement,
    // so Support_Crc32 leaves out the final inversion.
    EXPECT_EQ(Support_Crc32("abc", 3), 0xCADBBE3Du);

    struct TWireTest_Console : tagIConsole
    {
        std::string text;
        void Output(const char* format, ...) override
        {
            char line[512];
            va_list a;
            va_start(a, format);
            std::vsnprintf(line, sizeof line, format, a);
            va_end(a);
            text += line;
        }
    } console;
    // 19 bytes: one full row of 16 and a rest of 3. In the text column the colon, the dash, the
    // exclamation mark and 0x01 each show as a dot.
    const Bytes data = "QB:Vantor-Connect!\x01";
    Network_HexDump(&console, WireTest_Data(data), data.size());
    EXPECT_EQ(
        console.text,
        "00000000 ::  51 42 3a 56 61 6e 74 6f 72 2d 43 6f 6e 6e 65 63\t Q B . V a n t o r . C o n n e c\n"
        "00000010 ::  74 21 01\t t . .\n");
}
