"""D and U through the real binary: lrzsz (rx, rx -c, sx, sx -k) and python3-xmodem on
the caller's side, over raw TCP and over telnet binary; downloads and uploads of awkward
bytes, overwrites with and without a backup at and below OVERWRITE:, CAN CAN, a flood at
the protocol menu, a caller who drops the line mid-upload, receivers started at once and
a sender that sends its EOT once. The raw TCP and telnet
calls run side by side."""
import os
import struct
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from e2e_support import Host, cleanup, make_bbs  # noqa: E402
from transfer_support import PEER, Line, awkward_bytes, xmodem_fill  # noqa: E402

CONFIG = (
    "PORT:1\r\nBAUD:9600\r\nRINGBACK:N\r\nINIT:ATE0V1S0=0\r\n"
    "START:C:\\FILES\r\nBOOT:10\r\nOVERWRITE:10\r\n"
    "USER:Mary Jones secret 10\r\nUSER:Bob Smith pw 2\r\n"
)
PRESS_ENTER = b"\t\tPress <ENTER> to Continue..."
SIZES = [0, 1, 1000, 1024, 1 << 20]
CAN = b"\x18"


def crc16(data):
    crc = 0
    for byte in data:
        crc ^= byte << 8
        for _ in range(8):
            crc = ((crc << 1) ^ 0x1021) if crc & 0x8000 else crc << 1
            crc &= 0xFFFF
    return crc


def frame(number, data):
    data = data.ljust(128, b"\x1a")
    return bytes([1, number & 0xFF, 0xFF - (number & 0xFF)]) + data + struct.pack(">H", crc16(data))


def begin_upload(line, name):
    """U with XModem, up to the host's first call for a block."""
    line.send(b"U " + name + b"\r")
    line.expect(b"Enter a number : ")
    line.send(b"1\r")
    line.expect(b"(CTRL-X to Abort)\r\n")
    line.expect(b"C", timeout=10)


class Session:
    """A logged-on caller and the BBS directory behind it."""

    def __init__(self, test, host, telnet, logon=b"Mary Jones secret\r"):
        self.test = test
        self.host = host
        self.line = Line(host.port, telnet)
        self.line.expect(b"Enter First Name : ")
        self.line.send(logon)
        self.line.expect(b"Select : ")
        self.scratch = tempfile.mkdtemp(prefix="quayside-peer-")

    def area(self, name):
        return os.path.join(self.host.directory, "FILES", name)

    def menu_answer(self, command, answer):
        self.line.send(command)
        self.line.expect(b"Enter a number : ")
        self.line.send(answer)

    def finish(self, result):
        shown = self.line.expect(PRESS_ENTER)
        self.test.assertIn(b"\r\n\x07\t" + result + b"\r\n", shown)
        self.line.send(b"\r")
        self.line.expect(b"Select : ")

    def download(self, name, answer, argv, settle=True):
        self.menu_answer(b"D " + name.encode() + b"\r", answer)
        self.line.expect(b"(CTRL-X to Abort)")
        # lrzsz takes plain names only: the peers run in the scratch directory.
        target = os.path.join(self.scratch, "got")
        if os.path.exists(target):
            os.remove(target)
        status = self.line.run_peer([a.replace("TARGET", "got") for a in argv], cwd=self.scratch,
                                    settle=settle)
        self.finish(b"Download Complete.")
        self.test.assertEqual(status, 0)
        with open(target, "rb") as f:
            return f.read()

    def upload(self, name, data, argv, questions=()):
        source = os.path.join(self.scratch, "send")
        with open(source, "wb") as f:
            f.write(data)
        self.line.send(b"U " + name.encode() + b"\r")
        for answer in questions:
            self.line.expect(b"(Y/N) : ")
            self.line.send(answer)
        self.line.expect(b"Enter a number : ")
        self.line.send(b"2\r" if "-k" in argv or "xmodem1k" in argv else b"1\r")
        self.line.expect(b"(CTRL-X to Abort)\r\n")
        status = self.line.run_peer([a.replace("SOURCE", "send") for a in argv], cwd=self.scratch)
        self.finish(b"Upload Complete")
        self.test.assertEqual(status, 0)

    def goodbye(self):
        self.line.send(b"G\r")
        self.line.expect(b"Quayside?  ")
        self.line.send(b"\r")
        self.test.assertTrue(self.line.wait_closed(30), "the host never hung up")
        self.line.close()
        cleanup(self.scratch)


