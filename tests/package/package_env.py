"""Helpers for the package tests: the builds, their packages, and a client
started from an installed copy until its splash and login windows show."""
import os
import struct
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "e2e"))

from brekmoor_e2e import (BUILD_LINUX, BUILD_WIN32, ROOT, Client, DevServer, visible_windows,  # noqa: E402,F401
                          wait_for, window_geometry)

VERSION = (ROOT / "VERSION").read_text().split()[0]
SPLASH_SIZE = (356, 122)
LOGIN_BG_SIZE = (1191, 700)
GAME_TITLE = "Brekmoor"
CLIENT_CAPTION = "Brekmoor客户端"


def run(argv, timeout=300, **kwargs):
    """Runs a command; its output is part of the failure message."""
    proc = subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, errors="replace",
                          timeout=timeout, **kwargs)
    if proc.returncode != 0:
        raise AssertionError(f"{argv} exited with {proc.returncode}:\n{proc.stdout[-4000:]}")
    return proc.stdout


def temp_dir(case, prefix):
    """A temporary folder removed when the test (or class) ends."""
    holder = tempfile.TemporaryDirectory(prefix=prefix)
    if isinstance(case, type):
        case.addClassCleanup(holder.cleanup)
    else:
        case.addCleanup(holder.cleanup)
    return Path(holder.name)


def files_under(root: Path):
    """Every file and link under root, as paths relative to it."""
    return {p.relative_to(root).as_posix() for p in root.rglob("*") if p.is_file() or p.is_symlink()}


def png_size(path: Path):
    data = path.read_bytes()
    if not data.startswith(b"\x89PNG\r\n\x1a\n") or data[12:16] != b"IHDR":
        raise AssertionError(f"{path} is not a PNG file")
    return struct.unpack(">II", data[16:24])


def splash_shown():
    # xdotool matches names regardless of case: the size tells the splash.
    return [w for w in visible_windows("^Brekmoor$") if window_geometry(w)[2:] == SPLASH_SIZE]


def login_shown():
    return [w for w in visible_windows(f"^{CLIENT_CAPTION}$") if window_geometry(w)[2:] == LOGIN_BG_SIZE]


def start_client(case, argv, env=None):
    """The client of argv, stopped when the test ends."""
    client = Client(argv, env=env)
    case.addCleanup(client.stop)
    return client


def server(case):
    """The game servers on the ports the builds name, stopped when the test ends."""
    s = DevServer.on_build_ports()
    case.addCleanup(s.stop)
    return s


def env_with(**values):
    env = dict(os.environ)
    env.update({k: str(v) for k, v in values.items()})
    return env
