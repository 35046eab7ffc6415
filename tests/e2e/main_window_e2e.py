"""The driver of the Linux client's windows in the end-to-end tests: what a
player does to the login and main windows, the places on them that are
clicked, the login page's faults, the menu's update command and the link
topic on the session bus. The test modules take it from here, never from
one another."""
import os
import subprocess
import tempfile
import unittest
import urllib.parse
import urllib.request
from pathlib import Path

from brekmoor_e2e import (LINUX_CLIENT, ROOT, Client, DevServer, pixel, recording_browser_env, screen_size,
                          screenshot, stacking_order, visible_windows, wait_for, window_geometry, xdotool)
# The update check's, for the tests that drive it.
from brekmoor_e2e import MANIFEST, QUESTION  # noqa: F401

BG_SIZE = (1191, 700)
LOGIN_SIZE = (1237, 696)
# Page pixels of the login page's links (see tools/devserver/README.md);
# the page's (1, 1) lies at (389, 152) of the login window.
PAGE_IN_LOGIN = (388, 151)
# The link topic on the session bus: name, object and interface.
LINK = ("io.brekmoor.Client", "/io/brekmoor/Client", "io.brekmoor.LinkTopic")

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


def set_fault(server, path, kind):
    data = urllib.parse.urlencode({"path": path, "kind": kind}).encode()
    url = f"http://127.0.0.1:{server.ports['static']}/__devserver/fault"
    with urllib.request.urlopen(url, data=data, timeout=5) as r:
        r.read()


def gdbus_call(dest, path, method, *args, timeout=10):
    proc = subprocess.run(["gdbus", "call", "--session", "--dest", dest, "--object-path", path,
                           "--method", method, *args], capture_output=True, text=True, timeout=timeout)
    return proc.returncode, proc.stdout.strip(), proc.stderr.strip()


def variant_string(text):
    # GVariant text form of a string: quoted, with the quote and backslash escaped.
    return "'" + text.replace("\\", "\\\\").replace("'", "\\'") + "'"


def main_windows_shown():
    """The main windows on screen, by their caption."""
    out = xdotool("search", "--onlyvisible", "--name", CAPTION)
    return [int(w) for w in out.split()] if out else []


def grab(tmp, name):
    return screenshot(tmp / name)


def keep_for_docs(shot, name):
    # The pictures in docs/ are refreshed only when asked, so a test run
    # leaves the checkout as it was.
    if os.environ.get("BREKMOOR_UPDATE_DOCS"):
        (ROOT / "docs").mkdir(exist_ok=True)
        (ROOT / "docs" / name).write_bytes(shot.read_bytes())


