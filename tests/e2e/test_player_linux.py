"""The player's own Linux desktop: a login remembered from one run to the
next with the same profile (and a fresh profile signed out), the data folder
closed to other users; keys that reach the game right after the login;
tabs behind the selected one that rest while their timers go on; the login
window's own error page and its retry; a failing server's empty answer."""
import os
import socket
import sqlite3
import stat
import tempfile
import unittest
import urllib.parse
import urllib.request
from pathlib import Path

from brekmoor_e2e import (LINUX_CLIENT, Client, DevServer, pixel, screenshot, wait_for, window_geometry,
                          xdotool)
from main_window_e2e import ACCOUNTS, LINK, MainWindowDriver, PAGE_IN_LOGIN, TAB_MIDDLE, gdbus_call, variant_string

# The client's error page at the top of its page (the skin's title blue).
ERROR_TOP = (100, 143, 230)
WHITE = (255, 255, 255)


def near(a, b, tolerance=14):
    return all(abs(p - q) <= tolerance for p, q in zip(a, b))


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def report_fields(entry):
    """The fields of an animation page's report, or None for another request."""
    parts = urllib.parse.urlsplit(entry["path"])
    if entry["server"] != "game" or parts.path != "/anim/report":
        return None
    fields = {k: v[-1] for k, v in urllib.parse.parse_qs(parts.query).items()}
    for number in ("seq", "frames"):
        fields[number] = int(fields.get(number, "-1"))
    return fields


class PlayerSession(MainWindowDriver, unittest.TestCase):
    """Local game servers (with start switches of the test's), a client with a
    profile of the test's own, and the driver's helpers."""

    server_args = ()

    def setUp(self):
        self.tmp = Path(tempfile.mkdtemp(prefix="brek-player-e2e-"))
        self.start_servers(*self.server_args)

    def start_servers(self, *extra):
        self.server = DevServer.on_build_ports(*extra)
        self.game = f"http://127.0.0.1:{self.server.ports['game']}"
        self.addCleanup(self.server.stop)

    def profile_env(self, name, **changes):
        """The client's environment with its data folder (its logins) in the
        test's folder `name`."""
        env = dict(os.environ, TMPDIR=str(self.tmp), XDG_CACHE_HOME=str(self.tmp / "cache"),
                   XDG_CONFIG_HOME=str(self.tmp / "config"), XDG_DATA_HOME=str(self.tmp / name))
        env.update(changes)
        return {k: v for k, v in env.items() if v is not None}

    def start(self, env):
        self.client = Client([str(LINUX_CLIENT)], env=env)
        self.addCleanup(self.client.stop)
        return self.client

    def requests(self, path):
        return [e for e in self.server.log() if e["server"] == "game" and e["path"].startswith(path)]

    def set_fault(self, path, kind):
        # DevServer.control's own first argument is named path.
        data = urllib.parse.urlencode({"path": path, "kind": kind}).encode()
        url = f"http://127.0.0.1:{self.server.ports['static']}/__devserver/fault"
        with urllib.request.urlopen(url, data=data, timeout=5) as r:
            r.read()

    def reports(self, tag):
        found = (report_fields(e) for e in self.server.log())
        return [f for f in found if f and f.get("tag") == tag]


