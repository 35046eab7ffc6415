"""The main window of the Linux build as a player meets it: after the login
it fills the work area; tabs follow the logins and the page titles; pages'
new windows go to the system browser; closing asks once, and only for the
last tab; restoring, dragging and resizing by the edges."""
import os
import re
import tempfile
import time
import unittest
from pathlib import Path

from brekmoor_e2e import (LINUX_CLIENT, ROOT, Client, DevServer, pixel, recording_browser_env, screen_size,
                          screenshot, stacking_order, visible_windows, wait_for, window_geometry, xdotool)
from test_login_linux import PAGE_IN_LOGIN

CAPTION = "^Brekmoor客户端$"
DESIGN = (1036, 639)
DIALOG = (242, 140)
ACCOUNTS = [(551, 127), (551, 199)]  # page pixels of the first two account cards
# In the window, rounded tabs of 200 pixels from x = 153 + 10, 5 apart.
TAB_CENTRE_Y = 16
TAB_CLOSE = [(349, 16), (554, 16)]
TAB_MIDDLE = [(263, 16), (468, 16)]
# Page pixels of the game page's new-window controls (1280-wide window).
BLANK_LINK = (116, 325)
BLANK_FILE_LINK = (116, 349)
OPEN_HTTP = (106, 284)
OPEN_FILE = (281, 284)
RETITLE_LINK = (116, 397)


def grab(tmp, name):
    return screenshot(tmp / name)


def keep_for_docs(shot, name):
    # The pictures in docs/ are refreshed only when asked, so a test run
    # leaves the checkout as it was.
    if os.environ.get("BREKMOOR_UPDATE_DOCS"):
        (ROOT / "docs").mkdir(exist_ok=True)
        (ROOT / "docs" / name).write_bytes(shot.read_bytes())


