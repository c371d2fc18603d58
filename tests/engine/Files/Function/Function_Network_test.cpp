/*
 * Checks the network built-ins: their places in the built-in table, their answers to bad ids and
 * arguments, and how a send is limited by its buffer. The calls go by name through the harness,
 * while an error recorder in the fixture collects the reported messages. Sockets and buffers are
 * shared by the process, so the fixture shuts the network down and frees the buffers after each
 * test. The tests use the local host and need no listener.
 */
#include "Files/Function/Function_Network.h"

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Code/Code_Function.h"
#include "Files/Networking/Network_Table.h"
#include "harness/Harness_Call.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {
class NetworkFamily : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { Harness_Start(); }
    void TearDown() override
    {
        Network_Shutdown();
        Buffer_FreeAll();
    }
    static double Real(const char* name, std::initializer_list<CValueHolder> args)
    {
        // Reads the number without checking the kind, so this suits built-ins that answer with a
        // real.
        return Test_CallBuiltin(name, args).Get()->m_real;
    }
    // Made anew for each test along with the fixture, so a test starts with no recorded messages.
    CErrorRecorder m_errors;
};

const std::vector<std::pair<const char*, int>> kNetworkFamilyList = {
    {"network_create_socket", 1},     {"network_create_socket_ext", 2}, {"network_create_server", 3},
    {"network_create_server_raw", 3}, {"network_connect", 3},           {"network_connect_raw", 3},
    {"network_send_packet", 3},       {"network_send_raw", 3},          {"network_send_broadcast", 4},
    {"network_send_udp", 5},          {"network_send_udp_raw", 5},      {"network_resolve", 1},
    {"network_destroy", 1},           {"network_set_timeout", 3},       {"network_set_config", 2},
};
}  // namespace

TEST_F(NetworkFamily, RegistersItsNamesInOrder)
{
    int32_t first = -1;
    ASSERT_TRUE(Code_Function_Find("network_create_socket", &first));
    for (size_t i = 0; i < kNetworkFamilyList.size(); ++i) {
        SCOPED_TRACE(kNetworkFamilyList[i].first);
        // The 15 entries must follow each other directly: "network_set_config", the last in the
        // list, is expected at first + 14.
        const BuiltinFunctionEntry& e = g_builtinTable[first + int32_t(i)];
        EXPECT_STREQ(e.m_name, kNetworkFamilyList[i].first);
        EXPECT_EQ(e.m_argCount, kNetworkFamilyList[i].second);
    }
}

TEST_F(NetworkFamily, BadIdsFailQuietlyAndConnectsReportThem)
{
    // The buffer is valid, so the failures that follow come from the socket ids. No socket has
    // been created in this test, so none of the ids used refers to one.
    const double buffer = Real("buffer_create", {Test_Real(16), Test_Real(0), Test_Real(1)});
    EXPECT_EQ(Real("network_send_packet", {Test_Real(5), Test_Real(buffer), Test_Real(4)}), -1);
    EXPECT_EQ(Real("network_send_raw", {Test_Real(-1), Test_Real(buffer), Test_Real(4)}), -1);
    EXPECT_EQ(Real("network_send_udp",
                   {Test_Real(1024), Test_Str("127.0.0.1"), Test_Real(9), Test_Real(buffer), Test_Real(4)}),
              -1);
    EXPECT_EQ(Real("network_set_timeout", {Test_Real(3), Test_Real(10), Test_Real(10)}), 0);
    Test_CallBuiltin("network_destroy", {Test_Real(77)});
    // Checked after all the calls above: sends answer -1 and the timeout answers 0, but none of
    // them, nor the destroy, may report an error.
    EXPECT_EQ(m_errors.Text(), "");
    Test_CallBuiltin("network_connect", {Test_Real(3), Test_Str("127.0.0.1"), Test_Real(9)});
    EXPECT_EQ(m_errors.Text(), "Illegal socket index");
    // Clears the recorder so that the next comparison sees just the message of its own call.
    m_errors.Clear();
    Test_CallBuiltin("network_create_socket", {Test_Real(2)});
    EXPECT_EQ(m_errors.Text(), "Error: Bluetooth not yet implemented");
    m_errors.Clear();
    EXPECT_EQ(Real("network_create_server", {Test_Real(0), Test_Real(0), Test_Real(0)}), -1);
    EXPECT_EQ(m_errors.Text(), "Maximum number of clients for server cannot be less than 1");
    CValueHolder local = Test_CallBuiltin("network_resolve", {Test_Str("localhost")});
    EXPECT_EQ(Test_Print(local.Get()), "127.0.0.1");
    // An address already in dotted form must come back unchanged.
    CValueHolder dotted = Test_CallBuiltin("network_resolve", {Test_Str("10.1.2.255")});
    EXPECT_EQ(Test_Print(dotted.Get()), "10.1.2.255");
}

TEST_F(NetworkFamily, ASendNeverReachesPastItsBuffer)
{
    const double socket = Real("network_create_socket", {Test_Real(1)});
    const double buffer = Real("buffer_create", {Test_Real(16), Test_Real(0), Test_Real(1)});
    // A datagram of the buffer's 16 bytes, whatever size was asked (to a port nothing reads).
    EXPECT_EQ(Real("network_send_udp_raw", {Test_Real(socket), Test_Str("127.0.0.1"), Test_Real(9),
                                            Test_Real(buffer), Test_Real(100000)}),
              16);
    // 28 is the 16 bytes of the buffer plus 12 that the non-raw send puts on the wire with them.
    // The size asked for is cut to the buffer before those are added.
    EXPECT_EQ(Real("network_send_udp", {Test_Real(socket), Test_Str("127.0.0.1"), Test_Real(9),
                                        Test_Real(buffer), Test_Real(100000)}),
              28);
    // A negative size counts as 0 bytes rather than wrapping round to a huge one.
    EXPECT_EQ(Real("network_send_udp_raw", {Test_Real(socket), Test_Str("127.0.0.1"), Test_Real(9),
                                            Test_Real(buffer), Test_Real(-5)}),
              0);
    // A stream socket that has not connected has nothing to send on.
    const double tcp = Real("network_create_socket", {Test_Real(0)});
    // The 8 bytes asked for fit in the buffer, so -1 comes from the missing connection and not
    // from the size.
    EXPECT_EQ(Real("network_send_packet", {Test_Real(tcp), Test_Real(buffer), Test_Real(8)}), -1);
}
