"""Soak run of the host over a raw TCP virtual modem, by hand (not a CI test).

    /usr/bin/python3 bench/host/soak.py BINARY [--menus 3000] [--calls 40]

Menus: one caller logs on and asks for the menu again and again (ENTER at "Select : "),
back to back; a menu that takes over a second is a stall. Calls: short calls one after
another, some sending NULs, 0xFF bytes or a 64 KiB flood before the name prompt, each
hanging up at the prompt with the next caller dialling straight away; every call must
reach the name prompt. Prints the counts and the times."""
import argparse
import os
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
DEMO = os.path.join(HERE, "..", "..", "demo")
CONFIG = ("PORT:1\r\nBAUD:9600\r\nRINGBACK:N\r\nINIT:ATE0V1S0=0\r\nSTART:C:\\FILES\r\n"
          "USER:Mary Jones secret 10\r\n")


class Line:
    def __init__(self, port):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=5)
        self.data = b""

    def expect(self, text, timeout):
        end = time.time() + timeout
        while text not in self.data:
            left = end - time.time()
            if left <= 0:
                return False
            self.sock.settimeout(min(left, 0.5))
            try:
                got = self.sock.recv(65536)
            except socket.timeout:
                continue
            if not got:
                return False
            self.data += got
        self.data = self.data[self.data.index(text) + len(text):]
        return True

    def close(self):
        self.sock.close()


def start_host(binary, directory, port):
    out = open(os.path.join(directory, "host.out"), "wb")
    process = subprocess.Popen([binary, "--headless", "--com", "1=tcp:127.0.0.1:%d" % port],
                               cwd=directory, stdout=out, stderr=subprocess.STDOUT,
                               stdin=subprocess.DEVNULL)
    time.sleep(1.0)
    return process


def soak_menus(port, count):
    line = Line(port)
    if not line.expect(b"Enter First Name : ", 30):
        print("menus: never got the name prompt")
        return
    line.sock.sendall(b"Mary Jones secret\r")
    line.expect(b"Select : ", 30)
    times, stalls, lost = [], 0, 0
    for _ in range(count):
        start = time.time()
        line.sock.sendall(b"\r")
        if not line.expect(b"Select : ", 30):
            lost += 1
            break
        took = time.time() - start
        times.append(took)
        if took > 1.0:
            stalls += 1
    line.close()
    print("menus: %d back to back, %d stalls over 1 s, %d lost; median %.2f ms, max %.1f ms"
          % (len(times), stalls, lost, statistics.median(times) * 1000, max(times) * 1000))


def soak_calls(port, count):
    junk = [b"", b"\0" * 200, b"\xff" * 200, b"x" * 65536]
    times, failed = [], 0
    line = Line(port)
    for i in range(count):
        start = time.time()
        line.sock.sendall(junk[i % len(junk)])
        if not line.expect(b"Enter First Name : ", 40):
            failed += 1
        else:
            times.append(time.time() - start)
        line.close()
        line = Line(port)  # the next caller dials at once
    line.close()
    print("calls: %d, %d never reached the name prompt; connect to prompt median %.1f s, "
          "max %.1f s (includes the dropped call's logoff)"
          % (count, failed, statistics.median(times), max(times)))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary")
    parser.add_argument("--menus", type=int, default=3000)
    parser.add_argument("--calls", type=int, default=40)
    args = parser.parse_args()
    directory = tempfile.mkdtemp(prefix="quayside-soak-")
    os.mkdir(os.path.join(directory, "FILES"))
    with open(os.path.join(directory, "QUAYSIDE.CFG"), "w", newline="") as f:
        f.write(CONFIG)
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        port = s.getsockname()[1]
    process = start_host(os.path.abspath(args.binary), directory, port)
    try:
        if args.menus:
            soak_menus(port, args.menus)
        if args.calls:
            soak_calls(port, args.calls)
        start = time.time()
        process.terminate()
        status = process.wait(30)
        print("SIGTERM while waiting: exit %d after %.2f s" % (status, time.time() - start))
    finally:
        if process.poll() is None:
            process.kill()
        shutil.rmtree(directory, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
