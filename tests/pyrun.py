"""Runs one folder's unittest suite and prints its counts as a JSON last line.

    python3 tests/pyrun.py tests/e2e

With BREKMOOR_SHARD_CLAIMS naming a folder, several runs of one folder share
its modules out: each run takes the next module nobody has taken yet (by
creating its name in that folder), the longest first by the times the
earlier runs wrote in BREKMOOR_SHARD_TIMES (modules not timed yet first,
then the larger files), so that the runs end close together.
"""
import json
import os
import sys
import time
import unittest
from pathlib import Path


class CountingResult(unittest.TextTestResult):
    def __init__(self, *args, **kwargs):
        super().__init__(*args, **kwargs)
        self.passed = 0

    def addSuccess(self, test):
        super().addSuccess(test)
        self.passed += 1


def read_times(path):
    try:
        return {k: float(v) for k, v in json.loads(Path(path).read_text()).items()}
    except (OSError, ValueError, AttributeError):
        return {}


class ClaimedModules(unittest.TestSuite):
    """The folder's test modules that this run claims, one at a time."""

    def __init__(self, folder, claims, times_file):
        super().__init__()
        self.folder, self.claims, self.times_file = Path(folder), Path(claims), times_file
        self.taken = {}

    def order(self):
        times = read_times(self.times_file) if self.times_file else {}
        names = [p.name for p in self.folder.glob("test_*.py")]
        return sorted(names, key=lambda n: (n in times, -times.get(n, 0), -(self.folder / n).stat().st_size, n))

    def claim(self, name):
        try:
            os.close(os.open(self.claims / name, os.O_CREAT | os.O_EXCL | os.O_WRONLY))
            return True
        except FileExistsError:
            return False

    def run(self, result, debug=False):
        for name in self.order():
            if result.shouldStop or not self.claim(name):
                continue
            print("== %s" % name, file=sys.stderr, flush=True)
            started = time.monotonic()
            loader = unittest.TestLoader()
            loader.discover(str(self.folder), pattern=name, top_level_dir=str(self.folder)).run(result)
            self.taken[name] = time.monotonic() - started
        return result


def record_times(path, taken):
    """Adds this run's module times to the file (several runs write it)."""
    import fcntl
    with open(path, "a+") as f:
        fcntl.flock(f, fcntl.LOCK_EX)
        f.seek(0)
        try:
            times = json.loads(f.read() or "{}")
        except ValueError:
            times = {}
        times.update({k: round(v, 1) for k, v in taken.items()})
        f.seek(0)
        f.truncate()
        f.write(json.dumps(times, indent=1, sort_keys=True))


def main() -> int:
    folder = sys.argv[1]
    claims = os.environ.get("BREKMOOR_SHARD_CLAIMS")
    if claims:
        times_file = os.environ.get("BREKMOOR_SHARD_TIMES")
        suite = ClaimedModules(folder, claims, times_file)
    else:
        suite = unittest.defaultTestLoader.discover(folder, pattern="test_*.py", top_level_dir=folder)
    runner = unittest.TextTestRunner(resultclass=CountingResult, verbosity=2, stream=sys.stderr)
    result = runner.run(suite)
    if claims and times_file:
        record_times(times_file, suite.taken)
    failed = [t.id() for t, _ in result.failures + result.errors]
    failed += [t.id() for t in getattr(result, "unexpectedSuccesses", [])]
    print(json.dumps({"passed": result.passed, "failed": len(failed), "failures": failed}))
    return 0 if not failed else 1


if __name__ == "__main__":
    sys.exit(main())
