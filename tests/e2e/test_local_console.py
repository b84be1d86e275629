"""The local console in a real terminal (tmux): the waiting screen on its rows, a local
logon by ENTER, the stop by an empty first name, and the terminal given back."""
import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from e2e_support import BINARY, cleanup, free_port, make_bbs  # noqa: E402


def tmux(*args):
    return subprocess.run(["tmux", *args], capture_output=True, text=True, timeout=30)


class LocalConsole(unittest.TestCase):
    def setUp(self):
        self.directory = make_bbs()
        self.session = "quayside-e2e-%d" % os.getpid()
        self.status = os.path.join(self.directory, "status")
        command = "cd %s && SHELL=/bin/sh %s --com 1=tcp:127.0.0.1:%d; echo $? > %s; sleep 30" % (
            self.directory, os.path.abspath(BINARY), free_port(), self.status)
        result = tmux("new-session", "-d", "-s", self.session, "-x", "80", "-y", "25", command)
        self.assertEqual(result.returncode, 0, result.stderr)

    def tearDown(self):
        tmux("kill-session", "-t", self.session)
        cleanup(self.directory)

    def screen(self):
        return tmux("capture-pane", "-p", "-t", self.session).stdout.split("\n")

    def wait_for(self, text, timeout=30):
        end = time.time() + timeout
        while time.time() < end:
            rows = self.screen()
            if any(text in row for row in rows):
                return rows
            time.sleep(0.3)
        self.fail("never saw %r on the screen:\n%s" % (text, "\n".join(self.screen())))

    def test_waiting_screen_local_logon_and_stop(self):
        rows = self.wait_for("Waiting for Ring")
        self.assertEqual(rows[9].rstrip(), " " * 31 + " Quayside - V2.30")
        self.assertEqual(rows[12].rstrip(), " " * 32 + "Waiting for Ring")
        self.assertEqual(rows[13].rstrip(), " " * 29 + " Ringback Not Enabled")
        self.assertEqual(rows[15].rstrip(), " " * 22 + "Press <RETURN> once for local logon")
        self.assertEqual(rows[16].rstrip(), " " * 21 + "Press <RETURN> twice to exit Quayside")
        tmux("send-keys", "-t", self.session, "Enter")
        self.wait_for("Enter First Name :")
        tmux("send-keys", "-t", self.session, "Mary Jones secret", "Enter")
        self.wait_for("Select :")
        # S opens the operator's shell over a blank screen; EXIT brings the menu back.
        tmux("send-keys", "-t", self.session, "S", "Enter")
        self.wait_for("Type EXIT to return to program . . .")
        tmux("send-keys", "-t", self.session, "echo shell-$((6*7))", "Enter")
        self.wait_for("shell-42")
        tmux("send-keys", "-t", self.session, "exit", "Enter")
        rows = self.wait_for("Select :")
        self.assertFalse(any("shell-42" in row for row in rows))
        tmux("send-keys", "-t", self.session, "G", "Enter")
        self.wait_for("Quayside?")
        tmux("send-keys", "-t", self.session, "Enter")
        self.wait_for("Waiting for Ring")
        tmux("send-keys", "-t", self.session, "Enter")
        self.wait_for("Enter First Name :")
        tmux("send-keys", "-t", self.session, "Enter")
        end = time.time() + 30
        while not os.path.exists(self.status) and time.time() < end:
            time.sleep(0.3)
        with open(self.status) as f:
            self.assertEqual(f.read().strip(), "0")
        # The terminal is back to its normal screen: the host's screen is gone.
        self.assertFalse(any("Waiting for Ring" in row for row in self.screen()))


if __name__ == "__main__":
    unittest.main()
