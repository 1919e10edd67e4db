"""Shared pieces of the end-to-end tests: a private X server, a working
directory with ./ffmpeg and ./mediainfo, the stand-in services, a stand-in
browser opener, generated movies, and xdotool to answer dialogs."""

import hashlib
import os
import pathlib
import re
import shutil
import struct
import subprocess
import tempfile
import time
import unittest
import urllib.parse

from standin import StandIn, multipart_parts

THUMBSHEET = os.environ.get("THUMBSHEET", "thumbsheet")
FFMPEG = shutil.which("ffmpeg") or "/usr/bin/ffmpeg"
MEDIAINFO = shutil.which("mediainfo") or "/usr/bin/mediainfo"
MOVIE_CACHE = pathlib.Path(os.environ.get("THUMBSHEET_MOVIE_CACHE",
                                          pathlib.Path(tempfile.gettempdir()) / "thumbsheet-movies"))

# The first line of an AddressSanitizer, LeakSanitizer or
# UndefinedBehaviorSanitizer report, or of the leak check's own failure.
SANITIZER_REPORT = re.compile(rb"^==\d+==|^Tracer caught signal \d+|: runtime error: ", re.MULTILINE)

IMAGE_HOST = os.environ.get("THUMBSHEET_IMAGE_HOST", "img.thumbsheet.test")
PUBLISH_HOST = os.environ.get("THUMBSHEET_PUBLISH_HOST", "site.thumbsheet.test")


def make_movie(seconds, size="320x240", rate=5, name=None):
    """A movie of ffmpeg's test picture and a sine tone, made once and kept
    in a cache shared by the tests. Returns its path."""
    MOVIE_CACHE.mkdir(parents=True, exist_ok=True)
    name = name or f"testsrc-{seconds}s-{size}-{rate}fps.mp4"
    path = MOVIE_CACHE / name
    if not path.exists():
        partial = path.with_suffix(f".{os.getpid()}.part.mp4")
        subprocess.run(
            [FFMPEG, "-v", "error", "-y",
             "-f", "lavfi", "-i", f"testsrc2=size={size}:rate={rate}:duration={seconds}",
             "-f", "lavfi", "-i", f"sine=frequency=440:duration={seconds}",
             "-c:v", "libx264", "-preset", "ultrafast", "-g", str(rate * 10),
             "-c:a", "aac", "-b:a", "32k", "-shortest", str(partial)],
            check=True)
        partial.rename(path)
    return path


def make_frame(size="320x240"):
    """One JPEG picture of ffmpeg's test picture, as a grab delivers it, made
    once and cached with the movies. Returns its path."""
    MOVIE_CACHE.mkdir(parents=True, exist_ok=True)
    path = MOVIE_CACHE / f"frame-{size}.jpg"
    if not path.exists():
        partial = path.with_suffix(f".{os.getpid()}.part.jpg")
        subprocess.run([FFMPEG, "-v", "error", "-y", "-f", "lavfi", "-i", f"testsrc2=size={size}",
                        "-frames:v", "1", "-f", "mjpeg", str(partial)], check=True)
        partial.rename(path)
    return path


def png_size(data):
    """(width, height) from a PNG's header; fails on anything else."""
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        raise AssertionError(f"not a PNG: {data[:16]!r}")
    return struct.unpack(">II", data[16:24])


def uploaded_file(request):
    """(file name, content type, bytes) of the image in an upload request."""
    boundary = request.headers.get("Content-Type", "").partition("boundary=")[2].encode("latin-1")
    for head, content in multipart_parts(request.body, boundary):
        if 'name="file_0"' in head:
            name = re.search(r'filename="([^"]*)"', head)
            kind = re.search(r"(?im)^content-type:\s*(.*)$", head)
            return (name.group(1) if name else None, kind.group(1).strip() if kind else None, content)
    raise AssertionError(f"no file in the upload {request!r}")


def movie_identifier(path):
    """MD5 of the first 10 MiB of the file, in lowercase hex."""
    with open(path, "rb") as movie:
        return hashlib.md5(movie.read(10 * 1024 * 1024)).hexdigest()


def release_page(movie_id):
    return f"http://{PUBLISH_HOST}/generator/?id={movie_id}"


def final_url_line(movie_id):
    """The line the run ends with on standard error."""
    return f'"Final url: {release_page(movie_id)}" \n'.encode()


def percent_encoded(text):
    """text as UTF-8 with every byte but A-Z a-z 0-9 - . _ ~ written %XX."""
    kept = b"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~"
    return "".join(chr(byte) if byte in kept else f"%{byte:02X}" for byte in text.encode("utf-8"))