def make_area():
    directory = make_bbs(CONFIG)
    for size in SIZES:
        with open(os.path.join(directory, "FILES", "F%d.BIN" % size), "wb") as f:
            f.write(awkward_bytes(size, seed=size))
    return directory


def downloads(check, host, telnet, sizes):
    session = Session(check, host, telnet)
    for size in sizes:
        data = awkward_bytes(size, seed=size)
        name = "f%d.bin" % size  # typed in lower case: names are not case-sensitive
        variants = [(b"1\r", ["rx", "-q", "-c", "TARGET"], 128),
                    (b"2\r", ["rx", "-q", "-c", "TARGET"], 1024)]
        if size == 1000:  # checksum blocks and python3-xmodem, once each
            variants.append((b"1\r", ["rx", "-q", "TARGET"], 128))
            variants.append((b"2\r", ["/usr/bin/python3", PEER, "recv", "crc", "TARGET"],
                             1024))
        for answer, argv, block in variants:
            got = session.download(name, answer, argv)
            check.assertEqual(got, xmodem_fill(data, block), (size, argv, telnet))
    session.goodbye()

def uploads_and_overwrites(check, host, telnet):
    session = Session(check, host, telnet)
    for size, argv in ((1, ["sx", "-q", "SOURCE"]), (1000, ["sx", "-q", "SOURCE"]),
                       (1000, ["sx", "-q", "-k", "SOURCE"]),
                       (1 << 20, ["sx", "-q", "-k", "SOURCE"])):
        data = awkward_bytes(size, seed=size + 1)
        name = "U%d%s.BIN" % (size % 100000, "K" if "-k" in argv else "")
        session.upload(name.lower(), data, argv)
        with open(session.area(name), "rb") as f:
            stored = f.read()
        # The file, then the fill of its last block (128 or 1024 bytes).
        check.assertEqual(stored[:size], data, (name, telnet))
        check.assertTrue(set(stored[size:]) <= {0x1A} and len(stored) - size < 1024)
    data = awkward_bytes(3000, seed=5)
    session.upload("PY.BIN", data, ["/usr/bin/python3", PEER, "send", "xmodem1k", "SOURCE"])
    with open(session.area("PY.BIN"), "rb") as f:
        check.assertEqual(f.read()[:3000], data)

    # Over an existing file at OVERWRITE: (Mary is level 10): with and without backup.
    old = b"old file\r\n"
    for name, backup_answer, backup in (("DATA.TXT", b"Y\r", "DATA.BAK"),
                                        ("NOBAK.TXT", b"N\r", None)):
        with open(session.area(name), "wb") as f:
            f.write(old)
        new = awkward_bytes(500, seed=9)
        session.upload(name, new, ["sx", "-q", "SOURCE"], questions=(b"Y\r", backup_answer))
        with open(session.area(name), "rb") as f:
            check.assertEqual(f.read()[:500], new)
        if backup:
            with open(session.area(backup), "rb") as f:
                check.assertEqual(f.read(), old)
        else:
            check.assertFalse(os.path.exists(session.area("NOBAK.BAK")))
    session.goodbye()

    # Below OVERWRITE: Bob (level 2) may not replace it.
    session = Session(check, host, telnet, logon=b"Bob Smith pw\r")
    session.line.send(b"U DATA.TXT\r")
    shown = session.line.expect(PRESS_ENTER)
    check.assertIn(b"\t\tFile already exists!\r\n\r\n", shown)
    check.assertNotIn(b"Overwrite", shown)
    session.line.send(b"\r")
    session.line.expect(b"Select : ")
    session.goodbye()

