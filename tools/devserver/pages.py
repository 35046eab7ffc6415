"""Pages of the local game and portal servers.

render(server, path, query, ctx) returns (content_type, body) or None for an
unknown path. ctx holds the addresses of the three servers ("static", "game",
"portal", each like "http://127.0.0.1:18732").

The login pages are shown in a window whose key colour is RGB(254, 254, 254):
every pixel of exactly that colour becomes transparent. The pages therefore
use no pure white and keep the red channel of their lightest colours well
below 254, so that no blend of text and background can produce the key.
"""

import html
import re
import urllib.parse
import json
from string import Template

HTML = "text/html; charset=utf-8"

ACCOUNTS = [
    ("aldric", "奥德里克", "等级 42 · 银溪服"),
    ("brenna", "布伦娜", "等级 17 · 银溪服"),
    ("corvin", "科尔文", "等级 63 · 寒鸦服"),
]

LOGIN_STYLE = """
html, body { margin: 0; padding: 0; overflow: hidden; background: #10294d; }
body { font-family: "WenQuanYi Zen Hei", "Microsoft YaHei", "SimSun", sans-serif;
       color: #e4ecf8; font-size: 13px; user-select: none; }
#frame { position: absolute; left: 1px; top: 1px; width: 731px; height: 369px;
         background: linear-gradient(160deg, #0b2245 0%, #17427c 55%, #2a66ad 100%);
         overflow: hidden; }
#brand { position: absolute; left: 28px; top: 36px; width: 320px; }
#brand h1 { margin: 0; font-size: 40px; letter-spacing: 2px; color: #f0d27a;
            text-shadow: 0 2px 6px #061327; }
#brand p { margin: 10px 0 0; color: #b8cbe6; line-height: 1.7; }
#crest { position: absolute; left: 60px; top: 170px; width: 150px; height: 150px;
         border-radius: 50%; border: 3px solid #d9b85c;
         background: radial-gradient(circle at 40% 35%, #3a78c2, #0f2a52 70%);
         box-shadow: 0 0 24px #0a1c38; }
#crest span { position: absolute; left: 0; right: 0; top: 40px; text-align: center;
              font-size: 56px; color: #f0d27a; }
#panel { position: absolute; left: 380px; top: 24px; width: 331px; height: 330px;
         border-radius: 10px; background: #0d2447; box-shadow: 0 4px 18px #071731; }
#panel h2 { position: absolute; left: 20px; top: 6px; margin: 12px 0; font-size: 17px;
            color: #e4ecf8; font-weight: normal; }
a { text-decoration: none; }
a.account { position: absolute; left: 20px; width: 300px; height: 60px; border-radius: 8px;
            background: #dbe6f6; color: #15305a; box-sizing: border-box; }
a.account:hover { background: #f0d27a; }
a.account .avatar { position: absolute; left: 10px; top: 10px; width: 40px; height: 40px;
                    border-radius: 50%; background: #2a66ad; color: #e4ecf8;
                    font-size: 20px; line-height: 40px; text-align: center; }
a.account .name { position: absolute; left: 62px; top: 10px; font-size: 16px; font-weight: bold; }
a.account .meta { position: absolute; left: 62px; top: 33px; font-size: 12px; color: #4a6288; }
a.tool { position: absolute; top: 296px; width: 140px; height: 28px; line-height: 28px;
         border-radius: 6px; text-align: center; background: #1e4a86; color: #dbe6f6; }
a.tool:hover { background: #2a66ad; }
"""


def _page(title, body, style="", script=""):
    return Template("""<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>$title</title>
<style>$style</style>$script</head>
<body>$body</body></html>
""").substitute(title=html.escape(title), style=style, body=body, script=script)


def _link(href, text, ident, cls="", target="", style=""):
    attrs = ' id="%s" href="%s"' % (ident, html.escape(href))
    for name, value in (("class", cls), ("target", target), ("style", style)):
        if value:
            attrs += ' %s="%s"' % (name, value)
    return "<a%s>%s</a>" % (attrs, text)


def loadgame(ctx, account):
    return "app://loadgame|%s/game/?account=%s|" % (ctx["game"], account)


