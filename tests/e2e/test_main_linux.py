"""The main window of the Linux build as a player meets it: after the login
it fills the work area; tabs follow the logins and the page titles; pages'
new windows go to the system browser; closing asks once, and only for the
last tab; restoring, dragging and resizing by the edges."""
import time
import unittest

from brekmoor_e2e import LINUX_CLIENT, pixel, wait_for, window_geometry, xdotool
from main_window_e2e import (ACCOUNTS, BLANK_FILE_LINK, BLANK_LINK, DESIGN, DIALOG, OPEN_FILE, OPEN_HTTP, RETITLE_LINK,
                             TAB_CLOSE, MainWindowSession, grab, keep_for_docs)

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
        self.assertTrue(wait_for(self.page_drawn, timeout=5), "drawn at its new size")
        shot = grab(self.tmp, "restored.png")
        keep_for_docs(shot, "main_window_restored.png")
        self.minmax()
        self.assertTrue(wait_for(lambda: self.geometry() == (0, 0) + self.screen, timeout=5))

    def test_the_tab_caption_follows_the_page_title(self):
        before = grab(self.tmp, "t0.png")
        self.click_page(RETITLE_LINK)
        x, y, _, _ = self.geometry()
        strip = [(x + px, y + 16) for px in range(180, 340, 4)]
        shown = [pixel(before, *p) for p in strip]

        def changed():
            shot = grab(self.tmp, "t1.png")
            return shot if [pixel(shot, *p) for p in strip] != shown else None
        after = wait_for(changed, timeout=10) or grab(self.tmp, "t1.png")
        self.assertNotEqual(shown, [pixel(after, *p) for p in strip], "the caption on the tab changed")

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
        # The web link once more: once its window has come, the file ones had their chance.
        self.click_page(BLANK_LINK)
        self.assertTrue(wait_for(lambda: len(self.opened()) >= 3, timeout=5), "the link's window again")
        self.assertEqual(len(self.opened()), 3, self.opened())
        self.assertTrue(all(a.startswith("http://127.0.0.1:") for a in self.opened()), self.opened())
        self.assertTrue(self.opened()[0].endswith("/?from=game"), self.opened())
        self.assertTrue(self.opened()[1].endswith("/news.html"), self.opened())
        self.assertTrue(self.opened()[2].endswith("/?from=game"), self.opened())
        self.assertFalse(any("file:" in a for a in self.opened()))
        self.assertEqual(self.tab_pixel(1, grab(self.tmp, "after.png")), empty, "no tab added")

    def test_closing_one_of_two_tabs_asks_nothing_and_the_last_asks(self):
        empty = self.tab_pixel(1, grab(self.tmp, "one.png"))
        x, y, w, _ = self.geometry()
        self.click_at(x + (w * 15 - 4850) // 15 + 50, y + 10)
        self.log_in(ACCOUNTS[1])
        self.assertTrue(wait_for(lambda: self.tab_pixel(1, grab(self.tmp, "two.png")) != empty, timeout=5))
        self.click_window(TAB_CLOSE[1])
        # The tab is gone: a question on closing it would have come by then.
        self.assertTrue(wait_for(lambda: self.tab_pixel(1, grab(self.tmp, "closed.png")) == empty, timeout=5))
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
        xdotool("mousemove", "--sync", x + w - 2, y + h - 2)
        xdotool("mousedown", 1)
        xdotool("mousemove", "--sync", x + w + 60, y + h + 40)
        # The outline's right bar is on the screen at the new edge: the move has been handled.
        outline = (x + w + 60 - 2, y + (h + 40) // 2)
        self.assertTrue(wait_for(lambda: pixel(grab(self.tmp, "outline.png"), *outline) == (0x20, 0x20, 0x20),
                                 timeout=5), "the outline is shown")
        self.assertEqual(self.geometry()[2:], (w, h), "the outline moves, the window waits")
        xdotool("mouseup", 1)
        self.assertTrue(wait_for(lambda: self.geometry()[2:] == (w + 60, h + 40), timeout=15), self.geometry())
        # Never below 800 x 600.
        x, y, w, h = self.geometry()
        xdotool("mousemove", "--sync", x + w - 2, y + h - 2)
        xdotool("mousedown", 1)
        xdotool("mousemove", "--sync", x + 300, y + 200)
        xdotool("mouseup", 1)
        # Not yet a wait on a mark: no later event seen from outside the client
        # was found that proves the release was handled.
        time.sleep(0.8)
        _, _, w2, h2 = self.geometry()
        self.assertGreater(w2, 800)
        self.assertGreater(h2, 600)
        # Maximised, the title frame does not move the window.
        self.minmax()
        self.assertEqual(self.geometry(), (0, 0) + self.screen)
        self.drag((100, 15), (200, 200))
        self.drag((700, 16), (800, 200))
        # Not yet a wait on a mark: from outside the client, no later event was
        # found that proves the drags were handled (the buttons' lit faces did
        # not show under the pointer moved there after a drag).
        time.sleep(0.5)
        self.assertEqual(self.geometry(), (0, 0) + self.screen)


if __name__ == "__main__":
    unittest.main()
