"""Around the game on Linux, as a player and other programs meet it: F10
and the notification icon (driven over the session bus as a tray host
would) hide and show the main window together with the menu command; the
icon's menu works while the window is hidden; F5 reloads the page; clearing
the cache keeps the login cookie and fetches cached files again; the link
topic opens game addresses and refuses anything else; unloading gives the
bus name up."""
import re
import time
import unittest
import uuid

from brekmoor_e2e import LINUX_CLIENT, wait_for, window_geometry, xdotool
from main_window_e2e import LINK, MainWindowSession, gdbus_call, main_windows_shown, variant_string

def has_owner(name):
    _, out, _ = gdbus_call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                           "org.freedesktop.DBus.NameHasOwner", variant_string(name))
    return out == "(true,)"


@unittest.skipUnless(LINUX_CLIENT.exists(), "Linux build missing")
class AroundTheGameLinux(MainWindowSession):
    def setUp(self):
        super().setUp()
        self.addCleanup(self.dismiss_message_box)

    # ---- helpers ------------------------------------------------------------

    def shown(self):
        return self.main in main_windows_shown()

    def item(self):
        """The bus name of the client's notification icon."""
        def find():
            _, out, _ = gdbus_call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                   "org.freedesktop.DBus.ListNames")
            names = re.findall(r"org\.kde\.StatusNotifierItem-%d-\d+" % self.client.proc.pid, out)
            return names[0] if names else None
        name = wait_for(find, timeout=5)
        self.assertIsNotNone(name, "the icon is on the session bus")
        return name

    def icon(self, method, x=0, y=0):
        rc, out, err = gdbus_call(self.item(), "/StatusNotifierItem", "org.kde.StatusNotifierItem." + method,
                                  str(x), str(y))
        self.assertEqual(rc, 0, err)

    def icon_menu(self, downs):
        """Opens the icon's menu and chooses the item `downs` steps down."""
        def client_windows():
            return set(xdotool("search", "--onlyvisible", "--pid", self.client.proc.pid).split())
        before = client_windows()
        self.icon("ContextMenu", 200, 200)
        # The keys go to the menu once it is up (it takes the keyboard).
        self.assertTrue(wait_for(lambda: client_windows() - before, timeout=5), "the menu opens")
        xdotool("key", *(["Down"] * downs), "Return")

    def execute(self, text):
        rc, out, err = gdbus_call(LINK[0], LINK[1], LINK[2] + ".Execute", variant_string(text))
        self.assertEqual(rc, 0, err[:200])
        return out == "(true,)"

    def requests(self, prefix):
        return [e for e in self.server.log() if e["server"] == "game" and e["path"].startswith(prefix)]

    def message_box(self, timeout=5):
        found = wait_for(lambda: xdotool("search", "--onlyvisible", "--name", "^缓存清理$"), timeout=timeout)
        return int(found.split()[0]) if found else None

    def dismiss_message_box(self):
        box = self.message_box(timeout=0)
        if box:
            xdotool("windowactivate", "--sync", box)
            xdotool("key", "Return")

    def game_requests(self):
        return len(self.requests("/game/?account="))

    # ---- tests --------------------------------------------------------------

    def test_f10_the_icon_and_the_menu_toggle_the_same_visibility(self):
        self.assertTrue(self.shown())
        xdotool("key", "F10")
        self.assertTrue(wait_for(lambda: not self.shown(), timeout=5), "F10 hides")
        self.icon("Activate")
        self.assertTrue(wait_for(self.shown, timeout=5), "the icon's Activate shows")
        self.icon_menu(2)  # 隐藏/恢复(F10)
        self.assertTrue(wait_for(lambda: not self.shown(), timeout=5), "the menu command hides")
        xdotool("key", "F10")
        self.assertTrue(wait_for(self.shown, timeout=5), "F10 shows")
        # Presses in quick succession while the window goes and comes.
        xdotool("key", "--delay", "30", "F10", "F10", "F10", "F10", "F10")
        self.assertTrue(wait_for(lambda: not self.shown(), timeout=5))
        # One press more: once it has shown the window, the five before it
        # have all been handled, and they left it hidden.
        xdotool("key", "F10")
        self.assertTrue(wait_for(self.shown, timeout=5), "an odd number of presses leaves it hidden")
        xdotool("key", "F10")
        self.assertTrue(wait_for(lambda: not self.shown(), timeout=5))
        self.assertFalse(self.shown(), "an odd number of presses leaves it hidden")
        self.icon("Activate")
        self.assertTrue(wait_for(self.shown, timeout=5))
        self.assertIsNone(self.client.proc.poll())

    def test_the_icons_menu_runs_its_commands_while_the_window_is_hidden(self):
        before = self.game_requests()
        xdotool("key", "F10")
        self.assertTrue(wait_for(lambda: not self.shown(), timeout=5))
        self.icon_menu(1)  # 刷新(F5)
        self.assertTrue(wait_for(lambda: self.game_requests() > before, timeout=5),
                        "the refresh command reloads the page while hidden")
        self.assertFalse(self.shown())

    def test_f5_reloads_the_current_page(self):
        before = self.game_requests()
        self.click_page((600, 500))  # the page has the focus; the key follows the click
        xdotool("key", "F5")
        self.assertTrue(wait_for(lambda: self.game_requests() == before + 1, timeout=5),
                        "the devserver sees a second request")

    def test_clearing_the_cache_keeps_the_login_cookie_and_fetches_cached_files_again(self):
        run = uuid.uuid4().hex[:8]
        page = f"{self.game}/game/cached.html?v={run}"
        script = f"/game/cached.js?v={run}"
        self.assertTrue(self.execute(page + "&n=1"))
        self.assertTrue(wait_for(lambda: len(self.requests(script)) == 1, timeout=10))
        self.assertTrue(self.execute(page + "&n=2"))
        self.assertTrue(wait_for(lambda: self.requests(f"/game/cached.html?v={run}&n=2"), timeout=10))
        # Not yet a wait on a mark: no request was found that must follow the
        # second page's script if it came from the network.
        time.sleep(1.0)
        self.assertEqual(len(self.requests(script)), 1, "the second page takes the script from the cache")
        login = re.search(r"brek_login=\d+", self.requests(f"/game/cached.html?v={run}&n=2")[0]["cookie"] or "")
        self.assertIsNotNone(login, "the page keeps a login cookie")

        self.icon_menu(3)  # 清除缓存
        self.assertIsNotNone(self.message_box(), "the notice shows")
        self.dismiss_message_box()
        self.assertTrue(wait_for(lambda: self.message_box(timeout=0) is None, timeout=5))

        self.assertTrue(self.execute(page + "&n=3"))
        self.assertTrue(wait_for(lambda: len(self.requests(script)) == 2, timeout=10),
                        "after clearing the script is fetched again")
        after = self.requests(f"/game/cached.html?v={run}&n=3")[0]["cookie"] or ""
        self.assertIn(login.group(0), after, "the login cookie stays")

    def test_a_link_command_opens_or_selects_its_tab_and_unminimises_the_window(self):
        xdotool("windowminimize", "--sync", self.main)
        self.assertTrue(wait_for(lambda: not self.shown(), timeout=5))
        other = f"{self.game}/game/?account=linked"
        self.assertTrue(self.execute(other))
        self.assertTrue(wait_for(self.shown, timeout=5), "the window returns from the taskbar")
        self.assertTrue(wait_for(lambda: len(self.requests("/game/?account=linked")) == 1, timeout=10))
        # The same address (in other letter case) selects the tab: nothing is loaded again.
        self.assertTrue(self.execute(other.upper().replace("HTTP://", "http://")))
        # The client takes the commands in order: once the next one's page is
        # asked for, a load of the one before would have been too.
        self.assertTrue(self.execute(f"{self.game}/game/?account=after"))
        self.assertTrue(wait_for(lambda: self.requests("/game/?account=after"), timeout=10))
        self.assertEqual(len(self.requests("/game/?account=linked")), 1)
        self.assertEqual(window_geometry(self.main), (0, 0) + self.screen)

    def test_link_commands_that_are_not_web_addresses_are_refused(self):
        before = len(self.server.log())
        for text in ("file:///etc/passwd", "javascript:alert(1)", "/usr/bin/xterm", "C:\\Windows\\notepad.exe",
                     "garbage \x01 text", "http://", "x" * (100 * 1024)):
            self.assertFalse(self.execute(text), text[:40])
        # Not yet a wait on a mark: a later command's load would add to the
        # log this test reads whole.
        time.sleep(0.5)
        self.assertEqual(len(self.server.log()), before, "nothing was loaded")
        self.assertEqual(self.opened(), [], "nothing went to the system browser")
        self.assertIsNone(self.client.proc.poll())

    def test_after_unloading_the_bus_name_is_gone(self):
        self.assertTrue(has_owner(LINK[0]))
        item = self.item()
        self.icon_menu(6)  # 退出 (the separator is skipped)
        dialog = self.dialog()
        self.assertIsNotNone(dialog)
        dx, dy, _, _ = window_geometry(dialog)
        self.click_at(dx + 56 + 32, dy + 88 + 12)  # confirm
        self.assertEqual(self.client.wait(timeout=10), 0)
        self.assertFalse(has_owner(LINK[0]))
        self.assertFalse(has_owner(item))


@unittest.skipUnless(LINUX_CLIENT.exists(), "Linux build missing")
class WithoutASessionBus(MainWindowSession):
    client_env = {"DBUS_SESSION_BUS_ADDRESS": "unix:path=/nonexistent/brekmoor-bus"}

    def test_f10_and_the_menu_still_work_and_the_missing_bus_is_said_once(self):
        xdotool("key", "F10")
        self.assertTrue(wait_for(lambda: self.main not in main_windows_shown(), timeout=5), "F10 hides")
        xdotool("key", "F10")
        self.assertTrue(wait_for(lambda: self.main in main_windows_shown(), timeout=5), "F10 shows")
        self.assertFalse(has_owner(LINK[0]), "nobody serves the topic")
        self.client.stop()
        out = self.client.output()
        self.assertEqual(out.count("session bus: "), 1, out[-2000:])
        self.assertIn("no session bus; using the XEmbed tray", out)
        self.assertIn("no session bus; VornithDDE is not served", out)


if __name__ == "__main__":
    unittest.main()