@unittest.skipUnless(LINUX_CLIENT.exists(), "Linux build missing")
class RememberedLogin(PlayerSession):

    def remembered_in(self, folder):
        db = folder / "cookies.sqlite"
        if not db.exists():
            return False
        try:
            with sqlite3.connect(f"file:{db}?mode=ro", uri=True, timeout=1) as con:
                rows = con.execute("SELECT name, value FROM moz_cookies").fetchall()
        except sqlite3.Error:
            return False
        return ("brek_remember", "aldric") in rows

    def login_cookie(self):
        """The Cookie header of the login page's latest request, once there is one."""
        pages = wait_for(lambda: self.requests("/micro/"), timeout=20)
        self.assertTrue(pages, "the login page is asked for")
        return pages[-1]["cookie"] or ""

    def test_a_remembered_login_survives_a_restart_and_a_fresh_profile_starts_signed_out(self):
        folder = self.tmp / "data" / "brekmoor"
        first = self.start(self.profile_env("data"))
        self.assertNotIn("brek_remember", self.login_cookie())
        self.main = self.log_in(ACCOUNTS[0])
        self.assertTrue(wait_for(lambda: self.remembered_in(folder), timeout=10),
                        "the month-long cookie is kept in the data folder")
        self.assertEqual(stat.S_IMODE(folder.stat().st_mode), 0o700)
        first.stop()
        self.main = None

        # The same profile: the login page sees the player it remembers.
        self.server.control("log/clear")
        self.start(self.profile_env("data"))
        self.assertIn("brek_remember=aldric", self.login_cookie())
        self.login_window()
        self.client.stop()

        # A fresh profile, found through HOME alone, in a folder that another
        # program left open: signed out, and the folder is closed.
        home = self.tmp / "home"
        (home / ".local/share/brekmoor").mkdir(parents=True)
        os.chmod(home / ".local/share/brekmoor", 0o755)
        self.server.control("log/clear")
        self.start(self.profile_env("unused", XDG_DATA_HOME=None, HOME=str(home)))
        self.assertNotIn("brek_remember", self.login_cookie())
        self.login_window()
        self.assertEqual(stat.S_IMODE((home / ".local/share/brekmoor").stat().st_mode), 0o700)


@unittest.skipUnless(LINUX_CLIENT.exists(), "Linux build missing")
class GamePagesInFront(PlayerSession):
    """The game page after the login is the animation page (tag "first")."""

    server_args = ("--fault", "game:/game/=serve:/anim/?tag=first")

    def setUp(self):
        super().setUp()
        self.start(self.profile_env("data"))
        self.main = self.log_in(ACCOUNTS[0])

    def test_keys_typed_right_after_the_login_reach_the_game_and_f5_still_refreshes(self):
        xdotool("key", "Left", "Right", "Up", "Down")
        keys = lambda: [r["key"] for r in self.reports("first") if r["why"] == "key"]
        self.assertTrue(wait_for(lambda: len(keys()) >= 4, timeout=10), f"the page heard {keys()}")
        self.assertEqual(keys()[:4], ["ArrowLeft", "ArrowRight", "ArrowUp", "ArrowDown"])
        loads = len(self.requests("/game/"))
        xdotool("key", "F5")
        self.assertTrue(wait_for(lambda: len(self.requests("/game/")) > loads, timeout=10), "F5 reloads the page")

    def test_a_covered_tab_draws_nothing_while_its_timers_go_on_and_wakes_when_selected(self):
        first = lambda: self.reports("first")
        self.assertTrue(wait_for(lambda: any(r["frames"] > 0 and r["state"] == "visible" for r in first()),
                                 timeout=10), "the page in front draws")
        rc, out, err = gdbus_call(LINK[0], LINK[1], LINK[2] + ".Execute",
                                  variant_string(f"{self.game}/anim/?tag=second"))
        self.assertEqual((rc, out), (0, "(true,)"), err)

        # The page's own report that it was hidden, then its timer's reports:
        # their frame count stands still while they keep coming.
        hidden = wait_for(lambda: [r for r in first() if r["state"] == "hidden"], timeout=10)
        self.assertTrue(hidden, "the covered page is told it is hidden")
        start = hidden[0]["seq"]
        later = lambda: [r for r in first() if r["seq"] > start and r["why"] == "tick"]
        self.assertTrue(wait_for(lambda: len(later()) >= 6, timeout=20), "its timers go on while covered")
        resting = later()
        self.assertEqual({r["state"] for r in resting}, {"hidden"})
        self.assertEqual(len({r["frames"] for r in resting[1:]}), 1, f"frames while covered: {resting}")
        second = self.reports("second")
        self.assertTrue(any(r["frames"] > 0 and r["state"] == "visible" for r in second), "the new tab draws")

        # Selected again: it draws at once, without a reload.
        x, y, _, _ = self.geometry()
        self.click_at(x + TAB_MIDDLE[0][0], y + TAB_MIDDLE[0][1])
        still = resting[-1]["frames"]
        self.assertTrue(wait_for(lambda: any(r["state"] == "visible" and r["frames"] > still
                                             for r in first() if r["seq"] > resting[-1]["seq"]), timeout=10),
                        "selected again, it draws")
        self.assertEqual(len(self.requests("/game/")), 1, "the page was not loaded again")
        # Each report is a request of its own, and two may arrive out of
        # order; a page started again would number its reports from 0 again.
        seqs = [r["seq"] for r in first()]
        self.assertEqual(len(set(seqs)), len(seqs), f"one page's reports, never started again: {seqs}")
        self.assertTrue(wait_for(lambda: any(r["state"] == "hidden" for r in self.reports("second")), timeout=10),
                        "the other tab rests now")


