#!/usr/bin/env bash
# FFmpeg only when a file needs it: `soundtool info` of a one-hour WAV against `soxi` (median CPU
# seconds pinned to one core, and callgrind's instructions), and the shared libraries that
# `soundtool decode` of a WAV loads (counted from the dynamic loader's LD_DEBUG=libs lines) against
# `sox` doing the same. Fails when a WAV's info or decode, or the info of an AIFF, FLAC, MP3 or IMA
# ADPCM WAV file (all of which our own readers decode), loads any of FFmpeg's libraries, and when
# soundtool links a graphics library (Cairo, Pango, X11, xcb, fontconfig, freetype, PNG, JPEG).
# Goals: info at most 1.0x soxi; decode of a WAV at most 12 libraries. Usage:
# info_and_libraries_bench.sh [SOUNDTOOL]
source "$(dirname "$0")/process_measures.sh"
soundtool=${1:-$bench_root/build/bench/bin/soundtool}
sox -n -r 8000 -c 1 -b 16 "$work/hour.wav" synth 3600 sine 300
sox -n -r 8000 -c 1 -b 16 "$work/short.wav" synth 10 sine 300

oc=$(cpu_median "$soundtool" info "$work/hour.wav")
pc=$(cpu_median soxi "$work/hour.wav")
oi=$(instructions "$soundtool" info "$work/hour.wav")
pi=$(instructions soxi "$work/hour.wav")
printf 'info of a one-hour WAV   CPU %6.3f s / %6.3f s = %s   instructions %s / %s = %s   (goal <= 1.0)\n' \
  "$oc" "$pc" "$(ratio "$oc" "$pc")" "$oi" "$pi" "$(ratio "$oi" "$pi")"

# The command-line tool links no graphics or window-system library.
if ldd "$soundtool" | grep -Ei 'cairo|pango|libX|xcb|fontconfig|freetype|libpng|libjpeg'; then
  echo "FAIL: soundtool links a graphics library"
  exit 1
fi
echo "soundtool links no graphics library ($(ldd "$soundtool" | grep -c .) libraries in all)"

# Libraries a command loads, one name a line.
loaded() { LD_DEBUG=libs "$@" 2>&1 >/dev/null | sed -n 's/.*calling init: \(.*\)$/\1/p' | sort -u; }
ours=$(loaded "$soundtool" decode "$work/short.wav" "$work/out.wav" --format pcm16)
peer=$(loaded sox "$work/short.wav" "$work/peer.wav")
printf 'decode of a WAV          libraries %d, sox %d   (goal <= 12)\n' \
  "$(grep -c . <<<"$ours")" "$(grep -c . <<<"$peer")"
info=$(loaded "$soundtool" info "$work/short.wav")
if grep -q libav <<<"$ours$info"; then
  echo "FAIL: FFmpeg was loaded for a WAV:"
  grep libav <<<"$ours$info"
  exit 1
fi
echo "no FFmpeg library was loaded for a WAV's info or decode"
sox "$work/short.wav" "$work/short.aiff"
sox "$work/short.wav" "$work/short.flac"
sox "$work/short.wav" -e ima-adpcm "$work/ima.wav"
lame --quiet "$work/short.wav" "$work/short.mp3"
for f in short.aiff short.flac ima.wav short.mp3; do
  if loaded "$soundtool" info "$work/$f" | grep libav; then
    echo "FAIL: FFmpeg was loaded for the info of $f"
    exit 1
  fi
done
echo "no FFmpeg library was loaded for the info of an AIFF, FLAC, MP3 or IMA ADPCM WAV file"
