"""One run of the Linux client at a GTK scale factor, on a display of its own
whose size is the usual 1280 x 1024 logical pixels times the scale. Drives
the splash, the login and the main window as a player would, with every
position given in logical pixels and multiplied by the scale, and writes
what it saw as JSON for test_scale_linux.py to judge.

    tools/with-display --wm --dbus --size 2560x2048x24 -- \\
        /usr/bin/python3 tests/e2e/scale_session.py --scale 2 --out result.json --shots DIR
"""
import argparse
import json
import os
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from brekmoor_e2e import (LINUX_CLIENT, Client, DevServer, screen_size, screenshot,  # noqa: E402
                          set_root_colour, still_screenshot, visible_windows, wait_for, window_geometry, xdotool)

CAPTION = "^Brekmoor客户端$"
# Logical pixels, as the scale-1 suites use them.
LOGIN_BG = (1191, 700)
LOGIN = (1237, 696)
PAGE_IN_LOGIN = (388, 151)
ACCOUNT_ALDRIC = (551, 127)
BACKDROP = "#20c040"
TAB_CLOSE = (349, 16)  # the first tab's close glyph in the main window
DIALOG = (242, 140)


def client_env(tmp, scale):
    env = dict(os.environ)
    env["GDK_SCALE"] = str(scale)
    env.pop("GDK_DPI_SCALE", None)
    env["TMPDIR"] = str(tmp)
    env["XDG_CACHE_HOME"] = str(tmp / "cache")
    env["XDG_CONFIG_HOME"] = str(tmp / "config")
    return env


def windows_of(client, size):
    out = xdotool("search", "--onlyvisible", "--pid", client.proc.pid)
    return [int(w) for w in out.split() if window_geometry(int(w))[2:] == size] if out else []


def splash(tmp, scale, shots, out):
    # A login page that never completes keeps the splash on the screen; the
    # desktop's colour shows where the splash's outline leaves it out.
    set_root_colour(BACKDROP)
    server = DevServer.on_build_ports("--fault", "game:/micro/=slow:600000")
    client = Client([str(LINUX_CLIENT)], env=client_env(tmp, scale))
    try:
        found = wait_for(lambda: visible_windows("^Brekmoor$"), timeout=20)
        out["splash"] = list(window_geometry(found[0])) if found else None
        still_screenshot(shots / "splash.png")  # once the picture is on the screen
    finally:
        client.stop()
        server.stop()


def journey(tmp, scale, shots, out):
    s = scale
    server = DevServer.on_build_ports()
    client = Client([str(LINUX_CLIENT)], env=client_env(tmp, scale))
    try:
        bg = wait_for(lambda: windows_of(client, (LOGIN_BG[0] * s, LOGIN_BG[1] * s)), timeout=30)
        login = wait_for(lambda: windows_of(client, (LOGIN[0] * s, LOGIN[1] * s)), timeout=10)
        out["login_background"] = list(window_geometry(bg[0])) if bg else None
        out["login"] = list(window_geometry(login[0])) if login else None
        if not login:
            return
        # Not yet a wait on a mark: the page arrives (a still screen may come
        # before it does).
        time.sleep(1.5)
        screenshot(shots / "login.png")
        x, y, _, _ = window_geometry(login[0])
        # A click on the first account card, at its logical place times the scale.
        xdotool("mousemove", "--sync", x + (PAGE_IN_LOGIN[0] + ACCOUNT_ALDRIC[0]) * s,
                y + (PAGE_IN_LOGIN[1] + ACCOUNT_ALDRIC[1]) * s)
        xdotool("click", 1)

        def main_window():
            for w in visible_windows(CAPTION):
                if window_geometry(w)[2:] not in ((LOGIN_BG[0] * s, LOGIN_BG[1] * s), (LOGIN[0] * s, LOGIN[1] * s)):
                    return w
            return None
        main = wait_for(main_window, timeout=20)
        if not main:
            return
        time.sleep(2.0)  # the game page loads (not yet a wait on a mark, as above)
        out["main_maximised"] = list(window_geometry(main))
        xdotool("mousemove", "--sync", 5 * s, 700 * s)  # off every control, so none is hovered
        still_screenshot(shots / "main_maximised.png")
        # The maximise/restore button, at its logical place times the scale.
        mx, my, mw, _ = window_geometry(main)
        logical_w = mw // s
        xdotool("mousemove", "--sync", mx + ((logical_w * 15 - 1105) // 15 + 12) * s, my + 10 * s)
        xdotool("click", 1)
        maximised = window_geometry(main)
        wait_for(lambda: window_geometry(main) != maximised, timeout=5)
        xdotool("mousemove", "--sync", 5 * s, 1000 * s)
        still_screenshot(shots / "main_restored.png")
        out["main_restored"] = list(window_geometry(main))
        # The close glyph of the only tab, at its logical place times the
        # scale: closing the last tab asks first.
        rx, ry, _, _ = window_geometry(main)
        xdotool("mousemove", "--sync", rx + TAB_CLOSE[0] * s, ry + TAB_CLOSE[1] * s)
        xdotool("click", 1)
        dialog = wait_for(lambda: windows_of(client, (DIALOG[0] * s, DIALOG[1] * s)), timeout=5)
        out["tab_close_dialog"] = list(window_geometry(dialog[0])) if dialog else None
    finally:
        client.stop()
        server.stop()
        if out.get("tab_close_dialog") is None:
            # What the client said, for the judge to show when a step was missed.
            out["client_output"] = client.output()[-4000:]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--scale", type=int, required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--shots", required=True)
    args = ap.parse_args()
    shots = Path(args.shots)
    shots.mkdir(parents=True, exist_ok=True)
    tmp = shots / "home"
    tmp.mkdir(exist_ok=True)
    out = {"scale": args.scale, "screen": list(screen_size())}
    try:
        splash(tmp, args.scale, shots, out)
        journey(tmp, args.scale, shots, out)
    finally:
        Path(args.out).write_text(json.dumps(out))
    return 0


if __name__ == "__main__":
    sys.exit(main())
