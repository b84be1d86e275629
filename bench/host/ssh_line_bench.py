#!/usr/bin/python3
"""SSH line benchmark, run by hand (never in CI): what the SSH line costs beside telnet and
raw TCP, in one run, each on its own copy of the demo BBS:

  - the median echo of a key typed at the command prompt, over SSH against telnet;
  - a 1K-XModem download of a file of random bytes (16 MiB unless told otherwise) received
    by `rx -c`, over SSH against raw TCP: wall time, and the host's CPU per MiB (and, over
    SSH, the OpenSSH client's, which decrypts what the host encrypts).

The SSH caller is OpenSSH's `ssh -T` with its standard input and output on a socketpair;
the benchmark (and rx) read and write the other end. The rounds are interleaved and the
best of each figure is shown.

    cmake --preset release && cmake --build build/release --target quayside
    /usr/bin/python3 bench/host/ssh_line_bench.py build/release/quayside [--mib 16] [--rounds 2]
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
from caller_log_bench import drain_quiet
from host_bench import cpu_seconds

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
MIB = 1 << 20


class Call:
    """The host on one line kind, and a caller logged on as the demo's guest."""

    def __init__(self, binary, kind, data):
        self.kind = kind
        self.bbs = tempfile.mkdtemp(prefix="quayside-bench-ssh-")
        shutil.copytree(os.path.join(ROOT, "demo"), self.bbs, dirs_exist_ok=True)
        with open(os.path.join(self.bbs, "FILES", "BIG.BIN"), "wb") as f:
            f.write(data)
        self.size = len(data)
        self.port = free_port()
        self.host = subprocess.Popen(
            [os.path.abspath(binary), "--headless", "--com",
             "1=%s:127.0.0.1:%d" % (kind, self.port)],
            cwd=self.bbs, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        self.client = None
        self.sock = self.dial()
        expect(self.sock, b"Enter First Name : ", timeout=60)
        self.sock.sendall(b"Guest User guest\r")
        expect(self.sock, b"Continue...", timeout=60)
        self.sock.sendall(b"\r")
        expect(self.sock, b"Select : ", timeout=60)

    def dial(self):
        end = time.time() + 30
        while self.kind != "ssh":
            try:
                sock = socket.create_connection(("127.0.0.1", self.port))
                sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
                return sock
            except OSError:
                if time.time() > end:
                    raise SystemExit("%s: the host did not listen" % self.kind)
                time.sleep(0.2)
        # The listener opens just after the key is made: wait until it takes a connection
        # (a probe closed at once, before the SSH banner, is dropped by the host).
        while True:
            try:
                socket.create_connection(("127.0.0.1", self.port)).close()
                break
            except OSError:
                if time.time() > end:
                    raise SystemExit("ssh: the host did not listen")
                time.sleep(0.1)
        mine, theirs = socket.socketpair()
        self.client = subprocess.Popen(
            ["ssh", "-T", "-p", str(self.port), "-F", "/dev/null", "-o", "LogLevel=ERROR",
             "-o", "StrictHostKeyChecking=no", "-o", "UserKnownHostsFile=/dev/null",
             "bbs@127.0.0.1"], stdin=theirs, stdout=theirs)
        theirs.close()
        return mine

    def echoes(self, count):
        samples = []
        for i in range(count):
            key, answer = (b"x", b"x") if i % 2 == 0 else (b"\b", b"\b \b")
            start = time.perf_counter()
            self.sock.sendall(key)
            expect(self.sock, answer, timeout=5)
            samples.append((time.perf_counter() - start) * 1000)
        return statistics.median(samples)

    def download(self):
        """Seconds, host CPU seconds, client CPU seconds (ssh only); None when it failed."""
        self.sock.sendall(b"D BIG.BIN\r")
        expect(self.sock, b"Enter a number : ", timeout=60)
        self.sock.sendall(b"2\r")
        drain_quiet(self.sock, 1.5)  # the host's opening purge before the transfer
        self.sock.settimeout(None)
        target = os.path.join(self.bbs, "received.bin")
        host_cpu = cpu_seconds(self.host.pid)
        client_cpu = cpu_seconds(self.client.pid) if self.client else 0.0
        start = time.perf_counter()
        rx = subprocess.run(["rx", "-q", "-c", "received.bin"], cwd=self.bbs,
                            stdin=self.sock.fileno(), stdout=self.sock.fileno(),
                            stderr=subprocess.DEVNULL)
        seconds = time.perf_counter() - start
        host_cpu = cpu_seconds(self.host.pid) - host_cpu
        client_cpu = (cpu_seconds(self.client.pid) - client_cpu) if self.client else 0.0
        with open(target, "rb") as f:
            got = f.read()
        with open(os.path.join(self.bbs, "FILES", "BIG.BIN"), "rb") as f:
            whole = rx.returncode == 0 and got[:self.size] == f.read()
        return (seconds, host_cpu, client_cpu) if whole else None

    def close(self):
        self.sock.close()
        if self.client:
            self.client.wait(30)
        self.host.terminate()
        self.host.wait(30)
        shutil.rmtree(self.bbs, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("binary")
    parser.add_argument("--mib", type=int, default=16)
    parser.add_argument("--echoes", type=int, default=300)
    parser.add_argument("--rounds", type=int, default=2)
    args = parser.parse_args()
    data = os.urandom(args.mib * MIB)
    echo = {"telnet": [], "ssh": []}
    transfer = {"tcp": [], "ssh": []}
    for round_number in range(args.rounds):
        for kind in ("telnet", "tcp", "ssh"):
            call = Call(args.binary, kind, data)
            try:
                if kind in echo:
                    echo[kind].append(call.echoes(args.echoes))
                if kind in transfer:
                    result = call.download()
                    if result is None:
                        raise SystemExit("%s: the download FAILED" % kind)
                    transfer[kind].append(result)
            finally:
                call.close()
        print("round %d done" % (round_number + 1), flush=True)
    print("median echo of %d keys (best round): telnet %.3f ms, ssh %.3f ms"
          % (args.echoes, min(echo["telnet"]), min(echo["ssh"])))
    print("%d MiB 1K-XModem download to rx -c (best round):" % args.mib)
    for kind in ("tcp", "ssh"):
        seconds, host_cpu, client_cpu = min(transfer[kind])
        line = "  %-3s  %6.2f s  %6.2f MiB/s  host CPU %6.2f ms/MiB" % (
            kind, seconds, args.mib / seconds, host_cpu * 1000 / args.mib)
        if kind == "ssh":
            line += "  (ssh client %.2f ms/MiB)" % (client_cpu * 1000 / args.mib)
        print(line)


if __name__ == "__main__":
    main()