class MainWindowDriver:
    """What drives the login and main windows as a player does, for a test
    case that holds the client (`self.client`, with `proc.pid`) and, once
    logged in, its main window (`self.main`)."""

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

    def login_page_arrived(self):
        """The login page has arrived once its background shows: the
        background windows shown."""
        return [w for w in visible_windows(CAPTION) if window_geometry(w)[2:] == (1191, 700)]

    def main_window(self):
        def find():
            for w in visible_windows(CAPTION):
                if window_geometry(w)[2:] not in ((1191, 700), (1237, 696)):
                    return w
            return None
        return wait_for(find, timeout=20)

    def log_in(self, account):
        login = self.login_window()
        backgrounds = wait_for(self.login_page_arrived, timeout=20)
        self.assertTrue(backgrounds)
        # The login window lies on top: above its background (shown after it
        # when opened over a running game) and above the game, once the
        # window manager has stacked the windows it was given.
        below = backgrounds + ([self.main] if getattr(self, "main", None) else [])

        def stacked():
            stack = stacking_order()
            return login in stack and all(w in stack and stack.index(login) > stack.index(w) for w in below)
        wait_for(stacked, timeout=5)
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
        # Once the pointer is there (the click then follows its move to the client).
        xdotool("mousemove", "--sync", x + PAGE_IN_LOGIN[0] + account[0], y + PAGE_IN_LOGIN[1] + account[1])
        xdotool("click", 1)
        main = self.main_window()
        self.assertIsNotNone(main, "the main window is shown")
        self.assertTrue(wait_for(lambda: not [w for w in visible_windows(CAPTION)
                                              if window_geometry(w)[2:] == (1191, 700)], timeout=5))
        # The page loads (or the account's tab comes to the front): it is drawn.
        self.main = main
        self.assertTrue(wait_for(lambda: self.page_drawn(), timeout=10), "the game page is drawn")
        return main

    def page_drawn(self):
        """Something is drawn on the page: a row across its top (where a
        page's heading lies) shows more than one colour."""
        x, y, w, _ = self.geometry()
        folder = getattr(self, "tmp", None) or Path(tempfile.gettempdir())
        shot = grab(folder, f"page-drawn-{os.getpid()}.png")
        return len({pixel(shot, x + px, y + 32 + 24) for px in range(4 + 8, min(w - 8, 600), 3)}) > 1

    def geometry(self):
        return window_geometry(self.main)

    def click_at(self, x, y, button=1):
        # Once the pointer is there: the client takes the move, then the click.
        xdotool("mousemove", "--sync", x, y)
        xdotool("click", button)

    def click_window(self, point):
        x, y, _, _ = self.geometry()
        self.click_at(x + point[0], y + point[1])

    def click_page(self, point):
        # The page area starts 4 pixels in and at the strip's height (32).
        self.click_window((4 + point[0], 32 + point[1]))

    def drag(self, start, end, steps=5):
        # Each move once the pointer has arrived, so the client gets every step.
        xdotool("mousemove", "--sync", *start)
        xdotool("mousedown", 1)
        for step in range(1, steps + 1):
            xdotool("mousemove", "--sync", start[0] + (end[0] - start[0]) * step // steps,
                    start[1] + (end[1] - start[1]) * step // steps)
        xdotool("mouseup", 1)

    def minmax(self):
        before = self.geometry()
        x, y, w, _ = before
        self.click_at(x + (w * 15 - 1105) // 15 + 12, y + 10)
        # Until the window has taken its other size (the caller checks which).
        wait_for(lambda: self.geometry() != before, timeout=5)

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

    def tool_menu(self, downs):
        """Opens the tool button's menu (刷新, 隐藏/恢复, 清除缓存, a line, 更新,
        ...) and chooses the item `downs` steps down."""
        # The tool button sits 1825 twips left of the right edge.
        x, y, w, _ = self.geometry()
        pid = self.client.proc.pid

        def shown():
            out = xdotool("search", "--onlyvisible", "--pid", pid)
            return set(int(w) for w in out.split()) if out else set()
        before = shown()
        self.click_at(x + (w * 15 - 1825) // 15 + 12, y + 10)
        # Until the menu is up; it then takes the keys in the order they come.
        wait_for(lambda: shown() - before, timeout=5)
        xdotool("key", *(["Down"] * downs + ["Return"]))

    def pick_update(self):
        self.tool_menu(4)  # 更新


class AnimationTabs(MainWindowDriver):
    """A logged-in main window whose game pages are all the animation page
    (the first tab's tag "first"), which reports its visibility and the
    keys typed in it; more tabs open by the link topic."""

    def start_animation_tabs(self, prefix, **env_changes):
        self.tmp = Path(tempfile.mkdtemp(prefix=prefix))
        self.server = DevServer.on_build_ports("--fault", "game:/game/=serve:/anim/?tag=first")
        self.game = f"http://127.0.0.1:{self.server.ports['game']}"
        self.addCleanup(self.server.stop)
        env = dict(os.environ, TMPDIR=str(self.tmp), XDG_CACHE_HOME=str(self.tmp / "cache"),
                   XDG_CONFIG_HOME=str(self.tmp / "config"), XDG_DATA_HOME=str(self.tmp / "data"))
        env.update(env_changes)
        self.client = Client([str(LINUX_CLIENT)], env={k: v for k, v in env.items() if v is not None})
        self.addCleanup(self.client.stop)
        self.main = self.log_in(ACCOUNTS[0])

    def open_animation_tab(self, tag):
        rc, out, err = gdbus_call(LINK[0], LINK[1], LINK[2] + ".Execute",
                                  variant_string(f"{self.game}/anim/?tag={tag}"))
        self.assertEqual((rc, out), (0, "(true,)"), err)

    def animation_reports(self, tag):
        found = []
        for entry in self.server.log():
            parts = urllib.parse.urlsplit(entry["path"])
            if entry["server"] != "game" or parts.path != "/anim/report":
                continue
            fields = {k: v[-1] for k, v in urllib.parse.parse_qs(parts.query).items()}
            if fields.get("tag") == tag:
                found.append(fields)
        return found


class LoginDriver:
    """What drives the login windows of a client the test case starts
    (`self.client`) against its servers (`self.server`), with its temporary
    folder `self.tmp`."""

    def serve_login(self, path):
        """Puts another page at the login address."""
        set_fault(self.server, "game:/micro/", "serve:" + path)

    def auto_to(self, address, after=1500, via="link"):
        # Late enough for a loaded machine to have shown both login windows
        # before the command takes them away.
        # By a link: WebKit refuses "app://loadgame|..." as a script's location.
        query = urllib.parse.urlencode({"to": address, "after": after, "via": via})
        self.serve_login("/micro/auto.html?" + query)

    def start(self):
        env = dict(os.environ, TMPDIR=str(self.tmp))
        self.client = Client([str(LINUX_CLIENT)], env=env)
        self.addCleanup(self.client.stop)
        return self.client

    def login_windows(self, timeout=20):
        """(background, login) once both are visible."""
        def both():
            # The main window has the same caption: the size tells the background.
            bg = [w for w in visible_windows("^Brekmoor客户端$") if window_geometry(w)[2:] == BG_SIZE]
            if not bg:
                return None
            pid = self.client.proc.pid
            out = xdotool("search", "--onlyvisible", "--pid", pid)
            for w in (int(x) for x in out.split()):
                if w != bg[0] and window_geometry(w)[2:] == LOGIN_SIZE:
                    return bg[0], w
            return None
        found = wait_for(both, timeout=timeout)
        self.assertIsNotNone(found, "both login windows are shown")
        return found


class AccountSessions:
    """Each account's session as a logged-in test case (`self.server`) reads
    it from the game server's log, and a tab's page reloaded."""

    def requests(self, path):
        return [e for e in self.server.log() if e["server"] == "game" and e["path"] == path]

    def session_cookie(self, entry):
        """The account the request's session cookie names, or None."""
        for part in (entry["cookie"] or "").split(";"):
            name, _, value = part.strip().partition("=")
            if name == "brek_account":
                return value
        return None

    def refresh_tab(self, index, path):
        before = len(self.requests(path))
        # The client takes the clicks and the key in order: the tab is in
        # front, then its page has the keyboard, then F5 reaches it.
        self.click_window(TAB_MIDDLE[index])
        self.click_page((600, 500))
        xdotool("key", "F5")
        self.assertTrue(wait_for(lambda: len(self.requests(path)) > before, timeout=5), f"{path} reloads")
        return self.requests(path)[-1]


@unittest.skipUnless(LINUX_CLIENT.exists(), "Linux build missing")
class MainWindowSession(MainWindowDriver, unittest.TestCase):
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

    def opened(self):
        return self.record.read_text().split() if self.record.exists() else []
