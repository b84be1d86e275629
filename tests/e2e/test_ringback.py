"""Ringback with a real caller: the first call is never answered; calling again 8 to 60
seconds after its last ring gets the call answered."""
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from e2e_support import CONFIG, Caller, Host, cleanup, hold_span, make_bbs  # noqa: E402

# The first call lets the line ring this long, unanswered, and hangs up before the modem's
# second ring (6 s on): its one ring is the one it rang on connecting. A host that
# answered at once would have sent its first dot well within it.
RINGING_SPAN = 3
# The caller calls back this long after that ring: inside the window of 8 to 60 s, with
# room for the host's whole-second clock. It is the caller's behaviour, so a span.
CALL_BACK_AFTER = 10


class Ringback(unittest.TestCase):
    def test_second_call_is_answered(self):
        directory = make_bbs(config=CONFIG.replace("RINGBACK:N", "RINGBACK:Y"))
        host = Host(directory)
        try:
            # Not wait_listening(): its test connection would ring and begin a series.
            host.wait_started()
            first = Caller(host.port)
            rang_at = time.monotonic()
            self.assertTrue(first.read_for(RINGING_SPAN))
            self.assertEqual(first.received, b"")
            first.close()
            hold_span(rang_at, CALL_BACK_AFTER)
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
        # One call answered: the second, not the first.
        self.assertEqual(output.count("call answered"), 1, output)


if __name__ == "__main__":
    unittest.main()
