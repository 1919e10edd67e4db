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
source "$top/bench/common.sh"
set_up_tool_environment
movie=$(ten_minute_movie)

mapfile -t seek_times < <(seeks "$movie")
export -f bare
trace=(strace -f --seccomp-bpf -ttt -qq -e trace=execve,exit_group -o)
for ((run = 0; run <= runs; run++)); do
    # Run 0 only fills the page cache.
    tool "${trace[@]}" "$work/tool.$run" "$thumbsheet" "$movie" >/dev/null 2>&1
    (cd "$work" && "${trace[@]}" "$work/bare.$run" bash -c 'bare "$@"' bare "$movie" "${seek_times[@]}")
done

python3 - "$work" "$runs" <<'EOF'
import re, statistics, sys

def breakdown(path):
    """(start-up, [gaps], tail, the programs' time) in ms from one run's execve and exit_group
    events: the first process traced is the tool, or the shell of the bare
    sequence."""
    first = None
    starts, ends = {}, {}
    for line in open(path):
        pid, when, event = re.match(r"(\d+)\s+([\d.]+)\s+(.*)", line).groups()
        when = float(when) * 1000
        if first is None:
            first = (pid, when)
        if event.startswith("execve(") and "= 0" in event:
            if re.match(r'execve\("\./(mediainfo|ffmpeg)"', event):
                starts[pid] = when
        elif event.startswith("exit_group("):
            ends[pid] = when
    programs = sorted((starts[pid], ends[pid]) for pid in starts)
    assert len(programs) == 11, f"{path}: {len(programs)} program runs, not eleven"
    gaps = [programs[i + 1][0] - programs[i][1] for i in range(len(programs) - 1)]
    busy = sum(end - start for start, end in programs)
    return programs[0][0] - first[1], gaps, ends[first[0]] - programs[-1][1], busy

work, runs = sys.argv[1], int(sys.argv[2])
tool = [breakdown(f"{work}/tool.{run}") for run in range(1, runs + 1)]
bare = [breakdown(f"{work}/bare.{run}") for run in range(1, runs + 1)]
median = statistics.median
start_up = median(r[0] for r in tool)
gaps = median(sum(r[1]) for r in tool)
bare_gaps = median(sum(r[1]) for r in bare)
tail = median(r[2] for r in tool)
print(f"start-up {start_up:.0f} ms")
print(f"gaps {gaps:.0f} ms in all ({', '.join(f'{median(r[1][i] for r in tool):.0f}' for i in range(10))}); "
      f"the bare sequence's {bare_gaps:.0f} ms (the programs' own exits and starts)")
print(f"tail {tail:.0f} ms")
print(f"the tool's own time: {start_up + gaps - bare_gaps + tail:.0f} ms (medians of {runs} runs)")
# The tool's work that overlaps the programs shows only here, if it slows them.
print(f"the eleven programs ran {median(r[3] for r in tool):.0f} ms under the tool, "
      f"{median(r[3] for r in bare):.0f} ms in the bare sequence")
EOF
