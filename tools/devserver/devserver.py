#!/usr/bin/python3
"""Local stand-in for the game's static, game and portal servers.

    devserver.py [--static-port N] [--game-port N] [--portal-port N]
                 [--bind ADDR] [--fault [server:]PATH=KIND ...]
                 [--manifest-version TEXT] [--manifest FILE]
                 [--release-dir DIR] [--key SECKEY] [--quiet] [--watch-stdin]

Port 0 picks a free port. When all three listen, one JSON line with the
bound ports goes to standard output: {"static":18731,"game":18732,"portal":18733}.
Every request is logged to standard error, one line each. See README.md.
"""

import argparse
import collections
import hashlib
import http.server
import ipaddress
import json
import os
import signal
import socket
import socketserver
import sys
import tempfile
import threading
import time
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import faults as faultlib  # noqa: E402
import pages  # noqa: E402
import sign_manifest  # noqa: E402

VERSION_FILE = os.path.join(HERE, "..", "..", "VERSION")
DEFAULT_KEY = os.path.join(HERE, "keys", "brekmoor-dev.key")
MANIFEST_PATH = "/gamehome/brek2/update.txt"
SIG_PATH = MANIFEST_PATH + ".minisig"
FILES_PREFIX = "/gamehome/brek2/files/"
BIG_PREFIX = "/big/"
CONTROL_PREFIX = "/__devserver/"
# Paths answered with a Cache-Control that lets the browser keep them.
CACHEABLE = {"/game/cached.js"}
BLOCK = 8192
BIG_LIMIT = 1 << 40
# One MiB of the /big/ pattern (byte i is i mod 256), sent whole for speed.
PATTERN = bytes(range(256)) * 4096


class Body:
    """A response body of known length, produced in chunks."""

    def __init__(self, length, chunks):
        self.length = length
        self.chunks = chunks  # callable returning an iterator of bytes

    @staticmethod
    def of(data):
        return Body(len(data), lambda: iter([data]) if data else iter(()))

    @staticmethod
    def of_file(path):
        def chunks():
            with open(path, "rb") as f:
                for block in iter(lambda: f.read(1 << 20), b""):
                    yield block
        return Body(os.path.getsize(path), chunks)

    @staticmethod
    def pattern(length):
        def chunks():
            left = length
            while left > 0:
                piece = PATTERN if left >= len(PATTERN) else PATTERN[:left]
                left -= len(piece)
                yield piece
        return Body(length, chunks)

    def flipped(self):
        """The same body with its first byte changed."""
        def chunks():
            first = True
            for chunk in self.chunks():
                if first and chunk:
                    chunk = bytes([chunk[0] ^ 0x01]) + chunk[1:]
                    first = False
                yield chunk
        return Body(self.length, chunks)


def replace_version(data, version):
    """The manifest with its version line (the first line containing
    "version" in any case) set to version=<version>, keeping line ends."""
    lines = data.splitlines(keepends=True)
    new = b"version=" + version.encode("utf-8")
    for i, line in enumerate(lines):
        content = line.rstrip(b"\r\n")
        if sign_manifest.is_version_line(content):
            lines[i] = new + line[len(content):]
            return b"".join(lines)
    return new + b"\r\n" + data


def version_of(data):
    for line in data.splitlines():
        if sign_manifest.is_version_line(line):
            return line[8:].strip(b" ").decode("utf-8", "replace")
    return None


RELEASE_MANIFEST_FILES = ("update.txt", "update.txt.minisig")


def is_executable(folder, name):
    """Whether a release file is a program: a Windows executable or a file
    with the execute bit."""
    path = os.path.join(folder, name)
    return name.lower().endswith(".exe") or (os.path.isfile(path) and os.access(path, os.X_OK))


def read_release_manifest(folder):
    """(manifest, signature) of a release folder that has both, else None."""
    paths = [os.path.join(folder, name) for name in RELEASE_MANIFEST_FILES]
    if not all(os.path.isfile(path) for path in paths):
        return None
    contents = []
    for path in paths:
        with open(path, "rb") as f:
            contents.append(f.read())
    return tuple(contents)


