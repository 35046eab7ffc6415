"""The client's own pages, in the skin's colours: markup with fields that
the client fills in ({{TITLE}}, {{ADDRESS}}, {{REASON}}, {{RETRY}},
{{RETRY_URL}})."""

import theme


def _css(c):
    return "#%02x%02x%02x" % c


def error_page():
    """The page a tab shows when its game page cannot be loaded."""
    colours = {
        "top": _css(theme.TITLE_TOP), "bottom": _css(theme.TITLE_BOTTOM), "outline": _css(theme.OUTLINE),
        "border": _css(theme.BORDER_INNER), "gold": _css(theme.GOLD_LIGHT), "gold_dark": _css(theme.GOLD_DARK),
        "night": _css(theme.NIGHT),
    }
    style = """html, body { margin: 0; height: 100%%; }
body { background: linear-gradient(%(top)s, %(bottom)s); background-color: %(bottom)s;
  font-family: "Microsoft YaHei", "Noto Sans CJK SC", "WenQuanYi Micro Hei", sans-serif; color: %(night)s; }
.box { position: absolute; left: 50%%; top: 40%%; width: 460px; margin-left: -243px; margin-top: -110px;
  padding: 22px 12px 26px 12px; background: #ffffff; border: 3px solid %(border)s;
  outline: 1px solid %(outline)s; text-align: center; }
h1 { margin: 0 0 14px 0; font-size: 20px; color: %(outline)s; }
.reason { margin: 0 0 10px 0; font-size: 14px; }
.address { margin: 0 0 20px 0; font-size: 12px; color: #555555; word-wrap: break-word; word-break: break-all; }
a.retry { display: inline-block; padding: 6px 34px; font-size: 14px; color: %(night)s; text-decoration: none;
  background: %(gold)s; border: 1px solid %(gold_dark)s; }
a.retry:hover { background: #ffffff; }""" % colours
    return """<!DOCTYPE html>
<html lang="zh-CN">
<head>
<meta charset="utf-8">
<meta http-equiv="X-UA-Compatible" content="IE=edge">
<title>{{TITLE}}</title>
<style>
%s
</style>
</head>
<body>
<div class="box">
<h1>{{TITLE}}</h1>
<p class="reason">{{REASON}}</p>
<p class="address">{{ADDRESS}}</p>
<a class="retry" id="retry" href="{{RETRY_URL}}">{{RETRY}}</a>
</div>
</body>
</html>
""" % style
