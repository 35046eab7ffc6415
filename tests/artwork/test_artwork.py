"""Checks the committed artwork against what the windows rely on: sizes,
formats, regions the controls cut out, key colours and transparency.

    /usr/bin/python3 -m unittest discover -s tests/artwork
"""

import os
import struct
import subprocess
import sys
import tempfile
import unittest
import filecmp

from PIL import Image

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
RES = os.path.join(ROOT, "resources")
KEY_TAB = (255, 0, 255)
KEY_LOGIN = (254, 254, 254)


def read_list():
    entries = []
    with open(os.path.join(RES, "resources.txt"), encoding="utf-8") as f:
        for n, line in enumerate(f, 1):
            body = line.split("#", 1)[0].strip()
            if body:
                parts = body.split()
                entries.append((n, parts))
    return entries


def resource(rtype, rid):
    for _, parts in read_list():
        if parts[0] == rtype and int(parts[1]) == rid:
            return os.path.join(RES, parts[2])
    raise AssertionError("%s %d is not listed in resources.txt" % (rtype, rid))


def rgb(rtype, rid):
    return Image.open(resource(rtype, rid)).convert("RGB")


def column(img, x, y0, y1):
    return [img.getpixel((x, y)) for y in range(y0, y1)]


def row(img, y, x0, x1):
    return [img.getpixel((x, y)) for x in range(x0, x1)]


class ResourceListTest(unittest.TestCase):
    def test_lines_parse_and_name_existing_unique_files(self):
        with open(os.path.join(RES, "resources.txt"), encoding="utf-8") as f:
            # The build reads the list with CMake, which splits lines at ";".
            self.assertNotIn(";", f.read())
        seen, files = set(), set()
        for n, parts in read_list():
            self.assertEqual(len(parts), 3, "line %d: want <TYPE> <ID> <file>" % n)
            rtype, rid, fname = parts
            # Scaled sets carry the 1x type suffixed by their percentage.
            self.assertRegex(rtype, r"^[A-Z]+(_150|_200)?$", "line %d" % n)
            self.assertRegex(rid, r"^[0-9]+$", "line %d" % n)
            self.assertNotIn((rtype, int(rid)), seen, "line %d: duplicate id" % n)
            seen.add((rtype, int(rid)))
            self.assertTrue(os.path.isfile(os.path.join(RES, fname)), "line %d: %s missing" % (n, fname))
            self.assertRegex(fname, r"^[a-z0-9_]+\.[a-z]+$", "line %d: file names are snake_case" % n)
            files.add(fname)
        required = {("PNG", 101), ("PNG", 102), ("ICON", 101)} | {("BITMAP", i) for i in range(101, 109)}
        self.assertLessEqual(required, seen)
        unlisted = set(os.listdir(RES)) - files - {"resources.txt"}
        self.assertEqual(unlisted, set(), "files in resources/ that the build would not embed")


BITMAP_SIZES = {101: (72, 18), 102: (150, 18), 103: (129, 18), 104: (72, 18), 105: (29, 29),
                106: (415, 25), 107: (421, 28), 108: (94, 85), 201: (34, 35), 202: (40, 41),
                203: (13, 22), 206: (225, 22), 207: (225, 22)}


