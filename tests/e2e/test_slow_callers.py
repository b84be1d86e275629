"""Callers who try to hold the line: one who never reads, one who sends a NUL every half
second, and a SysOp's W with a broken QUAYSIDE.CFG. The host never blocks on a caller's
socket or exits, and once they hang up the next caller is served within seconds. How long
each can hold the line without hanging up (the stall limit, the name prompt's minute) is
shown on the virtual clock by the host tests (held_line_test.cpp)."""
import os
import socket
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from e2e_support import Caller, Host, cleanup, make_bbs, served_within  # noqa: E402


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
        return served_within(self.host.port, seconds)

    def wait_until_commands_stop(self, limit=30, still=1.0):
        """The number of commands logged once it has not grown for `still` seconds: the
        host's output has stopped moving, and it takes no more of the caller's typing."""
        end = time.time() + limit
        count, since = -1, time.time()
        while time.time() < end:
            now = self.host.text().count("command: z")
            if now != count:
                count, since = now, time.time()
            elif time.time() - since >= still:
                return count
            time.sleep(0.1)
        self.fail("the host kept taking commands for %d s" % limit)

    def busy(self):
        """A second caller's answer while the line is taken: the busy text, at once."""
        with socket.create_connection(("127.0.0.1", self.host.port), timeout=5) as second:
            answer = b""
            while True:
                data = second.recv(1024)
                if not data:
                    return answer
                answer += data

    def test_caller_who_never_reads(self):
        caller = self.served_within(30)
        caller.send(b"Mary Jones secret\r")
        caller.expect(b"Select : ")
        caller.sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        caller.send(b"z\r" * 12000)  # a menu for each, and none of them read
        # Far more than the sockets hold: the host's output stops moving, and with it the
        # commands it takes. It goes on serving the line: a second caller is told it is busy.
        taken = self.wait_until_commands_stop()
        self.assertLess(taken, 12000)
        self.assertIn(b"BUSY", self.busy())
        caller.close()
        start = time.time()
        self.served_within(30).close()
        print("served %.1f s after the caller who never read hung up" % (time.time() - start))

    def test_nul_trickle_at_the_name_prompt(self):
        caller = Caller(self.host.port)
        start = time.time()
        prompt_at = None
        # The drain before the name prompt ends however the NULs keep coming.
        while time.time() - start < 20:
            caller.send(b"\0")
            if not caller.read_for(0.5):
                break
            if b"Enter First Name : " in caller.received:
                prompt_at = time.time() - start
                break
        caller.close()
        print("NUL trickle: name prompt after %.1f s" % (prompt_at or -1))
        self.assertIsNotNone(prompt_at, "the name prompt never came")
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
