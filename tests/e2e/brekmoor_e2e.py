"""Helpers for the end-to-end tests: the real client binaries on the test
display (the runner starts the suite under tools/with-display --wm), the
local game servers, windows found and driven with xdotool, screenshots.
"""
import functools
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
BUILD_LINUX = Path(os.environ.get("BREKMOOR_BUILD_LINUX", ROOT / "build/linux"))
BUILD_WIN32 = Path(os.environ.get("BREKMOOR_BUILD_WIN32", ROOT / "build/win32"))
LINUX_CLIENT = BUILD_LINUX / "bin/brekmoor"
WIN32_CLIENT = BUILD_WIN32 / "bin/Brekmoor.exe"
WINE_ENV = ROOT / "tools/wine-env"
PY = "/usr/bin/python3"


def xdotool(*args, check=False):
    proc = subprocess.run(["xdotool", *map(str, args)], capture_output=True, text=True)
    if check and proc.returncode != 0:
        raise RuntimeError(f"xdotool {args}: {proc.stderr}")
    return proc.stdout.strip()


def visible_windows(name_regex):
    out = xdotool("search", "--onlyvisible", "--name", name_regex)
    return [int(w) for w in out.split()] if out else []


class WindowGone(LookupError):
    """A window asked about was destroyed after it was found."""


def wait_for(predicate, timeout=10.0, interval=0.05):
    """The predicate's first true value within timeout, else its last value.
    A window that goes while the predicate looks at it (the splash as the
    login comes) is a moment of change: the predicate is asked again."""
    def ask():
        try:
            return predicate()
        except WindowGone:
            return None
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = ask()
        if value:
            return value
        time.sleep(interval)
    return ask()


def window_geometry(window):
    """(x, y, width, height) of a window's client area on the screen;
    WindowGone when there is no such window any more."""
    out = subprocess.run(["xwininfo", "-id", str(window)], capture_output=True, text=True).stdout
    fields = {}
    for line in out.splitlines():
        if ":" in line:
            key, _, value = line.strip().partition(":")
            fields[key.strip()] = value.strip()
    if "Absolute upper-left X" not in fields:
        raise WindowGone(window)
    return (int(fields["Absolute upper-left X"]), int(fields["Absolute upper-left Y"]),
            int(fields["Width"]), int(fields["Height"]))


def press_in(window, key):
    """Gives window the keyboard and presses key in it. A window the window
    manager manages is activated through it; one it does not (the Windows
    build's under Wine, which draws its own frames) gets the input focus
    directly, since an activation through the manager would never come.
    Once it has the focus (--sync), the key follows the focus change to the
    client in order."""
    out = subprocess.run(["xwininfo", "-id", str(window), "-all"], capture_output=True, text=True).stdout
    unmanaged = "Override Redirect State: yes" in out
    xdotool("windowfocus" if unmanaged else "windowactivate", "--sync", window)
    xdotool("key", key)


def stacking_order():
    """The managed windows from bottom to top, as the window manager stacks them."""
    out = subprocess.run(["xprop", "-root", "_NET_CLIENT_LIST_STACKING"], capture_output=True, text=True).stdout
    _, _, ids = out.partition("#")
    return [int(w.strip(), 16) for w in ids.split(",") if w.strip()]


def screen_size():
    out = subprocess.run(["xdpyinfo"], capture_output=True, text=True).stdout
    for line in out.splitlines():
        if "dimensions:" in line:
            w, h = line.split()[1].split("x")
            return int(w), int(h)
    raise RuntimeError("no screen size")


def screenshot(path):
    _read_image.cache_clear()
    subprocess.run(["import", "-window", "root", str(path)], check=True)
    return path


def still_screenshot(path, timeout=5.0):
    """A screenshot once the screen has stopped changing (two in a row the
    same, a tenth of a second apart): the last paint has reached it. After
    timeout, the last one taken."""
    from PIL import Image  # python3-pil, for /usr/bin/python3

    def shot():
        screenshot(path)
        with Image.open(path) as im:
            return im.convert("RGB").tobytes()
    last = shot()

    def same():
        nonlocal last
        now = shot()
        unchanged, last = now == last, now
        return unchanged
    wait_for(same, timeout=timeout, interval=0.1)
    return path


@functools.lru_cache(maxsize=4)
def _read_image(path, _stamp):
    from PIL import Image  # python3-pil, for /usr/bin/python3
    with Image.open(path) as im:
        return im.convert("RGB")


def pixel(path, x, y):
    """The picture's pixel at (x, y) as (r, g, b). A picture is read once
    for all the pixels asked of it, until a file at its path changes."""
    st = os.stat(path)
    return _read_image(str(path), (st.st_mtime_ns, st.st_size, st.st_ino)).getpixel((x, y))


def set_root_colour(hex_colour):
    subprocess.run(["xsetroot", "-solid", hex_colour], check=True)


def build_ports():
    """The ports the Linux build's compiled-in hosts name (CMakeCache.txt)."""
    ports = {"static": 18731, "game": 18732, "portal": 18733}
    cache = BUILD_LINUX / "CMakeCache.txt"
    if cache.exists():
        for line in cache.read_text().splitlines():
            m = re.match(r"BREKMOOR_(STATIC|GAME|PORTAL)_HOST:STRING=[^:]+:(\d+)$", line)
            if m:
                ports[m.group(1).lower()] = int(m.group(2))
    return ports


