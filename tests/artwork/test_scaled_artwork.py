"""Checks the 1.5x and 2x artwork against the 1x pictures: sizes by the
edge rounding rule, the regions the controls cut out, key colours, and that
each is drawn at its own resolution rather than enlarged from the 1x pixels.

    /usr/bin/python3 -m unittest discover -s tests/artwork
"""

import os
import unittest

from PIL import Image, ImageChops, ImageStat

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
RES = os.path.join(ROOT, "resources")
KEY_TAB = (255, 0, 255)
KEY_LOGIN = (254, 254, 254)
SETS = ((150, 1.5), (200, 2))


def listed():
    out = {}
    with open(os.path.join(RES, "resources.txt"), encoding="utf-8") as f:
        for line in f:
            body = line.split("#", 1)[0].split()
            if body:
                out[(body[0], int(body[1]))] = os.path.join(RES, body[2])
    return out


def dev(v, factor):
    # Halves to the even neighbour, as the client rounds.
    return int(round(v * factor))


class ScaledSetTest(unittest.TestCase):
    def setUp(self):
        self.list = listed()
        self.pictures = [(t, i) for t, i in self.list if t in ("PNG", "BITMAP")]

    def test_every_picture_has_both_sets_as_png_of_the_rounded_size(self):
        self.assertGreater(len(self.pictures), 0)
        for rtype, rid in self.pictures:
            one = Image.open(self.list[(rtype, rid)])
            for pct, factor in SETS:
                with self.subTest(resource=(rtype, rid), set=pct):
                    path = self.list.get(("%s_%d" % (rtype, pct), rid))
                    self.assertIsNotNone(path, "not listed")
                    with open(path, "rb") as f:
                        self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")
                    img = Image.open(path)
                    self.assertEqual(img.size, (dev(one.size[0], factor), dev(one.size[1], factor)))
                    # Alpha where the 1x picture has it; keyed bitmaps stay opaque.
                    self.assertEqual(img.mode, "RGBA" if rtype == "PNG" else "RGB")

    def test_drawn_at_their_resolution_and_showing_the_same_picture(self):
        for rtype, rid in self.pictures:
            one = Image.open(self.list[(rtype, rid)]).convert("RGBA")
            for pct, factor in SETS:
                with self.subTest(resource=(rtype, rid), set=pct):
                    img = Image.open(self.list[("%s_%d" % (rtype, pct), rid)]).convert("RGBA")
                    # Shrunk back to 1x it looks like the 1x picture (both over
                    # grey: the colour of transparent pixels does not count)...
                    down = img.resize(one.size, Image.BOX)
                    grey = Image.new("RGBA", one.size, (128, 128, 128, 255))
                    diff = ImageStat.Stat(ImageChops.difference(Image.alpha_composite(grey, down),
                                                                Image.alpha_composite(grey, one))).mean
                    self.assertLess(max(diff), 24, "differs from the 1x picture: %r" % diff)
                    if factor == 2:
                        # ...but it is not the 1x picture with its pixels doubled.
                        up = one.resize(img.size, Image.NEAREST)
                        changed = ImageChops.difference(up, img).convert("L").point(lambda v: 255 if v > 8 else 0)
                        self.assertGreater(ImageStat.Stat(changed).mean[0], 0.0)