def form_body(mi, th, fn, sc, movie_id):
    """The publishing form as the site gets it: mi, th and sc are lists
    (joined by {splitter}, joined by ";", each followed by ";")."""
    values = ("{splitter}".join(mi), ";".join(th), fn, "".join(link + ";" for link in sc))
    encoded = [percent_encoded(value) for value in values]
    return "mi={}&th={}&fn={}&sc={}&id=".format(*encoded).encode("ascii") + movie_id.encode("ascii")


# Run's stderr for a process started with descriptor 2 closed.
CLOSED = object()


class XServer:
    """A private Xvfb, so tests can run side by side without seeing each
    other's windows."""

    def __init__(self):
        read_end, write_end = os.pipe()
        # -noreset: by default the server starts over whenever its last client
        # leaves, which between two xdotool calls is every time; a thumbsheet
        # connecting during such a reset is dropped and ends with "could not
        # connect to display".
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
             "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.display = f":{number}"

    def stop(self):
        self.process.terminate()
        self.process.wait(10)


class Run:
    """One started thumbsheet process."""

    def __init__(self, case, arguments, cwd, env, stderr=subprocess.PIPE):
        """stderr: PIPE to collect it, a descriptor to hand on, or CLOSED."""
        self.case = case
        command = [THUMBSHEET, *arguments]
        if stderr is CLOSED:
            # The shell closes descriptor 2 and then becomes thumbsheet, so
            # the process is the tool's own.
            command = ["/bin/sh", "-c", 'exec "$0" "$@" 2>&-', *command]
            stderr = None
        self.process = subprocess.Popen(command, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.PIPE, stderr=stderr)
        self.stdout = b""
        self.stderr = b""
        self.returncode = None

    def wait(self, timeout=120):
        try:
            self.stdout, stderr = self.process.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.stdout, stderr = self.process.communicate()
            self.stderr = stderr or b""
            self.case.fail(f"thumbsheet still ran after {timeout} s; stderr: {self.stderr!r}")
        # Empty when standard error was not collected.
        self.stderr = stderr or b""
        self.returncode = self.process.returncode
        # Under scripts/test a sanitizer's report would otherwise surface only
        # as exit status 23 in whichever assertion comes first, without the
        # report itself.
        if SANITIZER_REPORT.search(self.stderr):
            self.case.fail("thumbsheet's sanitizer runtime reported:\n"
                           + self.stderr.decode("utf-8", "replace"))
        return self

    def window(self, name, timeout=60):
        """Waits for a window of this run whose title matches `name` (a regex)."""
        try:
            return self.case.x.window(name, self.process.pid, timeout,
                                      ended=lambda: self.process.poll() is not None)
        except AssertionError as missing:
            if self.process.poll() is None:
                raise
            # Say how the run ended rather than only that nothing showed up.
            self.wait(30)
            self.case.fail(f"{missing}; thumbsheet had ended with status {self.returncode}, "
                           f"stderr: {self.stderr!r}")

    def windows(self, name):
        return self.case.x.windows(name, self.process.pid)


