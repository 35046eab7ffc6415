"""The tab keys on Linux: with three game tabs open, Ctrl+Tab, Ctrl+Shift+Tab,
Ctrl+Page Down, Ctrl+Page Up and Ctrl+1 ... Ctrl+9 select as a press on the
tab does; the page that comes to the front has the keyboard focus, so the
next key typed reaches it."""
import unittest

from brekmoor_e2e import LINUX_CLIENT, wait_for, xdotool
from main_window_e2e import AnimationTabs

MODIFIERS = ("Control", "Shift")


@unittest.skipUnless(LINUX_CLIENT.exists(), "Linux build missing")
class TabKeys(AnimationTabs, unittest.TestCase):

    def setUp(self):
        self.start_animation_tabs("brek-tabkeys-e2e-")

    def keys_heard(self, tag):
        # The modifiers' own presses reach the page; the keys they go with do not.
        return [r.get("key") for r in self.animation_reports(tag)
                if r.get("why") == "key" and r.get("key") not in MODIFIERS]

    def times_shown(self, tag):
        return sum(1 for r in self.animation_reports(tag) if r.get("why") == "visibility" and r.get("state") == "visible")

    def test_the_tab_keys_select_as_a_press_does_and_the_page_in_front_gets_the_keys(self):
        self.open_animation_tab("second")
        self.open_animation_tab("third")
        third_runs = lambda: any(r["state"] == "visible" for r in self.animation_reports("third"))
        self.assertTrue(wait_for(third_runs, timeout=15), "the third tab's page runs in front")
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
            shown = self.times_shown(tag)
            xdotool("key", chord)
            # The letter once the page says it is in front again: a key typed
            # within the same milliseconds as the chord may reach the page
            # before its view is shown, and that is not what this proves.
            self.assertTrue(wait_for(lambda: self.times_shown(tag) > shown, timeout=10),
                            f"after {chord} the {tag} page comes to the front")
            xdotool("key", letter)
            self.assertTrue(wait_for(lambda: letter in self.keys_heard(tag), timeout=10),
                            f"after {chord} the {tag} page has the focus: "
                            f"{ {t: self.keys_heard(t) for t in ('first', 'second', 'third')} }")
        # No page saw the tab keys themselves, and each letter was heard once,
        # by its own page.
        self.assertEqual(sorted(self.keys_heard("first")), ["b", "d", "f"])
        self.assertEqual(sorted(self.keys_heard("second")), ["c", "h"])
        self.assertEqual(sorted(self.keys_heard("third")), ["a", "e", "g"])


if __name__ == "__main__":
    unittest.main()
