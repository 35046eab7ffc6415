"""The artwork sheet: every picture with its label, and the pictures put
together the way the windows use them."""

from PIL import Image, ImageDraw

import paint as P
import screens as S
import tabs as TB

MARGIN = 24
SHEET_W = 1440
INK = (30, 40, 60)
SUBTLE = (100, 110, 130)


def _px(twips):
    return int(round(twips / 15))


def _keyed_paste(dst, src, pos, key):
    mask = Image.new("L", src.size, 0)
    mask.putdata([0 if p == key else 255 for p in src.convert("RGB").getdata()])
    dst.paste(src.convert("RGB"), pos, mask)


def _state(strip, count, index):
    w = strip.size[0] // count
    return strip.crop((index * w, 0, (index + 1) * w, strip.size[1]))


def _printform(dst, frame):
    """Borders and bottom corners of a form, as the title frame paints them."""
    W, H = dst.size
    fh = frame.size[1]
    for i in range(1, W // 20 + 2):
        dst.paste(frame.crop((20, fh - 4, 40, fh)), (i * 20, H - 4))
    for i in range(1, H // 20 + 2):
        dst.paste(frame.crop((0, 53, 4, fh)), (0, i * 20))
        dst.paste(frame.crop((90, 53, 94, fh)), (W - 4, i * 20))
    dst.paste(frame.crop((0, fh - 4, 36, fh)), (0, H - 4))
    dst.paste(frame.crop((61, fh - 4, 94, fh)), (W - 33, H - 4))


def _title_bar(dst, frame, caption, has_logo):
    W = dst.size[0]
    bar = Image.new("RGB", (W, 33), (222, 222, 222))
    for i in range(1, W // 20 + 2):
        bar.paste(frame.crop((20, 0, 40, 33)), (i * 20, 0))
    bar.paste(frame.crop((0, 0, 36, 33)), (0, 0))
    bar.paste(frame.crop((27, 0, 94, 33)), (W - 67, 0))
    fnt = P.font("sans_bold" if caption.isascii() else "cjk", 12)
    ImageDraw.Draw(bar).text((40 if has_logo else 10, 10), caption, font=fnt, fill=(255, 255, 255))
    dst.paste(bar, (0, 0))


def _round_corners(img, radius):
    mask = P.rounded_mask(img.size, (0, 0, img.size[0], img.size[1]), radius)
    out = Image.new("RGBA", img.size, (0, 0, 0, 0))
    out.paste(img, (0, 0), mask)
    return out


def main_window_mock(res, width=900, height=150, hover=False):
    img = Image.new("RGB", (width, height), (255, 255, 255))
    frame = res["frame"]
    _printform(img, frame)
    _title_bar(img, frame, "Brekmoor", True)
    img.paste(res["logo"], (7, 2))
    strip = TB.draw_strip(TB.ROUND, width - 460, ["Brekmoor", "Brekmoor - 2", "Brekmoor - 3"],
                          selected=0, hover=1 if hover else -1, mouse=1 if hover else 0)
    img.paste(strip, (153, 3))
    state = 1 if hover else 0
    cap_font = P.font("cjk", 12)
    d = ImageDraw.Draw(img)
    for left, w, icon, caption in ((width - 323, 99, res["icon_other_user"], "登录其他帐号"),
                                   (width - 220, 81, res["icon_game_site"], "游戏官网")):
        bg = _state(res["text_button_bg"], 3, state if caption == "游戏官网" else 0).resize((w, 22))
        img.paste(bg, (left, 0))
        tw = d.textlength(caption, font=cap_font)
        x = w / 2 - tw / 2 + icon.size[0] / 2
        img.paste(icon, (int(left + x - icon.size[0]), 0), icon)
        d.text((left + x, 11), caption, font=cap_font, fill=(255, 255, 255), anchor="lm")
        d.line([(left + x, 17), (left + x + tw, 17)], fill=(255, 255, 255))
    for left, strip_img, count, idx in ((width - 122, res["caption_tool"], 3, 0),
                                        (width - 98, res["caption_min"], 3, 0),
                                        (width - 74, res["caption_minmax"], 6, 3),
                                        (width - 49, res["caption_close"], 3, 1 if hover else 0)):
        img.paste(_state(strip_img, count, idx), (left, 1))
    d.rectangle([4, 32, width - 5, height - 5], fill=(236, 240, 246))
    d.text((width / 2, (height + 32) / 2), "game page", font=P.font("sans", 13), fill=SUBTLE, anchor="mm")
    return _round_corners(img, 3)


def dialog_mock(res, hover=False):
    W, H = 242, 140
    img = Image.new("RGB", (W, H), (255, 255, 255))
    _printform(img, res["frame"])
    _title_bar(img, res["frame"], "Brekmoor客户端", False)
    img.paste(_state(res["caption_close"], 3, 1 if hover else 0), (W - 49, 1))
    ImageDraw.Draw(img).text((24, 60), "窗口即将关闭，确定要退出游戏？", font=P.font("cjk", 12), fill=(0, 0, 0))
    img.paste(_state(res["dialog_ok"], 3, 1 if hover else 0).resize((65, 25), Image.BILINEAR), (56, 88))
    img.paste(_state(res["dialog_cancel"], 3, 0).resize((65, 25), Image.BILINEAR), (136, 88))
    return _round_corners(img, 2)


def login_mock(res):
    bg = res["login_bg"]
    desk = P.checkerboard(bg.size, 16, (70, 90, 80), (82, 104, 92)).convert("RGBA")
    desk.alpha_composite(bg)
    d = ImageDraw.Draw(desk)
    x0, y0, x1, y1 = S.LOGIN_HOLDER
    d.rectangle([x0, y0, x1 - 1, y1 - 1], fill=(252, 252, 252))
    d.text(((x0 + x1) / 2, (y0 + y1) / 2), "login page", font=P.font("sans", 22), fill=SUBTLE, anchor="mm")
    _keyed_paste(desk, res["login_min"], S.LOGIN_MIN["pos"], P.KEY_LOGIN)
    _keyed_paste(desk, res["login_close"], S.LOGIN_CLOSE["pos"], P.KEY_LOGIN)
    return desk


def _show(img, scale, board_colour=None):
    shown = img if img.mode == "RGBA" else img.convert("RGBA")
    if scale != 1:
        shown = shown.resize((int(shown.size[0] * scale), int(shown.size[1] * scale)),
                             Image.NEAREST if scale > 1 else Image.LANCZOS)
    if board_colour:
        board = Image.new("RGBA", shown.size, tuple(board_colour) + (255,))
    else:
        board = P.checkerboard(shown.size, 8).convert("RGBA")
    board.alpha_composite(shown)
    return board


def make_sheet(items, res):
    """items: (label, image, scale, board colour or None) in display order."""
    title_font, label_font = P.font("sans_bold", 22), P.font("sans", 13)
    blocks = [("Assembled: login screen (background, minimise and close pictures; 50 %)",
               _show(login_mock(res), 0.5)),
              ("Assembled: main window top row, normal and hovered; exit dialog",
               None)]
    mains = [_show(main_window_mock(res, hover=h), 1) for h in (False, True)]
    dialogs = [_show(dialog_mock(res, hover=h), 1) for h in (False, True)]
    # Flow layout of the single pictures.
    cells = []
    for label, image, scale, board in items:
        cells.append((label, _show(image, scale, board)))
    rows, row, x = [], [], MARGIN
    for label, im in cells:
        w = max(im.size[0], int(label_font.getlength(label)))
        if row and x + w > SHEET_W - MARGIN:
            rows.append(row)
            row, x = [], MARGIN
        row.append((x, label, im))
        x += w + MARGIN
    rows.append(row)
    height = MARGIN + 40
    height += 24 + blocks[0][1].size[1] + MARGIN
    height += 24 + mains[0].size[1] * 2 + MARGIN + MARGIN
    for r in rows:
        height += 22 + max(im.size[1] for _, _, im in r) + MARGIN
    sheet = Image.new("RGB", (SHEET_W, height), (250, 251, 253))
    d = ImageDraw.Draw(sheet)
    d.text((MARGIN, MARGIN), "Brekmoor client artwork (resources/, generated by tools/artwork)",
           font=title_font, fill=INK)
    y = MARGIN + 40
    d.text((MARGIN, y), blocks[0][0], font=label_font, fill=INK)
    sheet.paste(blocks[0][1], (MARGIN, y + 20))
    y += 24 + blocks[0][1].size[1] + MARGIN
    d.text((MARGIN, y), blocks[1][0], font=label_font, fill=INK)
    for i, m in enumerate(mains):
        sheet.paste(m, (MARGIN, y + 20 + i * (m.size[1] + MARGIN // 2)))
    for i, dlg in enumerate(dialogs):
        sheet.paste(dlg, (2 * MARGIN + mains[0].size[0], y + 20 + i * (dlg.size[1] + MARGIN // 2)))
    y += 24 + mains[0].size[1] * 2 + MARGIN + MARGIN
    for r in rows:
        for x, label, im in r:
            d.text((x, y), label, font=label_font, fill=INK)
            sheet.paste(im, (x, y + 18))
        y += 22 + max(im.size[1] for _, _, im in r) + MARGIN
    return sheet
