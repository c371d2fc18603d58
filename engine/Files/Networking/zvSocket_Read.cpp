// Reading: stream sockets through the frame and packet parsers, datagrams through the
// reliable layer, the synchronous reads of the handshake, and the data event.
#include "Files/Networking/zvSocket.h"

#include "Files/Base/Console.h"
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Networking/Network_Rely.h"
#include "Files/Networking/Network_Table.h"
#include "Files/Networking/zvServer.h"
#include "Main/Quillborn_Settings.h"
#include "os/Clock.h"

#include <cstring>

namespace {
// Datagrams read from one socket in one poll: a flood must not keep the frame from ending.
constexpr int kNetRead_MaxDatagrams = 1024;
constexpr size_t kNetRead_DatagramBuffer = 65536;

// Packets of one stream go to the server that accepted the socket, else to the data event.
class CNetRead_Packets : public INetPacketSink
{
public:
    CNetRead_Packets(zvSocket* socket, zvServer* server) : m_socket(socket), m_server(server) {}
    bool OnPacket(const uint8_t* data, size_t length) override
    {
        if (m_server)
            m_server->OnData(m_socket, data, length);
        else
            m_socket->DeliverData(length, data);
        return !m_socket->m_doomed && m_socket->m_handle != kSocketNone;
    }

private:
    zvSocket* m_socket;
    zvServer* m_server;
};

// Whole WebSocket messages go on through the packet splitter; pings are answered, closes
// answered in kind.
class CNetRead_Frames : public INetWsSink
{
public:
    CNetRead_Frames(zvSocket* socket, zvServer* server) : m_socket(socket), m_packets(socket, server) {}
    bool OnPacket(const uint8_t* data, size_t length) override
    {
        if (!m_socket->m_packets.Feed(data, length, m_packets, m_why)) return m_fault = true, false;
        return !m_socket->m_doomed && m_socket->m_handle != kSocketNone;
    }
    void OnPing(const uint8_t* data, size_t length) override
    {
        const std::vector<uint8_t> pong = NetWs_Frame(10, nullptr, 0, data, length, !m_socket->m_accepted);
        m_socket->Write(pong.data(), pong.size());
    }
    void OnClose(int code) override
    {
        if (code < 0)
            g_debugConsole->Output("Socket(%d): Connection closed, no error.\n", m_socket->m_id);
        else
            g_debugConsole->Output("Socket(%d): Connection closed, error code %d.\n", m_socket->m_id, code);
        uint8_t status[2] = {uint8_t(code >> 8), uint8_t(code)};
        const std::vector<uint8_t> reply =
            NetWs_Frame(8, nullptr, 0, status, code < 0 ? 0 : 2, !m_socket->m_accepted);
        m_socket->Write(reply.data(), reply.size());
    }
    void OnUnknownOpcode(int opcode, int firstByte, size_t bytesLeft) override
    {
        g_debugConsole->Output("Socket(%d): Unknown WebSocket opcode %d (header is 0x%x, length is %d)\n",
                               m_socket->m_id, opcode, firstByte, int(bytesLeft));
    }
    bool m_fault = false;
    std::string m_why;

private:
    zvSocket* m_socket;
    CNetRead_Packets m_packets;
};

// Keeps the first whole message of a synchronous read.
class CNetRead_Capture : public INetWsSink
{
public:
    explicit CNetRead_Capture(std::vector<uint8_t>& out) : m_out(out) {}
    bool OnPacket(const uint8_t* data, size_t length) override
    {
        m_out.assign(data, data + length);
        m_got = true;
        return false;
    }
    void OnPing(const uint8_t*, size_t) override {}
    void OnClose(int) override {}
    void OnUnknownOpcode(int, int, size_t) override {}
    bool m_got = false;

private:
    std::vector<uint8_t>& m_out;
};

// Marks a read of the socket as under way for its length.
class CNetRead_Guard
{
public:
    explicit CNetRead_Guard(int& count) : m_count(count) { ++m_count; }
    ~CNetRead_Guard() { --m_count; }
    CNetRead_Guard(const CNetRead_Guard&) = delete;
    CNetRead_Guard& operator=(const CNetRead_Guard&) = delete;

private:
    int& m_count;
};
}  // namespace

int zvSocket::ReadAvailable(int limit, int pending)
{
    if (m_handle == kSocketNone || limit <= 0) return 0;
    int read = 0;
    if (pending < 0) pending = BytesPending();
    while (read < limit && pending > 0) {
        const int want = pending < limit - read ? pending : limit - read;
        if (m_receive.size() < size_t(read) + size_t(want))
            m_receive.resize(m_receive.size() + (size_t(read) + size_t(want) - m_receive.size()) + 16384);
        ESocketError error = ESocketError::None;
        const int64_t n = Socket_Receive(m_handle, m_receive.data() + read, size_t(want), error);
        if (n <= 0) break;
        read += int(n);
        if (n < want || read >= limit) break;
        pending = BytesPending();
    }
    return read;
}

bool zvSocket::ReadStream(zvServer* server)
{
    // Called again from an event of this read: the outer read goes on with the bytes.
    if (m_reading) return true;
    const int pending = BytesPending();
    if (pending <= 0) return false;
    CNetRead_Guard guard(m_reading);
    const int n = ReadAvailable(pending, pending);
    if (n <= 0) return false;
    return FeedStream(m_receive.data(), size_t(n), server);
}

