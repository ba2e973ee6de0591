"""Serves a built page on the loopback address: Python's own static server, with the MIME types a page needs
(wasm must be application/wasm to compile as it streams in) and only the page's files, not the build folders.
A page asked for with ?isolated gets the headers that make it cross-origin isolated (bench/web/measure.js's frame
bench: its clock then ticks in microseconds, not in the tenths of a millisecond it is coarsened to otherwise);
only there, because an isolated page loads in a process of its own, which the load timings must not pay for."""
import http.server
import re
import sys
from functools import partial
from urllib.parse import parse_qs, urlsplit

PAGE_FILES = {"/", "/index.html", "/page.js", "/sound-worklet.js", "/mixer.wasm", "/tunelet.js", "/tunelet.wasm", "/tunelet.data",
              "/manifest.webmanifest", "/tunelet.svg", "/sw.js", "/bare.html", "/bare.js", "/bare.wasm",
              "/pages/privacy.html"}

SAMPLE_BANK = re.compile(r"/samples/[a-z0-9]+\.bank")


class PageHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript", ".data": "application/octet-stream",
                      ".webmanifest": "application/manifest+json", ".svg": "image/svg+xml",
                      ".bank": "application/octet-stream"}

    def do_GET(self):
        path = self.path.split("?", 1)[0]
        if path not in PAGE_FILES and not SAMPLE_BANK.fullmatch(path):
            self.send_error(404)
            return
        super().do_GET()

    def end_headers(self):
        # Always asked again, so a new build is seen; the service worker keeps the offline copy.
        self.send_header("Cache-Control", "no-cache")
        if "isolated" in parse_qs(urlsplit(self.path).query, keep_blank_values=True):
            self.send_header("Cross-Origin-Opener-Policy", "same-origin")
            self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        super().end_headers()

    def log_message(self, *args):
        if "--quiet" not in sys.argv:
            super().log_message(*args)


def main():
    folder, port = sys.argv[1], int(sys.argv[2])
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), partial(PageHandler, directory=folder))
    print(f"serving {folder} on http://127.0.0.1:{server.server_address[1]}/", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