def login_page(ctx, title="Brekmoor 登录"):
    """The login page: pick an account, or minimise or leave.

    In page pixels, account i (0-based) is a 300 x 60 box whose centre is
    (551, 127 + 72 i); "最小化" is centred at (471, 335) and "退出游戏" at
    (631, 335). The visible part of the page is (1, 1)-(731, 369).
    """
    cards = []
    for i, (name, shown, meta) in enumerate(ACCOUNTS):
        inner = ('<span class="avatar">%s</span><span class="name">%s</span>'
                 '<span class="meta">%s · %s</span>' % (shown[0], shown, name, meta))
        cards.append('<a class="account" id="acc-%s" style="top:%dpx" href="%s">%s</a>'
                     % (name, 72 + 72 * i, html.escape(loadgame(ctx, name)), inner))
    body = """<div id="frame">
<div id="brand"><h1>Brekmoor</h1><p>北境的群山又一次燃起烽火。<br>选择你的角色，回到布雷克沼泽。</p></div>
<div id="crest"><span>B</span></div>
<div id="panel"><h2>选择账号登录</h2>
%s
%s
%s
</div></div>""" % ("\n".join(cards),
                   _link("app://minimize", "最小化", "cmd-minimize", "tool", style="left:20px"),
                   _link("app://exitgame", "退出游戏", "cmd-exit", "tool", style="left:180px"))
    return _page(title, body, LOGIN_STYLE + REMEMBERED_STYLE, REMEMBERED_SCRIPT)


# A login remembered by the long-lived cookie the game page sets: the login
# page names the account (the server sees the cookie in the request too).
REMEMBERED_STYLE = "#remembered { position: absolute; left: 28px; top: 330px; margin: 0; color: #f0d27a; }"
REMEMBERED_SCRIPT = """<script>
document.addEventListener("DOMContentLoaded", function () {
  var m = /(?:^|; )brek_remember=([^;]*)/.exec(document.cookie);
  if (!m) return;
  var p = document.createElement("p");
  p.id = "remembered";
  p.textContent = "欢迎回来，" + decodeURIComponent(m[1]);
  document.getElementById("frame").appendChild(p);
});
</script>"""


def anim_page(ctx, query):
    """A canvas animation that counts its animation frames and reports, every
    100 ms from a timer, to /anim/report?tag=T&seq=N&frames=F&state=S&why=W
    (state: the page's visibility state; why: "tick", "visibility" when it
    changed, "key" with &key=K for every key pressed in the page). ?tag=
    names the page (default "anim"). A reload starts seq at 0 again."""
    tag = query.get("tag", ["anim"])[0]
    script = """<script>
var tag = %s, frames = 0, seq = 0;
function report(why, extra) {
  new Image().src = "/anim/report?tag=" + encodeURIComponent(tag) + "&seq=" + (seq++) + "&frames=" + frames +
      "&state=" + document.visibilityState + "&why=" + why + (extra || "");
}
function draw(t) {
  frames += 1;
  var c = document.getElementById("c").getContext("2d");
  c.fillStyle = "#17427c";
  c.fillRect(0, 0, 320, 160);
  c.fillStyle = "#f0d27a";
  c.beginPath();
  c.arc(160 + 120 * Math.cos(t / 300), 80 + 50 * Math.sin(t / 200), 14, 0, 2 * Math.PI);
  c.fill();
  requestAnimationFrame(draw);
}
requestAnimationFrame(draw);
setInterval(function () { report("tick"); }, 100);
document.addEventListener("visibilitychange", function () { report("visibility"); });
document.addEventListener("keydown", function (e) { report("key", "&key=" + encodeURIComponent(e.key)); });
</script>""" % _js_string(tag)
    body = '<h1>动画 %s</h1><canvas id="c" width="320" height="160"></canvas>' % html.escape(tag)
    return _page("Brekmoor - anim " + tag, body, PLAIN_STYLE, script)


PLAIN_STYLE = """
body { margin: 0; padding: 18px 24px; font-family: "WenQuanYi Zen Hei", sans-serif;
       background: #e3ebf6; color: #15305a; font-size: 14px; }
h1 { font-size: 22px; margin: 0 0 12px; color: #17427c; }
li { margin: 6px 0; }
a { color: #1d56a8; }
iframe { border: 1px solid #7d98c2; width: 320px; height: 150px; margin: 6px 6px 0 0;
         background: #edf2f9; }
button { font: inherit; padding: 4px 12px; margin: 4px 4px 4px 0; }
"""


