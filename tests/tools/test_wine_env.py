"""tools/wine-env --end-wine: the Wine processes of the prefix (its
wineserver, services, explorer, devices) end with the command, whether it
ends by itself, by Ctrl-C (SIGINT to its process group) or by SIGTERM."""

import os
import signal
import subprocess
import time
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
WITH_DISPLAY = os.path.join(ROOT, "tools", "with-display")
WINE_ENV = os.path.join(ROOT, "tools", "wine-env")


def prefix_processes(prefix):
    """PIDs of processes whose environment names this Wine prefix."""
    mark = ("WINEPREFIX=%s" % prefix).encode() + b"\0"
    pids = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) == os.getpid():
            continue
        try:
            with open("/proc/%s/environ" % entry, "rb") as f:
                if mark in f.read() + b"\0":
                    pids.append(int(entry))
        except OSError:
            pass
    return pids


def cmdline(pid):
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            return f.read().replace(b"\0", b" ").strip()
    except OSError:
        return b""


def wait_until(predicate, timeout):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if predicate():
            return True
        time.sleep(0.2)
    return predicate()


@unittest.skipUnless(subprocess.run(["sh", "-c", "command -v wine"], capture_output=True).returncode == 0,
                     "wine missing")
class EndWineTest(unittest.TestCase):
    def start(self, *wine_env_args, command):
        """wine-env on a display of its own; the prefix once Wine runs in it."""
        report = os.path.join(self.tmp, "prefix")
        script = 'echo "$WINEPREFIX" > %s; exec "$@"' % report
        proc = subprocess.Popen([WITH_DISPLAY, "--", WINE_ENV, *wine_env_args, "--", "bash", "-c", script, "_",
                                 *command], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, start_new_session=True)
        self.addCleanup(self.stop, proc)
        self.assertTrue(wait_until(lambda: os.path.exists(report) and open(report).read().strip(), 180),
                        "the command started")
        prefix = open(report).read().strip()
        self.prefixes.append(prefix)
        return proc, prefix

    def stop(self, proc):
        if proc.poll() is None:
            os.killpg(proc.pid, signal.SIGKILL)
            proc.wait()

    def setUp(self):
        import tempfile
        self.tmp = tempfile.mkdtemp(prefix="brek-wine-env-")
        self.prefixes = []
        self.addCleanup(self.end_leftovers)

    def end_leftovers(self):
        # What a failing case leaves running is ended here, by the PIDs found.
        for prefix in self.prefixes:
            for pid in prefix_processes(prefix):
                try:
                    os.kill(pid, signal.SIGKILL)
                except OSError:
                    pass

    def test_without_the_switch_the_server_stays_warm_until_its_display_ends(self):
        # The display stays while the command sleeps on after Wine is done.
        proc, prefix = self.start(command=["sh", "-c", "wine cmd /c exit 0; sleep 4"])
        self.assertTrue(wait_until(lambda: proc.poll() is None and prefix_processes(prefix), 30),
                        "a warm wineserver while the display lasts")
        self.assertEqual(proc.wait(timeout=120), 0)
        self.assertTrue(wait_until(lambda: not prefix_processes(prefix), 20),
                        "left running after the display ended: %s" % [cmdline(p) for p in prefix_processes(prefix)])

    def test_the_prefix_processes_end_with_the_command(self):
        cases = [("ends by itself", ["wine", "cmd", "/c", "exit", "3"], None, 3),
                 ("Ctrl-C", ["wine", "notepad"], "group-int", None),
                 ("SIGTERM", ["wine", "notepad"], "term", None)]
        for name, command, ending, rc in cases:
            with self.subTest(name):
                proc, prefix = self.start("--end-wine", command=command)
                if ending:
                    self.assertTrue(wait_until(lambda: any(cmdline(p).lower().endswith(b"notepad.exe") for p in prefix_processes(prefix)),
                                               60), "the command runs")
                    if ending == "group-int":
                        os.killpg(proc.pid, signal.SIGINT)
                    else:
                        # The wine-env script alone: the child of with-display.
                        out = subprocess.run(["pgrep", "-P", str(proc.pid), "-f", "wine-env"],
                                             capture_output=True, text=True).stdout.split()
                        self.assertTrue(out, "wine-env found")
                        os.kill(int(out[0]), signal.SIGTERM)
                code = proc.wait(timeout=60)
                if rc is not None:
                    self.assertEqual(code, rc, "the command's own exit code")
                self.assertTrue(wait_until(lambda: not prefix_processes(prefix), 15),
                                "left running: %s" % [cmdline(p) for p in prefix_processes(prefix)])


if __name__ == "__main__":
    unittest.main()
