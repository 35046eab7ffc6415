"""The tab keys on Linux: with three game tabs open, Ctrl+Tab, Ctrl+Shift+Tab,
Ctrl+Page Down, Ctrl+Page Up and Ctrl+1 ... Ctrl+9 select as a press on the
tab does; the page that comes to the front has the keyboard focus, so the
next key typed reaches it."""
import os
import tempfile
import unittest
import urllib.parse
from pathlib import Path

from brekmoor_e2e import LINUX_CLIENT, Client, DevServer, wait_for, xdotool
from main_window_e2e import ACCOUNTS, LINK, MainWindowDriver, gdbus_call, variant_string

MODIFIERS = ("Control", "Shift")


@unittest.skipUnless(LINUX_CLIENT.exists(), "Linux build missing")
class TabKeys(MainWindowDriver, unittest.TestCase):
    """Every game page is the animation page, which reports the keys typed in it."""

    def setUp(self):
        self.tmp = Path(tempfile.mkdtemp(prefix="brek-tabkeys-e2e-"))
        self.server = DevServer.on_build_ports("--fault", "game:/game/=serve:/anim/?tag=first")
        self.game = f"http://127.0.0.1:{self.server.ports['game']}"
        self.addCleanup(self.server.stop)
        env = {"TMPDIR": str(self.tmp), "XDG_CACHE_HOME": str(self.tmp / "cache"),
               "XDG_CONFIG_HOME": str(self.tmp / "config"), "XDG_DATA_HOME": str(self.tmp / "data")}
        self.client = Client([str(LINUX_CLIENT)], env=dict(os.environ, **env))
        self.addCleanup(self.client.stop)
        self.main = self.log_in(ACCOUNTS[0])

    def reports(self, tag):
        found = []
        for entry in self.server.log():
            parts = urllib.parse.urlsplit(entry["path"])
            if entry["server"] != "game" or parts.path != "/anim/report":
                continue
            fields = {k: v[-1] for k, v in urllib.parse.parse_qs(parts.query).items()}
            if fields.get("tag") == tag:
                found.append(fields)
        return found

    def keys_heard(self, tag):
        # The modifiers' own presses reach the page; the keys they go with do not.
        return [r.get("key") for r in self.reports(tag) if r.get("why") == "key" and r.get("key") not in MODIFIERS]

    def open_tab(self, tag):
        rc, out, err = gdbus_call(LINK[0], LINK[1], LINK[2] + ".Execute",
                                  variant_string(f"{self.game}/anim/?tag={tag}"))
        self.assertEqual((rc, out), (0, "(true,)"), err)

    def test_the_tab_keys_select_as_a_press_does_and_the_page_in_front_gets_the_keys(self):
        self.open_tab("second")
        self.open_tab("third")
        self.assertTrue(wait_for(lambda: any(r["state"] == "visible" for r in self.reports("third")), timeout=15),
                        "the third tab's page runs in front")
        # The third tab is selected and its page has the focus.
        xdotool("key", "a")
        self.assertTrue(wait_for(lambda: "a" in self.keys_heard("third"), timeout=15),
                        f"the new tab hears the keys: {self.keys_heard('third')}")
        steps = [("ctrl+Tab", "first", "b"),        # wraps round from the last tab
                 ("ctrl+Next", "second", "c"),      # Ctrl+Page Down
                 ("ctrl+shift+Tab", "first", "d"),
                 ("ctrl+Prior", "third", "e"),      # Ctrl+Page Up, wrapping round
                 ("ctrl+1", "first", "f"),
                 ("ctrl+9", "third", "g"),          # the last tab
                 ("ctrl+2", "second", "h")]
        for chord, tag, letter in steps:
            xdotool("key", chord, letter)
            self.assertTrue(wait_for(lambda: letter in self.keys_heard(tag), timeout=10),
                            f"after {chord} the {tag} page has the focus: "
                            f"{ {t: self.keys_heard(t) for t in ('first', 'second', 'third')} }")
        # No page saw the tab keys themselves: each heard only its letters.
        self.assertEqual(sorted(self.keys_heard("first")), ["b", "d", "f"])
        self.assertEqual(sorted(self.keys_heard("second")), ["c", "h"])
        self.assertEqual(sorted(self.keys_heard("third")), ["a", "e", "g"])


if __name__ == "__main__":
    unittest.main()