class BitmapFormatTest(unittest.TestCase):
    def test_bitmaps_are_uncompressed_24_bit_of_the_designed_size(self):
        for rid, (w, h) in BITMAP_SIZES.items():
            with self.subTest(bitmap=rid):
                with open(resource("BITMAP", rid), "rb") as f:
                    data = f.read()
                self.assertEqual(data[:2], b"BM")
                hdr, bw, bh, planes, bits, comp = struct.unpack_from("<IiiHHI", data, 14)
                self.assertEqual((hdr, planes, bits, comp), (40, 1, 24, 0))
                self.assertEqual((bw, abs(bh)), (w, h))
                stride = (w * 3 + 3) // 4 * 4
                offset = struct.unpack_from("<I", data, 10)[0]
                self.assertEqual(len(data), offset + stride * h)

    def test_state_pictures_differ_from_each_other(self):
        # A strip whose hover or pressed picture equals the normal one shows
        # no feedback; usually a sign of a mislaid frame width.
        for rid, count in ((101, 3), (102, 6), (103, 3), (104, 3), (206, 3), (207, 3)):
            img = rgb("BITMAP", rid)
            w = img.size[0] // count
            frames = [img.crop((i * w, 0, (i + 1) * w, img.size[1])).tobytes() for i in range(count)]
            with self.subTest(bitmap=rid):
                self.assertEqual(len(set(frames)), count)


class FrameBitmapTest(unittest.TestCase):
    """The title frame tiles pieces of bitmap 108 (Printform and the title
    bar); tiles only join without seams when their pixels repeat."""

    def setUp(self):
        self.img = rgb("BITMAP", 108)

    def test_title_band_columns_repeat_between_the_corners(self):
        ref = column(self.img, 47, 0, 36)
        for x in range(6, 88):
            self.assertEqual(column(self.img, x, 0, 36), ref, "column %d" % x)
        top, bottom = ref[1], ref[34]
        self.assertGreater(sum(top), sum(bottom), "title gradient runs light to dark")
        self.assertGreater(top[2], top[0], "title band is blue")

    def test_side_borders_repeat_vertically_where_they_are_tiled(self):
        for x in list(range(0, 4)) + list(range(90, 94)):
            col = column(self.img, x, 40, 81)
            self.assertEqual(len(set(col)), 1, "column %d" % x)

    def test_bottom_border_repeats_horizontally(self):
        for y in range(81, 85):
            self.assertEqual(len(set(row(self.img, y, 6, 88))), 1, "row %d" % y)

    def test_client_area_is_white(self):
        self.assertEqual(set(self.img.crop((4, 36, 90, 81)).getdata()), {(255, 255, 255)})


class CaptionRowTest(unittest.TestCase):
    def test_normal_pictures_continue_the_title_band(self):
        # The buttons sit one pixel below the window's top, on the title
        # band; their normal pictures must not show as boxes on it.
        band = column(rgb("BITMAP", 108), 47, 1, 19)
        for rid, count in ((101, 3), (102, 6), (103, 3), (104, 3)):
            img = rgb("BITMAP", rid)
            w = img.size[0] // count
            normals = (0, 3) if count == 6 else (0,)
            for i in normals:
                with self.subTest(bitmap=rid, frame=i):
                    self.assertEqual(column(img, i * w, 0, 18), band)
                    self.assertEqual(column(img, i * w + w - 1, 0, 18), band)

    def test_logo_background_continues_the_title_band(self):
        logo = rgb("BITMAP", 105)
        band = column(rgb("BITMAP", 108), 47, 2, 31)
        self.assertEqual(column(logo, 0, 0, 29), band)

    def test_text_button_states_stretch_without_smearing(self):
        img = rgb("BITMAP", 203)
        for s in range(3):
            cols = {tuple(column(img, s * 4 + i, 0, 22)) for i in range(4)}
            self.assertEqual(len(cols), 1, "state %d columns differ" % s)
        self.assertEqual(column(img, 0, 0, 22), column(rgb("BITMAP", 108), 47, 0, 22))


