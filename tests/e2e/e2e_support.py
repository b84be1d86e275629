"""Helpers of the end-to-end tests: a scratch BBS directory, the real binary on a free
port, a raw TCP caller that reads with time-outs, and the real binary's local screen in a
tmux terminal."""
import os
import shutil
import signal
import socket
import subprocess
import tempfile
import time

BINARY = os.environ.get("QUAYSIDE_BIN", "build/asan/quayside")
SOURCE = os.environ.get("QUAYSIDE_SOURCE_DIR", ".")

CONFIG = (
    "PORT:1\r\nBAUD:9600\r\nRINGBACK:N\r\nINIT:ATE0V1S0=0\r\n"
    "START:C:\\FILES\r\nBOOT:10\r\nUSER:Mary Jones secret 10\r\nUSER:Bob Smith pw 2\r\n"
)

MENU = (
    b"\r\n\r\n\r\n\r\n\r\n"
    b"                           Quayside V2.30 - Main Menu\r\n"
    b"                          ~~~~~~~~~~~~~~~~~~~~~~~~~~~~\r\n"
    b"\r\n"
    b"      [D]ownload file         [R]ead mail           [I]nfo on Quayside\r\n"
    b"      [U]pload file           [E]nter a message     [H]elp\r\n"
    b"      [C]hange directory      [K]ill messages       [X]pert mode on/off\r\n"
    b"      [L]ist directory        [V]iew userlist       [B]ulletin display\r\n"
    b"      [T]ype file                                   [G]oodbye (log off)\r\n"
    b"\r\n"
    b"                Select : "
)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def make_bbs(config=CONFIG, files=None):
    directory = tempfile.mkdtemp(prefix="quayside-e2e-")
    os.mkdir(os.path.join(directory, "FILES"))
    if config is not None:
        with open(os.path.join(directory, "QUAYSIDE.CFG"), "w", newline="") as f:
            f.write(config)
    for name, text in (files or {}).items():
        with open(os.path.join(directory, name), "w", newline="") as f:
            f.write(text)
    return directory


class Host:
    """The real binary, headless, in its own BBS directory."""

    def __init__(self, directory, line_kind="tcp", port=None, extra=(), binary=BINARY,
                 arguments=None):
        """`arguments`, when given, is the whole command line after the binary (a unit's
        ExecStart=), listening on `port`."""
        self.directory = directory
        self.port = port or free_port()
        self.output = open(os.path.join(directory, "host.out"), "w+b")
        if arguments is None:
            arguments = ["--headless", "--com", "1=%s:127.0.0.1:%d" % (line_kind, self.port),
                         *extra]
        self.process = subprocess.Popen(
            [os.path.abspath(binary), *arguments],
            cwd=directory, stdout=self.output, stderr=subprocess.STDOUT,
            stdin=subprocess.DEVNULL)

    def wait_listening(self, timeout=15):
        end = time.time() + timeout
        while time.time() < end:
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=1).close()
                # That connection rang the modem once; let the host forget it.
                time.sleep(0.5)
                return
            except OSError:
                if self.process.poll() is not None:
                    raise AssertionError("host exited: " + self.text())
                time.sleep(0.2)
        raise AssertionError("host never listened on %d" % self.port)

    def wait_for_output(self, text, timeout=30):
        """Waits until the host's output (the caller log on standard error, reports on
        standard output) holds `text`; returns that output. Fails at once if the host
        exits first."""
        end = time.time() + timeout
        while True:
            output = self.text()
            if text in output:
                return output
            if self.process.poll() is not None:
                raise AssertionError("host exited before writing %r: %s" % (text, output))
            if time.time() > end:
                raise AssertionError("host never wrote %r; wrote: %s" % (text, output[-800:]))
            time.sleep(0.05)

    def wait_started(self, timeout=15):
        """Waits until the host has set up its modem and waits for calls, without ringing
        it as a test connection would."""
        self.wait_for_output("host started", timeout)

    def stop(self, timeout=30):
        if self.process.poll() is None:
            self.process.terminate()
        try:
            return self.process.wait(timeout)
        finally:
            self.output.close()

    def text(self):
        if not self.output.closed:
            self.output.flush()
        with open(os.path.join(self.directory, "host.out"), "rb") as f:
            return f.read().decode("latin-1")


class Caller:
    """A raw TCP caller."""

    def __init__(self, port):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=5)
        self.received = b""
        self.seen = 0  # what expect() has already matched
        self.last_data_at = time.monotonic()  # when the latest bytes came from the host

    def read_for(self, seconds):
        end = time.time() + seconds
        while time.time() < end:
            if not self._read(min(0.2, max(0.01, end - time.time()))):
                return False
        return True

    def _read(self, timeout):
        self.sock.settimeout(timeout)
        try:
            data = self.sock.recv(65536)
        except socket.timeout:
            return True
        if not data:
            return False
        self.last_data_at = time.monotonic()
        self.received += self.decode(data)
        return True

    def decode(self, data):
        """What the line carried, as the dialogue reads it (raw TCP: unchanged)."""
        return data

    def expect(self, text, timeout=30):
        end = time.time() + timeout
        while True:
            found = self.received.find(text, self.seen)
            if found >= 0:
                self.seen = found + len(text)
                return self.received[:self.seen]
            if time.time() > end:
                raise AssertionError("never received %r; got %r" % (text, self.received[-400:]))
            if not self._read(0.2):
                raise AssertionError("connection closed waiting for %r; got %r"
                                     % (text, self.received[-400:]))

    def wait_quiet(self, span, timeout=30):
        """Reads until nothing has come from the host for `span` seconds, counted from the
        last byte that came."""
        end = time.time() + timeout
        while True:
            left = self.last_data_at + span - time.monotonic()
            if left <= 0:
                return
            if time.time() > end:
                raise AssertionError("the line never went quiet for %.1f s; got %r"
                                     % (span, self.received[-400:]))
            if not self._read(min(0.2, left)):
                raise AssertionError("connection closed waiting for quiet; got %r"
                                     % self.received[-400:])

    def send(self, data):
        self.sock.sendall(data)

    def wait_closed(self, timeout=30):
        end = time.time() + timeout
        while time.time() < end:
            if not self._read(0.2):
                return True
        return False

    def close(self):
        self.sock.close()


