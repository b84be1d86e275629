#!/usr/bin/python3
"""How long a receiver started at once waits for block 1 of a download: lrzsz `rx -c` (and
`rx`, checksum) attached to the caller's raw TCP line the moment the host says "Begin your
Download", against one or two host binaries side by side in one run.

usage: first_block_bench.py QUAYSIDE_BINARY [BASELINE_BINARY] [rounds]
"""
import os
import statistics
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tests", "e2e"))
from e2e_support import Host, cleanup, make_bbs  # noqa: E402
from transfer_support import Line  # noqa: E402

CONFIG = ("PORT:1\r\nBAUD:9600\r\nRINGBACK:N\r\nINIT:ATE0V1S0=0\r\nSTART:C:\\FILES\r\n"
          "BOOT:10\r\nOVERWRITE:10\r\nUSER:Mary Jones secret 10\r\n")
RECEIVERS = (("rx -c", ["rx", "-q", "-c", "got"]), ("rx", ["rx", "-q", "got"]))


def measure(binary, rounds):
    """Seconds to block 1 per receiver, one list of rounds each."""
    directory = make_bbs(CONFIG)
    with open(os.path.join(directory, "FILES", "F.BIN"), "wb") as f:
        f.write(os.urandom(1000))
    host = Host(directory, binary=binary)
    scratch = tempfile.mkdtemp(prefix="quayside-first-block-")
    times = {name: [] for name, _ in RECEIVERS}
    try:
        host.wait_listening()
        line = Line(host.port, telnet=False)
        line.expect(b"Enter First Name : ")
        line.send(b"Mary Jones secret\r")
        line.expect(b"Select : ")
        for _ in range(rounds):
            for name, argv in RECEIVERS:
                line.send(b"D F.BIN\r")
                line.expect(b"Enter a number : ")
                line.send(b"1\r")
                line.expect(b"(CTRL-X to Abort)")
                status = line.run_peer(argv, cwd=scratch, settle=False)
                if status != 0 or line.first_block_after is None:
                    raise SystemExit("%s: %s failed with %d" % (binary, name, status))
                times[name].append(line.first_block_after)
                line.expect(b"Continue...")
                line.send(b"\r")
                line.expect(b"Select : ")
        line.close()
    finally:
        host.stop()
        cleanup(directory)
        cleanup(scratch)
    return times


def main():
    args = sys.argv[1:]
    rounds = int(args.pop()) if len(args) > 1 and args[-1].isdigit() else 3
    binaries = args
    if not binaries:
        raise SystemExit(__doc__)
    results = [measure(binary, rounds) for binary in binaries]
    print("seconds from the receiver's start to block 1 (median, min-max of %d)" % rounds)
    for name, _ in RECEIVERS:
        cells = []
        for times in results:
            values = times[name]
            cells.append("%6.2f (%.2f-%.2f)" % (statistics.median(values), min(values),
                                                max(values)))
        print("  %-6s %s" % (name, "   ".join(cells)))
    print("  binaries: %s" % "   ".join(binaries))


if __name__ == "__main__":
    main()
