"""The Linux client at GTK scale factors 1 and 2 (GDK_SCALE), each on a
display of 1280 x 1024 logical pixels: windows keep their design sizes in
logical pixels (so they have the scale's square of device pixels), the
skins are the artwork drawn for the scale pixel for pixel, the splash's
outline follows its picture at the device resolution, and clicks at logical
places times the scale hit the same controls. X11's GDK knows only whole
scales; 150 % is covered by the core's scale rule (tests/unit/scale_test.cpp).
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

from brekmoor_e2e import LINUX_CLIENT, PY, ROOT

SPLASH = (356, 122)
LOGIN_BG = (1191, 700)
LOGIN = (1237, 696)
DESIGN = (1036, 639)
DIALOG = (242, 140)
SCREEN = (1280, 1024)
BACKDROP = (0x20, 0xC0, 0x40)
# The close button of the restored main window: 13680 twips from the
# right edge's 730, one pixel down, 43 x 18, its normal picture first.
CLOSE = ((DESIGN[0] * 15 - 730) // 15, 1, 43, 18)


def run_session(scale, folder):
    out = folder / f"scale{scale}.json"
    size = f"{SCREEN[0] * scale}x{SCREEN[1] * scale}x24"
    cmd = [str(ROOT / "tools/with-display"), "--wm", "--dbus", "--size", size, "--", PY,
           str(Path(__file__).with_name("scale_session.py")), "--scale", str(scale), "--out", str(out),
           "--shots", str(folder / f"shots{scale}")]
    with open(folder / f"scale{scale}.err", "w") as err:
        subprocess.run(cmd, timeout=240, check=False, stdout=subprocess.DEVNULL, stderr=err)
    run = json.loads(out.read_text()) if out.exists() else {}
    if run.get("tab_close_dialog") is None:
        # A step was missed: what the session and the client said go with the failures.
        print(f"--- the session at scale {scale} stopped short; it said:\n"
              f"{(folder / f'scale{scale}.err').read_text()[-4000:]}\n--- the client said:\n"
              f"{run.get('client_output', '')}", file=sys.stderr)
    return run


def artwork(name):
    from PIL import Image
    return Image.open(ROOT / "resources" / name).convert("RGBA")


@unittest.skipUnless(LINUX_CLIENT.exists(), "Linux build missing")
class LinuxScale(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = Path(tempfile.mkdtemp(prefix="brek-scale-e2e-"))
        cls.runs = {s: run_session(s, cls.tmp) for s in (1, 2)}

    def shot(self, scale, name):
        from PIL import Image
        path = self.tmp / f"shots{scale}" / name
        self.assertTrue(path.exists(), f"{name} at scale {scale}")
        return Image.open(path).convert("RGB")

    def test_windows_keep_their_design_size_in_logical_pixels(self):
        for s, run in self.runs.items():
            with self.subTest(scale=s):
                self.assertEqual(run.get("screen"), [SCREEN[0] * s, SCREEN[1] * s])
                sw, sh = SCREEN[0] * s, SCREEN[1] * s
                w, h = SPLASH[0] * s, SPLASH[1] * s
                self.assertEqual(run.get("splash"), [(sw - w) // 2, (sh - h) // 2, w, h], "splash, centred")
                self.assertEqual((run.get("login_background") or [0] * 4)[2:], [LOGIN_BG[0] * s, LOGIN_BG[1] * s])
                self.assertEqual((run.get("login") or [0] * 4)[2:], [LOGIN[0] * s, LOGIN[1] * s])
                self.assertEqual(run.get("main_maximised"), [0, 0, sw, sh], "fills the screen")
        # Restored, centred as at 100 %, at twice the device pixels.
        one, two = self.runs[1].get("main_restored"), self.runs[2].get("main_restored")
        self.assertEqual(one[2:], list(DESIGN))
        self.assertEqual(two, [v * 2 for v in one])

    def test_skins_are_the_artwork_of_the_scale_pixel_for_pixel(self):
        from PIL import ImageChops
        files = {1: "caption_close.bmp", 2: "caption_close_200.png"}
        for s in (1, 2):
            with self.subTest(scale=s):
                x, y = self.runs[s]["main_restored"][:2]
                cx, cy, cw, ch = (v * s for v in CLOSE)
                shown = self.shot(s, "main_restored.png").crop((x + cx, y + cy, x + cx + cw, y + cy + ch))
                picture = artwork(files[s]).convert("RGB").crop((0, 0, cw, ch))
                self.assertIsNone(ImageChops.difference(shown, picture).getbbox())
        # At 200 % that is not the 1x picture with its pixels doubled.
        x, y = self.runs[2]["main_restored"][:2]
        cx, cy, cw, ch = (v * 2 for v in CLOSE)
        shown = self.shot(2, "main_restored.png").crop((x + cx, y + cy, x + cx + cw, y + cy + ch))
        doubled = artwork(files[1]).convert("RGB").crop((0, 0, CLOSE[2], CLOSE[3])).resize((cw, ch))
        self.assertIsNotNone(ImageChops.difference(shown, doubled).getbbox())

    def test_the_splash_outline_follows_its_picture_at_the_device_resolution(self):
        names = {1: "splash.png", 2: "splash_200.png"}
        for s in (1, 2):
            with self.subTest(scale=s):
                x, y, w, h = self.runs[s]["splash"]
                shown = self.shot(s, "splash.png").crop((x, y, x + w, y + h))
                alpha = artwork(names[s]).getchannel("A")
                self.assertEqual(alpha.size, (w, h))
                wrong = [(px, py) for py in range(h) for px in range(w)
                         if (shown.getpixel((px, py)) == BACKDROP) != (alpha.getpixel((px, py)) == 0)]
                self.assertEqual(wrong[:10], [])
        # Logical pixels would cut the outline in 2 x 2 blocks; the 2x
        # picture's edge does not follow them, so the check above sees it.
        alpha = artwork(names[2]).getchannel("A")
        mixed = 0
        for by in range(0, alpha.size[1] - 1, 2):
            for bx in range(0, alpha.size[0] - 1, 2):
                block = {alpha.getpixel((bx + i, by + j)) == 0 for i in (0, 1) for j in (0, 1)}
                mixed += len(block) == 2
        self.assertGreater(mixed, 0)

    def test_clicks_at_logical_places_hit_the_same_controls(self):
        # The account card logged in (the main window came), the
        # maximise/restore button restored the window, and the tab strip's
        # hit test found the tab's close glyph (the last tab asks), at both
        # scales.
        for s, run in self.runs.items():
            with self.subTest(scale=s):
                self.assertIsNotNone(run.get("main_maximised"), "the account card was hit")
                self.assertEqual((run.get("main_restored") or [0] * 4)[2:], [DESIGN[0] * s, DESIGN[1] * s],
                                 "the restore button was hit")
                self.assertEqual((run.get("tab_close_dialog") or [0] * 4)[2:], [DIALOG[0] * s, DIALOG[1] * s],
                                 "the tab's close glyph was hit")
        # The dialog is centred in logical pixels as at 100 %.
        one, two = self.runs[1].get("tab_close_dialog"), self.runs[2].get("tab_close_dialog")
        self.assertEqual(two, [v * 2 for v in one or []])

    @classmethod
    def tearDownClass(cls):
        # The picture of the main window at 200 % in docs/ is refreshed only when asked.
        if os.environ.get("BREKMOOR_UPDATE_DOCS") and cls.runs[2].get("main_restored"):
            from PIL import Image
            x, y, w, h = cls.runs[2]["main_restored"]
            with Image.open(cls.tmp / "shots2" / "main_restored.png") as im:
                im.convert("RGB").crop((x, y, x + w, y + h)).save(ROOT / "docs" / "main_window_200_linux.png")
        shutil.rmtree(cls.tmp, ignore_errors=True)


if __name__ == "__main__":
    unittest.main()
