#!/usr/bin/env python3
"""Resident memory and idle wake-ups of the running Linux client.

Logs in with the local game servers (an automatic login page), then measures
the client together with every process below it (WebKit's web and network
processes): memory as the sum of Pss from /proc/<pid>/smaps_rollup and as
the tree's resident pages counted once (the union of the page frames that
/proc/<pid>/pagemap shows present; as root, since others read no frames),
with one game tab, four and sixteen (the others opened over the link topic,
in the first account's space), and wake-ups as the context switches of all
their threads over a fixed window, with the main window shown and hidden
(F10). Prints one JSON object.
Runs on a display with a window manager and a session bus, on a loopback of
its own (the servers use the build's fixed ports):

    tools/with-private-net -- tools/with-display --wm --dbus -- python3 bench/client_figures.py
"""
import argparse
import array
import json
import os
import subprocess
import sys
import tempfile
import time
import urllib.parse
import urllib.request
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests/e2e"))
from brekmoor_e2e import LINUX_CLIENT, Client, DevServer, visible_windows, wait_for, window_geometry, xdotool  # noqa: E402

CAPTION = "^Brekmoor客户端$"
LOGIN_SIZES = ((1191, 700), (1237, 696))
ACCOUNTS = ("aldric", "brenna", "corvin", "dalla")
LINK = ["--dest", "io.brekmoor.Client", "--object-path", "/io/brekmoor/Client",
        "--method", "io.brekmoor.LinkTopic.Execute"]


def pss_kib(smaps_rollup_text):
    """The Pss line of a smaps_rollup, in KiB (None when there is none)."""
    for line in smaps_rollup_text.splitlines():
        fields = line.split()
        if len(fields) >= 2 and fields[0] == "Pss:":
            return int(fields[1])
    return None


def context_switches(status_text):
    """Voluntary and involuntary context switches of one task's status."""
    counts = {}
    for line in status_text.splitlines():
        key, _, value = line.partition(":")
        if key in ("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches"):
            counts[key] = int(value)
    return counts.get("voluntary_ctxt_switches", 0), counts.get("nonvoluntary_ctxt_switches", 0)


def children_map(proc=Path("/proc")):
    """Parent pid -> child pids of every process now running."""
    kids = {}
    for entry in proc.iterdir():
        if not entry.name.isdigit():
            continue
        try:
            stat = (entry / "stat").read_text()
        except OSError:
            continue
        # The command name is in parentheses and may hold spaces.
        ppid = int(stat[stat.rindex(")") + 2:].split()[1])
        kids.setdefault(ppid, []).append(int(entry.name))
    return kids


def process_tree(pid):
    """pid and every process below it."""
    kids = children_map()
    tree, todo = [], [pid]
    while todo:
        p = todo.pop()
        tree.append(p)
        todo.extend(kids.get(p, []))
    return tree


def name_of(pid):
    """The program's file name (the command name is cut at 15 characters)."""
    try:
        return os.path.basename(os.readlink(f"/proc/{pid}/exe"))
    except OSError:
        try:
            return Path(f"/proc/{pid}/comm").read_text().strip()
        except OSError:
            return "?"


def memory(pid):
    """({program: [Pss KiB, processes]} of the tree, the sum in KiB)."""
    parts = {}
    for p in process_tree(pid):
        try:
            kib = pss_kib(Path(f"/proc/{p}/smaps_rollup").read_text())
        except OSError:
            continue
        if kib is not None:
            part = parts.setdefault(name_of(p), [0, 0])
            part[0] += kib
            part[1] += 1
    return parts, sum(kib for kib, _ in parts.values())


PAGE = os.sysconf("SC_PAGE_SIZE")
PRESENT = 1 << 63
FRAME_MASK = (1 << 55) - 1


def mapped_ranges(smaps_text):
    """(start, end) of every mapping of a smaps text that has resident pages."""
    ranges, current = [], None
    for line in smaps_text.splitlines():
        head = line.split(None, 1)[0] if line else ""
        if "-" in head and not head.endswith(":"):
            start, _, end = head.partition("-")
            current = (int(start, 16), int(end, 16))
        elif head == "Rss:" and current and int(line.split()[1]) > 0:
            ranges.append(current)
    return ranges


