#!/usr/bin/python3
"""Host benchmark, run by hand (never in CI): CPU of a host waiting for calls, echo
latency to a raw TCP caller, and resident memory.

    cmake --preset release && cmake --build build/release --target quayside
    /usr/bin/python3 bench/host/host_bench.py [build/release/quayside] [--idle-seconds 30]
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


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    ticks = os.sysconf("SC_CLK_TCK")
    return (int(fields[11]) + int(fields[12])) / ticks  # utime + stime


def memory_kib(pid, key):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    return 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary", nargs="?", default=os.path.join(ROOT, "build/release/quayside"))
    parser.add_argument("--idle-seconds", type=float, default=30)
    parser.add_argument("--echoes", type=int, default=500)
    args = parser.parse_args()

    bbs = tempfile.mkdtemp(prefix="quayside-bench-")
    shutil.copytree(os.path.join(ROOT, "demo"), bbs, dirs_exist_ok=True)
    port = free_port()
    host = subprocess.Popen([os.path.abspath(args.binary), "--headless",
                             "--com", "1=tcp:127.0.0.1:%d" % port],
                            cwd=bbs, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
    try:
        time.sleep(3)  # start-up: reset and init of the modem
        before = cpu_seconds(host.pid)
        started = time.time()
        time.sleep(args.idle_seconds)
        idle_cpu = cpu_seconds(host.pid) - before
        idle_wall = time.time() - started
        print("waiting for calls: %.3f s CPU in %.1f s = %.3f%% of one core"
              % (idle_cpu, idle_wall, 100 * idle_cpu / idle_wall))

        caller = socket.create_connection(("127.0.0.1", port))
        caller.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        expect(caller, b"Enter First Name : ")
        caller.sendall(b"Guest User guest\r")
        expect(caller, b"Continue...")
        caller.sendall(b"\r")
        expect(caller, b"Select : ")
        samples = []
        for i in range(args.echoes):
            key = b"x" if i % 2 == 0 else b"\b"
            answer = b"x" if key == b"x" else b"\b \b"
            start = time.perf_counter()
            caller.sendall(key)
            expect(caller, answer, timeout=5)
            samples.append((time.perf_counter() - start) * 1000)
        samples.sort()
        print("echo to a raw TCP caller: median %.3f ms, 90th %.3f ms, max %.3f ms (%d keys)"
              % (statistics.median(samples), samples[int(len(samples) * 0.9)], samples[-1],
                 len(samples)))
        print("resident memory: now %d KiB, peak %d KiB"
              % (memory_kib(host.pid, "VmRSS"), memory_kib(host.pid, "VmHWM")))
        caller.close()
    finally:
        host.terminate()
        host.wait(30)
        shutil.rmtree(bbs, ignore_errors=True)


if __name__ == "__main__":
    main()
