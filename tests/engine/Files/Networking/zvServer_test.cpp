#include "Files/Networking/zvServer.h"

#include "Files/Networking/Network_Table.h"
#include "Files/Networking/Network_Wire.h"
#include "Files/Networking/zvSocket.h"
#include "Files/Run/Run_Async.h"
#include "harness/Harness_Call.h"
#include "os/Socket.h"
#include "support/Test_AsyncEvents.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
// A client connected to the server's port on the loopback address.
SocketHandle SocketServerTest_Connect(const zvServer* server)
{
    TSocketAddress to;
    if (!Socket_LocalName(server->m_listener->m_handle, to)) return kSocketNone;
    to.ip = 0x7F000001u;
    ESocketError error = ESocketError::None;
    const SocketHandle peer = Socket_Open(true, error);
    Socket_Connect(peer, to, error);
    return peer;
}
}  // namespace

TEST(SocketServer, ServesClientsWhoseDescriptorsAreAbove1024)
{
    Harness_Start();
    // Descriptors past the old select() limit: the wait works at any number.
    std::vector<SocketHandle> filler;
    for (int i = 0; i < 1100; ++i) {
        ESocketError error = ESocketError::None;
        filler.push_back(Socket_Open(false, error));
    }
    ASSERT_GT(filler.back(), 1024);
    CAsyncEventCatcher events({kAsyncNetworking});
    const int32_t id = Network_CreateServer(kNetKindTcp, 0, 4, true);
    ASSERT_GE(id, 0);
    zvServer* server = Network_Slot(id)->server;
    const SocketHandle peer = SocketServerTest_Connect(server);
    ASSERT_NE(peer, kSocketNone);
    ESocketError error = ESocketError::None;
    ASSERT_TRUE(events.PumpUntil([&] {
        Network_Poll();
        return events.Events().size() == 1;
    }));
    EXPECT_EQ(events.Events()[0].Get("type"), "1");
    zvSocket* accepted = server->m_master.sockets.back();
    EXPECT_GT(accepted->m_handle, 1024);
    uint8_t packet[15] = {0xDE, 0xC0, 0xAD, 0xDE, 12, 0, 0, 0, 3, 0, 0, 0, 'a', 'b', 'c'};
    Socket_SendAll(peer, packet, sizeof packet, 1000, error);
    ASSERT_TRUE(events.PumpUntil([&] {
        Network_Poll();
        return events.Events().size() == 2;
    }));
    EXPECT_EQ(events.Events()[1].Get("type"), "3");
    EXPECT_EQ(events.Events()[1].Get("size"), "3");
    Network_Shutdown();
    Socket_Close(peer);
    for (SocketHandle h : filler) Socket_Close(h);
}

TEST(SocketServer, AClientThatCannotTakeItsGreetingLeavesNoSlotBehind)
{
    Harness_Start();
    // The slots are counted below: none may be left from an earlier test.
    Network_Shutdown();
    const int32_t id = Network_CreateServer(kNetKindTcp, 0, 4, false);
    ASSERT_GE(id, 0);
    zvServer* server = Network_Slot(id)->server;
    // The first client resets its connection before the server accepts it, so the greeting fails.
    const SocketHandle reset = SocketServerTest_Connect(server);
    ASSERT_NE(reset, kSocketNone);
    ESocketError error = ESocketError::None;
    Socket_SetLinger(reset, true, 0, error);
    Socket_Close(reset);
    const SocketHandle peer = SocketServerTest_Connect(server);
    CAsyncEventCatcher events({kAsyncNetworking});
    ASSERT_TRUE(events.PumpUntil([&] {
        Network_Poll();
        return server->m_clientCount == 1;
    }));
    ASSERT_EQ(server->m_master.sockets.size(), 2u);
    // The second client takes the slot after the server's: the failed one left none in use.
    EXPECT_EQ(server->m_master.sockets.back()->m_id, id + 1);
    int32_t inUse = 0;
    for (int32_t i = 0; i < 8; ++i) inUse += Network_Slot(i) != nullptr ? 1 : 0;
    EXPECT_EQ(inUse, 2);
    Network_Shutdown();
    Socket_Close(peer);
}
