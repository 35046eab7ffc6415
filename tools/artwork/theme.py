"""The skin's colours and the shapes that every picture shares."""

import math

from PIL import Image, ImageDraw, ImageFilter

import paint as P

# Dark outline around every skinned frame and button.
OUTLINE = (22, 56, 122)
# Title bar: the same blue as the rounded tab strip's background so that the
# strip, which lies over the title bar from row 3 to row 34, blends in.
TITLE_TOP = (100, 143, 230)
TITLE_BOTTOM = (36, 79, 166)
TITLE_FIRST_ROW = 3
TITLE_LAST_ROW = 34
# Side and bottom borders of a skinned window.
BORDER = (44, 88, 176)
BORDER_INNER = (142, 176, 232)
CLIENT = (255, 255, 255)

# Flat tab strip background (bitmap 106) and rounded one (bitmap 107).
FLAT_BG_TOP, FLAT_BG_BOTTOM = (61, 162, 232), (15, 106, 172)
ROUND_BG_TOP, ROUND_BG_BOTTOM = (100, 143, 230), (36, 79, 166)

GOLD_LIGHT = (252, 228, 150)
GOLD = (222, 178, 88)
GOLD_DARK = (150, 102, 34)
NIGHT = (10, 20, 48)

CLOSE_HOT_TOP, CLOSE_HOT_BOTTOM = (238, 92, 74), (196, 42, 30)
CLOSE_DOWN_TOP, CLOSE_DOWN_BOTTOM = (150, 30, 22), (118, 18, 12)


def title_colour(row):
    """Colour of row `row` of the title bar (row 0 is the outline)."""
    if row <= 0:
        return OUTLINE
    t = (row - TITLE_FIRST_ROW) / (TITLE_LAST_ROW - TITLE_FIRST_ROW)
    c = P.mix(TITLE_TOP, TITLE_BOTTOM, max(-0.1, min(1.0, t)))
    if row == 1:
        return P.lighten(c, 0.45)  # soft highlight along the top
    if row == 2:
        return P.lighten(c, 0.12)
    return c


def title_rows(first, count):
    return [title_colour(r) for r in range(first, first + count)]


def _bezier(p0, p1, p2, p3, n):
    pts = []
    for i in range(n + 1):
        t = i / n
        a, b, c, d = (1 - t) ** 3, 3 * t * (1 - t) ** 2, 3 * t * t * (1 - t), t ** 3
        pts.append((a * p0[0] + b * p1[0] + c * p2[0] + d * p3[0],
                    a * p0[1] + b * p1[1] + c * p2[1] + d * p3[1]))
    return pts


def shield_points(box, steps=24):
    """Heater shield inside box: raised top edge, straight sides, pointed base."""
    x0, y0, x1, y1 = box
    w, h = x1 - x0, y1 - y0
    xm = (x0 + x1) / 2
    top = [(x0 + w * u, y0 + h * 0.07 * (1 - math.sin(math.pi * u)))
           for u in (i / steps for i in range(steps + 1))]
    right = _bezier((x1, y0 + h * 0.07), (x1, y0 + h * 0.62),
                    (xm + w * 0.22, y0 + h * 0.86), (xm, y1), steps)
    left = _bezier((xm, y1), (xm - w * 0.22, y0 + h * 0.86),
                   (x0, y0 + h * 0.62), (x0, y0 + h * 0.07), steps)
    return top + right[1:] + left[1:]


def crest(size, ss=8, letter=True):
    """The Brekmoor crest (gold-rimmed blue shield with a silver B) as RGBA,
    `size` logical pixels wide, drawn at the current scale's resolution."""
    scale = P.S
    device = P.d(size)
    P.set_scale(1)  # drawn below in device pixels
    try:
        return _crest(device, ss, letter, size, scale)
    finally:
        P.set_scale(scale)


