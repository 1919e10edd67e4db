"""The uploads as the image host sees them: their order, headers and exact
bodies, what each kind of answer gives, which screenshots are drawn, and a
cancel while the host holds its answer."""

import ctypes
import re
import socket
import struct
import time
import unittest

import png
from harness import (IMAGE_HOST, PUBLISH_HOST, EndToEnd, Run, final_url_line, form_body,
                     make_frame, make_movie, movie_identifier, release_page)

UPLOAD_URL = f"http://{IMAGE_HOST}/up.php"
FORM_URL = f"http://{PUBLISH_HOST}/generator/prepare.php"
BOUNDARY = re.compile(r"[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")
PROGRESS_DIALOG = r"^Generowanie miniaturek\.\.\.$"
SHEET = ("thumbs.png", "image/png")
SCREENSHOTS = [(f"scr{n}.jpg", "image/jpeg") for n in range(3)]
CRLF = b"\r\n"


def around_image(boundary, file_name, content_type):
    """An upload body is these two pieces with the image's bytes between them."""
    delimiter = b"--" + boundary.encode("ascii")
    before = [delimiter,
              f'Content-Disposition: form-data; name="file_0"; filename="{file_name}"'.encode("latin-1"),
              b"Content-Type: " + content_type.encode("latin-1"),
              b""]
    after = [delimiter, b'Content-Disposition: form-data; name="file_1"; filename=""',
             b"Content-Type: application/octet-stream", b"", b"",
             delimiter, b'Content-Disposition: form-data; name="uptype"', b"", b"file",
             delimiter, b'Content-Disposition: form-data; name="maxId"', b"", b"",
             delimiter, b'Content-Disposition: form-data; name="url"', b"", b"",
             delimiter, b'Content-Disposition: form-data; name="maxNumber"', b"", b"2",
             delimiter + b"--"]
    return b"".join(line + CRLF for line in before), CRLF + b"".join(line + CRLF for line in after)


def jpeg_size(data):
    """(width, height) from a baseline or progressive JPEG's frame header."""
    if data[:2] != b"\xff\xd8" or data[-2:] != b"\xff\xd9":
        raise AssertionError(f"not a whole JPEG: {data[:4]!r}...{data[-2:]!r}")
    position = 2
    while position + 4 <= len(data):
        marker, length = struct.unpack(">xBH", data[position:position + 4])
        if marker in (0xC0, 0xC1, 0xC2, 0xC3, 0xC5, 0xC6, 0xC7, 0xC9, 0xCA, 0xCB, 0xCD, 0xCE, 0xCF):
            height, width = struct.unpack(">HH", data[position + 5:position + 9])
            return width, height
        position += 2 + length
    raise AssertionError("JPEG without a frame header")


def closed_port():
    """A loopback port that refuses connections for as long as the socket
    is kept: bound, never listening."""
    sock = socket.socket()
    sock.bind(("127.0.0.1", 0))
    return sock


_libc = ctypes.CDLL(None)
_libc.rand_r.argtypes = [ctypes.POINTER(ctypes.c_uint)]


def drawn_candidates(seed, pool):
    """The first three different candidates drawn from a pool of `pool`
    when every one of them can be drawn: C's rand_r from the seed, scaled
    as r * pool / 2^31."""
    state = ctypes.c_uint(seed)
    drawn = []
    while len(drawn) < 3:
        index = _libc.rand_r(ctypes.byref(state)) * pool // 2**31
        if index not in drawn:
            drawn.append(index)
    return drawn


