// The network phase over loopback. Echo: a 1 KiB engine packet from a script's socket to a
// server's client and back, each way read by one network phase (Network_Poll: the poll, the
// packet splitter, the data event's buffer), against the same header and payload sent and
// received with blocking send/recv on a plain pair of connected sockets. Idle: one network
// phase while a server holds 1,000 idle clients and one that sends a packet, against one
// poll() over the same descriptors and the recv of that packet.
#include "Files/Networking/Network_Table.h"
#include "Files/Networking/Network_Wire.h"
#include "Files/Networking/zvServer.h"
#include "Files/Networking/zvSocket.h"
#include "os/Socket.h"

#include <benchmark/benchmark.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace {
constexpr size_t kNetworkBench_Payload = 1024;

std::vector<uint8_t> NetworkBench_Packet()
{
    std::vector<uint8_t> p(kNetPacketHeaderSize + kNetworkBench_Payload, 'p');
    NetWire_Put32(p.data(), kNetPacketMagic);
    NetWire_Put32(p.data() + 4, kNetPacketHeaderSize);
    NetWire_Put32(p.data() + 8, uint32_t(kNetworkBench_Payload));
    return p;
}

// A raw server of the table on a port the system chose, and its port.
int32_t NetworkBench_Server(int maxClients, int& port)
{
    const int32_t id = Network_CreateServer(kNetKindTcp, 0, maxClients, true);
    TSocketAddress local;
    Socket_LocalName(Network_Slot(id)->server->m_listener->m_handle, local);
    port = local.port;
    return id;
}

void NetworkBench_WaitPending(SocketHandle h, int bytes)
{
    while (Socket_PendingBytes(h) < bytes) {
    }
}

void BM_EchoThroughTheNetworkPhase(benchmark::State& state)
{
    int port = 0;
    const int32_t serverId = NetworkBench_Server(4, port);
    const int32_t clientId = Network_CreateSocket(kNetKindTcp);
    if (Network_Connect(clientId, "127.0.0.1", port, true) != 0) return state.SkipWithError("no connection");
    zvServer* server = Network_Slot(serverId)->server;
    while (server->m_master.sockets.size() < 2) Network_Poll();
    zvSocket* client = Network_Slot(clientId)->socket;
    zvSocket* accepted = server->m_master.sockets[1];
    const std::vector<uint8_t> packet = NetworkBench_Packet();
    const uint8_t* payload = packet.data() + kNetPacketHeaderSize;
    for (auto _ : state) {
        client->WritePacket(payload, kNetworkBench_Payload);
        NetworkBench_WaitPending(accepted->m_handle, int(packet.size()));
        Network_Poll();  // the server's client reads it: its data event
        // The echo, as the event's network_send_packet would send it.
        accepted->WritePacket(payload, kNetworkBench_Payload);
        NetworkBench_WaitPending(client->m_handle, int(packet.size()));
        Network_Poll();  // the script's socket reads it
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(packet.size()) * 2);
    Network_Shutdown();
}
BENCHMARK(BM_EchoThroughTheNetworkPhase)->Unit(benchmark::kMicrosecond);

