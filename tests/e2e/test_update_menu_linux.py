"""The main window's menu command "更新" end to end on the Linux build: the
player logs in, opens the program menu and picks the command. Equal versions
report "当前版本已是最新，无需更新！"; differing versions ask, and Yes starts
the updater and closes the main window without the exit dialog; a
forged manifest shows nothing. The client runs from a folder of the test's
own, so the updater it starts never touches the build."""
import os
import shutil
import tempfile
import time
import unittest
from pathlib import Path

from brekmoor_e2e import LINUX_CLIENT, DevServer, press_in, visible_windows, wait_for
from main_window_e2e import ACCOUNTS, MANIFEST, QUESTION, MainWindowDriver
from updater_e2e import MARK, LoggedProcess, kill_marked, new_mark


@unittest.skipUnless(LINUX_CLIENT.exists(), "Linux build missing")
class LinuxMenuUpdate(MainWindowDriver, unittest.TestCase):

    def start(self, *server_args, answer_startup=None):
        self.server = DevServer.on_build_ports(*server_args)
        self.addCleanup(self.server.stop)
        self.tmp = Path(tempfile.mkdtemp(prefix="brek-menu-update-"))
        self.addCleanup(shutil.rmtree, self.tmp, True)
        self.install = self.tmp / "install"
        self.install.mkdir()
        for name in ("brekmoor", "brekmoor-webkit.so"):  # the client opens WebKit from its module
            shutil.copy2(LINUX_CLIENT.parent / name, self.install / name)
        self.log = self.tmp / "client.log"
        mark = new_mark()
        self.addCleanup(kill_marked, mark)
        env = dict(os.environ, TMPDIR=str(self.tmp), GTK_USE_PORTAL="0", **{MARK: mark})
        self.client = LoggedProcess([str(self.install / "brekmoor")], self.log, env)
        self.addCleanup(self.client.stop)
        if answer_startup:
            box = wait_for(lambda: visible_windows(QUESTION), timeout=30)
            self.assertTrue(box, "the start-up check asks first")
            self.answer(box[0], answer_startup)
        self.main = self.log_in(ACCOUNTS[0])

    def answer(self, box, key):
        press_in(box, key)

    def test_equal_versions_report_that_the_client_is_up_to_date(self):
        self.start()
        self.assertEqual(visible_windows(QUESTION), [])
        self.pick_update()
        box = wait_for(lambda: visible_windows(QUESTION), timeout=15)
        self.assertTrue(box, "the up-to-date message")
        self.answer(box[0], "Return")
        self.assertTrue(wait_for(lambda: not visible_windows(QUESTION), timeout=5))
        self.assertIsNotNone(self.main_window(), "the main window stays")
        self.assertFalse((self.tmp / "brekmoor-update").exists(), "no updater written")

    def test_yes_starts_the_updater_and_closes_the_main_window_without_asking(self):
        self.start("--manifest-version", "9.9.9", answer_startup="alt+n")
        self.pick_update()
        box = wait_for(lambda: visible_windows(QUESTION), timeout=15)
        self.assertTrue(box, "the update question")
        self.answer(box[0], "alt+y")
        expected = 'Updater: started with "%s|%s/brekmoor"' % (self.install, self.install)
        self.assertTrue(wait_for(lambda: expected in self.client.text(), timeout=15), "the updater was started")
        # The login windows were hidden at the login: no window of the client is left.
        self.assertTrue(wait_for(lambda: not visible_windows("^Brekmoor客户端$"), timeout=10),
                        "the main window closes")
        self.assertIsNone(self.dialog(timeout=1), "no exit confirmation")

    def test_a_forged_manifest_shows_nothing_from_the_menu(self):
        self.start("--manifest-version", "9.9.9", "--fault", MANIFEST + "=forged")
        self.pick_update()
        # Not yet a wait on a mark: the client shows nothing after refusing the
        # manifest that proves a question had its chance.
        time.sleep(3)
        self.assertEqual(visible_windows(QUESTION), [], "neither the question nor the up-to-date message")
        self.assertIsNotNone(self.main_window(), "the main window stays")


if __name__ == "__main__":
    unittest.main()
