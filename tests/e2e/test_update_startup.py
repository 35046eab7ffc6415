"""The start-up update check end to end, on both builds: the real client,
installed in a folder of the test's own, against the devserver. The updater
it hands over to logs the command line it was started with; what the
updater then does is tested in test_updater_*.py."""
import os
import re
import shutil
import stat
import tempfile
import time
import unittest
import urllib.parse
import urllib.request
from pathlib import Path

from brekmoor_e2e import (LINUX_CLIENT, WIN32_CLIENT, DevServer, press_in, visible_windows,
                          wait_for, wine_argv)
from updater_e2e import MARK, LoggedProcess, WineTempFolder, kill_marked, new_mark

QUESTION = "^提示$"
# The splash ("Brekmoor") or, once the login page is in, the login windows.
CLIENT_WINDOW = "^Brekmoor(客户端)?$"
MANIFEST = "/gamehome/brek2/update.txt"


def build_hosts(build):
    """The ports the build's client talks to (compile-time settings)."""
    cache = (build / "CMakeCache.txt").read_text(errors="replace")
    ports = {}
    for role in ("STATIC", "GAME", "PORTAL"):
        m = re.search(r"^BREKMOOR_%s_HOST:\w+=127\.0\.0\.1:(\d+)$" % role, cache, re.M)
        ports[role.lower()] = int(m.group(1)) if m else {"STATIC": 18731, "GAME": 18732, "PORTAL": 18733}[role]
    return ports


class UpdateCase:
    """Shared cases; the platform classes say how to start the client, where
    its temporary folder is and what command line the updater should get."""

    build = None

    def setUp(self):
        self.tmp = Path(tempfile.mkdtemp(prefix="brek-e2e-update-"))
        self.addCleanup(shutil.rmtree, self.tmp, True)
        self.install = self.tmp / "install"
        self.install.mkdir()
        for name in self.client_files:
            shutil.copy2(self.client_file.parent / name, self.install / name)
        self.log = self.tmp / "client.log"
        self.mark = new_mark()
        self.addCleanup(kill_marked, self.mark)
        self.ports = build_hosts(self.build)
        self.clean_temp()
        self.addCleanup(self.clean_temp)

    def serve(self, *extra):
        p = self.ports
        server = DevServer("--static-port", str(p["static"]), "--game-port", str(p["game"]),
                           "--portal-port", str(p["portal"]), *extra)
        self.addCleanup(server.stop)
        return server

    def start(self):
        env = dict(self.client_env(), **{MARK: self.mark})
        client = LoggedProcess(self.client_argv(), self.log, env)
        self.addCleanup(client.stop)
        return client

    def updater_started(self):
        return (self.temp_folder() / self.updater_name).exists()

    def logged(self):
        return self.log.read_text(errors="replace") if self.log.exists() else ""

    def answer(self, box, key):
        press_in(box, key)

    def question_or_window(self):
        """Waits for the update question or, without one, the client's windows."""
        found = wait_for(lambda: visible_windows(QUESTION) or visible_windows(CLIENT_WINDOW), timeout=40)
        questions = visible_windows(QUESTION)
        return questions[0] if questions else None, found

    def assert_goes_on_without_asking(self, server=None):
        box, found = self.question_or_window()
        self.assertIsNone(box, "no update question")
        self.assertTrue(found, "the client goes on to its windows")
        self.assertFalse(self.updater_started(), "no updater started")

    def clean_temp(self):
        for name in ("update.txt", "update.txt.minisig", self.updater_name):
            try:
                (self.temp_folder() / name).unlink()
            except FileNotFoundError:
                pass

    # The cases ---------------------------------------------------------------

    def test_equal_versions_ask_nothing_and_the_manifest_and_signature_stay_in_temp(self):
        server = self.serve()
        self.start()
        self.assert_goes_on_without_asking()
        requests = server.log()
        self.assertEqual([r["path"] for r in requests[:2]], [MANIFEST, MANIFEST + ".minisig"])
        self.assertEqual(requests[0]["connection"], requests[1]["connection"],
                         "the manifest and its signature came over one connection")
        self.assertTrue((self.temp_folder() / "update.txt").exists())
        self.assertTrue((self.temp_folder() / "update.txt.minisig").exists())

    def test_differing_versions_ask_and_no_goes_on(self):
        self.serve("--manifest-version", "0.9.0")
        self.start()
        box, _ = self.question_or_window()
        self.assertIsNotNone(box, "the update question")
        self.answer(box, self.no_key)
        self.assertTrue(wait_for(lambda: visible_windows(CLIENT_WINDOW), timeout=30), "the client goes on")
        self.assertFalse(self.updater_started())

    def test_yes_writes_the_updater_starts_it_with_the_install_folder_and_path_and_ends(self):
        self.serve("--manifest-version", "9.9.9")
        client = self.start()
        box, _ = self.question_or_window()
        self.assertIsNotNone(box, "the update question")
        self.answer(box, self.yes_key)
        self.assertEqual(client.wait(timeout=30), 0)
        self.assertEqual(visible_windows(CLIENT_WINDOW), [], "no window after an accepted update")
        expected = 'Updater: started with "%s"' % self.expected_command_line()
        self.assertTrue(wait_for(lambda: expected in self.logged(), timeout=20),
                        "the updater was started with the install folder and the client's path:\n"
                        + self.logged()[-2000:])
        updater = self.temp_folder() / self.updater_name
        self.assertTrue(updater.exists())
        self.assertTrue((self.temp_folder() / "update.txt").exists(), "the manifest stays for the updater")
        self.check_updater_file(updater)

    def test_no_manifest_asks_nothing(self):
        self.serve("--fault", MANIFEST + "=status:404")
        self.start()
        self.assert_goes_on_without_asking()
        self.assertFalse((self.temp_folder() / "update.txt").exists())

    def test_manifest_without_version_line_asks_nothing(self):
        template = self.tmp / "update.txt"
        template.write_bytes(b"readme|{static}/gamehome/brek2/files/readme.txt|{sha256:readme.txt}\r\n")
        self.serve("--manifest", str(template))
        self.start()
        self.assert_goes_on_without_asking()

    def test_forged_manifest_is_read_as_none(self):
        self.serve("--manifest-version", "9.9.9", "--fault", MANIFEST + "=forged")
        self.start()
        self.assert_goes_on_without_asking()

    def test_manifest_without_signature_is_read_as_none(self):
        self.serve("--manifest-version", "9.9.9", "--fault", MANIFEST + "=nosig")
        self.start()
        self.assert_goes_on_without_asking()

    def leave_an_earlier_runs_manifest(self):
        """A genuine manifest naming 9.9.9 with its signature in the
        temporary folder, as an earlier check left them; the server that
        served them."""
        server = self.serve("--manifest-version", "9.9.9")
        base = "http://127.0.0.1:%d" % self.ports["static"]
        for name in ("update.txt", "update.txt.minisig"):
            with urllib.request.urlopen(base + "/gamehome/brek2/" + name, timeout=5) as r:
                (self.temp_folder() / name).write_bytes(r.read())
        return server

    def assert_no_manifest_left(self):
        # The client's windows came after its check: the check had its chance.
        left = [p.name for p in self.temp_folder().iterdir() if p.name.startswith("update.txt")]
        self.assertEqual(left, [], "nothing of the manifest stays in the temporary folder")

    def test_server_down_an_earlier_runs_manifest_offers_nothing(self):
        self.leave_an_earlier_runs_manifest().stop()
        self.start()
        self.assert_goes_on_without_asking()
        self.assert_no_manifest_left()

    def test_a_404_with_an_earlier_runs_manifest_offers_nothing(self):
        server = self.leave_an_earlier_runs_manifest()
        server.control("fault?" + urllib.parse.urlencode({"path": MANIFEST, "kind": "status:404"}))
        self.start()
        self.assert_goes_on_without_asking()
        self.assert_no_manifest_left()

    def test_a_trickled_manifest_ends_by_its_deadline(self):
        # A byte a second: about four minutes for the whole manifest, never
        # silent long enough for the connection's own limit.
        self.serve("--manifest-version", "9.9.9", "--fault", MANIFEST + "=trickle:1000")
        started = time.monotonic()
        self.start()
        self.assert_goes_on_without_asking()
        self.assertLess(time.monotonic() - started, 30, "the check ended by its deadline")
        self.assert_no_manifest_left()
        self.assertTrue(wait_for(lambda: "deadline" in self.logged(), timeout=10), self.logged()[-2000:])

    def test_an_oversized_manifest_is_not_written(self):
        self.serve("--fault", "static:" + MANIFEST + "=serve:/big/3000000")
        self.start()
        self.assert_goes_on_without_asking()
        self.assert_no_manifest_left()
        self.assertIn("more than the 1048576", self.logged())