def commands_page(ctx):
    """Login commands in unusual places, each link with its own id."""
    game = ctx["game"]
    cases = [
        ("cmd-longer-minimize", game + "/x?next=app://minimize&y", "地址中间的最小化命令"),
        ("cmd-longer-exit", game + "/x?next=app://exitgame", "地址中间的退出命令"),
        ("cmd-caps-exit", "APP://EXITGAME", "大写的退出（不是命令）"),
        ("cmd-caps-minimize", "APP://MINIMIZE", "大写的最小化（不是命令）"),
        ("cmd-caps-load", "APP://LOADGAME|%s/game/?account=caps|" % game, "大写的进入游戏（不是命令）"),
        ("cmd-exit-and-load", loadgame(ctx, "aldric") + "app://exitgame", "同时含退出和进入游戏（退出优先）"),
        ("cmd-load-extra", loadgame(ctx, "aldric") + "extra|more", "进入游戏，后面还有多余部分"),
        ("cmd-load-nobar", "app://loadgame", "进入游戏，没有“|”"),
        ("cmd-load-empty", "app://loadgame|", "进入游戏，第二部分为空"),
        ("cmd-minimize", "app://minimize", "最小化"),
        ("cmd-exit", "app://exitgame", "退出游戏"),
    ]
    items = "\n".join("<li>%s</li>" % _link(href, text, ident) for ident, href, text in cases)
    body = "<h1>登录命令测试</h1><ul>%s</ul>" % items
    return _page("Brekmoor 登录命令", body, PLAIN_STYLE)


def frames_page(ctx):
    body = """<h1>带框架的登录页</h1>
<iframe id="frame-a" name="frame-a" src="/micro/frame-a.html"></iframe>
<iframe id="frame-b" name="frame-b" src="/micro/frame-b.html"></iframe>"""
    return _page("Brekmoor 登录（框架）", body, PLAIN_STYLE)


def frame_a(ctx, query):
    # ?go=<address> navigates this frame by script once it has loaded.
    go = query.get("go", [""])[0]
    script = ""
    if go:
        script = "<script>addEventListener('load',function(){location.href=%s;});</script>" % (
            _js_string(go))
    body = "<p>框架 A</p><ul><li>%s</li><li>%s</li><li>%s</li></ul>" % (
        _link("app://minimize", "框架内最小化", "frame-minimize"),
        _link(loadgame(ctx, "aldric"), "框架内进入游戏（本框架）", "frame-load"),
        _link(loadgame(ctx, "brenna"), "框架内进入游戏（顶层）", "frame-load-top", target="_top"))
    return _page("框架 A", body, PLAIN_STYLE, script)


def frame_b(ctx):
    body = '<p>框架 B，内含嵌套框架</p><iframe id="frame-c" src="/micro/frame-c.html"></iframe>'
    return _page("框架 B", body, PLAIN_STYLE)


def frame_c(ctx):
    return _page("框架 C", "<p>嵌套框架 C</p>" + _link("app://exitgame", "嵌套框架内退出", "frame-exit"),
                 PLAIN_STYLE)


def _js_string(text):
    # JSON string syntax is valid JavaScript; "</" is broken up so the text
    # cannot close the script element.
    return json.dumps(text).replace("</", "<\\/")


def auto_page(ctx, query):
    """Navigates to ?to=<address> after ?after=<ms> (default 200) by script;
    with ?via=link by clicking a link to it (WebKit refuses to assign
    addresses such as "app://loadgame|..." to location.href, a "|" being no
    valid host character, but follows links to them). With ?hold=<path> the
    page shows a picture from that path, so that its document is still
    loading while the picture is (a slow fault on the path keeps it so)."""
    to = query.get("to", [""])[0]
    try:
        after = max(0, int(query.get("after", ["200"])[0]))
    except ValueError:
        after = 200
    go = "location.href=%s;" % _js_string(to)
    if query.get("via", [""])[0] == "link":
        go = ("var a=document.createElement('a');a.href=%s;document.body.appendChild(a);a.click();"
              % _js_string(to))
    script = "<script>setTimeout(function(){%s},%d);</script>" % (go, after)
    body = "<p>即将跳转：%s</p>" % html.escape(to)
    hold = query.get("hold", [""])[0]
    if hold.startswith("/") and not hold.startswith("//"):  # a path of this server only
        body += '<img alt="" width="1" height="1" src="%s">' % html.escape(hold)
    return _page("Brekmoor 自动跳转", body, LOGIN_STYLE, script)


