#!/usr/bin/python3
"""Generates the client's artwork into resources/ and the artwork sheet
docs/artwork.png, and writes resources/resources.txt, the list the build
embeds on both platforms.

    /usr/bin/python3 tools/artwork/generate.py           # regenerate
    /usr/bin/python3 tools/artwork/generate.py --check   # compare with the committed files

Same bytes on every run (no clocks, seeded randomness).
"""

import argparse
import filecmp
import os
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import chrome  # noqa: E402
import icofile  # noqa: E402
import pages  # noqa: E402
import paint  # noqa: E402
import screens  # noqa: E402
import sheet  # noqa: E402
import tabs  # noqa: E402
import theme  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(HERE))

# (type, id, key, file, what it is and who uses it)
RESOURCES = [
    ("PNG", 101, "login_bg", "login_bg.png",
     "login background 1191x700 with alpha, for the layered window LoginBgFrm"),
    ("PNG", 102, "splash", "splash.png",
     "splash 356x122 with alpha, for the layered start-up window LoadFrm"),
    ("ICON", 101, "icon", "brekmoor.ico",
     "window icon, six images (16/32/48 32-bit, 16/32 8-bit, 256 PNG), written to the temp folder by LoginFrm, also the program icon"),
    ("BITMAP", 101, "caption_min", "caption_min.bmp",
     "minimise strip 72x18, 3 states x 24, for WebMainFrm web_min"),
    ("BITMAP", 102, "caption_minmax", "caption_minmax.bmp",
     "maximise/restore strip 150x18, 6 x 25 (maximise face, then restore face), for WebMainFrm web_minmax"),
    ("BITMAP", 103, "caption_close", "caption_close.bmp",
     "close strip 129x18, 3 x 43, for WebMainFrm web_close and MsgFrm closebtn"),
    ("BITMAP", 104, "caption_tool", "caption_tool.bmp",
     "program-menu strip 72x18, 3 x 24, for WebMainFrm web_tool"),
    ("BITMAP", 105, "logo", "logo.bmp",
     "29x29 crest on the title band, for WebMainFrm PicLogo"),
    ("BITMAP", 106, "tab_skin_flat", "tab_skin_flat.bmp",
     "415x25 flat tab-strip skin, key RGB(255,0,255), for uTab TabStyle 0"),
    ("BITMAP", 107, "tab_skin_round", "tab_skin_round.bmp",
     "421x28 rounded tab-strip skin, key RGB(255,0,255), for uTab TabStyle 1 (WebMainFrm WebuTab)"),
    ("BITMAP", 108, "frame", "frame.bmp",
     "94x85 window frame (title band, borders, corners), for BForm (WebMainFrm WebBForm, MsgFrm BForm1)"),
    ("BITMAP", 201, "login_min", "login_min.bmp",
     "34x35 minimise picture on key RGB(254,254,254), for LoginFrm MiniBtn"),
    ("BITMAP", 202, "login_close", "login_close.bmp",
     "40x41 close picture on key RGB(254,254,254), for LoginFrm CloseBtn"),
    ("BITMAP", 203, "text_button_bg", "text_button_bg.bmp",
     "13x22 text-button background, 3 states x 4 px, stretched, for WebMainFrm OtherUserBtn and GameSpaceBtn"),
    ("PNG", 204, "icon_other_user", "icon_other_user.png",
     "13x22 icon with alpha, for WebMainFrm OtherUserBtn"),
    ("PNG", 205, "icon_game_site", "icon_game_site.png",
     "16x22 icon with alpha, for WebMainFrm GameSpaceBtn"),
    ("BITMAP", 206, "dialog_ok", "dialog_ok.bmp",
     "225x22 confirm button strip, 3 x 75, label in the picture, for MsgFrm iButton1 (empty Caption)"),
    ("BITMAP", 207, "dialog_cancel", "dialog_cancel.bmp",
     "225x22 cancel button strip, 3 x 75, label in the picture, for MsgFrm iButton2 (empty Caption)"),
    ("HTML", 301, "error_page", "error_page.html",
     "UTF-8 markup with fields, the page a tab shows when its game page cannot be loaded (WebUrl)"),
]

# The scaled sets: (percentage, device pixels per logical pixel). Every
# picture but the icon (which carries its own sizes) is drawn again at each.
SCALES = [(150, 1.5), (200, 2)]


def scaled_resources():
    """(type, id, key, file, comment) of the scaled pictures, in list order."""
    out = []
    for pct, factor in SCALES:
        for rtype, rid, key, fname, _ in RESOURCES:
            if rtype in ("ICON", "HTML"):
                continue
            out.append(("%s_%d" % (rtype, pct), rid, key, "%s_%d.png" % (fname.rsplit(".", 1)[0], pct),
                        "%gx of %s %d, drawn at that resolution" % (factor, rtype, rid)))
    return out


ICON_IMAGES = [(256, "png"), (48, "32"), (32, "32"), (16, "32"), (32, "8"), (16, "8")]


def icon_images():
    return [(theme.crest(size, ss=4 if size > 64 else 8), kind) for size, kind in ICON_IMAGES]


