"""Choosing the movies: the command line, or the file dialog."""

import subprocess
import time
import unittest

from harness import FFMPEG, EndToEnd, make_frame

# One file for each pattern of the dialog's filter, and names close to them
# that the filter must hide.
MOVIE_NAMES = ["clip.avi", "clip.wmv", "clip.mkv", "clip.mp4", "clip.mpg", "clip.mov", "clip.rmvb",
               "clip.webm", "clip.flv", "clip.asf", "clip.m4v", "clip.3gp", "clip.mpeg", "clip.rmv",
               "clip.rm", "clip.ogg"]
OTHER_NAMES = ["clip.txt", "clip.mp3", "clip.m4a", "clip.ogv", "clip.avi.part", "clipavi", "clip.mp4v"]


class Choice(EndToEnd):
    def screen(self):
        return subprocess.run([FFMPEG, "-v", "error", "-f", "x11grab", "-video_size", "1280x1024",
                               "-draw_mouse", "0", "-i", self.xserver.display, "-frames:v", "1",
                               "-f", "rawvideo", "-pix_fmt", "rgb24", "pipe:1"],
                              env=self.env, capture_output=True, check=True).stdout

    def wait_until_screen_settles(self, timeout=30):
        """Returns once two looks at the screen half a second apart agree:
        the dialog has listed the directory and painted it."""
        deadline = time.monotonic() + timeout
        before = self.screen()
        while time.monotonic() < deadline:
            time.sleep(0.5)
            now = self.screen()
            if now == before:
                return
            before = now
        self.fail(f"the screen kept changing for {timeout} s")

    def test_noArgumentsAndDialogCancelled_exitsZeroWithoutProgressDialog(self):
        self.fake_tool("mediainfo", "")
        run = self.start()
        dialog = run.window("^Wybierz pliki$")
        self.assertEqual(run.windows("Generowanie"), [])
        self.x.key(dialog, "Escape")
        run.wait(30)
        self.assertEqual(run.returncode, 0)
        self.assertEqual(run.stderr, b"")
        self.assertEqual(self.standin.requests, [])
        self.assertEqual(self.opened_urls(), [])
        self.assertEqual(self.calls("mediainfo"), [])

    def test_noArguments_dialogTitledWybierzPlikiOffersOnlyMovieFiles(self):
        for name in MOVIE_NAMES + OTHER_NAMES:
            (self.work / name).write_bytes(name.encode())
        self.fake_tool("mediainfo", "")
        self.fake_ffmpeg("Duration: 00:02:30.00\n", make_frame())

        run = self.start()
        dialog = run.window("^Wybierz pliki$")
        self.assertEqual(self.x.name(dialog), "Wybierz pliki")
        # From the file name field back to the file list, then take all it shows.
        self.x.key(dialog, "shift+Tab")
        self.wait_until_screen_settles()
        self.x.key(dialog, "ctrl+a")
        self.x.key(dialog, "Return")
        run.wait(180)

        self.assertEqual(run.returncode, 0, run.stderr)
        chosen = [call[0] for call in self.calls("mediainfo")]
        self.assertEqual(sorted(chosen), sorted(str(self.work / name) for name in MOVIE_NAMES))
        self.assertEqual(len(self.standin.forms()), 1)

    def test_argumentsNamingNothing_noDialogNothingPostedNothingOpened(self):
        self.fake_tool("mediainfo", "")
        self.fake_tool("ffmpeg", "")
        # Were the file dialog shown, nobody would answer it and the run would not end.
        run = self.run_thumbsheet("missing.mp4", "-missing.avi", "--no-such-movie", "", timeout=30)
        self.assertEqual(run.returncode, 0)
        self.assertEqual(run.stderr, b"")
        self.assertEqual(self.calls("mediainfo"), [])
        self.assertEqual(self.calls("ffmpeg"), [])
        self.assertEqual(self.standin.requests, [])
        self.assertEqual(self.opened_urls(), [])


if __name__ == "__main__":
    unittest.main()
