"""Window chrome: the frame bitmap, caption-row buttons, logo, text buttons
and the exit dialog's buttons."""

import paint as P
import theme as T

FRAME_SIZE = (94, 85)
# The title bar control shows rows 0..32; the frame's title band is 36 rows.
FRAME_TITLE_ROWS = 36
BUTTON_H = 18
BUTTON_TOP = 1  # caption-row buttons sit one pixel below the window's top


def frame():
    """Bitmap 108: rounded top corners, blue title band, 4-pixel blue border
    (outline, two body rows, a light inner line) around a white client area."""
    w, h = FRAME_SIZE
    img = P.solid(FRAME_SIZE, T.OUTLINE)
    P.paint(img, T.BORDER, P.rounded_mask(FRAME_SIZE, (1, 1, w - 1, h - 1), 3))
    title = P.vgradient(FRAME_SIZE, [T.title_colour(r) for r in range(h)])
    tmask = P.rounded_mask(FRAME_SIZE, (1, 1, w - 1, h - 1), 3)
    tmask.paste(0, P.dbox((0, FRAME_TITLE_ROWS, w, h)))
    P.paint(img, title, tmask)
    P.fill_rect(img, (3, FRAME_TITLE_ROWS, w - 3, h - 3), T.BORDER_INNER)
    P.fill_rect(img, (4, FRAME_TITLE_ROWS, w - 4, h - 4), T.CLIENT)
    return img


def _rect(size, x0, y0, x1, y1):
    m = P.new("L", size, 0)
    P.fill_rect(m, (x0, y0, x1, y1), 255)
    return m


