"""The Linux client's temporary folder against what another user, or a
program of theirs, may leave there: at each fixed name (the manifest, its
signature, the updater, its lock, the icon file) a folder, a FIFO, a link or
another user's file; or the folder itself another user's or open to all.
Whatever is there, the client never waits on it, never writes through it,
and still reaches its login."""
import os
import shutil
import stat
import tempfile
import unittest
from pathlib import Path

from brekmoor_e2e import LINUX_CLIENT, Client, DevServer
from main_window_e2e import MainWindowDriver

FIXED_NAMES = ("update.txt", "update.txt.minisig", "brekmoor-update", "brekmoor-update.lock", "brek2.ico")
OTHER_USER = 4242


def plant(kind, at: Path, outside: Path):
    if kind == "folder":
        at.mkdir()
    elif kind == "fifo":
        os.mkfifo(at, 0o666)
    elif kind == "link":
        at.symlink_to(outside)
    elif kind == "another user's file":
        at.write_text("version=9.9.9\r\nplanted|http://127.0.0.1:1/evil\r\n")
        at.chmod(0o666)
        os.chown(at, OTHER_USER, OTHER_USER)


@unittest.skipUnless(LINUX_CLIENT.exists(), "Linux build missing")
class HostileTempFolder(MainWindowDriver, unittest.TestCase):
    def setUp(self):
        self.server = DevServer.on_build_ports()
        self.addCleanup(self.server.stop)
        self.root = Path(tempfile.mkdtemp(prefix="brek-temp-e2e-"))
        self.addCleanup(shutil.rmtree, self.root, True)
        # What a link would lead the client to write over.
        self.outside = self.root / "the player's file"
        self.outside.write_text("kept")
        self.client = None

    def start(self, temp: Path, runtime: Path):
        env = dict(os.environ, TMPDIR=str(temp), XDG_RUNTIME_DIR=str(runtime),
                   XDG_CACHE_HOME=str(self.root / "cache"))
        self.client = Client([str(LINUX_CLIENT)], env=env)
        self.addCleanup(self.client.stop)

    def reaches_its_login(self):
        self.login_window(timeout=30)
        self.client.stop()
        return self.client.output()

    def test_every_kind_of_entry_at_every_fixed_name_leaves_the_client_starting(self):
        kinds = ["folder", "fifo", "link"] + (["another user's file"] if os.geteuid() == 0 else [])
        for kind in kinds:
            with self.subTest(kind=kind):
                temp = self.root / kind.replace(" ", "-").replace("'", "")
                temp.mkdir(mode=0o700)
                for name in FIXED_NAMES:
                    plant(kind, temp / name, self.outside)
                self.start(temp, self.root / "no runtime folder")
                said = self.reaches_its_login()
                self.assertEqual(self.outside.read_text(), "kept", "written through a link")
                self.assertEqual(stat.S_IMODE(self.outside.stat().st_mode) & 0o111, 0)
                for name in ("brekmoor-update", "brekmoor-update.lock"):
                    # Names only an update writes: left as they were.
                    self.assertEqual((temp / name).is_symlink(), kind == "link", name)
                icon = temp / "brek2.ico"
                if kind == "folder":
                    self.assertTrue(icon.is_dir())
                    self.assertIn("brek2.ico: it is a folder", said)
                else:
                    # Replaced by the client's own icon file, not followed.
                    st = icon.lstat()
                    self.assertTrue(stat.S_ISREG(st.st_mode), kind)
                    self.assertEqual(st.st_uid, os.geteuid())

    def test_a_temporary_folder_that_is_not_the_players_alone_is_not_used(self):
        cases = [("open to all", 0o777, None)]
        if os.geteuid() == 0:
            cases.append(("another user's", 0o700, OTHER_USER))
        for name, mode, owner in cases:
            with self.subTest(folder=name):
                temp = self.root / name.replace(" ", "-").replace("'", "")
                temp.mkdir()
                temp.chmod(mode)
                if owner is not None:
                    os.chown(temp, owner, owner)
                runtime = self.root / f"run-{temp.name}"
                runtime.mkdir(mode=0o700)
                # The runtime folder's own place taken by another user's folder too.
                (runtime / "brekmoor").mkdir(mode=0o777)
                if owner is not None:
                    os.chown(runtime / "brekmoor", owner, owner)
                self.start(temp, runtime)
                said = self.reaches_its_login()
                self.assertEqual(list(temp.iterdir()), [], "nothing written into it")
                self.assertIn(f"TMPDIR: {temp}", said)
                used = runtime / "brekmoor" if owner is None else self.root / "cache/brekmoor"
                self.assertTrue((used / "brek2.ico").is_file(), sorted(os.listdir(used.parent)))
                self.assertEqual(stat.S_IMODE(used.stat().st_mode), 0o700)


if __name__ == "__main__":
    unittest.main()