def present_frames(pagemap, ranges):
    """The page frame numbers present in memory over the ranges, from an open
    /proc/PID/pagemap (frames read as 0 without the rights for them)."""
    frames = set()
    for start, end in ranges:
        pagemap.seek(start // PAGE * 8)
        entries = array.array("Q", pagemap.read((end - start) // PAGE * 8))
        frames.update(e & FRAME_MASK for e in entries if e & PRESENT)
    return frames


def resident_once(pid):
    """KiB of the tree's resident pages each counted once however many of its
    processes map them (None without the rights to read page frames)."""
    frames = set()
    for p in process_tree(pid):
        try:
            ranges = mapped_ranges(Path(f"/proc/{p}/smaps").read_text())
            with open(f"/proc/{p}/pagemap", "rb") as pagemap:
                frames |= present_frames(pagemap, ranges)
        except OSError:
            continue
    if frames and frames <= {0}:
        return None
    return len(frames) * PAGE // 1024


def switch_counts(pid):
    """(pid, tid) -> (voluntary, involuntary, program) of every thread of the tree."""
    return switch_counts_of(process_tree(pid))


def switch_counts_of(pids):
    """The same of every thread of these processes."""
    counts = {}
    for p in pids:
        name = name_of(p)
        try:
            tasks = list(Path(f"/proc/{p}/task").iterdir())
        except OSError:
            continue
        for task in tasks:
            try:
                counts[(p, int(task.name))] = (*context_switches((task / "status").read_text()), name)
            except OSError:
                continue
    return counts


def switches_between(before, after):
    """{program: [voluntary, involuntary]} made between two counts: threads
    gone before the second count are missed, threads started in between count
    from zero."""
    programs = {}
    for key, (v, n, name) in after.items():
        v0, n0, _ = before.get(key, (0, 0, name))
        part = programs.setdefault(name, [0, 0])
        part[0] += v - v0
        part[1] += n - n0
    return programs


def wakeups(pid, seconds):
    before = switch_counts(pid)
    time.sleep(seconds)
    after = switch_counts(pid)
    programs = switches_between(before, after)
    return {"per_s": {name: [v / seconds, n / seconds] for name, (v, n) in programs.items()},
            "voluntary_per_s": sum(v for v, _ in programs.values()) / seconds,
            "involuntary_per_s": sum(n for _, n in programs.values()) / seconds, "threads": len(after)}


def main_windows():
    return [w for w in visible_windows(CAPTION) if window_geometry(w)[2:] not in LOGIN_SIZES]


def open_link(address):
    out = subprocess.run(["gdbus", "call", "--session", *LINK, "'%s'" % address],
                         capture_output=True, text=True, timeout=10).stdout.strip()
    if out != "(true,)":
        raise RuntimeError(f"link topic refused {address}: {out!r}")


def serve_instead(server, path, page):
    """Has the servers answer path with another of their pages."""
    data = urllib.parse.urlencode({"path": path, "kind": "serve:" + page}).encode()
    url = f"http://127.0.0.1:{server.ports['static']}/__devserver/fault"
    with urllib.request.urlopen(url, data=data, timeout=5) as r:
        r.read()


def measure(settle, hidden_settle, window, tabs_16):
    server = DevServer.on_build_ports()
    game = f"http://127.0.0.1:{server.ports['game']}"
    tmp = Path(tempfile.mkdtemp(prefix="brek-figures-"))
    env = dict(os.environ, TMPDIR=str(tmp), XDG_CACHE_HOME=str(tmp / "cache"),
               XDG_CONFIG_HOME=str(tmp / "config"), XDG_DATA_HOME=str(tmp / "data"))
    client = None
    try:
        # A login page that logs the first account in by a link (WebKit
        # refuses that address as a script's location).
        target = f"app://loadgame|{game}/game/?account={ACCOUNTS[0]}|"
        auto = "/micro/auto.html?" + urllib.parse.urlencode({"to": target, "after": 300, "via": "link"})
        serve_instead(server, "game:/micro/", auto)
        client = Client([str(LINUX_CLIENT)], env=env)
        main = wait_for(main_windows, timeout=30)
        if not main:
            raise RuntimeError("the main window never showed")
        time.sleep(settle)
        figures = {"memory_1": memory(client.proc.pid), "once_1": resident_once(client.proc.pid)}
        for account in ACCOUNTS[1:]:
            open_link(f"{game}/game/?account={account}")
            time.sleep(1.0)
        time.sleep(settle)
        figures["memory_4"] = memory(client.proc.pid)
        figures["once_4"] = resident_once(client.proc.pid)
        figures["wakeups_shown"] = wakeups(client.proc.pid, window)
        xdotool("key", "F10")
        if not wait_for(lambda: not main_windows(), timeout=5):
            raise RuntimeError("F10 did not hide the main window")
        # WebKit slows a hidden page's timers down only some seconds after hiding.
        time.sleep(hidden_settle)
        figures["wakeups_hidden"] = wakeups(client.proc.pid, window)
        figures["window_seconds"] = window
        # Last, so that the wake-ups above are the four tabs'.
        if tabs_16:
            for n in range(4, 16):
                open_link(f"{game}/game/?account={ACCOUNTS[0]}&tab={n + 1}")
                time.sleep(1.0)
            time.sleep(settle)
            figures["memory_16"] = memory(client.proc.pid)
            figures["once_16"] = resident_once(client.proc.pid)
        return figures
    finally:
        if client:
            client.stop()
        server.stop()


def measure_arguments(parser, pages):
    """The settings of a memory and wake-ups measurement (its --settle,
    --window and --no-16), the client's and the peers' alike."""
    parser.add_argument("--settle", type=float, default=5.0, help="seconds before each measurement")
    parser.add_argument("--window", type=float, default=20.0, help="seconds over which wake-ups are counted")
    parser.add_argument("--no-16", action="store_true", help=f"leave out the memory with 16 {pages}")
    return parser


def main():
    parser = measure_arguments(argparse.ArgumentParser(description=__doc__.split("\n\n")[0]), "tabs")
    parser.add_argument("--hidden-settle", type=float, default=10.0, help="seconds after hiding before counting")
    args = parser.parse_args()
    if not LINUX_CLIENT.exists():
        sys.exit(f"client_figures: {LINUX_CLIENT} missing; build the linux preset first")
    print(json.dumps(measure(args.settle, args.hidden_settle, args.window, not args.no_16)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
