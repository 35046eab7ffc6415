"""Fault switches: what a path answers instead of its normal response.

A fault is one kind or several joined by ",":

  status:<code>   answer with this status code and a short text body
  nolength        no Content-Length, body delimited by closing the connection
  chunked         Transfer-Encoding: chunked, no Content-Length
  zerolength      200 with Content-Length: 0 and no body
  empty           the same on the wire; named for pages (an empty document)
  short[:<n>]     announce the full length, send only the first half (or n
                  bytes), then close the connection
  slow:<ms>       wait this many milliseconds before every 8 KiB block
  trickle:<ms>    send the body one byte at a time, this many milliseconds
                  before each: a server that never stalls long enough to
                  look silent, and never finishes
  close           answer as usual, say "Connection: close" and close the
                  connection after the answer
  drop            answer as usual (the connection looks reusable) and
                  close it after the answer without saying so, as a server
                  ending an idle keep-alive connection does
  hang            read the request and never answer; the connection stays
                  open until the client gives up
  stall[:<n>]     announce the full length, send the first half (or n
                  bytes), then send nothing more and keep the connection
                  open until the client gives up
  forged          the manifest served differs from what was signed (its
                  version line changes); any other body has one byte changed
  nosig           the manifest's .minisig answers 404
  version:<text>  the manifest names this version (and is signed for it)
  signedat:<s>    the manifest's signature carries the signing time s
                  (seconds since 1970) instead of the present one: a
                  genuine manifest signed back then
  serve:<path>    answer with what this server has at another path (with
                  its query), e.g. to put a test page at the login address

Faults are keyed by "[server:]path": server is static, game or portal (any
server when left out); a path ending in "*" matches every path it prefixes.
The query string of a request is not part of the path that is matched.
"""

SERVERS = ("static", "game", "portal")


class Fault:
    def __init__(self, text):
        self.text = text
        self.status = None
        self.framing = None  # None, "nolength", "chunked", "short" or "stall"
        self.hang = False
        self.close = None  # None, "close" (announced) or "drop" (silent)
        self.short_bytes = None
        self.slow_ms = 0
        self.trickle_ms = None
        self.signed_at = None
        self.empty = False
        self.forged = False
        self.nosig = False
        self.version = None
        self.serve = None
        for kind in text.split(","):
            self._add(kind.strip())

    def _set_framing(self, framing):
        if self.framing and self.framing != framing:
            raise ValueError("%s and %s cannot be combined" % (self.framing, framing))
        self.framing = framing

    def _add(self, kind):
        name, _, arg = kind.partition(":")
        if name == "status":
            code = _number(arg, kind)
            if not 100 <= code <= 599:
                raise ValueError("status code out of range: " + kind)
            self.status = code
        elif name in ("nolength", "chunked") and not arg:
            self._set_framing(name)
        elif name in ("short", "stall"):
            self._set_framing(name)
            if arg:
                self.short_bytes = _number(arg, kind)
        elif name in ("close", "drop") and not arg:
            if self.close and self.close != name:
                raise ValueError("close and drop cannot be combined")
            self.close = name
        elif name == "hang" and not arg:
            self.hang = True
        elif name == "slow":
            self.slow_ms = _number(arg, kind)
        elif name == "trickle":
            self.trickle_ms = _number(arg, kind)
        elif name == "signedat":
            self.signed_at = _number(arg, kind)
        elif name in ("zerolength", "empty") and not arg:
            self.empty = True
        elif name == "forged" and not arg:
            self.forged = True
        elif name == "nosig" and not arg:
            self.nosig = True
        elif name == "version" and arg:
            if "\r" in arg or "\n" in arg:
                raise ValueError("a version cannot contain line breaks")
            self.version = arg
        elif name == "serve" and arg.startswith("/"):
            self.serve = arg
        else:
            raise ValueError("unknown fault kind: " + (kind or "(empty)"))


def _number(text, kind):
    if not text.isdigit():
        raise ValueError("expected a number: " + kind)
    return int(text)


def parse_key(key):
    """(server or None, path pattern) from "[server:]path"."""
    server = None
    head, sep, rest = key.partition(":")
    if sep and head in SERVERS:
        server, key = head, rest
    if not key.startswith("/"):
        raise ValueError("a fault path starts with /: " + key)
    return server, key


def parse_switch(switch):
    """(server, path, Fault) from a --fault "[server:]PATH=KIND" switch."""
    key, sep, kind = switch.partition("=")
    if not sep:
        raise ValueError("expected [server:]PATH=KIND: " + switch)
    server, path = parse_key(key)
    return server, path, Fault(kind)


def lookup(faults, server, path):
    """The fault for a request: exact matches before prefixes, a named
    server before any server, longer prefixes before shorter ones."""
    for key in ((server, path), (None, path)):
        if key in faults:
            return faults[key]
    best = None
    for (srv, pattern), fault in faults.items():
        if not pattern.endswith("*") or srv not in (None, server):
            continue
        prefix = pattern[:-1]
        if path.startswith(prefix):
            rank = (len(prefix), srv is not None)
            if best is None or rank > best[0]:
                best = (rank, fault)
    return best[1] if best else None


def describe(faults):
    return {("%s:%s" % key if key[0] else key[1]): fault.text for key, fault in sorted(
        faults.items(), key=lambda item: (item[0][1], item[0][0] or ""))}
