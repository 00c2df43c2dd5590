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
. "$(dirname "$(readlink -f "$0")")/private-desktop.sh"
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
recording_from=$(date +%s.%N)

start_private_desktop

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
    # A click into the seconds box (where it stands in the window), then
    # all it holds is replaced by the new text.
    xdotool mousemove --window "$window" 267 412 click 1
    xdotool key --window "$window" ctrl+a
    xdotool type --window "$window" --delay 20 "$value"
    echo "$(date +%s.%N) $value" >>"$work/edits.log"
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
grep "no sound from" "$work/program.log" | head -5
cp "$work/edits.log" "${recording:-/dev/null}.edits" 2>/dev/null
# Under a sanitizer build, or with GST_DEBUG set, what they said.
grep -c "ERROR: AddressSanitizer\|runtime error\|ERROR: LeakSanitizer" "$work/program.log" | sed 's/^/sanitizer reports: /'
grep -E "(WARN|ERROR) +[a-z]" "$work/program.log" | sed -E 's/^.*(WARN|ERROR) +([a-z0-9_]+) .*$/\1 \2/' | sort | uniq -c | sort -rn | head -5
python3 - "$work/rec.raw" "$work/edits.log" "$recording_from" <<'PY'
import array, sys
a = array.array('h')
a.frombytes(open(sys.argv[1], 'rb').read())
# When each text was typed, in seconds of the recording. A text that is no
# 16-bit whole number keeps the run silent until the next one, by design.
edits = []
for line in open(sys.argv[2]):
    t, value = line.split(None, 1)
    value = value.strip()
    try:
        number = round(float(value))
        valid = -32768 <= number <= 32767
    except ValueError:
        valid = False
    edits.append((float(t) - float(sys.argv[3]), valid, value))
def text_at(seconds):
    last = (True, "0")
    for t, valid, value in edits:
        if t <= seconds:
            last = (valid, value)
    return last
left = a[0::2]
rate = 44100
loud = 256
# Sound after 50 ms of quiet starts a new section (the seams fade through
# near-silence for a few ms only).
onsets, quiet, first, last = 0, 0, None, None
silences = []  # (length, start) in frames
for i, v in enumerate(left):
    if abs(v) >= loud:
        if first is None:
            first = i
        if quiet >= rate // 20:
            onsets += 1
            if i - quiet > first:
                silences.append((quiet, i - quiet))
        quiet = 0
        last = i
    else:
        quiet += 1
# A silence is the text's when a text that is no number stood in the box
# when it began (or was typed during it).
def texts_fault(length, start):
    a, b = start / rate, (start + length) / rate
    if not text_at(a)[0]:
        return True
    return any(a <= t <= b and not valid for t, valid, _ in edits)
others = [s for s in silences if not texts_fault(*s)]
by_text = [s for s in silences if texts_fault(*s)]
longest, longest_at = max(others) if others else (0, 0)
print("recorded: %.0f s, sound from %.1f s to %.1f s" % (len(left) / rate, (first or 0) / rate, (last or 0) / rate))
print("sound came back after 50 ms of quiet: %d times" % onsets)
print("silences while a text that is no number stood in the box: %d, the longest %.2f s"
      % (len(by_text), max(by_text)[0] / rate if by_text else 0))
print("longest other silence while the run played: %.2f s (from %.1f s, the box holding \"%s\")"
      % (longest / rate, longest_at / rate, text_at(longest_at / rate)[1]))
PY
