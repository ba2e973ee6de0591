"""Serves a built page on the loopback address: Python's own static server, with the MIME types a page needs
(wasm must be application/wasm to compile as it streams in) and only the page's files, not the build folders."""
import http.server
import sys
from functools import partial

PAGE_FILES = {"/", "/index.html", "/page.js", "/sound-worklet.js", "/tunelet.js", "/tunelet.wasm", "/tunelet.data",
              "/manifest.webmanifest", "/tunelet.svg", "/sw.js", "/bare.html", "/bare.js", "/bare.wasm"}


class PageHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript", ".data": "application/octet-stream",
                      ".webmanifest": "application/manifest+json", ".svg": "image/svg+xml"}

    def do_GET(self):
        if self.path.split("?", 1)[0] not in PAGE_FILES:
            self.send_error(404)
            return
        super().do_GET()

    def end_headers(self):
        # Always asked again, so a new build is seen; the service worker keeps the offline copy.
        self.send_header("Cache-Control", "no-cache")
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
