"""The Linux build against servers that go silent: a static host that accepts
and never answers, the same during the menu's update command, and a manifest
whose body stops half-way. Every wait on them is bounded (10 s to connect,
20 s without a byte, 6 s for the manifest and its signature together) and
the windows keep running meanwhile."""
import os
import shutil
import tempfile
import time
import unittest
import urllib.request
from pathlib import Path

from brekmoor_e2e import (LINUX_CLIENT, Client, DevServer, pixel, screenshot, visible_windows, wait_for,
                          window_geometry)
from main_window_e2e import (ACCOUNTS, BG_SIZE, DESIGN, LOGIN_SIZE, MANIFEST, QUESTION, LoginDriver, MainWindowDriver,
                             set_fault)

DEADLINE = 6  # seconds for the manifest and its signature together
SLACK = 10  # a loaded machine


def manifest_requests(server):
    return [r for r in server.log() if r["path"].split("?")[0] == MANIFEST]


@unittest.skipUnless(LINUX_CLIENT.exists(), "Linux build missing")
class LinuxSilentServers(MainWindowDriver, unittest.TestCase):

    def setUp(self):
        self.tmp = Path(tempfile.mkdtemp(prefix="brek-silent-"))
        self.addCleanup(shutil.rmtree, self.tmp, True)

    def serve(self, *args):
        self.server = DevServer.on_build_ports(*args)
        self.addCleanup(self.server.stop)
        return self.server

    def start(self):
        env = dict(os.environ, TMPDIR=str(self.tmp), BREKMOOR_UPDATER_RECORD=str(self.tmp / "record.txt"),
                   GTK_USE_PORTAL="0")
        self.client = Client([str(LINUX_CLIENT)], env=env)
        self.addCleanup(self.client.stop)
        return self.client

    def test_a_static_host_that_never_answers_delays_the_splash_only_within_the_bound(self):
        # A login page that never completes keeps the splash on the screen.
        self.serve("--fault", "static:/*=hang", "--fault", "game:/micro/=slow:600000")
        started = time.monotonic()
        self.start()
        splash = wait_for(lambda: visible_windows("^Brekmoor$"), timeout=DEADLINE + SLACK)
        took = time.monotonic() - started
        self.assertTrue(splash, "the splash appears")
        self.assertGreaterEqual(took, DEADLINE - 1, "the check waited for the silent host first")
        self.assertTrue(manifest_requests(self.server), "the manifest was asked for")
        self.assertEqual(visible_windows(QUESTION), [])

    def test_a_manifest_that_stops_half_way_ends_by_its_deadline_and_an_earlier_copy_is_not_read(self):
        server = self.serve("--manifest-version", "9.9.9")
        base = "http://127.0.0.1:%d/gamehome/brek2/" % server.ports["static"]
        for name in ("update.txt", "update.txt.minisig"):
            with urllib.request.urlopen(base + name, timeout=5) as r:
                (self.tmp / name).write_bytes(r.read())
        set_fault(server, "static:" + MANIFEST, "stall")
        set_fault(server, "game:/micro/", "slow:600000")
        started = time.monotonic()
        self.start()
        found = wait_for(lambda: visible_windows(QUESTION) or visible_windows("^Brekmoor$"),
                         timeout=DEADLINE + SLACK)
        took = time.monotonic() - started
        self.assertTrue(found, "the splash appears")
        self.assertEqual(visible_windows(QUESTION), [], "the earlier manifest offers nothing")
        self.assertGreaterEqual(took, DEADLINE - 1)
        self.assertEqual([p.name for p in self.tmp.iterdir() if p.name.startswith("update.txt")], [],
                         "neither the earlier copy nor a partial file is left")

    def output_so_far(self):
        """What the client has written so far, read without waiting for its end."""
        fd = self.client.proc.stdout.fileno()
        os.set_blocking(fd, False)
        self.seen = getattr(self, "seen", b"")
        try:
            while True:
                chunk = os.read(fd, 65536)
                if not chunk:
                    break
                self.seen += chunk
        except BlockingIOError:
            pass
        return self.seen.decode(errors="replace")

    def test_the_main_window_repaints_and_takes_input_while_the_menus_update_check_waits(self):
        self.serve()
        self.start()
        self.main = self.log_in(ACCOUNTS[0])
        before = screenshot(self.tmp / "before.png")
        x0, y0, _, _ = self.geometry()
        title_pixel = pixel(before, x0 + 200, y0 + 10)
        asked = len(manifest_requests(self.server))
        set_fault(self.server, "static:" + MANIFEST, "hang")
        started = time.monotonic()
        self.pick_update()
        self.assertTrue(wait_for(lambda: len(manifest_requests(self.server)) > asked, timeout=5),
                        "the check is waiting for the manifest")
        # Restoring the window is input, and the restored window must be painted.
        self.minmax()
        self.assertTrue(wait_for(lambda: self.geometry()[2:] == DESIGN, timeout=5),
                        "the window took the click while the check waits")
        x, y, _, _ = self.geometry()
        wait_for(lambda: pixel(screenshot(self.tmp / "restored.png"), x + 200, y + 10) == title_pixel, timeout=5)
        shot = screenshot(self.tmp / "restored.png")
        self.assertEqual(pixel(shot, x + 200, y + 10), title_pixel, "the restored window was painted")
        self.assertLess(time.monotonic() - started, DEADLINE, "all of it while the manifest was still awaited")
        self.assertEqual(visible_windows(QUESTION), [], "no answer while the check waits")
        # Then the check ends by its deadline like any failed download: no
        # manifest, so the menu command ends without a word.
        self.assertTrue(wait_for(lambda: "no update is offered" in self.output_so_far(), timeout=DEADLINE + SLACK),
                        self.output_so_far()[-2000:])
        self.assertGreaterEqual(time.monotonic() - started, DEADLINE - 1)
        self.assertIn("not done by its deadline", self.output_so_far())
        # A later check answers; its message is the only one on the screen.
        set_fault(self.server, "static:" + MANIFEST, "none")
        self.pick_update()
        box = wait_for(lambda: visible_windows(QUESTION), timeout=15)
        self.assertEqual(len(box), 1, "the up-to-date message alone")
        self.assertIsNotNone(self.main_window(), "the main window stays")


