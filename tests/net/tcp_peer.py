"""Engine packets over TCP against the runner, byte for byte: the server's greeting,
confirmation and refusal, the login, echoed packets however TCP cuts them, raw servers, the
runner as a client, the socket table's limits, hostile peers, and events that destroy their
own socket."""
import re
import socket
import struct
import sys

from netpeer import (ANSWER, CONFIRMATION, DEBUG_MAGIC, GREETING, PACKET_MAGIC, REFUSAL, check, connect, crc,
                     free_port, main, packet, recv_exact, recv_until_closed)


def start_server(args, kind=0, maximum=8, raw=0, destroy_on_connect=0, options=()):
    port = free_port()
    runner = args.start("agent_srv.win", [kind, port, maximum, raw, destroy_on_connect], options=options)
    runner.wait_line(r"^server (\d+)$")
    return runner, port


def login(runner, port, args=None):
    """A client through the handshake; checks the greeting and confirmation bytes."""
    c = connect(port)
    greeting = recv_exact(c, 18)
    check(greeting == GREETING, "greeting %r" % greeting)
    c.sendall(ANSWER)
    confirmation = recv_exact(c, 12)
    check(confirmation == CONFIRMATION, "confirmation %r" % confirmation.hex())
    m = runner.wait_line(r"^net 1 id=(\d+) socket=(\d+) port=(\d+) other_port=(\d+) ip=127\.0\.0\.1$")
    check(int(m.group(4)) == c.getsockname()[1], "other_port is the client's own port")
    if args:
        args.keep.keep("fuzz_net_stream", greeting + confirmation)
    return c, int(m.group(2))


def echo(c, payload):
    """Sends one packet and reads its echo, checking the header byte for byte."""
    c.sendall(packet(payload))
    header = recv_exact(c, 12)
    want = bytes.fromhex("dec0adde0c000000") + struct.pack("<I", len(payload))
    check(header == want, "echo header %s, wanted %s" % (header.hex(), want.hex()))
    body = recv_exact(c, len(payload))
    check(body == payload, "echoed payload")


def quit_runner(runner, c):
    c.sendall(packet(b"!q"))
    runner.wait_line(r"^quitting$")
    check(runner.finish() == 0, "the runner ends with 0:\n" + runner.text())


def case_handshake(args):
    runner, port = start_server(args)
    c, sid = login(runner, port, args)
    echo(c, b"ping")
    runner.wait_line(r"^net 3 id=%d size=4 ip=127\.0\.0\.1 port=%d " % (sid, port))
    # Three packets in one write: three events, three echoes.
    three = packet(b"one") + packet(b"second") + packet(b"")
    args.keep.keep("fuzz_net_stream", three)
    c.sendall(three)
    for size in (3, 6, 0):
        runner.wait_line(r"^net 3 id=%d size=%d " % (sid, size))
    got = recv_exact(c, len(three))
    check(got == three, "three echoes %r" % got)
    # One packet over two writes (the first cutting its header): one event. The runner reads
    # the first part on its own: a second client's echo comes back from the same poll of the
    # server's sockets, or a later one.
    other, other_sid = login(runner, port)
    one = packet(b"split in two")
    for cut in (5, 14):
        c.sendall(one[:cut])
        echo(other, b"sync")
        runner.wait_line(r"^net 3 id=%d size=4 " % other_sid)
        c.sendall(one[cut:])
        runner.wait_line(r"^net 3 id=%d size=12 " % sid)
        check(recv_exact(c, len(one)) == one, "the split packet's echo")
    check(runner.count(r"^net 3 id=%d " % sid, 6) == 6, "one event a packet:\n" + runner.text())
    quit_runner(runner, c)


def case_bye(args):
    runner, port = start_server(args, maximum=1)
    first, _ = login(runner, port)
    second = connect(port)
    got = recv_until_closed(second)
    check(got == REFUSAL, "the second client gets QB:BYE and the close, got %r" % got)
    args.keep.keep("fuzz_net_stream", got)
    runner.wait_line(r"^Client Refused: 127\.0\.0\.1$")
    first.close()
    runner.wait_line(r"^net 2 id=\d+ socket=\d+ port=%d other_port=\d+ ip=127\.0\.0\.1$" % port)
    third, _ = login(runner, port)
    quit_runner(runner, third)


