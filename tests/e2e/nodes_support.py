"""Helpers of the several-lines tests: the real binary as a front door with N nodes on a
raw TCP and a telnet line, scripted raw TCP callers, and the mailbox file read as the
nodes' readers read it (under a shared record lock)."""
import fcntl
import os
import re
import subprocess
import threading
import time
import unittest

from e2e_support import BINARY, CONFIG, Caller, Host, cleanup, free_port, make_bbs

NAME_PROMPT = b"    Enter First Name : "
BUSY = b"BUSY - the line is in use, please call again later.\r\n"
SELECT = b"Select One (? for Help) : "  # the expert menu's prompt
EDITOR_PROMPT = b"[E]dit / [D]elete line? : "


class Nodes(Host):
    """quayside --nodes N, headless, its caller log in log.txt of the BBS directory; stop()
    and text() as the single-line host's. kinds: the line kind of COM1, COM2...; each
    kind's port is in <kind>_port."""

    def __init__(self, directory, nodes, extra=(), kinds=("tcp", "telnet")):
        self.directory = directory
        self.nodes = nodes
        self.log = os.path.join(directory, "log.txt")
        self.output = open(os.path.join(directory, "host.out"), "w+b")
        lines = []
        for com, kind in enumerate(kinds, 1):
            setattr(self, kind + "_port", free_port())
            lines += ["--com", "%d=%s:127.0.0.1:%d" % (com, kind, getattr(self, kind + "_port"))]
        self.process = subprocess.Popen(
            [os.path.abspath(BINARY), "--headless", "--nodes", str(nodes), *lines,
             "--log", self.log, *extra],
            cwd=directory, stdout=self.output, stderr=subprocess.STDOUT,
            stdin=subprocess.DEVNULL)

    def log_text(self):
        try:
            with open(self.log, "rb") as f:
                return f.read().decode("latin-1")
        except OSError:
            return ""

    def wait_log(self, pattern, count=1, timeout=30):
        """Waits until pattern (a regular expression) matches count lines of the log."""
        end = time.time() + timeout
        while time.time() < end:
            found = re.findall(pattern, self.log_text(), re.M)
            if len(found) >= count:
                return found
            if self.process.poll() is not None:
                raise AssertionError("front door exited: " + self.text())
            time.sleep(0.05)
        raise AssertionError("never logged %r %d times:\n%s" % (pattern, count, self.log_text()))

    def wait_ready(self, timeout=60):
        self.wait_log(r"NODE\d+ \[-\] node ready for calls$", self.nodes, timeout)

    def node_pids(self):
        """The nodes' process ids, children of the front door."""
        with open("/proc/%d/task/%d/children" % (self.process.pid, self.process.pid)) as f:
            return [int(pid) for pid in f.read().split()]

    def descriptors(self):
        return len(os.listdir("/proc/%d/fd" % self.process.pid))


def logged_on(port, logon=b"Mary Jones secret\r"):
    """A raw TCP caller at the menu in expert mode (short prompts, no pauses)."""
    caller = Caller(port)
    caller.expect(NAME_PROMPT, timeout=30)
    caller.send(logon)
    # Mail waiting is told first, with a pause.
    if first_of(caller, [b"Select : ", b"Press <ENTER> to Continue..."]) != b"Select : ":
        caller.send(b"\r")
        caller.expect(b"Select : ", timeout=30)
    caller.send(b"X\r")
    caller.expect(SELECT, timeout=30)
    return caller


def all_logged_on(port, count, logon=b"Mary Jones secret\r"):
    """count callers at the menu, logged on side by side (each waits out the dots)."""
    callers = [None] * count
    errors = []

    def one(index):
        try:
            callers[index] = logged_on(port, logon)
        except AssertionError as error:
            errors.append(str(error))

    threads = [threading.Thread(target=one, args=(i,)) for i in range(count)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    if errors:
        raise AssertionError(errors[0])
    return callers


def save_public(caller, text):
    """Writes one message of one line to the public board."""
    caller.send(b"E U\r")
    caller.expect(b" 1[", timeout=30)
    caller.send(text + b"\r\r")
    caller.expect(EDITOR_PROMPT, timeout=30)
    caller.send(b"S\r")
    caller.expect(SELECT, timeout=30)


MESSAGE = re.compile(rb"FROM: [^\r\n]+ on [^\r\n]+\r\n\r\n\r\n((?:[^.\r\n][^\r\n]*\r\n)+)\.\r\n")


def whole_messages(data):
    """The body lines of every message in a mailbox, or None when the file is not a run of
    whole messages."""
    bodies = []
    at = 0
    while at < len(data):
        found = MESSAGE.match(data, at)
        if found is None:
            return None
        bodies.append(found.group(1))
        at = found.end()
    return bodies


def read_locked(path):
    """The mailbox as the nodes' R reads it: whole, under a shared record lock."""
    try:
        with open(path, "rb") as f:
            fcntl.lockf(f, fcntl.LOCK_SH)
            return f.read()
    except FileNotFoundError:
        return b""


def first_of(caller, texts, timeout=30):
    """Which of texts the caller receives first (the busy text, or the name prompt)."""
    end = time.time() + timeout
    while True:
        hits = [(caller.received.find(t, caller.seen), t) for t in texts]
        hits = [hit for hit in hits if hit[0] >= 0]
        if hits:
            at, text = min(hits)
            caller.seen = at + len(text)
            return text
        if time.time() > end or not caller._read(0.2):
            raise AssertionError("none of %r; got %r" % (texts, caller.received[-200:]))


LOG_LINE = re.compile(r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d NODE[1-4] \[[^\]]*\] \S.*$")


class NodesTest(unittest.TestCase):
    nodes = 4
    config = CONFIG

    def setUp(self):
        self.directory = make_bbs(self.config)
        self.door = Nodes(self.directory, self.nodes)
        self.door.wait_ready()

    def tearDown(self):
        self.door.stop()
        cleanup(self.directory)

    def check_log_lines(self):
        for line in self.door.log_text().splitlines():
            self.assertRegex(line, LOG_LINE)
