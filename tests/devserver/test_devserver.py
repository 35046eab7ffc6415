"""Tests of the local game servers (tools/devserver), at the socket level."""

import hashlib
import html.parser
import http.client
import json
import os
import re
import shutil
import socket
import subprocess
import tempfile
import time
import unittest
import urllib.parse

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
DEVSERVER = os.path.join(ROOT, "tools", "devserver", "devserver.py")
SIGN = os.path.join(ROOT, "tools", "devserver", "sign_manifest.py")
PUBKEY = os.path.join(ROOT, "tools", "devserver", "keys", "brekmoor-dev.pub")
SECKEY = os.path.join(ROOT, "tools", "devserver", "keys", "brekmoor-dev.key")
MANIFEST = "/gamehome/brek2/update.txt"
DATA = "/gamehome/brek2/files/brek2-data.pak"
PYTHON = "/usr/bin/python3"


def client_version():
    with open(os.path.join(ROOT, "VERSION"), encoding="utf-8") as f:
        return f.readline().strip()


class DevServer:
    """One devserver process on free ports (or the ports given)."""

    def __init__(self, *args, static=0, game=0, portal=0):
        cmd = [PYTHON, DEVSERVER, "--quiet", "--watch-stdin", "--static-port", str(static),
               "--game-port", str(game), "--portal-port", str(portal), *args]
        self.proc = subprocess.Popen(cmd, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, text=True)
        line = self.proc.stdout.readline()
        if not line:
            self.proc.wait(5)
            raise RuntimeError("devserver did not start (exit %s)" % self.proc.returncode)
        self.ports = json.loads(line)

    def stop(self):
        self.proc.stdin.close()
        self.proc.terminate()
        self.proc.wait(5)
        self.proc.stdout.close()

    def request(self, method, path, server="static", body=None, headers=None):
        conn = http.client.HTTPConnection("127.0.0.1", self.ports[server], timeout=10)
        try:
            conn.request(method, path, body=body, headers=headers or {})
            resp = conn.getresponse()
            return resp.status, dict(resp.getheaders()), resp.read()
        finally:
            conn.close()

    def get(self, path, server="static"):
        return self.request("GET", path, server)

    def control(self, name, params=None, server="static"):
        body = json.dumps(params) if params is not None else ""
        status, _, data = self.request("POST", "/__devserver/" + name, server, body,
                                       {"Content-Type": "application/json"})
        return status, json.loads(data)

    def fault(self, path, kind):
        status, answer = self.control("fault", {"path": path, "kind": kind})
        if status != 200:
            raise AssertionError(answer)

    def raw(self, path, server="static", keep_alive=False, timeout=5):
        """Status, lower-case headers, the body bytes exactly as sent, whether
        the server closed the connection, and the seconds the body took."""
        sock = socket.create_connection(("127.0.0.1", self.ports[server]), timeout=timeout)
        try:
            sock.sendall(("GET %s HTTP/1.1\r\nHost: 127.0.0.1\r\n%s\r\n" % (
                path, "" if keep_alive else "Connection: close\r\n")).encode())
            data = b""
            while b"\r\n\r\n" not in data:
                chunk = sock.recv(65536)
                if not chunk:
                    break
                data += chunk
            head, _, body = data.partition(b"\r\n\r\n")
            started = time.monotonic()
            closed = False
            try:
                while True:
                    chunk = sock.recv(65536)
                    if not chunk:
                        closed = True
                        break
                    body += chunk
            except socket.timeout:
                pass
            lines = head.decode("latin-1").split("\r\n")
            headers = {}
            for line in lines[1:]:
                name, _, value = line.partition(":")
                headers[name.strip().lower()] = value.strip()
            return int(lines[0].split()[1]), headers, body, closed, time.monotonic() - started
        finally:
            sock.close()


def dechunk(raw):
    out, rest = b"", raw
    while True:
        size_line, _, rest = rest.partition(b"\r\n")
        size = int(size_line, 16)
        if size == 0:
            return out, rest == b"\r\n"
        out += rest[:size]
        if rest[size:size + 2] != b"\r\n":
            raise ValueError("bad chunk")
        rest = rest[size + 2:]


def verify(manifest, signature):
    """minisign's own verdict on a manifest and its signature."""
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "update.txt")
        with open(path, "wb") as f:
            f.write(manifest)
        with open(path + ".minisig", "wb") as f:
            f.write(signature)
        return subprocess.run(["minisign", "-V", "-p", PUBKEY, "-m", path],
                              capture_output=True).returncode == 0


