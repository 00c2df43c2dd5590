#!/bin/bash
# The whole program plays at a PulseAudio server of its own; the server is
# killed (kill -9) and started again, three times, and the time from its new
# start until the program's stream is back is printed. Needs Xvfb,
# pulseaudio, pactl, bc. Nothing of the user's is touched.
#
#   bench/sound_server_restart.sh PROGRAM MUSIC_FOLDER
set -u
. "$(dirname "$(readlink -f "$0")")/private-desktop.sh"
program=$(readlink -f "$1")
music=$(readlink -f "$2")
work=$(mktemp -d)
pids=()
cleanup() {
    for p in "${pids[@]}" ${pulse:-}; do kill "$p" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache
export XDG_RUNTIME_DIR=$work/run PULSE_RUNTIME_PATH=$work/run PULSE_SERVER=unix:$work/pulse
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset TESSALOOP_AUDIO_SINK

start_server() {
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no -F /dev/null \
        --load="module-null-sink sink_name=restart rate=44100" \
        --load="module-native-protocol-unix auth-anonymous=1 socket=$work/pulse" >/dev/null 2>&1 &
    pulse=$!
    for _ in $(seq 500); do
        [ -S "$work/pulse" ] && pactl info >/dev/null 2>&1 && return
        sleep 0.01
    done
}
stream_back_within() {
    local from=$1
    while [ -z "$(pactl list short sink-inputs 2>/dev/null)" ]; do
        [ "$(echo "$(date +%s.%N) - $from > 10" | bc)" = 1 ] && return 1
        sleep 0.02
    done
    echo "$(date +%s.%N) - $from" | bc
}

start_server
start_private_desktop
printf '[Tessaloop]\nOption1=1\nOption2=0\nText1=3\n' >"$XDG_CONFIG_HOME/Halvergate.ini"
"$program" "$music" >"$work/program.log" 2>&1 &
pids+=($!)
sleep 4
"$program" --start-stop
sleep 3
[ -n "$(pactl list short sink-inputs)" ] || { echo "the program never played"; exit 1; }
for round in 1 2 3; do
    kill -9 "$pulse"
    wait "$pulse" 2>/dev/null
    rm -f "$work/pulse"
    sleep 3
    from=$(date +%s.%N)
    start_server
    if back=$(stream_back_within "$from"); then
        echo "round $round: the stream was back ${back} s after the server was started again"
    else
        echo "round $round: no stream within 10 s"
    fi
    sleep 2
done
"$program" --start-stop
