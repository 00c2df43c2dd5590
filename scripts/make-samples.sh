#!/usr/bin/env bash
# Synthesises the example MP3s with sox into the folder given (default
# ./Samples). Four short pieces in different keys, tempos and sounds, so a
# listener hears the program move from one file to the next. Each piece is a
# chain of phrases: every phrase climbs one scale step higher than the one
# before and opens with as many high pings as its number, so the start of a
# section tells where in the file it lies.
set -euo pipefail

OUT=${1:-Samples}
RATE=44100
mkdir -p "$OUT"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

# One tone as a mono WAV. Pitches are semitones from A 440 (sox's %N).
# $1 file, $2 seconds, $3 sound, $4 semitones, $5 volume
tone() {
  local hold
  hold=$(awk -v d="$2" 'BEGIN { printf "%.3f", d * 0.85 }')
  sox -n -r $RATE -c 1 "$1" synth "$2" "$3" "%$4" fade q 0.01 "$2" "$(awk -v d="$2" -v h="$hold" 'BEGIN { printf "%.3f", d - h }')" vol "$5"
}

silence() {
  sox -n -r $RATE -c 1 "$1" trim 0 "$2"
}

# $1 name, $2 beats per minute, $3 sound, $4 tonic (semitones from A 440),
# $5 scale as semitone steps of its degrees (7 or 5 of them),
# $6 motif as "degree:beats" tokens (degree "r" is a rest),
# $7 beats per phrase, $8 number of phrases
piece() {
  local name=$1 bpm=$2 sound=$3 tonic=$4 scale=($5) motif=($6) phraseBeats=$7 phrases=$8
  local dir="$WORK/$name"
  mkdir -p "$dir"
  local beat
  beat=$(awk -v b="$bpm" 'BEGIN { printf "%.4f", 60 / b }')
  local phraseSec
  phraseSec=$(awk -v b="$beat" -v n="$phraseBeats" 'BEGIN { printf "%.4f", b * n }')
  local steps=${#scale[@]}

  # Semitones of scale degree $1 (0 = tonic, may exceed one octave).
  semis() {
    local d=$1
    local oct=$((d / steps)) idx=$((d % steps))
    echo $((tonic + 12 * oct + scale[idx]))
  }

  local melodyParts=() padParts=() pingParts=()
  local p
  for ((p = 0; p < phrases; p++)); do
    # Melody: the motif, one scale step higher per phrase.
    local t i=0
    for t in "${motif[@]}"; do
      local deg=${t%%:*} beats=${t##*:}
      local dur
      dur=$(awk -v b="$beat" -v n="$beats" 'BEGIN { printf "%.4f", b * n }')
      local f="$dir/m$p-$i.wav"
      if [ "$deg" = r ]; then
        silence "$f" "$dur"
      else
        tone "$f" "$dur" "$sound" "$(semis $((deg + p)))" 0.5
      fi
      melodyParts+=("$f")
      i=$((i + 1))
    done

    # Pad: the phrase's triad an octave below, held for the phrase.
    local root=$p
    local pad="$dir/pad$p.wav"
    sox -r $RATE -c 3 -n -c 1 "$pad" synth "$phraseSec" \
      sine "%$(($(semis "$root") - 12))" sine "%$(($(semis $((root + 2))) - 12))" \
      sine "%$(($(semis $((root + 4))) - 12))" remix - fade t 0.3 "$phraseSec" 0.4 vol 0.25
    padParts+=("$pad")

    # Pings: phrase number n opens with n short high pings.
    local pings="$dir/ping$p.wav" k pingList=()
    for ((k = 0; k <= p; k++)); do
      tone "$dir/pg$p-$k.wav" 0.07 sine $((tonic + 36)) 0.35
      silence "$dir/pgs$p-$k.wav" 0.11
      pingList+=("$dir/pg$p-$k.wav" "$dir/pgs$p-$k.wav")
    done
    silence "$dir/pgrest$p.wav" "$phraseSec"
    sox "${pingList[@]}" "$dir/pgrest$p.wav" "$pings" trim 0 "$phraseSec"
    pingParts+=("$pings")
  done

  sox "${melodyParts[@]}" "$dir/melody.wav"
  sox "${padParts[@]}" "$dir/pad.wav"
  sox "${pingParts[@]}" "$dir/pings.wav"
  # Mono at 64 kbit/s keeps the four files together far below a megabyte.
  sox -m "$dir/melody.wav" "$dir/pad.wav" "$dir/pings.wav" -C 64 "$OUT/$name.mp3" \
    norm -3 fade t 0 0 1.5
}

MAJOR="0 2 4 5 7 9 11"
MINOR="0 2 3 5 7 8 10"
PENTA="0 2 4 7 9"

piece "Morning Walk in C major" 100 pluck -9 "$MAJOR" \
  "0:1 2:0.5 4:0.5 7:1 4:1 5:0.5 4:0.5 2:0.5 1:0.5 0:2" 8 5
piece "Waltz in A minor" 138 triangle -12 "$MINOR" \
  "0:1 2:1 4:1 7:2 6:1 4:1 2:1 3:1 1:2 r:1" 12 4
piece "March in E flat major" 120 square -6 "$MAJOR" \
  "0:0.5 0:0.5 4:1 2:0.5 2:0.5 5:1 4:1 r:1 7:1 r:1" 8 5
piece "Night Song in F sharp" 72 sine -3 "$PENTA" \
  "0:1.5 1:0.5 2:1 4:1 3:1.5 2:0.5 1:2" 8 3
