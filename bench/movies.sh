# Sourced by the benchmark scripts: test movies of ffmpeg's test picture and
# a tone, made once and kept in a cache.
cache=${THUMBSHEET_MOVIE_CACHE:-/tmp/thumbsheet-movies}
mkdir -p "$cache"

movie() { # seconds size name: prints the movie's path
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
