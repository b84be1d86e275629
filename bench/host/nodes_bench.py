#!/usr/bin/python3
"""Several lines, run by hand (never in CI): calls per second with 1, 2 and 4 nodes side
by side in one run, the memory of a node, and what the mailbox lock costs when 1,000
messages are saved to one mailbox from 1 node and from 4.

A call: connect, the name prompt, logon, one command (X), goodbye, until the host hangs
up. Each node gets one caller who calls again and again; a caller who hears BUSY (the
node is still restarting its modem) dials again at once.

    cmake --preset release && cmake --build build/release --target quayside
    /usr/bin/python3 bench/host/nodes_bench.py [build/release/quayside] [--seconds 60] [--saves 1000]
"""
import argparse
import os
import re
import shutil
import signal
import socket
import subprocess
import tempfile
import threading
import time

from bench_socket import expect, free_port

CONFIG = ("PORT:1\r\nBAUD:9600\r\nRINGBACK:N\r\nINIT:ATE0V1S0=0\r\nSTART:C:\\FILES\r\n"
          "BOOT:10\r\nUSER:Mary Jones secret 10\r\n")
BUSY = b"BUSY - the line is in use"
EXPERT_PROMPT = b"Select One (? for Help) : "


class Door:
    def __init__(self, binary, nodes):
        self.bbs = tempfile.mkdtemp(prefix="quayside-nodes-bench-")
        os.mkdir(os.path.join(self.bbs, "FILES"))
        with open(os.path.join(self.bbs, "QUAYSIDE.CFG"), "w", newline="") as f:
            f.write(CONFIG)
        self.port = free_port()
        self.nodes = nodes
        self.log = os.path.join(self.bbs, "calls.log")
        self.process = subprocess.Popen(
            [binary, "--headless", "--nodes", str(nodes), "--com", "1=tcp:127.0.0.1:%d" % self.port,
             "--log", self.log], cwd=self.bbs, stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # --nodes 1 is the single-line host itself, which says "host started"; a front door
        # says each node is ready.
        ready = r"node ready for calls" if nodes > 1 else r"host started"
        end = time.time() + 60
        while len(re.findall(ready, self.log_text())) < nodes:
            if time.time() > end or self.process.poll() is not None:
                raise SystemExit("the host with %d nodes never came up" % nodes)
            time.sleep(0.1)

    def log_text(self):
        try:
            with open(self.log) as f:
                return f.read()
        except OSError:
            return ""

    def memory(self):
        """(front door, [each node]) as (VmRSS, Pss) in KiB."""
        def of(pid):
            rss = pss = 0
            with open("/proc/%d/status" % pid) as f:
                rss = int(re.search(r"VmRSS:\s+(\d+)", f.read()).group(1))
            with open("/proc/%d/smaps_rollup" % pid) as f:
                pss = int(re.search(r"Pss:\s+(\d+)", f.read()).group(1))
            return rss, pss
        pid = self.process.pid
        try:
            with open("/proc/%d/task/%d/children" % (pid, pid)) as f:
                children = [int(p) for p in f.read().split()]
        except OSError:
            children = []
        return of(pid), [of(child) for child in children]

    def stop(self):
        self.process.send_signal(signal.SIGTERM)
        self.process.wait(30)
        shutil.rmtree(self.bbs, ignore_errors=True)


def logon(port):
    """A caller at the expert menu; None when they heard BUSY."""
    sock = socket.create_connection(("127.0.0.1", port))
    sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    first = b""
    while b"Enter First Name : " not in first and BUSY not in first:
        chunk = sock.recv(4096)
        if not chunk:
            break
        first += chunk
    if b"Enter First Name : " not in first:
        sock.close()
        return None
    sock.sendall(b"Mary Jones secret\r")
    data = expect(sock, b"Select : ", timeout=60)
    if b"Continue..." in data:  # mail waiting
        sock.sendall(b"\r")
        expect(sock, b"Select : ", timeout=60)
    return sock


def one_call(port):
    sock = logon(port)
    if sock is None:
        return False
    sock.sendall(b"X\r")
    expect(sock, EXPERT_PROMPT, timeout=60)
    sock.sendall(b"G\r")
    expect(sock, b"Quayside?  ", timeout=60)
    sock.sendall(b"\r")
    sock.settimeout(60)
    while sock.recv(4096):
        pass
    sock.close()
    return True


def calls_per_second(binary, nodes, seconds):
    door = Door(binary, nodes)
    done = []
    stop_at = time.time() + seconds

    def caller():
        while time.time() < stop_at:
            if one_call(door.port):
                done.append(time.time())

    threads = [threading.Thread(target=caller) for _ in range(nodes)]
    started = time.time()
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    elapsed = time.time() - started
    memory = door.memory()
    door.stop()
    return len(done), elapsed, memory


def saves(binary, nodes, count):
    door = Door(binary, nodes)
    callers = [logon(door.port) for _ in range(nodes)]
    for sock in callers:
        sock.sendall(b"X\r")
        expect(sock, EXPERT_PROMPT, timeout=60)
    each = count // nodes

    def writer(sock, number):
        for message in range(each):
            sock.sendall(b"E U\r")
            expect(sock, b" 1[", timeout=60)
            sock.sendall(b"node %d message %d\r\r" % (number, message))
            expect(sock, b"[E]dit / [D]elete line? : ", timeout=60)
            sock.sendall(b"S\r")
            expect(sock, EXPERT_PROMPT, timeout=60)

    threads = [threading.Thread(target=writer, args=(s, n)) for n, s in enumerate(callers)]
    started = time.time()
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    elapsed = time.time() - started
    with open(os.path.join(door.bbs, "PUBLIC.QS"), "rb") as f:
        stored = f.read().count(b"\r\n.\r\n")
    for sock in callers:
        sock.close()
    door.stop()
    return elapsed, stored


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary", nargs="?", default="build/release/quayside")
    parser.add_argument("--seconds", type=int, default=60)
    parser.add_argument("--saves", type=int, default=1000)
    args = parser.parse_args()
    binary = os.path.abspath(args.binary)

    print("calls (connect, name prompt, logon, X, goodbye) over %d s, one caller a node"
          % args.seconds)
    print("%6s %8s %10s %14s %14s %14s" % ("nodes", "calls", "calls/s", "door RSS KiB",
                                            "node RSS KiB", "node PSS KiB"))
    for nodes in (1, 2, 4):
        calls, elapsed, ((door_rss, _), each) = calls_per_second(binary, nodes, args.seconds)
        if nodes == 1:  # the single-line host is its own process: no front door
            each, door_rss = [(door_rss, _)], 0
        rss = sum(r for r, _ in each) / max(1, len(each))
        pss = sum(p for _, p in each) / max(1, len(each))
        print("%6d %8d %10.3f %14d %14.0f %14.0f" % (nodes, calls, calls / elapsed, door_rss,
                                                     rss, pss))

    print("\n%d saves to one mailbox (each appended under the exclusive lock, fdatasync'd)"
          % args.saves)
    print("%6s %10s %10s %12s %8s" % ("nodes", "seconds", "saves/s", "ms a save", "stored"))
    for nodes in (1, 4):
        elapsed, stored = saves(binary, nodes, args.saves)
        print("%6d %10.2f %10.1f %12.2f %8d" % (nodes, elapsed, args.saves / elapsed,
                                                 1000 * elapsed / args.saves, stored))


if __name__ == "__main__":
    main()