class TabSkinTest(unittest.TestCase):
    CASES = [
        # id, size, background ends, tab x ranges, tab height, glyph x starts
        (106, (415, 25), ((61, 162, 232), (15, 106, 172)), ((1, 122), (123, 244), (245, 366)), 25,
         (367, 379, 391, 403)),
        (107, (421, 28), ((100, 143, 230), (36, 79, 166)), ((1, 124), (125, 248), (249, 372)), 26,
         (373, 385, 397, 409)),
    ]

    def test_regions_key_colour_and_three_slice_middles(self):
        for rid, size, (top, bottom), tabs, tab_h, glyphs in self.CASES:
            with self.subTest(bitmap=rid):
                img = rgb("BITMAP", rid)
                w, h = size
                self.assertEqual(img.size, size)
                bg = column(img, 0, 0, h)
                self.assertEqual((bg[0], bg[-1]), (top, bottom))
                self.assertNotIn(KEY_TAB, bg)
                for x0, x1 in tabs:
                    pic = img.crop((x0, 0, x1 + 1, h))
                    self.assertEqual(pic.size[0], x1 - x0 + 1)
                    # Drawn: the tab body is there, left and right sides included.
                    self.assertNotEqual(pic.getpixel((pic.size[0] // 2, tab_h // 2)), KEY_TAB)
                    self.assertNotEqual(pic.getpixel((14, tab_h - 2)), KEY_TAB)
                    # The strip stretches the middle; identical columns keep it clean.
                    middle = {tuple(column(pic, x, 0, h)) for x in range(14, pic.size[0] - 14)}
                    self.assertEqual(len(middle), 1, "tab at %d" % x0)
                    # Rows below the tab picture are transparent.
                    self.assertEqual(set(pic.crop((0, tab_h, pic.size[0], h)).getdata()) - {KEY_TAB}, set())
                    # Corners are keyed out.
                    self.assertEqual(pic.getpixel((0, 0)), KEY_TAB)
                for gx in glyphs:
                    cell = img.crop((gx, 0, gx + 12, h))
                    self.assertEqual(set(cell.crop((0, 12, 12, h)).getdata()), {KEY_TAB})
                    self.assertGreater(sum(1 for p in cell.crop((0, 0, 12, 12)).getdata() if p != KEY_TAB), 10)
                self.assertEqual(gx + 12, w)

    def test_no_near_key_fringes(self):
        # Pixels close to the key but not equal would show as pink fringes.
        for rid in (106, 107):
            near = [p for p in rgb("BITMAP", rid).getdata()
                    if p != KEY_TAB and abs(p[0] - 255) + p[1] + abs(p[2] - 255) < 90]
            self.assertEqual(near, [], "bitmap %d" % rid)


class LayeredPictureTest(unittest.TestCase):
    def check_alpha(self, img, size, opaque_boxes):
        self.assertEqual(img.mode, "RGBA")
        self.assertEqual(img.size, size)
        a = img.getchannel("A")
        w, h = size
        # The outermost ring lets presses through everywhere.
        ring = row(a, 0, 0, w) + row(a, h - 1, 0, w) + column(a, 0, 0, h) + column(a, w - 1, 0, h)
        self.assertEqual(set(ring), {0})
        for box in opaque_boxes:
            self.assertEqual(a.crop(box).getextrema(), (255, 255), "box %r" % (box,))
        # Faint shadow remnants are cleared rather than left nearly invisible.
        self.assertEqual([v for v in a.getdata() if 0 < v < 4], [])

    def test_splash(self):
        img = Image.open(resource("PNG", 102))
        self.check_alpha(img, (356, 122), [(18, 17, 338, 103)])

    def test_login_background(self):
        img = Image.open(resource("PNG", 101))
        holder = (389, 152, 389 + 731, 152 + 369)
        buttons = [(1048, 88, 1048 + 34, 88 + 35), (1088, 80, 1088 + 40, 80 + 41)]
        self.check_alpha(img, (1191, 700), [holder] + buttons + [(40, 140, 1150, 590)])
        # Below the panel the picture is see-through.
        self.assertEqual(img.getchannel("A").crop((0, 660, 1191, 700)).getextrema(), (0, 0))


class LoginButtonTest(unittest.TestCase):
    def test_pictures_on_the_login_key_colour(self):
        for rid, size in ((201, (34, 35)), (202, (40, 41))):
            with self.subTest(bitmap=rid):
                img = rgb("BITMAP", rid)
                self.assertEqual(img.size, size)
                w, h = size
                for p in ((0, 0), (w - 1, 0), (0, h - 1), (w - 1, h - 1)):
                    self.assertEqual(img.getpixel(p), KEY_LOGIN)
                centre = img.crop((w // 2 - 6, h // 2 - 4, w // 2 + 6, h // 2 + 8))
                self.assertNotIn(KEY_LOGIN, list(centre.getdata()))


def ico_entries(data):
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    out = []
    for i in range(count):
        w, h, colours, _, planes, bits, size, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
        out.append((w or 256, h or 256, bits, data[offset:offset + size]))
    return (reserved, kind), out


class IconTest(unittest.TestCase):
    def setUp(self):
        with open(resource("ICON", 101), "rb") as f:
            self.data = f.read()

    def test_six_images_in_the_expected_forms(self):
        head, entries = ico_entries(self.data)
        self.assertEqual(head, (0, 1))
        self.assertEqual(len(entries), 6)
        forms = set()
        for w, h, bits, blob in entries:
            if blob.startswith(b"\x89PNG"):
                import io
                self.assertEqual(Image.open(io.BytesIO(blob)).size, (w, h))
                forms.add((w, "png"))
                continue
            hdr, bw, bh, planes, bcount, comp = struct.unpack_from("<IiiHHI", blob, 0)
            self.assertEqual((hdr, bw, bh, planes, bcount, comp), (40, w, 2 * h, 1, bits, 0))
            palette = 256 * 4 if bits == 8 else 0
            xor = (w * bits // 8 + 3) // 4 * 4 * h
            mask = (w + 31) // 32 * 4 * h
            self.assertEqual(len(blob), 40 + palette + xor + mask)
            forms.add((w, bits))
        self.assertEqual(forms, {(16, 32), (32, 32), (48, 32), (16, 8), (32, 8), (256, "png")})

    def test_small_images_load_with_gdkpixbuf(self):
        try:
            import gi
            gi.require_version("GdkPixbuf", "2.0")
            from gi.repository import GdkPixbuf
        except (ImportError, ValueError):
            self.skipTest("GdkPixbuf bindings not installed")
        for size in (16, 32):
            loader = GdkPixbuf.PixbufLoader.new_with_type("ico")
            loader.set_size(size, size)
            loader.write(self.data)
            loader.close()
            pb = loader.get_pixbuf()
            self.assertEqual((pb.get_width(), pb.get_height(), pb.get_has_alpha()), (size, size, True))


class GeneratorTest(unittest.TestCase):
    def test_generator_is_deterministic(self):
        gen = os.path.join(ROOT, "tools", "artwork", "generate.py")
        with tempfile.TemporaryDirectory() as tmp:
            outs = []
            for run in ("a", "b"):
                out = os.path.join(tmp, run)
                r = subprocess.run([sys.executable, gen, "--out", out, "--sheet", os.path.join(out, "sheet.png")],
                                   capture_output=True, text=True)
                if r.returncode != 0 and "no font" in r.stderr + r.stdout:
                    self.skipTest("fonts for the artwork are not installed")
                self.assertEqual(r.returncode, 0, r.stderr)
                outs.append(out)
            names = sorted(os.listdir(outs[0]))
            self.assertEqual(names, sorted(os.listdir(outs[1])))
            _, mismatch, errors = filecmp.cmpfiles(outs[0], outs[1], names, shallow=False)
            self.assertEqual((mismatch, errors), ([], []))
            # Every committed file, the 1x pictures byte for byte among them,
            # is what the generator writes today.
            committed = sorted(os.listdir(RES))
            self.assertEqual(sorted(n for n in names if n != "sheet.png"), committed)
            _, mismatch, errors = filecmp.cmpfiles(outs[0], RES, committed, shallow=False)
            self.assertEqual((mismatch, errors), ([], []))


if __name__ == "__main__":
    unittest.main()
