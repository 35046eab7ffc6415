"""The Linux build on a Wayland desktop: it runs through XWayland, so that
its windows are X11 windows placed, shaped and grabbed as on X11, and the
browser's processes keep the player's environment. Under a headless weston
with XWayland: the splash centred, the login windows, the main window and
F10 while a client window has the focus.

Weston's own X window manager places every window it manages by its own
rule and ignores the positions X clients ask for (a bare Xlib window with
USPosition fares the same), so there the login window does not lie on its
background; desktops whose XWayland windows are managed by a full X11
window manager (GNOME's, KDE's) keep the positions as on X11. The splash,
which no window manager manages, lies where the client puts it."""
import os
import re
import shutil
import subprocess
import tempfile
import unittest
import urllib.parse
from pathlib import Path

from brekmoor_e2e import (LINUX_CLIENT, Client, DevServer, screen_size, visible_windows, wait_for,
                          window_geometry, xdotool)
from main_window_e2e import BG_SIZE, CAPTION, LOGIN_SIZE, set_fault
from updater_e2e import MARK, marked_pids, new_mark

SPLASH = (356, 122)
SCREEN = (1280, 1024)


class Weston:
    """A headless weston with XWayland in a folder of its own: its Wayland
    socket (an absolute WAYLAND_DISPLAY) and the X display its XWayland
    serves. `error` says why it could not start."""

    def __init__(self):
        self.folder = Path(tempfile.mkdtemp(prefix="brek-weston-"))
        self.folder.chmod(0o700)
        self.socket = self.folder / "wayland-brek"
        self.display = None
        self.error = None
        self.proc = None
        log = self.folder / "weston.log"
        if not shutil.which("weston") or not shutil.which("Xwayland"):
            self.error = "weston or Xwayland is not installed (tools/setup.sh installs both)"
            return
        env = dict(os.environ, XDG_RUNTIME_DIR=str(self.folder))
        env.pop("WAYLAND_DISPLAY", None)
        self.proc = subprocess.Popen(
            ["weston", "--backend=headless-backend.so", "--xwayland", f"--socket={self.socket.name}",
             f"--width={SCREEN[0]}", f"--height={SCREEN[1]}", "--idle-time=0", f"--log={log}"],
            env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        def listening():
            m = re.search(r"xserver listening on display (:\d+)", log.read_text() if log.exists() else "")
            return m.group(1) if m and self.socket.exists() else None
        self.display = wait_for(listening, timeout=20)
        if not self.display:
            self.error = "weston did not start: " + (log.read_text()[-2000:] if log.exists() else "no log")
            self.stop()
            return
        # XWayland starts with its first client.
        answers = wait_for(lambda: subprocess.run(["xdpyinfo", "-display", self.display], capture_output=True,
                                                  timeout=10).returncode == 0, timeout=20)
        if not answers:
            self.error = "weston's XWayland does not answer on " + self.display
            self.stop()

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        shutil.rmtree(self.folder, ignore_errors=True)


@unittest.skipUnless(LINUX_CLIENT.exists(), "Linux build missing")
class LinuxOnWayland(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.weston = Weston()
        if cls.weston.error:
            cls.weston.stop()
            raise unittest.SkipTest(cls.weston.error)
        # Every X tool of the helpers looks at weston's XWayland from now on.
        cls.x_display = os.environ.get("DISPLAY")
        os.environ["DISPLAY"] = cls.weston.display

    @classmethod
    def tearDownClass(cls):
        if cls.x_display is None:
            os.environ.pop("DISPLAY", None)
        else:
            os.environ["DISPLAY"] = cls.x_display
        cls.weston.stop()

    def setUp(self):
        self.server = DevServer.on_build_ports()
        self.addCleanup(self.server.stop)
        self.tmp = Path(tempfile.mkdtemp(prefix="brek-wayland-e2e-"))
        self.mark = new_mark()

    def start(self, **extra):
        # A player's Wayland session: both displays are named, no backend chosen.
        env = {k: v for k, v in os.environ.items() if k not in ("GDK_BACKEND",)}
        env.update(WAYLAND_DISPLAY=str(self.weston.socket), DISPLAY=self.weston.display, TMPDIR=str(self.tmp),
                   XDG_CACHE_HOME=str(self.tmp / "cache"), **{MARK: self.mark}, **extra)
        self.client = Client([str(LINUX_CLIENT)], env=env)
        self.addCleanup(self.client.stop)

    def client_windows(self, size):
        out = xdotool("search", "--onlyvisible", "--pid", self.client.proc.pid)
        return [w for w in (int(x) for x in out.split()) if window_geometry(w)[2:] == size] if out else []

    def web_process_environment(self):
        def web():
            return [p for p in marked_pids(self.mark)
                    if Path(f"/proc/{p}/comm").read_text().strip() == "WebKitWebProces"]
        pids = wait_for(web, timeout=20)
        self.assertTrue(pids, "the login page's web process")
        return dict(v.decode(errors="replace").partition("=")[::2]
                    for v in Path(f"/proc/{pids[0]}/environ").read_bytes().split(b"\0") if b"=" in v)

    def test_the_splash_is_an_x11_window_centred_and_the_browser_keeps_the_players_environment(self):
        set_fault(self.server, "game:/micro/", "slow:600000")  # the splash stays
        self.start()
        splash = wait_for(lambda: [w for w in visible_windows("^Brekmoor$") if window_geometry(w)[2:] == SPLASH],
                          timeout=20)
        self.assertEqual(len(splash), 1, "the splash on the XWayland display")
        sw, sh = screen_size()
        self.assertEqual((sw, sh), SCREEN)
        self.assertEqual(window_geometry(splash[0])[:2], ((sw - SPLASH[0]) // 2, (sh - SPLASH[1]) // 2))
        told = self.web_process_environment()
        self.assertEqual(told.get("WAYLAND_DISPLAY"), str(self.weston.socket), "the browser may use Wayland")
        self.assertNotIn("GDK_BACKEND", told, "nothing chose a backend for the browser")

    def test_the_login_windows_the_main_window_and_f10_on_xwayland(self):
        # The headless compositor has no pointer: the login page logs the
        # first account in by itself once it has been shown a while.
        game = f"http://127.0.0.1:{self.server.ports['game']}/game/?account=aldric"
        query = urllib.parse.urlencode({"to": f"app://loadgame|{game}|", "after": 2500, "via": "link"})
        set_fault(self.server, "game:/micro/", "serve:/micro/auto.html?" + query)
        self.start()
        shown = wait_for(lambda: self.client_windows(BG_SIZE) and self.client_windows(LOGIN_SIZE), timeout=30)
        self.assertTrue(shown, "both login windows on the XWayland display")

        def main_window():
            return [w for w in visible_windows(CAPTION) if window_geometry(w)[2:] not in (BG_SIZE, LOGIN_SIZE)]
        main = wait_for(main_window, timeout=20)
        self.assertEqual(len(main), 1, "the main window after the login")
        main = main[0]
        self.assertTrue(wait_for(lambda: not self.client_windows(BG_SIZE) and not self.client_windows(LOGIN_SIZE),
                                 timeout=10), "the login windows are gone")
        # Of the work area's size (the whole headless screen); weston puts it where it likes.
        self.assertTrue(wait_for(lambda: window_geometry(main)[2:] == SCREEN, timeout=10),
                        f"the main window fills the work area: {window_geometry(main)}")

        # F10 reaches the client's grab while one of its windows has the focus.
        xdotool("windowactivate", "--sync", main)
        xdotool("key", "F10")
        self.assertTrue(wait_for(lambda: main not in visible_windows(CAPTION), timeout=5), "F10 hides")
        xdotool("key", "F10")
        self.assertTrue(wait_for(lambda: main in visible_windows(CAPTION), timeout=5), "F10 shows")
        self.assertIsNone(self.client.proc.poll())


if __name__ == "__main__":
    unittest.main()