class X:
    def __init__(self, env):
        self.env = env

    def windows(self, name, pid):
        found = subprocess.run(["xdotool", "search", "--all", "--pid", str(pid), "--name", name],
                               env=self.env, capture_output=True, text=True)
        return [line for line in found.stdout.split() if line]

    def window(self, name, pid, timeout=60, ended=None):
        """The first visible window of `pid` whose title matches `name`; fails
        after `timeout` s, or as soon as `ended()` says the process is gone."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            for window in self.windows(name, pid):
                visible = subprocess.run(["xdotool", "getwindowgeometry", window], env=self.env,
                                         capture_output=True)
                if visible.returncode == 0:
                    return window
            if ended is not None and ended():
                raise AssertionError(f"no window named {name!r} appeared")
            time.sleep(0.1)
        shown = [self.name(window) for window in self.windows("", pid)]
        raise AssertionError(f"no window named {name!r} appeared within {timeout} s; "
                             f"the process's windows are named {shown!r}")

    def key(self, window, key):
        subprocess.run(["xdotool", "windowfocus", "--sync", window, "key", key], env=self.env, check=True)

    def name(self, window):
        return subprocess.run(["xdotool", "getwindowname", window], env=self.env,
                              capture_output=True, text=True).stdout.rstrip("\n")


class EndToEnd(unittest.TestCase):
    """Each test gets a fresh working directory holding ./ffmpeg and
    ./mediainfo (the real programs unless replaced), a bin directory on PATH
    with a recording xdg-open, and a fresh stand-in for both services."""

    @classmethod
    def setUpClass(cls):
        cls.xserver = XServer()

    @classmethod
    def tearDownClass(cls):
        cls.xserver.stop()

    def setUp(self):
        self.tmp = pathlib.Path(tempfile.mkdtemp(prefix="thumbsheet-e2e-"))
        self.addCleanup(shutil.rmtree, self.tmp, ignore_errors=True)
        self.work = self.tmp / "work"
        self.bin = self.tmp / "bin"
        runtime = self.tmp / "runtime"
        for directory in (self.work, self.bin, runtime):
            directory.mkdir()
        runtime.chmod(0o700)
        self.use_real_tools()
        self.opened = self.tmp / "opened-urls"
        self.write_script(self.bin / "xdg-open", f'printf "%s\\n" "$1" >> "{self.opened}"\n')

        self.standin = StandIn().start()
        self.addCleanup(self.standin.stop)
        self.env = {
            "PATH": f"{self.bin}:/usr/bin:/bin",
            "HOME": str(self.tmp),
            "DISPLAY": self.xserver.display,
            "XDG_RUNTIME_DIR": str(runtime),
            "http_proxy": self.standin.proxy,
            "no_proxy": "",
            "LANG": "C.UTF-8",
        }
        for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
            if name in os.environ:
                self.env[name] = os.environ[name]
        self.x = X(self.env)

    # --- the working directory's programs ---

    def use_real_tools(self):
        for name, target in (("ffmpeg", FFMPEG), ("mediainfo", MEDIAINFO)):
            link = self.work / name
            if link.exists() or link.is_symlink():
                link.unlink()
            link.symlink_to(target)

    def write_script(self, path, body):
        path = pathlib.Path(path)
        if path.exists() or path.is_symlink():
            path.unlink()
        path.write_text("#!/bin/sh\n" + body)
        path.chmod(0o755)
        return path

    def fake_tool(self, name, body):
        """Replaces ./ffmpeg or ./mediainfo by a shell script. Every run's
        arguments are appended, one per line and a blank line after, to
        the file <name>.calls in the temporary directory."""
        calls = self.tmp / f"{name}.calls"
        record = f'for a in "$@"; do printf "%s\\n" "$a"; done >> "{calls}"; echo >> "{calls}"\n'
        return self.write_script(self.work / name, record + body)

    def recording_tool(self, name, real):
        """./name runs the real program after recording its arguments."""
        return self.fake_tool(name, f'exec "{real}" "$@"\n')

    def fake_ffmpeg(self, probe_stderr="", frame=None, exit_code=0):
        """./ffmpeg as a recording script: asked "-i" first (the duration
        probe) it writes probe_stderr to standard error; asked for a grab it
        writes the file `frame` to standard output (nothing when None). Either
        way it ends with exit_code."""
        quoted = "'" + probe_stderr.replace("'", "'\\''") + "'"
        grab = f'cat "{frame}"' if frame else ":"
        return self.fake_tool("ffmpeg", f"""if [ "$1" = "-i" ]; then
  printf '%s' {quoted} >&2
else
  {grab}
fi
exit {exit_code}
""")

    def calls(self, name):
        """The recorded runs of a fake tool, each a list of its arguments."""
        path = self.tmp / f"{name}.calls"
        if not path.exists():
            return []
        runs = path.read_text().split("\n\n")
        return [run.split("\n") for run in runs if run]

    def mediainfo_text(self, argument):
        """What the real mediainfo says about `argument` in the working
        directory, read as Latin-1 up to the first NUL."""
        output = subprocess.run([MEDIAINFO, argument], cwd=self.work, env=self.env,
                                capture_output=True, check=True).stdout
        return output.split(b"\0")[0].decode("latin-1")

    def opened_urls(self):
        return self.opened.read_text().splitlines() if self.opened.exists() else []

    def posted_form(self):
        """The fields of the one form the run posted, decoded."""
        forms = self.standin.forms()
        self.assertEqual(len(forms), 1, "not exactly one form was posted")
        fields = urllib.parse.parse_qs(forms[0].body.decode("ascii"), keep_blank_values=True,
                                       strict_parsing=True)
        return {key: values[0] for key, values in fields.items()}

    # --- running ---

    def start(self, *arguments, stderr=subprocess.PIPE):
        return Run(self, [str(a) for a in arguments], self.work, self.env, stderr)

    def run_thumbsheet(self, *arguments, timeout=120):
        return self.start(*arguments).wait(timeout)
