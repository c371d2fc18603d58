// Arbitrary bytes as a TCP peer sends them, in several cuttings: the packet splitter (engine
// and debugger headers), a server's login and its clients' packets, a socket's own packets.
// Nothing may crash, hang, or keep more than one packet's worth of bytes.
#include "Fuzz_Network.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz_NetworkStart();
    static const TFuzzNetworkRole roles[] = {
        {kNetKindTcp, kNetServerNone, false},
        {kNetKindTcp, kNetServerGreeted, true},
        {kNetKindTcp, kNetServerConnected, true},
    };
    Fuzz_NetworkRoles(roles, std::size(roles), [&](zvSocket& socket, zvServer* server, bool cut) {
        const auto feed = [&](uint8_t* p, size_t n, bool) {
            if (socket.m_doomed) return;
            if (!socket.FeedStream(p, n, server)) return;
            if (socket.m_packets.Stashed() > kNetMaxPacket) __builtin_trap();
        };
        if (cut)
            Fuzz_NetworkCuttings(data, size, feed);
        else {
            std::vector<uint8_t> copy(data, data + size);
            feed(copy.data(), copy.size(), true);
        }
    });
    return 0;
}
