"""Attacks on the file area through links, against the real binary: links, hard and
symbolic, that lead to the host's own files or into a guarded directory are neither
listed, shown, sent nor replaced, and a C through such a link is refused."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from e2e_support import Caller, Host, cleanup, make_bbs, menu_command  # noqa: E402

CONFIG = (
    "PORT:1\r\nBAUD:9600\r\nRINGBACK:N\r\nINIT:ATE0V1S0=0\r\n"
    "START:C:\\FILES\r\nBOOT:10\r\nCHDIR:1\r\nOVERWRITE:1\r\nACCESS:C:\\,10\r\n"
    "USER:Mary Jones secret 10\r\nUSER:Bob Smith pw 1\r\n"
)
WELCOME = "Welcome aboard\r\n"

# Names in FILES that lead, one way or another, where no caller of level 1 may reach:
# the name, how it is made, and what it leads to (relative to FILES).
OUT_OF_REACH = [
    ("X.TXT", os.link, "../QUAYSIDE.CFG"),
    ("MAIL.TXT", os.link, "../MARYJONE.QS"),
    ("CONFIG.TXT", os.symlink, "../QUAYSIDE.CFG"),
    ("WELCOME.TXT", os.symlink, "../QUAYSIDE.WEL"),  # the home directory is C:\, level 10
]


def log_on(caller, logon):
    caller.send(logon)
    caller.expect(b"Select : ")


def log_off(caller):
    caller.send(b"G\r")
    caller.expect(b"Quayside?  ")
    caller.send(b"\r")
    assert caller.wait_closed(30), "the host never hung up"
    caller.close()


class LinksOutOfReach(unittest.TestCase):
    def setUp(self):
        self.directory = make_bbs(CONFIG, {"QUAYSIDE.WEL": WELCOME, "MARYJONE.QS": "mail"})
        files = os.path.join(self.directory, "FILES")
        with open(os.path.join(files, "README.TXT"), "w", newline="") as f:
            f.write("Read me\r\n")
        for name, make, target in OUT_OF_REACH:
            if make is os.link:
                make(os.path.join(files, target), os.path.join(files, name))
            else:
                make(target, os.path.join(files, name))
        os.symlink("..", os.path.join(files, "BBS"))  # the BBS directory itself
        self.host = Host(self.directory)
        self.host.wait_listening()

    def tearDown(self):
        status = self.host.stop()
        output = self.host.text()
        cleanup(self.directory)
        self.assertEqual(status, 0, output)

    def test_a_level_one_caller_reaches_nothing_through_links(self):
        caller = Caller(self.host.port)
        caller.expect(b"    Enter First Name : ", timeout=40)
        log_on(caller, b"Bob Smith pw\r")

        listing = menu_command(caller, b"L\r")
        self.assertIn(b"\tBBS\t\t", listing)  # a guarded directory is named, as any is
        self.assertIn(b"\n  Files : \r\n\tREADME.TXT    9 \t\r\n", listing)

        # Each way in once: every command refuses each of them alike (T, D and U judge a
        # name with the same check, which the unit tests cover name by name).
        for line, answer in ((b"T X.TXT\r", b"\x07ERROR!! X.TXT not found!!"),
                             (b"T CONFIG.TXT\r", b"\x07ERROR!! CONFIG.TXT not found!!"),
                             (b"D MAIL.TXT\r", b"\t\tFile not found!"),
                             (b"D WELCOME.TXT\r", b"\t\tFile not found!"),
                             (b"U WELCOME.TXT\r", b"\tIllegal path/filename!")):
            with self.subTest(line=line):
                shown = menu_command(caller, line)
                self.assertIn(answer, shown)
                self.assertNotIn(b"secret", shown)

        for path in (b"BBS", b"C:\\FILES\\BBS\\"):
            with self.subTest(path=path):
                refused = menu_command(caller, b"C " + path + b"\r")
                self.assertIn(b"\tSorry - insufficient security to access new path", refused)
        listing = menu_command(caller, b"L\r")
        self.assertIn(b"  Directory for C:\\FILES\r\n", listing)
        log_off(caller)

        with open(os.path.join(self.directory, "QUAYSIDE.WEL"), newline="") as f:
            self.assertEqual(f.read(), WELCOME)
        self.assertNotIn(".upload-", " ".join(os.listdir(self.directory)))


if __name__ == "__main__":
    unittest.main()
