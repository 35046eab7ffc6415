#!/usr/bin/env python3
"""What an update fetches when one file of a release changed, and how long
it takes against curl of that file alone.

    python3 bench/update_delta.py [--runs N] [--build FOLDER]

A release of eleven files as the client's is laid out (ten data files of
3.28 MB and the 4 MB client, 36.8 MB in all) is served by tools/devserver
(which signs its manifest with the development key the build trusts). Each
run, interleaved:
  - the install holds the release but an older client: the updater
    (bin/update_delta_bench: the portable updater over libcurl, the file
    service and the signature check, without a display) brings it up to the
    release; the bytes it requested come from the devserver's request log;
  - curl -o of the changed file from the same server;
  - the install where every file differs (what each update cost when every
    file was fetched) and curl of every file, for comparison.
Times are each process's wall time, start included, median of the runs.
Needs a linux build with -DBREKMOOR_BENCH=ON (build/linux by default).
"""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.request
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
FILES = "/gamehome/brek2/files/"
MANIFEST = "/gamehome/brek2/update.txt"
DATA_FILES = 10
DATA_SIZE = 3_280_000
CLIENT_SIZE = 4_000_000


def write_random(path, size, executable=False):
    path.write_bytes(os.urandom(size))
    if executable:
        path.chmod(0o755)


def lay_out(folder, client_too=True, data_too=True):
    folder.mkdir()
    for i in range(DATA_FILES):
        if data_too:
            write_random(folder / ("brek2-data-%02d.pak" % i), DATA_SIZE)
    if client_too:
        write_random(folder / "brekmoor", CLIENT_SIZE, executable=True)


def timed(argv):
    started = time.monotonic()
    result = subprocess.run(argv, capture_output=True, text=True)
    elapsed = time.monotonic() - started
    if result.returncode != 0:
        raise RuntimeError("%s failed:\n%s%s" % (argv[0], result.stdout[-2000:], result.stderr[-2000:]))
    return elapsed, result.stdout


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=9)
    parser.add_argument("--build", default=str(ROOT / "build/linux"))
    args = parser.parse_args()
    runner = Path(args.build) / "bin/update_delta_bench"
    if not runner.exists():
        sys.exit("no %s: build the linux preset with -DBREKMOOR_BENCH=ON" % runner)

    root = Path(tempfile.mkdtemp(prefix="brek-update-delta-"))
    server = None
    try:
        release = root / "release"
        lay_out(release)
        # The install one client behind: the same data, another client.
        behind = root / "behind"
        behind.mkdir()
        for p in release.iterdir():
            if p.name != "brekmoor":
                shutil.copy2(p, behind / p.name)
        write_random(behind / "brekmoor", CLIENT_SIZE, executable=True)
        # An install where every file differs.
        other = root / "other"
        lay_out(other)
        sizes = {p.name: p.stat().st_size for p in release.iterdir()}

        server = subprocess.Popen(
            [sys.executable, str(ROOT / "tools/devserver/devserver.py"), "--static-port", "0", "--game-port", "0",
             "--portal-port", "0", "--quiet", "--watch-stdin", "--release-dir", str(release),
             "--manifest-version", "1.0.1"], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        base = "http://127.0.0.1:%d" % json.loads(server.stdout.readline())["static"]
        temp = root / "temp"
        temp.mkdir()
        for name in ("update.txt", "update.txt.minisig"):
            with urllib.request.urlopen(base + MANIFEST.replace("update.txt", name), timeout=10) as r:
                (temp / name).write_bytes(r.read())

        def requested(since):
            with urllib.request.urlopen(base + "/__devserver/log", timeout=10) as r:
                log = json.loads(r.read())["requests"]
            return [e["path"][len(FILES):] for e in log if e["seq"] > since and e["path"].startswith(FILES)]

        def last_seq():
            with urllib.request.urlopen(base + "/__devserver/log", timeout=10) as r:
                log = json.loads(r.read())["requests"]
            return log[-1]["seq"] if log else 0

        def update_from(installed):
            install = root / "install"
            shutil.rmtree(install, ignore_errors=True)
            shutil.copytree(installed, install)
            since = last_seq()
            seconds, out = timed([str(runner), str(install), str(temp)])
            for p in release.iterdir():
                if (install / p.name).read_bytes() != p.read_bytes():
                    raise RuntimeError("the install differs from the release in " + p.name)
            names = requested(since)
            run = json.loads(out)
            return seconds, sum(sizes[n] for n in names), names, run["log"] + " (Run: %.0f ms)" % (run["seconds"] * 1000)

        def curl(names):
            out = root / "curl.out"
            started = time.monotonic()
            for name in names:
                timed(["curl", "-s", "-f", "-o", str(out), base + FILES + name])
            return time.monotonic() - started

        figures = {"delta": [], "curl_changed": [], "whole": [], "curl_all": []}
        bytes_seen = {}
        for _ in range(args.runs):
            seconds, count, names, log = update_from(behind)
            figures["delta"].append(seconds)
            bytes_seen["delta"] = (count, names, log)
            figures["curl_changed"].append(curl(["brekmoor"]))
            seconds, count, names, log = update_from(other)
            figures["whole"].append(seconds)
            bytes_seen["whole"] = (count, names, log)
            figures["curl_all"].append(curl(sorted(sizes)))

        med = {k: statistics.median(v) * 1000 for k, v in figures.items()}
        total = sum(sizes.values())
        changed = sizes["brekmoor"]
        delta_bytes, delta_names, delta_log = bytes_seen["delta"]
        whole_bytes = bytes_seen["whole"][0]
        print("release: %d files, %s B; changed: 1 file, %s B" % (len(sizes), format(total, ","), format(changed, ",")))
        print("updater log (one file changed): " + delta_log)
        print()
        print("| figure | measured | beside it, same run | how |")
        print("|---|---|---|---|")
        print("| update, one 4 MB file of 11 changed: bytes requested | %s B (%s) | the changed file: %s B; ratio %.2f |"
              " devserver request log |" % (format(delta_bytes, ","), ", ".join(delta_names), format(changed, ","),
                                            delta_bytes / changed))
        print("| update, one 4 MB file of 11 changed: time | %.0f ms | curl -o of the changed file: %.0f ms, ratio %.2f |"
              " median of %d interleaved runs, process wall time |"
              % (med["delta"], med["curl_changed"], med["delta"] / med["curl_changed"], args.runs))
        print("| update, every file changed: bytes, time | %s B, %.0f ms | curl -o of the 11 files: %.0f ms, ratio %.2f |"
              " the same runs |" % (format(whole_bytes, ","), med["whole"], med["curl_all"],
                                    med["whole"] / med["curl_all"]))
    finally:
        if server is not None:
            server.stdin.close()
            server.terminate()
            server.wait(timeout=10)
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