def generate_release(folder):
    """A small release: a text file and a data file of a few blocks."""
    with open(os.path.join(folder, "readme.txt"), "wb") as f:
        f.write("Brekmoor 开发用发布包\r\nThis release is served by the local devserver.\r\n"
                .encode("utf-8"))
    with open(os.path.join(folder, "brek2-data.pak"), "wb") as f:
        seed = b"brek2"
        for _ in range(1200):  # 1200 * 64 bytes: 76800 bytes, ten 8 KiB blocks
            seed = hashlib.sha512(seed).digest()
            f.write(seed)


class App:
    """State shared by the three servers."""

    def __init__(self, args, release_dir, version):
        self.lock = threading.Lock()
        self.host = args.bind
        self.release_dir = release_dir
        self.key = args.key
        self.version = version
        self.quiet = args.quiet
        self.ports = {}
        self.start_faults = {}
        for switch in args.fault:
            server, path, fault = faultlib.parse_switch(switch)
            self.start_faults[(server, path)] = fault
        self.faults = dict(self.start_faults)
        self.start_template = None
        if args.manifest:
            with open(args.manifest, "rb") as f:
                self.start_template = f.read()
        self.template = self.start_template
        self.manifest = b""
        self.signatures = {}
        # A release folder made by tools/make-release carries its own signed
        # manifest: it is served as it is, and its signature with it.
        self.release_manifest = read_release_manifest(release_dir) if not args.manifest else None
        self.log = collections.deque(maxlen=2000)
        self.seq = 0
        # Accepted connections per server, numbered from 1 and never reset:
        # whether a client reuses its connections shows in the log.
        self.connections = {role: 0 for role in faultlib.SERVERS}

    def url(self, role):
        host = "[%s]" % self.host if ":" in self.host else self.host
        return "http://%s:%d" % (host, self.ports[role])

    def context(self):
        return {role: self.url(role) for role in faultlib.SERVERS}

    # The manifest -----------------------------------------------------------

    def build_manifest(self, template):
        """The manifest text: the release folder's own, generated from the
        release folder, or a template with {static}, {version} and
        {sha256:NAME} filled in."""
        static = self.url("static").encode()
        if template is None and self.release_manifest:
            return self.release_manifest[0]
        if template is None:
            lines = [b"version=" + self.version.encode("utf-8")]
            # As a real release lists them: the client's executable last.
            for name in sorted(os.listdir(self.release_dir), key=lambda n: (is_executable(self.release_dir, n), n)):
                path = os.path.join(self.release_dir, name)
                if os.path.isfile(path) and name not in RELEASE_MANIFEST_FILES:
                    address = static + FILES_PREFIX.encode() + urllib.parse.quote(name).encode()
                    lines.append(b"|".join([name.encode("utf-8"), address,
                                            sign_manifest.sha256_file(path)]))
            return sign_manifest.join_lines(lines)
        data = template.replace(b"{static}", static).replace(
            b"{version}", self.version.encode("utf-8"))
        out, pos = [], 0
        while True:
            start = data.find(b"{sha256:", pos)
            end = data.find(b"}", start) if start >= 0 else -1
            if end < 0:
                out.append(data[pos:])
                return b"".join(out)
            name = os.fsdecode(data[start + 8:end])
            path = os.path.join(self.release_dir, os.path.basename(name))
            out += [data[pos:start], sign_manifest.sha256_file(path) if os.path.isfile(path) else b""]
            pos = end + 1

    def set_manifest(self, template):
        manifest = self.build_manifest(template)
        self.signature(manifest)  # fails here, not at the first request
        with self.lock:
            self.template = template
            self.manifest = manifest

    def signature(self, data, signed_at=None):
        """The signature of data: minisign's default trusted comment, or
        one carrying the signing time signed_at."""
        if signed_at is None and self.release_manifest and data == self.release_manifest[0]:
            return self.release_manifest[1]
        key = (hashlib.sha256(data).digest(), signed_at)
        with self.lock:
            cached = self.signatures.get(key)
        if cached is None:
            comment = None if signed_at is None else sign_manifest.signing_comment(signed_at)
            cached = sign_manifest.sign_bytes(data, self.key, trusted_comment=comment)
            with self.lock:
                self.signatures[key] = cached
        return cached

    def manifests(self, fault):
        """(signed, served) manifest bytes under the manifest path's fault."""
        with self.lock:
            signed = self.manifest
        if fault and fault.version is not None:
            signed = replace_version(signed, fault.version)
        served = signed
        if fault and fault.forged:
            other = "9.9.8" if version_of(signed) == "9.9.9" else "9.9.9"
            served = replace_version(signed, other)
        return signed, served

    # Faults and log ---------------------------------------------------------

    def fault_for(self, role, path):
        with self.lock:
            return faultlib.lookup(self.faults, role, path)

    def set_fault(self, server, path, kind):
        fault = None if kind in ("", "none") else faultlib.Fault(kind)
        if fault and (fault.version is not None or fault.signed_at is not None):
            self.signature(self.manifests(fault)[0], fault.signed_at)
        with self.lock:
            if fault:
                self.faults[(server, path)] = fault
            else:
                self.faults.pop((server, path), None)

    def reset(self):
        self.set_manifest(self.start_template)
        with self.lock:
            self.faults = dict(self.start_faults)
            self.log.clear()

    def accepted(self, role):
        with self.lock:
            self.connections[role] += 1
            return self.connections[role]

    def record(self, role, method, target, status, fault, cookie=None, connection=None):
        line = "devserver %s %s %s %d%s" % (role, method, target, status,
                                            " fault=" + fault.text if fault else "")
        with self.lock:
            if not target.startswith(CONTROL_PREFIX):
                self.seq += 1
                self.log.append({"seq": self.seq, "server": role, "method": method,
                                 "path": target, "status": status,
                                 "fault": fault.text if fault else None, "cookie": cookie,
                                 "connection": connection})
        if not self.quiet:
            print(line, file=sys.stderr, flush=True)

    def state(self):
        with self.lock:
            return {"ports": dict(self.ports), "version": self.version,
                    "connections": dict(self.connections),
                    "faults": faultlib.describe(self.faults),
                    "manifest": self.manifest.decode("utf-8", "replace"),
                    "release_dir": self.release_dir}


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "BrekmoorDevServer/1.0"
    timeout = 60  # idle keep-alive connections do not hold a thread forever

    def setup(self):
        super().setup()
        # The head and the body go out in separate writes. With Nagle's
        # algorithm the body of an answer on a kept-alive connection would
        # wait for the client's delayed acknowledgement of the head (40 ms
        # on Linux); web servers turn it off on such connections too.
        self.connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.connection_number = self.server.app.accepted(self.server.role)
        self.served = 0  # requests read on this connection so far

    def parse_request(self):
        self.served += 1
        return super().parse_request()

    def log_message(self, format, *args):
        pass  # App.record writes the one line per request

    def log_request(self, code="-", size="-"):
        app, role = self.server.app, self.server.role
        app.record(role, self.command or "-", self.path or "-",
                   code if isinstance(code, int) else int(getattr(code, "value", 0)),
                   getattr(self, "fault", None),
                   self.headers.get("Cookie") if getattr(self, "headers", None) else None,
                   self.connection_number)

    def do_GET(self):
        self.handle_any(head=False)

    def do_HEAD(self):
        self.handle_any(head=True)

    def do_POST(self):
        self.head = False
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length > 0 else b""
        path = urllib.parse.urlsplit(self.path).path
        if path.startswith(CONTROL_PREFIX):
            self.fault = None
            self.control(path, body)
        else:
            self.fault = None
            self.respond(405, "text/plain", Body.of(b"method not allowed\n"), None)

    def handle_any(self, head):
        self.head = head
        parts = urllib.parse.urlsplit(self.path)
        if parts.path.startswith(CONTROL_PREFIX):
            self.fault = None
            self.control(parts.path, b"")
            return
        app, role = self.server.app, self.server.role
        self.fault = fault = app.fault_for(role, parts.path)
        path, query = parts.path, parts.query
        if fault and fault.serve:
            served = urllib.parse.urlsplit(fault.serve)
            path, query = served.path, served.query
        answer = self.resolve(path, urllib.parse.parse_qs(query), fault)
        if answer is None:
            answer = (404, "text/html; charset=utf-8",
                      Body.of(b"<!DOCTYPE html><title>404</title><h1>404 Not Found</h1>\n"))
        status, ctype, body = answer
        if fault and fault.hang:
            app.record(role, self.command, self.path, 0, fault, connection=self.connection_number)
            self.wait_for_client()
            return
        self.respond(status, ctype, body, fault)

    def resolve(self, path, query, fault):
        app, role = self.server.app, self.server.role
        if role == "static":
            if path == MANIFEST_PATH:
                return 200, "text/plain", Body.of(app.manifests(fault)[1])
            if path == SIG_PATH:
                manifest_fault = app.fault_for(role, MANIFEST_PATH)
                if (fault and fault.nosig) or (manifest_fault and manifest_fault.nosig):
                    return None
                signed_at = manifest_fault.signed_at if manifest_fault else None
                return 200, "text/plain", Body.of(app.signature(app.manifests(manifest_fault)[0], signed_at))
            if path.startswith(FILES_PREFIX):
                name = urllib.parse.unquote(path[len(FILES_PREFIX):])
                file_path = os.path.join(app.release_dir, name)
                if "/" not in name and name not in ("", ".", "..") and os.path.isfile(file_path):
                    return 200, "application/octet-stream", Body.of_file(file_path)
                return None
            if path.startswith(BIG_PREFIX):
                size = path[len(BIG_PREFIX):]
                if size.isdigit() and int(size) <= BIG_LIMIT:
                    return 200, "application/octet-stream", Body.pattern(int(size))
                return None
            if path == "/":
                return 200, pages.HTML, Body.of(pages.simple_page(
                    "Brekmoor 静态文件", "更新清单：" + MANIFEST_PATH).encode("utf-8"))
            return None
        page = pages.render(role, path, query, app.context())
        if page is None:
            return None
        return 200, page[0], Body.of(page[1])

    def respond(self, status, ctype, body, fault):
        framing, slow_ms, trickle_ms = None, 0, None
        if fault:
            if fault.status is not None:
                status, ctype = fault.status, "text/plain"
                body = Body.of(("%d set by a devserver fault switch\n" % status).encode())
            if fault.empty:
                body = Body.of(b"")
            if fault.forged and urllib.parse.urlsplit(self.path).path != MANIFEST_PATH:
                body = body.flipped()
            framing, slow_ms = fault.framing, fault.slow_ms
            trickle_ms = fault.trickle_ms
        send_limit = body.length
        self.send_response(status)
        self.send_header("Content-Type", ctype)
        # Only the cache test's script may be kept by a browser.
        cacheable = urllib.parse.urlsplit(self.path).path in CACHEABLE and status == 200 and not fault
        self.send_header("Cache-Control", "max-age=3600" if cacheable else "no-store")
        if framing == "nolength":
            self.send_header("Connection", "close")
            self.close_connection = True
        elif framing == "chunked":
            self.send_header("Transfer-Encoding", "chunked")
        elif framing in ("short", "stall"):
            announced = max(body.length, 1)
            wanted = fault.short_bytes if fault.short_bytes is not None else body.length // 2
            send_limit = min(wanted, announced - 1)
            self.send_header("Content-Length", str(announced))
            self.send_header("Connection", "close")
            self.close_connection = True
        elif status not in (204, 304):
            self.send_header("Content-Length", str(body.length))
        if fault and fault.close:
            if fault.close == "close" and framing not in ("nolength", "short", "stall"):  # those said it
                self.send_header("Connection", "close")
            self.close_connection = True
        self.end_headers()
        if getattr(self, "head", False) or status in (204, 304):
            return
        try:
            self.write_body(body, send_limit, framing == "chunked", slow_ms, trickle_ms)
            if framing == "stall":
                self.wfile.flush()
                self.wait_for_client()
        except (BrokenPipeError, ConnectionResetError, socket.timeout):
            self.close_connection = True

    def wait_for_client(self):
        """Sends nothing and keeps the connection open until the client
        closes it (or the server ends: the thread is a daemon)."""
        self.close_connection = True
        conn = self.connection
        conn.settimeout(None)
        try:
            while conn.recv(4096):
                pass
        except OSError:
            pass

    def write_body(self, body, limit, chunked, slow_ms, trickle_ms=None):
        block = BLOCK if (slow_ms or chunked) else None
        if trickle_ms is not None:
            block, slow_ms = 1, trickle_ms
        sent = 0
        for chunk in body.chunks():
            if sent + len(chunk) > limit:
                chunk = chunk[:limit - sent]
            pieces = [chunk] if block is None else [
                chunk[i:i + block] for i in range(0, len(chunk), block)]
            for piece in pieces:
                if not piece:
                    continue
                if slow_ms:
                    time.sleep(slow_ms / 1000.0)
                if chunked:
                    self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
                else:
                    self.wfile.write(piece)
                sent += len(piece)
            if sent >= limit:
                break
        if chunked:
            self.wfile.write(b"0\r\n\r\n")

    # The control endpoint ---------------------------------------------------

    def control(self, path, body):
        app = self.server.app
        name = path[len(CONTROL_PREFIX):]
        params = {k: v[-1] for k, v in urllib.parse.parse_qs(
            urllib.parse.urlsplit(self.path).query, keep_blank_values=True).items()}
        try:
            if self.command == "POST" and name == "manifest":
                app.set_manifest(body or None)
                return self.reply(200, app.state())
            if body:
                params.update(parse_params(body, self.headers.get("Content-Type", "")))
            if name == "state" and self.command != "POST":
                return self.reply(200, app.state())
            if name == "fault" and self.command == "POST":
                if "path" not in params or "kind" not in params:
                    raise ValueError("path and kind are required")
                server, fault_path = faultlib.parse_key(params["path"])
                server = params.get("server") or server
                if server is not None and server not in faultlib.SERVERS:
                    raise ValueError("unknown server: " + server)
                app.set_fault(server, fault_path, params["kind"])
                return self.reply(200, {"faults": app.state()["faults"]})
            if name == "fault":
                return self.reply(200, {"faults": app.state()["faults"]})
            if name == "connection" and self.command != "POST":
                return self.reply(200, {"server": self.server.role, "connection": self.connection_number,
                                        "requests": self.served})
            if name == "reset" and self.command == "POST":
                app.reset()
                return self.reply(200, app.state())
            if name == "log" and self.command != "POST":
                since = int(params.get("since") or 0)
                with app.lock:
                    entries = [e for e in app.log if e["seq"] > since]
                return self.reply(200, {"requests": entries})
            if name == "log/clear" and self.command == "POST":
                with app.lock:
                    app.log.clear()
                return self.reply(200, {"requests": []})
            return self.reply(404, {"error": "no such control request: %s %s" % (self.command, path)})
        except (ValueError, sign_manifest.ManifestError, OSError) as e:
            return self.reply(400, {"error": str(e)})

    def reply(self, status, obj):
        data = (json.dumps(obj, ensure_ascii=False) + "\n").encode("utf-8")
        self.respond(status, "application/json; charset=utf-8", Body.of(data), None)


