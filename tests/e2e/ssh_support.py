"""Callers of the SSH tests: OpenSSH's client in a terminal (pexpect) or as `ssh -T` on a
socketpair the test reads and writes as the line."""
import os
import re
import socket
import subprocess
import time

import pexpect

from transfer_support import Line

PRESS_ENTER = b"\t\tPress <ENTER> to Continue..."
BUSY = b"BUSY - the line is in use, please call again later.\r\n"
KEY = "quayside_host_ed25519"


def ssh_options(host, log_level="ERROR"):
    return ["-p", str(host.port), "-F", "/dev/null", "-o", "LogLevel=" + log_level,
            "-o", "StrictHostKeyChecking=accept-new",
            "-o", "UserKnownHostsFile=" + os.path.join(host.directory, "known_hosts")]


def ssh_command(host, *extra, log_level="ERROR"):
    return ["ssh", *ssh_options(host, log_level), *extra, "bbs@127.0.0.1"]


def fingerprint_shown(host):
    found = re.search(r"SSH host key \S+(?: \(new\))?: ED25519 (SHA256:\S+)", host.text())
    return found.group(1) if found else None


def wait_for(condition, limit):
    end = time.time() + limit
    while not condition():
        if time.time() > end:
            return False
        time.sleep(0.05)
    return True


class SshLine(Line):
    """`ssh -T` with its standard input and output on one end of a socketpair; the test
    reads and writes the other end as if it were the line, and can hand it to lrzsz."""

    def __init__(self, host):
        mine, theirs = socket.socketpair()
        self.client = subprocess.Popen(ssh_command(host, "-T"), stdin=theirs, stdout=theirs,
                                       stderr=subprocess.PIPE)
        theirs.close()
        self.sock = mine
        self.received = b""
        self.seen = 0
        self.codec = None

    def close(self):
        self.sock.close()
        try:
            self.client.wait(10)
        except subprocess.TimeoutExpired:
            self.client.kill()
            self.client.wait()


def terminal_call(host):
    command = ssh_command(host)
    call = pexpect.spawn(command[0], command[1:], timeout=40)
    call.expect_exact(b"    Enter First Name : ")
    call.send(b"Mary Jones secret\r")
    call.expect_exact(b"Select : ")
    return call


def serve_again(host, limit, answered=b"Enter First Name : "):
    """An `ssh -T` caller who is answered (by default: gets the name prompt); one who hears
    BUSY (the line is not free yet) calls again, until limit seconds have passed."""
    end = time.time() + limit
    while True:
        line = SshLine(host)
        try:
            line.expect(answered, timeout=max(1, end - time.time()))
            return line
        except AssertionError:
            line.close()
            if time.time() > end:
                raise
            time.sleep(0.1)
