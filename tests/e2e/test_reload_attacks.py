"""A W that finds QUAYSIDE.CFG cut in the middle of a line, against the real binary: the
reload is refused with its reason on the console and in the caller log, and the users
loaded before can still log on."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from e2e_support import Caller, Host, cleanup, make_bbs, served_within  # noqa: E402

CONFIG = (
    "PORT:1\r\nBAUD:9600\r\nRINGBACK:N\r\nINIT:ATE0V1S0=0\r\n"
    "START:C:\\FILES\r\nBOOT:10\r\nUSER:Mary Jones secret 10\r\nUSER:Bob Smith pw 1\r\n"
)


def log_on(caller, logon):
    caller.send(logon)
    caller.expect(b"Select : ")


def hang_up(caller, command):
    caller.send(command)
    caller.expect(b"Quayside?  ")
    caller.send(b"\r")
    assert caller.wait_closed(30), "the host never hung up"
    caller.close()


class CutConfigurationOnReload(unittest.TestCase):
    def test_a_configuration_cut_mid_line_keeps_the_users_before(self):
        directory = make_bbs(CONFIG)
        log = os.path.join(directory, "callers.log")
        host = Host(directory, extra=("--log", log))
        try:
            host.wait_listening()
            caller = Caller(host.port)
            caller.expect(b"    Enter First Name : ", timeout=40)
            log_on(caller, b"Mary Jones secret\r")
            # An editor was saving the file when the SysOp typed W.
            with open(os.path.join(directory, "QUAYSIDE.CFG"), "w", newline="") as f:
                f.write(CONFIG[:CONFIG.index("USER:") + len("USER:Sa")])
            hang_up(caller, b"W\r")

            # Bob was dropped from the cut file; the tables before the W still hold him.
            caller = served_within(host.port, 40)
            log_on(caller, b"Bob Smith pw\r")
            hang_up(caller, b"G\r")
        finally:
            status = host.stop()
            output = host.text()
            with open(log, encoding="latin-1") as f:
                logged = f.read()
            cleanup(directory)
        self.assertEqual(status, 0, output)
        reason = "The last line has no line end: the file may be cut short"
        self.assertIn("Config file error occurred\n%s\n" % reason, output)
        self.assertIn("The W reload failed: the users and rules loaded before are kept\n", output)
        self.assertIn("[-] configuration reload failed, the users and rules before are kept: "
                      + reason + "\n", logged)
        self.assertIn("[Bob Smith] logon accepted: Bob Smith\n", logged)
        self.assertNotIn("Quayside Execution Aborted", output)


if __name__ == "__main__":
    unittest.main()
