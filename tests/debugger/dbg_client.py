"""The remote debugger's test client: an IDE's side of the link written from its description
(docs/debugger.md), sharing no code with the runner. Each case starts the headless runner on
one of the fixture games with "-debugserver 0", reads the port and the session token from its
console, logs in and checks the replies byte for byte.
"""
import os
import re
import socket
import struct
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "net"))
import netpeer  # noqa: E402  (the runner as a child process, the handshake words)
from netpeer import Failure, check  # noqa: E402

TAG = 0xBE11C0DE
WAIT = netpeer.WAIT

# Commands.
UPDATE, STRUCTURE, PAUSE, RESUME, STEP, INSTANCES, OBJECTS, BREAKPOINTS, WATCHES, STATE = 1, 2, 3, 4, 6, 7, 8, 9, 10, 11
ARRAYS, DATA, RESTART, PICKED, BUFFERS, SET, TEXTURES, BATCH, QUIT, DEBUGFILE, TOKEN = 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 100
INTO, OVER, OUT = 0, 1, 2
CTL = 100001  # the controller instance's id
KEEP = None  # with --capture, what the client sends is kept as seeds of the packet fuzz target


def string(text):
    data = text.encode() + b"\0"
    return struct.pack("<I", len(data)) + data


def request(command, payload=b""):
    return struct.pack("<4I", TAG, 44, 16 + len(payload), command) + payload


class Reader:
    """The fields of a reply, little-endian; reading past the end fails the test."""

    def __init__(self, data, at=0):
        self.data, self.at = data, at

    def take(self, fmt):
        n = struct.calcsize(fmt)
        check(self.at + n <= len(self.data), "the reply ends at %d, before a %s field" % (len(self.data), fmt))
        v = struct.unpack_from("<" + fmt, self.data, self.at)
        self.at += n
        return v[0] if len(v) == 1 else v

    def u16(self): return self.take("H")
    def u32(self): return self.take("I")
    def s32(self): return self.take("i")
    def u64(self): return self.take("Q")
    def f32(self): return self.take("f")
    def f64(self): return self.take("d")

    def string(self):
        n = self.u32()
        check(n >= 1 and self.at + n <= len(self.data), "a string of %d bytes runs past the reply" % n)
        raw = self.data[self.at:self.at + n]
        self.at += n
        check(raw[-1:] == b"\0", "a string without its NUL: %r" % raw)
        return raw[:-1].decode("utf-8", "replace")

    def value(self):
        kind = self.u32()
        k = kind & 0x0FFFFFFF
        if k in (0, 13):
            return ("real", self.f64())
        if k == 1:
            return ("string", self.string())
        if k in (2, 3, 6):
            return ("address", self.u64())
        if k == 7:
            return ("int32", self.s32())
        if k == 10:
            return ("int64", self.u64())
        return ("kind", kind)

    def bytes(self, n):
        check(self.at + n <= len(self.data), "%d bytes run past the reply" % n)
        raw = self.data[self.at:self.at + n]
        self.at += n
        return raw

    def done(self):
        check(self.at == len(self.data), "%d bytes left over in the reply" % (len(self.data) - self.at))


def line_of(text, position):
    """The source line of a character position: newlines before it, plus one."""
    return text[:max(0, min(position, len(text) - 1))].count("\n") + 1


class DebugFile:
    """The debug information file: each code entry's {offset, position} pairs and source text."""

    def __init__(self, data):
        r = Reader(data)
        check(r.bytes(4) == b"FORM" and r.u32() == len(data) - 8, "the debug file is no FORM container")
        self.lines, self.sources, self.names = {}, {}, {}
        while r.at < len(data):
            tag, length = r.bytes(4), r.u32()
            body = Reader(r.bytes(length))
            count = body.u32()
            for _ in range(count):
                if tag == b"DBGI":
                    index, n = body.u32(), body.u32()
                    self.lines[index] = [(body.u32(), body.u32()) for _ in range(n)]
                elif tag == b"SCPT":
                    index = body.u32()
                    self.sources[index] = body.string()
                elif tag == b"INST":
                    ident = body.u32()
                    self.names[ident] = body.string()
            body.done()

    def offset(self, code, line):
        """The code offset where a source line begins."""
        for offset, position in self.lines[code]:
            if line_of(self.sources[code], position) == line:
                return offset
        raise Failure("code %d has no line %d" % (code, line))

    def line(self, code, pc):
        best = None
        for offset, position in self.lines[code]:
            if offset <= pc:
                best = position
        return None if best is None else line_of(self.sources[code], best)


