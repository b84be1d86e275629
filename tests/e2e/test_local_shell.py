"""The operator's S shell in a real terminal (tmux): a clean screen, an interactive shell
with a prompt (PS1 made from the PROMPT setting for a POSIX shell, the shell's own for
bash), and exit back to the menu."""
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from e2e_support import LocalTerminal, cleanup, make_bbs  # noqa: E402

EARLIER = "EARLIER-TERMINAL-OUTPUT"


class LocalShell(unittest.TestCase):
    def setUp(self):
        self.directory = make_bbs()
        self.terminal = None

    def tearDown(self):
        if self.terminal is not None:
            self.terminal.close()
        cleanup(self.directory)

    def test_shell_is_interactive_on_a_clean_screen(self):
        for shell in ("/bin/sh", "/bin/bash"):
            with self.subTest(shell=shell):
                if self.terminal is not None:
                    self.terminal.close()
                self.terminal = LocalTerminal(self.directory, shell=shell, before=EARLIER)
                self.check_shell(shell)

    def check_shell(self, shell):
        terminal = self.terminal
        terminal.wait_for("Waiting for Ring")
        terminal.keys("Enter")
        terminal.wait_for("Enter First Name :")
        terminal.keys("Mary Jones secret", "Enter")
        terminal.wait_for("Select :")
        terminal.keys("S", "Enter")
        terminal.wait_for("Type EXIT to return to program . . .")
        # A prompt naming the directory: PS1 from PROMPT's $P$$ for sh, bash's own from
        # its start-up files.
        directory = os.path.realpath(self.directory)
        prompt = directory + "$" if shell == "/bin/sh" else directory
        rows = self.wait_row(lambda row: row.rstrip().endswith(("$", "#")) and prompt in row)
        self.assertFalse(any(EARLIER in row for row in rows), "\n".join(rows))
        self.assertFalse(any("Select :" in row for row in rows), "\n".join(rows))
        terminal.keys("echo flags=$-", "Enter")
        rows = self.wait_row(lambda row: row.startswith("flags="))
        flags = [row for row in rows if row.startswith("flags=")]
        self.assertIn("i", flags[-1], "not an interactive shell")
        terminal.keys("exit", "Enter")
        terminal.wait_for("Select :")
        terminal.keys("G", "Enter")
        terminal.wait_for("Quayside?")
        terminal.keys("Enter")
        terminal.wait_for("Waiting for Ring")
        terminal.keys("Enter")
        terminal.wait_for("Enter First Name :")
        terminal.keys("Enter")
        self.assertEqual(terminal.exit_status(), 0)

    def wait_row(self, matches, timeout=30):
        """The screen once one of its rows matches."""
        end = time.time() + timeout
        while True:
            rows = self.terminal.screen()
            if any(matches(row) for row in rows):
                return rows
            if time.time() > end:
                self.fail("never on the screen:\n" + "\n".join(rows))
            time.sleep(0.2)


if __name__ == "__main__":
    unittest.main()