class ScaledSkinTest(unittest.TestCase):
    """The controls cut the 1x regions out of a scaled picture at the scaled
    edges (each edge rounded on its own), so the pieces must be there."""

    def test_tab_skins_keep_their_regions_and_key(self):
        cases = [(106, (1, 123, 245), 122, 25, (367, 379, 391, 403)),
                 (107, (1, 125, 249), 124, 26, (373, 385, 397, 409))]
        lst = listed()
        for rid, tabs, tab_w, tab_h, glyphs in cases:
            for pct, s in SETS:
                with self.subTest(bitmap=rid, set=pct):
                    img = Image.open(lst[("BITMAP_%d" % pct, rid)]).convert("RGB")
                    w, h = img.size
                    self.assertNotIn(KEY_TAB, [img.getpixel((0, y)) for y in range(h)])
                    for x0 in tabs:
                        a, b = dev(x0, s), dev(x0 + tab_w, s)
                        self.assertNotEqual(img.getpixel(((a + b) // 2, dev(tab_h, s) // 2)), KEY_TAB)
                        self.assertEqual(img.getpixel((a, 0)), KEY_TAB)  # rounded corner
                        # Three-slice middles are uniform at the scaled side width.
                        cols = {tuple(img.getpixel((x, y)) for y in range(h))
                                for x in range(a + dev(14, s), b - dev(14, s))}
                        self.assertEqual(len(cols), 1, "tab at %d" % x0)
                    for gx in glyphs:
                        cell = img.crop((dev(gx, s), 0, dev(gx + 12, s), h))
                        self.assertEqual(set(cell.crop((0, dev(12, s), cell.size[0], h)).getdata()), {KEY_TAB})
                        self.assertGreater(sum(1 for p in cell.getdata() if p != KEY_TAB), 10)
                    # No pink fringes at the edges.
                    near = [p for p in img.getdata()
                            if p != KEY_TAB and abs(p[0] - 255) + p[1] + abs(p[2] - 255) < 90]
                    self.assertEqual(near, [])

    def test_state_strips_differ_per_state_and_frame_tiles_repeat(self):
        lst = listed()
        for pct, s in SETS:
            for rid, count in ((101, 3), (102, 6), (103, 3), (104, 3), (206, 3), (207, 3)):
                with self.subTest(bitmap=rid, set=pct):
                    img = Image.open(lst[("BITMAP_%d" % pct, rid)]).convert("RGB")
                    one_w = Image.open(lst[("BITMAP", rid)]).size[0] // count
                    frames = [img.crop((dev(i * one_w, s), 0, dev((i + 1) * one_w, s), img.size[1])).tobytes()
                              for i in range(count)]
                    self.assertEqual(len(set(frames)), count)
            with self.subTest(frame=pct):
                frame = Image.open(lst[("BITMAP_%d" % pct, 108)]).convert("RGB")
                ref = [frame.getpixel((dev(47, s), y)) for y in range(dev(36, s))]
                for x in range(dev(6, s), dev(88, s)):
                    self.assertEqual([frame.getpixel((x, y)) for y in range(dev(36, s))], ref, "column %d" % x)
                self.assertEqual(frame.getpixel((dev(47, s), dev(60, s))), (255, 255, 255))

    def test_login_pictures_keep_key_and_opaque_holes(self):
        lst = listed()
        for pct, s in SETS:
            with self.subTest(set=pct):
                for rid in (201, 202):
                    img = Image.open(lst[("BITMAP_%d" % pct, rid)]).convert("RGB")
                    w, h = img.size
                    for p in ((0, 0), (w - 1, 0), (0, h - 1), (w - 1, h - 1)):
                        self.assertEqual(img.getpixel(p), KEY_LOGIN)
                bg = Image.open(lst[("PNG_%d" % pct, 101)]).getchannel("A")
                holder = (389, 152, 389 + 731, 152 + 369)
                self.assertEqual(bg.crop(tuple(dev(v, s) for v in holder)).getextrema(), (255, 255))
                w, h = bg.size
                self.assertEqual(bg.crop((0, dev(660, s), w, h)).getextrema(), (0, 0))
                splash = Image.open(lst[("PNG_%d" % pct, 102)]).getchannel("A")
                edge = [splash.getpixel((x, 0)) for x in range(splash.size[0])]
                self.assertEqual(set(edge), {0})
                self.assertEqual([v for v in splash.getdata() if 0 < v < 4], [])


if __name__ == "__main__":
    unittest.main()