def _glyph_min(size):
    w, _ = size
    return _rect(size, w // 2 - 5, 11, w // 2 + 5, 13)


def _glyph_max(size):
    w, _ = size
    x0 = (w - 10) // 2
    m = _rect(size, x0, 4, x0 + 10, 14)
    return P.mask_sub(m, _rect(size, x0 + 1, 6, x0 + 9, 13))


def _glyph_restore(size):
    w, _ = size
    x0 = (w - 10) // 2
    back = P.mask_sub(_rect(size, x0 + 3, 3, x0 + 11, 10), _rect(size, x0 + 4, 5, x0 + 10, 9))
    front_box = _rect(size, x0, 6, x0 + 8, 14)
    front = P.mask_sub(front_box, _rect(size, x0 + 1, 8, x0 + 7, 13))
    return P.mask_max(P.mask_sub(back, front_box), front)


def _glyph_close(size):
    w, _ = size
    c = w / 2
    return P.line_mask(size, [((c - 4, 5), (c + 4, 13)), ((c + 4, 5), (c - 4, 13))], 1.9)


def _glyph_tool(size):
    w, _ = size
    c = w // 2
    bar = _rect(size, c - 5, 5, c + 5, 7)
    tri = P.polygon_mask(size, [(c - 5, 9), (c + 5, 9), (c, 14)])
    return P.mask_max(bar, tri)


def _button_frame(width, glyph_fn, state, danger=False):
    """One state picture of a caption-row button (0 normal, 1 hover, 2 pressed)."""
    size = (width, BUTTON_H)
    base = P.vgradient(size, T.title_rows(BUTTON_TOP, BUTTON_H))
    if state:
        outer = P.rounded_mask(size, (1, -4, width - 1, BUTTON_H), 4)
        inner = P.rounded_mask(size, (2, -4, width - 2, BUTTON_H - 1), 3)
        if danger:
            top, bottom = ((T.CLOSE_HOT_TOP, T.CLOSE_HOT_BOTTOM) if state == 1
                           else (T.CLOSE_DOWN_TOP, T.CLOSE_DOWN_BOTTOM))
            rim = (250, 160, 148) if state == 1 else (86, 10, 6)
        elif state == 1:
            rows = T.title_rows(BUTTON_TOP, BUTTON_H)
            top, bottom = P.lighten(rows[0], 0.30), P.lighten(rows[-1], 0.22)
            rim = P.lighten(rows[-1], 0.55)
        else:
            rows = T.title_rows(BUTTON_TOP, BUTTON_H)
            top, bottom = P.darken(rows[0], 0.42), P.darken(rows[-1], 0.25)
            rim = T.OUTLINE
        P.paint(base, rim, outer)
        P.paint(base, P.vgradient_stops(size, [(0, top), (1, bottom)]), inner)
    glyph = glyph_fn(size)
    dy = 1 if state == 2 else 0
    shadow = P.new("L", size, 0)
    shadow.paste(glyph, P.at((0, dy + 1)))
    P.paint(base, (10, 28, 70) if not danger or state == 0 else (90, 14, 8), P.scale_mask(shadow, 0.55))
    lifted = P.new("L", size, 0)
    lifted.paste(glyph, P.at((0, dy)))
    P.paint(base, (255, 255, 255), lifted)
    return base


def caption_strip(width, faces, danger=False):
    """Horizontal strip: for each face, normal, hover and pressed pictures."""
    looks = [(f, s) for f in faces for s in range(3)]
    strip = P.new("RGB", (width * len(looks), BUTTON_H))
    for (x, w), (f, s) in zip(P.cells(0, width, len(looks)), looks):
        strip.paste(_button_frame(w, f, s, danger), (x, 0))
    return strip


def caption_buttons():
    return {
        101: caption_strip(24, [_glyph_min]),
        102: caption_strip(25, [_glyph_max, _glyph_restore]),
        103: caption_strip(43, [_glyph_close], danger=True),
        104: caption_strip(24, [_glyph_tool]),
    }


LOGO_TOP = 2  # the logo picture lies two pixels below the window's top


def logo():
    """Bitmap 105: the crest on the title band, opaque, 29 x 29."""
    img = P.vgradient((29, 29), T.title_rows(LOGO_TOP, 29))
    img.paste(T.crest(29).convert("RGB"), (0, 0), T.crest(29).getchannel("A"))
    return img


TEXT_BUTTON_H = 22


def text_button_background():
    """13 x 22 strip of three 4-pixel states (normal, hover, pressed); each
    state is stretched across the whole button, so its columns are uniform.
    The buttons touch the window's top, so row 0 carries the outline."""
    rows = T.title_rows(0, TEXT_BUTTON_H)
    hover = [rows[0], P.lighten(rows[1], 0.55)] + [P.lighten(c, 0.24) for c in rows[2:-1]]
    hover.append(P.lighten(rows[-1], 0.45))
    pressed = [rows[0], P.darken(rows[1], 0.45)] + [P.darken(c, 0.24) for c in rows[2:]]
    img = P.new("RGB", (13, TEXT_BUTTON_H))
    for i, col in enumerate((rows, hover, pressed, pressed)):
        x, w = P.cells(i * 4, 4 if i < 3 else 1, 1)[0]
        img.paste(P.vgradient((w, TEXT_BUTTON_H), col), (x, 0))
    return img


def _white_icon(size, mask):
    """White glyph with a soft dark shadow, as RGBA."""
    shadow = P.new("L", size, 0)
    shadow.paste(mask, P.at((0, 1)))
    out = P.new("RGBA", size, (8, 22, 60, 0))
    out.putalpha(P.scale_mask(shadow, 0.5))
    glyph = P.new("RGBA", size, (255, 255, 255, 0))
    glyph.putalpha(mask)
    out.alpha_composite(glyph)
    return out


def icon_other_user():
    size = (13, TEXT_BUTTON_H)
    head = P.ellipse_mask(size, (3.9, 4.6, 9.1, 9.8))
    body = P.ellipse_mask(size, (1.6, 11.0, 11.4, 21.0))
    body.paste(0, P.dbox((0, 16, 13, 22)))
    return _white_icon(size, P.mask_max(head, body))


def icon_game_site():
    size = (16, TEXT_BUTTON_H)
    ring = P.mask_sub(P.ellipse_mask(size, (1.8, 4.8, 14.2, 17.2)), P.ellipse_mask(size, (3.1, 6.1, 12.9, 15.9)))
    merid = P.mask_sub(P.ellipse_mask(size, (5.3, 4.8, 10.7, 17.2)), P.ellipse_mask(size, (6.5, 6.0, 9.5, 16.0)))
    lines = P.line_mask(size, [((2.5, 11), (13.5, 11)), ((3.6, 8.2), (12.4, 8.2)), ((3.6, 13.8), (12.4, 13.8))], 1.0)
    lines = P.mask_mul(lines, P.ellipse_mask(size, (2.4, 5.4, 13.6, 16.6)))
    return _white_icon(size, P.mask_max(P.mask_max(ring, merid), lines))


DIALOG_BUTTON = (75, 22)


def _dialog_frame(label, primary, state, w):
    h = DIALOG_BUTTON[1]
    size = (w, h)
    img = P.solid(size, T.CLIENT)  # the dialog's own surface is white
    if primary:
        top, bottom, rim, ink = (104, 152, 236), (40, 86, 178), T.OUTLINE, (255, 255, 255)
    else:
        top, bottom, rim, ink = (252, 253, 255), (214, 224, 240), (128, 150, 190), (30, 50, 92)
    if state == 1:
        top, bottom = P.lighten(top, 0.25), P.lighten(bottom, 0.22)
        rim = P.lighten(rim, 0.15) if primary else (84, 124, 200)
    elif state == 2:
        top, bottom = P.darken(bottom, 0.22), P.darken(top, 0.12 if primary else 0.18)
    outer = P.rounded_mask(size, (0, 0, w, h), 3)
    inner = P.rounded_mask(size, (1, 1, w - 1, h - 1), 2)
    P.paint(img, rim, outer)
    P.paint(img, P.vgradient_stops(size, [(0, top), (1, bottom)]), inner)
    if state != 2:  # gloss line under the top edge
        P.paint(img, (255, 255, 255), P.scale_mask(_rect(size, 2, 1, w - 2, 2), 0.35))
    dy = 1 if state == 2 else 0
    fnt = P.font("cjk", 12)
    if primary:
        P.over(img, P.text_layer(size, (w / 2 + dy, h / 2 + dy + 1), label, fnt,
                                 (10, 30, 80, 110), "mm"))
    P.over(img, P.text_layer(size, (w / 2 + dy, h / 2 + dy), label, fnt, ink + (255,), "mm"))
    return img


def dialog_button(label, primary):
    strip = P.new("RGB", (DIALOG_BUTTON[0] * 3, DIALOG_BUTTON[1]))
    for s, (x, w) in enumerate(P.cells(0, DIALOG_BUTTON[0], 3)):
        strip.paste(_dialog_frame(label, primary, s, w), (x, 0))
    return strip
