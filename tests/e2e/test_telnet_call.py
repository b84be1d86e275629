"""A caller with telnet(1): character mode with the host's echo, a logon, the menu, a
goodbye, and the connection closed by the host."""
import os
import sys
import unittest

import pexpect

sys.path.insert(0, os.path.dirname(__file__))
from e2e_support import Host, cleanup, make_bbs  # noqa: E402


class TelnetCall(unittest.TestCase):
    def test_call_with_telnet(self):
        directory = make_bbs(files={"QUAYSIDE.BUL": "Harbour news\r\n"})
        host = Host(directory, line_kind="telnet")
        try:
            host.wait_listening()
            telnet = pexpect.spawn("telnet 127.0.0.1 %d" % host.port, timeout=40,
                                   encoding="latin-1")
            telnet.expect_exact("..........")
            telnet.expect_exact("Enter First Name : ")
            # Typed a key at a time: the host echoes, telnet(1) does not.
            telnet.send("Mary Jones secret\r")
            telnet.expect_exact("Mary Jones ******\r\n")  # the chained password is masked
            telnet.expect_exact("Harbour news\r\n")
            telnet.expect_exact("Press <ENTER> to Continue...")
            telnet.send("\r")
            telnet.expect_exact("Quayside V2.30 - Main Menu\r\n")
            telnet.expect_exact("Select : ")
            telnet.send("h\r")
            telnet.expect_exact("Quayside Help")
            telnet.expect_exact("Continue...")
            telnet.send("\r")
            telnet.expect_exact("Select : ")
            telnet.send("g\r")
            telnet.expect_exact("Quayside?  ")
            telnet.send("n\r")
            telnet.expect_exact("Connection closed by foreign host.")
            telnet.expect(pexpect.EOF)
        finally:
            status = host.stop()
            output = host.text()
            cleanup(directory)
        self.assertEqual(status, 0, output)


if __name__ == "__main__":
    unittest.main()
