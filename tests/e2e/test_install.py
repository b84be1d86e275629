"""The README's service steps as far as they run without systemd: cmake --install into a
scratch prefix puts the binary, the sample unit and the demo BBS where the recipe expects
them; the installed binary, started as the unit's ExecStart= says (on another port), warns
while QUAYSIDE.CFG is readable by others, and once it is 0600 runs the copied demo for a
telnet caller who logs on and says goodbye."""
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from e2e_support import Host, cleanup, free_port  # noqa: E402
from transfer_support import Line  # noqa: E402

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
            command = [line.split("=", 1)[1] for line in unit.read().splitlines()
                       if line.startswith("ExecStart=")]
        # The unit says outright where the host listens: loopback.
        self.assertEqual(command, ["/usr/local/bin/quayside --headless "
                                   "--com 1=telnet:127.0.0.1:2323"])
        for name in ("QUAYSIDE.CFG", "QUAYSIDE.WEL", "FILES/README.TXT"):
            self.assertTrue(os.path.isfile(os.path.join(share, "demo", name)), name)

        # The recipe: copy the demo into the BBS directory. As copied, everyone can read
        # the passwords, and the host says so.
        shutil.copytree(os.path.join(share, "demo"), self.bbs, dirs_exist_ok=True)
        config = os.path.join(self.bbs, "QUAYSIDE.CFG")
        os.chmod(config, 0o644)
        port = free_port()
        argv = shlex.split(command[0].replace(":2323", ":%d" % port))
        self.assertEqual(argv[0], "/usr/local/bin/quayside")
        host = Host(self.bbs, binary=binary, port=port, arguments=argv[1:])
        host.wait_listening()
        self.assertEqual(host.stop(), 0, host.text())
        self.assertIn("Warning: QUAYSIDE.CFG: other users can read it", host.text())

        # chmod 600 as the recipe says, then the unit's command line in the BBS directory.
        os.chmod(config, 0o600)
        host = Host(self.bbs, binary=binary, port=port, arguments=argv[1:])
        try:
            host.wait_listening()
            self.assertNotIn("other users can read it", host.text())
            caller = Line(host.port, telnet=True)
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
