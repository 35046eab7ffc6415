#!/usr/bin/env python3
"""What a player could use instead of the client, measured as the client is:
Chromium's app windows (--app, a private profile of its own), surf and
Epiphany (both on the machine's WebKitGTK), each where it is installed.

For each peer: process start -> its first window mapped (interleaved runs,
the peers one after the other in each; the page may still be loading then),
memory with 1, 4 and 16 game pages of the local servers (Pss summed over
the processes it started, and their resident pages counted once), and the
idle wake-ups with 4 pages, shown and then minimised. Prints one JSON object.
Runs on a display with a window manager and a session bus, on a loopback of
its own (the servers use the build's fixed ports):

    tools/with-private-net -- tools/with-display --wm --dbus -- python3 bench/peers.py [--runs N]

Only 127.0.0.1 pages are opened. Peers that are not installed are left out
(no figure for them).
"""
import argparse
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
sys.path.insert(0, str(HERE / "startup"))
import client_figures as cf  # noqa: E402
from startup_bench import Watcher, compile_c, end_group, summary  # noqa: E402

ACCOUNT = "aldric"


class Peer:
    """How one program opens pages: start(urls, profile) -> [Popen], and a
    later page opened in the running program (or in a process of its own)."""

    def __init__(self, name, exe):
        self.name = name
        self.exe = exe

    def argv(self, url, profile, first):
        raise NotImplementedError


class Chromium(Peer):
    def argv(self, url, profile, first):
        # Root needs --no-sandbox; the profile is a private temporary folder,
        # so nothing of the player's is read or written. A later --app with the
        # same profile opens its window in the running browser.
        return [self.exe, "--no-sandbox", "--user-data-dir=" + str(profile), "--no-first-run",
                "--no-default-browser-check", "--disable-sync", "--disable-background-networking",
                "--disable-component-update", "--password-store=basic", "--app=" + url]


class Surf(Peer):
    def argv(self, url, profile, first):
        return [self.exe, url]  # a process (and a window) per page


class Epiphany(Peer):
    def argv(self, url, profile, first):
        # A private instance keeps its profile in a temporary folder of its own;
        # a later page is one more private instance.
        return [self.exe, "--private-instance", "--new-window", url]


def installed_peers():
    peers = []
    for cls, name, exe in ((Chromium, "Chromium --app", "chromium"), (Surf, "surf", "surf"),
                           (Epiphany, "Epiphany", "epiphany")):
        path = shutil.which(exe)
        if path:
            peers.append(cls(name, path))
    return peers


class Session:
    """A peer's processes, each in a session (and process group) of its own."""

    def __init__(self, peer, env):
        self.peer = peer
        self.env = env
        self.profile = Path(tempfile.mkdtemp(prefix="brek-peer-"))
        self.procs = []

    def open(self, url):
        argv = self.peer.argv(url, self.profile, not self.procs)
        self.procs.append(subprocess.Popen(argv, env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                           start_new_session=True))

    def roots(self):
        """Every live process the session started (a handed-over launch has ended)."""
        return [p.pid for p in self.procs if p.poll() is None]

    def pids(self):
        pids = []
        for root in self.roots():
            pids += cf.process_tree(root)
        return pids

    def close(self):
        for proc in self.procs:
            end_group(proc)
        shutil.rmtree(self.profile, ignore_errors=True)


def memory_of(pids):
    parts = {}
    for p in pids:
        try:
            kib = cf.pss_kib(Path(f"/proc/{p}/smaps_rollup").read_text())
        except OSError:
            continue
        if kib is not None:
            part = parts.setdefault(cf.name_of(p), [0, 0])
            part[0] += kib
            part[1] += 1
    return parts, sum(kib for kib, _ in parts.values())


def resident_once_of(pids):
    frames = set()
    for p in pids:
        try:
            ranges = cf.mapped_ranges(Path(f"/proc/{p}/smaps").read_text())
            with open(f"/proc/{p}/pagemap", "rb") as pagemap:
                frames |= cf.present_frames(pagemap, ranges)
        except OSError:
            continue
    if not frames or frames <= {0}:
        return None
    return len(frames) * cf.PAGE // 1024


