"""Tab-strip skins: bitmap 106 (flat style) and bitmap 107 (rounded style).

Every tab picture is drawn three-slice by the strip (14-pixel sides kept,
middle stretched), so all columns between the sides are identical. Edge
pixels are blended with the strip background of their row, since the key
colour allows no partial transparency.
"""

import math

from PIL import Image, ImageDraw

import paint as P
import theme as T

KEY = P.KEY_TAB

FLAT = dict(size=(415, 25), tab=(122, 25), tabs_x=(1, 123, 245), glyphs_x=(367, 379, 391, 403),
            glyph_top=6, bg=(T.FLAT_BG_TOP, T.FLAT_BG_BOTTOM))
ROUND = dict(size=(421, 28), tab=(124, 26), tabs_x=(1, 125, 249), glyphs_x=(373, 385, 397, 409),
             glyph_top=7, bg=(T.ROUND_BG_TOP, T.ROUND_BG_BOTTOM))
GLYPH = 12


def _fillet(points, radii, steps=10):
    """Polygon with the given vertices rounded by the given radii."""
    out = []
    n = len(points)
    for i, (vx, vy) in enumerate(points):
        r = radii[i]
        if r <= 0:
            out.append((vx, vy))
            continue
        ax, ay = points[i - 1]
        bx, by = points[(i + 1) % n]
        ux, uy = ax - vx, ay - vy
        wx, wy = bx - vx, by - vy
        lu, lw = math.hypot(ux, uy), math.hypot(wx, wy)
        ux, uy, wx, wy = ux / lu, uy / lu, wx / lw, wy / lw
        half = math.acos(max(-1.0, min(1.0, ux * wx + uy * wy))) / 2
        d = r / math.tan(half)
        bxs, bys = ux + wx, uy + wy
        lb = math.hypot(bxs, bys)
        cx, cy = vx + bxs / lb * r / math.sin(half), vy + bys / lb * r / math.sin(half)
        a0 = math.atan2(vy + uy * d - cy, vx + ux * d - cx)
        a1 = math.atan2(vy + wy * d - cy, vx + wx * d - cx)
        da = (a1 - a0 + math.pi) % (2 * math.pi) - math.pi
        out.extend((cx + r * math.cos(a0 + da * k / steps), cy + r * math.sin(a0 + da * k / steps))
                   for k in range(steps + 1))
    return out


def _trapezoid(w, h, inset, top, radius):
    slope = 11 / 23  # horizontal run of the slanted sides per row
    shift = inset * math.sqrt(1 + slope * slope)

    def left(y):
        return shift + (h - y) * slope

    pts = [(left(h + 0.5), h + 0.5), (left(top), top), (w - left(top), top), (w - left(h + 0.5), h + 0.5)]
    return _fillet(pts, [0, radius, radius, 0])


FLAT_LOOK = {  # state: (body top, body bottom, outline)
    "normal": ((214, 234, 250), (166, 204, 238), (22, 88, 156)),
    "hover": ((240, 248, 255), (198, 226, 250), (22, 88, 156)),
    "selected": ((255, 255, 255), (238, 245, 252), (14, 104, 196)),
}
ROUND_LOOK = {
    "normal": ((200, 218, 248), (150, 180, 236), (34, 72, 156)),
    "hover": ((226, 236, 253), (182, 206, 246), (34, 72, 156)),
    "selected": ((255, 255, 255), (232, 240, 252), (34, 72, 156)),
}


