"""What a caller without an account might try against the line: commands for the modem in
their typing, the modem's escape typed at the menu, a call that is gone before it is
answered, and a host told to stop in the middle of a call."""
import os
import signal
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from e2e_support import Caller, Host, cleanup, make_bbs  # noqa: E402


class LineAttacks(unittest.TestCase):
    def setUp(self):
        self.directory = make_bbs()
        self.host = None

    def start(self, line_kind="tcp"):
        self.host = Host(self.directory, line_kind=line_kind)
        self.host.wait_listening()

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
                    time.sleep(1)  # the line reads the last of the typing, then sees the drop
                    # Quiet mode would leave the restart without its OK: an abort.
                    self.served().close()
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
        time.sleep(1.5)
        caller.send(b"+++")
        caller.expect(b"+++")
        time.sleep(2.5)  # a modem in command mode would have said OK by now
        caller.send(b"\x08\x08\x08G\r")
        caller.expect(b"Quayside?  ", timeout=10)
        self.assertNotIn(b"OK", caller.received)
        caller.close()

    def test_caller_gone_before_the_answer_is_no_call(self):
        self.start()
        gone = Caller(self.host.port)
        gone.close()
        time.sleep(2)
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