@unittest.skipUnless(LINUX_CLIENT.exists(), "Linux build missing")
class LoginErrorPage(PlayerSession):
    """The game server is down at the start: its port has nobody listening."""

    server_args = ("--game-port", str(free_port()))

    def page_pixel(self, window, at=(30, 3)):
        x, y, _, _ = window_geometry(window)
        return pixel(screenshot(self.tmp / "login.png"), x + PAGE_IN_LOGIN[0] + at[0], y + PAGE_IN_LOGIN[1] + at[1])

    def test_the_login_window_says_what_went_wrong_and_its_retry_loads_the_login_page(self):
        self.start(self.profile_env("data"))
        login = self.login_window()
        self.assertTrue(wait_for(lambda: near(self.page_pixel(login), ERROR_TOP), timeout=10),
                        f"the client's error page shows: {self.page_pixel(login)}")
        # The server comes back; the page's one link is its retry.
        self.server.stop()
        self.start_servers()
        x, y, _, _ = window_geometry(login)
        # The click gives the page the keyboard; the keys follow it in order.
        self.click_at(x + PAGE_IN_LOGIN[0] + 20, y + PAGE_IN_LOGIN[1] + 300)
        xdotool("key", "Tab", "Return")
        self.assertTrue(wait_for(lambda: self.requests("/micro/"), timeout=10), "retry asks for the login page")
        self.assertTrue(wait_for(lambda: not near(self.page_pixel(login), ERROR_TOP), timeout=10),
                        "the login page is back")
        self.main = self.log_in(ACCOUNTS[0])
        self.assertIsNotNone(self.main)


@unittest.skipUnless(LINUX_CLIENT.exists(), "Linux build missing")
class ServerFailureInATab(PlayerSession):

    def setUp(self):
        super().setUp()
        self.start(self.profile_env("data"))
        self.main = self.log_in(ACCOUNTS[0])

    def page_top(self):
        x, y, _, _ = self.geometry()
        return pixel(screenshot(self.tmp / "top.png"), x + 4 + 30, y + 32 + 3)

    def refresh_with(self, kind):
        loads = len(self.requests("/game/"))
        self.set_fault("game:/game/*", kind)
        self.click_page((20, 300))  # the page has the keyboard; the key follows the click
        xdotool("key", "F5")
        self.assertTrue(wait_for(lambda: len(self.requests("/game/")) > loads, timeout=10))

    def test_an_empty_answer_of_a_failing_server_gets_the_clients_page_and_its_own_page_stays(self):
        self.refresh_with("status:500")
        self.assertTrue(wait_for(lambda: near(self.page_top(), WHITE, 6), timeout=10),
                        f"the server's own page shows: {self.page_top()}")
        self.refresh_with("status:500,empty")
        self.assertTrue(wait_for(lambda: near(self.page_top(), ERROR_TOP), timeout=10),
                        f"the client's page shows: {self.page_top()}")
        self.refresh_with("none")
        self.assertTrue(wait_for(lambda: not near(self.page_top(), ERROR_TOP), timeout=10), "F5 retries")


if __name__ == "__main__":
    unittest.main()
