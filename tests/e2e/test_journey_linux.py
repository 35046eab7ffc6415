"""A player's whole journey with the Linux build, in one run of one client
process and then of the client the update brings: start (online, the
manifest names the client's own version), the splash, the login page, the
main window with one tab showing the page's title, a second account through
the other-account button and its tab (the first tab's page still the first
account's), F10 hiding and showing, F5, clearing the cache (both still
logged in), the update check from the menu (up to date),
then an update to the next release and the new client, and closing it: the
process ends, nothing of it is left running and the temporary folder holds
only the client's own files. Every step leaves a screenshot (StepShots)."""
import re
import shutil
import sys
import tempfile
import time
import unittest
from pathlib import Path

from brekmoor_e2e import (LINUX_CLIENT, ROOT, SHOTS_VARIABLE, SPLASH, DevServer, StepShots, pixel, press_in,
                          recording_browser_env, screen_size, set_root_colour, still_screenshot, visible_windows,
                          wait_for, window_geometry, xdotool)
from main_window_e2e import (ACCOUNTS, CAPTION, MANIFEST, QUESTION, TAB_MIDDLE, AccountSessions, MainWindowDriver,
                             set_fault)
from updater_e2e import (FILES, MARK, UPDATER_WINDOW, Adopted, LoggedProcess, clear_fault, cmdline, kill_marked,
                         marked_pids, new_mark, release)

CACHE_NOTICE = "^缓存清理$"
CLIENT_FILES = ("brekmoor", "brekmoor-webkit.so")
SLOW_FILE = "brekmoor-webkit.so"
# What the client and its updater leave in the temporary folder: the
# manifest with its signature, the updater, the window icon.
TEMP_FILES = ["brek2.ico", "brekmoor-update", "update.txt", "update.txt.minisig"]
# A tab is 200 pixels wide from x = 163 + 205 i; its caption lies in rows 8 to 24.
TAB_LEFT, TAB_STEP, TAB_WIDTH = 163, 205, 200
CAPTION_ROWS = range(8, 25)


