"""Callers who try to hold the line without hanging up: one who never reads, one who sends
a NUL every half second, and a SysOp's W with a broken QUAYSIDE.CFG. Each time the next
caller is served within the documented time-outs and the host never exits."""
import os
import socket
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from e2e_support import CONFIG, Caller, Host, cleanup, make_bbs  # noqa: E402

STALL_LIMIT = 60      # output that cannot move for this long ends the call
ANSWER_TIMEOUT = 60   # the name prompt's time-out


class SlowCallers(unittest.TestCase):
    def setUp(self):
        self.directory = make_bbs()
        self.host = Host(self.directory)
        self.host.wait_listening()

    def tearDown(self):
        self.assertIsNone(self.host.process.poll(), self.host.text())
        status = self.host.stop()
        self.assertEqual(status, 0, self.host.text())
        cleanup(self.directory)

    def served_within(self, seconds):
        """Callers try every two seconds until one gets the name prompt."""
        end = time.time() + seconds
        while time.time() < end:
            caller = Caller(self.host.port)
            try:
                caller.expect(b"    Enter First Name : ", timeout=15)
                return caller
            except AssertionError:
                caller.close()
                time.sleep(2)
        self.fail("no caller served within %d s" % seconds)

    def test_caller_who_never_reads(self):
        caller = self.served_within(30)
        caller.send(b"Mary Jones secret\r")
        caller.expect(b"Select : ")
        caller.sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        caller.send(b"\r" * 12000)  # a menu for each, and none of them read
        start = time.time()
        self.served_within(STALL_LIMIT + 40).close()
        print("a caller who never reads held the line %.1f s" % (time.time() - start))
        caller.close()

    def test_nul_trickle_at_the_name_prompt(self):
        caller = Caller(self.host.port)
        start = time.time()
        prompt_at = None
        while time.time() - start < ANSWER_TIMEOUT + 30:
            caller.send(b"\0")
            if not caller.read_for(0.5):
                break
            if prompt_at is None and b"Enter First Name : " in caller.received:
                prompt_at = time.time() - start
        hung_up_at = time.time() - start
        caller.close()
        print("NUL trickle: name prompt after %.1f s, hung up after %.1f s"
              % (prompt_at or -1, hung_up_at))
        self.assertIsNotNone(prompt_at, "the name prompt never came")
        self.assertLess(prompt_at, 20)
        self.assertLess(hung_up_at, ANSWER_TIMEOUT + 25)
        self.served_within(20).close()

    def test_reload_with_a_broken_configuration_keeps_the_users(self):
        caller = self.served_within(30)
        caller.send(b"Mary Jones secret\r")
        caller.expect(b"Select : ")
        with open(os.path.join(self.directory, "QUAYSIDE.CFG"), "w", newline="") as f:
            f.write("PORT:1\r\nBAUDRATE:9600\r\n")  # no users left, and a slip
        caller.send(b"W\r")
        caller.expect(b"Quayside?  ")
        caller.send(b"\r")
        self.assertTrue(caller.wait_closed(20))
        caller.close()
        caller = self.served_within(30)
        caller.send(b"Bob Smith pw\r")
        caller.expect(b"Select : ")
        caller.close()
        text = self.host.text()
        self.assertIn("The W reload failed: the users and rules loaded before are kept", text)
        self.assertIn("BAUDRATE: is not a key", text)
        self.assertNotIn("Aborted", text)


if __name__ == "__main__":
    unittest.main()
