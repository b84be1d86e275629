#!/usr/bin/python3
"""16 MiB 1K-XModem download and upload through the whole host (virtual modem, raw TCP,
lrzsz attached to the caller's socket) against lrzsz sx -k -> rx -c over a loopback TCP
connection, side by side in one run.

usage: transfer_bench.py QUAYSIDE_BINARY [MiB] [rounds]
Run it under `taskset -c 0` for the pinned figures (the host and the peers inherit it).
"""
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tests", "e2e"))
import e2e_support  # noqa: E402

CONFIG = ("PORT:1\r\nBAUD:9600\r\nRINGBACK:N\r\nINIT:ATE0V1S0=0\r\nSTART:C:\\FILES\r\n"
          "BOOT:10\r\nOVERWRITE:10\r\nUSER:Mary Jones secret 10\r\n")


def run_attached(sock, argv, cwd):
    """An lrzsz program with the socket as its standard input and output; its run time."""
    sock.settimeout(None)  # a socket with a timeout is non-blocking underneath
    started = time.perf_counter()
    process = subprocess.Popen(argv, stdin=sock.fileno(), stdout=sock.fileno(),
                               stderr=subprocess.DEVNULL, cwd=cwd)
    status = process.wait()
    elapsed = time.perf_counter() - started
    if status != 0:
        raise SystemExit("%s failed with %d" % (argv[0], status))
    return elapsed


def back_to_menu(caller):
    # The peer may have read the result line and the pause; ENTER brings the menu anyway.
    try:
        caller.expect(b"Continue...", timeout=5)
    except AssertionError:
        pass
    caller.send(b"\r")
    caller.expect(b"Select : ", timeout=30)


def host_round(caller, scratch, command, argv):
    caller.send(command)
    caller.expect(b"Enter a number : ")
    caller.send(b"2\r")
    caller.expect(b"(CTRL-X to Abort)")
    time.sleep(1.2)  # the engine's opening quiet second, as a caller starting by hand
    elapsed = run_attached(caller.sock, argv, scratch)
    back_to_menu(caller)
    return elapsed


def reference_round(scratch, source):
    listener = socket.create_server(("127.0.0.1", 0))
    a = socket.create_connection(listener.getsockname())
    b, _ = listener.accept()
    listener.close()
    started = time.perf_counter()
    sender = subprocess.Popen(["sx", "-q", "-k", source], stdin=a.fileno(), stdout=a.fileno(),
                              stderr=subprocess.DEVNULL, cwd=scratch)
    receiver = subprocess.Popen(["rx", "-q", "-c", "ref.bin"], stdin=b.fileno(),
                                stdout=b.fileno(), stderr=subprocess.DEVNULL, cwd=scratch)
    if receiver.wait() != 0 or sender.wait() != 0:
        raise SystemExit("the reference transfer failed")
    elapsed = time.perf_counter() - started
    a.close()
    b.close()
    return elapsed


def check(path, data):
    with open(path, "rb") as f:
        got = f.read()
    if got[:len(data)] != data or set(got[len(data):]) - {0x1A}:
        raise SystemExit("%s does not match the source" % path)


def main():
    binary = os.path.abspath(sys.argv[1])
    mebibytes = int(sys.argv[2]) if len(sys.argv) > 2 else 16
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    data = os.urandom(mebibytes << 20)
    directory = e2e_support.make_bbs(CONFIG)
    scratch = tempfile.mkdtemp(prefix="quayside-bench-")
    with open(os.path.join(directory, "FILES", "BIG.BIN"), "wb") as f:
        f.write(data)
    source = os.path.join(scratch, "big.bin")
    shutil.copy(os.path.join(directory, "FILES", "BIG.BIN"), source)
    host = e2e_support.Host(directory, line_kind="tcp", binary=binary)
    best = {"download": [], "upload": [], "reference": []}
    try:
        host.wait_listening()
        caller = e2e_support.Caller(host.port)
        caller.expect(b"Enter First Name : ", timeout=40)
        caller.send(b"Mary Jones secret\r")
        caller.expect(b"Select : ")
        for n in range(rounds):
            best["reference"].append(reference_round(scratch, source))
            check(os.path.join(scratch, "ref.bin"), data)
            os.remove(os.path.join(scratch, "ref.bin"))
            best["download"].append(host_round(caller, scratch, b"D BIG.BIN\r",
                                               ["rx", "-q", "-c", "got.bin"]))
            check(os.path.join(scratch, "got.bin"), data)
            os.remove(os.path.join(scratch, "got.bin"))
            name = "UP%d.BIN" % n
            best["upload"].append(host_round(caller, scratch, b"U " + name.encode() + b"\r",
                                             ["sx", "-q", "-k", "big.bin"]))
            check(os.path.join(directory, "FILES", name), data)
        caller.send(b"G\r")
        caller.expect(b"Quayside?  ")
        caller.send(b"\r")
        caller.wait_closed(30)
    finally:
        host.stop()
        shutil.rmtree(directory, ignore_errors=True)
        shutil.rmtree(scratch, ignore_errors=True)
    size = len(data) / 1e6
    reference = min(best["reference"])
    print("%d MiB 1K-XModem CRC, best of %d rounds" % (mebibytes, rounds))
    for row in ("reference", "download", "upload"):
        seconds = min(best[row])
        label = {"reference": "lrzsz sx -k -> rx -c (loopback TCP)",
                 "download": "host D -> rx -c (virtual modem, raw TCP)",
                 "upload": "sx -k -> host U (virtual modem, raw TCP)"}[row]
        print("  %-44s %7.2f s %8.2f MB/s  time ratio %.2f"
              % (label, seconds, size / seconds, seconds / reference))


if __name__ == "__main__":
    main()