def parse_params(body, ctype):
    if "json" in ctype or body.lstrip().startswith(b"{"):
        obj = json.loads(body.decode("utf-8"))
        if not isinstance(obj, dict):
            raise ValueError("expected a JSON object")
        return {str(k): "" if v is None else str(v) for k, v in obj.items()}
    return {k: v[-1] for k, v in urllib.parse.parse_qs(
        body.decode("utf-8"), keep_blank_values=True).items()}


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True
    request_queue_size = 64  # browsers open several connections at once

    def __init__(self, app, role, host, port):
        self.app, self.role = app, role
        self.address_family = socket.AF_INET6 if ":" in host else socket.AF_INET
        super().__init__((host, port), Handler)

    def handle_error(self, request, client_address):
        # A client that dropped its connection (a download stopped half way)
        # is no fault of the server's.
        if isinstance(sys.exc_info()[1], (ConnectionResetError, BrokenPipeError)):
            return
        super().handle_error(request, client_address)

    def server_bind(self):
        # HTTPServer.server_bind would look the host name up; nothing here needs it.
        socketserver.TCPServer.server_bind(self)
        self.server_name, self.server_port = self.server_address[:2]


def read_version():
    with open(VERSION_FILE, encoding="utf-8") as f:
        return f.readline().strip()