class Structure:
    """The game structure packet (command 2), read whole."""

    def __init__(self, data):
        r = Reader(data, 12)
        self.tags = []
        self.codes, self.code_address, self.scripts, self.globals = {}, {}, {}, {}

        def section(name):
            tag = r.u32()
            self.tags.append(struct.pack(">I", tag).decode())
            check(self.tags[-1] == name, "section %s where %s belongs" % (self.tags[-1], name))

        section("VER_")
        self.version, self.os_type = r.u32(), r.u32()
        section("CODE")
        for _ in range(r.u32()):
            index, name, length = r.u32(), r.string(), r.u32()
            self.codes[name] = index
            r.bytes(length + (-length) % 4)
        section("OBJ_")
        for _ in range(r.u32()):
            r.u32(), r.u32(), r.u32(), r.u32(), r.u32(), r.u32(), r.string()
            for _kind in range(15):
                for _ in range(r.u32()):
                    _number, code, address, name = r.u32(), r.u32(), r.u64(), r.string()
                    self.code_address[code] = address
        section("SCRT")
        for _ in range(r.u32()):
            code = r.s32()
            if code >= 0:
                buffer, start = r.u64(), r.u64()
                self.code_address[code] = buffer
            self.scripts[r.string()] = code
        section("FUNC")
        self.builtins = [r.string() for _ in range(r.u32())]
        for _ in range(r.u32()):
            index = r.s32()
            self.globals[index] = r.string()
        for _ in range(r.u32()):
            r.s32(), r.string()
        for _ in range(r.u32()):
            r.string()
            for _ in range(r.u32()):
                r.s32(), r.string()
        section("CCOD")
        for _ in range(r.u32()):
            r.string()
            if r.u32() != 0xFFFFFFFF:
                r.u64()
            for _ in range(r.u32()):
                r.u32(), r.u64(), r.string(), r.u32()
        section("TMLN")
        for _ in range(r.u32()):
            r.string()
            for _ in range(r.u32()):
                r.u32(), r.u32(), r.u64()
        r.done()

    def code_at(self, address):
        for code, at in self.code_address.items():
            if at == address:
                return code
        raise Failure("no code of the game is at %#x" % address)


# An instance record's fixed fields (a version-2 project's, with the layer at the end): ids,
# motion, sprite, alarms, path, start and flags, box, sprite size, physics, timeline, layer.
INSTANCE_FIXED = "2I" "11f" "I2fIfI3f" "12I" "I2fI3f" "2fIfIiI" "4i" "4f" "2I8fI2f2I2fI" "2I2fI" "f"


def read_instance(r):
    fields = r.take(INSTANCE_FIXED)
    variables = {}
    for _ in range(r.u32()):
        ident = r.s32()
        variables[ident] = r.value()
    names = ["id", "object_index", "x", "y", "direction", "friction", "gravity", "gravity_direction",
             "hspeed", "vspeed", "speed", "xprevious", "yprevious", "sprite_index", "image_alpha",
             "image_angle", "image_blend", "image_index", "image_number", "image_speed", "image_xscale",
             "image_yscale"] + ["alarm%d" % a for a in range(12)] + \
            ["path_index", "path_position", "path_positionprevious", "path_endaction", "path_scale",
             "path_speed", "path_orientation"]
    record = dict(zip(names, fields))
    record["fields"], record["variables"] = fields, variables
    return record


def read_locals(r):
    return {r.s32(): r.value() for _ in range(r.u32())}


def read_entry(r):
    code, pos, self_id, other_id, argc = r.u64(), r.u32(), r.u32(), r.u32(), r.u32()
    args = [r.value() for _ in range(argc)]
    return {"code": code, "pos": pos, "self": self_id, "other": other_id, "args": args, "locals": read_locals(r)}


