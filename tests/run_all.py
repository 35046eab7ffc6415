"""Runs every test suite of the project and ends with "N passed, N failed".

Each suite is a CTest test of its preset's build (tests/CMakeLists.txt says
how it runs); this script runs the same command, reads the suite's own counts
and adds them up. A suite that crashes or times out counts as one failure
besides what it reported; one whose build or executable is missing counts as
a failure too.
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


class Missing(Exception):
    """The suite's build or executable is not there: a failure, never a skip."""


def registered(build: Path, name: str):
    """The command, environment, working folder and time limit CTest holds for one test."""
    if not (build / "CTestTestfile.cmake").exists():
        raise Missing(f"{build.relative_to(ROOT)} is not configured (cmake --preset {build.name})")
    proc = subprocess.run(["ctest", "--test-dir", str(build), "--show-only=json-v1"],
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=60)
    if proc.returncode != 0:
        raise Missing(f"ctest cannot list the tests of {build.relative_to(ROOT)}: {proc.stderr.strip()}")
    for test in json.loads(proc.stdout).get("tests", []):
        if test.get("name") != name:
            continue
        if not test.get("command"):
            raise Missing(f"{name}: no command registered in {build.relative_to(ROOT)}")
        props = {p["name"]: p["value"] for p in test.get("properties", [])}
        env = dict(os.environ)
        for assignment in props.get("ENVIRONMENT", []):
            key, _, value = assignment.partition("=")
            env[key] = value
        return list(test["command"]), env, props.get("WORKING_DIRECTORY"), float(props.get("TIMEOUT", 900))
    raise Missing(f"{name}: not registered in {build.relative_to(ROOT)}")


def gtest_suite(name, build: Path, test: str):
    cmd, env, _, timeout = registered(build, test)
    exe = Path(cmd[-1])
    if not exe.exists():
        raise Missing(f"{name}: {exe} was not built")
    with tempfile.TemporaryDirectory(prefix="brek-test-") as tmp:
        xml = Path(tmp) / "result.xml"
        rc, out, secs = run(cmd + ["--gtest_output=xml:result.xml"], timeout, cwd=tmp, env=env)
        passed, failures = gtest_counts(xml) if xml.exists() else (0, [])
    if rc is None:
        failures.append(f"{name}: timed out after {timeout:.0f} s")
    elif rc != 0 and not failures:
        failures.append(f"{name}: exited with {rc}")
    return passed, failures, out, secs


def python_suite(name, build: Path, test: str):
    cmd, env, cwd, timeout = registered(build, test)
    folder = Path(cmd[-1])
    if not folder.is_dir() or not any(folder.glob("test_*.py")):
        raise Missing(f"{name}: no test_*.py in {folder}")
    rc, out, secs = run(cmd, timeout, cwd=cwd or ROOT, env=env)
    counts = None
    for line in reversed(out.splitlines()):
        if line.startswith("{") and '"passed"' in line:
            counts = json.loads(line)
            break
    passed = counts["passed"] if counts else 0
    failures = list(counts["failures"]) if counts else []
    if rc is None:
        failures.append(f"{name}: timed out after {timeout:.0f} s")
    elif counts is None:
        failures.append(f"{name}: exited with {rc} without results")
    elif rc != 0 and not failures:
        failures.append(f"{name}: exited with {rc}")
    return passed, failures, out, secs


def main() -> int:
    linux, win32, asan, gtk_asan, fuzz = (BUILD / p for p in ("linux", "win32", "asan", "gtk-asan", "fuzz"))
    # (title, runner, build folder, CTest name)
    suites = [
        ("unit", gtest_suite, linux, "unit"),
        ("unit (asan+ubsan)", gtest_suite, asan, "unit"),
        ("gtk backend (Xvfb)", gtest_suite, linux, "gtk"),
        ("gtk backend (asan+ubsan, Xvfb)", gtest_suite, gtk_asan, "gtk"),
        ("win32 backend (Wine)", gtest_suite, win32, "win32"),
        ("win32 backend at 144 dpi (Wine)", gtest_suite, win32, "win32-dpi144"),
        ("win32 backend at 192 dpi (Wine)", gtest_suite, win32, "win32-dpi192"),
        ("devserver", python_suite, linux, "devserver"),
        ("tools", python_suite, linux, "tools"),
        ("artwork", python_suite, linux, "artwork"),
        ("fuzz (libFuzzer, seconds each)", python_suite, fuzz, "fuzz"),
        ("end to end", python_suite, linux, "e2e"),
        ("packages", python_suite, linux, "packages"),
    ]
    only = set(sys.argv[1:])
    total_passed = 0
    all_failures = []
    for title, runner, build, test in suites:
        if only and not any(o in title for o in only):
            continue
        try:
            passed, failures, out, secs = runner(title, build, test)
        except Missing as e:
            print(f"-- {title}: missing, counted as failed: {e}", flush=True)
            all_failures.append(str(e))
            continue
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