def wakeups_of(session, seconds):
    before = cf.switch_counts_of(session.pids())
    time.sleep(seconds)
    after = cf.switch_counts_of(session.pids())
    programs = cf.switches_between(before, after)
    return {"per_s": {name: [v / seconds, n / seconds] for name, (v, n) in programs.items()},
            "voluntary_per_s": sum(v for v, _ in programs.values()) / seconds,
            "involuntary_per_s": sum(n for _, n in programs.values()) / seconds, "threads": len(after)}


def windows_of(session):
    windows = []
    for pid in session.pids():
        out = cf.xdotool("search", "--onlyvisible", "--pid", str(pid))
        windows += [int(w) for w in out.split()] if out else []
    return windows


def page(game, n):
    return f"{game}/game/?account={ACCOUNT}&tab={n}"


def start_times(peers, game, runs, watch, env):
    """Milliseconds from process start to the first window of at least
    200 x 200 mapped, per peer, in interleaved runs."""
    times = {p.name: [] for p in peers}
    for _ in range(runs):
        for peer in peers:
            session = Session(peer, env)
            watcher = Watcher(watch)
            try:
                start = time.monotonic_ns()
                session.open(page(game, 1))
                ns = None
                deadline = time.monotonic() + 30
                while ns is None and time.monotonic() < deadline:
                    line = watcher.next_line(deadline)
                    if line is None:
                        break
                    stamp, kind, _window, w, h = line.split()
                    if kind == "map" and int(w) >= 200 and int(h) >= 200:
                        ns = int(stamp)
                times[peer.name].append(None if ns is None else (ns - start) / 1e6)
            finally:
                watcher.stop()
                session.close()
    out = {}
    for name, values in times.items():
        med, lo, hi = summary(values)
        out[name] = {"median": med, "min": lo, "max": hi, "missing": sum(v is None for v in values)}
    return out


def measure_peer(peer, game, env, settle, window, pages_16):
    session = Session(peer, env)
    figures = {}

    def open_up_to(count):
        # More pages, one after another, then the memory once they settled.
        for n in range(len(session.procs) + 1, count + 1):
            session.open(page(game, n))
            time.sleep(1.5)
        time.sleep(settle)
        figures[f"memory_{count}"] = memory_of(session.pids())
        figures[f"once_{count}"] = resident_once_of(session.pids())

    try:
        session.open(page(game, 1))
        time.sleep(settle + 3)  # a first start makes its profile
        figures["memory_1"] = memory_of(session.pids())
        figures["once_1"] = resident_once_of(session.pids())
        open_up_to(4)
        figures["wakeups_shown"] = wakeups_of(session, window)
        for w in windows_of(session):
            cf.xdotool("windowminimize", w)
        time.sleep(10)
        figures["wakeups_hidden"] = wakeups_of(session, window)
        figures["window_seconds"] = window
        if pages_16:
            open_up_to(16)
        return figures
    finally:
        session.close()


def main():
    parser = cf.measure_arguments(argparse.ArgumentParser(description=__doc__.split("\n\n")[0]), "pages")
    parser.add_argument("--runs", type=int, default=5, help="interleaved start-up runs")
    args = parser.parse_args()
    peers = installed_peers()
    if not peers:
        print(json.dumps({}))
        return 0
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    tmp = Path(tempfile.mkdtemp(prefix="brek-peers-"))
    env = dict(os.environ, TMPDIR=str(tmp), HOME=str(tmp / "home"), XDG_CACHE_HOME=str(tmp / "cache"),
               XDG_CONFIG_HOME=str(tmp / "config"), XDG_DATA_HOME=str(tmp / "data"))
    (tmp / "home").mkdir()
    server = cf.DevServer.on_build_ports()
    try:
        game = f"http://127.0.0.1:{server.ports['game']}"
        watch = tmp / "map_watch"
        compile_c("map_watch.c", watch, ["x11"])
        result = {"startup": start_times(peers, game, args.runs, watch, env), "runs": args.runs, "peers": {}}
        for peer in peers:
            result["peers"][peer.name] = measure_peer(peer, game, env, args.settle, args.window, not args.no_16)
        print(json.dumps(result))
    finally:
        server.stop()
        shutil.rmtree(tmp, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
