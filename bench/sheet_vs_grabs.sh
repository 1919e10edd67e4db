#!/usr/bin/env bash
# Sets the time one thumbnail sheet takes (nine cells drawn, PNG encoded)
# against the nine ffmpeg runs that grab its frames from a 10-minute
# 1280x720 movie. Goal: the sheet under 10 % of the grabs.
#
# The sheet is timed twice: on the very frames grabbed here (a test pattern,
# which encodes quickly) and on the benchmark's built-in grainy frames, which
# take the PNG encoder longer, as real footage does.
#
# Usage: bench/sheet_vs_grabs.sh [path/to/bench_sheet]
# (default: build-plain/bench/bench_sheet, built with -DTHUMBSHEET_BENCHMARKS=ON)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bench=${1:-$top/build-plain/bench/bench_sheet}
[ -x "$bench" ] || { echo "$bench not found: build with -DTHUMBSHEET_BENCHMARKS=ON" >&2; exit 1; }

source "$top/bench/common.sh"
movie=$(ten_minute_movie)
frames=$(mktemp -d)
trap 'rm -rf "$frames"' EXIT

# The tool grabs at 1 to 9 times (duration - 120) / 9 seconds, written as %.6g.
mapfile -t seeks < <(awk 'BEGIN { for (i = 1; i <= 9; i++) printf "%.6g\n", i * ((600 - 120) / 9) }')

grabNine() {
    for i in "${!seeks[@]}"; do
        ffmpeg -nostdin -ss "${seeks[$i]}" -i "$movie" -f mjpeg -vframes 1 -y -an pipe:1 \
            >"$frames/$((i + 1)).jpg" 2>/dev/null
    done
}

grabNine # once to bring the movie into the page cache
rounds=3
start=$(date +%s%N)
for ((round = 0; round < rounds; round++)); do grabNine; done
grabs=$(awk -v ns=$(($(date +%s%N) - start)) -v rounds=$rounds 'BEGIN { printf "%.1f", ns / 1e6 / rounds }')

sheetTime() {
    "$bench" --benchmark_filter=BM_sheet "$@" 2>/dev/null | sed -n 's/^sheet of nine .*: \([0-9.]*\) ms.*/\1/p'
}
grabbed=$(sheetTime --frames="$frames")
builtIn=$(sheetTime)
[ -n "$grabbed" ] && [ -n "$builtIn" ] || { echo "no sheet time from $bench" >&2; exit 1; }

echo "nine grabs (ffmpeg, 1280x720, seeks ${seeks[0]} to ${seeks[8]}): $grabs ms"
awk -v grabbed="$grabbed" -v builtIn="$builtIn" -v grabs="$grabs" 'BEGIN {
    printf "sheet of the grabbed frames, PNG included: %s ms = %.1f %% of the grabs (goal: under 10 %%)\n", grabbed, 100 * grabbed / grabs
    printf "sheet of grainy built-in frames, PNG included: %s ms = %.1f %% of the grabs\n", builtIn, 100 * builtIn / grabs
}'
