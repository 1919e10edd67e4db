"""Publishing as the site and the desktop see it: the exact form, the release
address on standard error and in the browser, the box when there is no
browser, and a cancel while the site holds its answer."""

import re
import unittest

from harness import (IMAGE_HOST, PUBLISH_HOST, EndToEnd, Run, final_url_line, form_body, make_movie,
                     movie_identifier, release_page)
from qtoutput import qt_output_environments

FORM_URL = f"http://{PUBLISH_HOST}/generator/prepare.php"
PROGRESS_DIALOG = r"^Generowanie miniaturek\.\.\.$"


class Publishing(EndToEnd):
    def add_movie(self, name, seconds=150, size="320x240"):
        self.work.joinpath(name).symlink_to(make_movie(seconds, size))
        return name

    def expected_form(self, arguments, sheet_links=None, screenshot_links=None):
        """The form body for a run on `arguments` (names in the working
        directory, each processed), with the links the stand-in offered
        unless others are given. mediainfo's text is its answer to each
        name as given."""
        uploads = self.standin.uploads()
        if sheet_links is None:
            sheet_links = [upload.link for upload in uploads[:len(arguments)]]
        if screenshot_links is None:
            screenshot_links = [upload.link for upload in uploads[len(arguments):]]
        first = arguments[0]
        return form_body([self.mediainfo_text(name) for name in arguments], sheet_links,
                         first.rsplit(".", 1)[0], screenshot_links, movie_identifier(self.work / first))

    def assert_published(self, arguments, run, **expected):
        movie_id = movie_identifier(self.work / arguments[0])
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(run.stderr, final_url_line(movie_id))
        self.assertEqual([r.path for r in self.standin.requests],
                         ["/up.php"] * (len(arguments) + 3) + ["/generator/prepare.php"])
        form = self.standin.forms()[0]
        self.assertEqual((form.method, form.url), ("POST", FORM_URL))
        self.assertEqual(form.header("Content-Type"), "application/x-www-form-urlencoded")
        self.assertEqual(form.header("Content-Length"), str(len(form.body)))
        self.assertEqual(form.body, self.expected_form(arguments, **expected))
        self.assertEqual(self.opened_urls(), [release_page(movie_id)])

    def test_oneMovie_formExactAddressOnStderrAndInBrowser(self):
        arguments = [self.add_movie("film.mp4")]
        run = self.run_thumbsheet(*arguments)
        self.assert_published(arguments, run)
        self.assertTrue(all(upload.link for upload in self.standin.uploads()))

    def test_twoDifferentMovies_joinedInOrderNameAndIdFromFirst(self):
        # A name with a colon, blanks and Polish letters: sent as UTF-8,
        # encoded. mediainfo gets it as given (only ffmpeg, which would read
        # "Film:" as a protocol, gets "./" in front), so its text names it so.
        arguments = [self.add_movie("Film: część 1.mp4"), self.add_movie("b.mkv", 140, "256x144")]
        run = self.run_thumbsheet(*arguments)
        self.assert_published(arguments, run)
        first_info = self.posted_form()["mi"].split("{splitter}")[0]
        self.assertRegex(first_info, "(?m)^Complete name +: "
                         + re.escape("Film: część 1.mp4".encode().decode("latin-1")) + "$")
        self.assertIn(b"&fn=Film%3A%20cz%C4%99%C5%9B%C4%87%201&", self.standin.forms()[0].body)
        self.assertEqual(self.standin.forms()[0].body.count(b"%7Bsplitter%7D"), 1)

    def test_sameMovieTwice_twoSheetsJoined(self):
        movie = self.add_movie("film.mp4")
        run = self.run_thumbsheet(movie, movie)
        self.assert_published([movie, movie], run)
        sheets = f"http%3A%2F%2F{IMAGE_HOST}%2Fimages%2F1.png%3Bhttp%3A%2F%2F{IMAGE_HOST}%2Fimages%2F2.png"
        self.assertIn(f"&th={sheets}&fn=film&".encode(), self.standin.forms()[0].body)

    def test_allScreenshotUploadsWithoutLink_threeSeparatorsSent(self):
        self.standin.upload_modes = ["ok"]
        self.standin.upload_mode = "nolink"
        arguments = [self.add_movie("film.mp4")]
        run = self.run_thumbsheet(*arguments)
        self.assert_published(arguments, run, screenshot_links=["", "", ""])
        self.assertIn(b"&sc=%3B%3B%3B&id=", self.standin.forms()[0].body)

    def test_siteAnswers500_releasePageOpenedAllTheSame(self):
        self.standin.form_mode = "status500"
        arguments = [self.add_movie("film.mp4")]
        run = self.run_thumbsheet(*arguments)
        self.assert_published(arguments, run)

    def test_finalUrlLine_sameBytesWhateverQtLoggingSays(self):
        movie = self.add_movie("film.mp4")
        environments = qt_output_environments(self.env, self.tmp)
        runs = {name: Run(self, [movie], self.work, env) for name, env in environments.items()}
        for run in runs.values():
            run.wait()

        movie_id = movie_identifier(self.work / movie)
        self.assertEqual(runs["plain"].stderr, final_url_line(movie_id))
        for name, run in runs.items():
            with self.subTest(environment=name):
                self.assertEqual(run.returncode, 0)
                self.assertEqual(run.stderr, runs["plain"].stderr)
        self.assertEqual(len(self.standin.forms()), len(environments))
        self.assertEqual(self.opened_urls(), [release_page(movie_id)] * len(environments))

    def test_noBrowser_warningBoxThenExitZero(self):
        movie = self.add_movie("film.mp4")
        # Nothing the desktop could open a page with is on PATH: the program
        # itself needs none of it, it runs ./ffmpeg and ./mediainfo.
        (self.bin / "xdg-open").unlink()
        empty = self.tmp / "empty"
        empty.mkdir()
        env = dict(self.env, PATH=str(empty))

        run = Run(self, [movie], self.work, env)
        # The box's text cannot be read from outside; its title can.
        self.x.key(run.window("^Blad$", timeout=120), "Return")
        run.wait()

        movie_id = movie_identifier(self.work / movie)
        self.assertEqual(run.returncode, 0)
        self.assertEqual(run.stderr, final_url_line(movie_id))
        self.assertEqual(len(self.standin.forms()), 1)

    def test_cancelWhileFormAnswerHeld_exitOneNoAddressNoBrowser(self):
        self.standin.form_mode = "hold"
        run = self.start(self.add_movie("film.mp4"))
        self.standin.wait_for_requests(5, timeout=120)
        self.assertEqual(len(self.standin.forms()), 1)

        self.x.key(run.window(PROGRESS_DIALOG), "Escape")
        # The answer is held until the test ends; and were a box shown,
        # nobody would answer it: either way the run would not end.
        run.wait(60)

        self.assertEqual(run.returncode, 1)
        self.assertEqual(run.stderr, b"")
        self.assertEqual(len(self.standin.requests), 5)
        self.assertEqual(self.opened_urls(), [])


if __name__ == "__main__":
    unittest.main()
