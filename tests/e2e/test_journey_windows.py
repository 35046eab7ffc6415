"""The player's journey with the Windows build under Wine, as far as a
browser control without an HTML engine lets it go: start (online, the
manifest and its signature fetched, the version equal, so nothing is
offered), the splash, the login page asked for by the control and the
login windows loaded behind it, waiting hidden for a page that never
arrives here. Then the login command through the real control: the test
build of the client (bin/driven/Brekmoor.exe, the release build has no such
hook) sends its hidden login browser to "app://loadgame|<game address>|"
through the control's own Navigate2, the control reports that navigation
in BeforeNavigate2 as it reports a page's, and the client unloads the login
windows and opens the main window with the game's tab, whose control asks
the game server for the address; a second program's link topic command
(DDE) opens a second tab, F10 hides and shows the window, and the close
button's question, confirmed, ends the process. No page renders here, so what a page shows, and what a
page drives (a second login, links, new windows), is part of the Linux
journey.
Every step leaves a screenshot (StepShots)."""
import os
import shutil
import subprocess
import tempfile
import time
import unittest
import urllib.request
from pathlib import Path

from brekmoor_e2e import (MANIFEST, ROOT, SHOTS_VARIABLE, SPLASH, WIN32_CLIENT, Client, DevServer, StepShots,
                          screen_size, set_root_colour, still_screenshot, visible_windows, wait_for, window_geometry,
                          wine_argv, xdotool)
from updater_e2e import FILES, QUESTION, WineTempFolder

LOGIN_BACKGROUND = (1191, 700)
LOGIN_WINDOW = (1237, 696)
CAPTION = "^Brekmoor客户端$"
DRIVEN_CLIENT = WIN32_CLIENT.parent / "driven" / WIN32_CLIENT.name
GAME_PATH = "/game/?account=aldric"
EXIT_DIALOG = (242, 140)


