"""Start-up as a player meets it: the splash, the offline message, and the
"/web" switch, on both builds."""
import os
import tempfile
import time
import unittest
from pathlib import Path

from brekmoor_e2e import (LINUX_CLIENT, WIN32_CLIENT, Client, DevServer, pixel, recorder_script,
                          recording_browser_env, screen_size, screenshot, set_root_colour, visible_windows,
                          wait_for, window_geometry, wine_argv, wine_reg, xdotool)
from updater_e2e import MARK, marked_pids, new_mark

SPLASH = (356, 122)
PORTAL = "http://127.0.0.1:18733/"
BACKDROP = (0x20, 0xC0, 0x40)


class StartupCase(unittest.TestCase):
    client_argv = None  # set by the platform classes

    def setUp(self):
        # A login page that never completes keeps the splash on the screen.
        self.server = DevServer("--fault", "game:/micro/=slow:600000")
        self.addCleanup(self.server.stop)
        self.tmp = Path(tempfile.mkdtemp(prefix="brek-e2e-"))

    def start(self, *args, env=None):
        client = Client(self.client_argv(*args), env=env)
        self.addCleanup(client.stop)
        return client

    def assert_splash_centred_and_see_through(self):
        windows = wait_for(lambda: visible_windows("^Brekmoor$"), timeout=20)
        self.assertEqual(len(windows), 1, "one splash window")
        # Let the picture arrive on the screen.
        time.sleep(1.0)
        x, y, w, h = window_geometry(windows[0])
        sw, sh = screen_size()
        self.assertEqual((w, h), SPLASH)
        self.assertEqual((x, y), ((sw - w) // 2, (sh - h) // 2))
        shot = screenshot(self.tmp / "splash.png")
        self.assertEqual(pixel(shot, x, y), BACKDROP, "the transparent corner shows the desktop")
        self.assertNotEqual(pixel(shot, x + w // 2, y + h // 2), BACKDROP, "the picture itself is opaque")


@unittest.skipUnless(LINUX_CLIENT.exists(), "Linux build missing")
class LinuxStartup(StartupCase):
    @staticmethod
    def client_argv(*args):
        return [str(LINUX_CLIENT), *args]

    def test_splash_is_centred_and_its_transparent_pixels_show_the_desktop(self):
        set_root_colour("#20c040")
        self.start()
        self.assert_splash_centred_and_see_through()

    def test_gdk_probes_no_gl_driver_and_the_browser_gets_the_players_environment(self):
        # Nothing in the client draws with GDK's GL, so GDK is not to load
        # and probe the GL driver as it opens the display (a cost of every
        # start); a GDK_GL the player gave is kept, and the browser's
        # processes see exactly what the player gave.
        for given in (None, "legacy"):
            with self.subTest(GDK_GL=given):
                mark = new_mark()
                env = {k: v for k, v in os.environ.items() if k != "GDK_GL"}
                env.update(TMPDIR=str(self.tmp), **{MARK: mark}, **({"GDK_GL": given} if given else {}))
                client = self.start(env=env)
                self.assertTrue(wait_for(lambda: visible_windows("^Brekmoor$"), timeout=20), "the splash")

                def name(pid):
                    try:
                        return Path(f"/proc/{pid}/comm").read_text().strip()
                    except OSError:  # ended since it was listed
                        return None

                def web_processes():
                    return [p for p in marked_pids(mark) if name(p) == "WebKitWebProces"]
                # The login page never completes: its web process waits for it.
                web = wait_for(web_processes, timeout=20)
                self.assertTrue(web, "the login page's web process")
                told = [v for v in Path(f"/proc/{web[0]}/environ").read_bytes().split(b"\0")
                        if v.startswith(b"GDK_GL=")]
                self.assertEqual(told, [f"GDK_GL={given}".encode()] if given else [])
                probed = "/libGLX_" in Path(f"/proc/{client.proc.pid}/maps").read_text()
                self.assertEqual(probed, given is not None, "GDK loaded the GL driver's GLX")
                client.stop()

    def test_offline_only_the_message_appears_and_closing_it_ends_the_process(self):
        # A network namespace with nothing but loopback: the system reports no network.
        client = Client(["unshare", "-n", str(LINUX_CLIENT)])
        self.addCleanup(client.stop)
        boxes = wait_for(lambda: visible_windows("^提示$"), timeout=20)
        self.assertEqual(len(boxes), 1)
        time.sleep(0.5)
        self.assertEqual(visible_windows("^Brekmoor"), [], "no splash, no login")
        self.assertIsNone(client.proc.poll(), "waits for the player")
        xdotool("windowactivate", "--sync", boxes[0])
        time.sleep(0.2)
        xdotool("key", "Return")
        self.assertEqual(client.wait(timeout=10), 0)
        self.assertEqual(visible_windows("^Brekmoor"), [])

    def test_web_switch_opens_the_portal_in_the_system_browser_and_ends(self):
        record = self.tmp / "opened.txt"
        client = self.start("/web", env=recording_browser_env(self.tmp, record))
        seen_window = False
        end = time.monotonic() + 15
        while client.proc.poll() is None and time.monotonic() < end:
            seen_window = seen_window or bool(visible_windows("^Brekmoor"))
            time.sleep(0.02)
        self.assertEqual(client.wait(timeout=5), 0)
        self.assertFalse(seen_window, "no window with /web")
        wait_for(record.exists, timeout=5)
        self.assertEqual(record.read_text().split(), [PORTAL])

    def test_other_switches_start_normally(self):
        set_root_colour("#20c040")
        self.start("/WEB")
        self.assert_splash_centred_and_see_through()


@unittest.skipUnless(WIN32_CLIENT.exists(), "Windows build missing")
class WindowsStartup(StartupCase):
    @staticmethod
    def client_argv(*args):
        return wine_argv(WIN32_CLIENT, *args)

    def test_splash_is_centred_and_its_transparent_pixels_show_the_desktop(self):
        set_root_colour("#20c040")
        self.start()
        self.assert_splash_centred_and_see_through()

    def test_web_switch_hands_the_portal_to_the_shell_and_ends(self):
        record = self.tmp / "opened.txt"
        script = recorder_script(self.tmp, record)
        key = r"HKCU\Software\Wine\WineBrowser"
        wine_reg("add", key, "/v", "Browsers", "/d", str(script), "/f")
        self.addCleanup(wine_reg, "delete", key, "/v", "Browsers", "/f")
        client = self.start("/web")
        seen_window = False
        end = time.monotonic() + 30
        while client.proc.poll() is None and time.monotonic() < end:
            seen_window = seen_window or bool(visible_windows("^Brekmoor"))
            time.sleep(0.02)
        self.assertEqual(client.wait(timeout=5), 0)
        self.assertFalse(seen_window, "no window with /web")
        self.assertTrue(wait_for(record.exists, timeout=10), "the shell received the address")
        self.assertEqual(record.read_text().split(), [PORTAL])


del StartupCase  # only the platform classes run

if __name__ == "__main__":
    unittest.main()