EMPTY_HTML = """<!DOCTYPE html>
<html><head><script>
/* Browsers give even an empty body a head and a body, and so does
   innerHTML = ''; removing the children once parsing is done leaves the
   root element's markup really empty. */
document.addEventListener('DOMContentLoaded', function () {
  var root = document.documentElement;
  while (root.firstChild) root.removeChild(root.firstChild);
});
</script></head><body></body></html>
"""

# An XHTML root element without children: empty markup without any script.
EMPTY_XHTML = '<?xml version="1.0" encoding="utf-8"?>\n<html xmlns="http://www.w3.org/1999/xhtml"/>\n'


def dialog_page(ctx):
    script = "<script>addEventListener('load',function(){alert('Brekmoor 对话框');confirm('继续？');});</script>"
    return _page("Brekmoor 对话框", "<p>这个页面加载后弹出对话框。</p>", PLAIN_STYLE, script)


GAME_STYLE = PLAIN_STYLE + """
#scene { height: 160px; border-radius: 8px; margin: 12px 0;
         background: linear-gradient(180deg, #5d8fcf 0%, #a9c6e8 55%, #4f7a3b 56%, #35592a 100%);
         position: relative; overflow: hidden; }
#scene .sun { position: absolute; right: 60px; top: 22px; width: 48px; height: 48px;
              border-radius: 50%; background: #f0d27a; }
#scene .hill { position: absolute; bottom: -60px; width: 300px; height: 140px;
               border-radius: 50%; background: #2f5326; }
"""


def game_page(ctx, query):
    account = query.get("account", ["guest"])[0] or "guest"
    title = "Brekmoor - " + account
    portal, game = ctx["portal"], ctx["game"]
    links = [
        _link(portal + "/?from=game", "新窗口打开门户（target=_blank）", "blank-link", target="_blank"),
        _link("file:///tmp/brekmoor-file-newwindow.txt", "新窗口打开 file: 地址", "blank-file",
              target="_blank"),
        _link(game + "/game/long.html", "长标题页面", "to-long"),
        _link(game + "/game/retitle.html", "标题会变化的页面", "to-retitle"),
        _link(game + "/game/framed.html", "带框架的页面", "to-framed"),
        _link(game + "/game/tall.html", "很高的页面", "to-tall"),
    ]
    buttons = """<p>
<button id="open-http" onclick="window.open(%s)">window.open 门户新闻</button>
<button id="open-file" onclick="window.open('file:///tmp/brekmoor-file-newwindow.txt')">window.open file: 地址</button>
</p>""" % html.escape(_js_string(portal + "/news.html"))
    # Entering the game signs the account in: the page shows whose session
    # cookie the browser brought (a browser that shares its cookies with
    # another account's login brings that account's), then keeps this one's.
    session = """<script>
(function () {
  var m = /(?:^|; )brek_account=([^;]*)/.exec(document.cookie);
  document.getElementById("session").textContent = m ? decodeURIComponent(m[1]) : %s;
  document.cookie = "brek_account=" + encodeURIComponent(%s) + "; max-age=3600; path=/";
  // "Remember me": the login page greets this account for a month.
  document.cookie = "brek_remember=" + encodeURIComponent(%s) + "; max-age=2592000; path=/";
})();
</script>""" % (_js_string(account), _js_string(account), _js_string(account))
    body = """<h1>%s</h1><p>账号：<b id="account">%s</b>（会话：<b id="session"></b>）</p>
<div id="scene"><div class="sun"></div><div class="hill" style="left:-40px"></div>
<div class="hill" style="left:260px"></div></div>
%s<ul>%s</ul>%s""" % (html.escape(title), html.escape(account), buttons,
                      "\n".join("<li>%s</li>" % link for link in links), session)
    return _page(title, body, GAME_STYLE)


def session_page(ctx):
    """Titled after the account whose session cookie the browser brought:
    "session: <name>", or "session: none" for a browser not signed in."""
    script = """<script>
var m = /(?:^|; )brek_account=([^;]*)/.exec(document.cookie);
document.title = "session: " + (m ? decodeURIComponent(m[1]) : "none");
</script>"""
    return _page("session: ?", "<h1>会话</h1>", PLAIN_STYLE, script)


LONG_TITLE = ("Brekmoor - 这是一个非常非常长的标题，用来检查标签上的省略号和悬停提示是否显示完整的标题文字"
              " - A very long title that goes on and on to check ellipsis and the tool tip - 结束")


