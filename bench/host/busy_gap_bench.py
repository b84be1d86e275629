#!/usr/bin/python3
"""The longest silence a caller sees while the host is busy: L over a directory of many
files, and R over a long public board, with every Continue? answered at once.

usage: busy_gap_bench.py QUAYSIDE_BINARY [QUAYSIDE_BINARY ...] [--files N] [--messages N]

The host works through a long stretch without waiting for the caller; what it sends goes
out while it waits for room in the transmit ring. Shown per binary: the whole command's
time, and the longest and the 99th-percentile gap between two arrivals of bytes. The quiet
second the host keeps before each Continue? and before the prompt that ends the command
(it drains the caller's typing first) is its own rule, not a stall: a gap that ends with
their text is left out.
"""
import argparse
import os
import shutil
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tests", "e2e"))
import e2e_support  # noqa: E402

CONFIG = ("PORT:1\r\nBAUD:9600\r\nRINGBACK:N\r\nINIT:ATE0V1S0=0\r\nSTART:C:\\FILES\r\n"
          "USER:Mary Jones secret 10\r\nUSER:Bob Smith pw 10\r\n")
CONTINUE = b"Continue? ({Y}/[N]) "
PROMPT = b"(? for Help) : "  # the expert command prompt


def public_board(count):
    """A public board of count messages of about 1 KiB each, as the host writes them."""
    lines = []
    for n in range(count):
        lines.append("Message #%d\r\nFrom: Bob Smith\r\nTo: ALL\r\nDate: 01/01/26\r\n"
                     "Subject: note %d\r\n" % (n + 1, n + 1))
        lines.extend(["%05d %s\r\n" % (n, "x" * 70)] * 13)
        lines.append("\r\n")
    return "".join(lines)


def timed_command(caller, command, until, then=None):
    """Sends command (and then, once its text has come) and reads to until, answering Y at
    every Continue?; seconds, gaps."""
    sock = caller.sock
    caller.send(command)
    if then is not None:
        caller.expect(then[0])
        caller.send(then[1])
    started = last = time.perf_counter()
    gaps = []
    tail = b""
    transcript = b""
    while True:
        sock.settimeout(60)
        chunk = sock.recv(65536)
        if not chunk:
            raise SystemExit("connection closed")
        now = time.perf_counter()
        tail = (tail + chunk)[-200:]
        transcript += chunk
        # The quiet second before a Continue? or the prompt is the host's rule (it drains
        # the caller's typing first): their text ends that gap.
        if b"Continue" not in tail and until not in tail:
            gaps.append((now - last, chunk[:60]))
        last = now
        if CONTINUE in tail or b"Continue..." in tail:
            caller.send(b"Y\r" if CONTINUE in tail else b"\r")
            tail = b""
            last = time.perf_counter()
        elif until in tail:
            if os.environ.get("BUSY_GAP_TRANSCRIPT"):
                sys.stderr.write(repr(transcript[:3000]) + "\n")
            return now - started, sorted(gaps)


def run(binary, files, messages):
    directory = e2e_support.make_bbs(CONFIG)
    listing = os.path.join(directory, "FILES", "MANY")
    os.mkdir(listing)
    for n in range(files):
        with open(os.path.join(listing, "F%07d.TXT" % n), "w") as f:
            f.write("x")
    with open(os.path.join(directory, "PUBLIC.QS"), "w", newline="") as f:
        f.write(public_board(messages))
    host = e2e_support.Host(directory, line_kind="tcp", binary=binary)
    results = {}
    try:
        host.wait_listening()
        caller = e2e_support.Caller(host.port)
        caller.expect(b"Enter First Name : ", timeout=40)
        caller.send(b"Mary Jones secret\r")
        caller.expect(b"Continue...")  # the bulletin of mail notices
        caller.send(b"\r")
        caller.expect(b"Select : ")
        caller.send(b"X\r")  # expert prompts: no "Press <ENTER>" after the listing
        caller.expect(PROMPT)
        caller.send(b"C MANY\r")
        caller.expect(PROMPT)
        results["L of %d files" % files] = timed_command(caller, b"L\r", PROMPT)
        results["R of %d messages" % messages] = timed_command(
            caller, b"R\r", PROMPT, then=(b"Select One : ", b"u\r"))
        caller.close()
    finally:
        host.stop()
        shutil.rmtree(directory, ignore_errors=True)
    return results


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binaries", nargs="+")
    parser.add_argument("--files", type=int, default=10000)
    parser.add_argument("--messages", type=int, default=1000)
    args = parser.parse_args()
    for binary in args.binaries:
        print(binary)
        for name, (seconds, gaps) in run(binary, args.files, args.messages).items():
            p99 = gaps[int(len(gaps) * 0.99)][0] if gaps else 0.0
            longest, before = gaps[-1] if gaps else (0.0, b"")
            print("  %-22s %7.2f s  longest gap %7.2f ms (before %r)  99th percentile %6.2f ms"
                  % (name, seconds, longest * 1000, before[:24], p99 * 1000))


if __name__ == "__main__":
    main()
