"""The login screen of the Linux build as a player meets it: the splash gives
way to both login windows once the page has arrived, the page's login
commands, the buttons, dragging, and the empty page."""
import re
import subprocess
import tempfile
import time
import unittest
from pathlib import Path

from brekmoor_e2e import (LINUX_CLIENT, ROOT, DevServer, pixel, screenshot, visible_windows, wait_for, window_geometry,
                          xdotool)
from main_window_e2e import BG_SIZE, LOGIN_SIZE, PAGE_IN_LOGIN, LoginDriver, set_fault

# Page pixels of the login page's links (see tools/devserver/README.md).
ACCOUNT_ALDRIC = (551, 127)
MINIMIZE_LINK = (471, 335)
EXIT_LINK = (631, 335)


def wm_state(window):
    out = subprocess.run(["xprop", "-id", str(window), "WM_STATE"], capture_output=True, text=True).stdout
    return "Iconic" if "Iconic" in out else ("Normal" if "Normal" in out else "")


@unittest.skipUnless(LINUX_CLIENT.exists(), "Linux build missing")
class LinuxLogin(LoginDriver, unittest.TestCase):
    def setUp(self):
        self.server = DevServer.on_build_ports()
        self.game = f"http://127.0.0.1:{self.server.ports['game']}"
        self.addCleanup(self.server.stop)
        self.tmp = Path(tempfile.mkdtemp(prefix="brek-login-e2e-"))
        self.client = None

    def click_page(self, login, page_point, button=1):
        x, y, _, _ = window_geometry(login)
        # Once the pointer is there: the client takes the move, then the click.
        xdotool("mousemove", "--sync", x + PAGE_IN_LOGIN[0] + page_point[0], y + PAGE_IN_LOGIN[1] + page_point[1])
        xdotool("click", button)

    def page_shown(self, bg):
        """The login page shows in its holder on the background (bg)."""
        bx, by, _, _ = window_geometry(bg)
        page = pixel(screenshot(self.tmp / "shown.png"), bx + 389 + 200, by + 152 + 20)
        return page not in [(0, 0, 0), (254, 254, 254)]

    def exits(self, timeout=10):
        try:
            self.client.wait(timeout=timeout)
            return True
        except subprocess.TimeoutExpired:
            return False

    @staticmethod
    def splash_shown():
        # xdotool matches names regardless of case: the size tells the splash.
        return [w for w in visible_windows("^Brekmoor$") if window_geometry(w)[2:] == (356, 122)]

    def test_splash_first_then_both_login_windows_and_the_splash_is_gone(self):
        set_fault(self.server, "game:/micro/", "slow:2500")
        self.start()
        self.assertTrue(wait_for(self.splash_shown, timeout=20), "the splash first")
        self.assertFalse(visible_windows("^Brekmoor客户端$"), "no login window before the page")
        bg, login = self.login_windows()
        self.assertTrue(wait_for(lambda: not self.splash_shown(), timeout=5), "the splash is gone")
        bx, by, bw, bh = window_geometry(bg)
        self.assertEqual((bw, bh), BG_SIZE)
        self.assertEqual(window_geometry(login)[:2], (bx, by), "the login window lies on the background")
        icon = self.tmp / "brek2.ico"
        self.assertEqual(icon.read_bytes(), (ROOT / "resources/brekmoor.ico").read_bytes())

        wait_for(lambda: self.page_shown(bg), timeout=10)
        shot = screenshot(self.tmp / "shown.png")
        page = pixel(shot, bx + 389 + 200, by + 152 + 20)
        self.assertNotIn(page, [(0, 0, 0), (254, 254, 254)], "the page shows in the holder")
        # The key colour of the login window shows the background picture.
        self.assertNotEqual(pixel(shot, bx + 200, by + 600), (254, 254, 254))

    def test_minimise_link_minimises_both_windows(self):
        self.start()
        bg, login = self.login_windows()
        self.assertTrue(wait_for(lambda: self.page_shown(bg), timeout=10))
        self.click_page(login, MINIMIZE_LINK)
        self.assertTrue(wait_for(lambda: wm_state(bg) == "Iconic", timeout=5))
        self.assertTrue(wait_for(lambda: wm_state(login) == "Iconic", timeout=5), "the login goes along")
        self.assertIsNone(self.client.proc.poll())

    def test_exit_link_ends_the_client_at_the_first_login(self):
        self.start()
        bg, login = self.login_windows()
        self.assertTrue(wait_for(lambda: self.page_shown(bg), timeout=10))
        self.click_page(login, EXIT_LINK)
        self.assertTrue(self.exits())
        self.assertEqual(self.client.proc.returncode, 0)

    def test_load_link_hands_exactly_the_game_address_to_the_main_window(self):
        self.start()
        bg, login = self.login_windows()
        self.assertTrue(wait_for(lambda: self.page_shown(bg), timeout=10))
        self.click_page(login, ACCOUNT_ALDRIC)
        # The main window takes over from the login windows.
        main = wait_for(lambda: [w for w in visible_windows("^Brekmoor客户端$")
                                 if window_geometry(w)[2:] not in (BG_SIZE, LOGIN_SIZE)], timeout=20)
        self.assertTrue(main, "the main window is shown")
        self.assertIsNone(self.client.proc.poll())
        self.client.stop()
        calls = re.findall(r"WebMainFrm\.SetURL: (.*)", self.client.proc.stdout.read())
        self.assertEqual(calls, [self.game + "/game/?account=aldric"])

    def test_commands_by_script_navigation(self):
        cases = [
            # address, minimised, exits, SetURL argument
            ("APP://MINIMIZE", False, False, None),
            ("APP://EXITGAME", False, False, None),
            (self.game + "/x?next=app://minimize&y", True, False, None),
            ("app://loadgame|%s/game/?account=aldric|app://exitgame" % self.game, False, True, None),
            ("app://loadgame|%s/game/?account=corvin|extra|more" % self.game, False, False,
             self.game + "/game/?account=corvin"),
            ("app://loadgame", False, False, None),
        ]
        for address, minimised, exits, set_url in cases:
            with self.subTest(address=address):
                self.auto_to(address)
                self.start()
                bg, _ = self.login_windows()
                ended = self.exits(timeout=3)
                self.assertEqual(ended, exits)
                if not ended:
                    self.assertEqual(wm_state(bg) == "Iconic", minimised)
                    self.client.stop()
                calls = re.findall(r"WebMainFrm\.SetURL: (.*)", self.client.proc.stdout.read())
                self.assertEqual(calls, [set_url] if set_url else [])

    def test_a_script_logs_in_with_a_slash_before_the_bar_and_not_without_one(self):
        cases = [
            # address given to location.href, SetURL argument
            ("app://loadgame/|%s/game/?account=brenna|" % self.game, self.game + "/game/?account=brenna"),
            # No valid host: WebKit never starts the navigation, the login stays.
            ("app://loadgame|%s/game/?account=brenna|" % self.game, None),
        ]
        def main_window(pid):
            out = xdotool("search", "--all", "--onlyvisible", "--pid", pid, "--name", "^Brekmoor客户端$")
            for w in (int(x) for x in out.split()):
                try:
                    if window_geometry(w)[2:] not in (BG_SIZE, LOGIN_SIZE):
                        return w
                except KeyError:
                    pass  # a login window gone while listed
            return None

        for address, set_url in cases:
            with self.subTest(address=address):
                self.auto_to(address, via="script")
                self.start()
                try:
                    self.login_windows()
                    main = wait_for(lambda: main_window(self.client.proc.pid), timeout=6)
                    self.assertEqual(bool(main), bool(set_url))
                    self.assertIsNone(self.client.proc.poll())
                finally:
                    self.client.stop()
                calls = re.findall(r"WebMainFrm\.SetURL: (.*)", self.client.proc.stdout.read())
                self.assertEqual(calls, [set_url] if set_url else [])

    def test_a_frame_navigating_to_a_command_reaches_the_routing(self):
        self.serve_login("/micro/frames.html")
        set_fault(self.server, "game:/micro/frame-a.html", "serve:/micro/frame-a.html?go=app://minimize")
        self.start()
        # The frame minimises before the top-level document has arrived, so
        # the windows come up minimised.
        found = wait_for(lambda: xdotool("search", "--name", "^Brekmoor客户端$"), timeout=20)
        self.assertTrue(found)
        bg = int(found.split()[0])
        self.assertTrue(wait_for(lambda: wm_state(bg) == "Iconic", timeout=10))
        self.assertIsNone(self.client.proc.poll())

    def test_empty_page_shows_the_message_then_ends(self):
        self.serve_login("/micro/empty.html")
        self.start()
        box = wait_for(lambda: visible_windows("^提示$"), timeout=20)
        self.assertTrue(box, "the connection message")
        self.assertFalse(visible_windows("^Brekmoor客户端$"), "no login window")
        xdotool("windowactivate", "--sync", box[0])
        xdotool("key", "Return")
        self.assertTrue(self.exits())

    def test_right_click_on_the_page_opens_no_menu(self):
        self.start()
        bg, login = self.login_windows()
        self.assertTrue(wait_for(lambda: self.page_shown(bg), timeout=10))
        x, y, _, _ = window_geometry(login)
        at = (x + PAGE_IN_LOGIN[0] + 150, y + PAGE_IN_LOGIN[1] + 300)
        before = screenshot(self.tmp / "before.png")
        xdotool("mousemove", "--sync", *at)
        xdotool("click", 3)
        # Not yet a wait on a mark: no later event seen from outside the client
        # was found that proves a menu had its chance to show.
        time.sleep(1.0)
        after = screenshot(self.tmp / "after.png")
        for dx, dy in [(20, 10), (60, 30), (100, 60), (40, 90)]:
            self.assertEqual(pixel(after, at[0] + dx, at[1] + dy), pixel(before, at[0] + dx, at[1] + dy))

    def test_dragging_the_background_moves_the_login_window_pixel_for_pixel(self):
        self.start()
        bg, login = self.login_windows()
        self.assertTrue(wait_for(lambda: self.page_shown(bg), timeout=10))
        bx, by, _, _ = window_geometry(bg)
        # A point of the background picture where the login window is keyed out.
        start = (bx + 150, by + 560)
        # Each move once the pointer has arrived, so the client gets every step.
        xdotool("mousemove", "--sync", *start)
        xdotool("mousedown", 1)
        for step in range(1, 6):
            xdotool("mousemove", "--sync", start[0] + 8 * step, start[1] + 5 * step)
        xdotool("mouseup", 1)
        moved = wait_for(lambda: window_geometry(bg)[:2] == (bx + 40, by + 25), timeout=5)
        self.assertTrue(moved, window_geometry(bg))
        self.assertTrue(wait_for(lambda: window_geometry(login)[:2] == (bx + 40, by + 25), timeout=5),
                        window_geometry(login))


if __name__ == "__main__":
    unittest.main()
