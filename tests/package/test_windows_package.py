"""The Windows packages on a Wine prefix made for the test, with nothing
else installed: the NSIS installer (silent, per user: the user's program
folder, a Start-menu link, an uninstaller that takes them away again) and
the zip of the two executables. Both clients start and show their splash."""
import os
import shutil
import subprocess
import unittest
import zipfile
from pathlib import Path

from package_env import (BUILD_WIN32, GAME_TITLE, ROOT, VERSION, env_with, run, server, splash_shown, start_client,
                         temp_dir, wait_for)

CLIENT = BUILD_WIN32 / "bin/Brekmoor.exe"
UPDATER = BUILD_WIN32 / "bin/Update.exe"
WINE_ENV = str(ROOT / "tools/wine-env")
UNINSTALL_KEY = rf"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\{GAME_TITLE}"
FEATURE_CONTROL = r"Software\Microsoft\Internet Explorer\Main\FeatureControl"


def imported_dlls(exe: Path):
    out = run(["i686-w64-mingw32-objdump", "-p", str(exe)])
    return {line.split(":", 1)[1].strip().lower() for line in out.splitlines() if "DLL Name:" in line}


@unittest.skipUnless(CLIENT.exists() and shutil.which("makensis"), "Windows build or makensis missing")
class WindowsPackages(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = temp_dir(cls, "brek-winpkg-")
        run(["cmake", "--build", str(BUILD_WIN32), "--target", "installer"])
        cls.setup = BUILD_WIN32 / f"packages/Brekmoor-{VERSION}-setup.exe"
        run(["cpack", "-G", "ZIP", "-B", str(cls.tmp / "zip"), "--config", str(BUILD_WIN32 / "CPackConfig.cmake")],
            cwd=BUILD_WIN32)
        cls.zip = cls.tmp / f"zip/Brekmoor-{VERSION}-win32.zip"
        # A prefix of its own, made now; Wine's menu integration stays out of
        # the real desktop's folders.
        cls.env = env_with(WINEPREFIX=cls.tmp / "prefix", WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d",
                           XDG_DATA_HOME=cls.tmp / "xdg-data", XDG_CONFIG_HOME=cls.tmp / "xdg-config")
        cls.addClassCleanup(subprocess.run, ["wineserver", "-k"], env=cls.env, capture_output=True)
        cls.wine("wineboot", "-i")
        users = [p for p in (cls.tmp / "prefix/drive_c/users").iterdir() if p.name.lower() != "public"]
        assert len(users) == 1, users
        cls.user = users[0]

    @classmethod
    def wine(cls, *args, timeout=120):
        return run([WINE_ENV, "--", "wine", *map(str, args)], env=cls.env, timeout=timeout)

    def reg_has(self, key):
        proc = subprocess.run([WINE_ENV, "--", "wine", "reg", "query", key], env=self.env, capture_output=True)
        return proc.returncode == 0

    def feature(self, root, name):
        """The DWORD the control would read for Brekmoor.exe under the feature, or None."""
        proc = subprocess.run([WINE_ENV, "--", "wine", "reg", "query", rf"{root}\{FEATURE_CONTROL}\{name}", "/v",
                               "Brekmoor.exe"], env=self.env, capture_output=True, text=True, errors="replace")
        if proc.returncode != 0:
            return None
        for line in proc.stdout.splitlines():
            fields = line.split()
            if len(fields) == 3 and fields[0].lower() == "brekmoor.exe" and fields[1] == "REG_DWORD":
                return int(fields[2], 16)
        raise AssertionError(f"unexpected answer of reg query:\n{proc.stdout}")

    def set_feature(self, root, name, value):
        self.wine("reg", "add", rf"{root}\{FEATURE_CONTROL}\{name}", "/v", "Brekmoor.exe", "/t", "REG_DWORD", "/d",
                  str(value), "/f")

    def assert_splash(self, exe: Path):
        server(self)
        client = start_client(self, [WINE_ENV, "--", "wine", str(exe)], env=self.env)
        self.assertTrue(wait_for(splash_shown, timeout=40), f"{exe.name} shows its splash")
        self.assertIsNone(client.proc.poll())
        client.stop()

    def test_executables_import_only_libraries_of_the_clean_system(self):
        system = {p.name.lower() for p in (self.tmp / "prefix/drive_c/windows/system32").iterdir()}
        for exe in (CLIENT, UPDATER):
            dlls = imported_dlls(exe)
            self.assertIn("kernel32.dll", dlls)
            self.assertEqual(dlls - system, set(), f"{exe.name} needs libraries a clean system lacks")
            self.assertFalse([d for d in dlls if d.startswith(("libstdc++", "libgcc", "libwinpthread"))],
                             "no compiler runtime")

    def test_installer_installs_for_the_user_and_the_uninstaller_takes_it_away(self):
        folder = self.user / "AppData/Local/Programs" / GAME_TITLE
        link = self.user / "AppData/Roaming/Microsoft/Windows/Start Menu/Programs" / f"{GAME_TITLE}.lnk"
        self.wine(self.setup, "/S")
        self.assertEqual(sorted(p.name for p in folder.iterdir()), ["Brekmoor.exe", "Uninstall.exe", "Update.exe"])
        self.assertEqual((folder / "Brekmoor.exe").read_bytes(), CLIENT.read_bytes())
        self.assertEqual((folder / "Update.exe").read_bytes(), UPDATER.read_bytes())
        self.assertTrue(link.is_file(), "a Start-menu link")
        self.assertTrue(self.reg_has(UNINSTALL_KEY), "listed among the user's programs")

        # The player chose to keep the GPU off for the program before it first ran.
        self.assertIsNone(self.feature("HKCU", "FEATURE_BROWSER_EMULATION"))
        self.set_feature("HKCU", "FEATURE_GPU_RENDERING", 0)

        # Started as the Start menu starts it: the shell opens the link.
        server(self)
        # Not through a pipe: the client would hold it open.
        started = subprocess.run([WINE_ENV, "--", "wine", "start", "/unix", str(link)], env=self.env,
                                 stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                 timeout=60)
        self.assertEqual(started.returncode, 0)
        splash = wait_for(splash_shown, timeout=40)
        self.assertTrue(splash, "the link starts the client: its splash shows")
        pid = int(subprocess.run(["xdotool", "getwindowpid", str(splash[0])], capture_output=True,
                                 text=True).stdout)
        self.assertIn(f"Programs\\{GAME_TITLE}\\Brekmoor.exe", Path(f"/proc/{pid}/cmdline").read_text())
        os.kill(pid, 15)
        self.assertTrue(wait_for(lambda: not Path(f"/proc/{pid}").exists(), timeout=10), "the client ends")
        # The client wrote the document mode that was missing and kept the player's value.
        self.assertEqual(self.feature("HKCU", "FEATURE_BROWSER_EMULATION"), 11001)
        self.assertEqual(self.feature("HKCU", "FEATURE_GPU_RENDERING"), 0)
        # An administrator's value for the machine, set afterwards.
        self.set_feature("HKLM", "FEATURE_BROWSER_EMULATION", 11001)

        # The uninstaller copies itself away and goes on from there.
        self.wine(folder / "Uninstall.exe", "/S")
        self.assertTrue(wait_for(lambda: not folder.exists(), timeout=30), "the folder is gone")
        self.assertFalse(link.exists(), "the link is gone")
        self.assertFalse(self.reg_has(UNINSTALL_KEY))
        self.assertIsNone(self.feature("HKCU", "FEATURE_BROWSER_EMULATION"), "what the client wrote is gone")
        self.assertEqual(self.feature("HKCU", "FEATURE_GPU_RENDERING"), 0, "the player's value stays")
        self.assertEqual(self.feature("HKLM", "FEATURE_BROWSER_EMULATION"), 11001, "the machine's value stays")

    def test_zip_holds_the_two_executables_and_its_client_runs_alone(self):
        with zipfile.ZipFile(self.zip) as z:
            self.assertEqual(sorted(z.namelist()), ["Brekmoor.exe", "Update.exe"])
            unpacked = self.tmp / "unzipped"
            z.extractall(unpacked)
        self.assertEqual((unpacked / "Brekmoor.exe").read_bytes(), CLIENT.read_bytes())
        self.assert_splash(unpacked / "Brekmoor.exe")


if __name__ == "__main__":
    unittest.main()