def read_globals(r, names):
    values = {}
    for _ in range(r.u32()):
        ident = r.s32()
        if struct.unpack_from("<I", r.data, r.at)[0] == 0:
            r.u32()
        else:
            names[ident - 100000] = r.string()
        values[names.get(ident - 100000, ident)] = r.value()
    return values


class Client:
    """One logged-in link."""

    def __init__(self, port, token=None, first=b""):
        # The answer to the greeting, the requests in first and the token go out with the
        # connection: a runner paused for the debugger runs its frames on the virtual clock, so
        # its login deadline of five seconds passes in a few hundred of them, and the login
        # must not wait on this process being scheduled between them.
        self.sock = netpeer.connect(port)
        self.sock.sendall(netpeer.ANSWER + first + (b"" if token is None else request(TOKEN, string(token))))
        check(netpeer.recv_exact(self.sock, 18) == netpeer.GREETING, "no greeting")
        check(netpeer.recv_exact(self.sock, 12) == netpeer.CONFIRMATION, "no confirmation")
        self.names = {}

    def send(self, command, payload=b""):
        data = request(command, payload)
        if KEEP:
            KEEP.keep("fuzz_debug_packet", data)
        self.sock.sendall(data)

    def receive(self, timeout=WAIT):
        """One reply packet, whole: its header's length is the packet's."""
        head = netpeer.recv_exact(self.sock, 8, timeout)
        tag, length = struct.unpack("<2I", head)
        check(tag == TAG, "reply tag %#x" % tag)
        check(length >= 8, "reply length %d" % length)
        return head + netpeer.recv_exact(self.sock, length - 8, timeout)

    def call(self, command, payload=b""):
        """A read command's reply: {tag, length, command} and the payload's reader."""
        self.send(command, payload)
        data = self.receive()
        check(struct.unpack_from("<I", data, 8)[0] == command, "reply to %d: %r" % (command, data[:16]))
        return Reader(data, 12)

    def state(self, flags=0x7F):
        """Command 11: (paused, state) where state is the paused state's dictionary."""
        r = self.call(STATE, struct.pack("<i", flags))
        paused = r.u32()
        out = {"paused": paused}
        if paused:
            out["memory"], zero = r.u32(), r.u64()
            check(zero == 0, "the word after the memory figure is not 0")
            code = r.u64()
            out["code"] = None if code == 0xFFFFFFFFFFFFFFFF else code
            if out["code"] is not None:
                out["pos"] = r.u32()
                out["self"], out["other"] = r.value(), r.value()
                out["locals"] = read_locals(r) if flags & 16 else (r.u32(), {})[1]
                out["instance"] = read_instance(r) if r.u32() else None
                if flags & 64:
                    out["stack"] = [r.value() for _ in range(r.u32())]
                    out["calls"] = [read_entry(r) for _ in range(r.u32())]
                else:
                    check(r.u32() == 0xFFFFFFFF, "an unwanted call stack is not 0xFFFFFFFF")
            out["globals"] = read_globals(r, self.names)
            out["output"] = r.string()
            out["ds"] = [r.u32() for _ in range(6)]
            out["instances"] = [(r.u32(), r.u32()) for _ in range(r.u32())]
            n = r.u32()
            if n:
                check(n == 38, "graphics state count %d" % n)
                out["graphics"] = [r.u32() for _ in range(38)]
            if r.u32():
                r.at -= 4
                surfaces, out["appsurface"], m = r.s32(), r.s32(), r.u32()
                out["surfaces"] = [r.u32() for _ in range(m)]
            out["error"] = r.string()
        else:
            out["globals"] = read_globals(r, self.names)
            out["ds"] = [r.u32() for _ in range(6)]
            out["instances"] = [(r.u32(), r.u32()) for _ in range(r.u32())]
        r.done()
        return out

    def update(self, token=1, flags=0):
        """Command 1: paused, token, speed samples, memory, messages, output, profile."""
        r = self.call(UPDATE, struct.pack("<Ii", token, flags))
        out = {"paused": r.u32(), "token": r.u32()}
        out["samples"] = [r.f32() for _ in range(r.u32())]
        out["fps"], out["memory"] = r.s32(), r.u32()
        check(r.u64() == 0, "the word after the memory figure")
        out["messages"] = [(r.u16(), r.string()) for _ in range(r.u16())]
        out["output"] = r.string()
        frames = r.s32()
        if frames:
            r.f32(), r.f32(), r.f32()
            nodes = r.u32()
            if nodes > 1:
                [r.take("5I") for _ in range(nodes)]
            if r.u32():
                r.at = len(r.data)  # the per-frame items run to the end
        r.done()
        return out

    def globals(self):
        return self.state(8)["globals"]

    def set_breakpoints(self, entries):
        """entries: (address, set, condition bytes)."""
        payload = struct.pack("<I", len(entries))
        for address, on, condition in entries:
            payload += struct.pack("<QII", address, 1 if on else 0, len(condition)) + condition
        self.send(BREAKPOINTS, payload)

    def wait_paused(self, timeout=WAIT):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            s = self.state()
            if s["paused"] and s.get("code") is not None:
                return s
            time.sleep(0.01)
        raise Failure("the game did not stop")

    def close(self):
        self.sock.close()