def cancel_flood_and_dropped_line(check, host, telnet):
    session = Session(check, host, telnet)
    line = session.line
    # The caller cancels a download with CAN CAN after the first block.
    session.menu_answer(b"D F1048576.BIN\r", b"1\r")
    line.expect(b"(CTRL-X to Abort)")
    for _ in range(10):  # calling as a receiver does, until the first block comes
        line.send(b"C")
        if line.poll_for(b"\x01\x01\xfe", 3):
            break
    line.send(CAN + CAN)
    session.finish(b"Download -- FAILED!! --")

    # An upload over an existing file, cancelled after one block: the old file stays.
    with open(session.area("KEEP.TXT"), "wb") as f:
        f.write(b"precious\r\n")
    line.send(b"U KEEP.TXT\r")
    for answer in (b"Y\r", b"Y\r"):
        line.expect(b"(Y/N) : ")
        line.send(answer)
    line.expect(b"Enter a number : ")
    line.send(b"1\r")
    line.expect(b"(CTRL-X to Abort)\r\n")
    line.expect(b"C", timeout=10)
    line.send(frame(1, b"\xff\r\n" * 40))
    line.expect(b"\x06")
    line.send(CAN + CAN)
    session.finish(b"Upload -- FAILED!! --")
    with open(session.area("KEEP.TXT"), "rb") as f:
        check.assertEqual(f.read(), b"precious\r\n")
    check.assertEqual(sorted(n for n in os.listdir(os.path.dirname(session.area("X")))
                            if not n.startswith("F")), ["KEEP.TXT"])

    # A flood of bytes at the protocol menu: the first one answers, no transfer.
    line.send(b"D F1.BIN\r")
    line.expect(b"Enter a number : ")
    line.send(b"x" * 5000 + b"\r")
    line.expect(b"Select : ", timeout=60)
    check.assertNotIn(b"Ready to send", line.received[-2000:])

    # The caller drops the line after three blocks of a new upload: they are kept,
    # and the next caller is served.
    line.send(b"U PART.BIN\r")
    line.expect(b"Enter a number : ")
    line.send(b"1\r")
    line.expect(b"(CTRL-X to Abort)\r\n")
    line.expect(b"C", timeout=10)
    blocks = [bytes([n]) * 128 for n in (0xFF, 0x0D, 0x1A)]
    for number, block in enumerate(blocks, 1):
        line.send(frame(number, block))
        line.expect(b"\x06")
    line.close()
    cleanup(session.scratch)
    # The host has seen the drop once it logs the cut-off upload, the blocks in place.
    host.wait_for_output("upload: PART.BIN, ")
    session = Session(check, host, telnet)
    with open(session.area("PART.BIN"), "rb") as f:
        check.assertEqual(f.read(), b"".join(blocks))
    session.goodbye()

def quick_starts_and_a_single_eot(check, host, telnet):
    session = Session(check, host, telnet)
    line = session.line
    # Receivers started the moment the host says "Begin": their first call is heard, and
    # block 1 follows the host's quiet second, not the receiver's ten-second retry.
    data = awkward_bytes(1000, seed=1000)
    for answer, argv, block in ((b"1\r", ["rx", "-q", "-c", "TARGET"], 128),
                                (b"2\r", ["rx", "-q", "TARGET"], 1024),
                                (b"1\r", ["/usr/bin/python3", PEER, "recv", "crc", "TARGET"],
                                 128)):
        got = session.download("F1000.BIN", answer, argv, settle=False)
        check.assertEqual(got, xmodem_fill(data, block), argv)
        check.assertIsNotNone(line.first_block_after, argv)
        check.assertLess(line.first_block_after, 2.0, argv)

    # A sender that sends its EOT once gets one ACK, and the upload is complete at once.
    begin_upload(line, b"ONCE.BIN")
    line.send(frame(1, b"sent once"))
    line.expect(b"\x06")
    line.send(b"\x04")
    shown = line.expect(PRESS_ENTER, timeout=5)
    check.assertEqual(shown, b"\x06\r\n\x07\tUpload Complete\r\n" + PRESS_ENTER)
    line.send(b"\r")
    line.expect(b"Select : ")
    with open(session.area("ONCE.BIN"), "rb") as f:
        check.assertEqual(f.read(), b"sent once".ljust(128, b"\x1a"))
    session.goodbye()