bool zvSocket::FeedStream(uint8_t* data, size_t length, zvServer* server)
{
    std::string why;
    if (m_kind == kNetKindWebSocket && m_serverState == kNetServerUpgrade) {
        // The upgrade request is HTTP text: it is gathered whole before it is judged.
        if (server) server->OnData(this, data, length);
        return true;
    }
    if (m_kind == kNetKindWebSocket) {
        CNetRead_Frames frames(this, server);
        int closeCode = 0;
        if (!m_frames.Feed(data, length, frames, closeCode, why)) return Drop(why, closeCode);
        if (frames.m_fault) return Drop(frames.m_why, 0);
        return true;
    }
    CNetRead_Packets packets(this, server);
    if (!m_packets.Feed(data, length, packets, why)) return Drop(why, 0);
    return true;
}

bool zvSocket::Drop(const std::string& why, int closeCode)
{
    g_debugConsole->Output("Socket(%d): %s; closing the connection.\n", m_id, why.c_str());
    if (m_kind == kNetKindWebSocket && closeCode > 0 && m_handle != kSocketNone) {
        const uint8_t status[2] = {uint8_t(closeCode >> 8), uint8_t(closeCode)};
        const std::vector<uint8_t> frame = NetWs_Frame(8, nullptr, 0, status, 2, !m_accepted);
        Write(frame.data(), frame.size());
    }
    m_packets.Clear();
    m_frames.Clear();
    // A server's client is taken out by its server, which sees the false.
    if (!m_server) Close();
    return false;
}

void zvSocket::ReadDatagrams()
{
    if (m_receive.size() < kNetRead_DatagramBuffer) m_receive.resize(kNetRead_DatagramBuffer);
    for (int i = 0; i < kNetRead_MaxDatagrams && m_handle != kSocketNone && !m_doomed; ++i) {
        const int pending = BytesPending();
        if (size_t(pending) > m_receive.size()) m_receive.resize(m_receive.size() + 32768);
        TSocketAddress from;
        ESocketError error = ESocketError::None;
        // Read whatever the size said: an empty datagram is taken off the queue too.
        const int64_t n = Socket_ReceiveFrom(m_handle, m_receive.data(), m_receive.size(), from, error);
        if (n <= 0) break;
        SetAddressText(from.ip);
        m_port = from.port;
        ProcessDatagram(m_receive.data(), size_t(n));
    }
}

void zvSocket::ProcessDatagram(const uint8_t* data, size_t length)
{
    if (!m_reliable) return DeliverData(length, data);
    size_t offset = 0, payload = 0;
    if (Rely_Receive(m_id, data, length, m_address, m_port, offset, payload))
        DeliverData(payload, data + offset);
}

void zvSocket::DeliverData(size_t length, const uint8_t* data)
{
    if (g_runnerSettings.networkDebug) {
        g_debugConsole->Output("RCV : ");
        Network_HexDump(g_debugConsole, data, length);
    }
    const uint8_t* payload = data;
    size_t size = length;
    if (length >= kNetPacketHeaderSize && NetWire_Get32(data) == kNetPacketMagic &&
        NetWire_Get32(data + 4) == kNetPacketHeaderSize) {
        // The announced length is never taken past the bytes that came.
        const uint64_t announced = NetWire_Get32(data + 8);
        payload = data + kNetPacketHeaderSize;
        size = announced < length - kNetPacketHeaderSize ? size_t(announced) : length - kNetPacketHeaderSize;
    }
    if (size > kNetMaxPacket) return;
    const int32_t id = Buffer_Create(int32_t(size), BUFFER_FIXED, 1);
    IBuffer* buffer = Buffer_Get(id);
    if (!buffer) return;
    if (size) {
        std::memcpy(buffer->Data(), payload, size);
        buffer->MarkUsed(int64_t(size));
    }
    Network_FireDataEvent(m_id, id, int32_t(size), m_address, m_port);
    // The event may have deleted the buffer, or handed its slot to another, or kept it for an
    // asynchronous save: only the event's own buffer, unused, is freed.
    if (Buffer_Get(id) == buffer && buffer->m_refCount <= 0) Buffer_Free(id);
}

int zvSocket::ReadSyncOnce(int count, const uint8_t** data)
{
    const bool frames = m_kind == kNetKindWebSocket && m_clientState != kNetClientUpgrade;
    const int want = frames ? count + (count <= 125 ? 2 : 4) : count;
    const int n = ReadAvailable(want);
    if (n <= 0) return 0;
    if (!frames) {
        *data = m_receive.data();
        return n;
    }
    CNetRead_Capture capture(m_syncMessage);
    int closeCode = 0;
    std::string why;
    m_frames.Feed(m_receive.data(), size_t(n), capture, closeCode, why);
    if (!capture.m_got) return 0;
    *data = m_syncMessage.data();
    return int(m_syncMessage.size());
}

int zvSocket::ReadSync(int timeoutMs, int count, const uint8_t** data)
{
    // Never while this socket's bytes are being walked: they sit in the same buffer.
    if (m_reading || m_handle == kSocketNone) return 0;
    CNetRead_Guard guard(m_reading);
    const int64_t deadline = Clock_MonotonicNanoseconds() + int64_t(timeoutMs) * 1000000;
    for (;;) {
        // A wait with time left reads once the whole count is there, so a message TCP cut in
        // two is not judged on its first part.
        const bool enough = timeoutMs <= 0 || BytesPending() >= count;
        if (enough) {
            const int got = ReadSyncOnce(count, data);
            if (got > 0) return got;
        }
        Network_PollServers();
        const int64_t left = (deadline - Clock_MonotonicNanoseconds()) / 1000000;
        if (timeoutMs <= 0 || left <= 0 || m_handle == kSocketNone) break;
        // Readable with nothing pending: the peer closed; no point waiting on.
        if (WaitReadable(int(left < 10 ? left : 10)) && BytesPending() == 0) break;
    }
    if (timeoutMs > 0) g_debugConsole->Output("Socket(%d): Synchronous read timed out.\n", m_id);
    return 0;
}
