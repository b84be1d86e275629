#!/usr/bin/python3
"""Host benchmark, run by hand (never in CI): what a host costs while it waits. For one
binary, or side by side for two in one run (--baseline OLD_BINARY), each on its own copy
of the demo BBS behind a raw TCP virtual modem:

  - CPU and wake-ups (poll/ppoll calls, counted by strace) while waiting for a call;
  - the same while a logged-on caller sits silent at the command prompt;
  - the median echo of a key typed at the command prompt;
  - resident memory.

The two hosts wait at the same time, so both see the same machine; the echoes are timed
one host after the other. CPU is measured without strace attached (tracing slows the
traced process), then the wake-ups with it.

    cmake --preset release && cmake --build build/release --target quayside
    /usr/bin/python3 bench/host/host_bench.py build/release/quayside [--baseline OLD_BINARY]
"""
import argparse
import os
import shutil
import signal
import socket
import statistics
import subprocess
import tempfile
import time

from bench_socket import expect, free_port

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))

COMMAND_PROMPT_TIMEOUT = 120  # seconds the command prompt waits before its goodbye

TARGETS = {
    "cpu_waiting": "<= 0.02 %",
    "echo_median": "<= 0.050 ms",
    "rss_peak": "< 5120 KiB",
}


def cpu_seconds(pid):
    """CPU time of every thread of the process. The scheduler's count in nanoseconds
    (/proc/PID/task/*/schedstat) where the kernel keeps it: utime + stime from
    /proc/PID/stat come in clock ticks (10 ms), too coarse for 0.02% of a minute."""
    total = 0
    try:
        for task in os.listdir("/proc/%d/task" % pid):
            with open("/proc/%d/task/%s/schedstat" % (pid, task)) as f:
                total += int(f.read().split()[0])
        return total / 1e9
    except (OSError, ValueError, IndexError):
        with open("/proc/%d/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def memory_kib(pid, key):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    return 0


class BenchHost:
    """One binary on its own copy of the demo BBS, headless, its caller log in a file."""

    def __init__(self, label, binary):
        self.label = label
        self.figures = {}
        self.bbs = tempfile.mkdtemp(prefix="quayside-bench-")
        shutil.copytree(os.path.join(ROOT, "demo"), self.bbs, dirs_exist_ok=True)
        self.log = os.path.join(self.bbs, "caller.log")
        self.port = free_port()
        self.caller = None
        self.process = subprocess.Popen(
            [os.path.abspath(binary), "--headless", "--log", self.log,
             "--com", "1=tcp:127.0.0.1:%d" % self.port],
            cwd=self.bbs, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)

    def logged(self, text):
        try:
            with open(self.log) as f:
                return text in f.read()
        except OSError:
            return False

    def wait_started(self, timeout=30):
        """Until the modem is set up and the host waits for calls (its log says so)."""
        end = time.time() + timeout
        while not self.logged("host started"):
            if self.process.poll() is not None or time.time() > end:
                raise SystemExit("%s: the host did not start" % self.label)
            time.sleep(0.1)

    def call_and_log_on(self):
        self.caller = socket.create_connection(("127.0.0.1", self.port))
        self.caller.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        expect(self.caller, b"Enter First Name : ")
        self.caller.sendall(b"Guest User guest\r")
        expect(self.caller, b"Continue...")  # the bulletin's pause
        self.caller.sendall(b"\r")
        expect(self.caller, b"Select : ")

    def echoes(self, count):
        samples = []
        for i in range(count):
            key = b"x" if i % 2 == 0 else b"\b"
            answer = b"x" if key == b"x" else b"\b \b"
            start = time.perf_counter()
            self.caller.sendall(key)
            expect(self.caller, answer, timeout=5)
            samples.append((time.perf_counter() - start) * 1000)
        samples.sort()
        self.figures["echo_median"] = statistics.median(samples)
        self.figures["echo_90th"] = samples[int(len(samples) * 0.9)]
        self.figures["echo_max"] = samples[-1]

    def memory(self):
        self.figures["rss_now"] = memory_kib(self.process.pid, "VmRSS")
        self.figures["rss_peak"] = memory_kib(self.process.pid, "VmHWM")

    def stop(self):
        if self.caller is not None:
            self.caller.close()
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(30)
        shutil.rmtree(self.bbs, ignore_errors=True)


def measure_cpu(hosts, seconds, name):
    """CPU of each host over the same span, as a share of one core in percent."""
    before = {host: cpu_seconds(host.process.pid) for host in hosts}
    started = time.time()
    time.sleep(seconds)
    elapsed = time.time() - started
    for host in hosts:
        used = cpu_seconds(host.process.pid) - before[host]
        host.figures[name] = 100 * used / elapsed


def measure_wakeups(hosts, seconds, name):
    """poll/ppoll calls of each host (every thread) over the same span, per second."""
    tracers = []
    for host in hosts:
        trace = os.path.join(host.bbs, "%s.strace" % name)
        tracer = subprocess.Popen(["strace", "-f", "-o", trace, "-e", "trace=poll,ppoll",
                                   "-p", str(host.process.pid)],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        tracers.append((host, trace, tracer))
    time.sleep(seconds)
    for host, trace, tracer in tracers:
        tracer.send_signal(signal.SIGINT)
        tracer.wait(30)
        calls = 0
        with open(trace) as f:
            for line in f:
                # A call split by another thread's shows twice; count its start only.
                if ("poll(" in line) and "resumed>" not in line:
                    calls += 1
        host.figures[name] = calls / seconds


ROWS = [
    ("cpu_waiting", "waiting for a call: CPU, % of one core", "%.4f"),
    ("wake_waiting", "waiting for a call: wake-ups per second", "%.2f"),
    ("cpu_prompt", "caller silent at the prompt: CPU, %", "%.4f"),
    ("wake_prompt", "caller silent at the prompt: wake-ups/s", "%.2f"),
    ("echo_median", "echo on raw TCP: median, ms", "%.3f"),
    ("echo_90th", "echo on raw TCP: 90th percentile, ms", "%.3f"),
    ("echo_max", "echo on raw TCP: max, ms", "%.3f"),
    ("rss_now", "resident memory: now, KiB", "%d"),
    ("rss_peak", "resident memory: peak, KiB", "%d"),
]


def report(hosts):
    width = 42
    print()
    print("%-*s" % (width, "") + "".join("%16s" % host.label for host in hosts) + "   target")
    for key, title, form in ROWS:
        cells = "".join("%16s" % (form % host.figures[key] if key in host.figures else "-")
                        for host in hosts)
        print("%-*s%s   %s" % (width, title, cells, TARGETS.get(key, "")))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary", nargs="?", default=os.path.join(ROOT, "build/release/quayside"))
    parser.add_argument("--baseline", help="a second binary, measured side by side")
    parser.add_argument("--idle-seconds", type=float, default=60,
                        help="span of each CPU measurement (default 60)")
    parser.add_argument("--trace-seconds", type=float, default=20,
                        help="span of each wake-up count under strace (default 20)")
    parser.add_argument("--echoes", type=int, default=500)
    args = parser.parse_args()
    if args.idle_seconds + args.trace_seconds > COMMAND_PROMPT_TIMEOUT - 30:
        parser.error("the caller at the prompt would time out: keep --idle-seconds and "
                     "--trace-seconds together at most %d" % (COMMAND_PROMPT_TIMEOUT - 30))
    if shutil.which("strace") is None:
        parser.error("strace is needed to count wake-ups")

    hosts = []
    try:
        if args.baseline:
            hosts.append(BenchHost("baseline", args.baseline))
        hosts.append(BenchHost("this build" if args.baseline else "host", args.binary))
        for host in hosts:
            host.wait_started()

        print("waiting for a call: CPU over %d s, then wake-ups over %d s"
              % (args.idle_seconds, args.trace_seconds))
        measure_cpu(hosts, args.idle_seconds, "cpu_waiting")
        measure_wakeups(hosts, args.trace_seconds, "wake_waiting")

        for host in hosts:
            host.call_and_log_on()
        print("a caller silent at the command prompt: CPU over %d s, then wake-ups over %d s"
              % (args.idle_seconds, args.trace_seconds))
        measure_cpu(hosts, args.idle_seconds, "cpu_prompt")
        measure_wakeups(hosts, args.trace_seconds, "wake_prompt")

        print("echo of %d keys, one host after the other" % args.echoes)
        for host in hosts:
            host.echoes(args.echoes)
            host.memory()
        report(hosts)
    finally:
        for host in hosts:
            host.stop()


if __name__ == "__main__":
    main()
