#!/bin/bash
# Skims with the whole program at a sound server of its own while the seconds
# box is edited by key presses, as a user would, and records what the server
# plays. Prints the number of sections heard and the longest silence while
# the run played. Needs Xvfb, xdotool, pulseaudio, parec and python3.
#
#   bench/skim_with_edits.sh PROGRAM MUSIC_FOLDER [SECONDS] [RECORDING]
#
# An edit every 3 s, drawn from "0", "abc", "2.5", "99999", "5", "1" ("0"
# most often: sections of about 0.25 s); any box it brings is closed with
# Escape 1.5 s later. Nothing of the user's is touched: HOME, the XDG
# folders, the display, the session bus and the sound server are all
# temporary.
set -u
program=$(readlink -f "$1")
music=$(readlink -f "$2")
duration=${3:-600}
recording=${4:-}

work=$(mktemp -d)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache
export XDG_RUNTIME_DIR=$work/run PULSE_RUNTIME_PATH=$work/run
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset TESSALOOP_AUDIO_SINK

pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no -F /dev/null \
    --load="module-null-sink sink_name=skim rate=44100" \
    --load="module-native-protocol-unix auth-anonymous=1 socket=$work/pulse" >/dev/null 2>&1 &
pids+=($!)
export PULSE_SERVER=unix:$work/pulse
for _ in $(seq 100); do [ -S "$work/pulse" ] && break; sleep 0.05; done
parec --raw --format=s16le --rate=44100 --channels=2 --latency-msec=100 --device=skim.monitor >"$work/rec.raw" &
pids+=($!)

display=:$((200 + RANDOM % 500))
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=$display
bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1 | head -2)
export DBUS_SESSION_BUS_ADDRESS=$(echo "$bus" | head -1)
pids+=($(echo "$bus" | tail -1))
sleep 1

cat >"$XDG_CONFIG_HOME/Halvergate.ini" <<EOF
[Tessaloop]
Option1=1
Option2=0
Text1=0
EOF
"$program" "$music" >"$work/program.log" 2>&1 &
app=$!
pids+=($app)
for _ in $(seq 100); do
    window=$(xdotool search --onlyvisible --name Tessaloop 2>/dev/null | head -1)
    [ -n "$window" ] && break
    sleep 0.1
done
if [ -z "${window:-}" ]; then
    echo "the window never came" >&2
    exit 1
fi
sleep 3
# Each section start changes the player's metadata on the bus.
dbus-monitor --address "$DBUS_SESSION_BUS_ADDRESS" \
    "type='signal',interface='org.freedesktop.DBus.Properties',member='PropertiesChanged'" >"$work/bus.log" 2>/dev/null &
pids+=($!)
sleep 0.5
"$program" --start-stop

values=(0 0 0 abc 2.5 99999 5 1 0 0)
started=$(date +%s)
edits=0
while [ $(($(date +%s) - started)) -lt "$duration" ]; do
    value=${values[$((RANDOM % ${#values[@]}))]}
    # The seconds box has the focus once the window does (it is the only
    # text box); select all it holds and type the new text.
    xdotool windowfocus --sync "$window" 2>/dev/null
    xdotool key --window "$window" ctrl+a
    xdotool type --window "$window" --delay 20 "$value"
    edits=$((edits + 1))
    sleep 1.5
    xdotool key Escape
    sleep 1.5
done
"$program" --start-stop
sleep 1
kill "$app" 2>/dev/null
wait "$app" 2>/dev/null

[ -n "$recording" ] && cp "$work/rec.raw" "$recording"
echo "edits: $edits; the last typed \"$value\", the seconds box kept \"$(sed -n 's/^Text1=//p' "$XDG_CONFIG_HOME/Halvergate.ini")\""
echo "sections started: $(grep -c '"xesam:url"' "$work/bus.log")"
grep -c "no sound from" "$work/program.log" | sed 's/^/watchdog ends: /'
python3 - "$work/rec.raw" <<'PY'
import array, sys
a = array.array('h')
a.frombytes(open(sys.argv[1], 'rb').read())
left = a[0::2]
rate = 44100
loud = 256
# Sound after 50 ms of quiet starts a new section (the seams fade through
# near-silence for a few ms only).
onsets, quiet, longest, longest_at, first, last = 0, 0, 0, 0, None, None
for i, v in enumerate(left):
    if abs(v) >= loud:
        if first is None:
            first = i
        if quiet >= rate // 20:
            onsets += 1
        if first is not None and quiet > longest and i - quiet > first:
            longest, longest_at = quiet, i - quiet
        quiet = 0
        last = i
    else:
        quiet += 1
print("recorded: %.0f s, sound from %.1f s to %.1f s" % (len(left) / rate, (first or 0) / rate, (last or 0) / rate))
print("sound came back after 50 ms of quiet: %d times" % onsets)
print("longest silence while the run played: %.2f s (from %.1f s)" % (longest / rate, longest_at / rate))
PY
