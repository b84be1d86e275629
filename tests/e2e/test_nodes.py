"""Several lines, one BBS, through the real binary: a front door with four nodes, callers
over telnet(1) and raw TCP meeting at the busy text and in one mailbox, and two callers
uploading one name."""
import os
import sys
import threading
import time
import unittest

import pexpect

sys.path.insert(0, os.path.dirname(__file__))
from e2e_support import CONFIG, REDIAL_PAUSE, Caller, cleanup  # noqa: E402
from nodes_support import (BUSY, NAME_PROMPT, NodesTest, all_logged_on,  # noqa: E402
                           first_of, read_locked, save_public, whole_messages)
from transfer_support import Line  # noqa: E402


class Meeting(NodesTest):
    def test_four_served_two_busy_and_a_hang_up_frees_a_node(self):
        # Three over raw TCP and three over telnet(1), all at once.
        raw = [Caller(self.door.tcp_port) for _ in range(3)]
        telnets = [pexpect.spawn("telnet 127.0.0.1 %d" % self.door.telnet_port, timeout=30)
                   for _ in range(3)]
        # Two hear the busy text at once, not after a ring; the other four are served.
        at_once = time.time() + 2.0
        busy, served = [], []
        for caller in raw + telnets:
            try:
                if isinstance(caller, Caller):
                    first_of(caller, [BUSY], timeout=max(0.01, at_once - time.time()))
                else:
                    caller.expect_exact(BUSY.decode(), timeout=max(0.01, at_once - time.time()))
                busy.append(caller)
            except (AssertionError, pexpect.TIMEOUT, pexpect.EOF):
                served.append(caller)
        self.assertEqual(len(busy), 2)
        for caller in served:
            if isinstance(caller, Caller):
                caller.expect(NAME_PROMPT)
            else:
                caller.expect_exact(NAME_PROMPT.decode())
        # One served caller hangs up: a node is free for the next caller within 5 s.
        leaving = next(c for c in served if isinstance(c, Caller))
        leaving.close()
        hung_up = time.time()
        while True:
            caller = Caller(self.door.tcp_port)
            if first_of(caller, [NAME_PROMPT, BUSY], timeout=30) == NAME_PROMPT:
                break
            caller.close()
            self.assertLess(time.time() - hung_up, 5.0, "no node freed")
            time.sleep(0.1)
        for telnet in telnets:
            telnet.close(force=True)
        for caller in raw:
            caller.close()
        self.check_log_lines()

    def test_callers_who_leave_before_the_ring(self):
        for _ in range(20):
            Caller(self.door.tcp_port).close()
        # Every node comes back to waiting: four callers are served together again.
        end = time.time() + 30
        while True:
            callers = [Caller(self.door.tcp_port) for _ in range(4)]
            outcomes = [first_of(c, [NAME_PROMPT, BUSY], timeout=30) for c in callers]
            for caller in callers:
                caller.close()
            if outcomes.count(NAME_PROMPT) == 4:
                break
            self.assertLess(time.time(), end, "the nodes never came back")
            time.sleep(REDIAL_PAUSE)  # callers who heard BUSY dial again

    def test_mail_meeting(self):
        callers = all_logged_on(self.door.tcp_port, 4)
        board = os.path.join(self.directory, "PUBLIC.QS")
        failures = []

        def writer(number, caller):
            try:
                for message in range(50):
                    save_public(caller, b"caller %d message %d" % (number, message))
            except AssertionError as error:
                failures.append(str(error))

        threads = [threading.Thread(target=writer, args=(n, c)) for n, c in enumerate(callers)]
        for thread in threads:
            thread.start()
        reads = 0
        while any(thread.is_alive() for thread in threads):
            self.assertIsNotNone(whole_messages(read_locked(board)), "a torn read")
            reads += 1
        for thread in threads:
            thread.join()
        self.assertEqual(failures, [])
        bodies = whole_messages(read_locked(board))
        self.assertEqual(sorted(bodies), sorted(b"caller %d message %d\r\n" % (n, m)
                                                for n in range(4) for m in range(50)))
        self.assertGreater(reads, 10)
        # Each caller's messages in the order they were saved.
        for number in range(4):
            mine = [b for b in bodies if b.startswith(b"caller %d " % number)]
            self.assertEqual(mine, [b"caller %d message %d\r\n" % (number, m) for m in range(50)])
        for caller in callers:
            caller.close()
        self.check_log_lines()


class Uploads(NodesTest):
    nodes = 2
    config = CONFIG.replace("BOOT:10", "BOOT:10\r\nOVERWRITE:10")

    def test_two_uploads_of_one_name(self):
        import tempfile
        contents = [os.urandom(48 * 1024), os.urandom(48 * 1024)]
        results = [None, None]

        def upload(index):
            line = Line(self.door.tcp_port, False)
            line.expect(NAME_PROMPT)
            line.send(b"Mary Jones secret\r")
            line.expect(b"Select : ")
            scratch = tempfile.mkdtemp(prefix="quayside-peer-")
            with open(os.path.join(scratch, "send"), "wb") as f:
                f.write(contents[index])
            line.send(b"U SAME.BIN\r")
            line.expect(b"Enter a number : ")
            line.send(b"2\r")
            line.expect(b"(CTRL-X to Abort)\r\n")
            line.run_peer(["sx", "-q", "-k", "send"], cwd=scratch)
            shown = line.expect(b"Press <ENTER> to Continue...")
            results[index] = b"Upload Complete" in shown, b"Upload -- FAILED!! --" in shown
            line.close()
            cleanup(scratch)

        threads = [threading.Thread(target=upload, args=(i,)) for i in range(2)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join(120)
        with open(os.path.join(self.directory, "FILES", "SAME.BIN"), "rb") as f:
            stored = f.read().rstrip(b"\x1a")
        self.assertIn(stored, contents)
        winner = contents.index(stored)
        self.assertEqual(results[winner], (True, False))
        self.assertEqual(results[1 - winner], (False, True))
        # Nothing half-received is left behind.
        self.assertEqual(sorted(os.listdir(os.path.join(self.directory, "FILES"))), ["SAME.BIN"])


if __name__ == "__main__":
    unittest.main()