def start(args, game="dbg_game.win", wait=True, extra_env=None, options=()):
    global KEEP
    KEEP = args.keep
    params = ["-debugserver", "0"] + (["-debugwait"] if wait else [])
    runner = args.start(game, params, frames=2000000, extra_env=extra_env, options=list(options))
    port = int(runner.wait_line(r"Debugger listening on 127\.0\.0\.1:(\d+)$").group(1))
    token = runner.wait_line(r"Debugger token: ([0-9a-f]{32})$").group(1)
    return runner, port, token


def login(args, **kw):
    runner, port, token = start(args, **kw)
    client = Client(port, token)
    runner.wait_line(r"^Debugger connected$")
    return runner, client


# ---- compiled expressions, as an IDE's compiler writes them ----

PUSH_D = 0xC0000000   # push.d, an 8-byte operand
CONV_DV = 0x07500000  # conv.d.v
PUSH_GLOBAL = 0xC005FFFB  # push.v of a global; operand: the variable reference
CALL_I = 0xD9020000   # call.i, argument count in the low 16 bits; operand: the function


def expression(name, code, variables=(), functions=(), strings=(), literals=()):
    out = string(name) + struct.pack("<I", len(code)) + code
    out += struct.pack("<I", len(variables))
    for var, refs in variables:
        out += string(var) + struct.pack("<I", len(refs)) + b"".join(struct.pack("<2I", s, o) for s, o in refs)
    out += struct.pack("<I", len(functions))
    for fn, refs in functions:
        out += string(fn) + struct.pack("<I", len(refs)) + b"".join(struct.pack("<I", o) for o in refs)
    out += struct.pack("<I", len(strings)) + b"".join(string(s) for s in strings)
    out += struct.pack("<I", len(literals)) + b"".join(struct.pack("<I", o) for o in literals)
    return out


def constant(value):
    return expression("c", struct.pack("<Id", PUSH_D, value) + struct.pack("<I", CONV_DV))


def global_read(name):
    # The reference's top bits: no index, the scope is the immediate; the fix-up gives the id.
    return expression(name, struct.pack("<2I", PUSH_GLOBAL, 0xA0000000), variables=[(name, [(0, 0)])])


# ---- the cases ----

