"""What a caller without an account might try against the line: commands for the modem in
their typing, the modem's escape typed at the menu, a call that is gone before it is
answered, and a host told to stop in the middle of a call."""
import os
import signal
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from e2e_support import CONFIG, Caller, Host, cleanup, make_bbs, served_within  # noqa: E402

# The virtual modem's escape guard time (S12 = 50 fiftieths of a second): three "+" count as
# the escape only after this long without a byte from the host, and switch the modem to
# command mode this long after the last of them.
GUARD_TIME = 1.0
# A caller who types the escape waits this long after the host's last byte, more than the
# guard time: a pause of the caller's, so a span.
PAUSE_BEFORE_ESCAPE = GUARD_TIME + 0.5
# How long the line is watched after the echo of the escape: a modem that took the echo
# for its escape would be in command mode well within it. What is tested is that nothing
# happens, so it is a span, not a wait.
WATCHED_AFTER_ESCAPE = GUARD_TIME + 1.5


class LineAttacks(unittest.TestCase):
    def setUp(self):
        self.directory = make_bbs()
        self.host = None

    def start(self, line_kind="tcp", config=None):
        if config is not None:
            with open(os.path.join(self.directory, "QUAYSIDE.CFG"), "w", newline="") as f:
                f.write(config)
        self.host = Host(self.directory, line_kind=line_kind)
        # Not wait_listening(): its test connection would be a caller gone before the answer.
        self.host.wait_started()

    def tearDown(self):
        if self.host is not None:
            status = self.host.stop()
            self.assertEqual(status, 0, self.host.text())
        cleanup(self.directory)

    def served(self, timeout=20):
        """A new caller gets the dots and the name prompt."""
        caller = Caller(self.host.port)
        caller.expect(b"..........", timeout=timeout)
        caller.expect(b"    Enter First Name : ", timeout=timeout)
        return caller

    def test_typed_modem_commands_never_reach_the_modem(self):
        for line_kind in ("tcp", "telnet"):
            with self.subTest(line_kind):
                self.start(line_kind)
                for _ in range(2):
                    caller = self.served()
                    caller.send(b"y" * 3000 + b"\rATQ1\r")
                    caller.close()
                    # The line reads the last of the typing before it sees the drop: until
                    # then a new caller hears BUSY and dials again. Quiet mode would leave
                    # the restart without its OK: an abort.
                    served_within(self.host.port, 20).close()
                    self.assertIsNone(self.host.process.poll(), self.host.text())
                status = self.host.stop()
                self.assertEqual(status, 0, self.host.text())
                self.assertNotIn("Aborted", self.host.text())
                self.host = None

    def test_escape_typed_at_the_menu_is_only_text(self):
        self.start()
        caller = self.served()
        caller.send(b"Mary Jones secret\r")
        caller.expect(b"Select : ")
        caller.wait_quiet(PAUSE_BEFORE_ESCAPE)
        caller.send(b"+++")
        caller.expect(b"+++")
        # Were the modem in command mode now, the caller's next keys would not reach the host.
        self.assertTrue(caller.read_for(WATCHED_AFTER_ESCAPE))
        caller.send(b"\x08\x08\x08G\r")
        caller.expect(b"Quayside?  ", timeout=10)
        self.assertNotIn(b"OK", caller.received)
        caller.close()

    def test_caller_gone_before_the_answer_is_no_call(self):
        self.start(config=CONFIG + "DBUG\r\n")  # the host reports the modem's answer
        gone = Caller(self.host.port)
        gone.close()
        output = self.host.wait_for_output("Modem Connect Response :")
        self.assertIn("Modem Connect Response :NO CARRIER\n", output)
        start = time.time()
        self.served().close()
        # A phantom call would hold the line for over a minute, and this caller get BUSY.
        self.assertLess(time.time() - start, 15)

    def test_stop_signal_during_a_call_ends_it_at_once(self):
        self.start()
        caller = self.served()
        caller.send(b"Mary Jones secret\r")
        caller.expect(b"Select : ")
        start = time.time()
        self.host.process.send_signal(signal.SIGTERM)
        status = self.host.process.wait(10)
        seconds = time.time() - start
        print("SIGTERM at the menu: exit %d after %.2f s" % (status, seconds))
        self.assertEqual(status, 0)
        self.assertLess(seconds, 2.0)
        self.assertTrue(caller.wait_closed(5), "the caller's connection stayed open")
        self.assertNotIn(b"Leave a comment", caller.received)
        caller.close()


if __name__ == "__main__":
    unittest.main()
