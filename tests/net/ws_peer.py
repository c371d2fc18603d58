"""WebSocket against the runner: python3-websockets as an independent client of the runner's
server and as a server for the runner's client (each checks the other's handshake and
framing itself), and frames written by hand where the bytes themselves are the point: header
names in any case, a request in two writes, pings between data, the length forms, fragments,
and hostile peers."""
import asyncio
import os
import socket
import struct
import sys
import threading

import websockets

from netpeer import (ANSWER, CONFIRMATION, GREETING, check, connect, free_port, main, packet, recv_exact,
                     recv_until_closed)

KEY = "dGhlIHNhbXBsZSBub25jZQ=="
ACCEPT = "s3pPLMBiTxaQ9kYGzzhZRbK+xOo="  # the accept value of KEY


def frame(op, payload, fin=True, mask=True, length=None):
    """One frame as a client writes it (masked unless told otherwise)."""
    n = len(payload) if length is None else length
    first = bytes([(0x80 if fin else 0) | op])
    bit = 0x80 if mask else 0
    if n < 126:
        head = first + bytes([bit | n])
    elif n < 65536:
        head = first + bytes([bit | 126]) + n.to_bytes(2, "big")
    else:
        head = first + bytes([bit | 127]) + n.to_bytes(8, "big")
    if not mask:
        return head + payload
    key = os.urandom(4)
    stream = (key * (len(payload) // 4 + 1))[: len(payload)]
    masked = (int.from_bytes(payload, "little") ^ int.from_bytes(stream, "little")).to_bytes(len(payload), "little")
    return head + key + masked


def server_frame(payload, op=2):
    """What the runner's server writes: FIN, unmasked, the shortest length form."""
    return frame(op, payload, mask=False)


def read_header(sock):
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = sock.recv(1)
        if not chunk:
            raise AssertionError("closed during the header: %r" % data)
        data += chunk
    return data.decode("latin-1")


def start_server(args, raw=0):
    port = free_port()
    runner = args.start("agent_srv.win", [6, port, 8, raw, 0])
    runner.wait_line(r"^server (\d+)$")
    return runner, port


def sync_echo(runner, sync):
    """A logged-in client's echo: once it is back, the runner has polled the server's sockets
    since everything sent before it was sent."""
    other, other_sid = sync
    other.sendall(frame(2, packet(b"sync")))
    check(recv_exact(other, 18) == server_frame(packet(b"sync")), "the sync echo")
    runner.wait_line(r"^net 3 id=%d size=4 " % other_sid)


def raw_login(runner, port, args=None, request=None, split=None, sync=None):
    """A hand-written client through the upgrade and the engine's login. With split, the request
    goes in two writes, the runner reading the first on its own: sync's echoes show that the
    runner has accepted the client and then read the first part."""
    c = connect(port)
    request = request or ("GET / HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                          "Sec-WebSocket-Key: %s\r\nSec-WebSocket-Version: 13\r\n\r\n" % (port, KEY))
    data = request.encode()
    if args:
        args.keep.keep("fuzz_net_upgrade", data)
    if split:
        sync_echo(runner, sync)
        c.sendall(data[:split])
        sync_echo(runner, sync)
        data = data[split:]
    c.sendall(data)
    reply = read_header(c)
    if args:
        args.keep.keep("fuzz_net_upgrade", reply.encode())
    check(reply.startswith("HTTP/1.1 101 Switching Protocols\r\n"), "the reply %r" % reply)
    check("Sec-WebSocket-Accept: %s\r\n" % ACCEPT in reply, "the accept value in %r" % reply)
    greeting = recv_exact(c, 20)
    check(greeting == server_frame(GREETING), "the greeting in one binary frame: %s" % greeting.hex())
    c.sendall(frame(2, ANSWER))
    check(recv_exact(c, 14) == server_frame(CONFIRMATION), "the confirmation frame")
    m = runner.wait_line(r"^net 1 id=\d+ socket=(\d+) ")
    if args:
        args.keep.keep("fuzz_net_frames", greeting + server_frame(CONFIRMATION))
    return c, int(m.group(1))


def case_library_client(args):
    runner, port = start_server(args)

    async def talk():
        async with websockets.connect("ws://127.0.0.1:%d/" % port, max_size=None, close_timeout=1) as ws:
            greeting = await ws.recv()
            check(greeting == GREETING, "the greeting as one binary message: %r" % greeting)
            await ws.send(ANSWER)
            check(await ws.recv() == CONFIRMATION, "the confirmation")
            for size in (5, 300, 70000):  # the 7-, 16- and 64-bit length forms, both ways
                body = bytes(range(256)) * (size // 256) + b"x" * (size % 256)
                await ws.send(packet(body))
                check(await ws.recv() == packet(body), "the echo of %d bytes" % size)
            whole = packet(b"in fragments")
            await ws.send([whole[:5], whole[5:9], whole[9:]])
            check(await ws.recv() == whole, "a fragmented message echoed once")
            await ws.send("text frame")
            check(await ws.recv() == packet(b"text frame"), "a text frame delivered like a binary one")
            pong = await ws.ping(b"are you there")
            await asyncio.wait_for(pong, 20)
            await ws.send(packet(b"!q"))
            try:
                await ws.recv()
            except websockets.ConnectionClosed:
                pass

    asyncio.run(talk())
    runner.wait_line(r"^quitting$")
    check(runner.count(r"^net 3 .* size=12 ", 1) == 1, "the fragments gave one event:\n" + runner.text())
    runner.finish()


def case_raw_client(args):
    runner, port = start_server(args)
    # Header names in lower case, values without a blank, and the request in two writes.
    request = ("GET / HTTP/1.1\r\nhost: 127.0.0.1\r\nupgrade: websocket\r\nconnection: keep-alive, upgrade\r\n"
               "sec-websocket-key:%s\r\nsec-websocket-version: 13\r\n\r\n" % KEY)
    other = raw_login(runner, port)
    c, sid = raw_login(runner, port, args, request=request, split=40, sync=other)
    # A ping and a packet in one write: the pong, then the packet's echo.
    both = frame(9, b"ping!") + frame(2, packet(b"after ping"))
    args.keep.keep("fuzz_net_frames", both)
    c.sendall(both)
    check(recv_exact(c, 7) == bytes([0x8A, 5]) + b"ping!", "the pong carries the ping's payload")
    check(recv_exact(c, 24) == server_frame(packet(b"after ping")), "the packet after the ping")
    # The runner's frames take the 16- and 64-bit length forms.
    for size, head in ((200, b"\x82\x7e\x00\xd4"), (70000, b"\x82\x7f" + (70012).to_bytes(8, "big"))):
        c.sendall(frame(2, packet(b"y" * size)))
        got = recv_exact(c, len(head) + 12 + size)
        check(got[: len(head)] == head, "the length form %s" % got[:10].hex())
    # A message in two frames, and a text frame.
    whole = packet(b"two frames")
    two = frame(2, whole[:6], fin=False) + frame(0, whole[6:])
    args.keep.keep("fuzz_net_frames", two)
    c.sendall(two)
    check(recv_exact(c, 24) == server_frame(whole), "the fragments echoed as one")
    c.sendall(frame(1, packet(b"text")))
    check(recv_exact(c, 18) == server_frame(packet(b"text")), "the text frame's echo")
    check(runner.count(r"^net 3 id=%d size=10 " % sid, 2) == 2, "one event each:\n" + runner.text())
    c.sendall(frame(2, packet(b"!q")))
    runner.wait_line(r"^quitting$")
    runner.finish()


def case_bad_request(args):
    runner, port = start_server(args)
    for request, why in (("GET / HTTP/1.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n\r\n",
                          "'Sec-WebSocket-Key' was not sent"),
                         ("POST / HTTP/1.1\r\n\r\n", "first packet isn't a HTTP request"),
                         ("GET / HTTP/1.1\r\nUpgrade: h2c\r\nConnection: Upgrade\r\nSec-WebSocket-Key: %s\r\n\r\n" % KEY,
                          "'Upgrade' is not 'websocket'")):
        args.keep.keep("fuzz_net_upgrade", request.encode())
        c = connect(port)
        c.sendall(request.encode())
        check(recv_until_closed(c) == b"", "refused: " + why)
        runner.wait_line(r"WS handshake failed \(%s\)" % why.replace("'", "."))
    c, _ = raw_login(runner, port)
    c.sendall(frame(2, packet(b"!q")))
    runner.wait_line(r"^quitting$")
    runner.finish()


def case_library_server(args, non_blocking=0):
    seen = []
    greeted = []  # connections whose hello has come: the quit waits for both

    async def handler(ws, path=None):
        seen.append((ws.request_headers.get("Host"), ws.request_headers.get("Sec-WebSocket-Key")))
        await ws.send(GREETING)
        # The library refuses a client frame that is not masked: a reply here is a masked frame.
        check(await ws.recv() == ANSWER, "the answer")
        await ws.send(CONFIRMATION)
        check(await ws.recv() == packet(b"hello"), "the hello packet")
        greeted.append(ws)
        # Only once both sockets are through their handshakes, or the runner could quit before
        # the second one's connect event.
        if len(greeted) == 2:
            await ws.send(packet(b"!q"))
        try:
            await ws.wait_closed()
        except websockets.ConnectionClosed:
            pass

    port = free_port()
    ready = threading.Event()
    stop = None

    def serve():
        nonlocal stop

        async def run():
            nonlocal stop
            stop = asyncio.get_running_loop().create_future()
            async with websockets.serve(handler, "127.0.0.1", port):
                ready.set()
                await stop

        asyncio.run(run())

    thread = threading.Thread(target=serve, daemon=True)
    thread.start()
    ready.wait(20)
    runner = args.start("agent_cli.win", [6, "127.0.0.1", port, 0, non_blocking, 2])
    if non_blocking:
        # Both connect at once; each event comes once its upgrade and handshake are done.
        runner.wait_line(r"^connect 1 0$")
        for sid in (0, 1):
            runner.wait_line(r"^net 4 socket=%d succeeded=1 ip=127\.0\.0\.1 port=%d$" % (sid, port), after=0)
    else:
        runner.wait_line(r"^connect 0 0$")
        runner.wait_line(r"^hello 23$")
        runner.wait_line(r"^connect 1 0$")
    runner.wait_line(r"^quitting$")
    runner.finish()
    check(len(seen) == 2, "two connections")
    check(all(host == "127.0.0.1:%d" % port for host, _ in seen), "Host names host and port: %r" % seen)
    check(seen[0][1] != seen[1][1] and all(len(k) == 24 for _, k in seen), "two different keys: %r" % seen)


def case_library_server_nb(args):
    case_library_server(args, non_blocking=1)


def case_bad_accept(args):
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    port = listener.getsockname()[1]
    runner = args.start("agent_cli.win", [6, "localhost", port, 0, 0, 1], frames=30)
    listener.settimeout(20)
    s, _ = listener.accept()
    request = read_header(s)
    args.keep.keep("fuzz_net_upgrade", request.encode())
    check("\r\nHost: localhost:%d\r\n" % port in request, "Host in %r" % request)
    reply = ("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
             "Sec-WebSocket-Accept: %s\r\n\r\n" % ACCEPT)
    args.keep.keep("fuzz_net_upgrade", reply.encode())
    s.sendall(reply.encode())
    runner.wait_line(r"WebSocket upgrade refused \('Sec-WebSocket-Accept' does not match the key\)")
    runner.wait_line(r"^connect 0 -1$")
    runner.finish()


def case_hostile(args):
    runner, port = start_server(args)

    def endless(c):
        piece = b"f" * 65536
        try:
            c.sendall(frame(2, piece, fin=False))
            for _ in range(300):
                c.sendall(frame(0, piece, fin=False))
        except (BrokenPipeError, ConnectionResetError):
            pass
        return 1009

    def big_control(c):
        c.sendall(frame(9, b"p" * 200))
        return 1002

    def huge_length(c):
        c.sendall(frame(2, b"", length=1 << 62)[:14])
        return 1009

    def half(c):
        c.sendall(frame(2, packet(b"0123456789"))[:9])
        c.shutdown(socket.SHUT_WR)
        return None

    for send in (endless, big_control, huge_length, half):
        c, _ = raw_login(runner, port)
        code = send(c)
        got = recv_until_closed(c)
        if code is not None:
            check(got[:4] == b"\x88\x02" + code.to_bytes(2, "big"), "%s: a close frame with %d, got %s" %
                  (send.__name__, code, got[:8].hex()))
        runner.wait_line(r"^net 2 ")
        good, _ = raw_login(runner, port)
        good.sendall(frame(2, packet(send.__name__.encode())))
        check(recv_exact(good, 14 + len(send.__name__)) == server_frame(packet(send.__name__.encode())),
              "the next client is served")
        good.close()
        runner.wait_line(r"^net 2 ")
    c, _ = raw_login(runner, port)
    c.sendall(frame(2, packet(b"!q")))
    runner.wait_line(r"^quitting$")
    runner.finish()


CASES = {name[5:]: f for name, f in globals().items() if name.startswith("case_")}

if __name__ == "__main__":
    sys.exit(main(CASES))