class Links(html.parser.HTMLParser):
    def __init__(self, text):
        super().__init__()
        self.hrefs, self.ids, self.title, self._in_title = [], {}, "", False
        self.feed(text)

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag == "a":
            self.hrefs.append(attrs.get("href"))
            if "id" in attrs:
                self.ids[attrs["id"]] = attrs
        self._in_title = tag == "title"

    def handle_endtag(self, tag):
        self._in_title = False

    def handle_data(self, data):
        if self._in_title:
            self.title += data


def setUpModule():
    global SERVER
    SERVER = DevServer()


def tearDownModule():
    SERVER.stop()


class ManifestTest(unittest.TestCase):
    def setUp(self):
        SERVER.control("reset")

    def manifest_and_signature(self):
        status, _, manifest = SERVER.get(MANIFEST)
        self.assertEqual(status, 200)
        status, _, signature = SERVER.get(MANIFEST + ".minisig")
        self.assertEqual(status, 200)
        return manifest, signature

    def test_manifest_names_client_version_in_crlf_lines(self):
        manifest, _ = self.manifest_and_signature()
        self.assertTrue(manifest.endswith(b"\r\n"))
        lines = manifest[:-2].split(b"\r\n")
        self.assertNotIn(b"\n", b"".join(lines))
        self.assertEqual(lines[0], b"version=" + client_version().encode())
        self.assertGreaterEqual(len(lines), 3)

    def test_file_lines_carry_sha256_of_served_files(self):
        manifest, _ = self.manifest_and_signature()
        for line in manifest.split(b"\r\n")[1:-1]:
            name, address, digest = line.decode().split("|")[:3]
            parts = urllib.parse.urlsplit(address)
            self.assertEqual((parts.hostname, parts.port), ("127.0.0.1", SERVER.ports["static"]))
            self.assertEqual(address.rsplit("/", 1)[1], name)
            self.assertNotIn("version", address.lower())
            status, _, body = SERVER.get(parts.path)
            self.assertEqual(status, 200)
            self.assertEqual(hashlib.sha256(body).hexdigest(), digest, name)

    def test_signature_is_prehashed_ed25519_and_verifies(self):
        manifest, signature = self.manifest_and_signature()
        lines = signature.decode().splitlines()
        self.assertTrue(lines[0].startswith("untrusted comment:"))
        self.assertEqual(lines[1][:3], "RUQ")  # base64 of the "ED" algorithm tag
        self.assertTrue(lines[2].startswith("trusted comment:"))
        self.assertTrue(verify(manifest, signature))

    def test_manifest_faults(self):
        # forged: served text changed after signing; version: signed for another version.
        SERVER.fault(MANIFEST, "forged")
        manifest, signature = self.manifest_and_signature()
        self.assertFalse(verify(manifest, signature))
        self.assertNotIn(b"version=" + client_version().encode() + b"\r\n", manifest)

        SERVER.fault(MANIFEST, "version:2.5.1")
        manifest, signature = self.manifest_and_signature()
        self.assertTrue(manifest.startswith(b"version=2.5.1\r\n"))
        self.assertTrue(verify(manifest, signature))

        SERVER.fault(MANIFEST, "nosig")
        self.assertEqual(SERVER.get(MANIFEST + ".minisig")[0], 404)
        self.assertEqual(SERVER.get(MANIFEST)[0], 200)

        SERVER.control("reset")
        self.assertTrue(verify(*self.manifest_and_signature()))

    def test_the_signature_carries_its_signing_time_and_signedat_sets_it(self):
        _, signature = self.manifest_and_signature()
        match = re.match(r"^trusted comment: timestamp:([0-9]+)\tfile:update.txt\thashed$",
                         signature.decode().splitlines()[2])
        self.assertTrue(match, signature)
        self.assertLess(abs(int(match.group(1)) - time.time()), 3600)

        SERVER.fault(MANIFEST, "signedat:1700000000")
        manifest, signature = self.manifest_and_signature()
        self.assertTrue(verify(manifest, signature))
        self.assertEqual(signature.decode().splitlines()[2],
                         "trusted comment: timestamp:1700000000\tfile:update.txt\thashed")
        SERVER.fault(MANIFEST, "signedat:1700000000,version:0.9.0")
        manifest, signature = self.manifest_and_signature()
        self.assertTrue(manifest.startswith(b"version=0.9.0\r\n"))
        self.assertTrue(verify(manifest, signature))
        self.assertIn("timestamp:1700000000\t", signature.decode())

    def test_manifest_template_is_served_as_given_and_signed(self):
        template = b"Version: {version}\n{static}/x|{static}/gamehome/brek2/files/readme.txt|{sha256:readme.txt}\n"
        status, _, _ = SERVER.request("POST", "/__devserver/manifest", body=template)
        self.assertEqual(status, 200)
        manifest, signature = self.manifest_and_signature()
        readme = SERVER.get("/gamehome/brek2/files/readme.txt")[2]
        static = "http://127.0.0.1:%d" % SERVER.ports["static"]
        expected = "Version: %s\n%s/x|%s/gamehome/brek2/files/readme.txt|%s\n" % (
            client_version(), static, static, hashlib.sha256(readme).hexdigest())
        self.assertEqual(manifest.decode(), expected)
        self.assertTrue(verify(manifest, signature))
        SERVER.request("POST", "/__devserver/manifest", body=b"")
        self.assertTrue(self.manifest_and_signature()[0].startswith(b"version="))


class FaultTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        SERVER.control("reset")
        cls.full = SERVER.get(DATA)[2]
        assert len(cls.full) > 8 * 8192

    def setUp(self):
        SERVER.control("reset")

    def test_kinds_on_the_wire(self):
        n = len(self.full)
        # kind, status, Content-Length header, Transfer-Encoding, body as sent
        cases = [
            (None, 200, str(n), None, self.full),
            ("status:404", 404, None, None, None),
            ("status:500", 500, None, None, None),
            ("status:500,empty", 500, "0", None, b""),
            ("nolength", 200, "", None, self.full),
            ("zerolength", 200, "0", None, b""),
            ("empty", 200, "0", None, b""),
            ("short", 200, str(n), None, self.full[:n // 2]),
            ("short:100", 200, str(n), None, self.full[:100]),
        ]
        for kind, status, length, encoding, body in cases:
            with self.subTest(kind=kind):
                SERVER.fault(DATA, kind or "none")
                got_status, headers, got, closed, _ = SERVER.raw(DATA)
                self.assertEqual(got_status, status)
                self.assertTrue(closed)
                if length is not None:
                    self.assertEqual(headers.get("content-length", ""), length)
                self.assertEqual(headers.get("transfer-encoding"), encoding)
                if body is not None:
                    self.assertEqual(got, body)
                else:
                    self.assertNotEqual(got, self.full)

    def test_hang_and_stall_go_silent_and_keep_the_connection_open(self):
        n = len(self.full)
        # kind, what arrives before the silence
        for kind, before in (("hang", b""), ("stall", self.full[:n // 2]), ("stall:100", self.full[:100])):
            with self.subTest(kind=kind):
                SERVER.fault(DATA, kind)
                sock = socket.create_connection(("127.0.0.1", SERVER.ports["static"]), timeout=1.5)
                try:
                    sock.sendall(("GET %s HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n" % DATA).encode())
                    data = b""
                    with self.assertRaises(socket.timeout):  # silent, not closed
                        while True:
                            chunk = sock.recv(65536)
                            if not chunk:
                                self.fail("the server closed the connection")
                            data += chunk
                finally:
                    sock.close()
                head, _, body = data.partition(b"\r\n\r\n")
                if not before:
                    self.assertEqual(data, b"")
                else:
                    self.assertIn(b"Content-Length: %d\r\n" % n, head)
                    self.assertEqual(body, before)

    def test_chunked_sends_8k_chunks_without_length(self):
        SERVER.fault(DATA, "chunked")
        status, headers, raw, _, _ = SERVER.raw(DATA)
        self.assertEqual((status, headers.get("transfer-encoding")), (200, "chunked"))
        self.assertNotIn("content-length", headers)
        self.assertTrue(raw.startswith(b"2000\r\n"))
        self.assertEqual(dechunk(raw), (self.full, True))

    def test_close_delimited_kinds_close_a_keep_alive_connection(self):
        for kind, size in (("nolength", len(self.full)), ("short", len(self.full) // 2)):
            with self.subTest(kind=kind):
                SERVER.fault(DATA, kind)
                _, headers, body, closed, _ = SERVER.raw(DATA, keep_alive=True, timeout=3)
                self.assertEqual(headers.get("connection"), "close")
                self.assertTrue(closed)
                self.assertEqual(len(body), size)

    def test_close_announces_the_end_and_drop_ends_a_connection_that_looked_reusable(self):
        for kind, announced in (("close", True), ("drop", False)):
            with self.subTest(kind=kind):
                SERVER.fault(DATA, kind)
                _, headers, body, closed, _ = SERVER.raw(DATA, keep_alive=True, timeout=3)
                self.assertEqual(headers.get("connection") == "close", announced)
                self.assertEqual(headers.get("content-length"), str(len(self.full)))
                self.assertTrue(closed)
                self.assertEqual(body, self.full)

    def test_slow_delays_every_block(self):
        SERVER.fault("/big/81920", "slow:30")  # ten blocks
        _, headers, body, _, seconds = SERVER.raw("/big/81920")
        self.assertEqual((headers["content-length"], len(body)), ("81920", 81920))
        self.assertGreaterEqual(seconds, 9 * 0.03)

    def test_trickle_sends_the_body_a_byte_at_a_time(self):
        SERVER.fault("/big/40", "trickle:20")
        _, headers, body, _, seconds = SERVER.raw("/big/40")
        self.assertEqual((headers["content-length"], body), ("40", bytes(range(40))))
        self.assertGreaterEqual(seconds, 39 * 0.02)

    def test_slow_combines_with_chunked(self):
        SERVER.fault(DATA, "slow:1,chunked")
        _, headers, raw, _, _ = SERVER.raw(DATA)
        self.assertEqual(headers.get("transfer-encoding"), "chunked")
        self.assertEqual(dechunk(raw)[0], self.full)

    def test_forged_file_differs_in_one_byte(self):
        SERVER.fault(DATA, "forged")
        _, _, body = SERVER.get(DATA)
        self.assertEqual(len(body), len(self.full))
        self.assertEqual(sum(a != b for a, b in zip(body, self.full)), 1)

    def test_serve_answers_with_another_page(self):
        SERVER.fault("/micro/", "serve:/micro/frames.html")
        self.assertEqual(SERVER.get("/micro/", "game"), SERVER.get("/micro/frames.html", "game"))
        SERVER.fault("/micro/", "serve:/micro/auto.html?to=app://minimize")
        self.assertIn(b'"app://minimize"', SERVER.get("/micro/", "game")[2])

    def test_server_prefix_and_wildcard_keys(self):
        SERVER.fault("portal:/", "status:503")
        self.assertEqual(SERVER.get("/", "portal")[0], 503)
        self.assertEqual(SERVER.get("/", "game")[0], 200)
        SERVER.fault("/game/*", "status:410")
        self.assertEqual(SERVER.get("/game/?account=aldric", "game")[0], 410)
        self.assertEqual(SERVER.get("/micro/", "game")[0], 200)

    def test_bad_kinds_are_refused(self):
        for kind in ("bogus", "status:abc", "status:99", "nolength,chunked", "slow", "close,drop"):
            with self.subTest(kind=kind):
                status, answer = SERVER.control("fault", {"path": DATA, "kind": kind})
                self.assertEqual(status, 400)
                self.assertIn("error", answer)
        self.assertEqual(SERVER.get(DATA)[0], 200)


class ControlTest(unittest.TestCase):
    def setUp(self):
        SERVER.control("reset")

    def test_fault_by_form_lists_and_reset_clears(self):
        status, _, _ = SERVER.request("POST", "/__devserver/fault", "game",
                                      "path=/micro/&kind=status:404",
                                      {"Content-Type": "application/x-www-form-urlencoded"})
        self.assertEqual(status, 200)
        self.assertEqual(json.loads(SERVER.get("/__devserver/fault")[2])["faults"],
                         {"/micro/": "status:404"})
        self.assertEqual(SERVER.get("/micro/", "game")[0], 404)
        SERVER.control("reset")
        self.assertEqual(SERVER.get("/micro/", "game")[0], 200)

    def test_log_records_requests_but_not_control(self):
        SERVER.get("/micro/", "game")
        SERVER.get("/nothing-here", "portal")
        SERVER.control("fault", {"path": "/x", "kind": "none"})
        entries = json.loads(SERVER.get("/__devserver/log")[2])["requests"]
        self.assertEqual([(e["server"], e["path"], e["status"]) for e in entries],
                         [("game", "/micro/", 200), ("portal", "/nothing-here", 404)])
        since = entries[-1]["seq"]
        SERVER.get(MANIFEST)
        later = json.loads(SERVER.get("/__devserver/log?since=%d" % since)[2])["requests"]
        self.assertEqual([e["path"] for e in later], [MANIFEST])
        SERVER.control("log/clear")
        self.assertEqual(json.loads(SERVER.get("/__devserver/log")[2])["requests"], [])


class ConnectionTest(unittest.TestCase):
    """Accepted connections are numbered per server, so that a test can tell
    whether a client reused one."""

    def setUp(self):
        SERVER.control("reset")

    def test_requests_on_one_keep_alive_connection_share_its_number(self):
        conn = http.client.HTTPConnection("127.0.0.1", SERVER.ports["static"], timeout=10)
        try:
            answers = []
            for path in ("/__devserver/connection", MANIFEST, "/__devserver/connection"):
                conn.request("GET", path)
                resp = conn.getresponse()
                answers.append(resp.read())
            first, last = json.loads(answers[0]), json.loads(answers[2])
        finally:
            conn.close()
        self.assertEqual((first["server"], first["requests"]), ("static", 1))
        self.assertEqual((last["connection"], last["requests"]), (first["connection"], 3))
        # Another connection gets the next number; the log names each request's connection.
        other = json.loads(SERVER.get("/__devserver/connection")[2])
        self.assertGreater(other["connection"], first["connection"])
        self.assertEqual(other["requests"], 1)
        entries = json.loads(SERVER.get("/__devserver/log")[2])["requests"]
        self.assertEqual([(e["path"], e["connection"]) for e in entries], [(MANIFEST, first["connection"])])
        state = json.loads(SERVER.get("/__devserver/state")[2])
        self.assertGreaterEqual(state["connections"]["static"], other["connection"] + 2)

    def test_numbers_are_counted_per_server(self):
        static = json.loads(SERVER.get("/__devserver/connection")[2])
        game = json.loads(SERVER.get("/__devserver/connection", "game")[2])
        self.assertEqual(game["server"], "game")
        state = json.loads(SERVER.get("/__devserver/state", "portal")[2])
        self.assertEqual(state["connections"]["static"], static["connection"])
        self.assertEqual(state["connections"]["game"], game["connection"])


class CacheTest(unittest.TestCase):
    def setUp(self):
        SERVER.control("reset")

    def test_only_the_cache_pages_script_may_be_kept_and_the_log_shows_cookies(self):
        status, headers, body = SERVER.get("/game/cached.html?v=run7", "game")
        self.assertEqual(status, 200)
        self.assertEqual(headers["Cache-Control"], "no-store")
        page = body.decode("utf-8")
        self.assertIn('src="/game/cached.js?v=run7"', page)
        self.assertIn("brek_login=", page)
        status, headers, _ = SERVER.request("GET", "/game/cached.js?v=run7", "game",
                                            headers={"Cookie": "brek_login=42"})
        self.assertEqual(status, 200)
        self.assertEqual(headers["Cache-Control"], "max-age=3600")
        self.assertTrue(headers["Content-Type"].startswith("text/javascript"))
        SERVER.fault("game:/game/cached.js", "status:500")
        self.assertEqual(SERVER.get("/game/cached.js", "game")[1]["Cache-Control"], "no-store")
        entries = json.loads(SERVER.get("/__devserver/log")[2])["requests"]
        self.assertEqual([(e["path"], e["cookie"]) for e in entries],
                         [("/game/cached.html?v=run7", None), ("/game/cached.js?v=run7", "brek_login=42"),
                          ("/game/cached.js", None)])


class ContentTest(unittest.TestCase):
    def page(self, path, server="game"):
        status, headers, body = SERVER.get(path, server)
        self.assertEqual(status, 200, path)
        return Links(body.decode("utf-8"))

    def test_login_page_commands(self):
        page = self.page("/micro/")
        game = "http://127.0.0.1:%d" % SERVER.ports["game"]
        for name in ("aldric", "brenna", "corvin"):
            self.assertIn("app://loadgame|%s/game/?account=%s|" % (game, name), page.hrefs)
        self.assertIn("app://minimize", page.hrefs)
        self.assertIn("app://exitgame", page.hrefs)

    def test_animation_page_counts_what_it_is_asked_and_tags_its_report_safely(self):
        status, _, body = SERVER.get("/draw/?warm=250&ms=2000&tag=client-3%22%3B%3Cx", "game")
        self.assertEqual(status, 200)
        text = body.decode("utf-8")
        self.assertIn("var warm = 250, span = 2000, tag = \"client-3x\";", text, "the tag keeps only safe letters")
        self.assertIn('<canvas id="c"', text)
        self.assertLess(text.index('<canvas id="c"'), text.index("getElementById(\"c\")"),
                        "the script runs after the elements it draws into")
        self.assertIn("/draw/report?frames=", text)
        status, _, body = SERVER.get("/draw/report?frames=300&ms=5000&tag=client-3", "game")
        self.assertEqual((status, body), (200, b""))

    def test_login_pages_avoid_the_key_colour(self):
        # RGB(254, 254, 254) is transparent in the login window.
        for path in ("/micro/", "/micro/commands.html", "/micro/frames.html", "/micro/auto.html"):
            text = SERVER.get(path, "game")[2].decode().lower()
            for colour in ("#fff", "#fefefe", "white", "rgb(254"):
                self.assertNotIn(colour, text, path)

    def test_commands_page_cases(self):
        ids = self.page("/micro/commands.html").ids
        self.assertEqual(ids["cmd-caps-exit"]["href"], "APP://EXITGAME")
        href = ids["cmd-exit-and-load"]["href"]
        self.assertIn("app://exitgame", href)
        self.assertTrue(href.startswith("app://loadgame|http://"))
        self.assertRegex(ids["cmd-longer-minimize"]["href"], r"^http://127\.0\.0\.1:\d+/x\?next=app://minimize&y$")

    def test_game_pages(self):
        self.assertEqual(self.page("/game/?account=brenna").title, "Brekmoor - brenna")
        self.assertEqual(self.page("/game/?account=%3Cb%3E").title, "Brekmoor - <b>")
        self.assertNotIn(b"<b>", SERVER.get("/game/?account=%3Cb%3E", "game")[2].split(b"<body>")[0])
        game = self.page("/game/?account=aldric")
        self.assertEqual(game.ids["blank-link"]["target"], "_blank")
        self.assertTrue(game.ids["blank-file"]["href"].startswith("file:"))
        self.assertGreater(len(self.page("/game/long.html").title), 100)
        self.assertEqual(self.page("/game/retitle.html?from=A&to=B").title, "A")

    def test_game_pages_sign_their_account_in_by_a_cookie_and_the_session_page_names_it(self):
        body = SERVER.get("/game/?account=%3C/script%3Ebrenna", "game")[2].decode("utf-8")
        # The account reaches the page's script as a string that cannot end it.
        self.assertIn('"brek_account=" + encodeURIComponent("<\\/script>brenna")', body)
        self.assertEqual(body.count("</script>"), 1)
        self.assertIn('<b id="session"></b>', body)
        # "Remember me" for a month, which the login page then greets.
        self.assertIn('"brek_remember=" + encodeURIComponent("<\\/script>brenna") + "; max-age=2592000', body)
        self.assertIn(b"brek_remember", SERVER.get("/micro/", "game")[2])
        session = self.page("/game/session.html")
        self.assertEqual(session.title, "session: ?")
        self.assertIn(b"brek_account=", SERVER.get("/game/session.html", "game")[2])

    def test_the_animation_page_counts_frames_and_reports_from_a_timer(self):
        page = self.page("/anim/?tag=%3Cb%3E")
        self.assertEqual(page.title, "Brekmoor - anim <b>")
        body = SERVER.get("/anim/?tag=b", "game")[2].decode("utf-8")
        for needle in ("requestAnimationFrame(draw)", "setInterval", "document.visibilityState",
                       '"/anim/report?tag="', "visibilitychange", "keydown"):
            self.assertIn(needle, body)
        status, _, report = SERVER.get("/anim/report?tag=b&seq=0&frames=3&state=visible&why=tick", "game")
        self.assertEqual((status, report), (200, b""))

    def test_empty_pages_and_portal(self):
        status, headers, body = SERVER.get("/micro/empty.xhtml", "game")
        self.assertTrue(headers["Content-Type"].startswith("application/xhtml+xml"))
        self.assertTrue(body.rstrip().endswith(b'<html xmlns="http://www.w3.org/1999/xhtml"/>'))
        self.assertIn(b"removeChild", SERVER.get("/micro/empty.html", "game")[2])
        self.assertEqual(self.page("/", "portal").title, "Brekmoor 游戏门户")

    def test_big_body_pattern_and_head(self):
        status, headers, body = SERVER.get("/big/3000000")
        self.assertEqual((status, headers["Content-Length"], len(body)), (200, "3000000", 3000000))
        self.assertEqual(body[:512], bytes(range(256)) * 2)
        self.assertEqual(body[-1], (3000000 - 1) % 256)
        status, headers, body = SERVER.request("HEAD", "/big/268435456")
        self.assertEqual((status, headers["Content-Length"], body), (200, "268435456", b""))

    def test_unknown_and_escaping_paths_are_404(self):
        for path in ("/nothing", "/gamehome/brek2/files/..%2Fdevserver.py", "/big/12x"):
            self.assertEqual(SERVER.get(path)[0], 404, path)


class StartSwitchTest(unittest.TestCase):
    def test_fixed_ports_and_start_switches(self):
        ports = []
        for _ in range(3):
            with socket.socket() as s:
                s.bind(("127.0.0.1", 0))
                ports.append(s.getsockname()[1])
        server = DevServer("--manifest-version", "7.7.7", "--fault", "game:/micro/=status:500",
                           static=ports[0], game=ports[1], portal=ports[2])
        try:
            self.assertEqual(server.ports, {"static": ports[0], "game": ports[1], "portal": ports[2]})
            manifest = server.get(MANIFEST)[2]
            self.assertTrue(manifest.startswith(b"version=7.7.7\r\n"))
            self.assertTrue(verify(manifest, server.get(MANIFEST + ".minisig")[2]))
            self.assertEqual(server.get("/micro/", "game")[0], 500)
            server.control("fault", {"path": "game:/micro/", "kind": "none"})
            self.assertEqual(server.get("/micro/", "game")[0], 200)
            server.control("reset")  # back to the start switches
            self.assertEqual(server.get("/micro/", "game")[0], 500)
        finally:
            server.stop()

    def test_a_release_folder_is_served_with_its_own_manifest_and_signature(self):
        with tempfile.TemporaryDirectory() as release:
            with open(os.path.join(release, "brekmoor"), "wb") as f:
                f.write(b"\x7fELF a client")
            manifest = b"version=3.1.4\r\nbrekmoor|http://example.invalid/brekmoor|00\r\n"
            with open(os.path.join(release, "update.txt"), "wb") as f:
                f.write(manifest)
            signature = b"untrusted comment: made elsewhere\nRUQ...\n"
            with open(os.path.join(release, "update.txt.minisig"), "wb") as f:
                f.write(signature)
            server = DevServer("--release-dir", release)
            try:
                self.assertEqual(server.get(MANIFEST)[2], manifest)
                self.assertEqual(server.get(MANIFEST + ".minisig")[2], signature)
                self.assertEqual(server.get("/gamehome/brek2/files/brekmoor")[2], b"\x7fELF a client")
                # A version fault still signs what it serves, with the server's key.
                server.fault(MANIFEST, "version:9.9.9")
                served, sig = server.get(MANIFEST)[2], server.get(MANIFEST + ".minisig")[2]
                self.assertTrue(served.startswith(b"version=9.9.9\r\n"))
                self.assertTrue(verify(served, sig))
            finally:
                server.stop()
            # Without its signature the manifest is not the folder's own: the
            # files are listed, never the manifest files themselves.
            os.unlink(os.path.join(release, "update.txt.minisig"))
            server = DevServer("--release-dir", release)
            try:
                served = server.get(MANIFEST)[2]
                self.assertEqual(served.count(b"\r\n"), 2, served)  # version, brekmoor
                self.assertIn(b"|http://127.0.0.1:%d/gamehome/brek2/files/brekmoor|" % server.ports["static"], served)
            finally:
                server.stop()

    def test_a_release_folder_without_its_own_manifest_lists_its_programs_last(self):
        with tempfile.TemporaryDirectory() as release:
            for name, mode in (("brekmoor", 0o755), ("a-data.pak", 0o644), ("readme.txt", 0o644),
                               ("Brekmoor.exe", 0o644)):
                with open(os.path.join(release, name), "wb") as f:
                    f.write(name.encode())
                os.chmod(os.path.join(release, name), mode)
            server = DevServer("--release-dir", release)
            try:
                served = server.get(MANIFEST)[2]
            finally:
                server.stop()
            names = [line.split(b"|")[0] for line in served.split(b"\r\n")[1:-1]]
            self.assertEqual(names, [b"a-data.pak", b"readme.txt", b"Brekmoor.exe", b"brekmoor"])

    def test_refused_switches(self):
        for args in (["--bind", "0.0.0.0"], ["--fault", "/x=bogus"], ["--fault", "nopath"]):
            with self.subTest(args=args):
                result = subprocess.run([PYTHON, DEVSERVER, "--static-port", "0", "--game-port", "0",
                                         "--portal-port", "0", *args], capture_output=True, timeout=10)
                self.assertNotEqual(result.returncode, 0)
                self.assertEqual(result.stdout, b"")


class SignManifestTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp()
        self.files = os.path.join(self.tmp, "files")
        os.mkdir(self.files)
        for name, data in (("a.bin", b"alpha"), ("Brekmoor.exe", b"MZ payload")):
            with open(os.path.join(self.files, name), "wb") as f:
                f.write(data)
        self.manifest = os.path.join(self.tmp, "update.txt")

    def tearDown(self):
        shutil.rmtree(self.tmp)

    def run_tool(self, text):
        with open(self.manifest, "wb") as f:
            f.write(text)
        return subprocess.run([PYTHON, SIGN, self.manifest, "--key", SECKEY, "--files-dir", self.files],
                              capture_output=True, timeout=10)

    def test_fills_hashes_writes_crlf_and_signs(self):
        result = self.run_tool(b"version=1.2.0\na|http://h/r/a.bin\nexe|http://h/r/Brekmoor.exe|old|keep\n")
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(self.manifest, "rb") as f:
            manifest = f.read()
        self.assertEqual(manifest, b"version=1.2.0\r\na|http://h/r/a.bin|%s\r\nexe|http://h/r/Brekmoor.exe|%s|keep\r\n" % (
            hashlib.sha256(b"alpha").hexdigest().encode(), hashlib.sha256(b"MZ payload").hexdigest().encode()))
        with open(self.manifest + ".minisig", "rb") as f:
            self.assertTrue(verify(manifest, f.read()))

    def assert_refused(self, text, reason):
        """The tool fails saying why, and leaves the manifest unsigned as it was."""
        result = self.run_tool(text)
        self.assertNotEqual(result.returncode, 0)
        self.assertIn(reason, result.stderr)
        with open(self.manifest, "rb") as f:
            self.assertEqual(f.read(), text)
        self.assertFalse(os.path.exists(self.manifest + ".minisig"))

    def test_a_trusted_comment_without_signing_time_is_refused(self):
        with open(self.manifest, "wb") as f:
            f.write(b"version=1.2.0\r\n")
        for comment, ok in (("Brekmoor 1.2.0", False), ("timestamp:x\tfile:update.txt", False),
                            ("timestamp:1700000000\tfile:update.txt\thashed\tBrekmoor 1.2.0", True)):
            with self.subTest(comment=comment):
                result = subprocess.run([PYTHON, SIGN, self.manifest, "--key", SECKEY, "--trusted-comment", comment],
                                        capture_output=True, timeout=10)
                self.assertEqual(result.returncode == 0, ok, result.stderr)
                if not ok:
                    self.assertIn(b"timestamp:<seconds>", result.stderr)

    def test_missing_file_fails_and_leaves_manifest(self):
        self.assert_refused(b"version=1.2.0\r\nx|http://h/r/missing.bin\r\n", b"missing.bin")

    def test_a_lone_cr_which_clients_read_as_a_line_end_is_refused(self):
        for text in (b"version=1.2.0\ra|http://h/r/a.bin\n",
                     b"version=1.2.0\r\na|http://h/r/a.bin\r\r\n",
                     b"version=1.2.0\r\nx|http://h/r/a.bin\rexe|http://h/r/Brekmoor.exe\r\n"):
            with self.subTest(text=text):
                self.assert_refused(text, b"CR")


if __name__ == "__main__":
    unittest.main()