def retitle_page(ctx, query):
    """Starts with ?from= (default "Brekmoor - before") and changes to ?to=
    (default "Brekmoor - after") after ?after= ms (default 300); the button
    appends a counter."""
    first = query.get("from", ["Brekmoor - before"])[0]
    then = query.get("to", ["Brekmoor - after"])[0]
    try:
        after = max(0, int(query.get("after", ["300"])[0]))
    except ValueError:
        after = 300
    script = """<script>
var n = 0;
setTimeout(function () { document.title = %s; }, %d);
function bump() { n += 1; document.title = %s + ' ' + n; }
</script>""" % (_js_string(then), after, _js_string(then))
    body = '<h1>标题变化</h1><button id="bump" onclick="bump()">再改一次标题</button>'
    return _page(first, body, PLAIN_STYLE, script)


def framed_game_page(ctx):
    body = """<h1>带框架的游戏页</h1>
<iframe id="inner" src="/game/inner.html"></iframe>"""
    return _page("Brekmoor - framed", body, PLAIN_STYLE)


def inner_game_frame(ctx):
    portal = ctx["portal"]
    body = """<p>内层框架</p>%s
<button id="inner-open" onclick="window.open(%s)">框架内 window.open</button>""" % (
        _link(portal + "/?from=frame", "框架内新窗口", "inner-blank", target="_blank"),
        html.escape(_js_string(portal + "/news.html")))
    return _page("inner frame", body, PLAIN_STYLE)


def cached_page(ctx, query):
    """A game page that keeps a login cookie and loads a script the browser
    may cache (?v= names the script, so every test run has its own)."""
    v = query.get("v", ["1"])[0]
    script = "/game/cached.js?v=" + urllib.parse.quote(v, safe="")
    body = """<h1>缓存测试</h1><p id="v">%s</p><script>
if (document.cookie.indexOf("brek_login=") < 0)
  document.cookie = "brek_login=" + Date.now() + "; max-age=3600; path=/";
</script><script src="%s"></script>""" % (html.escape(v), html.escape(script))
    return _page("Brekmoor - cached " + v, body, PLAIN_STYLE)


CACHED_SCRIPT = "window.cachedScriptRan = (window.cachedScriptRan || 0) + 1;\n"


def tall_page(ctx):
    rows = "\n".join("<p>第 %d 行</p>" % i for i in range(1, 121))
    return _page("Brekmoor - tall", "<h1>很高的页面</h1>" + rows, PLAIN_STYLE)


def zoom_page(ctx):
    """Reports its layout width (CSS pixels across the window, which the
    browser's zoom divides) to /game/zoom-report?w=N&n=K whenever it changes."""
    script = """<script>var last = -1, n = 0;
setInterval(function () {
  if (innerWidth === last) return;
  last = innerWidth;
  new Image().src = "/game/zoom-report?w=" + last + "&n=" + (n++);
}, 50);</script>"""
    return _page("Brekmoor - zoom", "<h1>缩放</h1><p>页面宽度会报告给服务器。</p>", PLAIN_STYLE, script)


