"""Several lines, one BBS, through the real binary: a front door with its nodes, callers
over telnet(1) and raw TCP meeting at the busy text, in one mailbox and at one upload
name; a node killed mid-call, a stop during calls, a flood of connections and a node that
never takes its caller."""
import os
import re
import signal
import socket
import subprocess
import sys
import threading
import time
import unittest

import pexpect

sys.path.insert(0, os.path.dirname(__file__))
from e2e_support import BINARY, CONFIG, Caller, cleanup, free_port, make_bbs  # noqa: E402
from nodes_support import (BUSY, NAME_PROMPT, SELECT, Nodes, all_logged_on,  # noqa: E402
                           first_of, logged_on, read_locked, save_public, whole_messages)
from transfer_support import Line  # noqa: E402

LOG_LINE = re.compile(r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d NODE[1-4] \[[^\]]*\] \S.*$")


class NodesTest(unittest.TestCase):
    nodes = 4
    config = CONFIG

    def setUp(self):
        self.directory = make_bbs(self.config)
        self.door = Nodes(self.directory, self.nodes)
        self.door.wait_ready()

    def tearDown(self):
        self.door.stop()
        cleanup(self.directory)

    def check_log_lines(self):
        for line in self.door.log_text().splitlines():
            self.assertRegex(line, LOG_LINE)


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
            time.sleep(0.5)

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


class Faults(NodesTest):
    def test_killed_node_restarts_and_a_stop_hangs_up_every_caller(self):
        callers = all_logged_on(self.door.tcp_port, 4)
        board = os.path.join(self.directory, "PUBLIC.QS")
        save_public(callers[0], b"before the kill")
        pids = self.door.node_pids()
        # Node 1 (the first caller's) is killed in the middle of its saves.
        stop_saving = threading.Event()

        def saver():
            try:
                while not stop_saving.is_set():
                    save_public(callers[0], b"saved in a loop")
            except (AssertionError, OSError):
                pass

        thread = threading.Thread(target=saver)
        thread.start()
        self.door.wait_log(r"NODE1 \[Mary Jones\] mail saved", 5)
        node1 = next(p for p in pids if b"--node\x001\x00" in open("/proc/%d/cmdline" % p, "rb").read())
        os.kill(node1, signal.SIGKILL)
        self.assertTrue(callers[0].wait_closed(10), "the killed node's caller stays up")
        stop_saving.set()
        thread.join()
        # The others go on as if nothing happened.
        for caller in callers[1:]:
            caller.send(b"I\r")
            caller.expect(SELECT)
        self.door.wait_log(r"NODE1 \[-\] node ended \(killed by signal 9\)")
        self.door.wait_log(r"NODE\d \[-\] node ready for calls$", 5)
        bodies = whole_messages(read_locked(board))
        self.assertIsNotNone(bodies, "the mailbox is torn")
        self.assertEqual(bodies[0], b"before the kill\r\n")
        # The restarted node takes the next caller.
        callers[0] = logged_on(self.door.tcp_port)

        # SIGTERM during four calls: all hung up, exit 0 within 2 s, no node left.
        pids = self.door.node_pids()
        self.assertEqual(len(pids), 4)
        started = time.time()
        self.door.process.send_signal(signal.SIGTERM)
        self.assertEqual(self.door.process.wait(5), 0)
        self.assertLess(time.time() - started, 2.0)
        for caller in callers:
            self.assertTrue(caller.wait_closed(2), "a caller is still up")
        for pid in pids:
            self.assertFalse(os.path.exists("/proc/%d" % pid) and
                             b"quayside" in open("/proc/%d/cmdline" % pid, "rb").read(),
                             "node %d left running" % pid)

    def test_flood_of_connections(self):
        import resource
        soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
        resource.setrlimit(resource.RLIMIT_NOFILE, (min(hard, 4096), hard))
        before = self.door.descriptors()
        sockets = []
        started = time.time()
        for _ in range(1000):
            sockets.append(socket.create_connection(("127.0.0.1", self.door.tcp_port), timeout=5))
        self.assertLess(time.time() - started, 5.0)
        answered = {"busy": 0, "node": 0}
        for sock in sockets:
            sock.settimeout(20)
            got = b""
            while not (got.startswith(BUSY) or got.startswith(b".")):
                data = sock.recv(100)
                self.assertTrue(data, "closed with neither a node nor the busy text: %r" % got)
                got += data
            answered["busy" if got.startswith(BUSY) else "node"] += 1
        self.assertEqual(answered, {"busy": 996, "node": 4})
        for sock in sockets:
            sock.close()
        # Every caller's descriptor is closed again in the front door.
        end = time.time() + 15
        while self.door.descriptors() != before and time.time() < end:
            time.sleep(0.1)
        self.assertEqual(self.door.descriptors(), before)
        resource.setrlimit(resource.RLIMIT_NOFILE, (soft, hard))


