"""Serves a built page on the loopback address as a static host would: only the page's files, not the build
folders, each with its MIME type (wasm must be application/wasm to compile as it streams in), and the brotli or
gzip copy scripts/web made beside it when the browser takes that encoding (Content-Encoding, and Vary, so no cache
hands one browser's answer to another). Answers carry an ETag and a 304 comes back for a copy still good.
Cache-Control is no-cache (always asked again); --max-age N sends max-age=N instead, as many static hosts do (the
browser test's update check). --count prints "sent PATH BYTES" for every answer (bench/web/measure.js adds them up:
the bytes on the wire).
A page asked for with ?isolated gets the headers that make it cross-origin isolated (bench/web/measure.js's frame
bench: its clock then ticks in microseconds, not in the tenths of a millisecond it is coarsened to otherwise);
only there, because an isolated page loads in a process of its own, which the load timings must not pay for.

    python3 web/serve.py FOLDER PORT [--quiet] [--count] [--max-age N]"""
import email.utils
import http.server
import os
import re
import sys
import threading
from functools import partial
from urllib.parse import parse_qs, urlsplit

PAGE_FILES = {"/", "/index.html", "/page.js", "/sound-worklet.js", "/mixer.wasm", "/tunelet.js", "/tunelet.wasm", "/tunelet.data",
              "/manifest.webmanifest", "/tunelet.svg", "/sw.js", "/bare.html", "/bare.js", "/bare.wasm",
              "/pages/privacy.html", "/icon-192.png", "/icon-512.png", "/icon-maskable-512.png", "/icon-apple-180.png"}

COUNT_LOCK = threading.Lock()

# What the page fetches after its first frame: the sample banks and the interface sounds but the click.
AFTER_FIRST_FRAME = re.compile(r"/samples/[a-z0-9]+\.bank|/effects/[a-z0-9]+\.wav")

TYPES = {".html": "text/html; charset=utf-8", ".js": "text/javascript; charset=utf-8", ".wasm": "application/wasm",
         ".data": "application/octet-stream", ".bank": "application/octet-stream",
         ".webmanifest": "application/manifest+json", ".svg": "image/svg+xml", ".png": "image/png",
         ".wav": "audio/wav"}

# The encodings scripts/web makes, in the order they are preferred.
ENCODINGS = (("br", ".br"), ("gzip", ".gz"))


def accepted(header):
    """The encodings an Accept-Encoding header takes (those with q=0 refused)."""
    taken = set()
    for part in (header or "").split(","):
        name, _, params = part.strip().partition(";")
        q = re.search(r"q\s*=\s*([0-9.]+)", params)
        try:
            if q and float(q.group(1)) == 0:
                continue
        except ValueError:
            continue
        taken.add(name.strip().lower())
    return taken


class PageHandler(http.server.SimpleHTTPRequestHandler):
    max_age = None
    count = False

    def send_head(self):
        path = urlsplit(self.path).path
        if path not in PAGE_FILES and not AFTER_FIRST_FRAME.fullmatch(path):
            self.send_error(404)
            return None
        local = os.path.join(self.directory, "index.html" if path == "/" else path.lstrip("/"))
        if not os.path.isfile(local):
            self.send_error(404)
            return None
        kind = TYPES.get(os.path.splitext(local)[1], "application/octet-stream")
        encoding, chosen = None, local
        compressible = os.path.exists(local + ".gz") or os.path.exists(local + ".br")
        taken = accepted(self.headers.get("Accept-Encoding"))
        for name, suffix in ENCODINGS:
            if name in taken and os.path.isfile(local + suffix):
                encoding, chosen = name, local + suffix
                break
        stat = os.stat(chosen)
        tag = f'"{stat.st_mtime_ns:x}-{stat.st_size:x}{"-" + encoding if encoding else ""}"'
        self.sent_path = path
        if tag in [t.strip() for t in (self.headers.get("If-None-Match") or "").split(",")]:
            self.send_response(304)
            self.send_header("ETag", tag)
            if compressible:
                self.send_header("Vary", "Accept-Encoding")
            self.end_headers()
            return None
        f = open(chosen, "rb")
        self.send_response(200)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(stat.st_size))
        self.send_header("Last-Modified", email.utils.formatdate(stat.st_mtime, usegmt=True))
        self.send_header("ETag", tag)
        if encoding:
            self.send_header("Content-Encoding", encoding)
        if compressible:
            self.send_header("Vary", "Accept-Encoding")
        self.end_headers()
        if self.count and self.command == "GET":
            with COUNT_LOCK:  # one line an answer, whole, though answers are sent from threads at once
                sys.stdout.write(f"sent {path} {stat.st_size}\n")
                sys.stdout.flush()
        return f

    def end_headers(self):
        # Always asked again, so a new build is seen; the service worker keeps the offline copy. A host that lets
        # the browser keep files an hour is fine too: every file but index.html and sw.js names its build.
        self.send_header("Cache-Control", "no-cache" if self.max_age is None else f"max-age={self.max_age}")
        if "isolated" in parse_qs(urlsplit(self.path).query, keep_blank_values=True):
            self.send_header("Cross-Origin-Opener-Policy", "same-origin")
            self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        super().end_headers()

    def log_message(self, *args):
        if "--quiet" not in sys.argv:
            super().log_message(*args)


def main():
    args = sys.argv[1:]
    folder, port = args[0], int(args[1])
    PageHandler.count = "--count" in args
    if "--max-age" in args:
        PageHandler.max_age = int(args[args.index("--max-age") + 1])
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), partial(PageHandler, directory=folder))
    print(f"serving {folder} on http://127.0.0.1:{server.server_address[1]}/", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
