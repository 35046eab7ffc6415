"""tools/with-display: each caller gets an X display of its own, also when
many start at the same moment, and what it started ends with it."""

import concurrent.futures
import os
import subprocess
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
WITH_DISPLAY = os.environ.get("BREKMOOR_WITH_DISPLAY", os.path.join(ROOT, "tools", "with-display"))
CALLERS = 8

# Prints the display and whether it answers, marks the display's root window
# with the caller's own token, holds it while the others do the same, and
# reads the mark back: two callers on one display would see each other's.
PROBE = r'''
echo "display=$DISPLAY"
echo "server=${BREKMOOR_XVFB_PID:-}"
xdpyinfo >/dev/null 2>&1 && echo "answers=yes"
xprop -root -format _BREK_PROBE 8s -set _BREK_PROBE "$1"
sleep 3
echo "mark=$(xprop -root _BREK_PROBE)"
'''


def call(token):
    out = subprocess.run([WITH_DISPLAY, "--", "bash", "-c", PROBE, "_", "caller-%d" % token],
                         capture_output=True, text=True, timeout=60).stdout
    seen = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
    seen["token"] = "caller-%d" % token
    return seen


class ConcurrentCallersTest(unittest.TestCase):
    def test_concurrent_callers_get_distinct_displays_of_their_own(self):
        for round_ in range(2):
            with self.subTest(round=round_):
                with concurrent.futures.ThreadPoolExecutor(CALLERS) as pool:
                    seen = list(pool.map(call, range(CALLERS)))
                displays = [s.get("display") for s in seen]
                self.assertTrue(all(displays), seen)
                self.assertEqual(len(set(displays)), CALLERS, "each caller a display of its own: %s" % displays)
                self.assertTrue(all(s.get("answers") == "yes" for s in seen), seen)
                for s in seen:
                    self.assertEqual(s.get("mark"), '_BREK_PROBE(STRING) = "%s"' % s["token"],
                                     "nobody else's display: %s" % seen)
                # Their X servers end with them.
                for s in seen:
                    self.assertTrue(s.get("server"), seen)
                    self.assertFalse(os.path.exists("/proc/%s" % s["server"]),
                                     "the X server of %s ended" % s["display"])

if __name__ == "__main__":
    unittest.main()