def draw_page(ctx, query):
    """A canvas-and-DOM animation, as a game draws: a canvas of moving
    particles and a field of moving, rotating boxes, a frame counter, all
    redrawn on every animation frame, within the login window's page area
    (731 x 369). After ?warm=<ms> (default 1000) it
    counts the frames drawn in ?ms=<ms> (default 5000) and reports them to
    /draw/report?frames=N&ms=M&tag=<tag>, then keeps drawing."""
    def number(name, default):
        try:
            return max(0, min(600000, int(query.get(name, [str(default)])[0])))
        except ValueError:
            return default
    tag = re.sub(r"[^A-Za-z0-9_-]", "", query.get("tag", [""])[0])[:40]
    script = """<script>
var warm = %d, span = %d, tag = %s;
var canvas = document.getElementById("c"), g = canvas.getContext("2d");
var field = document.getElementById("field"), counter = document.getElementById("n");
var dots = [], boxes = [];
for (var i = 0; i < 400; i++)
  dots.push({x: Math.random() * 640, y: Math.random() * 240, vx: Math.random() * 4 - 2, vy: Math.random() * 4 - 2});
for (var j = 0; j < 120; j++) {
  var b = document.createElement("div");
  b.className = "box";
  b.style.background = "hsl(" + (j * 3) + ",70%%,55%%)";
  field.appendChild(b);
  boxes.push(b);
}
var first = 0, frames = 0, told = false;
function frame(t) {
  g.fillStyle = "rgba(10,10,30,0.35)";
  g.fillRect(0, 0, 640, 240);
  for (var i = 0; i < dots.length; i++) {
    var d = dots[i];
    d.x += d.vx; d.y += d.vy;
    if (d.x < 0 || d.x > 640) d.vx = -d.vx;
    if (d.y < 0 || d.y > 240) d.vy = -d.vy;
    g.fillStyle = "hsl(" + ((i + t / 10) %% 360) + ",80%%,60%%)";
    g.beginPath(); g.arc(d.x, d.y, 3, 0, 6.283); g.fill();
  }
  for (var j = 0; j < boxes.length; j++) {
    var a = t / 600 + j;
    boxes[j].style.transform = "translate(" + (300 + Math.cos(a) * 260) + "px," + (40 + Math.sin(a * 1.3) * 35) +
        "px) rotate(" + (a * 40 %% 360) + "deg)";
  }
  if (!first) first = t;
  if (t - first >= warm) {
    if (!frames) first = t - warm;
    frames++;
    counter.textContent = frames;
    if (!told && t - first - warm >= span) {
      told = true;
      new Image().src = "/draw/report?frames=" + frames + "&ms=" + Math.round(t - first - warm) + "&tag=" + tag;
    }
  }
  requestAnimationFrame(frame);
}
requestAnimationFrame(frame);
</script>""" % (number("warm", 1000), number("ms", 5000), _js_string(tag))
    style = ("body{margin:0;background:#112;color:#eee;font:14px sans-serif}"
             "#c{display:block}#field{position:relative;height:100px;overflow:hidden}"
             ".box{position:absolute;left:0;top:0;width:24px;height:24px;border-radius:4px}")
    body = '<canvas id="c" width="640" height="240"></canvas><div id="field"></div><p>帧数：<span id="n">0</span></p>'
    return _page("Brekmoor - draw", body + script, style)


def simple_page(title, text):
    return _page(title, "<h1>%s</h1><p>%s</p>" % (html.escape(title), text), PLAIN_STYLE)


def render(server, path, query, ctx):
    if server == "game":
        fixed = {
            "/micro/": lambda: login_page(ctx),
            "/micro/index.html": lambda: login_page(ctx),
            "/micro/commands.html": lambda: commands_page(ctx),
            "/micro/frames.html": lambda: frames_page(ctx),
            "/micro/frame-a.html": lambda: frame_a(ctx, query),
            "/micro/frame-b.html": lambda: frame_b(ctx),
            "/micro/frame-c.html": lambda: frame_c(ctx),
            "/micro/auto.html": lambda: auto_page(ctx, query),
            "/micro/dialog.html": lambda: dialog_page(ctx),
            "/micro/empty.html": lambda: EMPTY_HTML,
            "/game/": lambda: game_page(ctx, query),
            "/game/index.html": lambda: game_page(ctx, query),
            "/game/session.html": lambda: session_page(ctx),
            "/game/long.html": lambda: _page(LONG_TITLE, "<h1>长标题</h1>", PLAIN_STYLE),
            "/game/retitle.html": lambda: retitle_page(ctx, query),
            "/game/framed.html": lambda: framed_game_page(ctx),
            "/game/inner.html": lambda: inner_game_frame(ctx),
            "/game/tall.html": lambda: tall_page(ctx),
            "/game/cached.html": lambda: cached_page(ctx, query),
            "/game/zoom.html": lambda: zoom_page(ctx),
            "/anim/": lambda: anim_page(ctx, query),
            "/draw/": lambda: draw_page(ctx, query),
            "/": lambda: simple_page("Brekmoor 官方网站", "游戏官网。"),
            "/x": lambda: simple_page("Brekmoor - x", "普通页面。"),
        }
        if path in ("/game/zoom-report", "/anim/report", "/draw/report"):
            return "text/plain; charset=utf-8", b""
        if path == "/game/cached.js":
            return "text/javascript; charset=utf-8", CACHED_SCRIPT.encode("utf-8")
        if path == "/micro/empty.xhtml":
            return "application/xhtml+xml; charset=utf-8", EMPTY_XHTML.encode("utf-8")
    elif server == "portal":
        fixed = {
            "/": lambda: simple_page("Brekmoor 游戏门户", "新闻、下载与社区。"),
            "/news.html": lambda: simple_page("Brekmoor 新闻", "最新消息。"),
        }
    else:
        fixed = {}
    make = fixed.get(path)
    if make is None:
        return None
    return HTML, make().encode("utf-8")
