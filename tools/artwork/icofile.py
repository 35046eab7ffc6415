"""Writes Windows .ico files: DIB images (32-bit or 8-bit with an AND mask)
and PNG-compressed images, as many as given."""

import io
import struct

from PIL import Image


def _rows_bottom_up(h):
    return range(h - 1, -1, -1)


def _and_mask(alpha, w, h):
    """1 bit per pixel, set where the pixel is transparent; rows padded to 32 bits."""
    stride = ((w + 31) // 32) * 4
    out = bytearray()
    px = alpha.load()
    for y in _rows_bottom_up(h):
        row = bytearray(stride)
        for x in range(w):
            if px[x, y] < 128:
                row[x // 8] |= 0x80 >> (x % 8)
        out += row
    return bytes(out)


def _bitmap_header(w, h, bits, image_size, colours):
    # Height is doubled: the colour image followed by the AND mask.
    return struct.pack("<IiiHHIIiiII", 40, w, h * 2, 1, bits, 0, image_size, 0, 0, colours, 0)


def dib32(img):
    img = img.convert("RGBA")
    w, h = img.size
    px = img.load()
    xor = bytearray()
    for y in _rows_bottom_up(h):
        for x in range(w):
            r, g, b, a = px[x, y]
            xor += bytes((b, g, r, a))
    mask = _and_mask(img.getchannel("A"), w, h)
    return _bitmap_header(w, h, 32, len(xor) + len(mask), 0) + bytes(xor) + mask


def dib8(img):
    """256-colour image; transparency comes from the AND mask only."""
    img = img.convert("RGBA")
    w, h = img.size
    alpha = img.getchannel("A")
    # Semi-transparent edge pixels keep their own colour, solid where kept.
    rgb = Image.new("RGB", img.size, (0, 0, 0))
    rgb.paste(img.convert("RGB"), (0, 0), alpha.point(lambda a: 255 if a >= 128 else 0))
    pal_img = rgb.quantize(colors=256, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.NONE)
    palette = pal_img.getpalette()[:256 * 3]
    palette += [0] * (256 * 3 - len(palette))
    pal = bytearray()
    for i in range(256):
        r, g, b = palette[i * 3:i * 3 + 3]
        pal += bytes((b, g, r, 0))
    stride = (w + 3) // 4 * 4
    px = pal_img.load()
    xor = bytearray()
    for y in _rows_bottom_up(h):
        row = bytearray(stride)
        for x in range(w):
            row[x] = px[x, y]
        xor += row
    mask = _and_mask(alpha, w, h)
    return _bitmap_header(w, h, 8, len(xor) + len(mask), 256) + bytes(pal) + bytes(xor) + mask


def png_bytes(img):
    buf = io.BytesIO()
    img.convert("RGBA").save(buf, "PNG", optimize=True)
    return buf.getvalue()


def write_ico(entries):
    """entries: list of (image, kind) with kind "32", "8" or "png"; returns bytes."""
    blobs = []
    for img, kind in entries:
        if kind == "32":
            blobs.append((img.size, 32, dib32(img)))
        elif kind == "8":
            blobs.append((img.size, 8, dib8(img)))
        else:
            blobs.append((img.size, 32, png_bytes(img)))
    out = bytearray(struct.pack("<HHH", 0, 1, len(blobs)))
    offset = 6 + 16 * len(blobs)
    for (w, h), bits, data in blobs:
        out += struct.pack("<BBBBHHII", w % 256, h % 256, 0, 0, 1, bits, len(data), offset)
        offset += len(data)
    for _, _, data in blobs:
        out += data
    return bytes(out)