int NetworkBench_PlainPair(int& b)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener, 1);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
    const int a = ::socket(AF_INET, SOCK_STREAM, 0);
    ::connect(a, reinterpret_cast<sockaddr*>(&address), sizeof address);
    b = ::accept(listener, nullptr, nullptr);
    ::close(listener);
    const int one = 1;
    ::setsockopt(a, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ::setsockopt(b, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return a;
}

void NetworkBench_RecvAll(int fd, uint8_t* out, size_t n)
{
    for (size_t got = 0; got < n;) {
        const ssize_t r = ::recv(fd, out + got, n - got, 0);
        if (r <= 0) return;
        got += size_t(r);
    }
}

// Baseline: the same bytes each way, blocking send and recv of header and payload.
void BM_EchoPlainSocketPair(benchmark::State& state)
{
    int b = -1;
    const int a = NetworkBench_PlainPair(b);
    std::vector<uint8_t> packet = NetworkBench_Packet(), in(packet.size());
    for (auto _ : state) {
        ::send(a, packet.data(), packet.size(), MSG_NOSIGNAL);
        NetworkBench_RecvAll(b, in.data(), kNetPacketHeaderSize);
        NetworkBench_RecvAll(b, in.data() + kNetPacketHeaderSize, NetWire_Get32(in.data() + 8));
        ::send(b, packet.data(), packet.size(), MSG_NOSIGNAL);
        NetworkBench_RecvAll(a, in.data(), kNetPacketHeaderSize);
        NetworkBench_RecvAll(a, in.data() + kNetPacketHeaderSize, NetWire_Get32(in.data() + 8));
        benchmark::DoNotOptimize(in.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(packet.size()) * 2);
    ::close(a);
    ::close(b);
}
BENCHMARK(BM_EchoPlainSocketPair)->Unit(benchmark::kMicrosecond);

constexpr int kNetworkBench_Idle = 1000;

// A server with 1,000 idle clients and one more, whose packet is the only thing to read.
struct TNetworkBench_Crowd
{
    int32_t server = -1;
    std::vector<SocketHandle> peers;  // the connecting ends, the active one last
    TNetworkBench_Crowd()
    {
        int port = 0;
        server = NetworkBench_Server(kNetworkBench_Idle + 1, port);
        TSocketAddress to;
        to.ip = 0x7F000001u;
        to.port = uint16_t(port);
        zvServer* s = Network_Slot(server)->server;
        for (int i = 0; i <= kNetworkBench_Idle; ++i) {
            ESocketError error = ESocketError::None;
            const SocketHandle h = Socket_Open(true, error);
            Socket_Connect(h, to, error);
            peers.push_back(h);
            while (s->m_master.sockets.size() < size_t(i) + 2) Network_Poll();
        }
    }
    ~TNetworkBench_Crowd()
    {
        Network_Shutdown();
        for (SocketHandle h : peers) Socket_Close(h);
    }
};

void BM_NetworkPhaseWithIdleClients(benchmark::State& state)
{
    TNetworkBench_Crowd crowd;
    zvServer* server = Network_Slot(crowd.server)->server;
    zvSocket* active = server->m_master.sockets.back();
    const std::vector<uint8_t> packet = NetworkBench_Packet();
    for (auto _ : state) {
        ESocketError error = ESocketError::None;
        Socket_Send(crowd.peers.back(), packet.data(), packet.size(), error);
        NetworkBench_WaitPending(active->m_handle, int(packet.size()));
        Network_Poll();
    }
}
BENCHMARK(BM_NetworkPhaseWithIdleClients)->Unit(benchmark::kMicrosecond);

// Baseline: one poll() over the same descriptors, then the recv of the one packet.
void BM_PollOverTheSameDescriptors(benchmark::State& state)
{
    TNetworkBench_Crowd crowd;
    zvServer* server = Network_Slot(crowd.server)->server;
    std::vector<pollfd> fds;
    for (zvSocket* s : server->m_master.sockets) fds.push_back(pollfd{s->m_handle, POLLIN, 0});
    const int active = fds.back().fd;
    const std::vector<uint8_t> packet = NetworkBench_Packet();
    std::vector<uint8_t> in(packet.size());
    for (auto _ : state) {
        ::send(crowd.peers.back(), packet.data(), packet.size(), MSG_NOSIGNAL);
        NetworkBench_WaitPending(active, int(packet.size()));
        benchmark::DoNotOptimize(::poll(fds.data(), nfds_t(fds.size()), 0));
        NetworkBench_RecvAll(active, in.data(), in.size());
    }
}
BENCHMARK(BM_PollOverTheSameDescriptors)->Unit(benchmark::kMicrosecond);
}  // namespace

BENCHMARK_MAIN();
