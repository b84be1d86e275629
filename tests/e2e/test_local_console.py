"""The local console in a real terminal (tmux): the waiting screen on its rows, a local
logon by ENTER, the stop by an empty first name, and the terminal given back."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from e2e_support import LocalTerminal, cleanup, make_bbs  # noqa: E402


class LocalConsole(unittest.TestCase):
    def setUp(self):
        self.directory = make_bbs()
        self.terminal = LocalTerminal(self.directory)

    def tearDown(self):
        self.terminal.close()
        cleanup(self.directory)

    def test_waiting_screen_local_logon_and_stop(self):
        rows = self.terminal.wait_for("Waiting for Ring")
        self.assertEqual(rows[9].rstrip(), " " * 31 + " Quayside - V2.30")
        self.assertEqual(rows[12].rstrip(), " " * 32 + "Waiting for Ring")
        self.assertEqual(rows[13].rstrip(), " " * 29 + " Ringback Not Enabled")
        self.assertEqual(rows[15].rstrip(), " " * 22 + "Press <RETURN> once for local logon")
        self.assertEqual(rows[16].rstrip(), " " * 21 + "Press <RETURN> twice to exit Quayside")
        self.terminal.keys("Enter")
        self.terminal.wait_for("Enter First Name :")
        self.terminal.keys("Mary Jones secret", "Enter")
        self.terminal.wait_for("Select :")
        # S opens the operator's shell over a blank screen; EXIT brings the menu back.
        self.terminal.keys("S", "Enter")
        self.terminal.wait_for("Type EXIT to return to program . . .")
        self.terminal.keys("echo shell-$((6*7))", "Enter")
        self.terminal.wait_for("shell-42")
        self.terminal.keys("exit", "Enter")
        rows = self.terminal.wait_for("Select :")
        self.assertFalse(any("shell-42" in row for row in rows))
        self.terminal.keys("G", "Enter")
        self.terminal.wait_for("Quayside?")
        self.terminal.keys("Enter")
        self.terminal.wait_for("Waiting for Ring")
        self.terminal.keys("Enter")
        self.terminal.wait_for("Enter First Name :")
        self.terminal.keys("Enter")
        self.assertEqual(self.terminal.exit_status(), 0)
        # The terminal is back to its normal screen: the host's screen is gone.
        self.assertFalse(any("Waiting for Ring" in row for row in self.terminal.screen()))


if __name__ == "__main__":
    unittest.main()