def parse_args(argv):
    parser = argparse.ArgumentParser(description="Local static, game and portal servers.")
    parser.add_argument("--static-port", type=int, default=18731)
    parser.add_argument("--game-port", type=int, default=18732)
    parser.add_argument("--portal-port", type=int, default=18733)
    parser.add_argument("--bind", default="127.0.0.1", help="a loopback address")
    parser.add_argument("--fault", action="append", default=[], metavar="[SERVER:]PATH=KIND")
    parser.add_argument("--manifest-version", help="version the manifest names (default: VERSION)")
    parser.add_argument("--manifest", help="manifest template ({static}, {version}, {sha256:NAME})")
    parser.add_argument("--release-dir", help="release files (default: a generated small release); "
                        "a folder from tools/make-release is served with its own manifest and signature")
    parser.add_argument("--key", default=DEFAULT_KEY, help="minisign secret key")
    parser.add_argument("--quiet", action="store_true", help="no request lines on stderr")
    parser.add_argument("--watch-stdin", action="store_true", help="end when stdin closes")
    args = parser.parse_args(argv)
    try:
        if not ipaddress.ip_address(args.bind).is_loopback:
            parser.error("--bind must be a loopback address")
    except ValueError:
        parser.error("--bind must be a loopback IP address")
    for name in ("static_port", "game_port", "portal_port"):
        if not 0 <= getattr(args, name) <= 65535:
            parser.error("--%s out of range" % name.replace("_", "-"))
    return args


