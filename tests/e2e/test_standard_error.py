"""Standard error closed, or a pipe whose reader has gone, as a launcher or
script may leave it: the tool's lines are lost, and the run goes on and ends
with the status it would have had."""

import os
import unittest

from harness import CLOSED, EndToEnd, make_movie, movie_identifier, release_page


class StandardError(EndToEnd):
    def pipe_without_reader(self):
        """The write end of a pipe whose read end is already closed."""
        read_end, write_end = os.pipe()
        os.close(read_end)
        self.addCleanup(os.close, write_end)
        return write_end

    def test_mediainfoAbsent_failureLineLostRunEndsWithZero(self):
        (self.work / "mediainfo").unlink()
        (self.work / "film.mp4").write_bytes(b"not really a movie")
        for name, stderr in (("closed", CLOSED), ("pipe without reader", self.pipe_without_reader())):
            with self.subTest(standard_error=name):
                run = self.start("film.mp4", stderr=stderr).wait(60)
                self.assertEqual(run.returncode, 0)
        self.assertEqual(self.standin.requests, [])
        self.assertEqual(self.opened_urls(), [])

    def assert_whole_run_completes(self, stderr):
        """With the real programs: four uploads, the form, the release page
        opened and exit status 0, the Final url line lost on the way."""
        movie = self.work / "film.mp4"
        movie.symlink_to(make_movie(150))
        movie_id = movie_identifier(movie)

        run = self.start("film.mp4", stderr=stderr).wait(90)

        self.assertEqual(run.returncode, 0)
        self.assertEqual(len(self.standin.uploads()), 4)
        self.assertEqual(self.posted_form()["id"], movie_id)
        self.assertEqual(self.opened_urls(), [release_page(movie_id)])

    def test_wholeRunWithStandardErrorClosed_pageOpenedExitZero(self):
        self.assert_whole_run_completes(CLOSED)

    def test_wholeRunWithPipeWithoutReader_pageOpenedExitZero(self):
        self.assert_whole_run_completes(self.pipe_without_reader())


if __name__ == "__main__":
    unittest.main()
