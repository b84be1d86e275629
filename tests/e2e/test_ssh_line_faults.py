"""SSH callers who do harm, against the real binary: a client killed mid-call, garbage
instead of the banner and a flood of connections (no descriptor leaks, the line serves
on), and the host key made at the first start, kept, and refused when others may read
it."""
import os
import socket
import stat
import subprocess
import sys
import time
import unittest

import paramiko

sys.path.insert(0, os.path.dirname(__file__))
from e2e_support import Host, cleanup, make_bbs  # noqa: E402
from ssh_support import (KEY, PRESS_ENTER, fingerprint_shown, serve_again,  # noqa: E402
                         terminal_call, wait_for)


class SshFaults(unittest.TestCase):
    def setUp(self):
        self.directory = make_bbs()
        self.host = Host(self.directory, line_kind="ssh")
        self.host.wait_listening()

    def tearDown(self):
        self.assertEqual(self.host.stop(), 0, self.host.text())
        cleanup(self.directory)

    def open_descriptors(self):
        return len(os.listdir("/proc/%d/fd" % self.host.process.pid))

    def test_faults_free_the_line_and_leak_nothing(self):
        resting = self.open_descriptors()
        # A caller whose client dies mid-call: the line is free within five seconds.
        call = terminal_call(self.host)
        call.kill(9)
        dropped = time.time()
        line = serve_again(self.host, 5, answered=b".")  # the modem answered: the dots begin
        self.assertLess(time.time() - dropped, 5)
        line.expect(b"Enter First Name : ")
        line.send(b"Mary Jones secret\r")
        line.expect(b"Select : ")
        # Garbage instead of the SSH banner is closed on, and does not touch the call.
        with socket.create_connection(("127.0.0.1", self.host.port), timeout=10) as junk:
            junk.sendall(b"GET / HTTP/1.0\r\n\r\n" + bytes(range(256)) * 64)
            try:
                while junk.recv(4096):
                    pass
            except ConnectionResetError:
                pass  # closed with the garbage unread
        # A flood: 200 connections at once, half of them with a bad banner.
        flood = []
        for number in range(200):
            try:
                flood.append(socket.create_connection(("127.0.0.1", self.host.port),
                                                      timeout=10))
                if number % 2:
                    flood[-1].sendall(b"SSH-1.0-flood\r\n" + b"\x00" * 100)
            except OSError:
                pass
        for connection in flood:
            connection.close()
        line.send(b"V\r")
        line.expect(PRESS_ENTER)
        line.send(b"\r")
        line.expect(b"Select : ")
        line.send(b"G\r")
        line.expect(b"Quayside?  ")
        line.send(b"\r")
        self.assertTrue(line.wait_closed(30))
        line.close()
        self.assertTrue(wait_for(lambda: self.open_descriptors() == resting, 10),
                        "%d descriptors open, %d before" % (self.open_descriptors(), resting))
        self.assertIsNone(self.host.process.poll())
        again = serve_again(self.host, 10, answered=b".")
        again.close()



    def test_keyboard_interactive_and_any_password_get_in(self):
        # OpenSSH's client always tries "none" first, which gets in; paramiko asks for the
        # method named.
        secret = "not-a-secret-0451"
        for method in ("keyboard-interactive", "password"):
            with socket.create_connection(("127.0.0.1", self.host.port), timeout=10) as sock:
                transport = paramiko.Transport(sock)
                try:
                    transport.start_client(timeout=10)
                    if method == "password":
                        transport.auth_password("bbs", secret)
                    else:
                        transport.auth_interactive(
                            "bbs", lambda title, text, prompts: [secret] * len(prompts))
                    self.assertTrue(transport.is_authenticated(), method)
                finally:
                    transport.close()
        self.assertNotIn(secret, self.host.text())


class HostKey(unittest.TestCase):
    def setUp(self):
        self.directory = make_bbs()

    def tearDown(self):
        cleanup(self.directory)

    def start(self, *extra):
        host = Host(self.directory, line_kind="ssh", extra=extra)
        return host

    def test_made_once_then_kept(self):
        key = os.path.join(self.directory, KEY)
        shown = []
        for run in range(2):
            host = self.start()
            host.wait_listening()
            shown.append(fingerprint_shown(host))
            self.assertEqual("%s (new): ED25519" % KEY in host.text(), run == 0)
            self.assertIn("SSH host key ED25519 " + shown[-1], host.text())  # the caller log
            self.assertEqual(host.stop(), 0)
            self.assertEqual(stat.S_IMODE(os.stat(key).st_mode), 0o600)
        listed = subprocess.run(["ssh-keygen", "-l", "-f", key], capture_output=True,
                                text=True, check=True).stdout
        self.assertIn(shown[0], listed)
        self.assertEqual(shown[0], shown[1])

    def test_key_others_may_read_or_missing_is_refused(self):
        os.umask(0o022)
        other = os.path.join(self.directory, "other_key")
        subprocess.run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", other], check=True)
        os.chmod(other, 0o644)
        cases = [(("--host-key", other), "mode 0644 lets others read it"),
                 (("--host-key", other + ".missing"), "No such file or directory")]
        # The single-line host, and the front door of several lines before any node.
        for lines in ((), ("--nodes", "2")):
            for extra, message in cases:
                host = self.start(*lines, *extra)
                self.assertEqual(host.process.wait(30), 1, host.text())
                self.assertIn(message, host.text())
                self.assertNotIn("node", host.text().lower())
                host.stop()
        os.chmod(other, 0o600)
        host = self.start("--host-key", other)
        host.wait_listening()
        self.assertIn(fingerprint_shown(host), subprocess.run(
            ["ssh-keygen", "-l", "-f", other], capture_output=True, text=True).stdout)
        self.assertEqual(host.stop(), 0)
        self.assertFalse(os.path.exists(os.path.join(self.directory, KEY)))


if __name__ == "__main__":
    unittest.main()