class Uploads(EndToEnd):
    def image_in(self, request, file_name, content_type):
        """Checks one upload request to the byte; returns its boundary and image."""
        self.assertEqual((request.method, request.url), ("POST", UPLOAD_URL))
        kind = request.header("Content-Type")
        prefix = "multipart/form-data; boundary="
        self.assertTrue(kind.startswith(prefix), kind)
        boundary = kind[len(prefix):]
        self.assertRegex(boundary, f"^{BOUNDARY.pattern}$")
        before, after = around_image(boundary, file_name, content_type)
        body = request.body
        self.assertEqual(body[:len(before)], before)
        self.assertEqual(body[len(body) - len(after):], after)
        image = body[len(before):len(body) - len(after)]
        self.assertEqual(body, before + image + after)
        self.assertEqual(len(body), 674 + len(file_name) + len(content_type) + len(image))
        self.assertEqual(request.header("Content-Length"), str(len(body)))
        return boundary, image

    def add_movie(self, name="film.mp4"):
        self.work.joinpath(name).symlink_to(make_movie(150))
        return name

    def assert_completed(self, run, movie_id):
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(run.stderr, final_url_line(movie_id))
        self.assertEqual(self.opened_urls(), [release_page(movie_id)])

    def test_oneMovie_sheetThenThreeScreenshotsThenForm_eachRequestExact(self):
        movie = self.add_movie()

        run = self.run_thumbsheet(movie)

        self.assert_completed(run, movie_identifier(self.work / movie))
        requests = self.standin.requests
        self.assertEqual([(r.method, r.url) for r in requests],
                         [("POST", UPLOAD_URL)] * 4 + [("POST", FORM_URL)])
        boundaries, images = zip(*(self.image_in(request, *announced)
                                   for request, announced in zip(requests, [SHEET] + SCREENSHOTS)))
        self.assertEqual(len(set(boundaries)), 4, boundaries)

        sheet = png.read(images[0])
        # 320 x 240 frames make cells of 333 x 249.
        self.assertEqual(sheet.size, (1036, 3 * 249 + 36))
        self.assertEqual((sheet.bit_depth, sheet.colour_type, sheet.interlace), (8, 6, 0))
        transparent = (0, 0, 0, 0)
        for y in (0, 1, 2, 3, 4, 5, sheet.height - 1):
            self.assertEqual(set(sheet.row(y)), {transparent}, f"row {y}")
        for x in (0, 1, 2, 3, 4, 5, sheet.width - 1):
            self.assertEqual({sheet.pixel(x, y) for y in range(sheet.height)}, {transparent}, f"column {x}")
        self.assertEqual(sheet.pixel(9 + 166, 9 + 124)[3], 255)
        for shot in images[1:]:
            self.assertEqual(jpeg_size(shot), (320, 240))

        form = requests[4]
        self.assertEqual(form.header("Content-Type"), "application/x-www-form-urlencoded")
        self.assertEqual(form.header("Content-Length"), str(len(form.body)))

    # --- what the answer to the sheet upload gives ---

    def run_with_sheet_answer(self, mode):
        """Runs one movie whose sheet upload gets the answer `mode` and the
        screenshots an ordinary one; returns the sheet upload after
        checking the form that was posted, with the sheet's link taken as
        the stand-in offered it."""
        self.standin.upload_modes = [mode]
        movie = self.add_movie()
        info = self.mediainfo_text(movie)
        movie_id = movie_identifier(self.work / movie)

        run = self.run_thumbsheet(movie)

        self.assert_completed(run, movie_id)
        self.assertEqual([(r.method, r.url) for r in self.standin.requests],
                         [("POST", UPLOAD_URL)] * 4 + [("POST", FORM_URL)])
        sheet, *shots = self.standin.uploads()
        self.assertEqual(self.standin.forms()[0].body,
                         form_body([info], [sheet.link], "film", [shot.link for shot in shots], movie_id))
        return sheet

    def test_sheetAnswered404WithLink_linkUsed(self):
        sheet = self.run_with_sheet_answer("status404")
        self.assertEqual(sheet.link, f"http://{IMAGE_HOST}/images/1.png")

    def test_sheetAnswered302_notFollowedAndItsPagesLinkUsed(self):
        # No GET of the new location: the stand-in saw exactly the five POSTs.
        sheet = self.run_with_sheet_answer("redirect")
        self.assertEqual(sheet.link, f"http://{IMAGE_HOST}/images/1.png")

    def test_sheetAnswerWithoutLink_emptyLink(self):
        sheet = self.run_with_sheet_answer("nolink")
        self.assertEqual(sheet.link, "")

    def test_hostClosesEveryConnection_emptyLinksAndTheFormStillPosted(self):
        self.standin.upload_mode = "close"
        movie = self.add_movie()
        info = self.mediainfo_text(movie)
        movie_id = movie_identifier(self.work / movie)

        run = self.run_thumbsheet(movie, movie)

        self.assert_completed(run, movie_id)
        self.assertEqual(self.standin.forms()[0].body,
                         form_body([info, info], ["", ""], "film", ["", "", ""], movie_id))
        # Two sheets and three screenshots, in that order, whether or not the
        # HTTP client tried a request again on a fresh connection.
        announced = []
        for request in self.standin.uploads():
            boundary = request.header("Content-Type").partition("boundary=")[2]
            if not announced or announced[-1][0] != boundary:
                announced.append((boundary, request))
        self.assertEqual(len(announced), 5)
        for (_, request), file in zip(announced, [SHEET, SHEET] + SCREENSHOTS):
            self.image_in(request, *file)

    def test_connectionRefused_runGoesOnToTheReleasePage(self):
        movie = self.add_movie()
        refusing = closed_port()
        self.addCleanup(refusing.close)
        env = dict(self.env, http_proxy=f"http://127.0.0.1:{refusing.getsockname()[1]}")

        run = Run(self, [movie], self.work, env).wait()

        self.assert_completed(run, movie_identifier(self.work / movie))
        self.assertEqual(self.standin.requests, [])

    # --- the screenshots ---

    def test_everyCandidateDrawable_drawnCandidatesUploadedInDrawOrder(self):
        # Five candidates told apart by their width; grabs 6 to 9 repeat the fifth.
        sizes = [(160 + 16 * n, 120) for n in range(5)]
        frames = [make_frame(f"{w}x{h}") for w, h in sizes]
        counter = self.tmp / "grabs"
        picks = "\n".join(f"  {n + 1}) cat '{frame}' ;;" for n, frame in enumerate(frames))
        self.fake_tool("ffmpeg", f"""if [ "$1" = "-i" ]; then
  printf '  Duration: 00:02:30.00, start: 0.000000, bitrate: 1 kb/s\\n' >&2
  exit 0
fi
n=$(( $(cat '{counter}' 2>/dev/null || echo 0) + 1 ))
echo $n > '{counter}'
case $n in
{picks}
  *) cat '{frames[-1]}' ;;
esac
""")
        movie = self.add_movie()
        # The run seeds its draws with the second it starts in; start it at
        # the beginning of a second after which the next few seeds all draw
        # the last candidate, so that a run which never draws it fails.
        seed = int(time.time()) + 1
        while not all(4 in drawn_candidates(s, 5) for s in range(seed, seed + 3)):
            seed += 1
        time.sleep(max(0.0, seed - time.time()) + 0.01)

        run = self.run_thumbsheet(movie)

        self.assertEqual(run.returncode, 0, run.stderr)
        shots = [self.image_in(request, *file)[1]
                 for request, file in zip(self.standin.uploads()[1:], SCREENSHOTS)]
        self.assertEqual(len(shots), 3)
        drawn = [sizes.index(jpeg_size(shot)) for shot in shots]
        self.assertIn(drawn, [drawn_candidates(s, 5) for s in range(seed, seed + 3)])
        self.assertIn(4, drawn)

    # --- cancel ---

    def test_cancelWhileSheetAnswerHeld_exitOneAtOnceNothingFurtherSent(self):
        self.standin.upload_mode = "hold"
        run = self.start(self.add_movie())
        self.standin.wait_for_requests(1, timeout=120)

        self.x.key(run.window(PROGRESS_DIALOG), "Escape")
        run.wait(60)

        # The stand-in lets the answer go only when the test ends, so the run
        # ended while it was still held.
        self.assertEqual(run.returncode, 1)
        self.assertEqual(run.stderr, b"")
        self.assertEqual(len(self.standin.requests), 1)
        self.image_in(self.standin.requests[0], *SHEET)
        self.assertEqual(self.opened_urls(), [])


if __name__ == "__main__":
    unittest.main()