def case_protocol(args):
    runner, c = login(args)
    # The game structure: its packet's length, then the seven sections in order.
    c.send(STRUCTURE)
    data = c.receive()
    check(struct.unpack_from("<I", data, 8)[0] == STRUCTURE, "the structure packet's command")
    s = Structure(data)
    c.names.update(s.globals)
    check(s.tags == ["VER_", "CODE", "OBJ_", "SCRT", "FUNC", "CCOD", "TMLN"], "sections %r" % s.tags)
    check((s.version, s.os_type) == (9, 6), "VER_ holds %d, %d" % (s.version, s.os_type))
    check({"add_one", "ctl_step", "ctl_create"} <= set(s.codes), "code names %r" % s.codes)
    check(s.builtins[:1] and "show_question" in s.builtins, "the built-in names")
    runner.wait_line(r"^\d+ code buffers added \(\d+\)$")
    runner.wait_line(r"^Debug_SendGameStructure: packet size %d$" % len(data))
    # The debug file, as the runner has it beside the data file.
    c.send(DEBUGFILE)
    data = c.receive()
    with open(os.path.join(args.games, "dbg_game.zvdebug"), "rb") as f:
        on_disk = f.read()
    check(data[8:] == on_disk, "the debug file sent differs from the file")
    runner.wait_line(r"^Debug_SendZVDebug: packet size %d$" % len(data))
    DebugFile(on_disk)
    # Running: the first room starts once the client resumes the waiting game.
    c.send(RESUME)
    deadline = time.monotonic() + WAIT
    while c.globals().get("counter", ("real", 0))[1] < 2:
        check(time.monotonic() < deadline, "the game does not run")
    c.send(PAUSE)
    check(c.state()["paused"] == 1, "paused")
    # A batch of sub-commands 7 and 99: count 2, the instance, then nothing for 99.
    c.send(BATCH, struct.pack("<i", 2) + struct.pack("<iII", INSTANCES, 1, CTL) + struct.pack("<i", 99))
    data = c.receive()
    r = Reader(data, 8)
    check((r.u32(), r.u32(), r.u32(), r.u32(), r.u32()) == (BATCH, 2, INSTANCES, 1, CTL), "the batch's head")
    check(r.u32() == 1, "the controller is not found")
    inst = read_instance(r)
    check(inst["id"] == CTL, "instance id %r" % inst["id"])
    check(r.u32() == 99, "sub-command 99 does not follow")
    r.done()
    runner.wait_line(r"^Debug_ReadCommand: unknown command 99$")
    # The update: paused, the token echoed, the figures, the messages and the output.
    u = c.update(0x1234)
    check((u["paused"], u["token"]) == (1, 0x1234), "update head %r" % u)
    c.send(QUIT)
    runner.wait_line(r"^Got Debugger quit command$")
    c.close()
    runner.wait_line(r"^Debugger disconnected$")
    runner.wait_line(r"^Killing debug server$")


def case_nofile(args):
    runner, c = login(args, game="dbg_plain.win")
    c.send(DEBUGFILE)
    data = c.receive()
    check(data == struct.pack("<3I", TAG, 12, 0), "without a debug file: %r" % data)


def game_layout(c):
    c.send(STRUCTURE)
    s = Structure(c.receive())
    c.names.update(s.globals)  # the names sent there are not sent again with the values
    c.send(DEBUGFILE)
    d = DebugFile(c.receive()[8:])
    return s, d


def where(s, d, state):
    code = s.code_at(state["code"])
    return code, d.line(code, state["pos"])


