"""Start-up failures: the configuration's error texts, the abort report on standard
output, a non-zero exit status; a virtual modem port that is already taken; and the
warning about an ACCESS: line that cannot be read."""
import os
import socket
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from e2e_support import BINARY, CONFIG, Host, cleanup, free_port, make_bbs  # noqa: E402


def run_host(directory, port):
    return subprocess.run([os.path.abspath(BINARY), "--headless",
                           "--com", "1=tcp:127.0.0.1:%d" % port],
                          cwd=directory, stdin=subprocess.DEVNULL, capture_output=True,
                          timeout=60)


class StartupErrors(unittest.TestCase):
    def check(self, config, reason, report_line):
        directory = make_bbs(config=config)
        try:
            result = run_host(directory, free_port())
        finally:
            cleanup(directory)
        self.assertNotEqual(result.returncode, 0)
        out = result.stdout.decode("latin-1")
        if reason:
            self.assertIn("Config file error occurred\n%s\n" % reason, out)
        self.assertIn("\n\n\nQuayside Execution Aborted!\n\n%s\n\n" % report_line, out)

    def test_missing_configuration(self):
        self.check(None, "Unable to find QUAYSIDE.CFG", "Unable to find QUAYSIDE.CFG")

    def test_broken_configuration(self):
        self.check(CONFIG.replace("PORT:1", "PORT:9"), "Invalid COM Port", "Invalid COM Port")
        self.check(CONFIG.replace("START:C:\\FILES", "START:FILES"),
                   "No Start-Up directory assigned", "No Start-Up directory assigned")

    def test_malformed_access_rule_is_warned(self):
        # A blank for the comma: the rule is ignored, and C:\ would be open to everybody.
        directory = make_bbs(config=CONFIG + "ACCESS:C:\\ 10\r\nACCESS:C:\\FILES, 5\r\n")
        host = Host(directory)
        try:
            host.wait_listening()
        finally:
            status = host.stop()
            output = host.text()
            cleanup(directory)
        self.assertEqual(status, 0, output)
        self.assertIn('Warning: QUAYSIDE.CFG: "ACCESS:C:\\ 10" has no comma; the rule is '
                      'ignored\n', output)
        self.assertIn('Warning: QUAYSIDE.CFG: the level in "ACCESS:C:\\FILES, 5" is not a '
                      'number; the rule admits everybody\n', output)

    def test_taken_port(self):
        blocker = socket.socket()
        blocker.bind(("127.0.0.1", 0))
        blocker.listen()
        directory = make_bbs()
        try:
            result = run_host(directory, blocker.getsockname()[1])
        finally:
            blocker.close()
            cleanup(directory)
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("Failed to open COM1\n", result.stdout.decode("latin-1"))

    def test_bad_command_line(self):
        result = subprocess.run([os.path.abspath(BINARY), "--com", "7=tcp:1"],
                                capture_output=True, timeout=30)
        self.assertEqual(result.returncode, 2)
        self.assertEqual(result.stderr, b"quayside: --com: no COM port 7 (ports are 1 to 4)\n"
                         b"Try quayside --help.\n")
        result = subprocess.run([os.path.abspath(BINARY), "--help"], capture_output=True,
                                timeout=30)
        self.assertEqual(result.returncode, 0)
        self.assertIn(b"telnet 127.0.0.1 2323", result.stdout)
        result = subprocess.run([os.path.abspath(BINARY), "--version"], capture_output=True,
                                timeout=30)
        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.stdout, b"Quayside 2.30\n")


if __name__ == "__main__":
    unittest.main()
