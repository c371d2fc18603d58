#pragma once

#include <cstddef>
#include <cstdint>

// IPv4 sockets: stream and datagram handles, always in non-blocking mode, a readiness wait
// over any number of handles, and name resolution. Plain functions over an int handle; every
// call may come from any thread, the handle being used by one thread at a time. No call
// raises a signal: sends never deliver SIGPIPE. A failure answers false or a negative count
// and sets its ESocketError, which the caller reads from the same call's out parameter.

using SocketHandle = int;
constexpr SocketHandle kSocketNone = -1;

// The system's reasons, mapped from errno; Other for any code not named.
enum class ESocketError : int {
    None = 0,
    Interrupted,
    BadHandle,
    Access,
    Fault,
    Invalid,
    TooManyFiles,
    WouldBlock,
    InProgress,
    Already,
    NotSocket,
    DestinationRequired,
    ProtocolType,
    ProtocolNotSupported,
    OperationNotSupported,
    TimedOut,
    ConnectionRefused,
    HostNotFound,
    ConnectionReset,
    Other,
};

// An IPv4 address in host byte order (127.0.0.1 is 0x7F000001) and a port.
struct TSocketAddress
{
    uint32_t ip = 0;
    uint16_t port = 0;
};

// A new non-blocking handle (close-on-exec), stream (TCP) or datagram (UDP); kSocketNone on
// failure. Does not block.
SocketHandle Socket_Open(bool stream, ESocketError& error);
// Shuts the handle down in both directions and closes it; nothing for kSocketNone.
void Socket_Close(SocketHandle handle);

// Options; each false on failure. Do not block.
enum class ESocketFlag : int { NoDelay, ReuseAddress, Broadcast };
bool Socket_SetFlag(SocketHandle handle, ESocketFlag flag, bool on, ESocketError& error);
// SO_LINGER: on with 0 seconds makes the close abortive (a reset instead of a shutdown).
bool Socket_SetLinger(SocketHandle handle, bool on, int seconds, ESocketError& error);
// SO_RCVTIMEO then SO_SNDTIMEO, in milliseconds (0 is no timeout); kept by the system only.
bool Socket_SetTimeouts(SocketHandle handle, int receiveMs, int sendMs, ESocketError& error);

// Does not block. Listen's backlog is the system's queue of unaccepted connections.
bool Socket_Bind(SocketHandle handle, const TSocketAddress& address, ESocketError& error);
bool Socket_Listen(SocketHandle handle, int backlog, ESocketError& error);
// The next pending connection as a new non-blocking handle, and its peer; kSocketNone when
// none is waiting (WouldBlock) or on failure.
SocketHandle Socket_Accept(SocketHandle handle, TSocketAddress& peer, ESocketError& error);
// Starts a connection: true when it is made or under way (InProgress set in error); false on
// failure. Does not block.
bool Socket_Connect(SocketHandle handle, const TSocketAddress& address, ESocketError& error);
// The outcome of a connection attempt (SO_ERROR): None once it is made.
ESocketError Socket_PendingError(SocketHandle handle);
// The address the handle is bound to (the port the system chose for port 0); false when unbound.
bool Socket_LocalName(SocketHandle handle, TSocketAddress& local);
// The peer of a connected handle; false when it has none.
bool Socket_PeerName(SocketHandle handle, TSocketAddress& peer);
// Bytes the next receive would return (FIONREAD): for a stream all that is queued, for a
// datagram handle the size of the next datagram. 0 on failure.
int Socket_PendingBytes(SocketHandle handle);
// Up to size bytes of the queued data without removing them; 0 for none, -1 on failure.
int64_t Socket_Peek(SocketHandle handle, void* buffer, size_t size, ESocketError& error);

// One send (never SIGPIPE): the bytes the system took, or -1 (WouldBlock when none fit now).
int64_t Socket_Send(SocketHandle handle, const void* data, size_t size, ESocketError& error);
// Sends the whole block, waiting for room up to timeoutMs in all (the socket's send timeout):
// the bytes sent, fewer when the time ran out, or -1 when nothing could be sent.
int64_t Socket_SendAll(SocketHandle handle, const void* data, size_t size, int timeoutMs,
                       ESocketError& error);
// One receive of what is queued, never waiting: the bytes read, 0 at the end of a stream
// (or for an empty datagram), -1 on failure (WouldBlock when nothing is queued).
int64_t Socket_Receive(SocketHandle handle, void* buffer, size_t size, ESocketError& error);
// One datagram to the address: the bytes sent or -1.
int64_t Socket_SendTo(SocketHandle handle, const void* data, size_t size, const TSocketAddress& to,
                      ESocketError& error);
// One datagram and its sender, never waiting; as Socket_Receive. A datagram longer than
// size is cut to it.
int64_t Socket_ReceiveFrom(SocketHandle handle, void* buffer, size_t size, TSocketAddress& from,
                           ESocketError& error);

// One handle's part of a readiness wait: what is asked and, after it, what holds.
struct TSocketPoll
{
    SocketHandle handle = kSocketNone;
    bool wantRead = false, wantWrite = false;
    bool readable = false, writable = false, failed = false;  // failed: error or hang-up
};
// Waits until one of the handles is ready or timeoutMs pass (0: only looks, -1: no limit):
// the number of entries with a result set, 0 when none, -1 on failure. Any number of
// handles, at any descriptor number. Blocks for up to timeoutMs.
int Socket_Poll(TSocketPoll* entries, size_t count, int timeoutMs, ESocketError& error);

// The IPv4 address of a host: "localhost" is 127.0.0.1, a dotted address is read directly,
// any other name is asked of the system's resolver (which may block). False when not found.
bool Socket_Resolve(const char* host, uint32_t& ip, ESocketError& error);

// Fills the block with bytes from the system's random source (for keys and masks of the
// wire protocols); false when the source cannot be read. May block at early boot only.
bool Socket_RandomBytes(void* out, size_t size);