def case_login(args):
    runner, port = start_server(args)
    bad = connect(port)
    check(recv_exact(bad, 18) == GREETING, "greeting")
    wrong = struct.pack("<4I", 0x41564251, 2, 16, 0)
    bad.sendall(wrong)
    check(recv_until_closed(bad) == b"", "a wrong answer gets no confirmation and the close")
    runner.wait_line(r"^ERROR: login failed$")
    good, _ = login(runner, port)
    check(runner.count(r"^net [12] ", 1) == 1, "no event for the failed login:\n" + runner.text())
    quit_runner(runner, good)


def case_raw(args):
    runner, port = start_server(args, raw=1, options=["-networkdebug"])
    c = connect(port)
    runner.wait_line(r"^net 1 id=\d+ socket=\d+ port=%d other_port=%d ip=127\.0\.0\.1$" % (port, c.getsockname()[1]))
    # No greeting: the first bytes that come are the echo.
    echo(c, b"raw")
    # -networkdebug dumps the packet received and the payload written.
    dump = "00000000 ::  de c0 ad de 0c 00 00 00 03 00 00 00 72 61 77\t . . . . . . . . . . . . r a w"
    runner.wait_line(r"^RCV : %s$" % re.escape(dump), after=0)
    runner.wait_line(r"^WRI : %s$" % re.escape("00000000 ::  72 61 77\t r a w"), after=0)
    quit_runner(runner, c)


def case_client(args, non_blocking=0):
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    port = listener.getsockname()[1]
    runner = args.start("agent_cli.win", [0, "localhost", port, 0, non_blocking, 1])
    listener.settimeout(20)
    s, _ = listener.accept()
    s.sendall(GREETING)
    answer = recv_exact(s, 16)
    check(answer == ANSWER, "the answer %s" % answer.hex())
    args.keep.keep("fuzz_net_stream", answer)
    s.sendall(CONFIRMATION)
    if non_blocking:
        runner.wait_line(r"^connect 0 0$")
        runner.wait_line(r"^net 4 socket=0 succeeded=1 ip=127\.0\.0\.1 port=%d$" % port)
    else:
        runner.wait_line(r"^connect 0 0$")
    hello = recv_exact(s, 17)
    check(hello == packet(b"hello"), "hello packet %s" % hello.hex())
    runner.wait_line(r"^hello 17$")
    s.sendall(packet(b"!q"))
    runner.wait_line(r"^quitting$")
    check(runner.finish() == 0, "exit code")


def case_client_nb(args):
    case_client(args, non_blocking=1)


def case_client_refused(args):
    port = free_port()
    runner = args.start("agent_cli.win", [0, "127.0.0.1", port, 0, 1, 1], frames=120)
    runner.wait_line(r"^net 4 socket=0 succeeded=0 ip=127\.0\.0\.1 port=%d$" % port)
    runner.finish()
    blocking = args.start("agent_cli.win", [0, "127.0.0.1", port, 0, 0, 1], frames=5)
    blocking.wait_line(r"^connect 0 -1$")
    blocking.finish()


def case_limits(args):
    udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    udp.bind(("127.0.0.1", 0))
    runner = args.start("agent_lim.win", [udp.getsockname()[1]])
    for line in (r"^Cannot allocate any more sockets$", r"^socket 1025: -1$", r"^Cannot allocate anymore sockets$",
                 r"^server 1025: -1$", r"^server 1014: \d+$",
                 r"^Maximum number of clients for server must be less than 1014 on this platform$",
                 r"^server 1015: -1$", r"^network_set_config : unknown parameter$", r"^config 7: -1$",
                 r"^udp size 0: -4$", r"^done$"):
        runner.wait_line(line)
    udp.settimeout(20)
    data, _ = udp.recvfrom(100)
    # A reliable packet of no payload: 12 bytes, type 1, its CRC right.
    check(len(data) == 12 and data[4:8] == b"\x01\x00\x00\x00", "an empty reliable packet %s" % data.hex())
    check(struct.unpack("<I", data[:4])[0] == crc(data[4:]), "its CRC")
    args.keep.keep("fuzz_net_datagram", data)
    # The reports set the exit code, as every error report does.
    check(runner.finish() == 1, "exit code")