class StuckNode(NodesTest):
    nodes = 2

    def test_node_that_never_takes_its_caller(self):
        node1 = next(p for p in self.door.node_pids()
                     if b"--node\x001\x00" in open("/proc/%d/cmdline" % p, "rb").read())
        os.kill(node1, signal.SIGSTOP)
        caller = Caller(self.door.tcp_port)
        self.assertEqual(first_of(caller, [NAME_PROMPT, BUSY], timeout=15), BUSY)
        self.door.wait_log(r"NODE1 \[-\] node did not take its caller")
        self.door.wait_log(r"NODE1 \[-\] node ready for calls$", 2)
        caller.close()
        # Both nodes serve again.
        callers = [Caller(self.door.tcp_port) for _ in range(2)]
        for caller in callers:
            caller.expect(NAME_PROMPT)
            caller.close()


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


class Reload(NodesTest):
    nodes = 2

    def test_w_reloads_every_node(self):
        with open(os.path.join(self.directory, "QUAYSIDE.CFG"), "a", newline="") as f:
            f.write("USER:Nina New fresh 2\r\n")
        sysop = logged_on(self.door.tcp_port)
        sysop.send(b"W\r")
        sysop.expect(b"Quayside?  ")
        sysop.send(b"\r")
        self.assertTrue(sysop.wait_closed(30))
        # The other node reloads at its next wait; the W's node reloaded itself.
        first = logged_on(self.door.tcp_port, b"Nina New fresh\r")
        self.door.wait_log(r"NODE\d \[-\] node ready for calls$", 2)  # both started once
        second = None
        end = time.time() + 30
        while second is None:
            try:
                second = logged_on(self.door.tcp_port, b"Nina New fresh\r")
            except AssertionError:
                self.assertLess(time.time(), end, "the W's node never came back")
                time.sleep(0.5)
        self.assertEqual(len(set(re.findall(r"(NODE\d) \[Nina New\] logon accepted",
                                            self.door.log_text()))), 2)
        first.close()
        second.close()
        self.check_log_lines()


class StartupFailures(unittest.TestCase):
    """The front door's failures read as the single-line host's."""

    def run_door(self, config, extra=()):
        directory = make_bbs(config)
        try:
            return subprocess.run(
                [os.path.abspath(BINARY), "--headless", "--nodes", "3",
                 "--com", "1=tcp:127.0.0.1:%d" % free_port(), *extra],
                cwd=directory, stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
        finally:
            cleanup(directory)

    def test_faulty_configuration_and_taken_port(self):
        result = self.run_door(CONFIG.replace("PORT:1", "PORT:9"))
        self.assertEqual(result.returncode, 1)
        out = result.stdout.decode("latin-1")
        # Once, from the first node, as the single-line host prints it.
        self.assertEqual(out.count("Config file error occurred\nInvalid COM Port\n"), 1)
        self.assertEqual(out.count("\n\n\nQuayside Execution Aborted!\n\nInvalid COM Port\n\n"), 1)

        blocker = socket.socket()
        blocker.bind(("127.0.0.1", 0))
        blocker.listen()
        try:
            result = self.run_door(CONFIG, ("--com", "2=telnet:127.0.0.1:%d" % blocker.getsockname()[1]))
        finally:
            blocker.close()
        self.assertEqual(result.returncode, 1)
        self.assertIn(b"\n\n\nQuayside Execution Aborted!\n\nFailed to open COM2\n", result.stdout)


if __name__ == "__main__":
    unittest.main()
