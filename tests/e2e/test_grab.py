"""Grabbing the nine frames of each movie with ./ffmpeg: the arguments of
every run, the seek times, cancelling during a grab, and the grab runs that
fail."""

import re
import struct
import subprocess
import time
import unittest

import png
from harness import FFMPEG, PUBLISH_HOST, EndToEnd, make_frame, make_movie, uploaded_file

DURATION = re.compile(r"Duration: ([0-9]{2}):([0-9]{2}):([0-9]{2})(\.[0-9]+)?")
FINAL_URL = re.compile(rb'"Final url: http://' + re.escape(PUBLISH_HOST.encode())
                       + rb'/generator/\?id=[0-9a-f]{32}" \n')
PROGRESS = "^Generowanie miniaturek\\.\\.\\.$"

# The grab times of a ten-minute movie, one interval of 480 / 9 s apart.
TEN_MINUTES = ["53.3333", "106.667", "160", "213.333", "266.667", "320", "373.333", "426.667", "480"]
NO_DURATION = ["-13.3333", "-26.6667", "-40", "-53.3333", "-66.6667", "-80", "-93.3333",
               "-106.667", "-120"]


def float32(value):
    return struct.unpack("<f", struct.pack("<f", value))[0]


def probe_text(movie):
    """What the real ffmpeg says about a movie on its standard error."""
    return subprocess.run([FFMPEG, "-hide_banner", "-i", str(movie)], capture_output=True,
                          text=True, errors="replace").stderr


def seek_texts(probe):
    """The nine seek times as ffmpeg should get them: the first Duration in
    the probe text, its fraction in single precision, the last grab 120 s
    before the end, each time with six significant digits."""
    match = DURATION.search(probe)
    duration = 0.0
    if match:
        hours, minutes, seconds, fraction = match.groups()
        duration = int(hours) * 3600 + int(minutes) * 60 + int(seconds)
        duration += float32(float(fraction)) if fraction else 0.0
    interval = (duration - 120) / 9
    return ["%.6g" % (i * interval) for i in range(1, 10)]


def grab_call(seek, path):
    return ["-ss", seek, "-i", path, "-f", "mjpeg", "-vframes", "1", "-y", "-an", "pipe:1"]


