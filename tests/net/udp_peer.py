"""Datagrams against the runner: the data event names the latest sender, a header never
reaches past the bytes received, and the reliable layer's packets, acknowledgements, resends,
duplicates and damaged packets. The runner's clock is the driven one: intervals are read from
the clock value each data line carries (t=MICROSECONDS)."""
import socket
import struct
import sys

from netpeer import check, crc, free_port, main, packet, rely


def udp_socket():
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.bind(("127.0.0.1", 0))
    s.settimeout(20)
    return s


def start(args, mode, reliable=0):
    port = free_port(socket.SOCK_DGRAM)
    runner = args.start("agent_udp.win", [mode, port, reliable])
    runner.wait_line(r"^udp (\d+)$")
    return runner, port


def data_line(runner, size, port, sid=r"\d+"):
    m = runner.wait_line(r"^net 3 id=(%s) size=%d ip=127\.0\.0\.1 port=%d t=(\d+)$" % (sid, size, port))
    return int(m.group(2))


def case_sender(args):
    for mode in (0, 1):  # a socket of its own, then a datagram server
        runner, port = start(args, mode)
        a, b = udp_socket(), udp_socket()
        for s, text in ((a, b"from a"), (b, b"from b"), (a, b"a again")):
            s.sendto(packet(text), ("127.0.0.1", port))
            args.keep.keep("fuzz_net_datagram", packet(text))
            data_line(runner, len(text), s.getsockname()[1])
            echo, _ = s.recvfrom(1000)
            check(echo == packet(text), "the echo goes back to its sender: %r" % echo)
        a.sendto(packet(b"!q"), ("127.0.0.1", port))
        runner.wait_line(r"^quitting$")
        check(runner.finish() == 0, "exit code")


def case_short(args):
    runner, port = start(args, 0)
    s = udp_socket()
    # 20 bytes announcing a megabyte: the 8 that came.
    lying = struct.pack("<3I", 0xDEADC0DE, 12, 1000000) + b"12345678"
    args.keep.keep("fuzz_net_datagram", lying)
    s.sendto(lying, ("127.0.0.1", port))
    data_line(runner, 8, s.getsockname()[1])
    check(s.recvfrom(100)[0] == packet(b"12345678"), "the 8 bytes echoed")
    # Shorter than a header: delivered whole.
    s.sendto(b"\xde\xc0\xad", ("127.0.0.1", port))
    data_line(runner, 3, s.getsockname()[1])
    s.recvfrom(100)
    s.sendto(packet(b"!q"), ("127.0.0.1", port))
    runner.wait_line(r"^quitting$")
    runner.finish()


def recv_rely(s):
    data, _ = s.recvfrom(70000)
    check(len(data) >= 12, "a reliable packet of %d bytes" % len(data))
    value, kind, seq = struct.unpack("<3I", data[:12])
    check(value == crc(data[4:]), "the packet's CRC %08x of %s" % (value, data.hex()))
    return kind, seq, data[12:], data


def case_reliable(args):
    runner, port = start(args, 0, reliable=1)
    s = udp_socket()
    me = s.getsockname()[1]
    to = ("127.0.0.1", port)

    def note():
        """A plain packet: the runner prints its clock when it comes."""
        s.sendto(rely(0, 0, b"!s"), to)
        return data_line(runner, 2, me)

    first = rely(1, 7, b"abc")
    args.keep.keep("fuzz_net_datagram", first)
    s.sendto(first, to)
    t_received = data_line(runner, 3, me)
    # The echo comes back as a reliable packet of the runner's own.
    kind, seq, payload, echo = recv_rely(s)
    check(kind == 1 and payload == b"abc", "type 1 with the payload: %s" % echo.hex())
    args.keep.keep("fuzz_net_datagram", echo)
    # Its acknowledgement of id 7 comes after a second of its clock, not before.
    kind, ack_seq, ids, ack = recv_rely(s)
    check(kind == 2 and ids == struct.pack("<I", 7), "an acknowledgement list of id 7: %s" % ack.hex())
    args.keep.keep("fuzz_net_datagram", ack)
    waited = note() - t_received
    check(1000000 < waited < 1300000, "acknowledged after %d us" % waited)
    # Not acknowledged, the echo is sent again 3 seconds after it went.
    kind, again_seq, again_payload, again = recv_rely(s)
    check(again == echo, "the same packet again: %s" % again.hex())
    waited = note() - t_received
    check(3000000 < waited < 3300000, "resent after %d us" % waited)
    # The same packet twice: one event and the runner's line.
    s.sendto(first, to)
    runner.wait_line(r"^Already received packet 7 from 127\.0\.0\.1:%d$" % me)
    # A damaged packet: dropped with its line.
    s.sendto(rely(1, 8, b"bad", good_crc=False), to)
    runner.wait_line(r"^RELY: crc on incoming packet from 127\.0\.0\.1:%d does not match, discarding!$" % me)
    note()
    check(runner.count(r"^net 3 .* size=3 ", 1) == 1, "one event for the packet sent twice, none for the bad one")
    # Acknowledging both of the runner's sequenced packets (the echo and its list) ends the resends.
    s.sendto(rely(2, 9, struct.pack("<2I", seq, ack_seq)), to)
    s.sendto(rely(0, 0, b"!q"), to)
    runner.wait_line(r"^quitting$")
    runner.finish()


CASES = {name[5:]: f for name, f in globals().items() if name.startswith("case_")}

if __name__ == "__main__":
    sys.exit(main(CASES))
