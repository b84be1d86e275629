"""The operator's prompts that have no time limit, left alone at the local console in a
real terminal (tmux): the file name of T and T's Continue?. The host sleeps there (next to
no CPU, also once every deadline it armed before has passed), and SIGTERM still stops it
at once with status 0, giving the terminal back."""
import os
import signal
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from e2e_support import LocalTerminal, cleanup, cpu_seconds, make_bbs  # noqa: E402

LONG_FILE = "".join("Line %02d of the tide table\r\n" % n for n in range(1, 61))

# What is typed at the command prompt, the prompt it leads to, and how long the host is
# watched there. The file name prompt is watched the longest; Continue? waits in the same
# line editor, so a shorter look keeps the whole script near a minute and a half.
PROMPTS = [
    ("T", "Enter Filename :", 60),
    ("T LONG.TXT", "Continue? ({Y}/[N])", 20),
]
CPU_LIMIT = 0.01  # of one core
STOP_LIMIT = 2    # seconds from SIGTERM to the exit


class LocalPromptWait(unittest.TestCase):
    def setUp(self):
        self.directory = make_bbs()
        with open(os.path.join(self.directory, "FILES", "LONG.TXT"), "w", newline="") as f:
            f.write(LONG_FILE)
        self.terminal = None

    def tearDown(self):
        if self.terminal is not None:
            self.terminal.close()
        cleanup(self.directory)

    def test_prompt_left_alone_sleeps_and_stops_on_sigterm(self):
        for typed, prompt, seconds in PROMPTS:
            with self.subTest(prompt=prompt):
                if self.terminal is not None:
                    self.terminal.close()
                self.terminal = LocalTerminal(self.directory)
                self.check_prompt(typed, prompt, seconds)

    def check_prompt(self, typed, prompt, seconds):
        terminal = self.terminal
        terminal.wait_for("Waiting for Ring")
        pid = terminal.pid()
        self.assertIsNotNone(pid, "the host never started")
        # ENTER, the logon and the command in one write: the logon and the command prompt
        # take them as typed ahead and arm no deadline of their own, so the one armed last
        # is the wait for a call's, a second long, and it has passed while the prompt waits.
        terminal.keys("Enter", "Mary Jones secret", "Enter", typed, "Enter")
        terminal.wait_for(prompt)
        before = cpu_seconds(pid)
        started = time.time()
        time.sleep(seconds)  # the span measured, not a wait for something to happen
        share = (cpu_seconds(pid) - before) / (time.time() - started)
        print("%r left alone: %.3f%% of one core over %d s" % (prompt, 100 * share, seconds))
        self.assertIsNone(terminal.exit_status(timeout=0), "the host left the prompt")
        self.assertTrue(any(prompt in row for row in terminal.screen()))

        os.kill(pid, signal.SIGTERM)
        signalled = time.time()
        status = terminal.exit_status(timeout=STOP_LIMIT)
        print("%r: status %s %.2f s after SIGTERM" % (prompt, status, time.time() - signalled))
        self.assertLess(share, CPU_LIMIT)
        self.assertIsNotNone(status, "still running %d s after SIGTERM" % STOP_LIMIT)
        self.assertEqual(status, 0)
        # The terminal is back to its normal screen: the host's screen is gone.
        self.assertFalse(any(prompt in row for row in terminal.screen()))


if __name__ == "__main__":
    unittest.main()