def hostile_then_serve(runner, port, send, args, name):
    """One hostile client, then a good one logs in and is echoed."""
    bad = connect(port)
    check(recv_exact(bad, 18) == GREETING, "greeting")
    bad.sendall(ANSWER)
    recv_exact(bad, 12)
    runner.wait_line(r"^net 1 ")
    data = send(bad)
    args.keep.keep("fuzz_net_stream", data)
    rest = recv_until_closed(bad)
    check(rest == b"", "%s: the connection is closed, got %r" % (name, rest[:40]))
    runner.wait_line(r"^net 2 ")
    good, _ = login(runner, port)
    echo(good, name.encode())
    good.close()
    runner.wait_line(r"^net 2 ")


def case_hostile(args):
    runner, port = start_server(args)

    def wrapped(c):
        data = struct.pack("<3I", PACKET_MAGIC, 12, 0xFFFFFFF4) + b"x" * 64
        c.sendall(data)
        return data

    def debugger_zero(c):
        data = struct.pack("<4I", DEBUG_MAGIC, 44, 0, 1) + b"y" * 32
        c.sendall(data)
        return data

    def huge(c):
        head = struct.pack("<3I", PACKET_MAGIC, 12, 20 * 1000 * 1000)
        block = b"z" * 65536
        try:
            c.sendall(head)
            for _ in range(20 * 1000 * 1000 // len(block)):
                c.sendall(block)
        except (BrokenPipeError, ConnectionResetError):
            pass
        return head + block[:64]

    def half(c):
        data = packet(b"0123456789")[:15]
        c.sendall(data)
        c.shutdown(socket.SHUT_WR)
        return data

    for name, send in (("wrapped", wrapped), ("debugger header of 0", debugger_zero), ("20 MB", huge),
                       ("closed mid-packet", half)):
        hostile_then_serve(runner, port, send, args, name)
    check(runner.count(r"closing the connection", 3) == 3, "three connections dropped:\n" + runner.text())
    # A zero length is a packet of no bytes, and the stream goes on after it.
    c, sid = login(runner, port)
    c.sendall(packet(b"") + packet(b"after"))
    runner.wait_line(r"^net 3 id=%d size=0 " % sid)
    runner.wait_line(r"^net 3 id=%d size=5 " % sid)
    check(recv_exact(c, 12 + 17) == packet(b"") + packet(b"after"), "both echoed")
    quit_runner(runner, c)


def case_destroy(args):
    runner, port = start_server(args)
    a, _ = login(runner, port)
    a.sendall(packet(b"!d") + packet(b"never read"))
    runner.wait_line(r"^destroyed$")
    check(recv_until_closed(a) == b"", "its socket is closed")
    b, _ = login(runner, port)
    b.sendall(packet(b"!D") + packet(b"still read"))
    runner.wait_line(r"^destroyed server$")
    # The client outlives its server as a socket of its own, still echoed.
    runner.wait_line(r"^net 3 id=\d+ size=10 ")
    check(recv_exact(b, 22) == packet(b"still read"), "the detached client's echo")
    check(runner.count(r"^net 3 .* size=10 ", 1) == 1, "the destroyed socket's next packet gave no event")
    quit_runner(runner, b)
    # A server that destroys each client in its own connect event.
    runner, port = start_server(args, destroy_on_connect=1)
    for _ in range(2):
        c = connect(port)
        check(recv_exact(c, 18) == GREETING, "greeting")
        c.sendall(ANSWER)
        recv_until_closed(c)
        runner.wait_line(r"^destroyed on connect$")
    runner.kill()


CASES = {name[5:]: f for name, f in globals().items() if name.startswith("case_")}

if __name__ == "__main__":
    sys.exit(main(CASES))