def _crest(size, ss, letter, logical, scale):
    S = size * ss
    w = h = S
    # The shield is a little taller than wide; keep a one-pixel margin.
    m = ss * max(0.5, logical * 0.03) * scale
    sh = h - 2 * m
    small = logical <= 32
    sw = min(w - 2 * m, sh * (0.9 if small else 0.84))
    box = ((w - sw) / 2, m, (w + sw) / 2, m + sh)
    rim = max(ss * 1.2 * scale, sw * 0.085)

    def inset(b, d):
        return (b[0] + d, b[1] + d * 0.9, b[2] - d, b[3] - d * 1.35)

    def mask(b):
        im = Image.new("L", (w, h), 0)
        ImageDraw.Draw(im).polygon(shield_points(b), fill=255)
        return im

    outer = mask(box)
    line = mask(inset(box, rim))
    field = mask(inset(box, rim + max(ss * 0.9 * scale, sw * 0.02)))

    rgb = P.vgradient_stops((w, h), [(0, P.lighten(GOLD_LIGHT, 0.3)), (0.45, GOLD), (1, GOLD_DARK)])
    P.paint(rgb, (28, 36, 60), line)
    blue = P.vgradient_stops((w, h), [(0, (84, 136, 228)), (0.55, (34, 74, 168)), (1, (14, 34, 92))])
    P.paint(rgb, blue, field)
    # Gloss over the upper left part of the field.
    gloss = Image.new("L", (w, h), 0)
    ImageDraw.Draw(gloss).ellipse([box[0] - sw * 0.5, box[1] - sh * 0.55,
                                   box[0] + sw * 0.95, box[1] + sh * 0.42], fill=60)
    P.paint(rgb, (255, 255, 255), P.mask_mul(gloss, field))
    if letter and not small:
        fnt = P.font("serif_bold", int(sh * 0.52))
        cx, cy = w / 2, box[1] + sh * 0.45
        shadow = P.text_mask((w, h), (cx + ss * 0.6 * scale, cy + ss * 0.8 * scale), "B", fnt, anchor="mm")
        P.paint(rgb, (6, 16, 44), P.mask_mul(shadow.filter(ImageFilter.GaussianBlur(ss * 0.6 * scale)), field))
        silver = P.vgradient_stops((w, h), [(0, (255, 255, 255)), (0.5, (226, 234, 248)),
                                            (1, (170, 188, 220))])
        P.paint(rgb, silver, P.text_mask((w, h), (cx, cy), "B", fnt, anchor="mm"))
    out = rgb.reduce(ss).convert("RGBA")
    out.putalpha(outer.reduce(ss))
    if letter and small:
        # Small sizes: a hinted letter drawn at the final size stays crisp.
        em = logical * (0.62 if logical < 24 else 0.6)
        fnt = P.font("sans_bold" if logical < 24 else "serif_bold", round(em if scale == 1 else em * scale))
        cx, cy = size / 2, (box[1] + sh * 0.43) / ss
        shadow = P.text_mask(out.size, (cx + 0.5 * scale, cy + 0.7 * scale), "B", fnt, anchor="mm")
        P.over(out, _tinted(shadow, (6, 16, 44), 0.6))
        P.over(out, _tinted(P.text_mask(out.size, (cx, cy), "B", fnt, anchor="mm"), (248, 250, 255), 1.0))
    return out


def _tinted(mask, colour, strength):
    layer = Image.new("RGBA", mask.size, tuple(colour) + (0,))
    layer.putalpha(P.scale_mask(mask, strength))
    return layer


def drop_shadow(alpha, radius, offset, strength, colour=(0, 0, 0)):
    """RGBA shadow layer cast by an alpha mask."""
    sh = Image.new("L", alpha.size, 0)
    sh.paste(alpha, P.at(offset))
    layer = Image.new("RGBA", alpha.size, tuple(colour) + (0,))
    layer.putalpha(P.scale_mask(sh.filter(ImageFilter.GaussianBlur(P.f(radius))), strength))
    return layer
