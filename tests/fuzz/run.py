#!/usr/bin/python3
"""Runs the libFuzzer targets of the preset "fuzz", each for a while, from the
committed seed corpus (tests/fuzz/corpus/<target>) plus what earlier runs
found (build/fuzz/found/<target>, not committed).

    cmake --preset fuzz && cmake --build --preset fuzz -j8
    python3 tests/fuzz/run.py --seconds 600            # every target, ten minutes each
    python3 tests/fuzz/run.py --seconds 60 web_address # one target

Prints the executions each target reached; an input that breaks a target is
written to build/fuzz/artifacts/ and the run exits non-zero.
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
BUILD = Path(os.environ.get("BREKMOOR_BUILD_FUZZ", ROOT / "build" / "fuzz"))
CORPUS = ROOT / "tests" / "fuzz" / "corpus"
TARGETS = ("manifest", "signature", "login_commands", "web_address", "tab_keys", "new_window")


def binary(target):
    return BUILD / "bin" / ("fuzz_" + target)


def run_target(target, seconds, found=None, jobs=1):
    """(exit code, executions, output) of one target's run. New inputs go to
    found (a temporary folder when None, so a short run leaves nothing)."""
    artifacts = BUILD / "artifacts"
    artifacts.mkdir(parents=True, exist_ok=True)
    with tempfile.TemporaryDirectory(prefix="brek-fuzz-") as tmp:
        out_dir = Path(found) if found else Path(tmp)
        out_dir.mkdir(parents=True, exist_ok=True)
        cmd = [str(binary(target)), "-max_total_time=%d" % seconds, "-print_final_stats=1",
               "-timeout=10", "-rss_limit_mb=2048", "-max_len=4096",
               "-artifact_prefix=%s/%s-" % (artifacts, target), str(out_dir), str(CORPUS / target)]
        if jobs > 1:
            cmd[1:1] = ["-fork=%d" % jobs]
        proc = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                              errors="replace", timeout=seconds + 120)
    executions = 0
    for m in re.finditer(r"stat::number_of_executed_units:\s*(\d+)", proc.stdout):
        executions += int(m.group(1))
    return proc.returncode, executions, proc.stdout


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--seconds", type=int, default=60, help="time per target")
    parser.add_argument("--jobs", type=int, default=1, help="parallel fuzzing processes per target")
    parser.add_argument("targets", nargs="*", default=list(TARGETS))
    args = parser.parse_args(argv)
    failed = 0
    for target in args.targets:
        if not binary(target).exists():
            print("%s: not built (cmake --preset fuzz && cmake --build --preset fuzz)" % target)
            failed += 1
            continue
        rc, executions, out = run_target(target, args.seconds, BUILD / "found" / target, args.jobs)
        print("%-15s %12d executions in %d s%s" % (target, executions, args.seconds,
                                                   "" if rc == 0 else "  FAILED (exit %d)" % rc), flush=True)
        if rc != 0:
            failed += 1
            print(out[-4000:])
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
