"""scripts/run-demo.sh keeps its BBS between runs: a public message written in the first
run is read in the second, --fresh starts from a new copy, and nothing is left in the
temporary directory."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from e2e_support import SOURCE, Caller, Host, cleanup, menu_command  # noqa: E402

SCRIPT = os.path.join(SOURCE, "scripts", "run-demo.sh")


class RunDemo(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="quayside-demo-test-")
        self.bbs = os.path.join(self.scratch, "demo-bbs")
        self.tmp = os.path.join(self.scratch, "tmp")
        self.out = os.path.join(self.scratch, "out")
        os.mkdir(self.tmp)
        os.mkdir(self.out)
        self.saved = dict(os.environ)
        # The script runs the binary under test instead of building its own.
        os.environ.update(QUAYSIDE_BIN=os.path.abspath(os.environ.get("QUAYSIDE_BIN", "")),
                          QUAYSIDE_DEMO_DIR=self.bbs, TMPDIR=self.tmp)

    def tearDown(self):
        os.environ.clear()
        os.environ.update(self.saved)
        cleanup(self.scratch)

    def run_demo(self, *extra):
        host = Host(self.out, binary=SCRIPT, extra=extra)
        host.wait_listening()
        return host

    def log_on(self, host):
        caller = Caller(host.port)
        caller.expect(b"    Enter First Name : ", timeout=40)
        caller.send(b"Guest User guest\r")
        caller.expect(b"Continue...")  # the demo's bulletin
        caller.send(b"\r")
        return caller

    def log_off(self, caller, host):
        caller.send(b"G\r")
        caller.expect(b"Quayside?  ")
        caller.send(b"\r")
        self.assertTrue(caller.wait_closed(30), "the host never hung up")
        caller.close()
        self.assertEqual(host.stop(), 0, host.text())

    def test_a_message_outlives_the_run_and_fresh_starts_again(self):
        host = self.run_demo()
        self.assertIn("a new copy of the demo", host.text())
        caller = self.log_on(host)
        caller.expect(b"Select : ")
        # The guest does what the demo's README.TXT says: C TEXTS works, UTILS is guarded.
        self.assertIn(b"(C TEXTS, C ..)", menu_command(caller, b"T README.TXT\r"))
        self.assertIn(b"\t\tDirectory change successful", menu_command(caller, b"C TEXTS\r"))
        self.assertIn(b"\tSorry - insufficient security to access new path",
                      menu_command(caller, b"C ..\\UTILS\r"))
        self.assertIn(b"\t\tDirectory change successful", menu_command(caller, b"C ..\r"))
        caller.send(b"E U\r")
        caller.expect(b" 1[")
        caller.send(b"Ahoy from the first run\r\r")
        caller.expect(b"line? : ")
        caller.send(b"S\r")
        caller.expect(b"Select : ")
        self.log_off(caller, host)

        host = self.run_demo()
        self.assertIn("kept from the last run", host.text())
        caller = self.log_on(host)
        caller.expect(b"There is Public mail to read")
        caller.expect(b"Continue...")
        caller.send(b"\r")
        caller.expect(b"Select : ")
        caller.send(b"R U\r")
        caller.expect(b"Ahoy from the first run")
        caller.expect(b"Continue...")
        caller.send(b"\r")
        caller.expect(b"Select : ")
        self.log_off(caller, host)
        self.assertTrue(os.path.exists(os.path.join(self.bbs, "PUBLIC.QS")))

        host = self.run_demo("--fresh")
        self.assertIn("a new copy of the demo", host.text())
        self.assertEqual(host.stop(), 0, host.text())
        self.assertFalse(os.path.exists(os.path.join(self.bbs, "PUBLIC.QS")))
        self.assertTrue(os.path.exists(os.path.join(self.bbs, "QUAYSIDE.CFG")))
        self.assertEqual(os.listdir(self.tmp), [])


if __name__ == "__main__":
    unittest.main()