def small_downloads(check, host, telnet):
    downloads(check, host, telnet, SIZES[:3])


def whole_block_and_large_downloads(check, host, telnet):
    downloads(check, host, telnet, SIZES[3:])


def run_scenario(scenario, kind):
    """One scenario on its own host; the errors it met, named by its line kind."""
    check = unittest.TestCase()
    directory = make_area()
    host = Host(directory, line_kind=kind)
    errors = []
    try:
        host.wait_listening()
        scenario(check, host, kind == "telnet")
    except Exception as error:  # noqa: BLE001 - reported by the test with its line kind
        errors.append("%s: %r" % (kind, error))
    finally:
        status = host.stop()
        if status != 0:
            errors.append("%s: host exited %d: %s" % (kind, status, host.text()[-500:]))
        cleanup(directory)
    return errors


RUNS = {}


def setUpModule():
    # Every scenario over raw TCP and over telnet at once, each with its own host: the
    # calls mostly wait on the line, so side by side they cost the time of the longest.
    scenarios = (small_downloads, whole_block_and_large_downloads, uploads_and_overwrites,
                 cancel_flood_and_dropped_line, quick_starts_and_a_single_eot)
    pool = ThreadPoolExecutor(max_workers=2 * len(scenarios))
    for scenario in scenarios:
        for kind in ("tcp", "telnet"):
            RUNS[(scenario.__name__, kind)] = pool.submit(run_scenario, scenario, kind)
    pool.shutdown(wait=False)


class Transfers(unittest.TestCase):
    def outcome(self, name):
        errors = RUNS[(name, "tcp")].result() + RUNS[(name, "telnet")].result()
        self.assertEqual(errors, [])

    def test_downloads_of_0_1_and_1000_bytes(self):
        self.outcome("small_downloads")

    def test_downloads_of_1024_bytes_and_1_mib(self):
        self.outcome("whole_block_and_large_downloads")

    def test_uploads_and_overwrites(self):
        self.outcome("uploads_and_overwrites")

    def test_cancel_flood_and_dropped_line(self):
        self.outcome("cancel_flood_and_dropped_line")

    def test_receivers_started_at_once_and_a_single_eot(self):
        self.outcome("quick_starts_and_a_single_eot")


class DiskReserve(unittest.TestCase):
    def test_upload_stops_at_the_reserve_and_a_new_name_keeps_what_came(self):
        # A reserve larger than any disk here: the first block would take the free space
        # below it.
        directory = make_bbs(CONFIG)
        host = Host(directory, extra=("--disk-reserve", "1000000000"))
        try:
            host.wait_listening()
            session = Session(self, host, telnet=False)
            cleanup(session.scratch)  # no peer program here
            line = session.line
            begin_upload(line, b"FULL.BIN")
            line.send(frame(1, b"no room"))
            shown = line.expect(PRESS_ENTER, timeout=10)
            self.assertIn(b"\x18" * 8 + b"\x08" * 8, shown)  # the sender is told to stop
            self.assertIn(b"\r\n\x07\tUpload -- FAILED!! --\r\n", shown)
            with open(os.path.join(directory, "FILES", "FULL.BIN"), "rb") as f:
                self.assertEqual(f.read(), b"")
            line.close()
        finally:
            status = host.stop()
            text = host.text()
            cleanup(directory)
        self.assertEqual(status, 0, text)
        self.assertIn("FULL.BIN stopped, the disk's free space is down to the reserve of "
                      "1000000000 MiB", text)


if __name__ == "__main__":
    unittest.main()
