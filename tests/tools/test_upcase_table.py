"""The upper-case table the updater folds release file names with is the one
tools/upcase/generate.py writes from Python's Unicode database: an edit by
hand, or a table left behind a change of the generator, shows here."""
import pathlib
import subprocess
import sys
import unittest

ROOT = pathlib.Path(__file__).resolve().parents[2]


class UpcaseTable(unittest.TestCase):
    def test_the_committed_table_is_the_generated_one(self):
        proc = subprocess.run([sys.executable, str(ROOT / "tools" / "upcase" / "generate.py"), "--check"],
                              capture_output=True, text=True, timeout=60)
        self.assertEqual(proc.returncode, 0, proc.stderr)


if __name__ == "__main__":
    unittest.main()
