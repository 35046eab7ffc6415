"""Drawing helpers shared by the artwork generators.

Everything here is deterministic: no clocks, no global random state, no
dependence on the machine beyond the installed fonts and Pillow itself.
"""

import os

from PIL import Image, ImageDraw, ImageFilter, ImageFont

# Colour-keyed areas of the tab-strip skins.
KEY_TAB = (255, 0, 255)
# The login window's own surface colour, which the system keys out.
KEY_LOGIN = (254, 254, 254)

# Supersampling factor for anti-aliased vector shapes.
SS = 4

# Device pixels per logical pixel of the pictures being drawn: 1 for the 1x
# set, 1.5 or 2 for the scaled sets. The drawing code works in logical pixels
# (the 1x picture's); these helpers turn them into device pixels, so a scaled
# set is drawn at its own resolution, never enlarged from the 1x pixels. At 1
# every helper is the identity, so the 1x pictures keep their bytes.
S = 1


def set_scale(scale):
    global S
    S = scale


def d(v):
    """A logical position or length as whole device pixels: each edge is
    rounded on its own, halves to the even neighbour (Python's round), so a
    region a..b of the 1x picture is d(a)..d(b) in a scaled one."""
    return v if S == 1 else int(round(v * S))


def f(v):
    """A logical coordinate as a device coordinate, unrounded (for shapes)."""
    return v if S == 1 else v * S


def dsize(size):
    """Device size of a logical size, or an image's own (device) size."""
    if isinstance(size, Image.Image):
        return size.size
    return (d(size[0]), d(size[1]))


def at(pos):
    return (d(pos[0]), d(pos[1]))


def dbox(box):
    return tuple(d(v) for v in box)


def new(mode, size, colour=0):
    return Image.new(mode, dsize(size), colour)


def fill_rect(img, box, colour):
    """Fills the logical rectangle box (right and bottom exclusive)."""
    x0, y0, x1, y1 = dbox(box)
    if x1 > x0 and y1 > y0:
        ImageDraw.Draw(img).rectangle([x0, y0, x1 - 1, y1 - 1], fill=colour)


def cells(x, width, count):
    """Device columns of `count` logical cells of `width` from x, as
    (device left, logical width that fills the device cell exactly)."""
    out = []
    for i in range(count):
        a, b = d(x + i * width), d(x + (i + 1) * width)
        out.append((a, width if S == 1 else (b - a) / S))
    return out

FONT_FILES = {
    "serif_bold": ["/usr/share/fonts/opentype/urw-base35/P052-Bold.otf",
                   "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf"],
    "sans": ["/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"],
    "sans_bold": ["/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"],
    "cjk": ["/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc"],
}

_font_cache = {}


def font(kind, size):
    """Returns a FreeType font of the given kind; the first installed file wins."""
    size = d(size)
    key = (kind, size)
    if key not in _font_cache:
        for path in FONT_FILES[kind]:
            if os.path.exists(path):
                _font_cache[key] = ImageFont.truetype(path, size, index=0)
                break
        else:
            raise SystemExit("artwork: no font for %r; install fonts-urw-base35, "
                             "fonts-dejavu-core and fonts-wqy-zenhei" % kind)
    return _font_cache[key]


def clamp(v):
    return 0 if v < 0 else 255 if v > 255 else int(round(v))


def mix(a, b, t):
    """Colour between a (t = 0) and b (t = 1), per channel, rounded."""
    return tuple(clamp(x + (y - x) * t) for x, y in zip(a, b))


def lighten(c, t):
    return mix(c, (255, 255, 255), t)


def darken(c, t, toward=(8, 20, 52)):
    return mix(c, toward, t)


def ramp(top, bottom, n):
    """n colours from top to bottom inclusive (both ends exact)."""
    if n == 1:
        return [tuple(top)]
    return [mix(top, bottom, i / (n - 1)) for i in range(n)]


def vgradient(size, colours):
    """RGB image whose logical row y has colours[y] (len(colours) == logical
    height); scaled, device rows between two logical rows are blended. With an
    image as size, colours are given per device row."""
    w, h = dsize(size)
    if S != 1 and not isinstance(size, Image.Image):
        n = len(colours)
        rows = []
        for y in range(h):
            t = min(n - 1.0, max(0.0, (y + 0.5) / S - 0.5))
            i = min(n - 2, int(t)) if n > 1 else 0
            rows.append(colours[i] if n == 1 else mix(colours[i], colours[i + 1], t - i))
        colours = rows
    col = Image.new("RGB", (1, h))
    col.putdata(list(colours))
    return col.resize((w, h), Image.NEAREST)


