"""The file area over the real line: a caller lists the start directory, changes
directory (allowed, refused by CHDIR: and by an ACCESS: rule), and types a long file,
stopping at Continue?; over raw TCP byte for byte and with telnet(1)."""
import os
import sys
import unittest

import pexpect

sys.path.insert(0, os.path.dirname(__file__))
from e2e_support import Caller, Host, cleanup, make_bbs, menu_command  # noqa: E402

CONFIG = (
    "PORT:1\r\nBAUD:9600\r\nRINGBACK:N\r\nINIT:ATE0V1S0=0\r\n"
    "START:C:\\FILES\r\nBOOT:10\r\nCHDIR:1\r\n"
    "ACCESS:C:\\FILES\\PRIVATE,5\r\nACCESS:C:\\,10\r\n"
    "USER:Mary Jones secret 10\r\nUSER:Bob Smith pw 2\r\nUSER:Guest User guest 0\r\n"
)
LONG = "".join("line %d\r\n" % i for i in range(1, 41))
PRESS_ENTER = b"\t\tPress <ENTER> to Continue..."


def make_file_area():
    directory = make_bbs(CONFIG)
    for sub in ("PRIVATE", "TEXTS"):
        os.mkdir(os.path.join(directory, "FILES", sub))
    contents = {"FILES/README.TXT": "Read me first\r\n", "FILES/LONG.TXT": LONG,
                "FILES/PRIVATE/SECRET.TXT": "for level 5\r\n",
                "FILES/TEXTS/TIDES.TXT": "High water at noon\r\n"}
    for name, text in contents.items():
        with open(os.path.join(directory, name), "w", newline="") as f:
            f.write(text)
    return directory


class FileAreaOverTcp(unittest.TestCase):
    def setUp(self):
        self.directory = make_file_area()
        self.host = Host(self.directory)
        self.host.wait_listening()

    def tearDown(self):
        status = self.host.stop()
        self.assertEqual(status, 0, self.host.text())
        cleanup(self.directory)

    def test_browse_as_a_level_two_caller(self):
        caller = Caller(self.host.port)
        caller.expect(b"    Enter First Name : ", timeout=40)
        caller.send(b"Bob Smith pw\r")
        caller.expect(b"Select : ")

        listing = menu_command(caller, b"L\r")
        self.assertEqual(listing,
                         b"L\r\n\r\n\r\n\r\n  Directory for C:\\FILES\r\n\n"
                         b"  Sub-Directories : \r\n\t.\t\t..\t\tPRIVATE\t\tTEXTS\t\t\r\n"
                         b"\n  Files : \r\n\tLONG.TXT      351\tREADME.TXT    15\t\r\n"
                         + PRESS_ENTER)

        refused = menu_command(caller, b"C PRIVATE\r")
        self.assertIn(b"\tSorry - insufficient security to access new path", refused)
        refused = menu_command(caller, b"C ..\r")  # C:\ is the host's, level 10
        self.assertIn(b"\tSorry - insufficient security to access new path", refused)
        moved = menu_command(caller, b"c texts\r")
        self.assertIn(b"\t\tDirectory change successful", moved)
        listing = menu_command(caller, b"L\r")
        self.assertIn(b"  Directory for C:\\FILES\\TEXTS\r\n", listing)
        self.assertIn(b"\tTIDES.TXT     20\t\r\n", listing)
        menu_command(caller, b"C \\FILES\r")

        # Forty lines: Continue? after the 21st, and N stops there.
        caller.send(b"T LONG.TXT\r")
        shown = caller.expect(b"Continue? ({Y}/[N]) ")
        self.assertIn(b"line 21\n\r\t\tContinue? ({Y}/[N]) ", shown)
        caller.send(b"N\r")
        caller.expect(PRESS_ENTER)
        self.assertNotIn(b"line 22", caller.received)
        caller.send(b"\r")
        caller.expect(b"Select : ")

        illegal = menu_command(caller, b"T ..\\QUAYSIDE.CFG\r")
        self.assertIn(b"\tIllegal path/filename!", illegal)
        caller.send(b"G\r")
        caller.expect(b"Quayside?  ")
        caller.send(b"\r")
        self.assertTrue(caller.wait_closed(30), "the host never hung up")
        caller.close()


class FileAreaOverTelnet(unittest.TestCase):
    def test_guest_with_telnet(self):
        directory = make_file_area()
        host = Host(directory, line_kind="telnet")
        try:
            host.wait_listening()
            telnet = pexpect.spawn("telnet 127.0.0.1 %d" % host.port, timeout=40,
                                   encoding="latin-1")
            telnet.expect_exact("Enter First Name : ")
            telnet.send("Guest User guest\r")
            telnet.expect_exact("Select : ")
            telnet.send("l\r")
            telnet.expect_exact("Directory for C:\\FILES\r\n")
            telnet.expect_exact("README.TXT    15")
            telnet.expect_exact("Continue...")
            telnet.send("\r")
            telnet.expect_exact("Select : ")
            telnet.send("c texts\r")  # CHDIR:1 and the guest has level 0
            telnet.expect_exact("Sorry - You do not have permission to Change Directories")
            telnet.expect_exact("Continue...")
            telnet.send("\r")
            telnet.expect_exact("Select : ")
            telnet.send("t\r")
            telnet.expect_exact("Enter Filename : ")
            telnet.send("long.txt\r")
            telnet.expect_exact("line 21\n\r")
            telnet.expect_exact("Continue? ({Y}/[N]) ")
            telnet.send("\r")
            telnet.expect_exact("line 40\n\r")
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
