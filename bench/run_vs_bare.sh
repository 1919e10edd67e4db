#!/usr/bin/env bash
# How much the tool adds to the outside programs it must run: the whole run
# on a 10-minute 1280x720 movie against the local stand-in services, next to
# the bare sequence of the same eleven program runs (mediainfo, the duration
# probe, nine grabs). Then the peak memory of a run over three 1920x1080 movies.
#
#   bench/run_vs_bare.sh path/to/thumbsheet [repetitions]
set -euo pipefail
thumbsheet=$(realpath "$1")
repetitions=${2:-3}
top=$(cd "$(dirname "$0")/.." && pwd)
cache=${THUMBSHEET_MOVIE_CACHE:-/tmp/thumbsheet-movies}
mkdir -p "$cache"

movie() { # seconds size name
    local path=$cache/$3
    if [ ! -e "$path" ]; then
        ffmpeg -v error -y -f lavfi -i "testsrc2=size=$2:rate=25:duration=$1" \
            -f lavfi -i "sine=frequency=440:duration=$1" \
            -c:v libx264 -preset ultrafast -g 250 -c:a aac -b:a 32k -shortest "$path.part.mp4"
        mv "$path.part.mp4" "$path"
    fi
    echo "$path"
}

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
display=:$(head -n 1 "$work/display")

tool() {
    (cd "$work" && env PATH="$work/bin:/usr/bin:/bin" DISPLAY="$display" XDG_RUNTIME_DIR="$work/runtime" \
        http_proxy="http://127.0.0.1:$port" "$@")
}

bare() { # the eleven program runs the tool makes for one movie
    local path=$1 duration interval i
    ./mediainfo "$path" >/dev/null
    duration=$(./ffmpeg -i "$path" 2>&1 | sed -n 's/.*Duration: \([0-9][0-9]\):\([0-9][0-9]\):\([0-9][0-9]\(\.[0-9]*\)\{0,1\}\).*/\1 \2 \3/p' | head -n 1 || true)
    interval=$(echo "$duration" | awk '{ printf "%.17g", ($1 * 3600 + $2 * 60 + $3 - 120) / 9 }')
    for i in 1 2 3 4 5 6 7 8 9; do
        ./ffmpeg -ss "$(awk -v i=$i -v d="$interval" 'BEGIN { printf "%.6g", i * d }')" -i "$path" \
            -f mjpeg -vframes 1 -y -an pipe:1 >/dev/null 2>&1
    done
}

seconds() { # command...: wall-clock seconds
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s.%N)
    awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f", e - s }'
}

ten_minutes=$(movie 600 1280x720 bench-600s-1280x720.mp4)
tool "$thumbsheet" "$ten_minutes" >/dev/null 2>&1
(cd "$work" && bare "$ten_minutes")

total_tool=0 total_bare=0
for ((run = 1; run <= repetitions; run++)); do
    t=$(seconds tool "$thumbsheet" "$ten_minutes")
    b=$(cd "$work" && seconds bare "$ten_minutes")
    echo "run $run: tool ${t} s, bare programs ${b} s"
    total_tool=$(awk -v a="$total_tool" -v b="$t" 'BEGIN { print a + b }')
    total_bare=$(awk -v a="$total_bare" -v b="$b" 'BEGIN { print a + b }')
done
awk -v t="$total_tool" -v b="$total_bare" -v n="$repetitions" \
    'BEGIN { printf "whole run / bare programs: %.3f (%.3f s / %.3f s on average; goal at most 1.05)\n", t / b, t / n, b / n }'

movies=()
for n in 1 2 3; do movies+=("$(movie $((130 + n)) 1920x1080 "bench-full-hd-$n.mp4")"); done
peak=$(tool /usr/bin/time -f '%M' "$thumbsheet" "${movies[@]}" 2>&1 >/dev/null | tail -n 1)
echo "peak memory, three 1920x1080 movies: $((peak / 1024)) MiB"
