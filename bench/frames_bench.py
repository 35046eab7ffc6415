#!/usr/bin/env python3
"""Frames a game page draws: the Linux client against a plain WebKitGTK program.

The devserver's canvas-and-DOM animation page (/draw/) counts the animation
frames it draws in a fixed time and reports them. The client shows it as its
login page (the login window), the plain program (bench/startup/minimal_login.c,
every WebKit setting as WebKit chooses it) in a window of the size of the
login window's page area; the two run in interleaved pairs, each alone on the display. Prints the
medians, ranges and the ratio client / plain. Run it on a display and a
loopback of its own (the game servers use the build's fixed ports):

    tools/with-private-net -- tools/with-display --dbus -- python3 bench/frames_bench.py [--runs N] [--seconds S]

The client and the servers come from build/linux (preset linux).
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile
import time
import urllib.parse
import urllib.request
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE / "startup"))
from startup_bench import CLIENT, ROOT, compile_c, end_group, game_port, summary  # noqa: E402

PAGE_AREA = (731, 369)  # the login window's page, where the client shows it


class Servers:
    """The devserver on the build's ports, with its control and log."""

    def __init__(self):
        self.proc = subprocess.Popen([sys.executable, str(ROOT / "tools/devserver/devserver.py"), "--quiet",
                                      "--watch-stdin"], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.ports = json.loads(self.proc.stdout.readline())

    def post(self, control, **params):
        url = f"http://127.0.0.1:{self.ports['static']}/__devserver/{control}"
        with urllib.request.urlopen(url, data=urllib.parse.urlencode(params).encode(), timeout=5) as r:
            return json.loads(r.read() or b"{}")

    def report(self, tag):
        """(frames, ms) the page tagged so reported, or None."""
        url = f"http://127.0.0.1:{self.ports['static']}/__devserver/log"
        with urllib.request.urlopen(url, timeout=5) as r:
            requests = json.loads(r.read())["requests"]
        for entry in requests:
            path, _, query = entry["path"].partition("?")
            q = urllib.parse.parse_qs(query)
            if path == "/draw/report" and q.get("tag") == [tag]:
                return int(q["frames"][0]), int(q["ms"][0])
        return None

    def stop(self):
        self.proc.stdin.close()
        self.proc.terminate()
        self.proc.wait()


def frames_of(servers, argv, tag, env, timeout):
    """Frames per second the page drew in the program started by argv."""
    proc = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            start_new_session=True)
    try:
        end = time.monotonic() + timeout
        while time.monotonic() < end and proc.poll() is None:
            got = servers.report(tag)
            if got:
                frames, ms = got
                return frames * 1000.0 / ms
            time.sleep(0.1)
        return None
    finally:
        end_group(proc)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--runs", type=int, default=8, help="interleaved pairs")
    parser.add_argument("--seconds", type=float, default=5.0, help="how long each page counts its frames")
    parser.add_argument("--json", action="store_true", help="print the figures as one JSON object")
    args = parser.parse_args()
    if not CLIENT.exists():
        sys.exit(f"frames_bench: {CLIENT} missing; build the linux preset first")

    span = int(args.seconds * 1000)
    with tempfile.TemporaryDirectory(prefix="brek-frames-") as tmp:
        tmp = Path(tmp)
        plain = tmp / "minimal_login"
        compile_c("minimal_login.c", plain, ["gtk+-3.0", "webkit2gtk-4.1"])
        servers = Servers()
        game = f"http://127.0.0.1:{game_port()}"
        env = dict(os.environ, TMPDIR=str(tmp), XDG_CACHE_HOME=str(tmp / "cache"))
        rows = {"client": [], "plain": []}
        try:
            for run in range(args.runs):
                page = f"/draw/?warm=1500&ms={span}&tag=client-{run}"
                servers.post("fault", path="game:/micro/", kind="serve:" + page)
                rows["client"].append(frames_of(servers, [str(CLIENT)], f"client-{run}", env, span / 1000 + 30))
                rows["plain"].append(frames_of(servers, [str(plain), f"{game}/draw/?warm=1500&ms={span}&tag=plain-{run}",
                                                         *map(str, PAGE_AREA)],
                                               f"plain-{run}", env, span / 1000 + 30))
        finally:
            servers.stop()

    figures = {}
    for name, values in rows.items():
        med, lo, hi = summary(values)
        figures[name] = {"median": med, "min": lo, "max": hi, "missing": sum(v is None for v in values)}
    client, plain_fps = figures["client"]["median"], figures["plain"]["median"]
    ratio = client / plain_fps if client and plain_fps else None
    if args.json:
        print(json.dumps({"runs": args.runs, "seconds": args.seconds, "fps": figures, "ratio": ratio}))
        return 0
    print(f"{args.runs} interleaved runs; frames per second over {args.seconds:g} s of /draw/")
    for name, f in figures.items():
        missing = f"  (no report in {f['missing']} runs)" if f["missing"] else ""
        if f["median"] is None:
            print(f"{name:<8} -{missing}")
        else:
            print(f"{name:<8} {f['median']:6.1f} ({f['min']:.1f}-{f['max']:.1f}){missing}")
    if ratio:
        print(f"ratio client / plain: {ratio:.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
