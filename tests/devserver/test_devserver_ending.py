"""Ending the local game servers: Ctrl-C of ./run sends SIGINT and SIGTERM
and closes standard input at once. Every such ending must end the process
(its sockets close with it); one that hangs keeps the fixed ports from the
next run."""

import concurrent.futures
import json
import os
import signal
import subprocess
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
DEVSERVER = os.path.join(ROOT, "tools", "devserver", "devserver.py")
PYTHON = "/usr/bin/python3"
TRIALS = 100
AT_ONCE = 10


def start(ports=None):
    ports = ports or {"static": 0, "game": 0, "portal": 0}
    return subprocess.Popen([PYTHON, DEVSERVER, "--quiet", "--watch-stdin", "--static-port", str(ports["static"]),
                             "--game-port", str(ports["game"]), "--portal-port", str(ports["portal"])],
                            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)


def end_one(order, restart=False):
    """Starts a devserver, ends it every way at once; what went wrong, or
    None. With restart, a new one must then start on the same ports, as the
    next ./run does."""
    proc = start()
    try:
        line = proc.stdout.readline()
        if not line:
            return "did not start"
        ports = json.loads(line)
        endings = {"int": lambda: proc.send_signal(signal.SIGINT),
                   "term": lambda: proc.send_signal(signal.SIGTERM),
                   "stdin": proc.stdin.close}
        for name in order:
            endings[name]()
        try:
            rc = proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            return "still running 10 s after the ending (ports %s)" % ports
        if rc != 0:
            return "exited with %s" % rc
        if restart:
            again = start(ports)
            started = again.stdout.readline()
            again.stdin.close()
            again.wait(10)
            again.stdout.close()
            if not started:
                return "the next one could not take the ports %s" % ports
        return None
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        proc.stdout.close()
        if not proc.stdin.closed:
            proc.stdin.close()


class EndingTest(unittest.TestCase):
    def test_every_ending_at_once_ends_the_servers(self):
        orders = [("int", "term", "stdin"), ("term", "int", "stdin"), ("stdin", "int", "term"),
                  ("int", "stdin", "term")]
        with concurrent.futures.ThreadPoolExecutor(AT_ONCE) as pool:
            results = list(pool.map(end_one, (orders[i % len(orders)] for i in range(TRIALS))))
        faults = [(i, r) for i, r in enumerate(results) if r]
        self.assertEqual(faults, [], "%d of %d endings went wrong" % (len(faults), TRIALS))

    def test_each_ending_alone_ends_the_servers_and_frees_their_ports(self):
        for order in (("int",), ("term",), ("stdin",)):
            with self.subTest(order=order):
                self.assertIsNone(end_one(order, restart=True))


if __name__ == "__main__":
    unittest.main()
