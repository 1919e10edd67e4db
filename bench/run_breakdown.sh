#!/usr/bin/env bash
# Where the tool's own time goes around the programs it runs, from the
# process events of whole runs on a 10-minute 1280x720 movie against the
# local stand-in services: start-up (the tool's start to mediainfo's), the
# gaps between one program's end and the next one's start, and the tail (the
# last grab's end to the tool's end: the sheet, the uploads, the form, the
# browser, exit). Medians over the runs, in milliseconds.
#
#   bench/run_breakdown.sh path/to/thumbsheet [runs]
set -euo pipefail
thumbsheet=$(realpath "$1")
runs=${2:-9}
top=$(cd "$(dirname "$0")/.." && pwd)
source "$top/bench/movies.sh"
movie=$(ten_minute_movie)

work=$(mktemp -d)
cleanup() {
    [ -n "${standin:-}" ] && kill "$standin" 2>/dev/null
    [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
ln -s "$(command -v ffmpeg)" "$work/ffmpeg"
ln -s "$(command -v mediainfo)" "$work/mediainfo"
mkdir "$work/bin" "$work/runtime" && chmod 700 "$work/runtime"
printf '#!/bin/sh\nexit 0\n' > "$work/bin/xdg-open" && chmod +x "$work/bin/xdg-open"
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 "$top/tests/support/standin.py" --port "$port" >/dev/null &
standin=$!
Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp > "$work/display" 2>/dev/null &
xvfb=$!
until [ -s "$work/display" ]; do sleep 0.05; done

for ((run = 0; run <= runs; run++)); do
    # Run 0 only fills the page cache.
    (cd "$work" && env PATH="$work/bin:/usr/bin:/bin" DISPLAY=":$(head -n 1 "$work/display")" \
        XDG_RUNTIME_DIR="$work/runtime" http_proxy="http://127.0.0.1:$port" \
        strace -f --seccomp-bpf -ttt -qq -e trace=execve,exit_group -o "$work/trace.$run" \
        "$thumbsheet" "$movie" >/dev/null 2>&1)
done
rm "$work/trace.0"

python3 - "$work"/trace.* <<'EOF'
import re, statistics, sys

def breakdown(path):
    """(start-up, [gaps], tail) in ms from one run's execve and exit_group events."""
    tool = None
    starts, ends = {}, {}
    for line in open(path):
        pid, when, event = re.match(r"(\d+)\s+([\d.]+)\s+(.*)", line).groups()
        when = float(when) * 1000
        if tool is None:
            tool = pid
        if event.startswith("execve(") and "= 0" in event:
            program = re.match(r'execve\("([^"]+)"', event).group(1)
            if program in ("./mediainfo", "./ffmpeg"):
                starts[pid] = when
        elif event.startswith("exit_group("):
            ends[pid] = when
    programs = sorted((starts[pid], ends[pid]) for pid in starts)
    first_start = programs[0][0]
    tool_start = min(float(re.match(r"\d+\s+([\d.]+)", line).group(1)) * 1000 for line in open(path))
    gaps = [programs[i + 1][0] - programs[i][1] for i in range(len(programs) - 1)]
    return first_start - tool_start, gaps, ends[tool] - programs[-1][1], len(programs)

results = [breakdown(path) for path in sys.argv[1:]]
assert all(count == 11 for *_, count in results), "not every run made the eleven program runs"
start_up = statistics.median(r[0] for r in results)
gaps = statistics.median(sum(r[1]) for r in results)
each = [statistics.median(r[1][i] for r in results) for i in range(10)]
tail = statistics.median(r[2] for r in results)
print(f"start-up {start_up:.0f} ms; gaps {gaps:.0f} ms in all "
      f"({', '.join(f'{g:.0f}' for g in each)}); tail {tail:.0f} ms; "
      f"the tool's own time {start_up + gaps + tail:.0f} ms (medians of {len(results)} runs)")
EOF
