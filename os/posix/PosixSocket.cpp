/*
 * Wraps IPv4 stream and datagram sockets in calls that report failures as ESocketError instead of
 * errno. Sockets are opened and accepted non-blocking, so a caller waits for readiness in
 * Socket_Poll, or in Socket_SendAll up to a deadline. Addresses and ports are in host byte order
 * on the caller's side and are swapped by two helpers on the way to and from the system. Each
 * failure must be mapped before another system call can overwrite errno.
 */
#include "os/Socket.h"

#include "os/Clock.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace {
// Codes without a case of their own become Other. EPIPE counts as a reset, because both mean that
// the connection can no longer be written to.
ESocketError PosixSocket_Map(int code)
{
    switch (code) {
        case 0:
            return ESocketError::None;
        case EINTR:
            return ESocketError::Interrupted;
        case EBADF:
            return ESocketError::BadHandle;
        case EACCES:
        case EPERM:
            return ESocketError::Access;
        case EFAULT:
            return ESocketError::Fault;
        case EINVAL:
            return ESocketError::Invalid;
        case EMFILE:
        case ENFILE:
            return ESocketError::TooManyFiles;
        case EAGAIN:
            return ESocketError::WouldBlock;
        case EINPROGRESS:
            return ESocketError::InProgress;
        case EALREADY:
            return ESocketError::Already;
        case ENOTSOCK:
            return ESocketError::NotSocket;
        case EDESTADDRREQ:
            return ESocketError::DestinationRequired;
        case EPROTOTYPE:
            return ESocketError::ProtocolType;
        case EPROTONOSUPPORT:
            return ESocketError::ProtocolNotSupported;
        case EOPNOTSUPP:
            return ESocketError::OperationNotSupported;
        case ETIMEDOUT:
            return ESocketError::TimedOut;
        case ECONNREFUSED:
            return ESocketError::ConnectionRefused;
        case ECONNRESET:
        case EPIPE:
            return ESocketError::ConnectionReset;
        default:
            return ESocketError::Other;
    }
}

// Returns false so that a caller can fail in a single return statement.
bool PosixSocket_Fail(ESocketError& error)
{
    error = PosixSocket_Map(errno);
    return false;
}

sockaddr_in PosixSocket_Address(const TSocketAddress& a)
{
    sockaddr_in out{};
    out.sin_family = AF_INET;
    out.sin_addr.s_addr = htonl(a.ip);
    out.sin_port = htons(a.port);
    return out;
}

TSocketAddress PosixSocket_FromAddress(const sockaddr_in& in)
{
    TSocketAddress out;
    out.ip = ntohl(in.sin_addr.s_addr);
    out.port = ntohs(in.sin_port);
    return out;
}

bool PosixSocket_SetInt(SocketHandle handle, int level, int name, int value, ESocketError& error)
{
    if (setsockopt(handle, level, name, &value, sizeof value) == 0) return true;
    return PosixSocket_Fail(error);
}

// Passes a byte count through, zero included, and leaves error untouched then. On a negative n it
// reads errno, so n must come from the system call made just before.
int64_t PosixSocket_Result(ssize_t n, ESocketError& error)
{
    if (n >= 0) return n;
    // Both names share one number on Linux, where two case labels in the map would not compile;
    // folding them here covers systems where they differ.
    error = PosixSocket_Map(errno == EWOULDBLOCK ? EAGAIN : errno);
    return -1;
}
}  // namespace

SocketHandle Socket_Open(bool stream, ESocketError& error)
{
    // SOCK_CLOEXEC keeps the socket from being inherited by programs this process starts.
    const int fd = socket(AF_INET, (stream ? SOCK_STREAM : SOCK_DGRAM) | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) PosixSocket_Fail(error);
    return fd < 0 ? kSocketNone : fd;
}

void Socket_Close(SocketHandle handle)
{
    if (handle < 0) return;
    // Shutdown acts on the connection itself, so the peer sees it end even if another descriptor
    // still refers to the socket, which close alone would not achieve.
    shutdown(handle, SHUT_RDWR);
    close(handle);
}

bool Socket_SetFlag(SocketHandle handle, ESocketFlag flag, bool on, ESocketError& error)
{
    switch (flag) {
        case ESocketFlag::NoDelay:
            return PosixSocket_SetInt(handle, IPPROTO_TCP, TCP_NODELAY, on, error);
        case ESocketFlag::ReuseAddress:
            return PosixSocket_SetInt(handle, SOL_SOCKET, SO_REUSEADDR, on, error);
        case ESocketFlag::Broadcast:
            return PosixSocket_SetInt(handle, SOL_SOCKET, SO_BROADCAST, on, error);
    }
    error = ESocketError::Invalid;
    return false;
}

