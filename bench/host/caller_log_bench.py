#!/usr/bin/python3
"""What the caller log costs, run by hand (never in CI): the same host measured without
the log (standard error to /dev/null, no --log) and with it (standard error to a file and
--log FILE), side by side in interleaved rounds.

Per round and setting: the median echo of typed keys at the command prompt, the median
round trip of a logged command (X, which toggles expert mode: one log line each), and a
16 MiB 1K-XModem download received by lrzsz's rx (two log lines).

    cmake --preset release && cmake --build build/release --target quayside
    /usr/bin/python3 bench/host/caller_log_bench.py [build/release/quayside] [--rounds 3]
"""
import argparse
import os
import shutil
import socket
import statistics
import subprocess
import tempfile
import time

from bench_socket import expect, free_port

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
MIB = 1024 * 1024


def drain_quiet(sock, quiet=0.5):
    sock.settimeout(quiet)
    try:
        while sock.recv(65536):
            pass
    except socket.timeout:
        pass


def one_round(binary, bbs, with_log, mib, echoes, commands):
    port = free_port()
    log = os.path.join(bbs, "callers.log")
    args = [binary, "--headless", "--com", "1=tcp:127.0.0.1:%d" % port]
    if with_log:
        args += ["--log", log]
    err = open(os.path.join(bbs, "stderr.log") if with_log else os.devnull, "ab")
    host = subprocess.Popen(args, cwd=bbs, stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=err)
    try:
        time.sleep(3)  # reset and init of the modem
        caller = socket.create_connection(("127.0.0.1", port))
        caller.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        expect(caller, b"Enter First Name : ", timeout=60)
        caller.sendall(b"Guest User guest\r")
        expect(caller, b"Continue...", timeout=60)
        caller.sendall(b"\r")
        expect(caller, b"Select : ", timeout=60)

        keys = []
        for i in range(echoes):
            key, answer = (b"x", b"x") if i % 2 == 0 else (b"\b", b"\b \b")
            start = time.perf_counter()
            caller.sendall(key)
            expect(caller, answer, timeout=5)
            keys.append((time.perf_counter() - start) * 1000)

        trips = []
        for i in range(commands):
            prompt = b"(? for Help) : " if i % 2 == 0 else b"Select : "
            start = time.perf_counter()
            caller.sendall(b"X\r")
            expect(caller, prompt, timeout=5)
            trips.append((time.perf_counter() - start) * 1000)
        if commands % 2 == 1:  # back to the full menu
            caller.sendall(b"X\r")
            expect(caller, b"Select : ", timeout=60)

        caller.sendall(b"D BIG.BIN\r")
        expect(caller, b"Enter a number : ", timeout=60)
        caller.sendall(b"2\r")
        drain_quiet(caller, 1.5)  # the host's opening purge before the transfer
        target = os.path.join(bbs, "received.bin")
        caller.settimeout(None)  # a socket with a time-out is non-blocking underneath
        start = time.perf_counter()
        rx = subprocess.run(["rx", "-c", "received.bin"], cwd=bbs, stdin=caller.fileno(),
                            stdout=caller.fileno(), stderr=subprocess.DEVNULL)
        seconds = time.perf_counter() - start
        ok = rx.returncode == 0 and os.path.getsize(target) >= mib * MIB
        if os.path.exists(target):
            os.remove(target)
        caller.close()
    finally:
        host.terminate()
        host.wait(30)
        err.close()
    return statistics.median(keys), statistics.median(trips), seconds, ok


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary", nargs="?", default=os.path.join(ROOT, "build/release/quayside"))
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--mib", type=int, default=16)
    parser.add_argument("--echoes", type=int, default=300)
    parser.add_argument("--commands", type=int, default=100)
    args = parser.parse_args()

    bbs = tempfile.mkdtemp(prefix="quayside-logbench-")
    try:
        shutil.copytree(os.path.join(ROOT, "demo"), bbs, dirs_exist_ok=True)
        with open(os.path.join(bbs, "FILES", "BIG.BIN"), "wb") as f:
            f.write(os.urandom(args.mib * MIB))
        results = {False: [], True: []}
        for round_number in range(args.rounds):
            # Which setting goes first alternates, so an order effect cannot pass for a cost.
            for with_log in ((False, True) if round_number % 2 == 0 else (True, False)):
                results[with_log].append(one_round(os.path.abspath(args.binary), bbs, with_log,
                                                   args.mib, args.echoes, args.commands))
        with open(os.path.join(bbs, "callers.log")) as f:
            lines = f.read().splitlines()
        print("%-12s %12s %14s %16s %8s" % ("", "echo (ms)", "command (ms)",
                                            "%d MiB (s)" % args.mib, "ok"))
        best = {}
        for with_log in (False, True):
            rows = results[with_log]
            best[with_log] = (min(r[0] for r in rows), min(r[1] for r in rows),
                              min(r[2] for r in rows))
            print("%-12s %12.3f %14.3f %16.2f %8s" % (
                "with log" if with_log else "without log", *best[with_log],
                all(r[3] for r in rows)))
        cost = [100 * (best[True][i] / best[False][i] - 1) for i in range(3)]
        print("cost of the log (best of %d rounds): echo %+.1f%%, command %+.1f%%, download "
              "%+.1f%% (target under 5%%)" % (args.rounds, *cost))
        print("log lines written in the rounds with the log: %d, e.g.\n  %s"
              % (len(lines), "\n  ".join(lines[-3:])))
    finally:
        shutil.rmtree(bbs, ignore_errors=True)


if __name__ == "__main__":
    main()
