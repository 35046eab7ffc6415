"""The link topic on Linux at its limits, as another program meets it over
the session bus: an address longer than the client takes is refused unread,
and an address sent while the player has hidden the window shows it again."""
import unittest

from brekmoor_e2e import LINUX_CLIENT, wait_for, xdotool
from main_window_e2e import LINK, MainWindowSession, gdbus_call, main_windows_shown, variant_string

LIMIT = 8 * 1024  # bytes of an address the link topic takes


@unittest.skipUnless(LINUX_CLIENT.exists(), "Linux build missing")
class LinkTopicLimitsLinux(MainWindowSession):
    def execute(self, text):
        rc, out, err = gdbus_call(LINK[0], LINK[1], LINK[2] + ".Execute", variant_string(text))
        self.assertEqual(rc, 0, err[:200])
        return out == "(true,)"

    def shown(self):
        return self.main in main_windows_shown()

    def requests(self, marker):
        return [e for e in self.server.log() if e["server"] == "game" and marker in e["path"]]

    def address(self, marker, size):
        head = f"{self.game}/game/?account=long&{marker}="
        return head + "a" * (size - len(head))

    def test_an_address_longer_than_the_limit_is_refused_and_one_at_the_limit_is_taken(self):
        refused = self.address("refused", 64 * 1024)
        self.assertFalse(self.execute(refused))
        self.assertFalse(self.execute(self.address("refused", LIMIT + 1)))
        taken = self.address("taken", LIMIT)
        self.assertTrue(self.execute(taken))
        # The address at the limit loads; the longer ones sent before it did not.
        self.assertTrue(wait_for(lambda: self.requests("taken="), timeout=10), "the address at the limit loads")
        self.assertEqual(self.requests("refused="), [])
        self.assertIsNone(self.client.proc.poll())

    def test_an_address_sent_while_the_window_is_hidden_shows_it_with_its_tab(self):
        # A new tab, then the tab the address already has (nothing loads again).
        for marker, loads in (("hidden", 1), ("HIDDEN", 1)):
            xdotool("key", "F10")
            self.assertTrue(wait_for(lambda: not self.shown(), timeout=5), "F10 hides")
            self.assertTrue(self.execute(f"{self.game}/game/?account={marker}"))
            self.assertTrue(wait_for(self.shown, timeout=5), "hidden by F10, the window is shown again")
            self.assertTrue(wait_for(lambda: len(self.requests("account=hidden")) == loads, timeout=10),
                            "its tab loads once")
        # Shown by the link topic, F10 hides it again: one visibility for all.
        xdotool("key", "F10")
        self.assertTrue(wait_for(lambda: not self.shown(), timeout=5))
        self.assertEqual(len(self.requests("account=hidden")), 1)

if __name__ == "__main__":
    unittest.main()
