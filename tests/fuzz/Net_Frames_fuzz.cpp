// Arbitrary bytes as a WebSocket peer sends them once upgraded, in several cuttings: frames
// of every opcode, masked or not, the three length forms, fragments, pings and closes, on a
// server's client and on a client socket, with the packets inside them. Nothing may crash,
// hang, or keep more than one message's worth of bytes.
#include "Fuzz_Network.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz_NetworkStart();
    static const TFuzzNetworkRole roles[] = {
        {kNetKindWebSocket, kNetServerConnected, true},
        {kNetKindWebSocket, kNetServerNone, false},
    };
    Fuzz_NetworkRoles(roles, std::size(roles), [&](zvSocket& socket, zvServer* server, bool cut) {
        const auto feed = [&](uint8_t* p, size_t n, bool) {
            if (socket.m_doomed) return;
            if (!socket.FeedStream(p, n, server)) return;
            if (socket.m_frames.Stashed() > kNetMaxPacket + 14 || socket.m_frames.Assembled() > kNetMaxPacket)
                __builtin_trap();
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
