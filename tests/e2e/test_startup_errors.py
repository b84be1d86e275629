"""Start-up failures: the configuration's error texts, the abort report on standard
output with the system's reason under it (also in the caller log), a non-zero exit status;
a configuration that cannot be read; a virtual modem port that is already taken, headless
and on the painted screen (tmux); and the warning about an ACCESS: line that cannot be
read."""
import os
import socket
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from e2e_support import BINARY, CONFIG, Host, LocalTerminal, cleanup, free_port, make_bbs  # noqa: E402

HINT = "Another Quayside (a demo left running?) may be using it."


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

    def test_unreadable_configuration(self):
        # The documented text, then a line naming the file and the system's reason.
        for make, reason, report_line in (
                (lambda path: os.mkdir(path), "Is a directory", "Unable to find QUAYSIDE.CFG"),
                (lambda path: open(path, "w").close(), "the file is empty", "Invalid COM Port")):
            with self.subTest(reason=reason):
                directory = make_bbs(config=None)
                path = os.path.join(os.path.realpath(directory), "QUAYSIDE.CFG")
                make(path)
                try:
                    result = run_host(directory, free_port())
                finally:
                    cleanup(directory)
                self.assertEqual(result.returncode, 1)
                out = result.stdout.decode("latin-1")
                self.assertIn("Config file error occurred\n%s\n" % report_line, out)
                self.assertTrue(out.endswith("\n\n\nQuayside Execution Aborted!\n\n%s\n\n%s: %s\n"
                                             % (report_line, path, reason)), out)
                self.assertIn("host could not start: %s - %s: %s" % (report_line, path, reason),
                              result.stderr.decode("latin-1"))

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

    def taken_port(self):
        """A port something else listens on, as a demo left running would; and its reason."""
        blocker = socket.socket()
        blocker.bind(("127.0.0.1", 0))
        blocker.listen()
        self.addCleanup(blocker.close)
        port = blocker.getsockname()[1]
        return port, "COM1: bind 127.0.0.1:%d: Address already in use" % port

    def test_taken_port(self):
        port, reason = self.taken_port()
        directory = make_bbs()
        try:
            result = run_host(directory, port)
        finally:
            cleanup(directory)
        self.assertEqual(result.returncode, 1)
        # The reason under the abort report, said once, with the likeliest cause.
        self.assertTrue(result.stdout.decode("latin-1").endswith(
            "\n\n\nQuayside Execution Aborted!\n\nFailed to open COM1\n\n\n%s\n%s\n"
            % (reason, HINT)), result.stdout)
        self.assertIn("host could not start: Failed to open COM1 - %s; %s" % (reason, HINT),
                      result.stderr.decode("latin-1"))

    def test_taken_port_on_the_painted_screen(self):
        port, reason = self.taken_port()
        directory = make_bbs()
        terminal = LocalTerminal(directory, port=port)
        try:
            self.assertEqual(terminal.exit_status(), 1)
            rows = terminal.wait_for("Quayside Execution Aborted!")
            text = "\n".join(row.rstrip() for row in rows)
            self.assertIn("Quayside Execution Aborted!\n\nFailed to open COM1\n\n\n%s\n%s"
                          % (reason, HINT), text)
        finally:
            terminal.close()
            cleanup(directory)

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
