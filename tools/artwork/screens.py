"""The pictures shown as whole windows: the splash and the login background,
and the login window's minimise and close pictures."""

import random

from PIL import Image, ImageChops, ImageDraw, ImageFilter

import paint as P
import theme as T

LOGIN_SIZE = (1191, 700)
LOGIN_PANEL = (18, 52, 1173, 612)
LOGIN_HEADER_BOTTOM = 136
# Where the login window puts its controls (relative to the common corner).
LOGIN_HOLDER = (389, 152, 389 + 731, 152 + 369)
LOGIN_MIN = dict(pos=(1048, 88), size=(34, 35), centre=(17, 17.5))
LOGIN_CLOSE = dict(pos=(1088, 80), size=(40, 41), centre=(20, 25.5))
LOGIN_DISC = 28

SPLASH_SIZE = (356, 122)
SPLASH_PANEL = (6, 5, 350, 115)

# Shadow pixels fainter than this become fully transparent, so that every
# pixel is either see-through (and lets presses through) or clearly drawn.
ALPHA_FLOOR = 4
# The shadow's faint tail is taken off (and the rest rescaled, so it still
# fades smoothly): where the desktop does not blend partial alpha, every
# non-transparent pixel shows solid, and a short shadow then reads as a dark
# rim rather than a wide dark band.
SHADOW_TAIL = 24


def _ridge(rng, width, base, amplitude, roughness=0.55, levels=8):
    """Mountain ridge heights by midpoint displacement, one value per column."""
    pts = [base + rng.uniform(-amplitude, amplitude) * 0.5 for _ in range(2)]
    amp = amplitude
    for _ in range(levels):
        nxt = []
        for a, b in zip(pts, pts[1:]):
            nxt += [a, (a + b) / 2 + rng.uniform(-amp, amp)]
        nxt.append(pts[-1])
        pts = nxt
        amp *= roughness
    n = len(pts) - 1
    out = []
    for x in range(width):
        f = x * n / max(1, width - 1)
        i = min(n - 1, int(f))
        out.append(pts[i] + (pts[i + 1] - pts[i]) * (f - i))
    return out