@unittest.skipUnless(LINUX_CLIENT.exists(), "Linux build missing")
class LinuxUpdate(UpdateCase, unittest.TestCase):
    build = LINUX_CLIENT.parents[1]
    updater_name = "brekmoor-update"
    yes_key = "alt+y"
    no_key = "alt+n"

    def temp_folder(self):
        folder = self.tmp / "temp"
        folder.mkdir(exist_ok=True)
        return folder

    client_file = LINUX_CLIENT
    client_files = ["brekmoor", "brekmoor-webkit.so"]

    def client_argv(self):
        return [str(self.install / "brekmoor")]

    def client_env(self):
        return dict(os.environ, TMPDIR=str(self.temp_folder()))

    def expected_command_line(self):
        return "%s|%s/brekmoor" % (self.install, self.install)

    def check_updater_file(self, updater):
        self.assertTrue(updater.stat().st_mode & stat.S_IXUSR, "the updater is executable")


@unittest.skipUnless(WIN32_CLIENT.exists(), "Windows build missing")
class WindowsUpdate(UpdateCase, WineTempFolder, unittest.TestCase):
    build = WIN32_CLIENT.parents[1]
    updater_name = "Update.exe"
    yes_key = "y"
    no_key = "n"

    client_file = WIN32_CLIENT
    client_files = ["Brekmoor.exe"]

    def client_argv(self):
        return wine_argv(self.install / "Brekmoor.exe")

    def client_env(self):
        return dict(os.environ, BREKMOOR_EVENT_LOG="Z:" + str(self.log).replace("/", "\\"))

    def expected_command_line(self):
        folder = "Z:" + str(self.install).replace("/", "\\")
        return "%s|%s\\Brekmoor.exe" % (folder, folder)

    def check_updater_file(self, updater):
        self.assertEqual(updater.read_bytes()[:2], b"MZ")


if __name__ == "__main__":
    unittest.main()