def case_breakpoints(args):
    runner, c = login(args)
    s, d = game_layout(c)
    step, add_one = s.codes["ctl_step"], s.codes["add_one"]
    at = lambda code, line: s.code_address[code] + d.offset(code, line)
    # A stop in the script, and the call stack that leads there.
    c.set_breakpoints([(at(add_one, 20), True, b"")])
    c.send(RESUME)
    st = c.wait_paused()
    check(where(s, d, st) == (add_one, 20), "stopped at %r" % (where(s, d, st),))
    calls = st["calls"]
    check(len(calls) == 1 and s.code_at(calls[0]["code"]) == step, "the call stack %r" % calls)
    check(d.line(step, calls[0]["pos"]) == 11, "the caller's line %r" % d.line(step, calls[0]["pos"]))
    check(calls[0]["self"] == CTL, "the caller's self")
    check(st["self"][0] == "address" and st["instance"]["id"] == CTL, "the stopped instance")
    # Step over stays in the script (line 21), out returns to the rest of line 11, over again
    # goes on to line 12 of the same code.
    for kind, want in ((OVER, (add_one, 21)), (OUT, (step, 11)), (OVER, (step, 12))):
        c.send(STEP, struct.pack("<I", kind))
        st = c.wait_paused()
        check(where(s, d, st) == want, "step %d stopped at %r, not %r" % (kind, where(s, d, st), want))
    # From line 11, into stops at the script's first line; over a line that calls it does not.
    c.set_breakpoints([(at(add_one, 20), False, b""), (at(step, 11), True, b"")])
    c.send(RESUME)
    st = c.wait_paused()
    check(where(s, d, st) == (step, 11), "the breakpoint of line 11: %r" % (where(s, d, st),))
    c.send(STEP, struct.pack("<I", INTO))
    check(where(s, d, c.wait_paused()) == (add_one, 20), "step into")
    c.set_breakpoints([(at(step, 11), False, b"")])
    c.send(RESUME)
    # Conditions: 0.5 does not stop, 0.51 does; the same address twice keeps the first record.
    c.set_breakpoints([(at(step, 12), True, constant(0.5)), (at(step, 12), True, b"")])
    before = c.globals()["counter"][1]
    deadline = time.monotonic() + WAIT
    while c.globals()["counter"][1] < before + 3:
        check(time.monotonic() < deadline, "the game does not run on")
    check(c.state()["paused"] == 0, "a condition of 0.5 stopped the game")
    c.set_breakpoints([(at(step, 12), False, b""), (at(step, 10), True, constant(0.51))])
    st = c.wait_paused()
    check(where(s, d, st) == (step, 10), "a condition of 0.51: %r" % (where(s, d, st),))
    # A restart: the game starts again and the breakpoint, re-armed once, stops it again.
    c.update()
    c.send(RESTART)
    st = c.wait_paused()
    check(where(s, d, st) == (step, 10), "after the restart: %r" % (where(s, d, st),))
    check(st["globals"]["counter"] == ("real", 0.0), "the restarted game's counter %r" % (st["globals"]["counter"],))
    messages = c.update()["messages"]
    check((2, "Game restarted") in messages and (1, "ctl created") in messages, "the messages %r" % messages)
    # Pause and resume with no breakpoint.
    c.set_breakpoints([(at(step, 10), False, b"")])
    c.send(RESUME)
    c.send(PAUSE)
    first = c.state()
    check(first["paused"] == 1, "pause")
    # Round trips, not time: each answer comes from a tick of the link, between which a game
    # that ran on would step.
    for _ in range(5):
        check(c.globals()["counter"] == first["globals"]["counter"], "the paused game ran on")
    c.send(RESUME)
    deadline = time.monotonic() + WAIT
    while c.state()["paused"]:
        check(time.monotonic() < deadline, "resume")