bool Socket_SetLinger(SocketHandle handle, bool on, int seconds, ESocketError& error)
{
    linger l{on ? 1 : 0, seconds};
    if (setsockopt(handle, SOL_SOCKET, SO_LINGER, &l, sizeof l) == 0) return true;
    return PosixSocket_Fail(error);
}

bool Socket_SetTimeouts(SocketHandle handle, int receiveMs, int sendMs, ESocketError& error)
{
    // Zero means no time limit to the system, so a negative value also switches the timeout off.
    const int ms[2] = {receiveMs < 0 ? 0 : receiveMs, sendMs < 0 ? 0 : sendMs};
    const int names[2] = {SO_RCVTIMEO, SO_SNDTIMEO};
    for (int i = 0; i < 2; ++i) {
        // Splits milliseconds into seconds and microseconds: 1500 becomes 1 and 500000.
        timeval t{ms[i] / 1000, (ms[i] % 1000) * 1000};
        if (setsockopt(handle, SOL_SOCKET, names[i], &t, sizeof t) != 0) return PosixSocket_Fail(error);
    }
    return true;
}

bool Socket_Bind(SocketHandle handle, const TSocketAddress& address, ESocketError& error)
{
    const sockaddr_in a = PosixSocket_Address(address);
    if (bind(handle, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0) return true;
    return PosixSocket_Fail(error);
}

bool Socket_Listen(SocketHandle handle, int backlog, ESocketError& error)
{
    if (listen(handle, backlog) == 0) return true;
    return PosixSocket_Fail(error);
}

SocketHandle Socket_Accept(SocketHandle handle, TSocketAddress& peer, ESocketError& error)
{
    sockaddr_in a{};
    socklen_t size = sizeof a;
    // On Linux an accepted socket does not take over the listener's non-blocking flag, so both
    // flags are asked for again.
    const int fd = accept4(handle, reinterpret_cast<sockaddr*>(&a), &size, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
        // Called only for its error mapping, so that an empty queue reads as WouldBlock; peer
        // stays unchanged.
        PosixSocket_Result(-1, error);
        return kSocketNone;
    }
    peer = PosixSocket_FromAddress(a);
    return fd;
}

// True with error None means connected at once; true with InProgress means the attempt goes on. In
// that case wait until the socket polls writable, then ask Socket_PendingError how it ended.
bool Socket_Connect(SocketHandle handle, const TSocketAddress& address, ESocketError& error)
{
    const sockaddr_in a = PosixSocket_Address(address);
    error = ESocketError::None;
    if (connect(handle, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0) return true;
    error = PosixSocket_Map(errno);
    return errno == EINPROGRESS;
}

// Reading SO_ERROR also clears it, so a second call no longer reports the same failure. If the
// query itself fails, its own errno is the answer.
ESocketError Socket_PendingError(SocketHandle handle)
{
    int code = 0;
    socklen_t size = sizeof code;
    if (getsockopt(handle, SOL_SOCKET, SO_ERROR, &code, &size) != 0) code = errno;
    return PosixSocket_Map(code);
}

bool Socket_LocalName(SocketHandle handle, TSocketAddress& local)
{
    sockaddr_in a{};
    socklen_t size = sizeof a;
    if (getsockname(handle, reinterpret_cast<sockaddr*>(&a), &size) != 0) return false;
    local = PosixSocket_FromAddress(a);
    return true;
}

bool Socket_PeerName(SocketHandle handle, TSocketAddress& peer)
{
    sockaddr_in a{};
    socklen_t size = sizeof a;
    if (getpeername(handle, reinterpret_cast<sockaddr*>(&a), &size) != 0) return false;
    peer = PosixSocket_FromAddress(a);
    return true;
}

// Gives 0 on failure too, so 0 does not prove that the socket is healthy and empty.
int Socket_PendingBytes(SocketHandle handle)
{
    int n = 0;
    if (handle < 0 || ioctl(handle, FIONREAD, &n) != 0 || n < 0) return 0;
    return n;
}

// The bytes stay queued, and the next receive returns them again.
int64_t Socket_Peek(SocketHandle handle, void* buffer, size_t size, ESocketError& error)
{
    return PosixSocket_Result(recv(handle, buffer, size, MSG_PEEK | MSG_DONTWAIT), error);
}

// May accept fewer bytes than asked. Without MSG_NOSIGNAL, writing to a stream the peer has closed
// would raise SIGPIPE, which ends the process by default.
int64_t Socket_Send(SocketHandle handle, const void* data, size_t size, ESocketError& error)
{
    return PosixSocket_Result(send(handle, data, size, MSG_NOSIGNAL | MSG_DONTWAIT), error);
}

// Returns the bytes sent, which can be fewer than size, or -1 if none of a non-empty buffer went
// out. Compare the result with size: a reset after 3000 of 5000 bytes returns 3000 with error set.
int64_t Socket_SendAll(SocketHandle handle, const void* data, size_t size, int timeoutMs, ESocketError& error)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    // One deadline covers the whole buffer, so partial sends do not extend the wait. A timeout of
    // zero or less sends what fits right now.
    const int64_t deadline = Clock_MonotonicNanoseconds() + int64_t(timeoutMs < 0 ? 0 : timeoutMs) * 1000000;
    size_t sent = 0;
    while (sent < size) {
        const ssize_t n = send(handle, bytes + sent, size - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            PosixSocket_Result(-1, error);
            return sent ? int64_t(sent) : -1;
        }
        const int64_t left = (deadline - Clock_MonotonicNanoseconds()) / 1000000;
        // Under a millisecond left rounds down to zero and ends the wait. This also keeps a
        // negative timeout, which means forever, away from poll.
        if (left <= 0) break;
        pollfd p{handle, POLLOUT, 0};
        // The result is not needed: after readiness, a timeout or a signal, the next send or the
        // deadline check decides.
        poll(&p, 1, int(left));
    }
    if (sent < size) error = ESocketError::WouldBlock;
    return sent || !size ? int64_t(sent) : -1;
}

int64_t Socket_Receive(SocketHandle handle, void* buffer, size_t size, ESocketError& error)
{
    // On a stream, 0 for a non-empty buffer means that the peer has finished sending; having no
    // data yet is -1 with WouldBlock.
    return PosixSocket_Result(recv(handle, buffer, size, MSG_DONTWAIT), error);
}

int64_t Socket_SendTo(SocketHandle handle, const void* data, size_t size, const TSocketAddress& to,
                      ESocketError& error)
{
    const sockaddr_in a = PosixSocket_Address(to);
    return PosixSocket_Result(sendto(handle, data, size, MSG_NOSIGNAL | MSG_DONTWAIT,
                                     reinterpret_cast<const sockaddr*>(&a), sizeof a),
                              error);
}

// For a datagram longer than the buffer, the rest is discarded. The sender's address is written
// only on success.
int64_t Socket_ReceiveFrom(SocketHandle handle, void* buffer, size_t size, TSocketAddress& from,
                           ESocketError& error)
{
    sockaddr_in a{};
    socklen_t length = sizeof a;
    const ssize_t n = recvfrom(handle, buffer, size, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&a), &length);
    if (n >= 0) from = PosixSocket_FromAddress(a);
    return PosixSocket_Result(n, error);
}