def render(scaled=False):
    """All pictures by key (the icon as its list of images), at the scale
    paint.set_scale chose; a scaled set has no icon and no page."""
    res = {}
    res["login_bg"] = screens.login_background()
    res["splash"] = screens.splash()
    res["login_min"], res["login_close"] = screens.login_buttons(res["login_bg"])
    for rid, strip in chrome.caption_buttons().items():
        res[{101: "caption_min", 102: "caption_minmax", 103: "caption_close", 104: "caption_tool"}[rid]] = strip
    res["logo"] = chrome.logo()
    res["tab_skin_flat"] = tabs.flat_skin()
    res["tab_skin_round"] = tabs.round_skin()
    res["frame"] = chrome.frame()
    res["text_button_bg"] = chrome.text_button_background()
    res["icon_other_user"] = chrome.icon_other_user()
    res["icon_game_site"] = chrome.icon_game_site()
    res["dialog_ok"] = chrome.dialog_button("确定", True)
    res["dialog_cancel"] = chrome.dialog_button("取消", False)
    if not scaled:
        res["icon"] = icon_images()
        res["error_page"] = pages.error_page()
    return res


def resources_txt():
    lines = ["# Resources the executables carry: <TYPE> <ID> <file>, files relative to this folder.",
             "# Generated by tools/artwork/generate.py. Text after '#' is a comment.",
             "# The updater (UPDATE 101) is a build product and is added by the build.",
             "# Scaled artwork: the 1.5x and 2x pictures of <TYPE> <ID> are <TYPE>_150 <ID> and",
             "# <TYPE>_200 <ID> (the same id, the type suffixed by the set's percentage), always PNG",
             "# files whatever the 1x type, each drawn at its own resolution. A region a..b of the 1x",
             "# picture is round(a*s)..round(b*s) in the set of scale s (halves to even, each edge on",
             "# its own), the whole picture too. src/controls/scale.h picks the set for a scale.",
             "# The updater carries only the 1x pictures."]
    # The build reads the list with CMake, which splits lines at ";".
    assert not any(";" in what for *_, what in RESOURCES), "no semicolons in comments"
    every = RESOURCES + scaled_resources()
    width = max(len("%s %d %s" % (t, i, f)) for t, i, _, f, _ in every)
    for rtype, rid, _, fname, what in every:
        lines.append("%-*s  # %s" % (width, "%s %d %s" % (rtype, rid, fname), what))
    return "\n".join(lines) + "\n"


def write_all(res_dir, sheet_path):
    os.makedirs(res_dir, exist_ok=True)
    os.makedirs(os.path.dirname(sheet_path), exist_ok=True)
    res = render()
    for rtype, _, key, fname, _ in RESOURCES:
        path = os.path.join(res_dir, fname)
        if rtype == "ICON":
            with open(path, "wb") as f:
                f.write(icofile.write_ico(res[key]))
        elif rtype == "HTML":
            with open(path, "w", encoding="utf-8", newline="\n") as f:
                f.write(res[key])
        elif rtype == "PNG":
            res[key].save(path, "PNG", optimize=True)
        else:
            res[key].convert("RGB").save(path, "BMP")
    with open(os.path.join(res_dir, "resources.txt"), "w", encoding="utf-8", newline="\n") as f:
        f.write(resources_txt())
    for pct, factor in SCALES:
        paint.set_scale(factor)
        try:
            scaled = render(scaled=True)
        finally:
            paint.set_scale(1)
        for rtype, _, key, fname, _ in scaled_resources():
            if rtype.endswith("_%d" % pct):
                img = scaled[key]
                # Keyed pictures stay opaque RGB so their key colour is exact.
                img = img if img.mode == "RGBA" else img.convert("RGB")
                img.save(os.path.join(res_dir, fname), "PNG", optimize=True)
    items = []
    for rtype, rid, key, fname, _ in RESOURCES:
        if rtype == "ICON":
            for img, kind in res[key]:
                bits = {"png": "PNG", "32": "32-bit", "8": "8-bit"}[kind]
                scale = 1 if img.size[0] >= 48 else 3
                items.append(("ICON %d %dx%d %s%s" % (rid, img.size[0], img.size[1], bits,
                                                       "" if scale == 1 else " (x3)"), img, scale, None))
            continue
        if rtype == "HTML":
            continue  # not a picture
        img = res[key]
        w, h = img.size
        scale = 0.5 if w > 800 else 2 if w > 300 or h > 60 else 3 if w > 120 else 4
        # White icons are shown on the title blue they are drawn over.
        board = theme.title_colour(10) if key.startswith("icon_") else None
        label = "%s %d %s %dx%d%s" % (rtype, rid, fname, w, h, "" if scale == 1 else " (x%g)" % scale)
        items.append((label, img, scale, board))
    sheet.make_sheet(items, res).save(sheet_path, "PNG", optimize=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--check", action="store_true",
                    help="regenerate into a temporary folder and compare with the committed files")
    ap.add_argument("--out", default=os.path.join(ROOT, "resources"))
    ap.add_argument("--sheet", default=os.path.join(ROOT, "docs", "artwork.png"))
    args = ap.parse_args()
    if not args.check:
        write_all(args.out, args.sheet)
        return 0
    with tempfile.TemporaryDirectory() as tmp:
        write_all(os.path.join(tmp, "resources"), os.path.join(tmp, "artwork.png"))
        names = [f for _, _, _, f, _ in RESOURCES + scaled_resources()] + ["resources.txt"]
        pairs = [(os.path.join(tmp, "resources", n), os.path.join(args.out, n)) for n in names]
        pairs.append((os.path.join(tmp, "artwork.png"), args.sheet))
        stale = [b for a, b in pairs if not os.path.exists(b) or not filecmp.cmp(a, b, shallow=False)]
    for path in stale:
        print("artwork: differs from the generator's output:", os.path.relpath(path, ROOT))
    return 1 if stale else 0


if __name__ == "__main__":
    sys.exit(main())