def _castle(draw, x, ground, scale, colour, window):
    """A keep with towers and pointed roofs, standing on `ground`."""
    def tower(cx, w, h, roof):
        x0, x1, top = cx - w / 2, cx + w / 2, ground - h
        draw.rectangle([x0, top, x1, ground + 40 * scale], fill=colour)
        if roof:
            draw.polygon([(x0 - w * 0.15, top), (cx, top - w * 1.3), (x1 + w * 0.15, top)], fill=colour)
        else:
            step = w / 5
            for i in range(0, 5, 2):
                draw.rectangle([x0 + i * step, top - step, x0 + (i + 1) * step, top], fill=colour)
        for k in range(int(h // (14 * scale))):
            wy = top + 8 * scale + k * 14 * scale
            if wy < ground - 6 * scale and (k + int(cx)) % 3 != 1:
                draw.rectangle([cx - 0.9 * scale, wy, cx + 0.9 * scale, wy + 3 * scale], fill=window)

    s = scale
    draw.rectangle([x - 46 * s, ground - 34 * s, x + 46 * s, ground + 40 * scale], fill=colour)
    for i in range(-46, 46, 8):
        draw.rectangle([x + i * s, ground - 38 * s, x + (i + 4) * s, ground - 34 * s], fill=colour)
    tower(x - 48 * s, 16 * s, 62 * s, True)
    tower(x + 48 * s, 16 * s, 56 * s, True)
    tower(x - 12 * s, 22 * s, 92 * s, True)
    tower(x + 18 * s, 14 * s, 70 * s, False)
    draw.rectangle([x - 3 * s, ground - 11 * s, x + 3 * s, ground - 2 * s], fill=window)


def night_scene(size, seed, horizon, castle=None, stars=140, moon=None):
    """Night landscape: starry sky, moon, three ridges with mist, a castle."""
    rng = random.Random(seed)
    lw, lh = size
    img = P.vgradient_stops(size, [(0, (8, 16, 42)), (horizon * 0.7, (26, 52, 108)),
                                   (horizon, (70, 110, 170)), (1, (40, 66, 120))])
    w, h = img.size  # device pixels from here on
    sky = Image.new("RGBA", img.size, (0, 0, 0, 0))
    d = ImageDraw.Draw(sky)
    for _ in range(stars):
        x, y = rng.uniform(0, lw), rng.uniform(0, lh * horizon * 0.95)
        a = int(rng.uniform(60, 230) * (1 - y / (lh * horizon)) ** 0.5)
        r = P.f(rng.choice((0.6, 0.6, 0.6, 0.9, 1.3)))
        x, y = P.f(x), P.f(y)
        d.ellipse([x - r, y - r, x + r, y + r], fill=(230, 240, 255, a))
    P.over(img, sky.filter(ImageFilter.GaussianBlur(P.f(0.35))))
    if moon:
        mx, my, mr = moon
        disc = P.ellipse_mask(size, (mx - mr, my - mr, mx + mr, my + mr))
        P.over(img, P.glow(disc, mr * 1.6, (170, 200, 255), 0.55))
        P.paint(img, (236, 240, 250), disc)
        bite = P.ellipse_mask(size, (mx - mr * 0.55, my - mr * 1.15, mx + mr * 1.5, my + mr * 0.85))
        P.paint(img, (200, 212, 236), P.scale_mask(P.mask_mul(disc, bite), 0.35))
    layers = [((70, 104, 162), 0.62, 0.20), ((40, 66, 120), 0.76, 0.12), ((16, 30, 66), 0.90, 0.08)]
    ss = 3
    for i, (colour, base, amp) in enumerate(layers):
        ridge = _ridge(rng, w * ss, h * base * ss, h * amp * ss, roughness=0.5 + 0.04 * i)
        big = Image.new("L", (w * ss, h * ss), 0)
        ImageDraw.Draw(big).polygon([(0, h * ss)] + [(x, ridge[x]) for x in range(w * ss)]
                                    + [(w * ss - 1, h * ss)], fill=255)
        if castle and i == 1:
            cx, scale = castle
            cx, scale = P.f(cx), P.f(scale)
            ground = ridge[int(cx * ss)] + P.f(4) * ss
            lit = Image.new("L", (w * ss, h * ss), 0)
            _castle(ImageDraw.Draw(big), cx * ss, ground, scale * ss, 255, 255)
            _castle(ImageDraw.Draw(lit), cx * ss, ground, scale * ss, 0, 255)
        m = big.reduce(ss)
        shade = P.vgradient_stops(size, [(0, P.lighten(colour, 0.12)), (1, P.darken(colour, 0.5))])
        P.paint(img, shade, m)
        if castle and i == 1:
            lights = lit.reduce(ss)
            P.over(img, P.glow(lights, 2.5, (255, 190, 90), 0.8))
            P.paint(img, (255, 206, 120), lights)
        if i < 2:  # mist between the ridges
            mist = Image.new("L", img.size, 0)
            y = P.d(int(lh * (base + amp * 0.9)))
            ImageDraw.Draw(mist).rectangle([0, y - h * 0.025, w, y + h * 0.025], fill=80)
            P.paint(img, (160, 190, 230), mist.filter(ImageFilter.GaussianBlur(h * 0.03)))
    return img


def _vignette(img, box, strength):
    w, h = img.size[0] / P.S, img.size[1] / P.S
    inner = P.rounded_mask(img, (box[0] + w * 0.06, box[1] + h * 0.08, box[2] - w * 0.06,
                                      box[3] - h * 0.08), 30)
    shade = ImageChops.invert(inner.filter(ImageFilter.GaussianBlur(P.f(min(w, h) * 0.08))))
    P.paint(img, T.NIGHT, P.scale_mask(shade, strength))


def _rings(img, box, radius, gold=0.75):
    """Dark outer edge and a gold hairline just inside it."""
    outer = P.rounded_mask(img, box, radius)
    in1 = P.rounded_mask(img, (box[0] + 1, box[1] + 1, box[2] - 1, box[3] - 1), radius - 1)
    in2 = P.rounded_mask(img, (box[0] + 2, box[1] + 2, box[2] - 2, box[3] - 2), radius - 2)
    P.paint(img, (6, 12, 32), P.mask_sub(outer, in1))
    P.paint(img, T.GOLD, P.scale_mask(P.mask_sub(in1, in2), gold))
    return outer


def _title(img, centre, size, glow_colour=(120, 170, 255), anchor="mm"):
    fnt = P.font("serif_bold", size)
    m = P.text_mask(img, centre, "Brekmoor", fnt, anchor)
    P.over(img, P.glow(m, size * 0.22, glow_colour, 0.9))
    shadow = Image.new("L", img.size, 0)
    shadow.paste(m, P.at((1, 2)))
    P.paint(img, (4, 10, 30), P.scale_mask(shadow.filter(ImageFilter.GaussianBlur(P.f(1.2))), 0.9))
    box = m.getbbox()
    gold = P.vgradient_stops(img, [(0, T.GOLD_LIGHT), (1, T.GOLD_LIGHT)])
    if box:
        y0, y1 = box[1], box[3]
        rows = []
        for y in range(img.size[1]):
            t = min(1, max(0, (y - y0) / max(1, y1 - y0)))
            rows.append(P.mix((255, 246, 206), T.GOLD, t) if t < 0.55
                        else P.mix(T.GOLD, T.GOLD_DARK, (t - 0.55) / 0.45))
        gold = P.vgradient(img, rows)
    P.paint(img, gold, m)


def _edge_fade(size, width=5):
    """255 inside, falling to 0 at the picture's outermost pixels."""
    width = P.d(width)
    m = Image.new("L", size, 255)
    d = ImageDraw.Draw(m)
    for i in range(width):
        d.rectangle([i, i, size[0] - 1 - i, size[1] - 1 - i], outline=255 * i // width)
    return m


def _finish(rgb, shape_alpha, shadow):
    """RGBA picture: rgb where shape_alpha, shadow elsewhere; the shadow fades
    out completely before the picture's edge and faint pixels are cleared."""
    out = shadow.copy()
    tail = shadow.getchannel("A").point(lambda a: P.clamp((a - SHADOW_TAIL) * 255 / (255 - SHADOW_TAIL)))
    out.putalpha(P.mask_mul(tail, _edge_fade(shadow.size)))
    layer = rgb.convert("RGBA")
    layer.putalpha(shape_alpha)
    out.alpha_composite(layer)
    alpha = out.getchannel("A").point(lambda a: 0 if a < ALPHA_FLOOR else a)
    clear = Image.new("RGBA", out.size, (0, 0, 0, 0))
    return Image.composite(out, clear, alpha.point(lambda a: 255 if a else 0))


def splash():
    size = SPLASH_SIZE
    x0, y0, x1, y1 = SPLASH_PANEL
    img = P.new("RGB", size, T.NIGHT)
    scene = night_scene((x1 - x0, y1 - y0), 7, 0.62, stars=70, moon=None)
    img.paste(scene, P.at((x0, y0)))
    _vignette(img, SPLASH_PANEL, 0.6)
    halo = P.ellipse_mask(size, (120, 20, 330, 96))
    P.over(img, P.glow(halo, 18, (90, 140, 230), 0.35))
    crest = T.crest(92)
    crest_alpha = P.new("L", size, 0)
    crest_alpha.paste(crest.getchannel("A"), P.at((14, 16)))
    P.over(img, T.drop_shadow(crest_alpha, 3, (1, 3), 0.8))
    img.paste(crest.convert("RGB"), P.at((14, 16)), crest.getchannel("A"))
    _title(img, (226, 56), 46)
    # Ornament under the title: a gold rule fading out to both ends.
    for xd in range(P.d(142), P.d(311)):
        x = xd if P.S == 1 else (xd + 0.5) / P.S - 0.5
        a = 0.9 * (1 - abs(x - 226) / 85)
        for yd in range(P.d(88), P.d(89)):
            img.putpixel((xd, yd), P.mix(img.getpixel((xd, yd)), T.GOLD, a))
    P.paint(img, T.GOLD_LIGHT, P.polygon_mask(size, [(226.5, 84.5), (230, 88.5), (226.5, 92.5), (223, 88.5)]))
    shape = _rings(img, SPLASH_PANEL, 12)
    shadow = T.drop_shadow(shape, 2, (0, 1), 0.7)
    return _finish(img, shape, shadow)


def login_background():
    size = LOGIN_SIZE
    px0, py0, px1, py1 = LOGIN_PANEL
    img = P.new("RGB", size, T.NIGHT)
    scene = night_scene((px1 - px0, py1 - py0), 2026, 0.70, castle=(178, 1.15), stars=320,
                        moon=(270, 190, 22))
    img.paste(scene, P.at((px0, py0)))
    _vignette(img, LOGIN_PANEL, 0.55)
    # Header band in the skin's title blue.
    header = P.rounded_mask(size, (px0, py0, px1, py1), 16)
    header.paste(0, P.dbox((0, LOGIN_HEADER_BOTTOM, size[0], size[1])))
    rows = [(0, P.lighten(T.TITLE_TOP, 0.18)), (0.5, T.TITLE_TOP), (1, P.darken(T.TITLE_BOTTOM, 0.25))]
    band = P.new("RGB", size)
    band.paste(P.vgradient_stops((size[0], LOGIN_HEADER_BOTTOM - py0), rows), P.at((0, py0)))
    P.paint(img, band, header)
    P.fill_rect(img, (px0, LOGIN_HEADER_BOTTOM, px1 + 1, LOGIN_HEADER_BOTTOM + 1), T.GOLD)
    P.fill_rect(img, (px0, LOGIN_HEADER_BOTTOM + 1, px1 + 1, LOGIN_HEADER_BOTTOM + 2), (8, 18, 46))
    # Glass plate and bevel around the browser holder.
    hx0, hy0, hx1, hy1 = LOGIN_HOLDER
    plate = P.rounded_mask(size, (hx0 - 16, hy0 - 11, hx1 + 16, hy1 + 12), 10)
    P.over(img, T.drop_shadow(plate, 8, (0, 4), 0.6))
    P.paint(img, (8, 18, 46), P.scale_mask(plate, 0.62))
    inner = P.rounded_mask(size, (hx0 - 15, hy0 - 10, hx1 + 15, hy1 + 11), 9)
    P.paint(img, T.GOLD, P.scale_mask(P.mask_sub(plate, inner), 0.8))
    P.fill_rect(img, (hx0 - 3, hy0 - 3, hx1 + 3, hy1 + 3), (10, 22, 56))
    P.fill_rect(img, (hx0 - 1, hy0 - 1, hx1 + 1, hy1 + 1), (150, 184, 236))
    P.fill_rect(img, (hx0, hy0, hx1, hy1), (242, 246, 252))
    _title(img, (222, 95), 46, glow_colour=(255, 214, 130), anchor="lm")
    shape = _rings(img, LOGIN_PANEL, 16)
    crest = T.crest(176, ss=4)
    cpos = (44, 4)
    crest_alpha = P.new("L", size, 0)
    crest_alpha.paste(crest.getchannel("A"), P.at(cpos))
    P.over(img, T.drop_shadow(crest_alpha, 4, (2, 4), 0.75))
    img.paste(crest.convert("RGB"), P.at(cpos), crest.getchannel("A"))
    silhouette = P.mask_max(shape, crest_alpha)
    shadow = T.drop_shadow(silhouette, 5, (0, 4), 0.7)
    return _finish(img, silhouette, shadow)


def _login_button(bg, layout, close):
    w, h = layout["size"]
    x, y = layout["pos"]
    size = (w, h)
    img = bg.crop(P.dbox((x, y, x + w, y + h))).convert("RGB")
    cx, cy = layout["centre"]
    r = LOGIN_DISC / 2
    disc = P.ellipse_mask(size, (cx - r, cy - r, cx + r, cy + r))
    body = P.ellipse_mask(size, (cx - r + 1.2, cy - r + 1.2, cx + r - 1.2, cy + r - 1.2))
    top, bottom = ((236, 90, 70), (164, 30, 20)) if close else ((96, 144, 226), (30, 66, 150))
    shadow = P.new("L", size, 0)
    shadow.paste(disc, P.at((0, 2)))
    P.paint(img, (2, 6, 20), P.scale_mask(shadow.filter(ImageFilter.GaussianBlur(P.f(1.2))), 0.6))
    P.paint(img, (230, 238, 252) if not close else (255, 206, 196), disc)
    P.paint(img, P.vgradient_stops(size, [(0, top), (1, bottom)]), body)
    gloss = P.ellipse_mask(size, (cx - r * 0.72, cy - r * 0.86, cx + r * 0.72, cy + r * 0.1))
    P.paint(img, (255, 255, 255), P.scale_mask(P.mask_mul(gloss, body), 0.28))
    if close:
        glyph = P.line_mask(size, [((cx - 5, cy - 5), (cx + 5, cy + 5)), ((cx + 5, cy - 5), (cx - 5, cy + 5))], 2.4)
    else:
        glyph = P.line_mask(size, [((cx - 5.5, cy + 1), (cx + 5.5, cy + 1))], 2.6)
    P.paint(img, (255, 255, 255), glyph)
    # Pixels outside the disc (and its faint shadow) take the login window's
    # key colour, so the background picture shows through them.
    coverage = P.mask_max(disc, shadow.point(lambda a: 255 if a > 200 else 0))
    return P.keyed(img, coverage, P.KEY_LOGIN, threshold=40)


def login_buttons(bg):
    """Minimise (34 x 35) and close (40 x 41) pictures, edges blended with
    the part of the login background that lies under each."""
    flat = Image.new("RGB", bg.size, (0, 0, 0))
    flat.paste(bg, (0, 0), bg.getchannel("A"))
    return _login_button(flat, LOGIN_MIN, False), _login_button(flat, LOGIN_CLOSE, True)