@unittest.skipUnless(LINUX_CLIENT.exists(), "Linux build missing")
class MainWindowSession(unittest.TestCase):
    """A logged-in main window and the helpers that drive it."""

    client_env = {}  # what a test class changes in the client's environment

    def setUp(self):
        self.server = DevServer.on_build_ports()
        self.game = f"http://127.0.0.1:{self.server.ports['game']}"
        self.addCleanup(self.server.stop)
        self.tmp = Path(tempfile.mkdtemp(prefix="brek-main-e2e-"))
        self.record = self.tmp / "opened.txt"
        env = recording_browser_env(self.tmp, self.record, schemes=("http", "https", "file"))
        env["TMPDIR"] = str(self.tmp)
        # The browser's cache stays with the test, not in the user's home.
        env["XDG_CACHE_HOME"] = str(self.tmp / "cache")
        env.update(self.client_env)
        self.client = Client([str(LINUX_CLIENT)], env=env)
        self.addCleanup(self.client.stop)
        self.screen = screen_size()
        self.main = self.log_in(ACCOUNTS[0])

    # ---- helpers ------------------------------------------------------------

    def login_window(self, timeout=20):
        def find():
            for w in visible_windows(CAPTION):
                if window_geometry(w)[2:] == (1237, 696):
                    return w
            # The login window has no caption of its own: the one lying on the background.
            bgs = [w for w in visible_windows(CAPTION) if window_geometry(w)[2:] == (1191, 700)]
            if not bgs:
                return None
            out = xdotool("search", "--onlyvisible", "--pid", self.client.proc.pid)
            for w in (int(x) for x in out.split()):
                if window_geometry(w)[2:] == (1237, 696):
                    return w
            return None
        w = wait_for(find, timeout=timeout)
        self.assertIsNotNone(w, "the login window is shown")
        return w

    def main_window(self):
        def find():
            for w in visible_windows(CAPTION):
                if window_geometry(w)[2:] not in ((1191, 700), (1237, 696)):
                    return w
            return None
        return wait_for(find, timeout=20)

    def log_in(self, account):
        login = self.login_window()
        # The page has arrived once the background shows.
        backgrounds = wait_for(lambda: [w for w in visible_windows(CAPTION)
                                        if window_geometry(w)[2:] == (1191, 700)], timeout=20)
        self.assertTrue(backgrounds)
        time.sleep(0.7)
        # The login window lies on top: above its background (shown after it
        # when opened over a running game) and above the game.
        below = backgrounds + ([self.main] if getattr(self, "main", None) else [])
        stack = stacking_order()
        self.assertIn(login, stack)
        for w in below:
            self.assertIn(w, stack)
            self.assertGreater(stack.index(login), stack.index(w),
                               f"login window {login:#x} above {w:#x}: {[hex(s) for s in stack]}")
        # On the background's top-left corner, at every login, wherever the
        # window manager first put either window.
        corner = window_geometry(backgrounds[0])[:2]
        self.assertTrue(wait_for(lambda: window_geometry(login)[:2] == corner, timeout=3),
                        f"login window at {window_geometry(login)[:2]}, its background at {corner}")
        x, y, _, _ = window_geometry(login)
        xdotool("mousemove", x + PAGE_IN_LOGIN[0] + account[0], y + PAGE_IN_LOGIN[1] + account[1])
        time.sleep(0.2)
        xdotool("click", 1)
        main = self.main_window()
        self.assertIsNotNone(main, "the main window is shown")
        self.assertTrue(wait_for(lambda: not [w for w in visible_windows(CAPTION)
                                              if window_geometry(w)[2:] == (1191, 700)], timeout=5))
        time.sleep(1.5)  # the page loads
        return main

    def geometry(self):
        return window_geometry(self.main)

    def click_at(self, x, y, button=1):
        xdotool("mousemove", x, y)
        time.sleep(0.15)
        xdotool("click", button)

    def click_window(self, point):
        x, y, _, _ = self.geometry()
        self.click_at(x + point[0], y + point[1])

    def click_page(self, point):
        # The page area starts 4 pixels in and at the strip's height (32).
        self.click_window((4 + point[0], 32 + point[1]))

    def drag(self, start, end, steps=5):
        xdotool("mousemove", *start)
        time.sleep(0.2)
        xdotool("mousedown", 1)
        for step in range(1, steps + 1):
            xdotool("mousemove", start[0] + (end[0] - start[0]) * step // steps,
                    start[1] + (end[1] - start[1]) * step // steps)
            time.sleep(0.05)
        xdotool("mouseup", 1)

    def minmax(self):
        x, y, w, _ = self.geometry()
        self.click_at(x + (w * 15 - 1105) // 15 + 12, y + 10)
        time.sleep(0.6)

    def dialog(self, timeout=5):
        def find():
            out = xdotool("search", "--onlyvisible", "--pid", self.client.proc.pid)
            for w in (int(x) for x in out.split()) if out else []:
                if window_geometry(w)[2:] == DIALOG:
                    return w
            return None
        return wait_for(find, timeout=timeout)

    def tab_pixel(self, index, shot):
        x, y, _, _ = self.geometry()
        return pixel(shot, x + TAB_MIDDLE[index][0], y + TAB_MIDDLE[index][1])

    def opened(self):
        return self.record.read_text().split() if self.record.exists() else []


@unittest.skipUnless(LINUX_CLIENT.exists(), "Linux build missing")
class LinuxMainWindow(MainWindowSession):

    def test_after_login_the_window_fills_the_work_area_and_restores_to_the_centred_design_size(self):
        self.assertEqual(self.geometry(), (0, 0) + self.screen)
        shot = grab(self.tmp, "max.png")
        keep_for_docs(shot, "main_window_maximised.png")
        # The rounded outline: the very corner shows the desktop.
        self.assertNotEqual(pixel(shot, 0, 0), pixel(shot, 3, 40))
        self.minmax()
        cx, cy = (self.screen[0] - DESIGN[0]) // 2, (self.screen[1] * 15 - DESIGN[1] * 15) // 2 // 15
        self.assertTrue(wait_for(lambda: self.geometry() == (cx, cy) + DESIGN, timeout=5), self.geometry())
        time.sleep(0.5)
        shot = grab(self.tmp, "restored.png")
        keep_for_docs(shot, "main_window_restored.png")
        self.minmax()
        self.assertTrue(wait_for(lambda: self.geometry() == (0, 0) + self.screen, timeout=5))

    def test_the_tab_caption_follows_the_page_title(self):
        before = grab(self.tmp, "t0.png")
        self.click_page(RETITLE_LINK)
        time.sleep(2.0)
        after = grab(self.tmp, "t1.png")
        x, y, _, _ = self.geometry()
        strip = [(x + px, y + 16) for px in range(180, 340, 4)]
        self.assertNotEqual([pixel(before, *p) for p in strip], [pixel(after, *p) for p in strip],
                            "the caption on the tab changed")

    def test_a_second_login_selects_its_tab_and_another_address_adds_one(self):
        empty = self.tab_pixel(1, grab(self.tmp, "one.png"))
        x, y, w, _ = self.geometry()
        self.click_at(x + (w * 15 - 4850) // 15 + 50, y + 10)  # the other-account button
        self.log_in(ACCOUNTS[0])
        self.assertEqual(self.tab_pixel(1, grab(self.tmp, "same.png")), empty, "no second tab")
        self.click_at(x + (w * 15 - 4850) // 15 + 50, y + 10)
        self.log_in(ACCOUNTS[1])
        self.assertNotEqual(self.tab_pixel(1, grab(self.tmp, "two.png")), empty, "a second tab")

    def test_new_windows_open_the_system_browser_and_add_no_tab(self):
        empty = self.tab_pixel(1, grab(self.tmp, "one.png"))
        self.click_page(BLANK_LINK)
        self.assertTrue(wait_for(lambda: len(self.opened()) >= 1, timeout=5), "the link's window")
        self.click_page(OPEN_HTTP)
        self.assertTrue(wait_for(lambda: len(self.opened()) >= 2, timeout=5), "window.open")
        self.click_page(BLANK_FILE_LINK)
        self.click_page(OPEN_FILE)
        time.sleep(1.5)
        self.assertEqual(len(self.opened()), 2, self.opened())
        self.assertTrue(all(a.startswith("http://127.0.0.1:") for a in self.opened()), self.opened())
        self.assertTrue(self.opened()[0].endswith("/?from=game"), self.opened())
        self.assertTrue(self.opened()[1].endswith("/news.html"), self.opened())
        self.assertFalse(any("file:" in a for a in self.opened()))
        self.assertEqual(self.tab_pixel(1, grab(self.tmp, "after.png")), empty, "no tab added")

    def test_closing_one_of_two_tabs_asks_nothing_and_the_last_asks(self):
        x, y, w, _ = self.geometry()
        self.click_at(x + (w * 15 - 4850) // 15 + 50, y + 10)
        self.log_in(ACCOUNTS[1])
        self.click_window(TAB_CLOSE[1])
        time.sleep(0.8)
        self.assertIsNone(self.dialog(timeout=1), "closing one of two asks nothing")
        self.click_window(TAB_CLOSE[0])
        dialog = self.dialog()
        self.assertIsNotNone(dialog, "closing the last tab asks")
        dx, dy, _, _ = window_geometry(dialog)
        self.assertEqual((dx, dy), ((self.screen[0] - DIALOG[0]) // 2, (self.screen[1] - DIALOG[1]) // 2))
        # The dialog is dragged by its title bar.
        self.drag((dx + 60, dy + 12), (dx + 100, dy + 42))
        self.assertTrue(wait_for(lambda: window_geometry(dialog)[:2] == (dx + 40, dy + 30), timeout=5),
                        window_geometry(dialog))
        dx, dy = dx + 40, dy + 30
        self.click_at(dx + 136 + 32, dy + 88 + 12)  # cancel
        self.assertTrue(wait_for(lambda: self.dialog(timeout=0) is None, timeout=5))
        self.assertIsNone(self.client.proc.poll())
        self.assertEqual(self.geometry(), (0, 0) + self.screen)
        self.click_window((1231 + 21, 10))  # the close button asks again
        dialog = self.dialog()
        self.assertIsNotNone(dialog)
        dx, dy, _, _ = window_geometry(dialog)
        self.click_at(dx + 56 + 32, dy + 88 + 12)  # confirm
        self.assertEqual(self.client.wait(timeout=10), 0)

    def test_the_restored_window_is_dragged_by_its_title_and_resized_by_its_corner(self):
        self.minmax()
        x, y, w, h = self.geometry()
        self.assertEqual((w, h), DESIGN)
        # Dragging the title frame moves a restored window.
        self.drag((x + 100, y + 15), (x + 50, y + 55))
        self.assertTrue(wait_for(lambda: self.geometry()[:2] == (x - 50, y + 40), timeout=15), self.geometry())
        # So does the empty part of the tab strip.
        x, y, w, h = self.geometry()
        self.drag((x + 700, y + 16), (x + 740, y + 36))
        self.assertTrue(wait_for(lambda: self.geometry()[:2] == (x + 40, y + 20), timeout=15), self.geometry())
        x, y, w, h = self.geometry()
        # The bottom-right corner: the window changes on release only.
        xdotool("mousemove", x + w - 2, y + h - 2)
        time.sleep(0.2)
        xdotool("mousedown", 1)
        xdotool("mousemove", x + w + 60, y + h + 40)
        time.sleep(0.3)
        self.assertEqual(self.geometry()[2:], (w, h), "the outline moves, the window waits")
        xdotool("mouseup", 1)
        self.assertTrue(wait_for(lambda: self.geometry()[2:] == (w + 60, h + 40), timeout=15), self.geometry())
        # Never below 800 x 600.
        x, y, w, h = self.geometry()
        xdotool("mousemove", x + w - 2, y + h - 2)
        time.sleep(0.2)
        xdotool("mousedown", 1)
        xdotool("mousemove", x + 300, y + 200)
        time.sleep(0.3)
        xdotool("mouseup", 1)
        time.sleep(0.8)
        _, _, w2, h2 = self.geometry()
        self.assertGreater(w2, 800)
        self.assertGreater(h2, 600)
        # Maximised, the title frame does not move the window.
        self.minmax()
        self.assertEqual(self.geometry(), (0, 0) + self.screen)
        self.drag((100, 15), (200, 200))
        self.drag((700, 16), (800, 200))
        time.sleep(0.5)
        self.assertEqual(self.geometry(), (0, 0) + self.screen)


if __name__ == "__main__":
    unittest.main()
