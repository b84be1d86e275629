"""Callers over SSH against the real binary, with OpenSSH's own client: a whole call in a
terminal while exec, sftp, port forwarding and a second caller are refused, and XModem
transfers with lrzsz over `ssh -T`."""
import os
import socket
import subprocess
import sys
import unittest

import pexpect

sys.path.insert(0, os.path.dirname(__file__))
from e2e_support import Host, cleanup, free_port, make_bbs  # noqa: E402
from ssh_support import (BUSY, PRESS_ENTER, SshLine, fingerprint_shown, serve_again,  # noqa: E402
                         ssh_command, ssh_options, terminal_call, wait_for)
from transfer_support import xmodem_fill  # noqa: E402


class SshCall(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.directory = make_bbs(files={"QUAYSIDE.BYE": "Fair winds\r\n",
                                        "FILES/README.TXT": "Tides at six\r\n"})
        cls.host = Host(cls.directory, line_kind="ssh")
        cls.host.wait_listening()

    @classmethod
    def tearDownClass(cls):
        status = cls.host.stop()
        assert status == 0, cls.host.text()
        cleanup(cls.directory)

    def goodbye(self, call):
        call.send(b"G\r")
        call.expect_exact(b"Quayside?  ")
        call.send(b"\r")
        call.expect_exact(b"Fair winds")
        call.expect(pexpect.EOF)  # the host hung up: the connection is closed
        call.close()
        self.assertEqual(call.exitstatus, 0)

    def test_whole_call_in_a_terminal_while_others_are_refused(self):
        call = terminal_call(self.host)
        run = dict(capture_output=True, timeout=30, stdin=subprocess.DEVNULL)
        exec_call = subprocess.run(ssh_command(self.host) + ["ls"], **run)
        self.assertNotEqual(exec_call.returncode, 0)
        self.assertIn(b"exec request failed", exec_call.stderr)
        sftp = subprocess.run(["sftp", "-b", "-", *ssh_options(self.host)[2:],
                               "-P", str(self.host.port), "bbs@127.0.0.1"],
                              capture_output=True, timeout=30, input=b"ls\n")
        self.assertNotEqual(sftp.returncode, 0)
        self.assertIn(b"subsystem request failed", sftp.stderr)
        # A local forward: the connection through it is refused by the host.
        local_port = free_port()
        forward = subprocess.Popen(
            ssh_command(self.host, "-N", "-o", "ExitOnForwardFailure=yes", "-L",
                        "%d:127.0.0.1:%d" % (local_port, self.host.port), log_level="INFO"),
            stdin=subprocess.DEVNULL, stderr=subprocess.PIPE)
        try:
            self.assertTrue(wait_for(lambda: self.connectable(local_port), 15))
            with socket.create_connection(("127.0.0.1", local_port), timeout=10) as through:
                self.assertEqual(through.recv(100), b"")
        finally:
            # ssh reports the refusal before it closes the forwarded connection. SIGKILL,
            # since OpenSSH 9.2's client can miss a SIGTERM that comes while it waits in
            # poll (the call restarts) and then waits on.
            forward.kill()
            forward_errors = forward.communicate(timeout=10)[1]
        self.assertIn(b"open failed", forward_errors)
        # A second caller hears that the line is busy, and is hung up on.
        second = SshLine(self.host)
        self.assertTrue(second.wait_closed(30))
        self.assertEqual(second.received, BUSY)
        second.close()
        # The call in progress goes on.
        call.send(b"T README.TXT\r")
        call.expect_exact(b"Tides at six")
        call.expect_exact(PRESS_ENTER)
        call.send(b"\r")
        call.expect_exact(b"Select : ")
        call.send(b"V\r")
        call.expect_exact(b"\t\tMary Jones\r\n\t\tBob Smith\r\n" + PRESS_ENTER)
        call.send(b"\r")
        call.expect_exact(b"Select : ")
        call.send(b"E\r")
        call.expect_exact(b"Select One : ")
        call.send(b"p\r")
        call.expect_exact(b"Send message to : ")
        call.send(b"bob smith\r")
        call.expect_exact(b" 1[")
        call.send(b"Sent over an encrypted line\r")
        call.expect_exact(b" 2[")
        call.send(b"\r")
        call.expect_exact(b"[E]dit / [D]elete line? : ")
        call.send(b"S\r")
        call.expect_exact(b"Select : ")
        self.goodbye(call)
        # The caller's client saw the key the console showed.
        known = subprocess.run(["ssh-keygen", "-l", "-f",
                                os.path.join(self.directory, "known_hosts")],
                               capture_output=True, text=True, check=True).stdout
        self.assertIn(fingerprint_shown(self.host), known)
        self.assertTrue(wait_for(lambda: "mail saved: personal to Bob Smith" in self.host.text(), 5),
                        self.host.text())

    def test_transfers_with_lrzsz_over_ssh(self):
        data = bytes(range(256)) + os.urandom((1 << 20) - 256)
        with open(os.path.join(self.directory, "FILES", "RANDOM.BIN"), "wb") as f:
            f.write(data)
        scratch = os.path.join(self.directory, "peer")
        os.makedirs(scratch, exist_ok=True)
        with open(os.path.join(scratch, "send"), "wb") as f:
            f.write(data[::-1])
        line = serve_again(self.host, 40)
        line.send(b"Mary Jones secret\r")
        line.expect(b"Select : ")
        line.send(b"D RANDOM.BIN\r")
        line.expect(b"Enter a number : ")
        line.send(b"2\r")
        line.expect(b"(CTRL-X to Abort)")
        self.assertEqual(line.run_peer(["rx", "-q", "-c", "got"], cwd=scratch), 0)
        line.expect(b"Download Complete.\r\n" + PRESS_ENTER)
        line.send(b"\r")
        line.expect(b"Select : ")
        with open(os.path.join(scratch, "got"), "rb") as f:
            self.assertEqual(f.read(), xmodem_fill(data, 1024))
        line.send(b"U BACK.BIN\r")
        line.expect(b"Enter a number : ")
        line.send(b"2\r")
        line.expect(b"(CTRL-X to Abort)\r\n")
        self.assertEqual(line.run_peer(["sx", "-q", "-k", "send"], cwd=scratch), 0)
        line.expect(b"Upload Complete\r\n" + PRESS_ENTER)
        line.send(b"\r")
        line.expect(b"Select : ")
        with open(os.path.join(self.directory, "FILES", "BACK.BIN"), "rb") as f:
            self.assertEqual(f.read(), data[::-1])  # whole blocks: no fill
        line.send(b"G\r")
        line.expect(b"Quayside?  ")
        line.send(b"\r")
        self.assertTrue(line.wait_closed(30), "the host never hung up")
        line.close()
        self.assertEqual(line.client.returncode, 0)

    @staticmethod
    def connectable(port):
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            return True
        except OSError:
            return False


if __name__ == "__main__":
    unittest.main()
