"""A stand-in for the image host and the publishing site.

thumbsheet reaches it through http_proxy, so it sees every request with its
absolute address and keeps the program's real host names. It records every
request, answers uploads with the page the image host gives (the direct link
next to "Direct link to image"), stores the images and serves them, accepts the
publishing form and serves a release page that shows what was posted.

Run on its own for a person to look at a run:  python3 standin.py --port 8765
"""

import argparse
import html
import http.server
import ipaddress
import sys
import threading
import time
import urllib.parse


class Request:
    def __init__(self, method, url, headers, body):
        self.method = method
        self.url = url
        parts = urllib.parse.urlsplit(url)
        self.host = parts.hostname or headers.get("Host", "")
        self.path = parts.path
        self.query = parts.query
        self.headers = headers
        self.body = body
        self.link = None  # for an upload: the link its answer page offered ("" for none)

    def header(self, name):
        """A header's value, its name compared without regard to case."""
        for key, value in self.headers.items():
            if key.lower() == name.lower():
                return value
        return None

    def __repr__(self):
        return f"Request({self.method} {self.url}, {len(self.body)} bytes)"


def multipart_parts(body, boundary):
    """The parts of a multipart body as (headers text, content) pairs."""
    delimiter = b"--" + boundary
    parts = []
    pieces = body.split(delimiter)
    for piece in pieces[1:]:
        if piece.startswith(b"--"):
            break
        piece = piece[2:]  # the CR LF after the delimiter
        head, _, content = piece.partition(b"\r\n\r\n")
        if content.endswith(b"\r\n"):
            content = content[:-2]
        parts.append((head.decode("latin-1"), content))
    return parts


class _Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        # A held answer whose client has gone away is expected; anything
        # else is a fault of the stand-in and is reported.
        if not isinstance(sys.exc_info()[1], ConnectionError):
            super().handle_error(request, client_address)


