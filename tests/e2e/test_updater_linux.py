"""The updater end to end on the Linux build, under Xvfb: from a client of
version 1.0.0 installed in a folder of the test's own to the 1.0.1 release
served by the devserver, and its faults (the cases shared with Windows are
in updater_e2e.UpdaterCase). A full disk and a read-only install folder are
made in a mount namespace of the test's own (a small tmpfs, a read-only bind
mount); the test sees into it through the holding process's /proc root."""
import os
import re
import shutil
import subprocess
import tempfile
import unittest
import urllib.parse
from pathlib import Path

from brekmoor_e2e import LINUX_CLIENT, visible_windows, wait_for
from updater_e2e import CLIENT_WINDOW, FILES, QUESTION, RELEASE_VERSION, UpdaterCase, kill_marked

LINUX_UPDATER = LINUX_CLIENT.parent / "brekmoor-update"


def can_make_mount_namespaces():
    return subprocess.run(["unshare", "-m", "true"], capture_output=True).returncode == 0


@unittest.skipUnless(LINUX_CLIENT.exists() and LINUX_UPDATER.exists(), "Linux build missing")
class LinuxUpdater(UpdaterCase, unittest.TestCase):
    platform = "linux"
    client_file = LINUX_CLIENT
    client_name = "brekmoor"
    client_files = ["brekmoor-webkit.so", "brekmoor"]
    updater_file = LINUX_UPDATER
    killable_file = LINUX_CLIENT.parent / "brekmoor-update-killable"
    updater_name = "brekmoor-update"
    root_names = ["client.log", "install", "temp"]
    yes_key = "alt+y"
    no_key = "alt+n"
    holder = None

    def kill_steps(self, steps):
        return steps  # every one

    def temp_folder(self):
        folder = self.root / "temp"
        folder.mkdir(exist_ok=True)
        return folder

    def clean_temp(self):
        pass  # each case has a temporary folder of its own

    def platform_env(self):
        return dict(os.environ, TMPDIR=str(self.temp_folder()), GTK_USE_PORTAL="0")

    def client_argv(self):
        return [str(self.install / "brekmoor")]

    def updater_argv(self, updater, command_line):
        return [str(updater)] + ([] if command_line is None else [command_line])

    def command_line(self):
        return "%s|%s/brekmoor" % (self.install, self.install)

    def is_installed_client(self, argv):
        return bool(argv) and argv[0] == str(self.install / "brekmoor")

    def installed_folder(self):
        if self.holder is None:
            return self.install
        return Path("/proc/%d/root" % self.holder.pid) / str(self.install).lstrip("/")

    def mount_namespace(self, script):
        """A process holding a mount namespace in which script has run; the
        client started through nsenter sees the install folder as it made it."""
        self.holder = subprocess.Popen(
            ["unshare", "-m", "--propagation", "private", "sh", "-c", script + " && echo ready && exec sleep 600"],
            stdout=subprocess.PIPE, text=True)
        self.addCleanup(self.holder.wait)
        self.addCleanup(self.holder.kill)
        self.assertEqual(self.holder.stdout.readline().strip(), "ready")
        return ["nsenter", "-t", str(self.holder.pid), "-m", "--"]

    def test_a_release_refuses_a_genuine_manifest_signed_before_it_and_offers_one_signed_now(self):
        # The 1.0.1 release installed: its client carries the time its
        # manifest was signed with.
        for name in self.client_files:
            shutil.copy2(self.release / name, self.install / name)
        comment = (self.release / "update.txt.minisig").read_text().splitlines()[2]
        release_time = int(re.match(r"trusted comment: timestamp:([0-9]+)\t", comment).group(1))
        manifest = "/gamehome/brek2/update.txt"

        # A genuine manifest naming 1.0.0, signed an hour before the release:
        # an old one served again.
        server = self.serve("--fault", "%s=version:1.0.0,signedat:%d" % (manifest, release_time - 3600))
        client = self.start_client()
        found = wait_for(lambda: visible_windows(QUESTION) or visible_windows(CLIENT_WINDOW), timeout=40)
        self.assertTrue(found, "the client goes on; log:\n" + self.logged()[-2000:])
        self.assertEqual(visible_windows(QUESTION), [], "no update question")
        refusal = "CheckForUpdate: the manifest was signed at %d, before this release (%d)" % (
            release_time - 3600, release_time)
        self.assertEqual(self.logged().count(refusal), 1, self.logged()[-2000:])
        self.assertEqual(sorted(p.name for p in self.temp_folder().iterdir() if p.name.startswith("update")), [])
        client.stop()

        # The publisher rolls back: the same manifest signed now is offered.
        server.control("fault?" + urllib.parse.urlencode({"path": manifest, "kind": "version:1.0.0"}))
        self.start_client()
        self.answer(self.box(), self.no_key)
        self.assertTrue(wait_for(lambda: visible_windows(CLIENT_WINDOW), timeout=40), "the client goes on")
        self.assertEqual(self.logged().count(refusal), 1)

    def test_a_file_the_install_already_has_is_not_fetched(self):
        # A release that shares the installed browser module byte for byte
        # and brings a new client; the devserver signs its manifest.
        shared = Path(tempfile.mkdtemp(prefix="brek-e2e-shared-release-"))
        self.addCleanup(shutil.rmtree, shared, True)
        shutil.copy2(self.install / "brekmoor-webkit.so", shared)
        shutil.copy2(self.release / "brekmoor", shared)
        self.release = shared
        self.new = self.contents(shared)
        self.assertNotEqual(self.new["brekmoor"], self.old["brekmoor"])
        server = self.serve("--manifest-version", RELEASE_VERSION)
        self.update_to_the_new_client()
        requested = [r["path"] for r in server.log() if r["path"].startswith(FILES)]
        self.assertEqual(requested, [FILES + "brekmoor"])
        self.assertIn("Updater: updated 1 files, 1 already in place", self.logged())
        self.assert_nothing_written_outside()

    @unittest.skipUnless(can_make_mount_namespaces(), "no mount namespaces here")
    def test_a_full_disk_keeps_the_old_client(self):
        # Room for the old client and a little more, not for the new one.
        size_k = sum(len(b) for b in self.old.values()) // 1024 + 256
        self.assertGreater(sum(len(b) for b in self.new.values()), 256 * 1024 * 2)
        enter = self.mount_namespace(
            'mount -t tmpfs -o size=%dk tmpfs "%s" && cp -p %s "%s/"'
            % (size_k, self.install, " ".join('"%s"' % (LINUX_CLIENT.parent / n) for n in self.client_files),
               self.install))
        self.serve()
        self.start_client(prefix=enter)
        self.accept_update()
        self.old_client_back()
        self.assertIn("Updater: the download of", self.logged())
        self.assert_old_client_whole()

    @unittest.skipUnless(can_make_mount_namespaces(), "no mount namespaces here")
    def test_a_full_temporary_folder_is_said_in_plain_words_and_the_client_goes_on(self):
        from updater_e2e import QUESTION
        # Room for the manifest and its signature, not for the updater; and
        # room for the updater too but no inode left for its lock file.
        self.serve()
        for options, who in (("size=64k,mode=0700", "CheckForUpdate: the updater could not be written"),
                             ("size=64m,nr_inodes=4,mode=0700", "Updater: cannot claim the one running copy")):
            with self.subTest(options=options):
                enter = self.mount_namespace('mount -t tmpfs -o %s tmpfs "%s"' % (options, self.temp_folder()))
                self.start_client(prefix=enter)
                self.answer(self.box(), self.yes_key)
                box = self.box()
                self.assertTrue(wait_for(lambda: who in self.logged(), timeout=30), self.logged()[-2000:])
                self.assertEqual(visible_windows(QUESTION), [box], "one message")
                self.answer(box, "Return")  # 未能准备更新
                if "Updater" in who:
                    # The client started again offers the update again.
                    self.answer(self.box(), self.no_key)
                self.assertTrue(wait_for(lambda: visible_windows(CLIENT_WINDOW), timeout=40), "the client goes on")
                self.assert_old_client_whole()
                kill_marked(self.mark)
                self.holder.kill()
                self.holder.wait()

    @unittest.skipUnless(can_make_mount_namespaces(), "no mount namespaces here")
    def test_a_read_only_install_folder_is_never_offered_the_update(self):
        enter = self.mount_namespace('mount --bind "%s" "%s" && mount -o remount,bind,ro "%s"'
                                     % (self.install, self.install, self.install))
        self.serve()
        self.start_client(prefix=enter)
        # Not the question: the notice that whoever installed it updates it.
        self.answer(self.box(), "Return")
        self.assertTrue(wait_for(lambda: visible_windows(CLIENT_WINDOW), timeout=40), "the client goes on")
        self.assertIn("cannot be written; the update is not offered", self.logged())
        self.assertFalse((self.temp_folder() / "brekmoor-update").exists(), "no updater written")
        self.assert_old_client_whole()


if __name__ == "__main__":
    unittest.main()
