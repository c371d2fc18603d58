/*
 * Drives the reliable layer over UDP through real sockets on the loopback address. For the
 * receiving side, packets built by hand go straight into Rely_Receive, and any acknowledgement is
 * read from a second socket that plays the peer. For the sending side, Rely_Send queues and
 * transmits, and Rely_Timers resends once the test has moved the clock on.
 */
#include "Files/Networking/Network_Rely.h"

#include "Files/Networking/Network_Table.h"
#include "Files/Networking/Network_Wire.h"
#include "Files/Networking/zvSocket.h"
#include "Files/Support/Support_Crc32.h"
#include "harness/Harness_Call.h"
#include "os/Socket.h"
#include "support/Support_Runner.h"
#include "support/Test_AsyncEvents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
class RelyLayer : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Once for the whole suite and before any test, since Packet and the tests compute
        // checksums.
        Harness_Start();
        CRC32_BuildTable();
    }
    void TearDown() override { Network_Shutdown(); }

    // A UDP socket of the table on a port the system chose: its id and port.
    static int32_t Socket(int& port)
    {
        const int32_t id = Network_CreateSocketExt(kNetKindUdp, 0);
        TSocketAddress local;
        EXPECT_TRUE(Socket_LocalName(Handle(id), local));
        port = local.port;
        return id;
    }
    static SocketHandle Handle(int32_t id) { return Network_Slot(id)->socket->m_handle; }
    // The next datagram waiting on the socket, or empty.
    static std::vector<uint8_t> Next(int32_t id)
    {
        // Larger than any UDP datagram, so none is cut short and the sizes compared in the tests
        // are the real ones.
        std::vector<uint8_t> data(70000);
        TSocketAddress from;
        ESocketError error = ESocketError::None;
        const int64_t n = Socket_ReceiveFrom(Handle(id), data.data(), data.size(), from, error);
        data.resize(n > 0 ? size_t(n) : 0);
        return data;
    }
    static std::vector<uint8_t> Packet(uint32_t type, uint32_t seq, const std::string& payload)
    {
        // The header takes 12 bytes: checksum at 0, type at 4, sequence number at 8. The payload
        // follows.
        std::vector<uint8_t> p(12 + payload.size());
        NetWire_Put32(p.data() + 4, type);
        NetWire_Put32(p.data() + 8, seq);
        std::copy(payload.begin(), payload.end(), p.begin() + 12);
        // Written last, because it covers everything after itself: type, sequence number and
        // payload.
        NetWire_Put32(p.data(), Support_Crc32(p.data() + 4, int32_t(p.size() - 4)));
        return p;
    }
    static bool Receive(int32_t id, const std::vector<uint8_t>& p, int port)
    {
        // The payload's place in the packet is dropped here; the tests look only at whether the
        // packet was accepted.
        size_t offset = 0, length = 0;
        return Rely_Receive(id, p.data(), p.size(), "127.0.0.1", port, offset, length);
    }
};
}  // namespace

TEST_F(RelyLayer, AcknowledgesAtOnceWhen254ArePending)
{
    // The clock is not advanced in this test, so it is the count of packets that brings the list
    // out, not elapsed time.
    CTestPinnedClock clock;
    int receiverPort = 0, peerPort = 0;
    const int32_t receiver = Socket(receiverPort), peer = Socket(peerPort);
    for (uint32_t i = 1; i <= 254; ++i) {
        ASSERT_TRUE(Receive(receiver, Packet(1, 1000 + i, "x"), peerPort));
        if (i == 253) EXPECT_TRUE(Next(peer).empty()) << "no list before the 254th";
    }
    const std::vector<uint8_t> list = Next(peer);
    // One datagram carries all 254 numbers, 4 bytes each after the header: 12 + 1016 = 1028 bytes.
    // They stand in order of arrival, 1001 to 1254.
    ASSERT_EQ(list.size(), 12u + 254 * 4);
    EXPECT_EQ(NetWire_Get32(list.data() + 4), 2u);
    EXPECT_EQ(NetWire_Get32(list.data()), Support_Crc32(list.data() + 4, int32_t(list.size() - 4)));
    for (uint32_t i = 0; i < 254; ++i) EXPECT_EQ(NetWire_Get32(list.data() + 12 + 4 * i), 1001 + i);
}

