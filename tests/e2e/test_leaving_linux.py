"""Leaving the game ends the process, also after a login page that moved on
before its own document had completed (an auto-login script while a
picture still loads): the splash goes with the login windows."""
import os
import tempfile
import unittest
import urllib.parse
from pathlib import Path

from brekmoor_e2e import LINUX_CLIENT, Client, DevServer, visible_windows, wait_for, window_geometry, xdotool
from main_window_e2e import set_fault

CAPTION = "^Brekmoor客户端$"
LOGIN_SIZES = ((1191, 700), (1237, 696))
DIALOG = (242, 140)


@unittest.skipUnless(LINUX_CLIENT.exists(), "Linux build missing")
class LinuxLeaving(unittest.TestCase):
    def setUp(self):
        self.server = DevServer.on_build_ports()
        self.addCleanup(self.server.stop)
        self.tmp = Path(tempfile.mkdtemp(prefix="brek-leave-e2e-"))

    def splash(self):
        return [w for w in visible_windows("^Brekmoor$") if window_geometry(w)[2:] == (356, 122)]

    def main_window(self):
        return [w for w in visible_windows(CAPTION) if window_geometry(w)[2:] not in LOGIN_SIZES]

    def test_a_login_that_left_before_its_page_completed_still_ends_with_the_game(self):
        game = f"http://127.0.0.1:{self.server.ports['game']}"
        # The page's picture takes 20 s: its document is still loading when
        # the script logs in, 1.5 s in.
        set_fault(self.server, "game:/x", "slow:20000")
        query = urllib.parse.urlencode({"to": f"app://loadgame|{game}/game/?account=aldric|", "after": 1500,
                                        "via": "link", "hold": "/x"})
        set_fault(self.server, "game:/micro/", "serve:/micro/auto.html?" + query)
        client = Client([str(LINUX_CLIENT)], env=dict(os.environ, TMPDIR=str(self.tmp)))
        self.addCleanup(client.stop)

        self.assertTrue(wait_for(self.splash, timeout=20), "the splash")
        logins_seen = []

        def main_window():
            # The login windows show only once the page has completed: they
            # never do here.
            logins_seen.extend(w for w in visible_windows(CAPTION) if window_geometry(w)[2:] in LOGIN_SIZES)
            return self.main_window()
        main = wait_for(main_window, timeout=20, interval=0.02)
        self.assertTrue(main, "the main window after the login")
        self.assertEqual(logins_seen, [], "the login page had not completed")
        self.assertTrue(wait_for(lambda: not self.splash(), timeout=5), "the splash went with the login")
        self.assertEqual([w for w in visible_windows(CAPTION) if window_geometry(w)[2:] in LOGIN_SIZES], [])

        # The player leaves: the close button, then the confirmation.
        x, y, w, _ = window_geometry(main[0])
        xdotool("mousemove", x + w - 28, y + 10)
        xdotool("click", 1)
        def dialog():
            out = xdotool("search", "--onlyvisible", "--pid", client.proc.pid)
            return [int(d) for d in out.split() if window_geometry(int(d))[2:] == DIALOG] if out else []
        boxes = wait_for(dialog, timeout=10)
        self.assertTrue(boxes, "the exit question")
        dx, dy, _, _ = window_geometry(boxes[0])
        xdotool("mousemove", dx + 56 + 32, dy + 88 + 12)
        xdotool("click", 1)
        self.assertEqual(client.wait(timeout=10), 0, "the process ends with its last window")


if __name__ == "__main__":
    unittest.main()
