"""Callers who hang up anywhere in a call, over raw TCP and telnet: the host notices the
carrier drop at once, and the next caller, who dials straight away, sees the first dot
within a few seconds. Prints each drop-to-dot time."""
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from e2e_support import Caller, Host, cleanup, make_bbs  # noqa: E402

LOGON = (b"    Enter First Name : ", b"Mary Jones secret\r")
MENU = (b"Select : ", None)

# Each place to drop: the steps that reach it (wait for, then type), the last one waited for.
DROPS = [
    ("name prompt", [(b"    Enter First Name : ", None)]),
    ("password", [(b"    Enter First Name : ", b"Mary\r"), (b"Last Name  : ", b"Jones\r"),
                  (b"Enter Password : ", None)]),
    ("bulletin pause", [(b"    Enter First Name : ", b"Mary Jones secret\r"),
                        (b"Continue...", None)]),
    ("menu", [LOGON, (b"Continue...", b"\r"), MENU]),
    ("message editor", [LOGON, (b"Continue...", b"\r"), (b"Select : ", b"E\r"),
                        (b"Select One : ", b"p\r"), (b"Send message to : ", b"bob smith\r"),
                        (b" 1[", b"half a line")]),
]

DROP_TO_DOT_LIMIT = 5.0


class DroppedCallers(unittest.TestCase):
    def run_drops(self, line_kind):
        directory = make_bbs(files={"QUAYSIDE.BUL": "Harbour news\r\n"})
        host = Host(directory, line_kind=line_kind)
        times = []
        try:
            host.wait_listening()
            caller = Caller(host.port)
            caller.expect(b".", timeout=20)
            for name, steps in DROPS:
                for wait_for, typed in steps:
                    caller.expect(wait_for, timeout=20)
                    if typed:
                        caller.send(typed)
                time.sleep(0.2)
                caller.close()
                dropped = time.time()
                caller = Caller(host.port)  # the next caller dials at once
                caller.expect(b".", timeout=20)
                times.append((name, time.time() - dropped))
            caller.close()
        finally:
            status = host.stop()
            output = host.text()
            cleanup(directory)
        self.assertEqual(status, 0, output)
        for name, seconds in times:
            print("%s: drop at %s, next caller's first dot after %.2f s"
                  % (line_kind, name, seconds))
            self.assertLess(seconds, DROP_TO_DOT_LIMIT, name)

    def test_raw_tcp(self):
        self.run_drops("tcp")

    def test_telnet(self):
        self.run_drops("telnet")


if __name__ == "__main__":
    unittest.main()
