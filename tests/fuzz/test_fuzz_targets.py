"""Each libFuzzer target runs a few seconds from the committed seed corpus,
so that a change that breaks one of their checks shows in every test run
(tests/fuzz/run.py runs them as long as one likes)."""
import os
import unittest

import run

SECONDS = int(os.environ.get("BREKMOOR_FUZZ_SECONDS", "3"))


class FuzzTargets(unittest.TestCase):
    def check(self, target):
        # A target that was not built is a failure, not a skip.
        self.assertTrue(run.binary(target).exists(), f"{run.binary(target)} not built (preset fuzz)")
        rc, executions, out = run.run_target(target, SECONDS)
        self.assertEqual(rc, 0, out[-4000:])
        self.assertGreater(executions, 0, out[-4000:])


def _add(target):
    setattr(FuzzTargets, "test_" + target, lambda self: self.check(target))


for _target in run.TARGETS:
    _add(_target)


if __name__ == "__main__":
    unittest.main()