// Returns how many entries have something to report, 0 on timeout, or -1 with error set, in which
// case the result flags keep their old values.
int Socket_Poll(TSocketPoll* entries, size_t count, int timeoutMs, ESocketError& error)
{
    // One reusable array per thread: the network phase polls every frame.
    thread_local std::vector<pollfd> fds;
    fds.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const short want = short((entries[i].wantRead ? POLLIN : 0) | (entries[i].wantWrite ? POLLOUT : 0));
        fds[i] = pollfd{entries[i].handle, want, 0};
    }
    int n;
    // Only an instant poll is retried after a signal. One that waits returns -1 with Interrupted,
    // so the caller gets to run and does not begin the full timeout again.
    do {
        n = poll(fds.data(), nfds_t(count), timeoutMs);
    } while (n < 0 && errno == EINTR && timeoutMs == 0);
    if (n < 0) return PosixSocket_Fail(error), -1;
    for (size_t i = 0; i < count; ++i) {
        const short r = fds[i].revents;
        entries[i].readable = (r & POLLIN) != 0;
        entries[i].writable = (r & POLLOUT) != 0;
        // The system reports these conditions without being asked, so an entry that wants neither
        // reading nor writing can still fail. Data left before a hangup can make it readable and
        // failed at once.
        entries[i].failed = (r & (POLLERR | POLLHUP | POLLNVAL)) != 0;
    }
    return n;
}

// Takes a dotted address as it is and looks up anything else, which can block the calling thread.
// Failed lookups all become HostNotFound, whatever the resolver's reason.
bool Socket_Resolve(const char* host, uint32_t& ip, ESocketError& error)
{
    if (!host) return error = ESocketError::HostNotFound, false;
    if (std::strcmp(host, "localhost") == 0) host = "127.0.0.1";
    in_addr direct{};
    if (inet_pton(AF_INET, host, &direct) == 1) {
        ip = ntohl(direct.s_addr);
        return true;
    }
    addrinfo hints{};
    // Restricting the lookup to IPv4 is what makes the cast to sockaddr_in below valid; the first
    // result is used.
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found) {
        error = ESocketError::HostNotFound;
        return false;
    }
    ip = ntohl(reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr);
    freeaddrinfo(found);
    return true;
}

// The system may deliver fewer bytes than asked, so it loops until the buffer is full. After
// false, the buffer may be partly filled and must not be used.
bool Socket_RandomBytes(void* out, size_t size)
{
    auto* bytes = static_cast<uint8_t*>(out);
    while (size) {
        const ssize_t n = getrandom(bytes, size, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        size -= size_t(n);
    }
    return true;
}
