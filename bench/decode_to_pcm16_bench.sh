#!/usr/bin/env bash
# Decoding to a 16-bit WAV, ours against the peers with both sides writing 16-bit samples:
# `soundtool decode --format pcm16` against `mpg123 -q -w` on a 128 kbit/s MP3 and against
# `flac -d` on a FLAC file (ten minutes of stereo 44.1 kHz noise and tone). Prints the median CPU
# seconds pinned to one core and the instructions callgrind counts, and ours / peer of each.
# Goals: MP3 at most 0.85x mpg123, FLAC at most 0.9x flac -d. Usage: decode_to_pcm16_bench.sh
# [SOUNDTOOL]
source "$(dirname "$0")/process_measures.sh"
soundtool=${1:-$bench_root/build/bench/bin/soundtool}
sox -n -r 44100 -c 2 -b 16 "$work/src.wav" synth 600 pinknoise sine 440 vol 0.3
lame --quiet -b 128 "$work/src.wav" "$work/in.mp3"
flac -s -f -o "$work/in.flac" "$work/src.wav"

row() {
  local label=$1 goal=$2 ours_cmd=$3 peer_cmd=$4
  # shellcheck disable=SC2086
  local oc pc oi pi
  oc=$(cpu_median $ours_cmd)
  pc=$(cpu_median $peer_cmd)
  oi=$(instructions $ours_cmd)
  pi=$(instructions $peer_cmd)
  printf '%-22s CPU %6.3f s / %6.3f s = %s   instructions %s / %s = %s   (goal <= %s)\n' \
    "$label" "$oc" "$pc" "$(ratio "$oc" "$pc")" "$oi" "$pi" "$(ratio "$oi" "$pi")" "$goal"
}

row "MP3 vs mpg123 -w" 0.85 "$soundtool decode $work/in.mp3 $work/ours.wav --format pcm16" \
  "mpg123 -q -w $work/peer.wav $work/in.mp3"
row "FLAC vs flac -d" 0.9 "$soundtool decode $work/in.flac $work/ours.wav --format pcm16" \
  "flac -s -d -f -o $work/peer.wav $work/in.flac"
