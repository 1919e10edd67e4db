# Sourced by the benchmark scripts once $top is set: test movies, and a
# working directory where the tool runs as the tests run it.

cache=${THUMBSHEET_MOVIE_CACHE:-/tmp/thumbsheet-movies}
mkdir -p "$cache"

movie() { # seconds size name: prints the movie's path, made once and kept
    local path=$cache/$3
    if [ ! -e "$path" ]; then
        ffmpeg -v error -y -f lavfi -i "testsrc2=size=$2:rate=25:duration=$1" \
            -f lavfi -i "sine=frequency=440:duration=$1" \
            -c:v libx264 -preset ultrafast -g 250 -c:a aac -b:a 32k -shortest "$path.part.mp4"
        mv "$path.part.mp4" "$path"
    fi
    echo "$path"
}

ten_minute_movie() { movie 600 1280x720 bench-600s-1280x720.mp4; }

# The seek times the tool uses, worked out once, outside the timing.
seeks() { # path
    local duration interval
    duration=$(ffmpeg -i "$1" 2>&1 | sed -n 's/.*Duration: \([0-9][0-9]\):\([0-9][0-9]\):\([0-9][0-9]\(\.[0-9]*\)\{0,1\}\).*/\1 \2 \3/p' | head -n 1 || true)
    interval=$(echo "$duration" | awk '{ printf "%.17g", ($1 * 3600 + $2 * 60 + $3 - 120) / 9 }')
    awk -v d="$interval" 'BEGIN { for (i = 1; i <= 9; i++) printf "%.6g\n", i * d }'
}

bare() { # path seek...: the eleven program runs the tool makes for one movie
    local path=$1 seek
    shift
    ./mediainfo "$path" >/dev/null
    ./ffmpeg -i "$path" 2>/dev/null || true
    for seek in "$@"; do
        ./ffmpeg -ss "$seek" -i "$path" -f mjpeg -vframes 1 -y -an pipe:1 >/dev/null 2>&1
    done
}

# Makes $work, holding ./ffmpeg and ./mediainfo (the system's), a browser
# opener that does nothing and a private runtime directory, and starts the
# stand-in services and a private X server until the script ends. Then
# `tool command...` runs a command there as the tool is run.
set_up_tool_environment() {
    work=$(mktemp -d)
    trap 'kill "$standin" "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
    ln -s "$(command -v ffmpeg)" "$work/ffmpeg"
    ln -s "$(command -v mediainfo)" "$work/mediainfo"
    mkdir "$work/bin" "$work/runtime" && chmod 700 "$work/runtime"
    printf '#!/bin/sh\nexit 0\n' > "$work/bin/xdg-open" && chmod +x "$work/bin/xdg-open"

    port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    python3 "$top/tests/support/standin.py" --port "$port" >/dev/null &
    standin=$!
    # -noreset: the server would start over each time the tool, its only
    # client, leaves, and drop a tool that connects meanwhile.
    Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp -noreset > "$work/display" 2>/dev/null &
    xvfb=$!
    until [ -s "$work/display" ]; do sleep 0.05; done
    display=:$(head -n 1 "$work/display")
}

tool() {
    (cd "$work" && env PATH="$work/bin:/usr/bin:/bin" DISPLAY="$display" XDG_RUNTIME_DIR="$work/runtime" \
        http_proxy="http://127.0.0.1:$port" "$@")
}