@unittest.skipUnless(LINUX_CLIENT.exists(), "Linux build missing")
class LinuxLoadGameAddresses(LoginDriver, unittest.TestCase):
    """A login page (or any frame of it) whose "app://loadgame|" carries
    something other than a web address: no tab, nothing run, the login stays."""

    def setUp(self):
        self.server = DevServer.on_build_ports()
        self.addCleanup(self.server.stop)
        self.tmp = Path(tempfile.mkdtemp(prefix="brek-loadgame-"))
        self.addCleanup(shutil.rmtree, self.tmp, True)
        self.client = None

    def test_a_game_address_that_is_no_web_address_opens_no_tab_and_runs_nothing(self):
        ran = "http://127.0.0.1:%d/ran" % self.server.ports["game"]
        for address in ("file:///etc/passwd", "javascript:void(new Image().src='%s')" % ran,
                        "http://@/", ""):
            with self.subTest(address=address):
                self.auto_to("app://loadgame|" + address, after=800)
                client = self.start()
                bg, login = self.login_windows()
                # Not yet a wait on a mark: the page that follows the link says
                # nothing once it has, so the test gives it this long.
                time.sleep(3)
                self.assertIsNone(client.proc.poll(), "the client goes on")
                windows = visible_windows("^Brekmoor客户端$")
                self.assertIn(bg, windows, "the login stays")
                self.assertEqual([w for w in windows if window_geometry(w)[2:] not in (BG_SIZE, LOGIN_SIZE)],
                                 [], "no main window")
                self.assertFalse([r for r in self.server.log() if r["path"].startswith("/ran")], "nothing ran")
                client.stop()
                out = client.proc.stdout.read()
                self.assertNotIn("SetURL", out)
                self.assertEqual(out.count("no tab opened"), 1, out)


if __name__ == "__main__":
    unittest.main()
