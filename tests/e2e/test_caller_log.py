"""The caller log of the real binary: a refused logon, a logon, a 1K-XModem download and
a goodbye give their lines in order, in the --log file and on standard error alike, and
neither password appears anywhere the host writes."""
import os
import re
import socket
import sys
import time
import unittest

from xmodem import XMODEM

sys.path.insert(0, os.path.dirname(__file__))
from e2e_support import Caller, Host, cleanup, make_bbs  # noqa: E402

PAYLOAD = bytes(range(256)) * 12  # 3072 bytes: three 1K blocks


def download(caller, stream):
    """Receives a file with python3-xmodem over the caller's socket, once the host's text
    before the transfer has passed (the receiver would count it as line errors)."""
    caller.read_for(1.0)
    caller.seen = len(caller.received)
    pending = bytearray()

    def getc(size, timeout=1):
        end = time.time() + timeout
        while len(pending) < size and time.time() < end:
            caller.sock.settimeout(max(0.01, end - time.time()))
            try:
                data = caller.sock.recv(4096)
            except socket.timeout:
                continue
            if not data:
                break
            pending.extend(data)
        if len(pending) < size:
            return None
        data = bytes(pending[:size])
        del pending[:size]
        return data

    def putc(data, timeout=1):
        caller.sock.sendall(data)
        return len(data)

    ok = XMODEM(getc, putc).recv(stream, crc_mode=1, timeout=10, quiet=True)
    caller.received += bytes(pending)  # what followed the transfer
    return ok


class CallerLog(unittest.TestCase):
    def setUp(self):
        self.directory = make_bbs()
        with open(os.path.join(self.directory, "FILES", "TIDES.BIN"), "wb") as f:
            f.write(PAYLOAD)
        self.log = os.path.join(self.directory, "callers.log")
        self.host = Host(self.directory, extra=("--log", self.log))
        self.host.wait_listening()

    def tearDown(self):
        cleanup(self.directory)

    def test_calls_logged_in_order_without_passwords(self):
        caller = Caller(self.host.port)
        caller.expect(b"    Enter First Name : ", timeout=40)
        caller.send(b"Mary Jones badpass\r")
        caller.expect(b"Invalid Logon!!")
        self.assertTrue(caller.wait_closed(30), "the host never hung up")
        caller.close()

        # The next caller dials at once: a ring while the host restarts its modem after the
        # refused call is answered once the modem is back.
        caller = Caller(self.host.port)
        caller.expect(b"    Enter First Name : ", timeout=40)
        caller.send(b"Mary Jones secret\r")
        caller.expect(b"Select : ")
        caller.send(b"D TIDES.BIN\r")
        caller.expect(b"Enter a number : ")
        caller.send(b"2\r")
        received = __import__("io").BytesIO()
        self.assertTrue(download(caller, received))
        self.assertEqual(received.getvalue()[:len(PAYLOAD)], PAYLOAD)
        caller.expect(b"Download Complete.")
        caller.expect(b"Continue...")
        caller.send(b"\r")
        caller.expect(b"Select : ")
        caller.send(b"G\r")
        caller.expect(b"Quayside?  ")
        caller.send(b"\r")
        self.assertTrue(caller.wait_closed(30), "the host never hung up")
        caller.close()
        self.host.wait_for_output("hang-up: goodbye (G)")
        self.assertEqual(self.host.stop(), 0, self.host.text())

        with open(self.log, encoding="latin-1") as f:
            logged = f.read()
        stamp = r"\d{4}-\d\d-\d\d \d\d:\d\d:\d\d "
        events = [re.sub("^" + stamp, "", line) for line in logged.splitlines()]
        self.assertTrue(all(re.match(stamp, line) for line in logged.splitlines()), logged)
        self.assertEqual(events, [
            "COM1 [-] host started",
            "COM1 [-] call answered: CONNECT 9600",
            "COM1 [-] logon refused: Mary Jones (wrong password)",
            "COM1 [-] hang-up: logon failed",
            "COM1 [-] call answered: CONNECT 9600",
            "COM1 [Mary Jones] logon accepted: Mary Jones",
            "COM1 [Mary Jones] command: D TIDES.BIN",
            "COM1 [Mary Jones] download: TIDES.BIN, 1K-XModem, 3072 bytes, "
            "Transmission Successful",
            "COM1 [Mary Jones] command: G",
            "COM1 [Mary Jones] hang-up: goodbye (G)",
            "COM1 [-] host stopped",
        ])
        # Standard error (gathered with standard output here) has the same lines.
        output = self.host.text()
        for line in logged.splitlines():
            self.assertIn(line, output)
        for text in (logged, output):
            self.assertNotIn("badpass", text)
            self.assertNotIn("secret", text)


if __name__ == "__main__":
    unittest.main()
