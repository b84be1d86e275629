"""Several lines with an SSH line among them, through the real binary: OpenSSH's client
reaches a node and logs on while a telnet(1) caller is on the other node, a third caller
over SSH hears the busy text over SSH from the front door, and the host key's fingerprint
is shown once, by the front door, and is the key the nodes speak with."""
import os
import re
import stat
import subprocess
import sys
import unittest

import pexpect

sys.path.insert(0, os.path.dirname(__file__))
from e2e_support import cleanup, make_bbs  # noqa: E402
from nodes_support import NAME_PROMPT, Nodes  # noqa: E402
from ssh_support import KEY, BUSY, SshLine, fingerprint_shown, terminal_call  # noqa: E402


class SshTarget:
    """What the SSH helpers need of a host: its SSH port and the directory for
    known_hosts."""

    def __init__(self, door):
        self.port = door.ssh_port
        self.directory = door.directory


class NodesWithSsh(unittest.TestCase):
    def setUp(self):
        self.directory = make_bbs()
        self.door = Nodes(self.directory, 2, kinds=("telnet", "ssh"))
        self.door.wait_ready()

    def tearDown(self):
        status = self.door.stop()
        cleanup(self.directory)
        self.assertEqual(status, 0)

    def test_ssh_and_telnet_callers_side_by_side_and_busy_over_ssh(self):
        telnet = pexpect.spawn("telnet 127.0.0.1 %d" % self.door.telnet_port, timeout=30)
        telnet.expect_exact(NAME_PROMPT.decode())
        ssh = SshTarget(self.door)
        call = terminal_call(ssh)  # the name prompt, the logon, the menu
        # Both nodes are taken: the third caller hears the busy text over SSH, and is
        # closed.
        third = SshLine(ssh)
        self.assertTrue(third.wait_closed(30))
        self.assertEqual(third.received, BUSY)
        third.close()
        # The call in progress goes on, and ends with the goodbye.
        call.send(b"G\r")
        call.expect_exact(b"Quayside?  ")
        call.send(b"\r")
        call.expect(pexpect.EOF)
        call.close()
        telnet.close(force=True)
        # The key was made once, by the front door, readable by its owner alone; its
        # fingerprint was shown and logged once, and is the one both callers' client saw.
        self.assertEqual(stat.S_IMODE(os.stat(os.path.join(self.directory, KEY)).st_mode), 0o600)
        shown = re.findall(r"^SSH host key \S+ \(new\): ED25519 ", self.door.text(), re.M)
        self.assertEqual(len(shown), 1, self.door.text())
        logged = re.findall(r" SSH host key ED25519 ", self.door.log_text())
        self.assertEqual(len(logged), 1, self.door.log_text())
        known = subprocess.run(["ssh-keygen", "-l", "-f",
                                os.path.join(self.directory, "known_hosts")],
                               capture_output=True, text=True, check=True).stdout
        self.assertIn(fingerprint_shown(self.door), known)


if __name__ == "__main__":
    unittest.main()
