"""The node board on the local screen, through the real binary in an 80x25 tmux terminal:
a row per node with its state and the time in it, repainted as a caller logs on and
types; ENTER logs on locally at a free node, whose screen then has the terminal; ENTER
again at its first-name prompt stops the whole BBS."""
import os
import re
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from e2e_support import BINARY, cleanup, free_port, make_bbs, tmux  # noqa: E402
from nodes_support import logged_on  # noqa: E402


class Board:
    """quayside --nodes 2 on a tmux terminal; its exit status goes to `status`."""

    def __init__(self, directory, port):
        self.session = "quayside-board-%d" % os.getpid()
        self.status_file = os.path.join(directory, "status")
        command = ("cd %s && %s --nodes 2 --com 1=tcp:127.0.0.1:%d --log log.txt; "
                   "echo $? > %s; sleep 30" % (directory, os.path.abspath(BINARY), port,
                                               self.status_file))
        result = tmux("new-session", "-d", "-s", self.session, "-x", "80", "-y", "25", command)
        if result.returncode != 0:
            raise AssertionError("tmux: " + result.stderr)

    def rows(self):
        return tmux("capture-pane", "-p", "-t", self.session).stdout.split("\n")

    def wait_rows(self, check, timeout=30):
        end = time.time() + timeout
        while time.time() < end:
            rows = self.rows()
            if len(rows) >= 25 and check(rows):
                return rows
            time.sleep(0.2)
        raise AssertionError("the screen never showed it:\n" + "\n".join(self.rows()))

    def exit_status(self, timeout=10):
        end = time.time() + timeout
        while time.time() < end:
            try:
                with open(self.status_file) as f:
                    return int(f.read())
            except (OSError, ValueError):
                time.sleep(0.1)
        return None

    def close(self):
        tmux("kill-session", "-t", self.session)


def node_row(rows, node):
    """Node's row: its number, its state, and the time in that state (mm:ss)."""
    found = re.fullmatch(r" Node +(\d+)  (.*?) +(\d\d:\d\d)", rows[2 + node].rstrip())
    return (int(found.group(1)), found.group(2), found.group(3)) if found else None


class NodeBoard(unittest.TestCase):
    def test_board_follows_the_nodes_and_enter_logs_on_locally(self):
        directory = make_bbs()
        port = free_port()
        board = Board(directory, port)
        try:
            rows = board.wait_rows(lambda r: node_row(r, 2) is not None and
                                   node_row(r, 2)[1] == "waiting" and node_row(r, 1)[1] == "waiting")
            self.assertIn("Quayside V2.30 - 2 nodes", rows[0])
            self.assertIn("tcp 127.0.0.1:%d" % port, rows[1])
            self.assertIn("0 of 2 busy", rows[24])

            # A caller on node 1: their name and their command, the other still waiting.
            caller = logged_on(port)
            rows = board.wait_rows(lambda r: node_row(r, 1)[1] == "Mary Jones: X")
            self.assertEqual(node_row(rows, 2)[1], "waiting")
            self.assertIn("1 of 2 busy", rows[24])
            # The time in the state counts on.
            board.wait_rows(lambda r: node_row(r, 1)[2] >= "00:02")

            # ENTER at the board: a local logon at node 2, on its own screen.
            tmux("send-keys", "-t", board.session, "Enter")
            board.wait_rows(lambda r: any("Enter First Name :" in row for row in r))
            caller.send(b"I\r")  # the caller on node 1 is served meanwhile
            # ENTER at the first-name prompt stops the whole BBS, the caller hung up.
            tmux("send-keys", "-t", board.session, "Enter")
            self.assertEqual(board.exit_status(), 0)
            self.assertTrue(caller.wait_closed(5))
            with open(os.path.join(directory, "log.txt")) as f:
                log = f.read()
            self.assertIn("NODE2 [-] local logon at the keyboard", log)
            self.assertIn("NODE2 [-] local logoff: stop at the keyboard", log)
        finally:
            board.close()
            cleanup(directory)


if __name__ == "__main__":
    unittest.main()
