// Arbitrary bytes as one datagram reaching a UDP socket of the table, with the reliable layer
// off and on: packet headers that announce more than came, CRCs, types, sequence ids and
// acknowledgement lists. The clock moves on after each input, so acknowledgements and
// resends go out (to a port nothing reads); the layer's lists must stay within their caps.
#include "Fuzz_Network.h"

#include "Files/Networking/Network_Rely.h"
#include "Platform/Timing.h"

namespace {
int64_t NetDatagramFuzz_now = 0;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz_NetworkStart();
    static const int32_t id = [] {
        Timing_SetTestClock([] { return NetDatagramFuzz_now; }, [](int64_t) {});
        Network_ClearTable();
        return Network_CreateSocketExt(kNetKindUdp, 0);
    }();
    zvSocket* socket = Network_Slot(id) ? Network_Slot(id)->socket : nullptr;
    if (!socket) __builtin_trap();
    CNetworkWalk walk;
    std::snprintf(socket->m_address, sizeof socket->m_address, "127.0.0.1");
    // Senders on a few ports, so inputs meet the peers that earlier ones made.
    socket->m_port = size ? 9 + data[size - 1] % 4 : 9;
    for (int reliable = 0; reliable < 2; ++reliable) {
        socket->m_reliable = reliable == 1;
        socket->ProcessDatagram(data, size);
    }
    NetDatagramFuzz_now += size % 3 == 0 ? 3100000 : 1100000;
    Rely_Timers();
    if (Rely_PeerCount() > kRelyMaxPeers || Rely_PendingCount() > kRelyMaxPending) __builtin_trap();
    return 0;
}
