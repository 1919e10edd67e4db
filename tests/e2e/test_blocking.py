"""Movies whose reading blocks: a FIFO nobody writes to, and one whose
writer comes only after the programs have long finished. A run whose
programs block on the movie ends at their time limits; a run waiting for the
identifier alone stays open to a cancel, and uses an identifier that comes
late."""

import hashlib
import os
import subprocess
import threading
import time
import unittest

from harness import EndToEnd, final_url_line, make_frame, release_page

PROGRESS_DIALOG = "^Generowanie miniaturek...$"
DESTROYED = b"QProcess: Destroyed while process is still running.\n"


class Blocking(EndToEnd):
    def make_fifo(self, name="film.mp4"):
        path = self.work / name
        os.mkfifo(path)
        return path

    def use_tools_that_never_open_the_movie(self):
        """mediainfo and ffmpeg that answer at once without opening the
        movie, as for a 150 s movie of 320x240 frames."""
        self.fake_tool("mediainfo", 'printf "Info on %s\\n" "$1"\n')
        self.fake_ffmpeg("  Duration: 00:02:30.00, start: 0.000000, bitrate: 1 kb/s\n", make_frame())

    def programs_reading(self, path):
        """Processes of this machine whose arguments name `path`."""
        found = subprocess.run(["pgrep", "-f", "--", str(path)], capture_output=True, text=True)
        return [int(pid) for pid in found.stdout.split()]

    def wait_for_calls(self, name, count, timeout=60):
        deadline = time.monotonic() + timeout
        while len(self.calls(name)) < count:
            self.assertLess(time.monotonic(), deadline, f"./{name} was not run {count} times")
            time.sleep(0.1)

    def test_fifoWithoutWriter_probeTimesOutRunEndsNoChildLeft(self):
        fifo = self.make_fifo()

        started = time.monotonic()
        run = self.run_thumbsheet(fifo.name, timeout=90)
        elapsed = time.monotonic() - started

        # The real ffmpeg waits for a writer: the probe's limit ends the run.
        self.assertEqual(run.returncode, 0)
        self.assertEqual(run.stderr, b"Could not start ffmpeg \n" + DESTROYED)
        self.assertGreaterEqual(elapsed, 29)
        self.assertEqual(self.programs_reading(fifo), [])
        self.assertEqual(self.standin.requests, [])
        self.assertEqual(self.opened_urls(), [])

    def test_identifierReadBlocked_cancelEndsRunAtOnce(self):
        fifo = self.make_fifo()
        self.use_tools_that_never_open_the_movie()

        run = self.start(fifo.name)
        self.wait_for_calls("ffmpeg", 10)
        dialog = run.window(PROGRESS_DIALOG)
        # With its sheet drawn the run waits for the identifier, which nobody
        # ever writes: it neither ends nor uploads.
        time.sleep(3)
        self.assertIsNone(run.process.poll())
        self.assertEqual(self.standin.requests, [])

        self.x.key(dialog, "Escape")
        run.wait(30)

        self.assertEqual(run.returncode, 1)
        self.assertEqual(run.stderr, b"")
        self.assertEqual(self.standin.requests, [])
        self.assertEqual(self.opened_urls(), [])

    def test_identifierLaterThanTheTimeLimits_awaitedAndUsed(self):
        # The programs never open the movie and are long done when its bytes
        # come, 35 s on: the run waits for them and publishes their MD5.
        fifo = self.make_fifo()
        self.use_tools_that_never_open_the_movie()
        content = b"movie bytes that arrive late"

        def write_late():
            time.sleep(35)
            with open(fifo, "wb") as writer:
                writer.write(content)

        writer = threading.Thread(target=write_late, daemon=True)
        writer.start()
        run = self.run_thumbsheet(fifo.name, timeout=120)
        writer.join(10)

        movie_id = hashlib.md5(content).hexdigest()
        self.assertEqual(run.returncode, 0)
        self.assertEqual(run.stderr, final_url_line(movie_id))
        self.assertEqual(len(self.calls("ffmpeg")), 10)
        self.assertEqual(len(self.standin.uploads()), 4)
        self.assertEqual(self.posted_form()["id"], movie_id)
        self.assertEqual(self.opened_urls(), [release_page(movie_id)])


if __name__ == "__main__":
    unittest.main()
