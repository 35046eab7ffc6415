"""Writes the program icon's images as PNG files for the desktop's icon theme.

    python3 icon_pngs.py brekmoor.ico OUTDIR 16 32 48 256

For each size asked, OUTDIR/<size>x<size>/apps/brekmoor.png gets the icon's
PNG image of that size, or its 32-bit image of that size converted. Standard
library only: the build needs no imaging package for this.
"""
import struct
import sys
import zlib
from pathlib import Path


def entries(data):
    """(width, height, bits, payload) of every image in an .ico file."""
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    if reserved != 0 or kind != 1:
        raise ValueError("not an icon file")
    out = []
    for i in range(count):
        w, h, _, _, _, bits, size, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
        if offset + size > len(data):
            raise ValueError("image %d runs past the end of the file" % i)
        out.append((w or 256, h or 256, bits, data[offset:offset + size]))
    return out


def png_from_bgra(w, h, rows):
    """A PNG file of a w x h RGBA image given as top-down BGRA rows."""
    raw = bytearray()
    for row in rows:
        raw.append(0)
        for x in range(w):
            b, g, r, a = row[4 * x:4 * x + 4]
            raw += bytes((r, g, b, a))

    def chunk(tag, body):
        return struct.pack(">I", len(body)) + tag + body + struct.pack(">I", zlib.crc32(tag + body))

    header = struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + \
        chunk(b"IEND", b"")


def as_png(w, h, payload):
    if payload.startswith(b"\x89PNG"):
        return payload
    size, dw, dh, _, bits = struct.unpack_from("<IiiHH", payload, 0)
    if bits != 32 or dw != w or dh != 2 * h:
        raise ValueError("%dx%d image is not a 32-bit bitmap" % (w, h))
    stride = 4 * w
    pixels = payload[size:size + stride * h]
    if len(pixels) != stride * h:
        raise ValueError("%dx%d image is cut short" % (w, h))
    bottom_up = [pixels[y * stride:(y + 1) * stride] for y in range(h)]
    return png_from_bgra(w, h, reversed(bottom_up))


def main(argv):
    if len(argv) < 4:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    ico, outdir, sizes = Path(argv[1]), Path(argv[2]), [int(s) for s in argv[3:]]
    images = entries(ico.read_bytes())
    for size in sizes:
        # The PNG or 32-bit form of that size: the 8-bit forms have no alpha.
        found = [(w, payload) for w, h, bits, payload in images if w == size and h == size and bits == 32]
        if not found:
            print("icon_pngs: %s has no %dx%d image" % (ico, size, size), file=sys.stderr)
            return 1
        target = outdir / ("%dx%d" % (size, size)) / "apps" / "brekmoor.png"
        target.parent.mkdir(parents=True, exist_ok=True)
        target.write_bytes(as_png(size, size, found[0][1]))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