def _strip_bg_rows(style, rows):
    """Colours the strip shows behind a tab at each row: the background column
    (flat: 1 : 1; rounded: 28 rows stretched to 32, nearest row)."""
    top, bottom = style["bg"]
    col = P.ramp(top, bottom, style["size"][1])
    if style is FLAT:
        return col[:rows]
    return [col[y * 28 // 32] for y in range(rows)]


def _tab(style, state, w):
    h = style["tab"][1]
    size = (w, h)
    top, bottom, rim = (FLAT_LOOK if style is FLAT else ROUND_LOOK)[state]
    if style is FLAT:
        outer = P.polygon_mask(size, _trapezoid(w, h, 0, 2, 3))
        inner = P.polygon_mask(size, _trapezoid(w, h, 1, 3, 2))
        gloss = P.polygon_mask(size, _trapezoid(w, h, 1.6, 3, 2))
        gloss.paste(0, P.dbox((0, 4, w, h)))
    else:
        outer = P.rounded_mask(size, (0, 2, w, h), 5)
        inner = P.rounded_mask(size, (1, 3, w - 1, h - 1), 4)
        gloss = P.rounded_mask(size, (2, 3, w - 2, h - 2), 3)
        gloss.paste(0, P.dbox((0, 4, w, h)))
    img = P.vgradient(size, _strip_bg_rows(style, h))
    P.paint(img, rim, outer)
    P.paint(img, P.vgradient_stops(size, [(0, top), (1, bottom)]), inner)
    P.paint(img, (255, 255, 255), P.scale_mask(gloss, 0.6))
    return P.keyed(img, outer, KEY)


def _body_colour(style, state, row):
    top, bottom, _ = (FLAT_LOOK if style is FLAT else ROUND_LOOK)[state]
    return P.mix(top, bottom, row / (style["tab"][1] - 1))


def _glyph(style, kind):
    """12 x 12 close glyph; kind is selected, normal, hot or pressed."""
    size = (GLYPH, GLYPH)
    row = style["glyph_top"] + GLYPH // 2
    behind = {"selected": "selected", "normal": "normal"}.get(kind, "hover")
    img = P.solid(size, _body_colour(style, behind, row))
    cross = P.line_mask(size, [((3.6, 3.6), (8.4, 8.4)), ((8.4, 3.6), (3.6, 8.4))], 1.5)
    if kind in ("hot", "pressed"):
        disc = P.ellipse_mask(size, (0, 0, GLYPH, GLYPH))
        top, bottom = ((236, 88, 72), (192, 40, 28)) if kind == "hot" else ((132, 26, 18), (96, 14, 8))
        P.paint(img, P.vgradient_stops(size, [(0, top), (1, bottom)]), disc)
        P.paint(img, (255, 255, 255) if kind == "hot" else (255, 214, 206), cross)
        return P.keyed(img, disc, KEY)
    ink = (92, 112, 146) if kind == "selected" else (36, 66, 118)
    P.paint(img, ink, cross)
    return P.keyed(img, cross, KEY)


def skin(style):
    w, h = style["size"]
    img = P.solid(style["size"], KEY)
    img.paste(P.vgradient(P.cells(0, 1, 1)[0][1:] + (h,), P.ramp(*style["bg"], h)), (0, 0))
    for x, state in zip(style["tabs_x"], ("normal", "hover", "selected")):
        dx, tw = P.cells(x, style["tab"][0], 1)[0]
        img.paste(_tab(style, state, tw), (dx, 0))
    for x, kind in zip(style["glyphs_x"], ("selected", "normal", "hot", "pressed")):
        img.paste(_glyph(style, kind), (P.d(x), 0))
    return img


def flat_skin():
    return skin(FLAT)


def round_skin():
    return skin(ROUND)


def draw_strip(style, width, captions, selected, hover=-1, mouse=0, left_margin=10):
    """Preview of a strip with the given tabs, following the strip's own
    painting recipe (three-slice tabs, keyed copies), for the artwork sheet."""
    sk = skin(style)
    h = 25 if style is FLAT else 32
    strip = sk.crop((0, 0, 1, style["size"][1])).resize((width, h), Image.NEAREST)
    flat = style is FLAT
    area_w, n = width - left_margin, len(captions)
    full = min(108, round((area_w - 14) / n)) if flat else min(200, round((area_w - 5 * n) / n))
    lefts, x = [], 14 if flat else 0
    for _ in captions:
        lefts.append(x)
        x += full + (0 if flat else 5)
    area = strip.crop((left_margin, 0, width, h))
    d = ImageDraw.Draw(area)
    fnt = P.font("cjk", 12)

    def tab(i, sel):
        L = lefts[i]
        src_x = style["tabs_x"][2 if sel else 1 if i == hover else 0]
        tw, th = style["tab"]
        x0, dw = (L - 14, full + 14) if flat else (L, full)
        pic = sk.crop((src_x, 0, src_x + tw, th))
        mid = pic.crop((14, 0, tw - 14, th)).resize((dw - 28, th), Image.BILINEAR)
        out = Image.new("RGB", (dw, th))
        out.paste(pic.crop((0, 0, 14, th)), (0, 0))
        out.paste(mid, (14, 0))
        out.paste(pic.crop((tw - 14, 0, tw, th)), (dw - 14, 0))
        keymask = Image.new("L", out.size, 0)
        keymask.putdata([0 if p == KEY else 255 for p in out.getdata()])
        area.paste(out, (x0, 0), keymask)
        tx = L + (0 if flat else 12)
        tw_text = full - (26 if sel and flat else 38 if flat else 28)
        ink = (4, 96, 163) if sel else (0, 0, 0)
        d.text((tx + tw_text / 2, th / 2), captions[i], font=fnt, fill=ink, anchor="mm")
        gx = style["glyphs_x"][0 if sel else 1]
        if i == hover and mouse:
            gx = style["glyphs_x"][1 + mouse]
        g = sk.crop((gx, 0, gx + GLYPH, GLYPH))
        gm = Image.new("L", g.size, 0)
        gm.putdata([0 if p == KEY else 255 for p in g.getdata()])
        area.paste(g, (L + full - (24 if flat else 20), style["glyph_top"]), gm)

    for i in reversed(range(len(captions))):
        if i != selected:
            tab(i, False)
    tab(selected, True)
    strip.paste(area, (left_margin, 0))
    return strip
