#pragma once

// The network fuzz targets feed peer bytes to a socket as the network phase would, with no
// system handle behind it (its writes fail quietly): the same bytes in several roles and in
// several cuttings, since TCP may cut a stream anywhere.
#include "Fuzz_Console.h"

#include "Files/Networking/Network_Table.h"
#include "Files/Networking/zvServer.h"
#include "Files/Networking/zvSocket.h"
#include "Files/Support/Support_Crc32.h"

#include <cstddef>
#include <cstdint>
#include <vector>

inline void Fuzz_NetworkStart()
{
    static const bool started = [] {
        Fuzz_Quiet();
        CRC32_BuildTable();
        return true;
    }();
    (void)started;
}

// Every cutting of the bytes a target tries: whole, then pieces of 1, 2, 3, ... 13 bytes in turn.
template <typename Feed>
void Fuzz_NetworkCuttings(const uint8_t* data, size_t size, Feed&& feed)
{
    std::vector<uint8_t> copy(data, data + size);
    feed(copy.data(), copy.size(), true);
    size_t at = 0;
    for (size_t piece = 1; at < size; piece = piece % 13 + 1) {
        const size_t n = piece < size - at ? piece : size - at;
        std::vector<uint8_t> part(data + at, data + at + n);
        feed(part.data(), part.size(), at + n == size);
        at += n;
    }
}

// A server's client in the given state, or (server null) a socket of its own. Sockets the
// bytes drop are retired, so every role runs inside one network walk.
struct TFuzzNetworkRole
{
    int kind;
    int32_t state;
    bool served;
};

template <typename Body>
void Fuzz_NetworkRoles(const TFuzzNetworkRole* roles, size_t count, Body&& body)
{
    for (size_t r = 0; r < count; ++r) {
        for (int cutting = 0; cutting < 2; ++cutting) {
            CNetworkWalk walk;
            zvServer server(false);
            server.m_kind = roles[r].kind;
            auto* socket = new zvSocket(roles[r].kind);
            socket->m_serverState = roles[r].state;
            if (roles[r].served) {
                socket->m_server = &server;
                socket->m_accepted = true;
                server.m_master.Add(socket);
                ++server.m_clientCount;
            }
            body(*socket, roles[r].served ? &server : nullptr, cutting == 1);
            if (!socket->m_doomed) Network_Retire(socket);
        }
    }
}
