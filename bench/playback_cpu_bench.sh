#!/usr/bin/env bash
# What playing costs the running program: tarvel is started under Xvfb on a fresh HOME with one
# dictation (a 10-minute 44.1-kHz stereo WAV, or a 720p H.264 video with sound), plays it on the
# virtual audio device (F9), and its CPU time (utime + stime from /proc/PID/stat) is read over a
# span of playing: the WAV at 100% and at 150% speed, the video at 100%. The program is pinned to
# core BENCH_CPU (default 1). Each line also gives what the virtual device wrote to its capture
# file a second and at what rate: 32-bit stereo frames at the rate the player opened the device
# with, 352.8 kB/s at 44.1 kHz; at other speeds than 100% the player stretches the sound at
# 22.05 kHz, so 176.4 kB/s is right there.
# Usage: playback_cpu_bench.sh [TARVEL]   PLAYBACK_SPAN_SECONDS sets the span (60 by default),
# PLAYBACK_CASES picks cases (default "wav100 wav150 video100").
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
tarvel=${1:-$root/build/bench/bin/tarvel}
span=${PLAYBACK_SPAN_SECONDS:-60}
cases=${PLAYBACK_CASES:-wav100 wav150 video100}
cpu=${BENCH_CPU:-1}
hz=$(getconf CLK_TCK)
work=$(mktemp -d)
xvfb=""
pid=""
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# An X server of our own on a display number it picks (benchmarks started together never clash).
exec {displayfd}<> <(:)
Xvfb -displayfd "$displayfd" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
read -r -t 30 -u "$displayfd" number || { echo "no X server"; exit 1; }
export DISPLAY=:$number

sounds=$work/sounds
mkdir -p "$sounds"
# Sound that rises and falls, so that the level meter moves as it does with speech.
sox -n -r 44100 -c 2 -b 16 "$sounds/talk.wav" synth 600 pinknoise tremolo 3 60 vol 0.5
if [[ $cases == *video* ]]; then
  ffmpeg -loglevel error -f lavfi -i "testsrc2=size=1280x720:rate=25" \
    -f lavfi -i "sine=frequency=300:sample_rate=44100" -t $((span + 30)) \
    -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac -shortest "$sounds/film.mp4"
fi

# Sum of the process's user and system clock ticks.
cpu_ticks() {
  awk '{ sub(/^.*\) /, ""); print $12 + $13 }' /proc/"$1"/stat
}

size_of() {
  stat -c %s "$1" 2>/dev/null || echo 0
}

# Waits up to `limit` seconds for a command to succeed; says what it awaited when it gives up.
await() {
  local what=$1 limit=$2 i
  shift 2
  for ((i = 0; i < limit * 5; i++)); do
    "$@" && return 0
    kill -0 "$pid" 2>/dev/null || { echo "the program ended before $what" >&2; return 1; }
    sleep 0.2
  done
  echo "no $what within $limit s" >&2
  return 1
}

records_written() {
  [ -n "$(find "$1/.local/share" -name '*.dat' 2>/dev/null | head -n 1)" ]
}

capture_grows() {
  local before
  before=$(size_of "$1")
  sleep 0.5
  [ "$(size_of "$1")" -gt "$before" ]
}

# One case: its name, label, file, speed in percent.
measure() {
  local id=$1 label=$2 file=$3 speed=$4
  local home=$work/home-$id capture=$work/capture-$id.wav
  mkdir -p "$home"
  bash "$root/scripts/skip_setup_wizard.sh" "$home/.config"
  if [ "$speed" != 100 ]; then
    printf 'MainWindow/PlayBackSpeed=%s\n' "$speed" >>"$(ls "$home"/.config/Tarvel/*.prefs)"
  fi
  HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share \
    XDG_CACHE_HOME=$home/.cache TARVEL_AUDIO_BACKEND=virtual TARVEL_VIRTUAL_AUDIO_WAV=$capture \
    taskset -c "$cpu" "$tarvel" "$file" >"$work/out-$id.txt" 2>&1 &
  pid=$!
  if ! await "dictation record" 120 records_written "$home"; then
    kill -KILL "$pid" 2>/dev/null || true
    pid=""
    return
  fi
  sleep 3  # past the start's own work
  # A key pressed before the window took the focus goes nowhere: pressed again while nothing plays.
  local tries=0
  until xdotool key F9 && await "sound on the virtual device after F9" 15 capture_grows "$capture" \
    2>/dev/null; do
    kill -0 "$pid" 2>/dev/null && [ $((++tries)) -lt 4 ] && continue
    echo "$label: no sound on the virtual device after F9 pressed $tries times" >&2
    kill -KILL "$pid" 2>/dev/null || true
    pid=""
    return
  done
  sleep 2  # past the start of playing
  local t0 b0 w0 t1 b1 w1
  t0=$(cpu_ticks "$pid")
  b0=$(size_of "$capture")
  w0=$(date +%s.%N)
  sleep "$span"
  t1=$(cpu_ticks "$pid")
  b1=$(size_of "$capture")
  w1=$(date +%s.%N)
  local playing=yes rate
  capture_grows "$capture" || playing="NO (it stopped within the span)"
  # The device plays at the rate the player opened it with (22.05 kHz at other speeds than 100%).
  rate=$(od -An -tu4 -j24 -N4 "$capture" | tr -d ' ')
  kill -TERM "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  pid=""
  # Over the span as it really passed (a loaded machine sleeps longer than asked).
  awk -v l="$label" -v t=$((t1 - t0)) -v hz="$hz" -v w0="$w0" -v w1="$w1" -v b=$((b1 - b0)) \
    -v p="$playing" -v r="$rate" 'BEGIN { s = w1 - w0
      printf "%-20s %6.2f%% of a core over %.1f s   capture %6.1f kB/s at %d Hz   still playing: %s\n",
             l, 100 * t / hz / s, s, b / s / 1000, r, p }'
}

for c in $cases; do
  case $c in
    wav100) measure "$c" "WAV at 100%" "$sounds/talk.wav" 100 ;;
    wav150) measure "$c" "WAV at 150%" "$sounds/talk.wav" 150 ;;
    video100) measure "$c" "720p video at 100%" "$sounds/film.mp4" 100 ;;
    *) echo "unknown case $c" >&2 ;;
  esac
done
