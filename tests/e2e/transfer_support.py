"""Callers of the transfer tests: a raw TCP or telnet line with a dialogue on top, and
XModem peers (lrzsz, python3-xmodem) attached to it for a transfer."""
import os
import re
import socket
import subprocess
import threading
import time

from e2e_support import Caller, hold_span

IAC, DONT, DO, WONT, WILL, SB, SE = 255, 254, 253, 252, 251, 250, 240
# The opening of block 1, 128 or 1024 bytes long.
BLOCK_ONE = re.compile(b"[\x01\x02]\x01\xfe")
# A caller who starts the transfer program by hand does so this long after the host's
# last text, when the host's quiet second has passed.
HAND_START_AFTER = 1.2
PEER = os.path.join(os.environ.get("QUAYSIDE_SOURCE_DIR", "."), "tests", "xmodem",
                    "xmodem_peer.py")


class TelnetCodec:
    """The caller's side of telnet binary: agrees to what the host offers, undoubles IAC
    IAC coming in and doubles 0xFF going out."""

    def __init__(self, sock):
        self.sock = sock
        self.state = 0  # 0 data, 1 after IAC, 2 option verb, 3 in SB, 4 IAC in SB
        self.verb = 0

    def decode(self, data):
        out = bytearray()
        for byte in data:
            if self.state == 0:
                if byte == IAC:
                    self.state = 1
                else:
                    out.append(byte)
            elif self.state == 1:
                if byte == IAC:
                    out.append(IAC)
                    self.state = 0
                elif byte in (WILL, WONT, DO, DONT):
                    self.verb = byte
                    self.state = 2
                elif byte == SB:
                    self.state = 3
                else:
                    self.state = 0
            elif self.state == 2:
                self.answer(self.verb, byte)
                self.state = 0
            elif self.state == 3:
                self.state = 4 if byte == IAC else 3
            else:
                self.state = 0 if byte == SE else 3
        return bytes(out)

    def answer(self, verb, option):
        wanted = option in (0, 1, 3)  # binary, echo, suppress go-ahead
        if verb == WILL:
            self.sock.sendall(bytes([IAC, DO if wanted else DONT, option]))
        elif verb == DO and option != 1:
            self.sock.sendall(bytes([IAC, WILL if wanted else WONT, option]))
        elif verb == DO:
            self.sock.sendall(bytes([IAC, WONT, option]))

    @staticmethod
    def encode(data):
        return data.replace(b"\xff", b"\xff\xff")


class Line(Caller):
    """One caller's connection, raw TCP or telnet: the dialogue is read and written through
    here, and expect() returns what came since the last match."""

    def __init__(self, port, telnet):
        super().__init__(port)
        self.codec = TelnetCodec(self.sock) if telnet else None

    def decode(self, data):
        return self.codec.decode(data) if self.codec else data

    def encode(self, data):
        return self.codec.encode(data) if self.codec else data

    def send(self, data):
        self.sock.sendall(self.encode(data))

    def expect(self, text, timeout=40):
        start = self.seen
        super().expect(text, timeout)
        return self.received[start:self.seen]

    def poll_for(self, text, timeout):
        """Like expect, but False after the timeout."""
        try:
            self.expect(text, timeout)
            return True
        except AssertionError:
            return False

    def run_peer(self, argv, cwd=None, timeout=120, settle=True):
        """Runs an XModem program on the line until it exits; returns its exit status.

        The program talks to the socket through a relay: byte for byte over raw TCP,
        undoubling and doubling 0xFF over telnet. Everything the host sends stays in the
        transcript too, so the result line is seen even when the program read past its end.
        first_block_after is then the seconds from the program's start to the first byte of
        the host's block 1 (None when none came).
        """
        if settle:
            # A caller starts the program by hand, a moment after the host's text: the
            # host's opening purge (a second without a byte from the caller) sends
            # nothing and ends unseen, so this is a span of the caller's, not a wait.
            hold_span(self.last_data_at, HAND_START_AFTER)
        started = time.monotonic()
        transcript_start = len(self.received)
        self.first_block_after = None
        process = subprocess.Popen(argv, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   stderr=subprocess.DEVNULL, bufsize=0, cwd=cwd)
        done = threading.Event()

        def from_host():
            self.sock.settimeout(0.05)
            alive = True
            while not done.is_set():
                try:
                    data = self.sock.recv(65536)
                except socket.timeout:
                    continue
                except OSError:
                    break
                if not data:
                    break
                decoded = self.decode(data)
                self.received += decoded
                if self.first_block_after is None and BLOCK_ONE.search(
                        self.received, transcript_start):
                    self.first_block_after = time.monotonic() - started
                if alive:
                    try:
                        process.stdin.write(decoded)
                    except (BrokenPipeError, ValueError):
                        alive = False

        reader = threading.Thread(target=from_host, daemon=True)
        reader.start()
        while True:
            data = os.read(process.stdout.fileno(), 65536)
            if not data:
                break
            self.sock.sendall(self.encode(data))
        status = process.wait(timeout)
        done.set()
        reader.join()
        for stream in (process.stdin, process.stdout):
            try:
                stream.close()
            except BrokenPipeError:
                pass
        return status

    def close(self):
        self.sock.close()


def xmodem_fill(data, block):
    """What the host's sender delivers: the file, then fill to the end of its last block,
    and a block of fill more when the file ends on a block boundary."""
    blocks = len(data) // block + 1
    return data + b"\x1a" * (blocks * block - len(data))


def awkward_bytes(size, seed=7):
    """Every byte value, then random bytes laced with 0xFF, CR, NUL, CR LF, Ctrl-Z, XON and
    XOFF."""
    import random
    rng = random.Random(seed)
    head = bytes(range(256))
    special = b"\xff\r\x00\r\n\x1a\x11\x13\xff\xff"
    out = bytearray(head[:size])
    while len(out) < size:
        out += special if rng.random() < 0.05 else bytes([rng.randrange(256)])
    return bytes(out[:size])
