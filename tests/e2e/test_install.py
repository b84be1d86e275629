"""cmake --install into a scratch prefix: the binary, the sample unit and the demo BBS land
where the service recipe expects them, and the installed binary runs a copy of the
installed demo for a caller who logs on and says goodbye."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from e2e_support import Caller, Host, cleanup  # noqa: E402

BUILD = os.environ.get("QUAYSIDE_BUILD_DIR", "build/dev")


class Install(unittest.TestCase):
    def setUp(self):
        self.prefix = tempfile.mkdtemp(prefix="quayside-prefix-")
        self.bbs = tempfile.mkdtemp(prefix="quayside-installed-")

    def tearDown(self):
        cleanup(self.prefix)
        cleanup(self.bbs)

    def test_installed_binary_runs_the_installed_demo(self):
        subprocess.run(["cmake", "--install", BUILD, "--prefix", self.prefix],
                       check=True, stdout=subprocess.DEVNULL)
        binary = os.path.join(self.prefix, "bin", "quayside")
        share = os.path.join(self.prefix, "share", "quayside")
        self.assertTrue(os.access(binary, os.X_OK))
        with open(os.path.join(share, "quayside.service")) as unit:
            self.assertIn("ExecStart=/usr/local/bin/quayside --headless", unit.read())
        for name in ("QUAYSIDE.CFG", "QUAYSIDE.WEL", "FILES/README.TXT"):
            self.assertTrue(os.path.isfile(os.path.join(share, "demo", name)), name)

        # The recipe: copy the demo into the BBS directory and start the host there.
        shutil.copytree(os.path.join(share, "demo"), self.bbs, dirs_exist_ok=True)
        host = Host(self.bbs, binary=binary)
        try:
            host.wait_listening()
            caller = Caller(host.port)
            caller.expect(b"    Enter First Name : ", timeout=40)
            caller.send(b"Guest User guest\r")
            caller.expect(b"BULLETIN")  # the demo's own bulletin
            caller.expect(b"Continue...")
            caller.send(b"\r")
            caller.expect(b"Select : ")
            caller.send(b"V\r")  # the users of the installed configuration
            caller.expect(b"\t\tSam Sysop\r\n\t\tMary Jones\r\n\t\tGuest User\r\n")
            caller.expect(b"Continue...")
            caller.send(b"\r")
            caller.expect(b"Select : ")
            caller.send(b"G\r")
            caller.expect(b"Quayside?  ")
            caller.send(b"\r")
            self.assertTrue(caller.wait_closed(30), "the host never hung up")
            caller.close()
        finally:
            self.assertEqual(host.stop(), 0, host.text())


if __name__ == "__main__":
    unittest.main()