class DevServer:
    """The local game servers on the ports the client's build names."""

    @classmethod
    def on_build_ports(cls, *extra):
        """The servers on the ports the Linux build's hosts name."""
        ports = build_ports()
        return cls("--static-port", str(ports["static"]), "--game-port", str(ports["game"]),
                   "--portal-port", str(ports["portal"]), *extra)

    def __init__(self, *extra):
        self.proc = subprocess.Popen(
            [PY, str(ROOT / "tools/devserver/devserver.py"), "--quiet", "--watch-stdin", *extra],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        line = self.proc.stdout.readline()
        if not line:
            raise RuntimeError("devserver did not start")
        self.ports = json.loads(line)

    def control(self, path, **params):
        import urllib.parse
        import urllib.request
        data = urllib.parse.urlencode(params).encode()
        url = f"http://127.0.0.1:{self.ports['static']}/__devserver/{path}"
        with urllib.request.urlopen(url, data=data if params else b"", timeout=5) as r:
            return json.loads(r.read() or b"{}")

    def log(self):
        import urllib.request
        url = f"http://127.0.0.1:{self.ports['static']}/__devserver/log"
        with urllib.request.urlopen(url, timeout=5) as r:
            return json.loads(r.read())["requests"]

    def stop(self):
        if self.proc.poll() is None:
            self.proc.stdin.close()
            self.proc.terminate()
            self.proc.wait(timeout=10)


class Client:
    """A client process; stopped (by its PID) when the test ends. The Linux
    client keeps the first account's logins in the data folder: unless the
    test names a data folder or home of its own, each client gets a fresh
    one, so that no test meets another's cookies."""

    def __init__(self, argv, env=None):
        env = dict(os.environ if env is None else env)
        self.profile = None
        if env.get("XDG_DATA_HOME") == os.environ.get("XDG_DATA_HOME") and env.get("HOME") == os.environ.get("HOME"):
            self.profile = tempfile.mkdtemp(prefix="brek-profile-")
            env["XDG_DATA_HOME"] = self.profile
        self.proc = subprocess.Popen(argv, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                     text=True, errors="replace")

    def wait(self, timeout=15):
        return self.proc.wait(timeout=timeout)

    def output(self):
        return self.proc.stdout.read() if self.proc.poll() is not None else ""

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        if self.profile:
            shutil.rmtree(self.profile, ignore_errors=True)


def recorder_script(folder: Path, record: Path) -> Path:
    """A program that appends the arguments it is started with to record."""
    script = folder / "record-open.sh"
    script.write_text(f'#!/bin/sh\nprintf "%s\\n" "$@" >> "{record}"\n')
    script.chmod(0o755)
    return script


def recording_browser_env(folder: Path, record: Path, schemes=("http", "https")):
    """Environment under which the system's default browser (XDG) for these
    schemes is a recorder writing the addresses it is given to record."""
    script = recorder_script(folder, record)
    data, config = folder / "data", folder / "config"
    (data / "applications").mkdir(parents=True, exist_ok=True)
    config.mkdir(exist_ok=True)
    mime = "".join(f"x-scheme-handler/{s};" for s in schemes)
    (data / "applications/brek-recorder.desktop").write_text(
        "[Desktop Entry]\nType=Application\nName=Recorder\n"
        f"Exec={script} %u\nMimeType={mime}\n")
    (config / "mimeapps.list").write_text(
        "[Default Applications]\n" + "".join(f"x-scheme-handler/{s}=brek-recorder.desktop\n" for s in schemes))
    return dict(os.environ, XDG_DATA_HOME=str(data), XDG_CONFIG_HOME=str(config),
                XDG_DATA_DIRS=f"{data}:/usr/local/share:/usr/share", GIO_USE_VFS="local", GTK_USE_PORTAL="0")


def wine_argv(exe, *args):
    return [str(WINE_ENV), "--", "wine", str(exe), *args]


def wine_reg(*args):
    subprocess.run([str(WINE_ENV), "--", "wine", "reg", *args], capture_output=True, check=True)

# The journeys' screenshots go where this variable says; the splash's size.
SHOTS_VARIABLE = "BREKMOOR_JOURNEY_SHOTS"
SPLASH = (356, 122)
# The manifest the update checks read, and their message box.
MANIFEST = "/gamehome/brek2/update.txt"
QUESTION = "^提示$"


class StepShots:
    """Screenshots of a run's steps, numbered in the order taken. They always
    go to a folder of the build tree (printed at the first one); when the
    variable `variable` names a folder (relative to the checkout), they go
    there too, so the suite itself refreshes the committed pictures; `sub`
    keeps one run's pictures in a folder below those. Each
    is scaled to half the screen and its colours reduced, to stay small."""

    def __init__(self, name, variable, sub=""):
        self.folders = [BUILD_LINUX / name / sub]
        if os.environ.get(variable):
            self.folders.append(ROOT / os.environ[variable] / sub)
        for folder in self.folders:
            folder.mkdir(parents=True, exist_ok=True)
            for old in folder.glob("[0-9][0-9]-*.png"):
                old.unlink()
        self.count = 0
        self.taken = []

    def take(self, step, full_path):
        """Saves the screenshot at full_path as the next step's picture."""
        from PIL import Image
        self.count += 1
        name = "%02d-%s.png" % (self.count, step)
        with Image.open(full_path) as im:
            small = im.convert("RGB").resize((im.width // 2, im.height // 2), Image.LANCZOS)
            small = small.quantize(colors=256, method=Image.Quantize.MEDIANCUT)
            for folder in self.folders:
                small.save(folder / name, optimize=True)
        if self.count == 1:
            print("\n[step screenshots in %s]" % ", ".join(map(str, self.folders)), file=sys.stderr, flush=True)
        self.taken.append(name)
        return name
