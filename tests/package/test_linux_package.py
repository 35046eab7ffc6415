"""The Linux packages: what `cmake --install` lays out, the .deb that CPack
makes (its control data, its files, its declared libraries), and that the
installed client starts from the menu entry's command and finds its browser
module in its own folder."""
import configparser
import os
import re
import shlex
import shutil
import subprocess
import unittest
from pathlib import Path

from package_env import (BUILD_LINUX, CLIENT_CAPTION, GAME_TITLE, ROOT, VERSION, DevServer, env_with, files_under,
                         login_shown, png_size, run, server, splash_shown, start_client, temp_dir, visible_windows,
                         wait_for)
from brekmoor_e2e import press_in

CLIENT = BUILD_LINUX / "bin/brekmoor"
ICON_SIZES = (16, 32, 48, 256)
# The program's own folder: the client opens the module beside its executable.
PROGRAM_DIR = "usr/libexec/brekmoor"
PROGRAM_FILES = tuple(f"{PROGRAM_DIR}/{name}" for name in ("brekmoor", "brekmoor-update", "brekmoor-webkit.so"))
# The package's mark beside the client: the package manager updates it.
PACKAGE_MARKER = f"{PROGRAM_DIR}/packaged"
LAYOUT = {
    "usr/bin/brekmoor",
    *PROGRAM_FILES,
    PACKAGE_MARKER,
    "usr/share/applications/brekmoor.desktop",
} | {f"usr/share/icons/hicolor/{s}x{s}/apps/brekmoor.png" for s in ICON_SIZES}


def desktop_entry(path: Path):
    parser = configparser.RawConfigParser(interpolation=None, strict=True)
    parser.optionxform = str  # keys are case-sensitive
    parser.read(path, encoding="utf-8")
    return dict(parser["Desktop Entry"])


def menu_command(root: Path):
    """The menu entry's command, its program looked up as the desktop does
    (on PATH, here the installed root's bin first)."""
    entry = desktop_entry(root / "usr/share/applications/brekmoor.desktop")
    argv = [a for a in shlex.split(entry["Exec"]) if not a.startswith("%")]
    path = f"{root / 'usr/bin'}:{os.environ.get('PATH', '/usr/bin:/bin')}"
    program = shutil.which(argv[0], path=path)
    return [program, *argv[1:]], path


class InstalledLayout:
    """Checks shared by the DESTDIR install and the extracted .deb."""
    root: Path

    def test_files_are_the_program_folder_the_link_the_entry_and_the_icons(self):
        self.assertEqual(files_under(self.root), LAYOUT)
        link = self.root / "usr/bin/brekmoor"
        self.assertTrue(link.is_symlink())
        self.assertFalse(os.path.isabs(os.readlink(link)), "a relative link works under any root")
        self.assertEqual(link.resolve(), (self.root / PROGRAM_FILES[0]).resolve())
        for name in PROGRAM_FILES[:2]:
            self.assertTrue(os.access(self.root / name, os.X_OK), name)

    def test_desktop_entry_names_the_game_in_both_languages_and_an_installed_icon(self):
        path = self.root / "usr/share/applications/brekmoor.desktop"
        if shutil.which("desktop-file-validate"):
            proc = subprocess.run(["desktop-file-validate", str(path)], capture_output=True, text=True)
            self.assertEqual((proc.returncode, proc.stdout + proc.stderr), (0, ""), "a valid desktop entry")
        entry = desktop_entry(path)
        self.assertEqual(entry["Type"], "Application")
        self.assertEqual(entry["Name"], GAME_TITLE)
        self.assertEqual(entry["Name[zh_CN]"], CLIENT_CAPTION)
        self.assertIn("Game", entry["Categories"].split(";"))
        self.assertEqual(entry.get("Terminal", "false"), "false")
        self.assertFalse(entry["Icon"].startswith("/"), "a theme icon, looked up by name")
        for size in ICON_SIZES:
            icon = self.root / f"usr/share/icons/hicolor/{size}x{size}/apps/{entry['Icon']}.png"
            self.assertEqual(png_size(icon), (size, size), icon)
        (program, *_), _ = menu_command(self.root)
        self.assertIsNotNone(program, "the command is found on PATH")
        self.assertEqual(Path(program), self.root / "usr/bin/brekmoor")

    def test_theme_icons_are_the_program_icons_own_images(self):
        from PIL import Image  # python3-pil, for /usr/bin/python3
        with Image.open(ROOT / "resources/brekmoor.ico") as ico:
            for size in ICON_SIZES:
                expected = ico.ico.getimage((size, size), 32).convert("RGBA")
                with Image.open(self.root / f"usr/share/icons/hicolor/{size}x{size}/apps/brekmoor.png") as png:
                    self.assertEqual(png.format, "PNG")
                    self.assertEqual(png.convert("RGBA").tobytes(), expected.tobytes(), f"{size}x{size}")

    def start_installed(self, argv, path):
        tmp = temp_dir(self, "brek-pkg-run-")
        server(self)
        client = start_client(self, argv, env=env_with(PATH=path, TMPDIR=tmp))
        self.assertTrue(wait_for(splash_shown, timeout=20), "the installed client shows its splash")
        # The login windows need the page, that is the browser module.
        self.assertTrue(wait_for(login_shown, timeout=30), "the login windows: the module was found")
        self.assertIsNone(client.proc.poll())