def vgradient_stops(size, stops):
    """Vertical gradient through (position 0..1, colour) stops."""
    w, h = dsize(size)
    rows = []
    for y in range(h):
        t = y / max(1, h - 1)
        for (p0, c0), (p1, c1) in zip(stops, stops[1:]):
            if p0 <= t <= p1:
                rows.append(mix(c0, c1, 0 if p1 == p0 else (t - p0) / (p1 - p0)))
                break
        else:
            rows.append(stops[-1][1])
    return vgradient(size, rows)


def solid(size, colour, mode="RGB"):
    return Image.new(mode, dsize(size), colour)


def mask_of(size, draw_fn, ss=SS):
    """Anti-aliased coverage mask: draw_fn(draw, s) paints white at scale s."""
    w, h = dsize(size)
    big = Image.new("L", (w * ss, h * ss), 0)
    draw_fn(ImageDraw.Draw(big), ss * S)
    return big.reduce(ss)


def rounded_mask(size, box, radius, ss=SS):
    x0, y0, x1, y1 = box

    def draw(d, s):
        d.rounded_rectangle([x0 * s, y0 * s, x1 * s - 1, y1 * s - 1], radius * s, fill=255)
    return mask_of(size, draw, ss)


def ellipse_mask(size, box, ss=SS):
    x0, y0, x1, y1 = box

    def draw(d, s):
        d.ellipse([x0 * s, y0 * s, x1 * s - 1, y1 * s - 1], fill=255)
    return mask_of(size, draw, ss)


def polygon_mask(size, points, ss=SS):
    def draw(d, s):
        d.polygon([(x * s, y * s) for x, y in points], fill=255)
    return mask_of(size, draw, ss)


def line_mask(size, segments, width, ss=SS):
    """Round-capped strokes; segments is a list of ((x0, y0), (x1, y1))."""
    def draw(d, s):
        r = width * s / 2
        for (ax, ay), (bx, by) in segments:
            d.line([(ax * s, ay * s), (bx * s, by * s)], fill=255, width=max(1, round(width * s)))
            for cx, cy in ((ax, ay), (bx, by)):
                d.ellipse([cx * s - r, cy * s - r, cx * s + r, cy * s + r], fill=255)
    return mask_of(size, draw, ss)


def scale_mask(mask, factor):
    return mask.point(lambda a: clamp(a * factor))


def mask_max(a, b):
    from PIL import ImageChops
    return ImageChops.lighter(a, b)


def mask_sub(a, b):
    from PIL import ImageChops
    return ImageChops.subtract(a, b)


def mask_mul(a, b):
    from PIL import ImageChops
    return ImageChops.multiply(a, b)


def paint(base, fill, mask):
    """Paints fill (a colour or an image of base's size) onto base through mask."""
    if not isinstance(fill, Image.Image):
        fill = Image.new(base.mode, base.size, fill if base.mode != "RGBA" or len(fill) == 4
                         else tuple(fill) + (255,))
    elif fill.mode != base.mode:
        fill = fill.convert(base.mode)
    base.paste(fill, (0, 0), mask)


def over(base, layer, pos=(0, 0)):
    """Alpha-composites an RGBA layer over an RGB or RGBA base, in place."""
    pos = at(pos)
    if base.mode == "RGBA":
        base.alpha_composite(layer, pos)
    else:
        base.paste(layer.convert("RGB"), pos, layer.getchannel("A"))


def text_layer(size, xy, text, fnt, fill, anchor="la"):
    """RGBA layer with the text drawn once (FreeType anti-aliasing)."""
    layer = Image.new("RGBA", dsize(size), (0, 0, 0, 0))
    ImageDraw.Draw(layer).text((f(xy[0]), f(xy[1])), text, font=fnt, fill=fill, anchor=anchor)
    return layer


def text_mask(size, xy, text, fnt, anchor="la"):
    m = Image.new("L", dsize(size), 0)
    ImageDraw.Draw(m).text((f(xy[0]), f(xy[1])), text, font=fnt, fill=255, anchor=anchor)
    return m


def glow(mask, radius, colour, strength=1.0):
    """RGBA layer: a blurred halo of the mask in the given colour."""
    blurred = mask.filter(ImageFilter.GaussianBlur(f(radius)))
    layer = Image.new("RGBA", mask.size, tuple(colour) + (0,))
    layer.putalpha(scale_mask(blurred, strength))
    return layer


def keyed(picture, coverage, key, threshold=24):
    """Opaque picture where coverage >= threshold, the key colour elsewhere."""
    out = Image.new("RGB", picture.size, key)
    out.paste(picture.convert("RGB"), (0, 0), coverage.point(lambda a: 255 if a >= threshold else 0))
    return out


def checkerboard(size, cell=8, a=(204, 204, 204), b=(240, 240, 240)):
    w, h = size
    img = Image.new("RGB", size, a)
    d = ImageDraw.Draw(img)
    for y in range(0, h, cell):
        for x in range((y // cell % 2) * cell, w, 2 * cell):
            d.rectangle([x, y, x + cell - 1, y + cell - 1], fill=b)
    return img
