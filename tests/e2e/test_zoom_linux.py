"""Page zoom on Linux as a player meets it: Ctrl with "+"/"="/"-"/"0" and
the wheel zoom the current tab's page (read back from the page's own layout
width), the level returns for the same host after a restart, and a damaged
settings file is survived and written again whole."""
import re
import unittest

from brekmoor_e2e import LINUX_CLIENT, Client, recording_browser_env, wait_for, xdotool
from main_window_e2e import ACCOUNTS, LINK, MainWindowSession, gdbus_call, variant_string


@unittest.skipUnless(LINUX_CLIENT.exists(), "Linux build missing")
class PageZoomLinux(MainWindowSession):

    # ---- helpers ------------------------------------------------------------

    def settings(self):
        return self.tmp / "config/brekmoor/settings.ini"

    def host(self):
        return f"127.0.0.1:{self.server.ports['game']}"

    def widths(self):
        """The layout widths the zoom page reported, in order."""
        out = []
        for e in self.server.log():
            m = re.match(r"/game/zoom-report\?w=(\d+)&n=(\d+)$", e["path"]) if e["server"] == "game" else None
            if m:
                out.append(int(m.group(1)))
        return out

    def open_zoom_page(self):
        self.server.control("log/clear")
        rc, out, err = gdbus_call(LINK[0], LINK[1], LINK[2] + ".Execute",
                                  variant_string(f"{self.game}/game/zoom.html"))
        self.assertEqual((rc, out), (0, "(true,)"), err[:200])
        self.assertTrue(wait_for(self.widths, timeout=10), "the zoom page reports its width")
        # The page (and so the window) has the keyboard; the keys that follow
        # come after the click, in order.
        self.click_page((600, 400))

    def width_becomes(self, expected, timeout=5):
        # Rounding of the viewport may differ by a pixel.
        return wait_for(lambda: self.widths() and abs(self.widths()[-1] - expected) <= 2, timeout=timeout)

    def restart(self):
        self.client.stop()
        output = self.client.output()
        env = recording_browser_env(self.tmp, self.record, schemes=("http", "https", "file"))
        env["TMPDIR"] = str(self.tmp)
        env["XDG_CACHE_HOME"] = str(self.tmp / "cache")
        self.client = Client([str(LINUX_CLIENT)], env=env)
        self.addCleanup(self.client.stop)
        self.main = None
        self.main = self.log_in(ACCOUNTS[0])
        return output

    # ---- tests --------------------------------------------------------------

    def test_the_zoom_keys_and_wheel_zoom_the_page_and_the_level_returns_after_a_restart(self):
        self.open_zoom_page()
        plain = self.widths()[-1]
        steps = [(("key", "ctrl+equal"), 110), (("key", "ctrl+plus"), 125), (("key", "ctrl+minus"), 110),
                 (("key", "ctrl+0"), 100), (("key", "ctrl+KP_Add"), 110)]
        for action, level in steps:
            xdotool(*action)
            self.assertTrue(self.width_becomes(round(plain * 100 / level)),
                            f"{action} gives {level} %: {self.widths()[-3:]} from {plain}")
        # Two notches of the wheel towards the player, with Ctrl held.
        xdotool("keydown", "ctrl", "click", "5", "click", "5", "keyup", "ctrl")
        self.assertTrue(self.width_becomes(round(plain * 100 / 90)), self.widths()[-3:])
        self.assertTrue(wait_for(lambda: self.settings().exists(), timeout=5))
        self.assertIn(f"{self.host()}=90\n", self.settings().read_text())

        self.restart()
        self.open_zoom_page()
        self.assertLessEqual(abs(self.widths()[0] - round(plain * 100 / 90)), 2,
                             f"the first width after the restart: {self.widths()}")

    def test_a_damaged_settings_file_is_survived_and_written_again_whole(self):
        self.settings().parent.mkdir(parents=True, exist_ok=True)
        self.settings().write_bytes(b"\x00\xffgarbage\n[zoom]\n" + self.host().encode() + b"=9999\n")
        output = self.restart()
        self.assertNotIn("ZoomSettings", output, "the first run had no file to complain of")
        self.open_zoom_page()
        plain = self.widths()[-1]
        # The level of the damaged file is not used; the keys work as before.
        xdotool("key", "ctrl+equal")
        self.assertTrue(self.width_becomes(round(plain * 100 / 110)), self.widths()[-3:])
        self.assertTrue(wait_for(lambda: f"{self.host()}=110\n" in self.settings().read_text(), timeout=5))
        text = self.settings().read_text()
        self.assertTrue(text.startswith("# "), text)
        self.assertNotIn("garbage", text)
        self.assertEqual(sorted(p.name for p in self.settings().parent.iterdir()), ["settings.ini"],
                         "no temporary file is left beside it")
        self.client.stop()
        lines = [l for l in self.client.output().splitlines() if "ZoomSettings" in l]
        self.assertEqual(len(lines), 1, lines)
        self.assertIn("damaged", lines[0])


if __name__ == "__main__":
    unittest.main()
