"""The run from start to end: which paths make a pass, in which order, what
is posted and opened, and how the run ends."""

import hashlib
import os
import unittest

from harness import (IMAGE_HOST, PUBLISH_HOST, EndToEnd, final_url_line, make_frame, make_movie,
                     movie_identifier, png_size, release_page, uploaded_file)

GRAB_TAIL = ["-f", "mjpeg", "-vframes", "1", "-y", "-an", "pipe:1"]


def seek_texts(duration):
    interval = (duration - 120) / 9
    return ["%.6g" % (i * interval) for i in range(1, 10)]


def ffmpeg_calls(argument, duration):
    """What ./ffmpeg is asked for one movie: the duration probe, then nine grabs."""
    return [["-i", argument]] + [["-ss", seek, "-i", argument] + GRAB_TAIL for seek in seek_texts(duration)]


class Flow(EndToEnd):
    def request_paths(self):
        return [request.path for request in self.standin.requests]

    def use_quick_tools(self):
        """mediainfo names the path it got; ffmpeg knows a 150 s movie and
        delivers the same 320x240 picture for every grab."""
        self.fake_tool("mediainfo", 'printf "Info on %s\\n" "$1"\n')
        self.fake_ffmpeg("  Duration: 00:02:30.00, start: 0.000000, bitrate: 1 kb/s\n", make_frame())

    def assert_processed_in_order(self, arguments, processed):
        """Runs with `arguments` and checks that exactly the movies
        `processed` (names in the working directory) made a pass, in order."""
        contents = {}
        for name in set(processed):
            contents[name] = f"movie {name}".encode()
            (self.work / name).write_bytes(contents[name])
        self.use_quick_tools()

        run = self.run_thumbsheet(*arguments)

        first_id = hashlib.md5(contents[processed[0]]).hexdigest()
        self.assertEqual(run.returncode, 0)
        self.assertEqual(run.stderr, final_url_line(first_id))
        self.assertEqual(self.calls("mediainfo"), [[name] for name in processed])
        self.assertEqual(self.calls("ffmpeg"),
                         [call for name in processed for call in ffmpeg_calls(name, 150)])
        sheets = len(processed)
        self.assertEqual(self.request_paths(), ["/up.php"] * (sheets + 3) + ["/generator/prepare.php"])
        form = self.posted_form()
        self.assertEqual(form["mi"], "{splitter}".join(f"Info on {name}\n" for name in processed))
        self.assertEqual(form["th"], ";".join(f"http://{IMAGE_HOST}/images/{n}.png"
                                              for n in range(1, sheets + 1)))
        self.assertEqual(form["fn"], os.path.splitext(processed[0])[0])
        self.assertEqual(form["id"], first_id)
        self.assertEqual(self.opened_urls(), [release_page(first_id)])

    def test_missingPathBetweenTwoExisting_skippedSilently(self):
        self.assert_processed_in_order(["a.mp4", "missing.mp4", "b.mp4"], ["a.mp4", "b.mp4"])

    def test_samePathTwice_processedTwice(self):
        self.assert_processed_in_order(["a.mp4", "a.mp4"], ["a.mp4", "a.mp4"])

    def test_missingNamesLikeOptionsOrEmpty_skipped(self):
        self.assert_processed_in_order(["-missing.mp4", "", "--no-such-movie", "b.mp4", "-"], ["b.mp4"])

    def test_completedRun_exitsZeroPostsEverythingAndOpensReleasePage(self):
        movie = self.work / "film.mp4"
        movie.symlink_to(make_movie(150))
        mediainfo_text = self.mediainfo_text("film.mp4")
        self.assertIn("Duration", mediainfo_text)
        movie_id = movie_identifier(movie)

        run = self.run_thumbsheet("film.mp4")

        self.assertEqual(run.returncode, 0)
        self.assertEqual(run.stderr, final_url_line(movie_id))
        self.assertEqual(self.request_paths(), ["/up.php"] * 4 + ["/generator/prepare.php"])
        for request in self.standin.requests:
            self.assertEqual(request.host, IMAGE_HOST if request.path == "/up.php" else PUBLISH_HOST)
        name, kind, sheet = uploaded_file(self.standin.uploads()[0])
        self.assertEqual((name, kind), ("thumbs.png", "image/png"))
        self.assertEqual(png_size(sheet), (1036, 783))
        self.assertEqual([uploaded_file(r)[0] for r in self.standin.uploads()[1:]],
                         ["scr0.jpg", "scr1.jpg", "scr2.jpg"])
        self.assertEqual(self.posted_form(), {
            "mi": mediainfo_text,
            "th": f"http://{IMAGE_HOST}/images/1.png",
            "fn": "film",
            "sc": "".join(f"http://{IMAGE_HOST}/images/{n}.jpg;" for n in (2, 3, 4)),
            "id": movie_id,
        })
        self.assertEqual(self.opened_urls(), [release_page(movie_id)])

    def test_directoryPath_goesThroughThePassLikeAMovie(self):
        (self.work / "clips").mkdir()
        self.fake_tool("mediainfo", "")
        self.fake_ffmpeg()

        run = self.start("clips")
        # Nothing it delivers is a picture, so the run says so once and goes on.
        self.x.key(run.window("^Blad$"), "Return")
        run.wait()

        self.assertEqual(run.returncode, 0)
        # A directory cannot be read for its identifier, so the page's id is empty.
        self.assertEqual(run.stderr, final_url_line(""))
        self.assertEqual(self.calls("mediainfo"), [["clips"]])
        self.assertEqual(self.calls("ffmpeg"), ffmpeg_calls("clips", 0))
        self.assertEqual(self.request_paths(), ["/up.php"] * 4 + ["/generator/prepare.php"])
        self.assertEqual(png_size(uploaded_file(self.standin.uploads()[0])[2]), (1036, 3 * 333 + 36))
        form = self.posted_form()
        self.assertEqual((form["mi"], form["fn"], form["id"]), ("", "clips", ""))
        self.assertEqual(self.opened_urls(), [release_page("")])

    def test_mediainfoGoneAtSecondMovie_firstSheetStaysUploadedNothingPosted(self):
        for name in ("a.mp4", "b.mp4"):
            (self.work / name).write_bytes(name.encode())
        self.use_quick_tools()
        # It answers once, then is gone from the working directory.
        self.fake_tool("mediainfo", 'printf "Info on %s\\n" "$1"\nrm -f "$0"\n')

        run = self.run_thumbsheet("a.mp4", "b.mp4")

        self.assertEqual(run.returncode, 0)
        self.assertEqual(run.stderr, b"Could not start mediainfo \n")
        self.assertEqual(self.calls("mediainfo"), [["a.mp4"]])
        self.assertEqual(self.calls("ffmpeg"), ffmpeg_calls("a.mp4", 150))
        self.assertEqual(self.request_paths(), ["/up.php"])
        self.assertEqual(uploaded_file(self.standin.uploads()[0])[0], "thumbs.png")
        self.assertEqual(self.opened_urls(), [])


if __name__ == "__main__":
    unittest.main()
