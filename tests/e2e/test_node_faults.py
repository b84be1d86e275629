"""Several lines, faults and bad input, through the real binary: a node killed mid-call, a
stop during four calls, a flood of 1,000 connections, a node that never takes its caller,
a W that reaches every node, and the front door's own start-up failures."""
import os
import re
import signal
import socket
import subprocess
import sys
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from e2e_support import BINARY, CONFIG, REDIAL_PAUSE, Caller, cleanup, free_port, make_bbs  # noqa: E402
from nodes_support import (BUSY, NAME_PROMPT, SELECT, NodesTest, all_logged_on,  # noqa: E402
                           first_of, logged_on, read_locked, save_public, whole_messages)


class Faults(NodesTest):
    def test_killed_node_restarts_and_a_stop_hangs_up_every_caller(self):
        callers = all_logged_on(self.door.tcp_port, 4)
        board = os.path.join(self.directory, "PUBLIC.QS")
        save_public(callers[0], b"before the kill")
        # The callers logged on side by side, so the log tells which node took the first.
        node = self.door.wait_log(r"(NODE\d+) \[Mary Jones\] mail saved")[0]
        pids = self.door.node_pids()
        # That node is killed in the middle of its saves.
        stop_saving = threading.Event()

        def saver():
            try:
                while not stop_saving.is_set():
                    save_public(callers[0], b"saved in a loop")
            except (AssertionError, OSError):
                pass

        thread = threading.Thread(target=saver)
        thread.start()
        self.door.wait_log(r"%s \[Mary Jones\] mail saved" % node, 6)
        flag = b"--node\x00%s\x00" % node[len("NODE"):].encode()
        killed = next(p for p in pids if flag in open("/proc/%d/cmdline" % p, "rb").read())
        os.kill(killed, signal.SIGKILL)
        self.assertTrue(callers[0].wait_closed(10), "the killed node's caller stays up")
        stop_saving.set()
        thread.join()
        # The others go on as if nothing happened.
        for caller in callers[1:]:
            caller.send(b"I\r")
            caller.expect(SELECT)
        self.door.wait_log(r"%s \[-\] node ended \(killed by signal 9\)" % node)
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
                time.sleep(REDIAL_PAUSE)  # a caller who heard BUSY dials again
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
