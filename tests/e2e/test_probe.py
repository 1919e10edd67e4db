"""Asking mediainfo and ffmpeg about each movie: what they are given, what is
made of their output, and how the run ends when one of them fails."""

import hashlib
import os
import pathlib
import re
import shutil
import time
import unittest

import png
from harness import (FFMPEG, IMAGE_HOST, MEDIAINFO, EndToEnd, Run, final_url_line, make_frame, make_movie,
                     movie_identifier, png_size, release_page, uploaded_file)
from qtoutput import qt_output_environments

GRAB_TAIL = ["-f", "mjpeg", "-vframes", "1", "-y", "-an", "pipe:1"]
DESTROYED = b"QProcess: Destroyed while process is still running.\n"


def alive(pid):
    """True while the process exists and is not a zombie."""
    try:
        stat = pathlib.Path(f"/proc/{pid}/stat").read_text()
    except FileNotFoundError:
        return False
    return stat.rpartition(")")[2].split()[0] != "Z"


class Probe(EndToEnd):
    def assert_run_stopped(self, run, stderr):
        self.assertEqual(run.returncode, 0)
        self.assertEqual(run.stderr, stderr)
        self.assertEqual(self.standin.requests, [])
        self.assertEqual(self.opened_urls(), [])

    def movie(self, name="film.mp4"):
        (self.work / name).write_bytes(b"not really a movie")
        return name

    # --- a program that cannot be started ---

    def test_mediainfoUnstartable_reportedAndFfmpegNeverStarted(self):
        mediainfo = self.work / "mediainfo"
        unstartable = {
            "absent": mediainfo.unlink,
            "not executable": lambda: mediainfo.chmod(0o644),
            "a directory": lambda: (mediainfo.unlink(), mediainfo.mkdir()),
        }
        self.fake_tool("ffmpeg", "")
        movie = self.movie()
        for row, make_unstartable in unstartable.items():
            with self.subTest(mediainfo=row):
                if mediainfo.is_dir():
                    mediainfo.rmdir()
                self.fake_tool("mediainfo", "")
                make_unstartable()
                run = self.run_thumbsheet(movie)
                self.assert_run_stopped(run, b"Could not start mediainfo \n")
                self.assertEqual(self.calls("ffmpeg"), [])

    def test_ffmpegAbsent_mediainfoRanThenFfmpegReported(self):
        self.fake_tool("mediainfo", "echo General\n")
        (self.work / "ffmpeg").unlink()
        run = self.run_thumbsheet(self.movie())
        self.assert_run_stopped(run, b"Could not start ffmpeg \n")
        self.assertEqual(self.calls("mediainfo"), [["film.mp4"]])

    # --- a program that does not finish in time (30 s each) ---

    def assert_hanging_program_killed(self, failure_line):
        pid_file = self.tmp / "hanging.pid"
        started = time.monotonic()
        run = self.run_thumbsheet(self.movie(), timeout=150)
        elapsed = time.monotonic() - started

        self.assertTrue(pid_file.exists(), "the hanging program was never started")
        pid = int(pid_file.read_text())
        self.addCleanup(lambda: alive(pid) and os.kill(pid, 9))
        self.assert_run_stopped(run, failure_line + DESTROYED)
        self.assertFalse(alive(pid), "the hanging program still runs after the run ended")
        self.assertGreaterEqual(elapsed, 29, "the run gave up before the time limit")

    def test_mediainfoHangs_killedAfterTimeLimitAndReported(self):
        self.fake_tool("mediainfo", f'echo $$ > "{self.tmp}/hanging.pid"\nexec sleep 60\n')
        self.fake_tool("ffmpeg", "")
        self.assert_hanging_program_killed(b"Could not start mediainfo \n")
        self.assertEqual(self.calls("ffmpeg"), [])

    def test_durationProbeHangs_killedAfterTimeLimitAndReported(self):
        self.fake_tool("mediainfo", "echo General\n")
        self.fake_tool("ffmpeg", f'echo $$ > "{self.tmp}/hanging.pid"\nexec sleep 60\n')
        self.assert_hanging_program_killed(b"Could not start ffmpeg \n")
        self.assertEqual(self.calls("mediainfo"), [["film.mp4"]])
        self.assertEqual(self.calls("ffmpeg"), [["-i", "film.mp4"]])

    # --- the lines on standard error, whatever Qt's logging says ---

    def test_failureAndProcessLines_sameBytesWhateverQtLoggingSays(self):
        pids = self.tmp / "hanging.pids"
        hang = f'echo $$ >> "{pids}"\nexec sleep 60\n'
        # failure -> ./mediainfo, ./ffmpeg (a script, None when absent), the lines written
        failures = {
            "mediainfo absent": (None, "", b"Could not start mediainfo \n"),
            "ffmpeg absent": ("echo General\n", None, b"Could not start ffmpeg \n"),
            "mediainfo hangs": (hang, "", b"Could not start mediainfo \n" + DESTROYED),
        }
        environments = qt_output_environments(self.env, self.tmp)
        for failure, (mediainfo, ffmpeg, lines) in failures.items():
            with self.subTest(failure=failure):
                work = self.tmp / failure.replace(" ", "-")
                work.mkdir()
                for name, body in (("mediainfo", mediainfo), ("ffmpeg", ffmpeg)):
                    if body is not None:
                        self.write_script(work / name, body)
                (work / "film.mp4").write_bytes(b"not really a movie")

                # Side by side: each hanging run waits out the same time limit.
                runs = {name: Run(self, ["film.mp4"], work, env) for name, env in environments.items()}
                for run in runs.values():
                    run.wait(150)

                self.assertEqual(runs["plain"].stderr, lines)
                for name, run in runs.items():
                    with self.subTest(environment=name):
                        self.assertEqual(run.returncode, 0)
                        self.assertEqual(run.stderr, runs["plain"].stderr)
        hanging = [int(pid) for pid in pids.read_text().split()]
        self.addCleanup(lambda: [os.kill(pid, 9) for pid in hanging if alive(pid)])
        self.assertEqual(len(hanging), len(environments))
        self.assertFalse([pid for pid in hanging if alive(pid)], "a hanging program still runs")
        self.assertEqual(self.standin.requests, [])
        self.assertEqual(self.opened_urls(), [])

    # --- output ---

    def test_programsFailingAfterWriting_outputUsed(self):
        self.fake_tool("mediainfo", 'printf "General\\nFormat : Fake\\n"\nexit 3\n')
        self.fake_ffmpeg("Input #0, mov, from 'film.mp4':\n  Duration: 00:12:00.00, start: 0.000000\n"
                         "film.mp4: Invalid data found when processing input\n",
                         make_frame(), exit_code=1)

        run = self.run_thumbsheet(self.movie())

        self.assertEqual(run.returncode, 0)
        self.assertEqual(run.stderr, final_url_line(hashlib.md5(b"not really a movie").hexdigest()))
        # 12 minutes: a grab every (720 - 120) / 9 s.
        seeks = ["66.6667", "133.333", "200", "266.667", "333.333", "400", "466.667", "533.333", "600"]
        self.assertEqual(self.calls("ffmpeg"), [["-i", "film.mp4"]]
                         + [["-ss", seek, "-i", "film.mp4"] + GRAB_TAIL for seek in seeks])
        self.assertEqual(self.posted_form()["mi"], "General\nFormat : Fake\n")
        # The grabs' pictures came through although ffmpeg said it failed.
        self.assertEqual(png_size(uploaded_file(self.standin.uploads()[0])[2]), (1036, 783))

    def decoded_cells(self, sheet):
        """How many of the nine 333 x 249 cells of an uploaded sheet show a
        picture: the cell's middle is opaque only where a frame was drawn."""
        picture = png.read(sheet)
        self.assertEqual(picture.size, (1036, 783))
        middles = [(9 + cell % 3 * 342 + 166, 9 + cell // 3 * 258 + 124) for cell in range(9)]
        return sum(picture.pixel(x, y)[3] == 255 for x, y in middles)

    def test_ordinaryAndAwkwardNames_readAsFilesByRealPrograms(self):
        # name given -> the spellings mediainfo and ffmpeg get: as given,
        # unless mediainfo would take it for an option, or ffmpeg for its
        # standard input or a protocol.
        spellings = {
            "żółć ęą.mp4": ("żółć ęą.mp4", "żółć ęą.mp4"),
            "sub/film.mp4": ("sub/film.mp4", "sub/film.mp4"),
            "--LogFile=x.mp4": ("./--LogFile=x.mp4", "--LogFile=x.mp4"),
            "-dash.mp4": ("./-dash.mp4", "-dash.mp4"),
            "-": ("./-", "./-"),
            "Film: part 2.mp4": ("Film: part 2.mp4", "./Film: part 2.mp4"),
        }
        names = list(spellings)
        source = make_movie(150)
        (self.work / "sub").mkdir()
        for name in names:
            (self.work / name).symlink_to(source)
        self.recording_tool("mediainfo", MEDIAINFO)
        self.recording_tool("ffmpeg", FFMPEG)
        before = sorted(os.listdir(self.work))
        movie_id = movie_identifier(source)

        run = self.run_thumbsheet(*names)

        self.assertEqual(run.returncode, 0)
        self.assertEqual(run.stderr, final_url_line(movie_id))
        self.assertEqual(sorted(os.listdir(self.work)), before, "a program wrote into the working directory")
        self.assertEqual(self.calls("mediainfo"), [[spellings[name][0]] for name in names])
        self.assertEqual([call[call.index("-i") + 1] for call in self.calls("ffmpeg")],
                         [spellings[name][1] for name in names for _ in range(10)])
        form = self.posted_form()
        infos = form["mi"].split("{splitter}")
        self.assertEqual(len(infos), len(names))
        self.assertEqual(form["fn"], "żółć ęą")
        self.assertEqual(form["th"], ";".join(f"http://{IMAGE_HOST}/images/{n}.png"
                                              for n in range(1, len(names) + 1)))
        for index, name in enumerate(names):
            with self.subTest(name=name):
                # Each byte of mediainfo's output is one character of the form.
                expected = self.mediainfo_text(spellings[name][0])
                self.assertIn("Duration", expected)
                self.assertEqual(infos[index], expected)
                complete_name = re.search(r"^Complete name\s*: (.*)$", infos[index], re.MULTILINE)
                self.assertEqual(complete_name.group(1), spellings[name][0].encode().decode("latin-1"))
                sheet = uploaded_file(self.standin.uploads()[index])[2]
                self.assertEqual(self.decoded_cells(sheet), 9)
        self.assertEqual(self.opened_urls(), [release_page(movie_id)])

    def assert_movie_processed(self, name, for_mediainfo, for_ffmpeg, base_name):
        """A run with the real programs on `name`, a copy of a generated movie
        in the working directory: mediainfo is given `for_mediainfo` and its
        text on that spelling is posted, ffmpeg is given `for_ffmpeg` for the
        probe and nine decoded grabs, and the form and the page have the
        movie's name and identifier."""
        movie = self.work / name
        shutil.copyfile(make_movie(150), movie)
        self.recording_tool("mediainfo", MEDIAINFO)
        self.recording_tool("ffmpeg", FFMPEG)
        movie_id = movie_identifier(movie)

        run = self.run_thumbsheet(name)

        self.assertEqual(run.returncode, 0)
        self.assertEqual(run.stderr, final_url_line(movie_id))
        self.assertEqual(self.calls("mediainfo"), [[for_mediainfo]])
        self.assertEqual([call[call.index("-i") + 1] for call in self.calls("ffmpeg")], [for_ffmpeg] * 10)
        form = self.posted_form()
        self.assertEqual(form["mi"], self.mediainfo_text(for_mediainfo))
        self.assertRegex(form["mi"], rf"(?m)^Complete name\s*: {re.escape(for_mediainfo)}$")
        self.assertRegex(form["mi"], r"(?m)^Format\s*: MPEG-4$")
        self.assertEqual(form["fn"], base_name)
        self.assertEqual(form["id"], movie_id)
        self.assertEqual(self.decoded_cells(uploaded_file(self.standin.uploads()[0])[2]), 9)
        self.assertEqual(self.opened_urls(), [release_page(movie_id)])

    def test_nameStartingWithColon_processedAsTheFileOfThatName(self):
        # Qt alone would look ":first.mp4" up among its own resources.
        self.assert_movie_processed(":first.mp4", ":first.mp4", "./:first.mp4", ":first")

    def test_nameWithColonAndTwoSlashes_mediainfoDescribesThatFile(self):
        # mediainfo would look "a://b.mp4" up as an address of protocol "a";
        # "a:/b.mp4" is the same file to it.
        (self.work / "a:").mkdir()
        self.assert_movie_processed("a://b.mp4", "a:/b.mp4", "./a://b.mp4", "b")

    def test_blanksQuotesAndDashes_reachEachProgramAsOneArgument(self):
        (self.work / "sub dir").mkdir()
        absolute = self.work / "sub dir" / "a \\ $HOME `x` 'b'.mp4"
        names = ["it's a \"quoted\"  film.mp4", "-dash film.mp4", str(absolute)]
        for name in names:
            (self.work / name).write_bytes(name.encode())
        self.fake_tool("mediainfo", "")
        self.fake_ffmpeg("Duration: 00:02:30.00\n", make_frame())

        run = self.run_thumbsheet(*names)

        self.assertEqual(run.returncode, 0)
        # Only mediainfo needs "./" before the leading dash; the rest goes as given.
        self.assertEqual(self.calls("mediainfo"), [[names[0]], [f"./{names[1]}"], [names[2]]])
        seeks = ["3.33333", "6.66667", "10", "13.3333", "16.6667", "20", "23.3333", "26.6667", "30"]
        self.assertEqual(self.calls("ffmpeg"),
                         [call for name in names
                          for call in [["-i", name]] + [["-ss", seek, "-i", name] + GRAB_TAIL for seek in seeks]])
        self.assertEqual(self.posted_form()["fn"], "it's a \"quoted\"  film")


if __name__ == "__main__":
    unittest.main()
