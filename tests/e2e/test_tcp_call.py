"""Raw TCP callers against the real binary: a whole call byte for byte, hung up and called
again, a busy second caller, and bad input that must not hurt the next call."""
import os
import socket
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from e2e_support import MENU, Caller, Host, cleanup, make_bbs, served_within  # noqa: E402


class TcpCall(unittest.TestCase):
    def setUp(self):
        self.directory = make_bbs(files={"QUAYSIDE.WEL": "Welcome aboard\r\n",
                                         "QUAYSIDE.BYE": "Fair winds\r\n"})
        self.host = Host(self.directory)
        self.host.wait_listening()

    def tearDown(self):
        status = self.host.stop()
        self.assertEqual(status, 0, self.host.text())
        cleanup(self.directory)

    def call_and_log_on(self, logon=b"Mary Jones secret\r", within=40):
        caller = served_within(self.host.port, within)
        caller.send(logon)
        caller.expect(b"Select : ")
        return caller

    def test_whole_call_then_a_second_call(self):
        caller = Caller(self.host.port)
        greeting = caller.expect(b"    Enter First Name : ", timeout=40)
        self.assertEqual(greeting, b"..........\r\n\r\n\x07\r\nWelcome aboard\r\n\r\n"
                                   b"\r\n    Enter First Name : ")
        caller.send(b"Mary Jones secret\r")
        logged_on = caller.expect(b"Select : ")
        self.assertEqual(logged_on[len(greeting):], b"Mary Jones ******\r\n\r\n" + MENU)
        caller.send(b"v\r")
        caller.expect(b"\t\tMary Jones\r\n\t\tBob Smith\r\n\t\tPress <ENTER> to Continue...")
        caller.send(b"\r")
        caller.expect(b"Select : ")
        caller.send(b"time\r")
        caller.expect(b"\tCurrent system time is : ")
        caller.expect(b"Continue...")
        caller.send(b"\r")
        caller.expect(b"Select : ")
        caller.send(b"G\r")
        caller.expect(b"Quayside?  ")
        caller.send(b"\r")
        caller.expect(b"\r\nFair winds\r\n")
        self.assertTrue(caller.wait_closed(30), "the host never hung up")
        caller.close()
        # The modem is restarted and the next caller gets a clean call.
        again = self.call_and_log_on(b"bob smith pw\r", within=30)
        again.send(b"g\r")
        again.expect(b"Quayside?  ")
        again.send(b"\r")
        self.assertTrue(again.wait_closed(30))
        again.close()

    def test_second_caller_is_busy(self):
        caller = self.call_and_log_on()
        second = socket.create_connection(("127.0.0.1", self.host.port), timeout=5)
        second.settimeout(5)
        answer = b""
        while True:
            data = second.recv(1024)
            if not data:
                break
            answer += data
        second.close()
        self.assertIn(b"BUSY", answer)
        caller.send(b"G\r")
        caller.expect(b"Quayside?  ")
        caller.send(b"\r")
        self.assertTrue(caller.wait_closed(30))
        caller.close()

    def test_bad_input_then_a_clean_call(self):
        for _ in range(100):
            socket.create_connection(("127.0.0.1", self.host.port), timeout=5).close()
        flooder = served_within(self.host.port, 40, prompt=b".")  # the dots have begun
        flooder.send(bytes(range(256)) * 4096)  # 1 MiB during the dots
        flooder.close()
        # The flood is drained and the closed connection ends the call: the line is free
        # again within seconds (a flooder who stays silent is let go after the name
        # prompt's minute, which the host tests show on the virtual clock).
        caller = self.call_and_log_on(within=30)
        caller.send(b"G\r")
        caller.expect(b"Quayside?  ")
        caller.send(b"\r")
        self.assertTrue(caller.wait_closed(30))
        caller.close()


if __name__ == "__main__":
    unittest.main()
