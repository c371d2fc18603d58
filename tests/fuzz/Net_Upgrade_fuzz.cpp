// Arbitrary bytes as a WebSocket upgrade request reaching a server (whole and in pieces, then
// the frames that may follow it) and as the upgrade reply a client checks. Nothing may crash,
// read past the bytes or keep more than the header limit.
#include "Fuzz_Network.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz_NetworkStart();
    static const TFuzzNetworkRole roles[] = {{kNetKindWebSocket, kNetServerUpgrade, true}};
    Fuzz_NetworkRoles(roles, 1, [&](zvSocket& socket, zvServer* server, bool cut) {
        const auto feed = [&](uint8_t* p, size_t n, bool) {
            if (socket.m_doomed) return;
            socket.FeedStream(p, n, server);
            if (socket.m_request.size() > kNetWsMaxHeader + 1) __builtin_trap();
        };
        if (cut)
            Fuzz_NetworkCuttings(data, size, feed);
        else {
            std::vector<uint8_t> copy(data, data + size);
            feed(copy.data(), copy.size(), true);
        }
    });
    std::string key, why;
    const size_t end = NetWs_HeaderEnd(data, size);
    NetWs_ParseUpgradeRequest(data, end ? end : size, key, why);
    NetWs_CheckUpgradeReply(data, end ? end : size, "dGhlIHNhbXBsZSBub25jZQ==", why);
    return 0;
}
