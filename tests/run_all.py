"""Runs every test suite of the project and ends with "N passed, N failed".

Each suite runs in its own process with a time limit; a suite that crashes
or times out counts as one failure besides what it reported.
"""
import json
import os
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ET
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
BUILD = ROOT / "build"
PY = "/usr/bin/python3"
WITH_DISPLAY = str(ROOT / "tools/with-display")
WINE_ENV = str(ROOT / "tools/wine-env")
# Suites that start game servers run with a loopback of their own.
PRIVATE_NET = [str(ROOT / "tools/with-private-net"), "--"]


def gtest_counts(xml_path: Path):
    root = ET.parse(xml_path).getroot()
    failures = []
    passed = 0
    for case in root.iter("testcase"):
        if case.get("result", "completed") == "skipped" or case.get("status") == "notrun":
            continue
        if case.find("failure") is not None:
            failures.append(f"{case.get('classname')}.{case.get('name')}")
        else:
            passed += 1
    return passed, failures


def run(cmd, timeout, cwd=None, env=None):
    started = time.monotonic()
    try:
        proc = subprocess.run(cmd, cwd=cwd, env=env, timeout=timeout, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, text=True, errors="replace")
        return proc.returncode, proc.stdout, time.monotonic() - started
    except subprocess.TimeoutExpired as e:
        out = e.stdout if isinstance(e.stdout, str) else (e.stdout or b"").decode(errors="replace")
        return None, out, time.monotonic() - started


def gtest_suite(name, prefix, exe: Path, timeout=900):
    if not exe.exists():
        return None
    with tempfile.TemporaryDirectory(prefix="brek-test-") as tmp:
        xml = Path(tmp) / "result.xml"
        rc, out, secs = run(prefix + [str(exe), "--gtest_output=xml:result.xml"], timeout, cwd=tmp)
        passed, failures = gtest_counts(xml) if xml.exists() else (0, [])
    if rc is None:
        failures.append(f"{name}: timed out after {timeout} s")
    elif rc != 0 and not failures:
        failures.append(f"{name}: exited with {rc}")
    return passed, failures, out, secs


def python_suite(name, folder: Path, prefix=(), timeout=1200):
    if not folder.is_dir() or not any(folder.glob("test_*.py")):
        return None
    rc, out, secs = run(list(prefix) + [PY, str(ROOT / "tests/pyrun.py"), str(folder)], timeout, cwd=ROOT)
    counts = None
    for line in reversed(out.splitlines()):
        if line.startswith("{") and '"passed"' in line:
            counts = json.loads(line)
            break
    passed = counts["passed"] if counts else 0
    failures = list(counts["failures"]) if counts else []
    if rc is None:
        failures.append(f"{name}: timed out after {timeout} s")
    elif counts is None:
        failures.append(f"{name}: exited with {rc} without results")
    return passed, failures, out, secs


def main() -> int:
    os.environ.setdefault("BREKMOOR_BUILD_LINUX", str(BUILD / "linux"))
    os.environ.setdefault("BREKMOOR_BUILD_WIN32", str(BUILD / "win32"))
    suites = [
        ("unit", lambda: gtest_suite("unit", [], BUILD / "linux/bin/brekmoor_unit")),
        ("unit (asan+ubsan)", lambda: gtest_suite("unit-asan", [], BUILD / "asan/bin/brekmoor_unit")),
        ("gtk backend (Xvfb)", lambda: gtest_suite(
            "gtk", PRIVATE_NET + [WITH_DISPLAY, "--wm", "--dbus", "--"], BUILD / "linux/bin/brekmoor_gtk_tests")),
        ("win32 backend (Wine)", lambda: gtest_suite(
            "win32", PRIVATE_NET + [WITH_DISPLAY, "--", WINE_ENV, "--", "wine"], BUILD / "win32/bin/brekmoor_win32_tests.exe")),
        ("devserver", lambda: python_suite("devserver", ROOT / "tests/devserver")),
        ("tools", lambda: python_suite("tools", ROOT / "tests/tools")),
        ("artwork", lambda: python_suite("artwork", ROOT / "tests/artwork")),
        ("fuzz (libFuzzer, seconds each)", lambda: python_suite("fuzz", ROOT / "tests/fuzz")),
        ("end to end", lambda: python_suite(
            "e2e", ROOT / "tests/e2e", prefix=PRIVATE_NET + [WITH_DISPLAY, "--wm", "--dbus", "--"])),
    ]
    only = set(sys.argv[1:])
    total_passed = 0
    all_failures = []
    for title, suite in suites:
        if only and not any(o in title for o in only):
            continue
        result = suite()
        if result is None:
            print(f"-- {title}: no tests built or present")
            continue
        passed, failures, out, secs = result
        total_passed += passed
        all_failures += failures
        print(f"-- {title}: {passed} passed, {len(failures)} failed ({secs:.1f} s)", flush=True)
        if failures:
            print(out[-20000:])
            for f in failures:
                print(f"   FAILED {f}")
    print(f"{total_passed} passed, {len(all_failures)} failed")
    return 0 if not all_failures else 1


if __name__ == "__main__":
    sys.exit(main())
