#!/usr/bin/env bash
# How much the tool adds to the outside programs it must run, and how its
# memory grows with the number of movies.
#
# Time: the whole run on a 10-minute 1280x720 movie against the local
# stand-in services, paired with the bare sequence of the same eleven program
# runs (mediainfo, the duration probe, nine grabs at the same seek times):
# A B A B ..., so that both sides of a pair see the same machine. Prints every
# pair and the median of the pairs' ratios.
# Memory: the peak resident size of runs over 1, 5 and 20 movies of 1920x1080.
#
#   bench/run_vs_bare.sh path/to/thumbsheet [pairs]
set -euo pipefail
thumbsheet=$(realpath "$1")
pairs=${2:-9}
top=$(cd "$(dirname "$0")/.." && pwd)
source "$top/bench/common.sh"
set_up_tool_environment

seconds() { # command...: wall-clock seconds
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s.%N)
    awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f", e - s }'
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

ten_minutes=$(ten_minute_movie)
mapfile -t seek_times < <(seeks "$ten_minutes")
# Once each unmeasured, so that the movie and the programs are in the page cache.
tool "$thumbsheet" "$ten_minutes" >/dev/null 2>&1
(cd "$work" && bare "$ten_minutes" "${seek_times[@]}")

: > "$work/pairs"
for ((pair = 1; pair <= pairs; pair++)); do
    t=$(seconds tool "$thumbsheet" "$ten_minutes")
    b=$(cd "$work" && seconds bare "$ten_minutes" "${seek_times[@]}")
    ratio=$(awk -v t="$t" -v b="$b" 'BEGIN { printf "%.3f", t / b }')
    echo "pair $pair: tool ${t} s, bare programs ${b} s, ratio $ratio"
    echo "$t $b $ratio" >> "$work/pairs"
done
echo "whole run / bare programs, median of $pairs pairs: $(cut -d' ' -f3 "$work/pairs" | median)" \
    "(tool $(cut -d' ' -f1 "$work/pairs" | median) s, bare $(cut -d' ' -f2 "$work/pairs" | median) s; goal at most 1.05)"

full_hd=$(movie 130 1920x1080 bench-130s-1920x1080.mp4)
declare -A peak
for count in 1 5 20; do
    movies=()
    for ((n = 0; n < count; n++)); do movies+=("$full_hd"); done
    kib=$(tool /usr/bin/time -f '%M' "$thumbsheet" "${movies[@]}" 2>&1 >/dev/null | tail -n 1)
    peak[$count]=$kib
    echo "peak memory, $count 1920x1080 movies: $((kib / 1024)) MiB"
done
awk -v a="${peak[1]}" -v b="${peak[5]}" -v c="${peak[20]}" 'BEGIN {
    printf "growth per added movie: %.2f MiB from 1 to 5, %.2f MiB from 5 to 20 (goal about 3 MiB at most)\n",
        (b - a) / 4 / 1024, (c - b) / 15 / 1024 }'