def case_payloads(args):
    runner, c = login(args)
    c.send(RESUME)
    deadline = time.monotonic() + WAIT
    while "surf" not in c.globals():
        check(time.monotonic() < deadline, "the controller's Create event did not run")
    c.send(PAUSE)
    g = c.state()["globals"]
    lst, g20, g21, buf, surf = (int(g[n][1]) for n in ("lst", "g20", "g21", "buf", "surf"))
    # A list of 60: start -1 gives its size and no item, 0 gives 50 items, 55 gives 5.
    for start, count, first in ((-1, 0, None), (0, 50, 0.0), (55, 5, 55.0)):
        r = c.call(DATA, struct.pack("<IIIi", 1, 0, lst, start))
        check((r.u32(), r.u32(), r.u32(), r.u32()) == (1, 0, lst, max(start, 0)), "list head")
        check((r.u32(), r.u32()) == (60, count), "list from %d" % start)
        items = [r.value() for _ in range(count)]
        r.done()
        check(first is None or items[0] == ("real", first), "list item %r" % (items[:1],))
    # Grids: 20 x 20 shows all 20 columns at start -1, 21 x 20 none.
    for grid, width, columns in ((g20, 20, 20), (g21, 21, 0)):
        r = c.call(DATA, struct.pack("<IIIi", 1, 5, grid, -1))
        check((r.u32(), r.u32(), r.u32(), r.u32()) == (1, 5, grid, 0), "grid head")
        check((r.u32(), r.u32(), r.u32()) == (width, 20, columns), "grid %d x 20" % width)
        [r.value() for _ in range(columns * 20)]
        r.done()
    # A buffer of 1,500 bytes, page 3: its last page, from 1024, 476 bytes.
    r = c.call(BUFFERS, struct.pack("<iiI", 1, buf, 3))
    check((r.u32(), r.u32(), r.u32()) == (1, buf, 1500), "buffer head")
    kind, alignment, position, start, count = r.u32(), r.u32(), r.u32(), r.u32(), r.u32()
    check((kind, alignment, start, count) == (0, 1, 1024, 476), "buffer page %r" % ((kind, alignment, start, count),))
    check(r.bytes(476) == b"\x07" * 476, "the buffer's bytes")
    r.done()
    # The controller follows no path: path_index -1 and zeros.
    r = c.call(INSTANCES, struct.pack("<II", 1, CTL))
    check((r.u32(), r.u32(), r.u32()) == (1, CTL, 1), "instance head")
    inst = read_instance(r)
    r.done()
    check(inst["path_index"] == 0xFFFFFFFF, "path_index %r" % inst["path_index"])
    check([inst[k] for k in ("path_position", "path_positionprevious", "path_endaction", "path_scale",
                             "path_speed", "path_orientation")] == [0] * 6, "the path fields")
    # Watches: a global's value, and an expression that fails.
    r = c.call(WATCHES, struct.pack("<II", 2, 7) + global_read("counter") + struct.pack("<I", 8) +
               expression("bad", struct.pack("<2I", CALL_I, 0), functions=[("no_such_function", [0])]))
    check((r.u32(), r.u32()) == (2, 7), "watch head")
    check(r.value() == g["counter"], "the watch of global.counter")
    check((r.u32(), r.value()) == (8, ("string", "Unable to evaluate")), "the failing watch")
    r.done()
    # The surface read back: 2 x 2 red pixels.
    r = c.call(TEXTURES, struct.pack("<iII", 1, surf, 0))
    check(r.u32() == 1, "texture count")
    texture, surface, w, h, n = r.s32(), r.s32(), r.u32(), r.u32(), r.u32()
    check((surface, w, h, n) == (surf, 2, 2, 16) and texture >= 0, "the surface %r" % ((texture, surface, w, h, n),))
    check(r.bytes(16) == bytes([255, 0, 0, 255]) * 4, "the surface's pixels")
    r.done()
    # The same pixels read as the texture behind it.
    r = c.call(TEXTURES, struct.pack("<iII", 1, texture, 1))
    check(r.u32() == 1, "texture count")
    check((r.s32(), r.s32(), r.u32(), r.u32(), r.u32()) == (texture, -1, 2, 2, 16), "the texture's head")
    check(r.bytes(16) == bytes([255, 0, 0, 255]) * 4, "the texture's pixels")
    r.done()
    # One request reads back at most 256 textures: those past them answer -1.
    r = c.call(TEXTURES, struct.pack("<i", 300) + struct.pack("<II", texture, 1) * 300)
    check(r.u32() == 300, "texture count")
    for k in range(300):
        head = r.s32()
        if k < 256:
            check(head == texture, "texture read %d: %d" % (k, head))
            r.s32(), r.u32(), r.u32(), r.bytes(r.u32())
        else:
            check(head == -1, "texture read %d past the bound: %d" % (k, head))
    r.done()
    # Setting an element: the list's item 3 becomes 42.
    r = c.call(SET, struct.pack("<5Id", 0, lst, 3, 0, 0, 42.0))
    check(r.u32() == 1, "set element")
    r.done()
    r = c.call(DATA, struct.pack("<IIIi", 1, 0, lst, 3))
    r.u32(), r.u32(), r.u32(), r.u32(), r.u32(), r.u32()
    check(r.value() == ("real", 42.0), "the element set")