@unittest.skipUnless(WIN32_CLIENT.exists(), "Windows build missing")
class WindowsJourney(WineTempFolder, unittest.TestCase):
    # The prefix's temporary folder, as the updater's cases find and clean it.

    @classmethod
    def setUpClass(cls):
        # One numbering for both cases' pictures, in the order they run.
        cls.shots = StepShots("e2e-journey", SHOTS_VARIABLE, sub="windows")

    def setUp(self):
        self.clean_temp()
        self.addCleanup(self.clean_temp)
        self.server = DevServer.on_build_ports()
        self.addCleanup(self.server.stop)
        self.tmp = Path(tempfile.mkdtemp(prefix="brek-journey-win-"))
        self.addCleanup(shutil.rmtree, self.tmp, True)
        set_root_colour("#35506b")
        self.addCleanup(set_root_colour, "#000000")

    def shot(self, step):
        self.shots.take(step, still_screenshot(self.tmp / "screen.png"))

    def asked(self, server, path):
        return [e for e in self.server.log() if e["server"] == server and e["path"] == path]

    def test_start_manifest_splash_and_the_login_windows_waiting_for_the_page(self):
        client = Client(wine_argv(WIN32_CLIENT))
        self.addCleanup(client.stop)

        # Start: online, the manifest with its signature, the same version.
        splash = wait_for(lambda: [w for w in visible_windows("^Brekmoor$") if window_geometry(w)[2:] == SPLASH],
                          timeout=40)
        self.assertTrue(splash, "the splash")
        self.assertEqual(len(self.asked("static", MANIFEST)), 1, "the manifest, once")
        self.assertEqual(len(self.asked("static", MANIFEST + ".minisig")), 1, "its signature, once")
        self.assertFalse([e for e in self.server.log() if e["path"].startswith(FILES)], "no release file")
        temp = self.temp_folder()
        with urllib.request.urlopen("http://127.0.0.1:%d%s" % (self.server.ports["static"], MANIFEST),
                                    timeout=10) as r:
            self.assertEqual((temp / "update.txt").read_bytes(), r.read(), "the manifest's copy")
        self.assertFalse((temp / "Update.exe").exists(), "no updater written")

        # The splash, centred (once it has been put in its place).
        sw, sh = screen_size()
        wait_for(lambda: window_geometry(splash[0])[:2] == ((sw - SPLASH[0]) // 2, (sh - SPLASH[1]) // 2), timeout=5)
        x, y, w, h = window_geometry(splash[0])
        self.assertEqual((x, y), ((sw - w) // 2, (sh - h) // 2))

        # The login: the icon file written, the login page asked for by the
        # control, the login windows loaded and hidden while no page arrives.
        self.assertTrue(wait_for(lambda: self.asked("game", "/micro/"), timeout=20), "the login page asked for")
        self.assertTrue(wait_for(lambda: (temp / "brek2.ico").exists(), timeout=10), "the window icon")
        self.assertEqual((temp / "brek2.ico").read_bytes(), (ROOT / "resources/brekmoor.ico").read_bytes())

        def login_background():
            found = xdotool("search", "--name", "^Brekmoor客户端$")
            return [int(w) for w in found.split() if window_geometry(int(w))[2:] == LOGIN_BACKGROUND]
        background = wait_for(login_background, timeout=20)
        self.assertTrue(background, "the login background window is loaded")
        # Not yet a wait on a mark: the control never loads the page here, so
        # nothing comes after that would prove the windows had their chance.
        time.sleep(2.0)
        self.assertEqual([w for w in visible_windows("^Brekmoor客户端$") if w in background], [],
                         "hidden until the page arrives")
        self.assertTrue(visible_windows("^Brekmoor$"), "the splash stays meanwhile")
        self.assertEqual(visible_windows(QUESTION), [], "no message")
        self.assertIsNone(client.proc.poll(), "the client waits")
        self.shot("splash-while-the-login-page-waits")

        client.stop()
        self.assertTrue(wait_for(lambda: not visible_windows("^Brekmoor"), timeout=15), "no window left")

    @unittest.skipUnless(DRIVEN_CLIENT.exists(), "the Windows test build of the client is missing")
    def test_the_login_command_through_the_real_control_opens_the_main_window_with_the_games_tab(self):
        hook = b"BREKMOOR_TEST_LOGIN_NAVIGATE"
        self.assertNotIn(hook, WIN32_CLIENT.read_bytes(), "the release build carries no test hook")
        self.assertIn(hook, DRIVEN_CLIENT.read_bytes())
        game = "http://127.0.0.1:%d" % self.server.ports["game"]
        env = dict(os.environ, BREKMOOR_TEST_LOGIN_NAVIGATE=f"app://loadgame|{game}{GAME_PATH}|")
        client = Client(wine_argv(DRIVEN_CLIENT), env=env)
        self.addCleanup(client.stop)

        # The login page is asked for by the login browser's control first.
        self.assertTrue(wait_for(lambda: self.asked("game", "/micro/"), timeout=40), "the login page asked for")

        def main_window():
            return [w for w in visible_windows(CAPTION) if window_geometry(w)[2:] not in (LOGIN_BACKGROUND,
                                                                                       LOGIN_WINDOW)]
        main = wait_for(main_window, timeout=30)
        self.assertTrue(main, "the main window is shown")
        # Maximised to the work area (the whole screen without a task bar here).
        self.assertTrue(wait_for(lambda: tuple(window_geometry(main[0])) == (0, 0, *screen_size()), timeout=10),
                        f"the main window at {window_geometry(main[0])}, the screen {screen_size()}")
        # The tab's control navigates to the game address: the game server is asked.
        self.assertTrue(wait_for(lambda: self.asked("game", GAME_PATH), timeout=20), "the game page asked for")
        # The login windows are gone, the splash with them.
        self.assertTrue(wait_for(lambda: not [w for w in visible_windows(CAPTION)
                                              if window_geometry(w)[2:] in (LOGIN_BACKGROUND, LOGIN_WINDOW)]
                                 and not visible_windows("^Brekmoor$"), timeout=10), "the login windows unloaded")
        self.assertEqual(visible_windows(QUESTION), [], "no message")
        self.assertIsNone(client.proc.poll(), "the client runs on")
        self.shot("main-window-with-the-games-tab")

        # A second program hands the main window another account's address
        # over the link topic (DDE): a second tab, whose control asks for it.
        second = "/game/?account=brenna"
        dde = subprocess.run(wine_argv(WIN32_CLIENT.parent / "dde_client.exe", "Brekmoor", "VornithDDE",
                                       game + second), stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
        self.assertEqual(dde.returncode, 0, "the command is accepted")
        self.assertTrue(wait_for(lambda: self.asked("game", second), timeout=20), "the second tab's page asked for")
        self.shot("a-second-tab-from-the-link-topic")

        # F10 hides the main window and brings it back.
        xdotool("key", "F10")
        self.assertTrue(wait_for(lambda: main[0] not in visible_windows(CAPTION), timeout=10), "F10 hides it")
        xdotool("key", "F10")
        self.assertTrue(wait_for(lambda: main[0] in visible_windows(CAPTION), timeout=10), "F10 shows it again")

        # The player leaves: the close button, the skinned question, its confirmation.
        x, y, w, _ = window_geometry(main[0])
        xdotool("mousemove", x + w - 28, y + 10)
        xdotool("click", 1)

        def dialog():
            out = xdotool("search", "--onlyvisible", "--name", "")
            return [int(d) for d in out.split() if window_geometry(int(d))[2:] == EXIT_DIALOG] if out else []
        boxes = wait_for(dialog, timeout=10)
        self.assertTrue(boxes, "the exit question")
        self.shot("the-exit-question")
        dx, dy, _, _ = window_geometry(boxes[0])
        xdotool("mousemove", dx + 56 + 32, dy + 88 + 12)
        xdotool("click", 1)
        self.assertEqual(client.wait(timeout=20), 0, "the process ends with its last window")
        self.assertEqual(visible_windows("^Brekmoor"), [], "no window left")


if __name__ == "__main__":
    unittest.main()