@unittest.skipUnless(LINUX_CLIENT.exists(), "Linux build missing")
class LinuxJourney(AccountSessions, MainWindowDriver, unittest.TestCase):
    def setUp(self):
        self.release = release() / "linux"
        self.root = Path(tempfile.mkdtemp(prefix="brek-journey-"))
        self.addCleanup(shutil.rmtree, self.root, True)
        self.install = self.root / "install"
        self.install.mkdir()
        for name in CLIENT_FILES:
            shutil.copy2(LINUX_CLIENT.parent / name, self.install / name)
        self.temp = self.root / "temp"
        self.temp.mkdir()
        self.mark = new_mark()
        self.addCleanup(kill_marked, self.mark)
        # The release's manifest, but naming the installed version until the
        # release comes out; the splash stays a moment while the login page comes.
        installed = (ROOT / "VERSION").read_text().split()[0]
        self.server = DevServer.on_build_ports("--release-dir", str(self.release),
                                               "--fault", MANIFEST + "=version:" + installed,
                                               "--fault", "game:/micro/=slow:2500")
        self.addCleanup(self.server.stop)
        env = recording_browser_env(self.root, self.root / "opened.txt")
        env.update(TMPDIR=str(self.temp), XDG_CACHE_HOME=str(self.root / "cache"), **{MARK: self.mark})
        self.log = self.root / "client.log"
        self.client = LoggedProcess([str(self.install / "brekmoor")], self.log, env)
        self.addCleanup(self.client.stop)
        self.shots = StepShots("e2e-journey", SHOTS_VARIABLE)
        self.screen = screen_size()
        # A desktop of some colour, so that what is gone from it shows.
        set_root_colour("#35506b")
        self.addCleanup(set_root_colour, "#000000")

    # ---- helpers ------------------------------------------------------------

    def shot(self, step):
        full = still_screenshot(self.root / "screen.png")  # the last paint has reached the screen
        self.shots.take(step, full)
        return full

    def logged(self):
        return self.log.read_text(errors="replace") if self.log.exists() else ""

    def asked(self, server, path):
        return [e for e in self.server.log() if e["server"] == server and e["path"] == path]

    def splash_shown(self):
        return [w for w in visible_windows("^Brekmoor$") if window_geometry(w)[2:] == SPLASH]

    def shown(self):
        return self.main in visible_windows(CAPTION)

    def away_from_the_tabs(self):
        # A tab under the pointer is drawn lit.
        x, y, w, h = self.geometry()
        # Drawn unlit by the next shot, which waits for the screen to be still.
        xdotool("mousemove", "--sync", x + w // 2, y + h - 40)

    def caption(self, shot, index):
        """Tab `index`'s caption as columns of pixels, and the columns that
        carry text (those unlike the tab's own edge)."""
        x, y, _, _ = self.geometry()
        left = x + TAB_LEFT + TAB_STEP * index
        columns = [[pixel(shot, left + dx, y + dy) for dy in CAPTION_ROWS] for dx in range(6, TAB_WIDTH - 24)]
        return columns, [i for i, column in enumerate(columns) if column != columns[0]]

    def box(self, title, timeout=30):
        found = wait_for(lambda: visible_windows(title), timeout=timeout)
        self.assertTrue(found, "a message box %s; log:\n%s" % (title, self.logged()[-3000:]))
        return found[0]

    def answer(self, box, key, title=QUESTION):
        press_in(box, key)
        self.assertTrue(wait_for(lambda: box not in visible_windows(title), timeout=10), "the box closes")

    def other_account(self, account):
        x, y, w, _ = self.geometry()
        self.click_at(x + (w * 15 - 4850) // 15 + 50, y + 10)
        self.login_window()
        self.assertTrue(wait_for(self.login_page_arrived, timeout=20))
        self.shot("other-account-login")
        return self.log_in(account)

    def webkit_helpers(self):
        return [pid for pid in marked_pids(self.mark) if "WebKit" in " ".join(cmdline(pid))]

    # ---- the journey ----------------------------------------------------------

    def test_a_players_whole_journey(self):
        started = time.monotonic()
        # Start: online, the manifest downloaded and equal, so the splash comes
        # without a question.
        self.assertTrue(wait_for(self.splash_shown, timeout=20), "the splash; log:\n" + self.logged())
        self.assertEqual(visible_windows(QUESTION), [], "no update offered")
        self.assertTrue(self.asked("static", MANIFEST), "the manifest was asked for")
        self.assertTrue((self.temp / "update.txt").exists(), "the manifest's copy in the temporary folder")
        self.shot("splash")

        # The login page.
        self.login_window()
        self.assertTrue(wait_for(lambda: not self.splash_shown(), timeout=5), "the splash is gone")
        self.assertTrue(wait_for(self.login_page_arrived, timeout=20))
        self.shot("login")
        set_fault(self.server, "game:/micro/", "none")

        # Logged in: the main window with one tab, the page's title on it.
        self.main = self.log_in(ACCOUNTS[0])
        self.assertEqual(self.geometry(), (0, 0) + self.screen)
        self.assertEqual(re.findall(r"WebMainFrm\.SetURL: (.*)", self.logged()),
                         ["http://127.0.0.1:%d/game/?account=aldric" % self.server.ports["game"]])
        self.assertTrue(self.webkit_helpers(), "the pages run in WebKit's helper processes")
        self.away_from_the_tabs()
        one = self.shot("main-window-one-tab")
        empty = self.tab_pixel(1, one)
        first_caption, ink = self.caption(one, 0)
        # The page's title, "Brekmoor - aldric", not its address: short text,
        # centred on the tab.
        self.assertTrue(ink, "text on the tab")
        self.assertLess(ink[-1] - ink[0], 130, "a title, not an address running to the edge")
        self.assertLess(abs(ink[0] - (len(first_caption) - 1 - ink[-1])), 30, "centred")

        # A second account through the other-account button: a second tab,
        # selected, with its own account's title.
        self.other_account(ACCOUNTS[1])
        self.away_from_the_tabs()
        two = self.shot("two-tabs")
        self.assertNotEqual(self.tab_pixel(1, two), empty, "a second tab")
        second_caption, ink = self.caption(two, 1)
        self.assertTrue(ink, "text on the second tab")
        self.assertNotEqual(first_caption, second_caption, "each tab its own account's title")
        # The second account's page came without the first one's session, and
        # the first tab's page still comes back as the first account.
        aldric, brenna = "/game/?account=aldric", "/game/?account=brenna"
        self.assertEqual([self.session_cookie(e) for e in self.requests(brenna)], [None])
        self.assertEqual(self.session_cookie(self.refresh_tab(0, aldric)), "aldric")
        self.away_from_the_tabs()
        self.shot("first-tab-still-the-first-account")

        # F10 hides and shows the main window.
        xdotool("key", "F10")
        self.assertTrue(wait_for(lambda: not self.shown(), timeout=5), "F10 hides")
        self.shot("f10-hidden")
        xdotool("key", "F10")
        self.assertTrue(wait_for(self.shown, timeout=5), "F10 shows")

        # F5 reloads the current page (slowly here, so the tab's loading mark shows).
        # The client takes the clicks and the key in order.
        self.click_window(TAB_MIDDLE[1])
        before = len(self.requests(brenna))
        set_fault(self.server, "game:/game/", "slow:3000")
        self.click_page((600, 500))
        xdotool("key", "F5")
        self.assertTrue(wait_for(lambda: len(self.requests(brenna)) == before + 1, timeout=10), "reloaded")
        self.away_from_the_tabs()
        self.shot("f5-reloading")
        set_fault(self.server, "game:/game/", "none")
        # Not yet a wait on a mark: the slow answer comes in its own time, and
        # the page says nothing once it has.
        time.sleep(3.5)
        self.assertEqual(self.session_cookie(self.requests(brenna)[-1]), "brenna")

        # Clearing the cache from the menu; both accounts stay logged in.
        self.tool_menu(3)
        notice = self.box(CACHE_NOTICE)
        self.shot("cache-cleared")
        self.answer(notice, "Return", CACHE_NOTICE)
        self.assertEqual(self.session_cookie(self.refresh_tab(1, brenna)), "brenna", "still logged in")
        self.assertEqual(self.session_cookie(self.refresh_tab(0, aldric)), "aldric", "still logged in")

        # The update check from the menu: the same version, nothing to do.
        asked = len(self.asked("static", MANIFEST))
        self.tool_menu(4)
        up_to_date = self.box(QUESTION)
        self.shot("update-check-up-to-date")
        self.answer(up_to_date, "Return")
        self.assertEqual(len(self.asked("static", MANIFEST)), asked + 1, "the manifest asked for again")
        self.assertTrue(self.shown(), "the main window stays")
        self.assertFalse((self.temp / "brekmoor-update").exists(), "no updater written")

        # The next release comes out: the menu's check offers it, the updater
        # installs it and starts the new client.
        clear_fault(self.server, MANIFEST)
        # One file comes slowly enough (about three seconds) for the updater's window to be seen at work.
        size = (self.release / SLOW_FILE).stat().st_size
        set_fault(self.server, "static:" + FILES + SLOW_FILE, "slow:%d" % max(1, 3000 * 8192 // size))
        old = self.client
        self.tool_menu(4)
        offer = self.box(QUESTION)
        self.shot("update-offered")
        self.answer(offer, "alt+y")
        self.assertEqual(old.wait(timeout=30), 0, "the old client ends for the update")
        self.assertIsNone(self.dialog(timeout=0), "no exit confirmation")
        updater = wait_for(lambda: visible_windows(UPDATER_WINDOW), timeout=30)
        self.assertTrue(updater, "the updater's window; log:\n" + self.logged()[-3000:])
        self.assertTrue(wait_for(lambda: self.asked("static", FILES + SLOW_FILE), timeout=30))
        time.sleep(1.0)  # some blocks in (not yet a wait on a mark: the log does not tell)
        self.shot("updater")
        done = self.box(QUESTION, timeout=60)  # 软件已升至最新版本！
        self.shot("update-done")
        self.answer(done, "Return")
        for name in CLIENT_FILES:
            self.assertEqual((self.install / name).read_bytes(), (self.release / name).read_bytes(), name)
        new = wait_for(lambda: [pid for pid in marked_pids(self.mark) if cmdline(pid)[:1] ==
                                [str(self.install / "brekmoor")]], timeout=30)
        self.assertTrue(new, "the new client started")
        self.client = Adopted(new[0])
        self.main = None  # the old client's window went with it

        # Back into the new client: it finds itself up to date and logs in.
        self.login_window(timeout=40)
        self.assertEqual(visible_windows(QUESTION), [], "the new client is up to date")
        self.assertTrue(wait_for(self.login_page_arrived, timeout=20))
        self.shot("new-client-login")
        self.main = self.log_in(ACCOUNTS[0])
        self.away_from_the_tabs()
        self.shot("new-client-main-window")

        # Closing: the exit dialog, confirmed, ends the process.
        _, _, w, _ = self.geometry()
        self.click_window((w - 49 + 21, 10))
        dialog = self.dialog()
        self.assertIsNotNone(dialog, "the exit dialog")
        self.shot("exit-dialog")
        dx, dy, _, _ = window_geometry(dialog)
        self.click_at(dx + 56 + 32, dy + 88 + 12)  # 确定
        self.assertTrue(self.client.ended(timeout=15), "the new client ends")
        self.assertTrue(wait_for(lambda: not marked_pids(self.mark), timeout=15),
                        "nothing left running: %s" % [cmdline(pid) for pid in marked_pids(self.mark)])
        self.assertEqual(visible_windows("^Brekmoor"), [], "no window left")
        self.shot("ended")
        self.assertEqual(sorted(p.name for p in self.temp.iterdir()), TEMP_FILES)
        self.assertIn("Updater: updated %d files" % len(CLIENT_FILES), self.logged())
        print("\n[the journey took %.0f s]" % (time.monotonic() - started), file=sys.stderr, flush=True)


if __name__ == "__main__":
    unittest.main()
