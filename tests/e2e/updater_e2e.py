"""Helpers for the end-to-end tests of the update: fresh installs of the
build's client in a test's own folder, the release of the next version
built once per run with tools/make-release, and the processes a test
started (the client, the updater it starts, the client that starts)
found by a mark in their environment, so that only those are stopped."""
import atexit
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import uuid
from pathlib import Path

from brekmoor_e2e import BUILD_LINUX, PY, QUESTION, ROOT, build_ports

RELEASE_VERSION = "1.0.1"
MARK = "BREKMOOR_E2E_MARK"
RELEASE_VARIABLE = "BREKMOOR_E2E_RELEASE"
_release = None


def build_release(out):
    """Builds the 1.0.1 release for the build's hosts: OUT/linux and
    OUT/windows, for the platforms whose builds are there."""
    build_root = Path(tempfile.mkdtemp(prefix="brek-e2e-release-build-"))
    try:
        ports = build_ports()
        platforms = []
        if (BUILD_LINUX / "bin/brekmoor").exists():
            platforms += ["--platform", "linux"]
        if (ROOT / "build/win32/bin/Brekmoor.exe").exists():
            platforms += ["--platform", "windows"]
        started = time.monotonic()
        result = subprocess.run(
            [PY, str(ROOT / "tools/make-release"), RELEASE_VERSION, str(out), "--build-root", str(build_root),
             *platforms, "--static-host", "127.0.0.1:%d" % ports["static"],
             "--game-host", "127.0.0.1:%d" % ports["game"], "--portal-host", "127.0.0.1:%d" % ports["portal"]],
            capture_output=True, text=True)
        if result.returncode != 0:
            raise RuntimeError("make-release failed:\n" + result.stderr[-3000:])
        print("\n[the %s release for the update tests built in %.0f s]" % (RELEASE_VERSION, time.monotonic() - started),
              file=sys.stderr, flush=True)
    finally:
        shutil.rmtree(build_root, ignore_errors=True)


def release():
    """The folder with OUTDIR/linux and OUTDIR/windows of a 1.0.1 release,
    for the build's hosts: the one named by BREKMOOR_E2E_RELEASE (built
    before the run, for every part of it at once), else one built on the
    first call of a run."""
    global _release
    if _release is None:
        given = os.environ.get(RELEASE_VARIABLE)
        if given:
            if not any((Path(given) / p / "update.txt").exists() for p in ("linux", "windows")):
                raise RuntimeError("%s names %s, which holds no release (its build failed?)" % (RELEASE_VARIABLE,
                                                                                              given))
            _release = Path(given)
        else:
            root = Path(tempfile.mkdtemp(prefix="brek-e2e-release-"))
            atexit.register(shutil.rmtree, root, True)
            build_release(root / "out")
            _release = root / "out"
    return _release


def clear_fault(server, path):
    import json
    import urllib.request
    request = urllib.request.Request(
        "http://127.0.0.1:%d/__devserver/fault" % server.ports["static"],
        data=json.dumps({"path": path, "kind": "none"}).encode(), headers={"Content-Type": "application/json"})
    with urllib.request.urlopen(request, timeout=5) as r:
        r.read()


def new_mark():
    return uuid.uuid4().hex


def marked_pids(mark):
    """Processes whose environment carries the mark (they descend from a
    process the test started with it)."""
    pids = []
    needle = ("%s=%s" % (MARK, mark)).encode()
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) == os.getpid():
            continue
        try:
            with open("/proc/%s/environ" % entry, "rb") as f:
                if needle in f.read().split(b"\0"):
                    pids.append(int(entry))
        except OSError:
            pass
    return pids


def cmdline(pid):
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            return [a.decode(errors="replace") for a in f.read().split(b"\0") if a]
    except OSError:
        return []


def kill_marked(mark):
    for pid in marked_pids(mark):
        try:
            os.kill(pid, signal.SIGKILL)
        except OSError:
            pass