def menu_command(caller, line, until=b"Press <ENTER> to Continue..."):
    """Sends a command line at the menu and returns what came back up to the command's
    closing pause, which it answers, back at the menu."""
    caller.send(line)
    before = caller.seen
    caller.expect(until)
    shown = caller.received[before:caller.seen]
    caller.send(b"\r")
    caller.expect(b"Select : ")
    return shown


REDIAL_PAUSE = 0.25  # between a BUSY and the next dial, so the redials do not flood


def served_within(port, seconds, prompt=b"    Enter First Name : "):
    """A caller who gets the name prompt: a caller who hears BUSY (the line is still
    taken, and the modem hangs up on them) dials again, until one is served or the time
    is up."""
    end = time.time() + seconds
    while True:
        caller = Caller(port)
        try:
            caller.expect(prompt, timeout=min(15, max(1, end - time.time())))
            return caller
        except AssertionError:
            caller.close()
            if time.time() + REDIAL_PAUSE > end:
                raise AssertionError("no caller served within %d s" % seconds)
            time.sleep(REDIAL_PAUSE)


def hold_span(since, span):
    """Lets `span` seconds pass from the moment `since` (time.monotonic()): for a span that
    is itself the behaviour under test (a caller's pause), never for a wait on the host."""
    left = since + span - time.monotonic()
    if left > 0:
        time.sleep(left)


def tmux(*args):
    return subprocess.run(["tmux", *args], capture_output=True, text=True, timeout=30)


class LocalTerminal:
    """The real binary painting its local screen in an 80x25 tmux terminal. The pane's
    shell writes the host's process id to `pid` and its exit status to `status` in the
    BBS directory, then keeps the pane open so the screen left behind can be read."""

    def __init__(self, directory, port=None, binary=BINARY, shell="/bin/sh", before=""):
        self.directory = directory
        self.session = "quayside-e2e-%d-%d" % (os.getpid(), id(self))
        self.pid_file = os.path.join(directory, "pid")
        self.status_file = os.path.join(directory, "status")
        for left_over in (self.pid_file, self.status_file):  # from an earlier run here
            if os.path.exists(left_over):
                os.remove(left_over)
        host = "%s --com 1=tcp:127.0.0.1:%d" % (os.path.abspath(binary), port or free_port())
        # `before` is printed on the terminal first, as earlier output the host's screen hides.
        command = ("cd %s && %sSHELL=%s sh -c 'echo $$ > %s && exec %s'; echo $? > %s; sleep 30"
                   % (directory, "echo %s; " % before if before else "", shell, self.pid_file,
                      host, self.status_file))
        result = tmux("new-session", "-d", "-s", self.session, "-x", "80", "-y", "25", command)
        if result.returncode != 0:
            raise AssertionError("tmux: " + result.stderr)

    def close(self):
        """Ends the terminal, and the host with it if it is still running there."""
        pid = self.pid(timeout=0)
        if pid is not None and self.exit_status(timeout=0) is None:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        tmux("kill-session", "-t", self.session)

    def keys(self, *keys):
        """Keys as tmux names them ("Enter"), or text; all reach the host in one write."""
        tmux("send-keys", "-t", self.session, *keys)

    def screen(self):
        return tmux("capture-pane", "-p", "-t", self.session).stdout.split("\n")

    def wait_for(self, text, timeout=30):
        end = time.time() + timeout
        while time.time() < end:
            rows = self.screen()
            if any(text in row for row in rows):
                return rows
            time.sleep(0.3)
        raise AssertionError("never saw %r on the screen:\n%s" % (text, "\n".join(self.screen())))

    def pid(self, timeout=15):
        """The host's process id, or None if it has not started within the limit."""
        end = time.time() + timeout
        while True:
            try:
                with open(self.pid_file) as f:
                    return int(f.read())
            except (OSError, ValueError):
                if time.time() >= end:
                    return None
                time.sleep(0.1)

    def exit_status(self, timeout=30):
        """The host's exit status once it has exited, or None if it runs past the limit."""
        end = time.time() + timeout
        while True:
            try:
                with open(self.status_file) as f:
                    text = f.read().strip()
                if text:
                    return int(text)
            except OSError:
                pass
            if time.time() >= end:
                return None
            time.sleep(0.05)


def cpu_seconds(pid):
    """The CPU time a process has used so far (user and system), from /proc."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def cleanup(directory):
    shutil.rmtree(directory, ignore_errors=True)
