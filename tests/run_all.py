"""Runs every test suite of the project and ends with "N passed, N failed".

Each suite is a CTest test of its preset's build (tests/CMakeLists.txt says
how it runs); this script runs the same command, reads the suite's own counts
and adds them up. A suite that crashes or times out counts as one failure
besides what it reported; one whose build or executable is missing counts as
a failure too.

The suites that time nothing run first. `--beside NAME=COMMAND` (given
again for more) runs shell commands one after another at a lower priority
beside them (./test gives it the builds of the sanitizer and fuzz presets
and clang-tidy): the suites of the build folder NAME wait for their
command, and the suites that time things for all of them. The release the
end-to-end suite's update tests install is built last there. The
end-to-end suite runs as BREKMOOR_E2E_SHARDS (2) runs at once, each on a
display and a loopback of its own, sharing its modules out. Exits with 1
when a suite failed, 2 when a command beside failed, 3 when both did.
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile
import threading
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


def counts_of(out):
    for line in reversed(out.splitlines()):
        if line.startswith("{") and '"passed"' in line:
            return json.loads(line)
    return None


def private_net_works():
    """Whether tools/with-private-net gives each run a loopback of its own
    (else runs at once would meet on the game servers' fixed ports)."""
    try:
        return subprocess.run(["unshare", "-n", "true"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                              timeout=30).returncode == 0
    except (OSError, subprocess.TimeoutExpired):
        return False


def sharded_suite(name, build: Path, test: str, release=None):
    """The suite as several runs of its registered command at once, each under
    its own with-private-net and with-display, taking its modules in turn."""
    cmd, env, cwd, timeout = registered(build, test)
    folder = Path(cmd[-1])
    if not folder.is_dir() or not any(folder.glob("test_*.py")):
        raise Missing(f"{name}: no test_*.py in {folder}")
    shards = max(1, int(os.environ.get("BREKMOOR_E2E_SHARDS", "2")))
    if shards > 1 and not private_net_works():
        shards = 1
    failures = []
    if release is not None:
        beside, step, folder = release
        if beside.wait(step) != 0:
            failures.append(f"{name}: {step} failed (above)")
        env = dict(env, BREKMOOR_E2E_RELEASE=str(Path(folder) / "out"))
    started = time.monotonic()
    with tempfile.TemporaryDirectory(prefix="brek-shards-") as claims:
        env = dict(env, BREKMOOR_SHARD_CLAIMS=claims, BREKMOOR_SHARD_TIMES=str(build / f"{test}-module-times.json"))
        outs = [tempfile.TemporaryFile(mode="w+", errors="replace") for _ in range(shards)]
        procs = [subprocess.Popen(cmd, cwd=cwd or ROOT, env=env, stdout=o, stderr=subprocess.STDOUT, text=True)
                 for o in outs]
        passed, texts = 0, []
        for i, (proc, o) in enumerate(zip(procs, outs)):
            try:
                rc = proc.wait(timeout=max(1.0, timeout - (time.monotonic() - started)))
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()
                rc = None
            o.seek(0)
            out = o.read()
            o.close()
            texts.append(f"---- run {i + 1} of {shards}\n{out}")
            counts = counts_of(out)
            passed += counts["passed"] if counts else 0
            failures += list(counts["failures"]) if counts else []
            if rc is None:
                failures.append(f"{name} (run {i + 1}): timed out after {timeout:.0f} s")
            elif counts is None:
                failures.append(f"{name} (run {i + 1}): exited with {rc} without results")
            elif rc != 0 and not counts["failures"]:
                failures.append(f"{name} (run {i + 1}): exited with {rc}")
    return passed, failures, "\n".join(texts), time.monotonic() - started


class Beside:
    """Commands run one after another at a lower priority beside the suites,
    each one's output kept until it is asked for."""

    def __init__(self, steps):
        self.steps = list(steps)  # (name, argv)
        self.done = {name: threading.Event() for name, _ in self.steps}
        self.results = {}  # name: (exit status, output, seconds)
        self.reported = set()
        threading.Thread(target=self._run, daemon=True).start()

    def _run(self):
        for name, argv in self.steps:
            started = time.monotonic()
            try:
                proc = subprocess.run(["nice", "-n", "10", *argv], cwd=ROOT, stdout=subprocess.PIPE,
                                      stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, text=True,
                                      errors="replace")
                self.results[name] = (proc.returncode, proc.stdout, time.monotonic() - started)
            except OSError as e:
                self.results[name] = (127, str(e), time.monotonic() - started)
            self.done[name].set()

    def has(self, name):
        return name in self.done

    def wait(self, name):
        """Waits for the step; the first time, prints its output and how it
        ended. Its exit status."""
        self.done[name].wait()
        rc, text, secs = self.results[name]
        if name not in self.reported:
            self.reported.add(name)
            print(text, end="" if text.endswith("\n") or not text else "\n", flush=True)
            print(f"-- beside the suites: {name}: {'done' if rc == 0 else f'failed ({rc})'} ({secs:.1f} s)",
                  flush=True)
        return rc

    def wait_all(self):
        """Waits for every step; whether one failed."""
        return any([self.wait(name) != 0 for name, _ in self.steps])


def release_step(folder):
    """The release the end-to-end suite's update tests install, built beside
    the suites that time nothing (BREKMOOR_E2E_RELEASE names it)."""
    return ("the release for the update tests", [sys.executable, str(ROOT / "tests/e2e/updater_e2e.py"),
                                                 str(Path(folder) / "out")])


def main() -> int:
    # The sanitizers' unit tests run from gtk-asan's build, which compiles the
    # core under them once for both suites (the preset asan builds the same).
    linux, win32, gtk_asan, fuzz = (BUILD / p for p in ("linux", "win32", "gtk-asan", "fuzz"))
    # (title, runner, build folder, CTest name, whether it times anything);
    # those that time nothing come first, beside the command.
    suites = [
        ("unit", gtest_suite, linux, "unit", False),
        ("unit (asan+ubsan)", gtest_suite, gtk_asan, "unit", False),
        ("gtk backend (Xvfb)", gtest_suite, linux, "gtk", False),
        ("gtk backend (asan+ubsan, Xvfb)", gtest_suite, gtk_asan, "gtk", False),
        ("win32 backend (Wine)", gtest_suite, win32, "win32", False),
        ("win32 backend at 144 dpi (Wine)", gtest_suite, win32, "win32-dpi144", False),
        ("win32 backend at 192 dpi (Wine)", gtest_suite, win32, "win32-dpi192", False),
        ("devserver", python_suite, linux, "devserver", False),
        ("tools", python_suite, linux, "tools", False),
        ("artwork", python_suite, linux, "artwork", False),
        ("fuzz (libFuzzer, seconds each)", python_suite, fuzz, "fuzz", False),
        ("packages", python_suite, linux, "packages", False),
        # Its start-up and silent-server bounds are timed.
        ("end to end", sharded_suite, linux, "e2e", True),
    ]
    parser = argparse.ArgumentParser()
    parser.add_argument("--beside", action="append", default=[], metavar="NAME=COMMAND",
                        help="a shell command run beside the suites that time nothing, after those given before it;"
                             " the suites of the build folder NAME wait for it")
    parser.add_argument("only", nargs="*", help="run only the suites whose title holds one of these")
    args = parser.parse_args()
    chosen = [s for s in suites if not args.only or any(o in s[0] for o in args.only)]
    steps = []
    for given in args.beside:
        name, _, command = given.partition("=")
        steps.append((name, ["bash", "-c", command]))
    release_folder = tempfile.TemporaryDirectory(prefix="brek-e2e-release-")
    if any(s[1] is sharded_suite for s in chosen):
        steps.append(release_step(release_folder.name))
    beside = Beside(steps)
    # Those that wait for nothing beside first.
    chosen.sort(key=lambda s: (s[4], beside.has(s[2].name)))
    total_passed = 0
    all_failures = []
    beside_failed = False
    for title, runner, build, test, timed in chosen:
        if timed:
            beside_failed |= beside.wait_all()
        elif beside.has(build.name) and beside.wait(build.name) != 0:
            print(f"-- {title}: its build beside failed, counted as failed", flush=True)
            all_failures.append(f"{title}: its build failed")
            continue
        try:
            if runner is sharded_suite:
                passed, failures, out, secs = runner(title, build, test, (beside, release_step("")[0],
                                                                          release_folder.name))
            else:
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
    beside_failed |= beside.wait_all()
    release_folder.cleanup()
    print(f"{total_passed} passed, {len(all_failures)} failed")
    return (1 if all_failures else 0) | (2 if beside_failed else 0)


if __name__ == "__main__":
    sys.exit(main())
