"""What the Python test peers share: the runner as a child process, and the wire formats
written out from their description (docs/networking.md), with nothing taken from the runner.

A peer runs one of the agents of agent.asm headless, on the driven clock, and reads the lines
it prints as they come. Every wait is bounded, so a runner that stops answering fails the
test instead of hanging it.
"""
import hashlib
import os
import re
import socket
import struct
import subprocess
import threading
import time
import zlib

PACKET_MAGIC = 0xDEADC0DE
DEBUG_MAGIC = 0xBE11C0DE
GREETING = b"QB:Vantor-Connect\x00"
REFUSAL = b"QB:BYE"
ANSWER = struct.pack("<4I", 0x41564251, 1, 16, 0)
CONFIRMATION = struct.pack("<3I", 0x43564251, 1, 12)
WAIT = 20.0  # seconds any one wait may take before the test fails


class Failure(Exception):
    pass


def check(condition, text):
    if not condition:
        raise Failure(text)


def packet(payload):
    """An engine packet: the 12-byte header, then the payload."""
    return struct.pack("<3I", PACKET_MAGIC, 12, len(payload)) + payload


def crc(data):
    """The runner's CRC-32: reflected, started at 0xFFFFFFFF, without the final inversion."""
    return zlib.crc32(data) ^ 0xFFFFFFFF


def rely(kind, seq, payload, good_crc=True):
    """A reliable-layer datagram: CRC, type, sequence id (none for type 0), payload."""
    body = struct.pack("<I", kind) + (b"" if kind == 0 else struct.pack("<I", seq)) + payload
    value = crc(body) ^ (0 if good_crc else 0x5A5A5A5A)
    return struct.pack("<I", value) + body


def free_port(kind=socket.SOCK_STREAM):
    s = socket.socket(socket.AF_INET, kind)
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def recv_exact(sock, n, timeout=WAIT):
    sock.settimeout(timeout)
    data = b""
    while len(data) < n:
        chunk = sock.recv(n - len(data))
        if not chunk:
            raise Failure("connection closed after %d of %d bytes: %r" % (len(data), n, data))
        data += chunk
    return data


def recv_until_closed(sock, timeout=WAIT, limit=1 << 20):
    """Everything the peer sends until it closes (a reset counts as closed)."""
    sock.settimeout(timeout)
    data = b""
    try:
        while len(data) < limit:
            chunk = sock.recv(65536)
            if not chunk:
                break
            data += chunk
    except ConnectionResetError:
        pass
    return data


def connect(port):
    deadline = time.monotonic() + WAIT
    while True:
        try:
            return socket.create_connection(("127.0.0.1", port), timeout=WAIT)
        except ConnectionRefusedError:
            if time.monotonic() > deadline:
                raise
            time.sleep(0.01)


class Capture:
    """Keeps what a peer sent, one file a message, as seeds for the fuzz targets."""

    def __init__(self, folder):
        self.folder = folder

    def keep(self, target, data):
        if not self.folder:
            return
        path = os.path.join(self.folder, target)
        os.makedirs(path, exist_ok=True)
        # Named by content, as libFuzzer names its inputs: runs add to the folder.
        with open(os.path.join(path, hashlib.sha1(data).hexdigest()), "wb") as f:
            f.write(data)


class Runner:
    """The runner on one agent: started headless on the driven clock, its lines read as
    they come."""

    def __init__(self, args, game, params, frames=200000, extra_env=None, options=()):
        env = dict(os.environ)
        env.update({"SDL_VIDEODRIVER": "offscreen", "SDL_AUDIODRIVER": "dummy", "ZV_TEST_VIRTUAL_TIME": "1",
                    "ZV_TEST_MAX_FRAMES": str(frames)})
        env.update(extra_env or {})
        path = os.path.join(args.games, game)
        command = [args.runner, "-game", path, "-headless"] + [str(p) for p in params] + ["-sleepmargin", "0"] + list(options)
        self.lines = []
        self._new = threading.Condition()
        self.process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env)
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()
        self._seen = 0

    def _read(self):
        for raw in self.process.stdout:
            with self._new:
                self.lines.append(raw.decode("utf-8", "replace").rstrip("\n"))
                self._new.notify_all()
        with self._new:
            self.lines.append(None)
            self._new.notify_all()

    def wait_line(self, pattern, timeout=WAIT, after=None):
        """The first line from the last one waited for (or from index after) that matches."""
        rx = re.compile(pattern)
        deadline = time.monotonic() + timeout
        start = self._seen if after is None else after
        with self._new:
            while True:
                for i in range(start, len(self.lines)):
                    line = self.lines[i]
                    if line is None:
                        raise Failure("the runner ended before a line matching %r:\n%s" % (pattern, self.text()))
                    m = rx.search(line)
                    if m:
                        self._seen = i + 1
                        return m
                start = len(self.lines)
                left = deadline - time.monotonic()
                if left <= 0:
                    raise Failure("no line matching %r within %gs:\n%s" % (pattern, timeout, self.text()))
                self._new.wait(left)

    def count(self, pattern, least=0, timeout=WAIT):
        """The lines read so far that match, once there are at least least of them (or the
        runner has ended, or the timeout has passed): a peer's reply can come before the
        reader has taken the line the runner printed first."""
        rx = re.compile(pattern)
        deadline = time.monotonic() + timeout
        with self._new:
            while True:
                n = sum(1 for l in self.lines if l is not None and rx.search(l))
                left = deadline - time.monotonic()
                if n >= least or (self.lines and self.lines[-1] is None) or left <= 0:
                    return n
                self._new.wait(left)

    def text(self):
        return "\n".join(l for l in self.lines if l is not None)

    def finish(self, timeout=WAIT):
        """Waits for the runner to end; its exit code."""
        try:
            code = self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            raise Failure("the runner did not end:\n" + self.text())
        self._reader.join(5)
        return code

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


def main(cases, argv=None):
    """Runs the case named on the command line with --runner, --games and --capture."""
    import argparse
    parser = argparse.ArgumentParser()
    parser.add_argument("--runner", required=True)
    parser.add_argument("--games", required=True)
    parser.add_argument("--capture", default="")
    parser.add_argument("case", choices=sorted(cases))
    args = parser.parse_args(argv)
    args.keep = Capture(args.capture)
    runners = []
    args.start = lambda *a, **k: runners.append(Runner(args, *a, **k)) or runners[-1]
    try:
        cases[args.case](args)
    except Failure as e:
        print("FAILED:", e)
        return 1
    finally:
        for r in runners:
            r.kill()
    print("passed:", args.case)
    return 0