TEST_F(RelyLayer, TheRingStartsZeroFilled)
{
    int receiverPort = 0;
    const int32_t receiver = Socket(receiverPort);
    CConsoleCapture console;
    // The packet that makes the peer is recorded whatever its id; after it, 0 counts as seen.
    EXPECT_TRUE(Receive(receiver, Packet(1, 5, "first"), 40000));
    EXPECT_FALSE(Receive(receiver, Packet(1, 0, "zero"), 40000));
    EXPECT_NE(console.Text().find("Already received packet 0 from 127.0.0.1:40000\n"), std::string::npos);
    EXPECT_TRUE(Receive(receiver, Packet(1, 0, "zero"), 40001)) << "another sender";
    // Malformed packets never read past their end.
    CConsoleCapture more;
    // Shorter than the 12-byte header, so it has no complete type or sequence number to read.
    const std::vector<uint8_t> shortPacket = {1, 2, 3};
    EXPECT_FALSE(Receive(receiver, shortPacket, 40000));
    // Its checksum is correct, so the unknown type is the only reason to refuse it.
    std::vector<uint8_t> unknown = Packet(7, 1, "");
    EXPECT_FALSE(Receive(receiver, unknown, 40000));
    EXPECT_NE(more.Text().find("RELY: malformed packet from 127.0.0.1:40000 (unknown type).  discarding!\n"),
              std::string::npos)
        << more.Text();
}

TEST_F(RelyLayer, ThePeerListAndTheQueueAreCapped)
{
    int receiverPort = 0;
    const int32_t receiver = Socket(receiverPort);
    // The address is the same each time, but a sender is told apart by its port too, so each pass
    // brings a new peer, six more than the list may hold.
    for (int port = 1; port <= int(kRelyMaxPeers) + 6; ++port) Receive(receiver, Packet(1, 9, ""), port);
    EXPECT_EQ(Rely_PeerCount(), kRelyMaxPeers);
    const uint8_t byte = 0;
    for (size_t i = 0; i < kRelyMaxPending + 6; ++i) Rely_Send(receiver, "127.0.0.1", 9, &byte, 1);
    EXPECT_EQ(Rely_PendingCount(), kRelyMaxPending);
}

TEST_F(RelyLayer, ResendsEndWithTheirSocket)
{
    CTestPinnedClock clock;
    int senderPort = 0, peerPort = 0;
    const int32_t sender = Socket(senderPort), peer = Socket(peerPort);
    const uint8_t payload[3] = {'a', 'b', 'c'};
    // The result counts the payload alone; the datagram on the wire has 12 + 3 = 15 bytes.
    EXPECT_EQ(Rely_Send(sender, "127.0.0.1", peerPort, payload, 3), 3);
    const std::vector<uint8_t> first = Next(peer);
    ASSERT_EQ(first.size(), 15u);
    // At 2900000 the packet is not yet due; 200000 later, at 3100000 in total, it is. The resend
    // repeats the first datagram byte for byte, sequence number included.
    clock.Advance(2900000);
    Rely_Timers();
    EXPECT_TRUE(Next(peer).empty());
    clock.Advance(200000);
    Rely_Timers();
    EXPECT_EQ(Next(peer), first);
    Network_DestroySocket(sender);
    // Long enough for another resend to fall due, but with its socket gone the packet leaves the
    // queue unsent.
    clock.Advance(3100000);
    Rely_Timers();
    EXPECT_EQ(Rely_PendingCount(), 0u);
    EXPECT_TRUE(Next(peer).empty());
}
