"""Start-up as a player meets it: the splash, the offline message, and the
"/web" switch, on both builds."""
import os
import select
import subprocess
import tempfile
import time
import unittest
from pathlib import Path

from brekmoor_e2e import (LINUX_CLIENT, WIN32_CLIENT, Client, DevServer, pixel, recorder_script,
                          recording_browser_env, screen_size, screenshot, set_root_colour, visible_windows,
                          wait_for, window_geometry, wine_argv, wine_reg, xdotool)
from updater_e2e import MARK, marked_pids, new_mark

SPLASH = (356, 122)
GPU_LINE = "Browser: hardware acceleration "
PORTAL = "http://127.0.0.1:18733/"
BACKDROP = (0x20, 0xC0, 0x40)


def compile_gpu_state_program(folder):
    """The plain WebKitGTK program that prints the hardware acceleration
    WebKit gives a view on this display."""
    exe = folder / "webkit_gpu_state"
    flags = subprocess.run(["pkg-config", "--cflags", "--libs", "webkit2gtk-4.1"], check=True,
                           capture_output=True, text=True).stdout.split()
    subprocess.run(["cc", "-o", str(exe), str(Path(__file__).with_name("webkit_gpu_state.c")), *flags],
                   check=True)
    return exe


def client_line(client, prefix, timeout):
    """The first line of the running client's output that starts with
    prefix, or None when none came within timeout or the client ended. Reads
    the pipe itself: a buffered reader would keep lines select() no longer
    sees."""
    fd = client.proc.stdout.fileno()
    pending = b""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        while b"\n" in pending:
            line, pending = pending.split(b"\n", 1)
            if line.startswith(prefix.encode()):
                return line.decode(errors="replace")
        ready, _, _ = select.select([fd], [], [], max(0.0, min(0.5, end - time.monotonic())))
        if ready:
            chunk = os.read(fd, 65536)
            if not chunk:
                return None
            pending += chunk
    return None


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
        # Once the picture has arrived on the screen.
        def drawn():
            x, y, w, h = window_geometry(windows[0])
            return pixel(screenshot(self.tmp / "splash.png"), x + w // 2, y + h // 2) != BACKDROP
        wait_for(drawn, timeout=10)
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

    def test_the_browser_gets_the_hardware_acceleration_of_a_plain_webkit_program(self):
        # Games draw with the GPU wherever a plain WebKitGTK program on the
        # same display would; a GDK_GL or WEBKIT_* setting the player gives
        # decides for both, and the browser's processes see exactly what the
        # player gave.
        plain = compile_gpu_state_program(self.tmp)
        names = ("GDK_GL", "WEBKIT_DISABLE_COMPOSITING_MODE")
        for given in ({}, {"GDK_GL": "disable"}, {"WEBKIT_DISABLE_COMPOSITING_MODE": "1"}):
            with self.subTest(**given):
                mark = new_mark()
                env = {k: v for k, v in os.environ.items() if k not in names}
                env.update(TMPDIR=str(self.tmp), **{MARK: mark}, **given)
                expected = [line for line in subprocess.run([str(plain)], env=env, capture_output=True, text=True,
                                                            timeout=60).stdout.splitlines()
                            if line.startswith(GPU_LINE)]
                self.assertEqual(len(expected), 1, "the plain program says what it was given")
                client = self.start(env=env)
                self.assertEqual(client_line(client, GPU_LINE, timeout=30), expected[0])

                def web_processes():
                    return [p for p in marked_pids(mark) if Path(f"/proc/{p}/comm").read_text().strip()
                            == "WebKitWebProces"]
                # The login page never completes: its web process waits for it.
                web = wait_for(web_processes, timeout=20)
                self.assertTrue(web, "the login page's web process")
                told = {k: v for k, _, v in (e.decode(errors="replace").partition("=") for e in
                                             Path(f"/proc/{web[0]}/environ").read_bytes().split(b"\0"))
                        if k in names}
                self.assertEqual(told, given)
                client.stop()

    def test_offline_only_the_message_appears_and_closing_it_ends_the_process(self):
        # A network namespace with nothing but loopback: the system reports no network.
        client = Client(["unshare", "-n", str(LINUX_CLIENT)])
        self.addCleanup(client.stop)
        boxes = wait_for(lambda: visible_windows("^提示$"), timeout=20)
        self.assertEqual(len(boxes), 1)
        # Not yet a wait on a mark: the client shows nothing after the message
        # that would prove a splash or a login had its chance.
        time.sleep(0.5)
        self.assertEqual(visible_windows("^Brekmoor"), [], "no splash, no login")
        self.assertIsNone(client.proc.poll(), "waits for the player")
        # Active, so the key that follows goes to it.
        xdotool("windowactivate", "--sync", boxes[0])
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