def main(argv=None):
    args = parse_args(argv)
    temp = None
    try:
        version = args.manifest_version or read_version()
        release_dir = args.release_dir
        if not release_dir:
            temp = tempfile.TemporaryDirectory(prefix="brek-release-")
            release_dir = temp.name
            generate_release(release_dir)
        app = App(args, release_dir, version)
        servers = []
        for role in faultlib.SERVERS:
            server = Server(app, role, args.bind, getattr(args, role + "_port"))
            app.ports[role] = server.server_address[1]
            servers.append(server)
        app.set_manifest(app.start_template)
    except (OSError, ValueError, sign_manifest.ManifestError) as e:
        print("devserver: " + str(e), file=sys.stderr)
        return 1

    # The main thread only waits for the end. The signals that end the
    # servers are blocked in every thread and taken here with sigwait, so no
    # handler ever runs inside a lock the main thread holds; closing stdin
    # turns into one of them.
    # A shell starts background jobs with SIGINT ignored, and an ignored
    # signal is dropped before sigwait could take it: both get their default.
    endings = {signal.SIGINT, signal.SIGTERM}
    for sig in endings:
        signal.signal(sig, signal.SIG_DFL)
    signal.pthread_sigmask(signal.SIG_BLOCK, endings)
    for server in servers:
        threading.Thread(target=server.serve_forever, daemon=True).start()
    if args.watch_stdin:
        def watch():
            # The file descriptor itself: a buffered reader's lock held by
            # this thread would stop the interpreter from ending.
            try:
                while os.read(0, 4096):
                    pass
            except OSError:
                pass
            os.kill(os.getpid(), signal.SIGTERM)
        threading.Thread(target=watch, daemon=True).start()
    print(json.dumps(app.ports, separators=(",", ":")), flush=True)
    signal.sigwait(endings)
    if temp:
        temp.cleanup()
    return 0


def end_process(code):
    """Ends at once: the serving threads may hold locks (a log line being
    written, a request being read) that an orderly interpreter shutdown would
    wait for. The sockets close with the process."""
    for stream in (sys.stdout, sys.stderr):
        try:
            stream.flush()
        except (OSError, ValueError):
            pass
    os._exit(code)


if __name__ == "__main__":
    end_process(main())
