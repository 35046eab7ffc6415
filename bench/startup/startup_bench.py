#!/usr/bin/env python3
"""Start-up benchmark of the Linux client against minimal programs.

Times, in interleaved pairs, process start -> splash mapped (the client
against a bare GTK window of the splash's size) and process start -> login
shown (the client's login window against a bare WebKitGTK window that loads
the same login page and shows itself when the page has arrived). Prints
medians, ranges and ratios. Run it on a display of its own and a loopback of
its own (the game servers use the build's fixed ports):

    tools/with-private-net -- tools/with-display --dbus -- python3 bench/startup/startup_bench.py [--runs N]

The client and the servers come from build/linux (preset linux); the minimal
programs are compiled into a temporary folder on each run.
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
HERE = Path(__file__).resolve().parent
CLIENT = Path(os.environ.get("BREKMOOR_BUILD_LINUX", ROOT / "build/linux")) / "bin/brekmoor"
SPLASH = (356, 122)
LOGIN = (1237, 696)


def compile_c(source, output, packages):
    flags = subprocess.run(["pkg-config", "--cflags", "--libs", *packages], check=True,
                           capture_output=True, text=True).stdout.split()
    subprocess.run(["cc", "-O2", "-o", str(output), str(HERE / source), *flags], check=True)


def game_port():
    cache = (CLIENT.parents[1] / "CMakeCache.txt").read_text(errors="replace")
    for line in cache.splitlines():
        if line.startswith("BREKMOOR_GAME_HOST:"):
            return int(line.rsplit(":", 1)[1])
    return 18732


class Watcher:
    """The map watcher: tells when a window of a given size is first shown
    (mapped and of that size, whichever came last)."""

    def __init__(self, exe):
        self.proc = subprocess.Popen([str(exe)], stdout=subprocess.PIPE)
        self.pending = b""
        self.windows = {}  # id -> [mapped, (width, height)]
        self.shown = {}    # size -> ns
        if self.next_line(time.monotonic() + 5.0) != "ready":
            raise RuntimeError("map watcher did not start")

    def next_line(self, deadline):
        """The watcher's next line, or None at the deadline. Reads the pipe
        itself: a buffered reader would keep lines that select() no longer
        sees, and the last window of a run would go unnoticed."""
        import select
        while b"\n" not in self.pending:
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            ready, _, _ = select.select([self.proc.stdout], [], [], min(left, 0.2))
            if ready:
                chunk = os.read(self.proc.stdout.fileno(), 65536)
                if not chunk:
                    raise RuntimeError("map watcher ended early")
                self.pending += chunk
        line, self.pending = self.pending.split(b"\n", 1)
        return line.decode().strip()

    def wait_for(self, size, deadline):
        """The time the first window of that size was shown, or None."""
        while size not in self.shown:
            line = self.next_line(deadline)
            if line is None:
                break
            ns, kind, window, w, h = line.split()
            state = self.windows.setdefault(window, [False, None])
            if kind == "map":
                state[0] = True
            state[1] = (int(w), int(h))
            if state[0]:
                self.shown.setdefault(state[1], int(ns))
        return self.shown.get(size)

    def stop(self):
        self.proc.kill()
        self.proc.wait()


def time_run(watch_exe, argv, targets, env, timeout=20.0):
    """Milliseconds from process start to the mapping of each target size."""
    watcher = Watcher(watch_exe)
    try:
        start = time.monotonic_ns()
        proc = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                start_new_session=True)
        try:
            deadline = time.monotonic() + timeout
            times = []
            for size in targets:
                ns = watcher.wait_for(size, deadline)
                times.append(None if ns is None else (ns - start) / 1e6)
            return times
        finally:
            end_group(proc)
    finally:
        watcher.stop()


def group_members(pgid):
    """The live processes of a process group (zombies left out)."""
    members = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            fields = Path(f"/proc/{entry}/stat").read_text().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[2]) == pgid and fields[0] != "Z":
            members.append(int(entry))
    return members


def end_group(proc, settle=5.0):
    """Ends the program and the processes it started (a browser's web and
    network processes), and waits until they are gone: a run must not share
    the machine with the last one's leftovers."""
    try:
        os.killpg(proc.pid, 9)
    except ProcessLookupError:
        pass
    proc.wait()
    deadline = time.monotonic() + settle
    while group_members(proc.pid) and time.monotonic() < deadline:
        time.sleep(0.01)


def summary(values):
    values = [v for v in values if v is not None]
    if not values:
        return None, None, None
    return statistics.median(values), min(values), max(values)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--runs", type=int, default=15, help="interleaved pairs per figure")
    parser.add_argument("--json", action="store_true", help="print the figures as one JSON object")
    args = parser.parse_args()
    if not CLIENT.exists():
        sys.exit(f"startup_bench: {CLIENT} missing; build the linux preset first")

    with tempfile.TemporaryDirectory(prefix="brek-startup-") as tmp:
        tmp = Path(tmp)
        watch = tmp / "map_watch"
        compile_c("map_watch.c", watch, ["x11"])
        compile_c("minimal_splash.c", tmp / "minimal_splash", ["gtk+-3.0"])
        compile_c("minimal_login.c", tmp / "minimal_login", ["gtk+-3.0", "webkit2gtk-4.1"])

        server = subprocess.Popen([sys.executable, str(ROOT / "tools/devserver/devserver.py"), "--quiet",
                                   "--watch-stdin"], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        json.loads(server.stdout.readline())
        login_url = f"http://127.0.0.1:{game_port()}/micro/"
        env = dict(os.environ, TMPDIR=str(tmp))
        rows = {"client splash": [], "minimal splash": [], "client login": [], "minimal login": []}
        try:
            for _ in range(args.runs):
                splash, login = time_run(watch, [str(CLIENT)], [SPLASH, LOGIN], env)
                rows["client splash"].append(splash)
                rows["client login"].append(login)
                rows["minimal splash"].append(time_run(watch, [str(tmp / "minimal_splash")], [SPLASH], env)[0])
                rows["minimal login"].append(
                    time_run(watch, [str(tmp / "minimal_login"), login_url], [LOGIN], env)[0])
        finally:
            server.stdin.close()
            server.terminate()
            server.wait()

    if args.json:
        figures = {}
        for name, values in rows.items():
            med, lo, hi = summary(values)
            figures[name] = {"median": med, "min": lo, "max": hi, "missing": sum(v is None for v in values)}
        print(json.dumps({"runs": args.runs, "ms": figures}))
        return 0
    print(f"{args.runs} interleaved runs; milliseconds from process start")
    print(f"{'figure':<16} {'median':>8} {'min':>8} {'max':>8}")
    for name, values in rows.items():
        med, lo, hi = summary(values)
        missing = sum(v is None for v in values)
        text = "  (never shown in %d runs)" % missing if missing else ""
        if med is None:
            print(f"{name:<16} {'-':>8}{text}")
        else:
            print(f"{name:<16} {med:8.0f} {lo:8.0f} {hi:8.0f}{text}")
    for what in ("splash", "login"):
        client, minimal = summary(rows[f"client {what}"])[0], summary(rows[f"minimal {what}"])[0]
        if client and minimal:
            print(f"ratio {what}: {client / minimal:.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
