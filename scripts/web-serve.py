#!/usr/bin/env python3
"""Serves the built page (build-web/) on 127.0.0.1, compressed where the
browser accepts it: for NAME, the NAME.br or NAME.gz that web/build.mjs
writes beside it is sent with its Content-Encoding when the request's
Accept-Encoding takes that encoding (Brotli first); otherwise NAME as it is.

    python3 scripts/web-serve.py [--say] PORT [FOLDER]

PORT 0 takes a free port and prints its number on a line of its own once the
server listens (the tests start it so: no other program can take the port
between choosing and binding it). --say prints, instead, the address it
serves on for a person to open (scripts/web.sh).
"""
import os
import sys
from http.server import SimpleHTTPRequestHandler, ThreadingHTTPServer

# Encodings in the order they are preferred, with their files' suffixes.
ENCODINGS = (("br", ".br"), ("gzip", ".gz"))


def accepted_encodings(header):
    """The codings an Accept-Encoding header takes (q=0 refuses one)."""
    taken = set()
    for part in (header or "").split(","):
        name, _, params = part.strip().partition(";")
        quality = 1.0
        for param in params.split(";"):
            key, _, value = param.strip().partition("=")
            if key == "q":
                try:
                    quality = float(value)
                except ValueError:
                    quality = 0.0
        if name and quality > 0:
            taken.add(name.lower())
    return taken


class Handler(SimpleHTTPRequestHandler):
    extensions_map = {
        **SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".js": "text/javascript",
        ".mjs": "text/javascript",
        ".html": "text/html; charset=utf-8",
        ".css": "text/css; charset=utf-8",
    }

    def end_headers(self):
        # A page built again is fetched again; each answer depends on the
        # request's encodings.
        self.send_header("Cache-Control", "no-cache")
        self.send_header("Vary", "Accept-Encoding")
        super().end_headers()

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path) and self.path.split("?", 1)[0].endswith("/"):
            path = os.path.join(path, "index.html")
        if not os.path.isfile(path):
            return super().send_head()
        taken = accepted_encodings(self.headers.get("Accept-Encoding"))
        for encoding, suffix in ENCODINGS:
            packed = path + suffix
            # Only a compressed form at least as new as its file stands for it.
            if (
                encoding in taken
                and os.path.isfile(packed)
                and os.path.getmtime(packed) >= os.path.getmtime(path)
            ):
                body = open(packed, "rb")
                try:
                    size = os.fstat(body.fileno()).st_size
                    self.send_response(200)
                    self.send_header("Content-Type", self.guess_type(path))
                    self.send_header("Content-Encoding", encoding)
                    self.send_header("Content-Length", str(size))
                    self.send_header("Last-Modified", self.date_time_string(os.path.getmtime(path)))
                    self.end_headers()
                    return body
                except BaseException:
                    body.close()
                    raise
        return super().send_head()


def main():
    args = sys.argv[1:]
    say = bool(args) and args[0] == "--say"
    if say:
        args = args[1:]
    if len(args) not in (1, 2):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    port = int(args[0])
    folder = args[1] if len(args) == 2 else "."
    os.chdir(folder)
    with ThreadingHTTPServer(("127.0.0.1", port), Handler) as server:
        if say:
            print(
                f"Serving it on http://127.0.0.1:{server.server_address[1]}, compressed where the "
                "browser accepts it (Ctrl+C stops).",
                flush=True,
            )
        elif port == 0:
            print(server.server_address[1], flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