class LoggedProcess:
    """A process whose standard output and error go to a file (its children's too)."""

    def __init__(self, argv, log, env):
        self.log = Path(log)
        with open(self.log, "ab") as out:
            self.proc = subprocess.Popen(argv, env=env, stdout=out, stderr=subprocess.STDOUT,
                                         stdin=subprocess.DEVNULL)

    def text(self):
        return self.log.read_text(errors="replace") if self.log.exists() else ""

    def wait(self, timeout=15):
        return self.proc.wait(timeout=timeout)

    def stop(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()


class _Pid:
    def __init__(self, pid):
        self.pid = pid

    def poll(self):
        """None while the process runs (a zombie has ended), else 0."""
        try:
            with open("/proc/%d/stat" % self.pid) as f:
                state = f.read().rpartition(")")[2].split()[0]
        except (OSError, IndexError):
            return 0
        return 0 if state in ("Z", "X") else None


class Adopted:
    """A process the test did not start itself (the client the updater
    starts), followed by its PID; `proc.pid` and `proc.poll()` as for the
    processes a test starts."""

    def __init__(self, pid):
        self.proc = _Pid(pid)

    def ended(self, timeout):
        from brekmoor_e2e import wait_for
        return wait_for(lambda: self.proc.poll() is not None, timeout=timeout)

UPDATER_WINDOW = "^Brekmoor客户端 更新$"
# The client's own windows: the splash, then the login windows.
CLIENT_WINDOW = "^Brekmoor(客户端)?$"
FILES = "/gamehome/brek2/files/"
CANCEL_BUTTON = (190, 111)  # client pixels of the updater window's cancel button


def wine_output(*argv):
    from brekmoor_e2e import WINE_ENV
    out = subprocess.run([str(WINE_ENV), "--", *argv], capture_output=True, text=True, errors="replace").stdout
    return out.strip().replace("\r", "")


class WineTempFolder:
    """The Wine prefix's own temporary folder, as the Windows programs see
    it, and the update's files taken out of it."""
    _temp = None

    def temp_folder(self):
        if WineTempFolder._temp is None:
            windows = wine_output("wine", "cmd", "/c", "echo %TEMP%").splitlines()[-1]
            WineTempFolder._temp = Path(wine_output("winepath", "-u", windows).splitlines()[-1])
        return WineTempFolder._temp

    def clean_temp(self):
        for name in ("update.txt", "update.txt.minisig", "Update.exe", "UpdateKillable.exe"):
            try:
                (self.temp_folder() / name).unlink()
            except FileNotFoundError:
                pass


class UpdaterCase:
    """The update from a fresh 1.0.0 install to the 1.0.1 release and its
    faults. A platform class says how to start its programs and where its
    temporary folder is; every case starts from a fresh install in a folder
    of its own."""

    def setUp(self):
        from brekmoor_e2e import build_ports
        self.release = release() / self.platform
        self.root = Path(tempfile.mkdtemp(prefix="brek-e2e-updater-"))
        self.addCleanup(shutil.rmtree, self.root, True)
        self.install = self.root / "install"
        self.install.mkdir()
        for name in self.client_files:
            shutil.copy2(self.client_file.parent / name, self.install / name)
        self.old = self.contents(self.install)
        self.new = self.contents(self.release)
        self.log = self.root / "client.log"
        self.mark = new_mark()
        self.addCleanup(kill_marked, self.mark)
        self.ports = build_ports()
        self.clean_temp()
        self.addCleanup(self.clean_temp)

    # Programs ----------------------------------------------------------------

    def serve(self, *extra):
        from brekmoor_e2e import DevServer
        p = self.ports
        server = DevServer("--static-port", str(p["static"]), "--game-port", str(p["game"]),
                           "--portal-port", str(p["portal"]), "--release-dir", str(self.release), *extra)
        self.addCleanup(server.stop)
        return server

    def env(self):
        return dict(self.platform_env(), **{MARK: self.mark})

    def start_client(self, prefix=()):
        client = LoggedProcess([*prefix, *self.client_argv()], self.log, self.env())
        self.addCleanup(client.stop)
        return client

    def start_updater(self, command_line):
        """The updater the build carries, started as the client starts it."""
        updater = self.temp_folder() / self.updater_name
        if not updater.exists():  # a running one cannot be overwritten
            shutil.copy2(self.updater_file, updater)
        return LoggedProcess(self.updater_argv(updater, command_line), self.log, self.env())

    def contents(self, folder):
        """The client's files in folder, by name."""
        return {name: (folder / name).read_bytes() for name in self.client_files}

    def logged(self):
        return self.log.read_text(errors="replace") if self.log.exists() else ""

    def updater_pids(self):
        return [pid for pid in marked_pids(self.mark) if self.updater_name in " ".join(cmdline(pid))]

    def clients_running(self):
        return [pid for pid in marked_pids(self.mark) if self.is_installed_client(cmdline(pid))]

    # Windows and answers -----------------------------------------------------

    def box(self, timeout=40):
        from brekmoor_e2e import visible_windows, wait_for
        found = wait_for(lambda: visible_windows(QUESTION), timeout=timeout)
        self.assertTrue(found, "a message box (提示); log:\n" + self.logged()[-3000:])
        return found[0]

    def answer(self, box, key):
        from brekmoor_e2e import press_in, visible_windows, wait_for
        press_in(box, key)
        self.assertTrue(wait_for(lambda: box not in visible_windows(QUESTION), timeout=10), "the box closes")

    def updater_window(self, timeout=40):
        from brekmoor_e2e import visible_windows, wait_for
        found = wait_for(lambda: visible_windows(UPDATER_WINDOW), timeout=timeout)
        self.assertTrue(found, "the updater's window; log:\n" + self.logged()[-3000:])
        return found[0]

    def accept_update(self):
        self.answer(self.box(), self.yes_key)
        return self.updater_window()

    def wait_file_request(self, server):
        from brekmoor_e2e import wait_for
        self.assertTrue(wait_for(lambda: any(r["path"].startswith(FILES) for r in server.log()), timeout=30),
                        "the updater asks for the release's file")
        # Not yet a wait on a mark: a few blocks in, which the server's log
        # does not tell.
        time.sleep(0.5)

    def old_client_back(self, server_up=True):
        """After a fault: the player reads why, the old client starts, asks
        again (the server still names 1.0.1) and, answered No, goes on. With
        the server gone it fetches no manifest and goes on without asking."""
        from brekmoor_e2e import visible_windows, wait_for
        self.answer(self.box(), "Return")
        if server_up:
            self.answer(self.box(), self.no_key)
        self.assertTrue(wait_for(lambda: visible_windows(CLIENT_WINDOW), timeout=40), "the old client runs")
        if not server_up:
            # Its windows come after its check: had it asked, the box would be up.
            self.assertEqual(visible_windows(QUESTION), [], "nothing is offered")
        self.assertTrue(self.clients_running(), "a client started from the install folder")

    def assert_old_client_whole(self, leftovers_allowed=False):
        folder = self.installed_folder()
        self.assertTrue(self.contents(folder) == self.old, "the old client, byte for byte")
        names = sorted(p.name for p in folder.iterdir())
        if leftovers_allowed:
            names = [n for n in names if ".part-" not in n]
        self.assertEqual(names, sorted(self.client_files))
        self.assert_nothing_written_outside()

    def update_to_the_new_client(self):
        """The player accepts the update and confirms its end: the new
        client runs from the install folder, which holds the release."""
        from brekmoor_e2e import visible_windows, wait_for
        first = self.start_client()
        self.accept_update()
        self.assertEqual(first.wait(timeout=30), 0, "the old client ended for the update")
        self.answer(self.box(), "Return")  # 软件已升至最新版本！
        self.assertTrue(wait_for(self.clients_running, timeout=40), "the new client started")
        self.assertTrue(wait_for(lambda: visible_windows(CLIENT_WINDOW), timeout=40), "its windows")
        self.assert_new_client_installed()

    def assert_new_client_installed(self):
        self.assertTrue(self.contents(self.install) == self.new, "the release, byte for byte")
        self.assertEqual(sorted(p.name for p in self.install.iterdir()), sorted(self.client_files))

    def assert_nothing_written_outside(self):
        # The test's folder holds the install folder (and, on Linux, the
        # temporary folder): an escaping name would land here first.
        self.assertEqual(sorted(p.name for p in self.root.iterdir()), self.root_names)

    def installed_folder(self):
        return self.install

    # The cases ---------------------------------------------------------------

    def test_the_update_installs_the_release_byte_for_byte_and_starts_the_new_client(self):
        from brekmoor_e2e import visible_windows
        self.serve()
        self.update_to_the_new_client()
        self.assertIn("Updater: updated %d files" % len(self.client_files), self.logged())
        # 1.0.1 against a 1.0.1 manifest: nothing more is asked. Not yet a wait
        # on a mark: the client shows nothing after its check that proves the
        # question had its chance.
        time.sleep(1.5)
        self.assertEqual(visible_windows(QUESTION), [])
        self.assert_nothing_written_outside()

    def test_a_tampered_file_is_not_installed(self):
        server = self.serve("--fault", FILES + self.client_name + "=forged")
        self.start_client()
        self.accept_update()
        self.old_client_back()
        self.assertIn("Updater: the SHA-256 of " + self.client_name, self.logged())
        self.assert_old_client_whole()
        self.assertTrue(any(r["path"].startswith(FILES) for r in server.log()))

    def test_a_forged_manifest_is_not_followed(self):
        # The manifest changes after the client verified it: the updater's own check.
        server = self.serve()
        temp = self.temp_folder()
        shutil.copy2(self.release / "update.txt.minisig", temp / "update.txt.minisig")
        (temp / "update.txt").write_bytes((self.release / "update.txt").read_bytes().replace(b"1.0.1", b"1.0.2"))
        self.start_updater(self.command_line())
        self.updater_window()
        self.old_client_back()
        self.assertIn("Updater: the manifest's signature does not verify", self.logged())
        self.assertFalse(any(r["path"].startswith(FILES) for r in server.log()), "nothing downloaded")
        self.assert_old_client_whole()

    def test_a_file_name_escaping_the_install_folder_is_refused(self):
        template = self.root.parent / ("%s-escaping.txt" % self.root.name)
        self.addCleanup(template.unlink, True)
        lines = b"".join(b"%s|{static}/gamehome/brek2/files/%s|{sha256:%s}\r\n" % ((n.encode(),) * 3)
                         for n in self.client_files)
        template.write_bytes(b"version=1.0.1\r\nx|{static}/gamehome/brek2/files/..\\..\\escaped|{sha256:%s}\r\n%s"
                             % (self.client_name.encode(), lines))
        server = self.serve("--manifest", str(template))
        self.start_client()
        self.accept_update()
        self.old_client_back()
        self.assertIn('Updater: refused the file "..\\..\\escaped"', self.logged())
        self.assertFalse(any(r["path"].startswith(FILES) for r in server.log()), "nothing downloaded")
        self.assertFalse((self.root.parent / "escaped").exists())
        self.assert_old_client_whole()

    def test_the_server_dying_mid_file_keeps_the_old_client(self):
        server = self.serve("--fault", FILES + self.client_name + "=slow:40")
        self.start_client()
        self.accept_update()
        self.wait_file_request(server)
        server.stop()
        self.old_client_back(server_up=False)
        self.assertIn("Updater: the download of", self.logged())
        self.assertIn("CheckForUpdate: no update manifest with its signature was fetched", self.logged())
        self.assert_old_client_whole()

    def test_a_release_file_that_trickles_is_refused_by_the_rate_floor(self):
        # Five bytes a second: never silent, and the file would take hours.
        server = self.serve("--fault", FILES + self.client_name + "=trickle:200")
        self.start_client()
        self.accept_update()
        self.wait_file_request(server)
        self.old_client_back()
        self.assertIn("a download must keep up", self.logged())
        self.assert_old_client_whole()

    def test_the_updater_killed_mid_download_keeps_the_old_client_and_the_next_run_cleans_up(self):
        from brekmoor_e2e import wait_for
        server = self.serve("--fault", FILES + self.client_name + "=slow:40")
        self.start_client()
        self.accept_update()
        self.wait_file_request(server)
        pids = self.updater_pids()
        self.assertTrue(pids, "the updater runs")
        for pid in pids:
            os.kill(pid, signal.SIGKILL)
        self.assertTrue(wait_for(lambda: not self.updater_pids(), timeout=10))
        self.assert_old_client_whole(leftovers_allowed=True)
        # The old client starts, and the next update completes and clears what was left.
        clear_fault(server, FILES + self.client_name)
        self.start_client()
        self.accept_update()
        self.answer(self.box(), "Return")
        self.assertTrue(wait_for(self.clients_running, timeout=40), "the new client started")
        self.assert_new_client_installed()

    def fresh_install(self):
        shutil.rmtree(self.install)
        self.install.mkdir()
        for name in self.client_files:
            shutil.copy2(self.client_file.parent / name, self.install / name)

    def run_killable_updater(self, step):
        """The updater's test build, from the temporary folder as the client
        starts it, ended at once just before its file-changing call number
        step (0: none). Its log, this run's part."""
        temp = self.temp_folder()
        for name in ("update.txt", "update.txt.minisig"):
            shutil.copy2(self.release / name, temp / name)
        updater = temp / self.killable_file.name
        shutil.copy2(self.killable_file, updater)
        before = len(self.logged())
        env = dict(self.env(), BREKMOOR_KILL_AT_STEP=str(step))
        process = LoggedProcess(self.updater_argv(updater, self.command_line()), self.log, env)
        self.addCleanup(process.stop)
        if step:
            process.wait(timeout=90)
        return process, before

    def test_a_kill_at_any_step_of_the_update_leaves_one_whole_release(self):
        from brekmoor_e2e import visible_windows, wait_for
        import re
        self.serve()
        # One run to its end numbers the steps.
        _, before = self.run_killable_updater(0)
        self.answer(self.box(timeout=90), "Return")  # 软件已升至最新版本！
        self.assertTrue(wait_for(self.clients_running, timeout=40), "the new client started")
        kill_marked(self.mark)
        self.assert_new_client_installed()
        steps = re.findall(r"Kill point (\d+): (\S+) ", self.logged()[before:])
        self.assertTrue(steps, "the test build numbers its steps")
        chosen = self.kill_steps(steps)
        print("\n[killed at %d of the %d steps: %s]" % (len(chosen), len(steps), " ".join(w for _, w in chosen)),
              file=sys.stderr, flush=True)
        new_seen = False
        for number, what in chosen:
            with self.subTest(step=number, call=what):
                self.fresh_install()
                _, before = self.run_killable_updater(int(number))
                run = self.logged()[before:]
                self.assertIn("Kill point %s: " % number, run)
                self.assertNotIn("Kill point %d: " % (int(number) + 1), run, "ended at that step")
                # The client starts again: it finishes the swap before it
                # does anything else; its first window shows it got past that.
                self.start_client()
                self.assertTrue(wait_for(lambda: visible_windows(QUESTION) or visible_windows(CLIENT_WINDOW),
                                         timeout=60), "the client starts; log:\n" + self.logged()[-2000:])
                kill_marked(self.mark)
                found = self.contents(self.install)
                self.assertIn(found, (self.old, self.new), "one whole release")
                self.assertEqual(sorted(p.name for p in self.install.iterdir()), sorted(self.client_files),
                                 "nothing left beside it")
                if new_seen:
                    self.assertEqual(found, self.new, "a later kill went back to the old release")
                new_seen = new_seen or found == self.new
        self.assert_nothing_written_outside()

    def test_the_player_cancelling_keeps_the_old_client(self):
        from brekmoor_e2e import window_geometry, xdotool
        server = self.serve("--fault", FILES + self.client_name + "=slow:40")
        self.start_client()
        window = self.accept_update()
        self.wait_file_request(server)
        x, y, _, _ = window_geometry(window)
        # Once the pointer is there: the updater takes the move, then the click.
        xdotool("mousemove", "--sync", x + CANCEL_BUTTON[0], y + CANCEL_BUTTON[1])
        xdotool("click", "1")
        self.answer(self.box(), self.yes_key)  # 您是否要退出更新！
        # Cancelled: no message, the old client starts and asks again.
        self.answer(self.box(), self.no_key)
        self.assertIn("Updater: cancelled by the player", self.logged())
        self.assert_old_client_whole()

    def test_the_title_bar_drags_the_window(self):
        from brekmoor_e2e import wait_for, window_geometry, xdotool
        self.serve("--fault", FILES + self.client_name + "=slow:40")
        temp = self.temp_folder()
        for name in ("update.txt", "update.txt.minisig"):
            shutil.copy2(self.release / name, temp / name)
        updater = self.start_updater(self.command_line())
        self.addCleanup(updater.stop)
        window = self.updater_window()
        # Once it stays where it was put (two looks a tenth of a second apart agree).
        last = [None]

        def at_rest():
            now = window_geometry(window)
            same, last[0] = now == last[0], now
            return same
        wait_for(at_rest, timeout=5, interval=0.1)
        x, y, _, _ = window_geometry(window)
        # Each move once the pointer has arrived, so the window gets every step.
        xdotool("mousemove", "--sync", x + 200, y + 15)
        xdotool("mousedown", "1")
        for step in range(1, 9):
            xdotool("mousemove", "--sync", x + 200 + 10 * step, y + 15 + 6 * step)
        xdotool("mouseup", "1")
        moved = wait_for(lambda: window_geometry(window)[:2] == (x + 80, y + 48), timeout=5)
        self.assertTrue(moved, "moved with the mouse: %s -> %s" % ((x, y), window_geometry(window)[:2]))

    def test_a_second_updater_and_an_empty_command_line_end_at_once(self):
        from brekmoor_e2e import visible_windows
        self.serve("--fault", FILES + self.client_name + "=slow:40")
        for command_line in (None, ""):
            quick = self.start_updater(command_line)
            self.assertEqual(quick.wait(timeout=15), 0)
        self.assertNotIn("Updater: started", self.logged())
        self.assertEqual(visible_windows(UPDATER_WINDOW), [])

        temp = self.temp_folder()
        for name in ("update.txt", "update.txt.minisig"):
            shutil.copy2(self.release / name, temp / name)
        first = self.start_updater(self.command_line())
        self.addCleanup(first.stop)
        self.updater_window()
        second = self.start_updater(self.command_line())
        self.assertEqual(second.wait(timeout=15), 0)
        self.assertIn("Updater: another copy is running; this one ends", self.logged())
        self.assertEqual(len(visible_windows(UPDATER_WINDOW)), 1)
        self.assertIsNone(first.proc.poll(), "the first one goes on")


if __name__ == "__main__":
    # python3 tests/e2e/updater_e2e.py OUTDIR: the release the update tests
    # take, built ahead (BREKMOOR_E2E_RELEASE=OUTDIR then names it).
    try:
        build_release(Path(sys.argv[1]))
    except RuntimeError as e:
        print(e, file=sys.stderr)
        sys.exit(1)