class StandIn:
    """Both services on one loopback port. Behaviour for the next answers is
    set through the attributes below; every request is kept in `requests`."""

    def __init__(self, port=0):
        self.requests = []
        self.images = {}          # path -> (content type, bytes)
        self.releases = {}        # id -> parsed form
        self.upload_mode = "ok"   # ok | nolink | status404 | redirect | close | hold
        self.upload_modes = []    # modes for the next uploads, one each, before upload_mode
        self.form_mode = "ok"     # ok | status500 | hold
        self.upload_delay = 0.0   # seconds before an upload is answered
        self.released = threading.Event()  # set to let held answers go
        self.request_seen = threading.Condition()
        self._counter = 0
        handler = self._handler_class()
        self.server = _Server(("127.0.0.1", port), handler)
        self.port = self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)

    @property
    def proxy(self):
        return f"http://127.0.0.1:{self.port}"

    def start(self):
        self.thread.start()
        return self

    def stop(self):
        self.released.set()
        self.server.shutdown()
        self.server.server_close()

    def wait_for_requests(self, count, timeout=30):
        """Blocks until at least `count` requests arrived; returns them."""
        deadline = time.monotonic() + timeout
        with self.request_seen:
            while len(self.requests) < count:
                left = deadline - time.monotonic()
                if left <= 0:
                    raise TimeoutError(f"{len(self.requests)} of {count} requests arrived")
                self.request_seen.wait(left)
            return list(self.requests)

    def uploads(self):
        return [r for r in self.requests if r.method == "POST" and r.path == "/up.php"]

    def forms(self):
        return [r for r in self.requests if r.method == "POST" and r.path == "/generator/prepare.php"]

    def _record(self, request):
        with self.request_seen:
            self.requests.append(request)
            self.request_seen.notify_all()

    def _store_upload(self, request):
        content_type = request.headers.get("Content-Type", "")
        boundary = content_type.partition("boundary=")[2].encode("latin-1")
        for head, content in multipart_parts(request.body, boundary):
            if 'name="file_0"' in head:
                kind = "image/png"
                for line in head.split("\r\n"):
                    if line.lower().startswith("content-type:"):
                        kind = line.split(":", 1)[1].strip()
                self._counter += 1
                extension = "png" if "png" in kind else "jpg"
                path = f"/images/{self._counter}.{extension}"
                self.images[path] = (kind, content)
                return f"http://{request.host}{path}"
        return None

    def _handler_class(self):
        standin = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def _answer(self, status, body, content_type="text/html; charset=utf-8", extra=None):
                self.send_response(status)
                self.send_header("Content-Type", content_type)
                self.send_header("Content-Length", str(len(body)))
                for name, value in (extra or {}).items():
                    self.send_header(name, value)
                self.end_headers()
                self.wfile.write(body)

            def _read_request(self):
                length = int(self.headers.get("Content-Length", "0") or 0)
                body = self.rfile.read(length) if length else b""
                url = self.path
                if url.startswith("/"):
                    url = f"http://{self.headers.get('Host', '')}{url}"
                request = Request(self.command, url, dict(self.headers.items()), body)
                standin._record(request)
                return request

            def do_POST(self):
                request = self._read_request()
                if request.path == "/up.php":
                    self._upload(request)
                elif request.path == "/generator/prepare.php":
                    self._form(request)
                else:
                    self._answer(404, b"not here")

            def do_GET(self):
                request = self._read_request()
                if request.path in standin.images:
                    kind, content = standin.images[request.path]
                    self._answer(200, content, kind)
                elif request.path == "/generator/":
                    self._release(request)
                else:
                    self._answer(404, b"not here")

            def _upload(self, request):
                with standin.request_seen:
                    mode = standin.upload_modes.pop(0) if standin.upload_modes else standin.upload_mode
                if standin.upload_delay:
                    time.sleep(standin.upload_delay)
                if mode == "hold":
                    standin.released.wait()
                if mode == "close":
                    self.close_connection = True
                    self.connection.shutdown(2)
                    return
                link = standin._store_upload(request)
                page = (f'<html><body><input type="text" value="{html.escape(link or "")}">\n'
                        f'  Direct link to image</body></html>').encode("latin-1")
                request.link = "" if mode == "nolink" else link or ""
                if mode == "nolink":
                    self._answer(200, b"<html><body>Upload failed</body></html>")
                elif mode == "status404":
                    self._answer(404, page)
                elif mode == "redirect":
                    self._answer(302, page, extra={"Location": f"http://{request.host}/elsewhere"})
                else:
                    self._answer(200, page)

            def _form(self, request):
                if standin.form_mode == "hold":
                    standin.released.wait()
                values = {key: value[0] for key, value in
                          urllib.parse.parse_qs(request.body.decode("latin-1"), keep_blank_values=True,
                                                encoding="utf-8").items()}
                standin.releases[values.get("id", "")] = values
                if standin.form_mode == "status500":
                    self._answer(500, b"<html><body>Server error</body></html>")
                else:
                    self._answer(200, b"<html><body>OK</body></html>")

            def _release(self, request):
                release_id = urllib.parse.parse_qs(request.query).get("id", [""])[0]
                values = standin.releases.get(release_id)
                if values is None:
                    self._answer(404, b"<html><body>No such release</body></html>")
                    return
                sheets = [self._image_source(request, u) for u in values.get("th", "").split(";") if u]
                shots = [self._image_source(request, u) for u in values.get("sc", "").split(";") if u]
                infos = values.get("mi", "").split("{splitter}")
                out = [f"<html><head><title>{html.escape(values.get('fn', ''))}</title></head><body>",
                       f"<h1>{html.escape(values.get('fn', ''))}</h1>"]
                for index, info in enumerate(infos):
                    out.append(f"<h2>Movie {index + 1}</h2><pre>{html.escape(info)}</pre>")
                    if index < len(sheets):
                        out.append(f'<img src="{html.escape(sheets[index])}" alt="sheet">')
                out.append("<h2>Screenshots</h2>")
                out.extend(f'<img src="{html.escape(u)}" alt="screenshot" width="320">' for u in shots)
                out.append("</body></html>")
                self._answer(200, "\n".join(out).encode("utf-8"))

            def _image_source(self, request, link):
                # A page asked for at the stand-in's own address, not through
                # the proxy, gets its stored images from there too.
                path = urllib.parse.urlsplit(link).path
                if _is_loopback(request.host) and path in standin.images:
                    return path
                return link

        return Handler


def _is_loopback(host):
    try:
        return ipaddress.ip_address(host).is_loopback
    except ValueError:
        return host == "localhost"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, default=8765)
    arguments = parser.parse_args()
    standin = StandIn(arguments.port)
    print(f"stand-in services on {standin.proxy}", flush=True)
    standin.server.serve_forever()


if __name__ == "__main__":
    main()
