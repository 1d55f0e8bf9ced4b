#!/usr/bin/python3
"""The browser build's site as a static host serves it: each file's pre-compressed form
(NAME.br, NAME.gz beside NAME) when the browser accepts it, with the original's type, and
caching headers as hosts send them. Also makes those forms (--compress SITE).

Usage: web_host.py SITE [PORT]        serve SITE on http://localhost:PORT (8000)
       web_host.py --compress SITE    write NAME.br and NAME.gz beside every compressible file
"""
import functools
import gzip
import http.server
import os
import sys
import threading

import brotli

# Formats that are compressed already gain nothing (PNG, MP3); the others shrink.
COMPRESSIBLE = (".html", ".js", ".wasm", ".data", ".json", ".webmanifest", ".css", ".svg", ".txt")
ENCODINGS = (("br", ".br"), ("gzip", ".gz"))


def compress(site):
    """NAME.br and NAME.gz beside each compressible file, where they are smaller."""
    compress_files(os.path.join(d, n) for d, _, names in os.walk(site) for n in names if n.endswith(COMPRESSIBLE))


def compress_files(paths):
    for path in paths:
        with open(path, "rb") as f:
            raw = f.read()
        for data, ext in ((brotli.compress(raw, quality=11 if len(raw) < (4 << 20) else 9), ".br"),
                          (gzip.compress(raw, 9, mtime=0), ".gz")):
            if len(data) < len(raw):
                with open(path + ext, "wb") as f:
                    f.write(data)
            elif os.path.exists(path + ext):
                os.remove(path + ext)


class Counted:
    """The bytes a connection sends: the figures of what went over the wire."""
    def __init__(self, out, tally):
        self.out, self.tally = out, tally

    def write(self, b):
        self.tally["bytes"] += len(b)
        return self.out.write(b)

    def __getattr__(self, name):
        return getattr(self.out, name)


class Handler(http.server.SimpleHTTPRequestHandler):
    # What a static host commonly sends: every file, the page too, kept for ten minutes (the
    # browser checks a service worker's own script past its HTTP cache anyway).
    cache_control = {"": "max-age=600"}
    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map,
                          **{".wasm": "application/wasm", ".webmanifest": "application/manifest+json",
                             ".js": "text/javascript", ".data": "application/octet-stream"})

    tally = {"bytes": 0}

    def setup(self):
        super().setup()
        self.wfile = Counted(self.wfile, self.tally)

    def log_message(self, *args):
        pass

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            path = os.path.join(path, "index.html")
        self._encoding = None
        accepted = []
        for part in self.headers.get("Accept-Encoding", "").split(","):
            name, _, params = part.partition(";")
            if params.replace(" ", "") not in ("q=0", "q=0.0", "q=0.00", "q=0.000"):
                accepted.append(name.strip())
        if os.path.isfile(path):
            for encoding, ext in ENCODINGS:
                if encoding in accepted and os.path.isfile(path + ext):
                    return self._send_file(path + ext, self.guess_type(path), encoding)
        return super().send_head()

    def _send_file(self, path, ctype, encoding):
        f = open(path, "rb")
        st = os.fstat(f.fileno())
        self.send_response(200)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Encoding", encoding)
        self.send_header("Content-Length", str(st.st_size))
        self.send_header("Last-Modified", self.date_time_string(int(st.st_mtime)))
        self.end_headers()
        return f

    def end_headers(self):
        name = os.path.basename(self.path.split("?")[0]) or "index.html"
        self.send_header("Cache-Control", self.cache_control.get(name, self.cache_control[""]))
        self.send_header("Vary", "Accept-Encoding")
        super().end_headers()


def serve(site, port=0, cache_control=None):
    """A server on 127.0.0.1 in a thread of its own; port 0 takes a free one."""
    handler = type("SiteHandler", (Handler,), {"cache_control": dict(Handler.cache_control, **(cache_control or {})),
                                               "tally": {"bytes": 0}})
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), functools.partial(handler, directory=site))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    server.tally = handler.tally
    return server


def main(argv):
    if len(argv) == 3 and argv[1] == "--compress":
        compress(argv[2])
        return 0
    if len(argv) not in (2, 3) or not os.path.isdir(argv[1]):
        print(__doc__, file=sys.stderr)
        return 2
    server = serve(argv[1], int(argv[2]) if len(argv) == 3 else 8000)
    try:
        threading.Event().wait()
    except KeyboardInterrupt:
        server.shutdown()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
