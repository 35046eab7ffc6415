"""A tab whose game page cannot be loaded shows the client's own error page,
and its retry (the page's button, or F5) loads the game page once the
server is back; while a page loads, its tab carries the loading mark."""
import unittest

from brekmoor_e2e import LINUX_CLIENT, DevServer, pixel, wait_for, xdotool
from main_window_e2e import MainWindowSession, grab, keep_for_docs

# The error page's background at its top (the skin's title blue).
ERROR_TOP = (100, 143, 230)
MARK = (232, 142, 24)
# Where the first tab's loading mark lies in the window (with room to spare).
MARK_AREA = [(x, y) for x in range(165, 200) for y in range(3, 22)]


def near(a, b, tolerance=14):
    return all(abs(p - q) <= tolerance for p, q in zip(a, b))


@unittest.skipUnless(LINUX_CLIENT.exists(), "Linux build missing")
class LinuxErrorPage(MainWindowSession):

    def game_requests(self):
        return len([e for e in self.server.log() if e["server"] == "game" and e["path"].startswith("/game/")])

    def page_top(self):
        x, y, _, _ = self.geometry()
        return pixel(grab(self.tmp, "top.png"), x + 4 + 30, y + 32 + 3)

    def shows_error(self):
        return near(self.page_top(), ERROR_TOP)

    def strip(self, shot):
        x, y, _, _ = self.geometry()
        return [pixel(shot, x + px, y + 16) for px in range(180, 340, 4)]

    def set_fault(self, path, kind):
        # DevServer.control's own first argument is named path.
        import urllib.parse
        import urllib.request
        data = urllib.parse.urlencode({"path": path, "kind": kind}).encode()
        url = f"http://127.0.0.1:{self.server.ports['static']}/__devserver/fault"
        with urllib.request.urlopen(url, data=data, timeout=5) as r:
            r.read()

    def restart_server(self):
        self.server = DevServer.on_build_ports()
        self.addCleanup(self.server.stop)

    def refresh(self):
        # The click gives the page the keyboard; the key follows it in order.
        self.click_page((20, 300))
        xdotool("key", "F5")

    def test_a_stopped_server_shows_the_error_page_and_retry_loads_the_game_again(self):
        self.assertFalse(self.shows_error(), "the game page shows first")
        before = self.strip(grab(self.tmp, "before.png"))
        self.server.stop()
        self.refresh()
        self.assertTrue(wait_for(self.shows_error, timeout=10), "the error page replaces the game page")

        def retitled():
            shot = grab(self.tmp, "error.png")
            return shot if self.strip(shot) != before else None
        shot = wait_for(retitled, timeout=5) or grab(self.tmp, "error.png")
        keep_for_docs(shot, "error_page.png")
        self.assertNotEqual(self.strip(shot), before, "the tab takes the page's title")

        # The page's retry button: the only link, reached from the keyboard.
        self.restart_server()
        self.click_page((20, 300))
        xdotool("key", "Tab", "Return")
        self.assertTrue(wait_for(lambda: self.game_requests() > 0, timeout=10), "retry asks for the game page")
        self.assertTrue(wait_for(lambda: not self.shows_error(), timeout=10), "the game page is back")

        # F5 on the error page retries as well.
        self.server.stop()
        self.refresh()
        self.assertTrue(wait_for(self.shows_error, timeout=10))
        self.restart_server()
        self.refresh()
        self.assertTrue(wait_for(lambda: self.game_requests() > 0, timeout=10), "F5 asks for the game page")
        self.assertTrue(wait_for(lambda: not self.shows_error(), timeout=10))
        self.assertIsNone(self.client.proc.poll())

    def test_the_tab_is_marked_while_a_slow_page_loads(self):
        from PIL import Image  # python3-pil, for /usr/bin/python3

        def marked():
            x, y, _, _ = self.geometry()
            with Image.open(grab(self.tmp, "mark.png")) as img:
                shot = img.convert("RGB")
                return any(near(shot.getpixel((x + px, y + py)), MARK, 30) for px, py in MARK_AREA)
        self.assertFalse(marked(), "no mark once the page has arrived")
        self.set_fault("game:/game/*", "slow:4000")
        self.refresh()
        self.assertTrue(wait_for(marked, timeout=3), "the mark shows while the page loads")
        self.set_fault("game:/game/*", "none")
        self.assertTrue(wait_for(lambda: not marked(), timeout=12), "the mark goes when the page has arrived")


if __name__ == "__main__":
    unittest.main()
