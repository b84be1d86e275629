"""Ringback with a real caller: the first call is never answered; calling again 8 to 60
seconds after its last ring gets the call answered."""
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from e2e_support import CONFIG, Caller, Host, cleanup, make_bbs  # noqa: E402


class Ringback(unittest.TestCase):
    def test_second_call_is_answered(self):
        directory = make_bbs(config=CONFIG.replace("RINGBACK:N", "RINGBACK:Y"))
        host = Host(directory)
        try:
            host.wait_listening()
            time.sleep(2)
            first = Caller(host.port)
            self.assertTrue(first.read_for(3))  # rings once or twice, nobody answers
            self.assertEqual(first.received, b"")
            first.close()
            time.sleep(9)
            second = Caller(host.port)
            second.expect(b"Enter First Name : ", timeout=40)
            second.send(b"Mary Jones secret\r")
            second.expect(b"Select : ")
            second.send(b"G\r")
            second.expect(b"Quayside?  ")
            second.send(b"\r")
            self.assertTrue(second.wait_closed(30))
            second.close()
        finally:
            status = host.stop()
            output = host.text()
            cleanup(directory)
        self.assertEqual(status, 0, output)


if __name__ == "__main__":
    unittest.main()