@unittest.skipUnless(CLIENT.exists(), "Linux build missing")
class CmakeInstall(InstalledLayout, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = temp_dir(cls, "brek-destdir-")
        run(["cmake", "--install", str(BUILD_LINUX), "--prefix", "/usr"], env=env_with(DESTDIR=cls.root))

    def test_client_starts_from_the_menu_entrys_command(self):
        self.start_installed(*menu_command(self.root))


@unittest.skipUnless(CLIENT.exists(), "Linux build missing")
class DebPackage(InstalledLayout, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        out = temp_dir(cls, "brek-deb-")
        run(["cpack", "-G", "DEB", "-B", str(out), "--config", str(BUILD_LINUX / "CPackConfig.cmake")],
            cwd=BUILD_LINUX)
        debs = list(out.glob("*.deb"))
        assert len(debs) == 1, f"one package, not {debs}"
        cls.deb = debs[0]
        cls.root = out / "root"
        run(["dpkg-deb", "-x", str(cls.deb), str(cls.root)])
        cls.control = {}
        for line in run(["dpkg-deb", "-f", str(cls.deb)]).splitlines():
            key, sep, value = line.partition(":")
            if sep and not line.startswith(" "):
                cls.control[key] = value.strip()

    def declared(self):
        names = set()
        for alternatives in self.control.get("Depends", "").split(","):
            for alt in alternatives.split("|"):
                if alt.strip():
                    names.add(alt.split()[0].split(":")[0])
        return names

    def test_control_names_the_package_version_and_architecture_and_no_scripts(self):
        self.assertEqual(self.deb.name, f"brekmoor_{VERSION}_amd64.deb")
        self.assertEqual(self.control["Package"], "brekmoor")
        self.assertEqual(self.control["Version"], VERSION)
        self.assertEqual(self.control["Architecture"], run(["dpkg", "--print-architecture"]).strip())
        self.assertIn("<", self.control["Maintainer"])
        self.assertEqual(self.control["Section"], "games")
        # Nothing to run on install or removal: apt-get remove leaves no trace.
        info = run(["dpkg-deb", "-I", str(self.deb)])
        for script in ("preinst", "postinst", "prerm", "postrm"):
            self.assertNotIn(script, info)

    def test_every_library_the_program_files_need_comes_from_a_declared_package(self):
        declared = self.declared()
        for name in ("libgtk-3-0", "libwebkit2gtk-4.1-0"):
            self.assertIn(name, declared)
        providers = {}
        libraries = library_paths()
        for name in PROGRAM_FILES:
            for soname in needed(self.root / name):
                self.assertIn(soname, libraries, f"{name} needs {soname}, which is not on this system")
                providers.setdefault(package_of(libraries[soname]), set()).add(soname)
        missing = {pkg: libs for pkg, libs in providers.items() if pkg not in declared}
        self.assertEqual(missing, {}, "packages the program needs but the .deb does not declare")

    def test_program_files_carry_no_debugging_data(self):
        for name in PROGRAM_FILES:
            sections = run(["readelf", "-S", "-W", str(self.root / name)])
            self.assertNotIn(".debug_info", sections, name)

    def test_the_package_marks_its_install_as_the_package_managers(self):
        listing = run(["dpkg-deb", "-c", str(self.deb)])
        self.assertRegex(listing, r"-rw-r--r-- root/root .* \./" + re.escape(PACKAGE_MARKER) + "\n")

    @unittest.skipUnless(os.geteuid() == 0, "the superuser's run: the folder can be written")
    def test_run_by_the_superuser_the_packaged_client_never_updates_itself(self):
        program = self.root / PROGRAM_DIR
        before = {p.name: p.read_bytes() for p in program.iterdir()}
        self.assertTrue(os.access(program, os.W_OK), "a folder the updater could write")
        tmp = temp_dir(self, "brek-pkg-root-")
        newer = DevServer.on_build_ports("--manifest-version", "9.9.9")
        self.addCleanup(newer.stop)
        client = start_client(self, [str(self.root / "usr/bin/brekmoor")], env=env_with(TMPDIR=tmp))
        # Not the question: the notice that the package manager updates it.
        box = wait_for(lambda: visible_windows("^提示$"), timeout=30)
        self.assertTrue(box, "a notice")
        press_in(box[0], "Return")
        self.assertTrue(wait_for(login_shown, timeout=30), "the client goes on to its login")
        client.stop()
        self.assertIn("marks a packaged install; the update is not offered", client.output())
        requested = [r.get("path", "") for r in newer.log()]
        self.assertTrue(any(p.endswith("/update.txt") for p in requested), requested)
        self.assertFalse([p for p in requested if "/files/" in p], "no release file fetched")
        self.assertFalse((tmp / "brekmoor-update").exists(), "no updater written")
        self.assertEqual({p.name: p.read_bytes() for p in program.iterdir()}, before, "the install as it was")

    def test_extracted_client_starts_and_finds_its_module(self):
        self.start_installed([str(self.root / "usr/bin/brekmoor")],
                             f"{self.root / 'usr/bin'}:{os.environ.get('PATH', '/usr/bin:/bin')}")


def needed(path: Path):
    out = run(["readelf", "-d", "-W", str(path)])
    return [line.split("[", 1)[1].rstrip("]") for line in out.splitlines() if "(NEEDED)" in line]


def library_paths():
    """soname -> path of the 64-bit libraries the dynamic linker knows."""
    paths = {}
    for line in run(["/sbin/ldconfig", "-p"]).splitlines()[1:]:
        name, _, path = line.strip().partition(" => ")
        soname, _, kind = name.partition(" ")
        if "x86-64" in kind and soname not in paths:
            paths[soname] = path
    return paths


def package_of(path: str):
    """The Debian package that ships a library (merged /usr: either spelling)."""
    real = os.path.realpath(path)
    for candidate in dict.fromkeys([path, real, "/usr" + path, "/usr" + real, real.removeprefix("/usr")]):
        proc = subprocess.run(["dpkg", "-S", candidate], capture_output=True, text=True)
        if proc.returncode == 0:
            return proc.stdout.split(":", 1)[0].strip()
    raise AssertionError(f"no package ships {path}")


if __name__ == "__main__":
    unittest.main()