def case_hostile(args):
    # Without the option no socket listens.
    plain = args.start("dbg_game.win", [], frames=2000000)
    plain.wait_line(r"Entering main loop")
    check(not listening_sockets(plain.process.pid), "a socket listens without -debugserver")
    plain.kill()
    runner, port, token = start(args)
    # Nothing is answered before the token; the token's request then gets its answer.
    c = Client(port, token, first=request(PICKED))
    r = c.call(STATE, struct.pack("<i", 0))
    check(r.u32() == 1, "the first answer is the one after the token")
    # An engine packet on the link is dropped (it never reaches the game as an event).
    c.sock.sendall(netpeer.packet(b"hello, game"))
    check(c.call(STATE, struct.pack("<i", 0)).u32() == 1, "the link after stray bytes")
    # A wrong token ends the connection (a second client only once the first has gone).
    c.close()
    runner.wait_line(r"^Debugger disconnected$")
    bad = Client(port, "0" * 32)
    runner.wait_line(r"^Debugger: wrong token$")
    check(netpeer.recv_until_closed(bad.sock) == b"", "the wrong token got an answer")
    bad.close()
    # A connection that gives no token is dropped at its login deadline (on the runner's
    # clock, virtual here), and the place is free for the next client.
    silent = Client(port)
    runner.wait_line(r"^Debugger: no token within 5 seconds, the connection is dropped$")
    check(netpeer.recv_until_closed(silent.sock) == b"", "the silent connection got an answer")
    silent.close()
    # A condition whose fix-up lies outside its code is refused, and the game runs on.
    c = Client(port, token)
    runner.wait_line(r"^Debugger connected$")
    s, d = game_layout(c)
    step = s.codes["ctl_step"]
    outside = expression("x", struct.pack("<2I", PUSH_GLOBAL, 0xA0000000), variables=[("counter", [(0, 1000)])])
    c.set_breakpoints([(s.code_address[step] + d.offset(step, 10), True, outside)])
    runner.wait_line(r"^Debugger: breakpoint condition refused: a fix-up of \"counter\" lies outside the code$")
    c.send(RESUME)
    deadline = time.monotonic() + WAIT
    while c.globals().get("counter", ("real", 0))[1] < 5:
        check(time.monotonic() < deadline, "the game does not run on")
    check(c.state()["paused"] == 0, "the refused breakpoint stopped the game")


def listening_sockets(pid):
    """The TCP sockets in LISTEN state that the process holds."""
    inodes = set()
    fd = "/proc/%d/fd" % pid
    for name in os.listdir(fd):
        try:
            m = re.match(r"socket:\[(\d+)\]", os.readlink(os.path.join(fd, name)))
        except OSError:
            continue
        if m:
            inodes.add(m.group(1))
    found = []
    for table in ("tcp", "tcp6"):
        with open("/proc/%d/net/%s" % (pid, table)) as f:
            for row in f.readlines()[1:]:
                cols = row.split()
                if cols[3] == "0A" and cols[9] in inodes:
                    found.append(cols[1])
    return found


def case_dialog(args):
    hold = os.path.join(args.games, "dialog_%d.hold" % os.getpid())
    if os.path.exists(hold):
        os.remove(hold)
    env = {"ZV_TEST_DIALOG_ANSWERS": "question ok", "ZV_TEST_DIALOG_HOLD": hold}
    runner, c = login(args, game="dbg_dialog.win", extra_env=env)
    c.send(RESUME)
    # The question is up (its message queued) while the thread serves the link.
    deadline = time.monotonic() + WAIT
    seen = False
    while not seen:
        check(time.monotonic() < deadline, "no dialog message")
        seen = (1, "Show modal dialog") in c.update()["messages"]
    held = c.globals()
    check(held["counter"] == ("real", 3.0) and "answer" not in held, "the game is not held in its dialog: %r" % held)
    # The thread reads no texture: the device belongs to the main thread, held in the dialog.
    r = c.call(TEXTURES, struct.pack("<iII", 1, int(held["surf"][1]), 0))
    check((r.u32(), r.s32()) == (1, -1), "a texture read on the debugger thread")
    r.done()
    with open(hold, "w"):
        pass
    deadline = time.monotonic() + WAIT
    while "answer" not in c.globals():
        check(time.monotonic() < deadline, "the dialog did not end")
    check(c.globals()["answer"] == ("real", 1.0), "the question's answer")
    os.remove(hold)


def case_gcwait(args):
    # With the collector on the game waits while it is prepared, before its main loop.
    runner, c = login(args, game="dbg_gc.win")
    runner.wait_line(r"^\.\.\.Waiting for debugger to connect\.\.\.$", after=0)
    check(runner.count(r"Entering main loop") == 0, "the main loop began before the debugger was ready")
    c.set_breakpoints([])
    c.send(RESUME)
    runner.wait_line(r"Entering main loop")
    deadline = time.monotonic() + WAIT
    while c.globals().get("ticks") != ("real", 1.0):
        check(time.monotonic() < deadline, "the game does not run")


CASES = {"protocol": case_protocol, "nofile": case_nofile, "breakpoints": case_breakpoints,
         "payloads": case_payloads, "hostile": case_hostile, "dialog": case_dialog, "gcwait": case_gcwait}

if __name__ == "__main__":
    sys.exit(netpeer.main(CASES))
