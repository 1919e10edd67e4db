"""Standard error closed, or a pipe whose reader has gone, as a launcher or
script may leave it: the tool's lines are lost, and the run goes on and ends
with the status it would have had. Whatever the tool does about a broken
pipe stays its own: every program it or Qt starts gets SIGPIPE at its
default."""

import os
import pathlib
import signal
import unittest

from harness import (CLOSED, FFMPEG, MEDIAINFO, EndToEnd, final_url_line, make_movie, movie_identifier,
                     release_page)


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
        # Guards the whole run, but would pass even if the tool did nothing
        # about a broken pipe: Qt's network thread ignores SIGPIPE before the
        # first upload, and the run's only line comes after that. The
        # mediainfo-absent case above is the one whose line comes first.
        self.assert_whole_run_completes(self.pipe_without_reader())

    def test_wholeRun_everyChildStartsWithSigpipeAtItsDefault(self):
        # With a display and no session bus, Qt runs dbus-launch while the
        # application is built. libdbus runs /usr/bin/dbus-launch when there
        # is one and looks it up on PATH only otherwise.
        if pathlib.Path("/usr/bin/dbus-launch").exists():
            self.skipTest("/usr/bin/dbus-launch would run instead of the stand-in on PATH")
        self.env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        ignored = self.tmp / "ignored-signals"
        record = f'printf "%s %s\\n" "$(basename "$0")" "$(grep "^SigIgn:" /proc/$$/status)" >> "{ignored}"\n'
        self.write_script(self.work / "mediainfo", record + f'exec "{MEDIAINFO}" "$@"\n')
        self.write_script(self.work / "ffmpeg", record + f'exec "{FFMPEG}" "$@"\n')
        self.write_script(self.bin / "xdg-open", record + f'printf "%s\\n" "$1" >> "{self.opened}"\n')
        # No bus comes of it; Qt goes on without one, as with no dbus-launch at all.
        self.write_script(self.bin / "dbus-launch", record + "exit 1\n")
        movie = self.work / "film.mp4"
        movie.symlink_to(make_movie(150))
        movie_id = movie_identifier(movie)

        run = self.run_thumbsheet("film.mp4", timeout=90)

        self.assertEqual(run.returncode, 0)
        self.assertEqual(run.stderr, final_url_line(movie_id))
        self.assertEqual(self.opened_urls(), [release_page(movie_id)])
        started = [line.split(maxsplit=2) for line in ignored.read_text().splitlines()]
        self.assertEqual([program for program, _, _ in started],
                         ["dbus-launch", "mediainfo"] + ["ffmpeg"] * 10 + ["xdg-open"])
        sigpipe = 1 << (signal.SIGPIPE - 1)
        for program, _, mask in started:
            with self.subTest(program=program):
                self.assertFalse(int(mask, 16) & sigpipe, f"{program} started with SIGPIPE ignored")


if __name__ == "__main__":
    unittest.main()