class Grabbing(EndToEnd):
    def counting_ffmpeg(self, grab_body, probe='printf "  Duration: 00:10:00.00, start: 0.000000\\n" >&2'):
        """./ffmpeg that answers the duration probe with `probe` and runs
        `grab_body` for every grab, with $n the grab's number (1 to 9)."""
        counter = self.tmp / "grabs"
        return self.fake_tool("ffmpeg", f"""if [ "$1" = "-i" ]; then
  {probe}
  exit 0
fi
n=$(( $(cat "{counter}" 2>/dev/null || echo 0) + 1 ))
echo $n > "{counter}"
{grab_body}
""")

    def assert_nothing_sent(self):
        self.assertEqual(self.standin.requests, [])
        self.assertEqual(self.opened_urls(), [])

    def test_twoMovies_eachProbedOnceThenGrabbedNineTimesAtItsOwnInterval(self):
        # A name with a colon before any slash is a protocol to ffmpeg unless
        # it is given as ./name; an absolute path goes as it is.
        ten_minutes = make_movie(600, rate=1)
        two_minutes = make_movie(120, rate=1)
        (self.work / "Film: ten minutes.mp4").symlink_to(ten_minutes)
        self.recording_tool("ffmpeg", FFMPEG)

        run = self.run_thumbsheet("Film: ten minutes.mp4", two_minutes, timeout=60)

        self.assertEqual(run.returncode, 0)
        self.assertRegex(run.stderr, b"^" + FINAL_URL.pattern + b"$")
        first_seeks = seek_texts(probe_text(ten_minutes))
        self.assertEqual(first_seeks, TEN_MINUTES)
        second_seeks = seek_texts(probe_text(two_minutes))
        self.assertEqual(second_seeks, ["0"] * 9)
        first, second = "./Film: ten minutes.mp4", str(two_minutes)
        self.assertEqual(self.calls("ffmpeg"),
                         [["-i", first], *(grab_call(t, first) for t in first_seeks),
                          ["-i", second], *(grab_call(t, second) for t in second_seeks)])

        # Both movies' frames decoded and were drawn: two sheets of 333 x 249
        # cells, uploaded in movie order before the three screenshots.
        files = [uploaded_file(request) for request in self.standin.uploads()]
        self.assertEqual([name for name, _, _ in files],
                         ["thumbs.png", "thumbs.png", "scr0.jpg", "scr1.jpg", "scr2.jpg"])
        for _, _, data in files[:2]:
            sheet = png.read(data)
            self.assertEqual(sheet.size, (1036, 783))
            for cell in range(9):
                x, y = 9 + cell % 3 * 342, 9 + cell // 3 * 258
                self.assertEqual(sheet.pixel(x + 166, y + 124)[3], 255, f"cell {cell}")
        self.assertNotEqual(files[0][2], files[1][2])
        for name, kind, data in files[2:]:
            self.assertEqual(kind, "image/jpeg")
            self.assertEqual(data[:2], b"\xff\xd8", name)

    def test_durationUnreadable_everyGrabAttemptedAtNegativeTimes(self):
        movie = make_movie(150)
        (self.work / "movie.mp4").symlink_to(movie)
        self.fake_ffmpeg(probe_stderr="", frame=make_frame())

        run = self.run_thumbsheet("movie.mp4")

        self.assertEqual(run.returncode, 0)
        self.assertRegex(run.stderr, b"^" + FINAL_URL.pattern + b"$")
        self.assertEqual(self.calls("ffmpeg"),
                         [["-i", "movie.mp4"], *(grab_call(t, "movie.mp4") for t in NO_DURATION)])
        self.assertEqual(len(self.standin.forms()), 1)

    def test_noFrameDecodes_oneWarningAfterTheNinthGrabThenTheRunGoesOn(self):
        movie = make_movie(150)
        (self.work / "movie.mp4").symlink_to(movie)
        self.fake_ffmpeg(probe_stderr="  Duration: 00:02:30.00, start: 0.000000\n", frame=None)

        run = self.start("movie.mp4")
        box = run.window("^Blad$")
        self.assertEqual(len(self.calls("ffmpeg")), 10, "the box came before the ninth grab ended")
        self.assertEqual(self.standin.requests, [], "something was uploaded before the box was answered")
        self.x.key(box, "Return")
        # A second box would hold the run until the time-out.
        run.wait(60)

        self.assertEqual(run.returncode, 0)
        self.assertRegex(run.stderr, b"^" + FINAL_URL.pattern + b"$")
        files = [uploaded_file(request) for request in self.standin.uploads()]
        self.assertEqual([name for name, _, _ in files], ["thumbs.png", "scr0.jpg", "scr1.jpg", "scr2.jpg"])
        self.assertEqual(png.read(files[0][2]).size, (1036, 1035))
        # The five candidates are all null pictures, which encode to nothing.
        self.assertEqual([(kind, data) for _, kind, data in files[1:]], [("image/jpeg", b"")] * 3)
        self.assertEqual(len(self.standin.forms()), 1)
        self.assertEqual(len(self.opened_urls()), 1)

    def test_cancelDuringFifthGrab_thatGrabEndsThenExitOne(self):
        (self.work / "movie.mp4").symlink_to(make_movie(150))
        started, finished = self.tmp / "started5", self.tmp / "finished5"
        self.counting_ffmpeg(f"""if [ $n -eq 5 ]; then
  touch "{started}"
  sleep 4
  touch "{finished}"
fi
cat "{make_frame()}"
""")

        run = self.start("movie.mp4")
        dialog = run.window(PROGRESS)
        deadline = time.monotonic() + 60
        while not started.exists():
            self.assertLess(time.monotonic(), deadline, "the fifth grab never started")
            time.sleep(0.05)
        self.x.key(dialog, "Escape")
        self.assertFalse(finished.exists(), "the Escape came too late to fall into the fifth grab")
        run.wait(60)

        self.assertEqual(run.returncode, 1)
        self.assertEqual(run.stderr, b"")
        self.assertTrue(finished.exists(), "the fifth grab was cut short")
        self.assertEqual(self.calls("ffmpeg"),
                         [["-i", "movie.mp4"], *(grab_call(t, "movie.mp4") for t in TEN_MINUTES[:5])])
        self.assert_nothing_sent()

    def test_grabStillRunningAfterThirtySeconds_killedAndExitZero(self):
        (self.work / "movie.mp4").symlink_to(make_movie(150))
        self.counting_ffmpeg("exec sleep 120")

        started = time.monotonic()
        run = self.run_thumbsheet("movie.mp4", timeout=90)

        self.assertEqual(run.returncode, 0)
        self.assertGreaterEqual(time.monotonic() - started, 30)
        self.assertEqual(run.stderr, b"QProcess: Destroyed while process is still running.\n")
        self.assertEqual(len(self.calls("ffmpeg")), 2)
        self.assert_nothing_sent()

    def test_ffmpegGoneAfterTheProbe_exitZeroAtTheFirstGrab(self):
        (self.work / "movie.mp4").symlink_to(make_movie(150))
        ffmpeg = self.work / "ffmpeg"
        self.counting_ffmpeg("exit 0", probe=f'printf "  Duration: 00:02:30.00\\n" >&2; rm -f "{ffmpeg}"')

        run = self.run_thumbsheet("movie.mp4")

        self.assertEqual(run.returncode, 0)
        self.assertEqual(run.stderr, b"")
        self.assertFalse(ffmpeg.exists())
        self.assertEqual(self.calls("ffmpeg"), [["-i", "movie.mp4"]])
        self.assert_nothing_sent()


if __name__ == "__main__":
    unittest.main()
