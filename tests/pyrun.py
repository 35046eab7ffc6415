"""Runs one folder's unittest suite and prints its counts as a JSON last line.

    python3 tests/pyrun.py tests/e2e
"""
import json
import sys
import unittest


class CountingResult(unittest.TextTestResult):
    def __init__(self, *args, **kwargs):
        super().__init__(*args, **kwargs)
        self.passed = 0

    def addSuccess(self, test):
        super().addSuccess(test)
        self.passed += 1


def main() -> int:
    folder = sys.argv[1]
    suite = unittest.defaultTestLoader.discover(folder, pattern="test_*.py", top_level_dir=folder)
    runner = unittest.TextTestRunner(resultclass=CountingResult, verbosity=2, stream=sys.stderr)
    result = runner.run(suite)
    failed = [t.id() for t, _ in result.failures + result.errors]
    failed += [t.id() for t in getattr(result, "unexpectedSuccesses", [])]
    print(json.dumps({"passed": result.passed, "failed": len(failed), "failures": failed}))
    return 0 if not failed else 1


if __name__ == "__main__":
    sys.exit(main())
