"""Mail through the real binary: a telnet(1) caller writes a personal message (with a
wrapped line and control bytes in the text), and the addressee, in a later telnet call,
is told of it, reads it and deletes it."""
import os
import sys
import unittest

import pexpect

sys.path.insert(0, os.path.dirname(__file__))
from e2e_support import Caller, Host, cleanup, make_bbs  # noqa: E402

EDITOR_PROMPT = "[E]dit / [D]elete line? : "
LONG_LINE = "The harbour master asks that every boat be tied up before the storm arrives"


class MailCall(unittest.TestCase):
    def test_message_written_in_one_call_is_read_in_the_next(self):
        directory = make_bbs()
        host = Host(directory, line_kind="telnet")
        try:
            host.wait_listening()
            telnet = pexpect.spawn("telnet 127.0.0.1 %d" % host.port, timeout=40,
                                   encoding="latin-1")
            telnet.expect_exact("Enter First Name : ")
            telnet.send("Mary Jones secret\r")
            telnet.expect_exact("Select : ")
            telnet.send("E\r")
            telnet.expect_exact("Select One : ")
            telnet.send("p\r")
            telnet.expect_exact("Send message to : ")
            telnet.send("bob smith\r")
            telnet.expect_exact(" 1[")
            # A word crossing column 70 moves to line 2; control bytes are ignored.
            telnet.send(LONG_LINE + "\x01\x1b\r")
            telnet.expect_exact(" 2[arrives")
            telnet.send("\r")
            telnet.expect_exact(EDITOR_PROMPT)
            telnet.send("S\r")
            telnet.expect_exact("Select : ")
            telnet.send("g\r")
            telnet.expect_exact("Quayside?  ")
            telnet.send("n\r")
            telnet.expect(pexpect.EOF)

            with open(os.path.join(directory, "BOBSMITH.QS"), "rb") as f:
                stored = f.read()
            self.assertTrue(stored.startswith(b"FROM: Mary Jones on "), stored)
            self.assertTrue(stored.endswith(
                b"\r\n\r\n\r\n" + LONG_LINE[:-7].encode() + b"\r\narrives\r\n.\r\n"), stored)

            # The reader dials at once: a ring while the host restarts its modem after the
            # call is answered once the modem is back.
            reader = pexpect.spawn("telnet 127.0.0.1 %d" % host.port, timeout=40,
                                   encoding="latin-1")
            reader.expect_exact("    Enter First Name : ")
            reader.send("Bob Smith pw\r")
            reader.expect_exact("\r\n\r\n\r\n\x07\t\t>>> You have Personal mail waiting! <<<"
                                "\r\n\r\n\t\tPress <ENTER> to Continue...")
            reader.send("\r")
            reader.expect_exact("Select : ")
            reader.send("R P\r")
            reader.expect_exact("\r\nFROM: Mary Jones on ")
            reader.expect_exact("\r\n\r\n\r\n" + LONG_LINE[:-7] + "\r\narrives\r\n\r\n"
                                "\t\tPress <ENTER> to Continue...")
            reader.send("\r")
            reader.expect_exact("Select : ")
            reader.send("k;p\r")
            reader.expect_exact("Continue ([Y]/{N}) ? : ")
            reader.send("y\r")
            reader.expect_exact("\t\t\t\tMail deleted. ")
            reader.expect_exact("Continue...")
            reader.send("\r")
            reader.expect_exact("Select : ")
            reader.send("g\r")
            reader.expect_exact("Quayside?  ")
            reader.send("\r")
            reader.expect(pexpect.EOF)
            self.assertFalse(os.path.exists(os.path.join(directory, "BOBSMITH.QS")))
        finally:
            status = host.stop()
            output = host.text()
            cleanup(directory)
        self.assertEqual(status, 0, output)

    def test_noise_typed_into_the_editor_leaves_a_well_formed_message(self):
        """Telnet commands, 0xFF, control bytes and thousands of characters in the text: the
        message is saved as twenty clean lines in the mail file's format."""
        directory = make_bbs()
        host = Host(directory, line_kind="telnet")
        try:
            host.wait_listening()
            caller = Caller(host.port)
            caller.expect(b"Enter First Name : ", timeout=40)
            caller.send(b"Bob Smith pw\r")
            caller.expect(b"Select : ")
            caller.send(b"E U\r")
            caller.expect(b" 1[")
            noise = (b"word's \xff\xfb\x18 half-way \xff\xff\x01\x7f\x1b[A \xff\xf1"
                     b"\xff\xfd\x01 " + b"x" * 30 + b" ")
            for _ in range(60):
                caller.send(noise)
            caller.send(b"\r")
            caller.expect(EDITOR_PROMPT.encode())
            caller.send(b"S\r")
            caller.expect(b"Select : ")
            caller.send(b"G\r")
            caller.expect(b"Quayside?  ")
            caller.send(b"\r")
            self.assertTrue(caller.wait_closed(30), "the host never hung up")
            caller.close()

            with open(os.path.join(directory, "PUBLIC.QS"), "rb") as f:
                lines = f.read().split(b"\r\n")
            self.assertTrue(lines[0].startswith(b"FROM: Bob Smith on "), lines[0])
            self.assertEqual(lines[1:3], [b"", b""])
            body = lines[3:-2]
            self.assertEqual(len(body), 20)
            for line in body:
                self.assertTrue(1 <= len(line) <= 70, line)
                self.assertTrue(all(0x20 <= c <= 0x7E for c in line), line)
            self.assertEqual(lines[-2:], [b".", b""])
        finally:
            status = host.stop()
            output = host.text()
            cleanup(directory)
        self.assertEqual(status, 0, output)


if __name__ == "__main__":
    unittest.main()
