#!/usr/bin/env bash
# What playing costs the running program: tarvel is started under Xvfb on a fresh HOME with one
# dictation (a 10-minute 44.1-kHz stereo WAV, or a 720p H.264 video with sound), plays it on the
# virtual audio device (F9), and its CPU time (utime + stime from /proc/PID/stat) is read over a
# span of playing: the WAV at 100% and at 150% speed, the video at 100%. The program is pinned to
# core BENCH_CPU (default 1). Each line also gives what the virtual device wrote to its capture
# file a second and at what rate: 32-bit stereo frames at the rate the player opened the device
# with, 352.8 kB/s at 44.1 kHz; at other speeds than 100% the player stretches the sound at
# 22.05 kHz, so 176.4 kB/s is right there. With PLAYBACK_CAPTURE=0 the device writes no capture
# file (writing it is the benchmark's own cost, not the program's) and the line gives how far the
# position in the main window's title moved instead.
# The case "before" plays the video in the program PLAYBACK_BEFORE names (another build, to
# compare a change with the program before it in the same rounds). The case "mpv" plays the same
# video in `mpv --vo=x11 --ao=null --hwdec=no` (decoding in software, as the program does) in a
# window of PLAYBACK_PANE_SIZE (469x263 by default: the picture in the video pane of a main
# window opened on a 1600x1000 screen), pinned to the same core, with mpv's count of frames it
# dropped in the span.
# Usage: playback_cpu_bench.sh [TARVEL]   PLAYBACK_SPAN_SECONDS sets the span (60 by default),
# PLAYBACK_SCREEN the virtual screen (1920x1080 by default), PLAYBACK_CASES picks cases (default
# "wav100 wav150 video100"), PLAYBACK_ROUNDS runs them all that many times in turn (1 by
# default) and then prints each case's median.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
tarvel=${1:-$root/build/bench/bin/tarvel}
span=${PLAYBACK_SPAN_SECONDS:-60}
cases=${PLAYBACK_CASES:-wav100 wav150 video100}
rounds=${PLAYBACK_ROUNDS:-1}
pane=${PLAYBACK_PANE_SIZE:-469x263}
screen=${PLAYBACK_SCREEN:-1920x1080}
capture_sound=${PLAYBACK_CAPTURE:-1}
before_program=${PLAYBACK_BEFORE:-}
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
Xvfb -displayfd "$displayfd" -screen 0 "${screen}x24" -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
read -r -t 30 -u "$displayfd" number || { echo "no X server"; exit 1; }
export DISPLAY=:$number

sounds=$work/sounds
mkdir -p "$sounds"
# Sound that rises and falls, so that the level meter moves as it does with speech.
sox -n -r 44100 -c 2 -b 16 "$sounds/talk.wav" synth 600 pinknoise tremolo 3 60 vol 0.5
if [[ $cases == *video* || $cases == *mpv* || $cases == *before* ]]; then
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

# The position the main window's title shows ("0:00:03.8 Tarvel Transcription" while a dictation
# is open) in seconds; fails while it shows none.
title_seconds() {
  local window
  window=$(xdotool search --onlyvisible --name 'Tarvel Transcription$' 2>/dev/null | head -n 1)
  [ -n "$window" ] || return 1
  xdotool getwindowname "$window" 2>/dev/null |
    awk '{ if (split($1, p, ":") != 3) exit 1; printf "%.1f\n", p[1] * 3600 + p[2] * 60 + p[3] }'
}

# Whether the program plays: its virtual device writes to the capture file $1, or, without one, the
# title's position moves on.
plays() {
  if [ "$capture_sound" = 1 ]; then
    capture_grows "$1"
    return
  fi
  local before after
  before=$(title_seconds) || return 1
  sleep 0.5
  after=$(title_seconds) || return 1
  awk -v a="$before" -v b="$after" 'BEGIN { exit !(b > a) }'
}

# One case: its name, label, file, speed in percent, and the program (default $tarvel).
measure() {
  local id=$1 label=$2 file=$3 speed=$4 program=${5:-$tarvel}
  local home=$work/home-$id-$round capture=$work/capture-$id-$round.wav
  mkdir -p "$home"
  bash "$root/scripts/skip_setup_wizard.sh" "$home/.config"
  if [ "$speed" != 100 ]; then
    printf 'MainWindow/PlayBackSpeed=%s\n' "$speed" >>"$(ls "$home"/.config/Tarvel/*.prefs)"
  fi
  local sound=(TARVEL_VIRTUAL_AUDIO_WAV="$capture")
  [ "$capture_sound" = 1 ] || sound=()
  env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    XDG_CACHE_HOME="$home/.cache" TARVEL_AUDIO_BACKEND=virtual "${sound[@]}" \
    taskset -c "$cpu" "$program" "$file" >"$work/out-$id-$round.txt" 2>&1 &
  pid=$!
  if ! await "dictation record" 120 records_written "$home"; then
    kill -KILL "$pid" 2>/dev/null || true
    pid=""
    return
  fi
  sleep 3  # past the start's own work
  # A key pressed before the window took the focus goes nowhere: pressed again while nothing plays.
  local tries=0
  until xdotool key F9 && await "playing after F9" 15 plays "$capture" 2>/dev/null; do
    kill -0 "$pid" 2>/dev/null && [ $((++tries)) -lt 4 ] && continue
    echo "$label: not playing after F9 pressed $tries times" >&2
    kill -KILL "$pid" 2>/dev/null || true
    pid=""
    return
  done
  sleep 2  # past the start of playing
  local b0 b1 p0 p1
  b0=$(size_of "$capture")
  p0=$(title_seconds || echo 0)
  measure_span
  b1=$(size_of "$capture")
  p1=$(title_seconds || echo 0)
  local playing=yes heard
  plays "$capture" || playing="NO (it stopped within the span)"
  if [ "$capture_sound" = 1 ]; then
    # The device plays at the rate the player opened it with (22.05 kHz at other speeds than
    # 100%).
    heard=$(awk -v b=$((b1 - b0)) -v s="$seconds" -v r="$(od -An -tu4 -j24 -N4 "$capture")" \
      'BEGIN { printf "capture %6.1f kB/s at %d Hz", b / s / 1000, r }')
  else
    heard=$(awk -v a="$p0" -v b="$p1" 'BEGIN { printf "position %.1f to %.1f s", a, b }')
  fi
  stop_program
  printf '%-20s %6.2f%% of a core over %.1f s   %s   still playing: %s\n' "$label" "$share" \
    "$seconds" "$heard" "$playing"
  results+=("$round $id $share")
}

# The same video in mpv, in a window of the pane's size, on the same core.
measure_mpv() {
  local id=$1 label=$2 file=$3
  local socket=$work/mpv-$id-$round.socket
  taskset -c "$cpu" mpv --vo=x11 --ao=null --hwdec=no --geometry="$pane" \
    --input-ipc-server="$socket" "$file" >"$work/out-$id-$round.txt" 2>&1 &
  pid=$!
  if ! await "mpv's window" 60 xdotool search --onlyvisible --pid "$pid" >/dev/null; then
    kill -KILL "$pid" 2>/dev/null || true
    pid=""
    return
  fi
  sleep 5  # past the start of playing, as the program's measure is
  local dropped0 dropped1
  dropped0=$(mpv_property "$socket" frame-drop-count)
  measure_span
  dropped1=$(mpv_property "$socket" frame-drop-count)
  local playing=yes
  kill -0 "$pid" 2>/dev/null || playing="NO (it ended within the span)"
  stop_program
  printf '%-20s %6.2f%% of a core over %.1f s   window %s   frames dropped: %s   still playing: %s\n' \
    "$label" "$share" "$seconds" "$pane" "$(awk -v a="$dropped0" -v b="$dropped1" \
    'BEGIN { print (a == "-" || b == "-") ? "-" : b - a }')" "$playing"
  results+=("$round $id $share")
}

# A property of the mpv that listens on socket $1, "-" when it cannot be read (no python3).
mpv_property() {
  python3 - "$1" "$2" <<'PY' 2>/dev/null || echo "-"
import json, socket, sys
s = socket.socket(socket.AF_UNIX)
s.connect(sys.argv[1])
s.sendall(json.dumps({"command": ["get_property", sys.argv[2]], "request_id": 1}).encode() + b"\n")
data = b""
while True:
    data += s.recv(4096)
    for line in data.split(b"\n")[:-1]:
        answer = json.loads(line)
        if answer.get("request_id") == 1:
            print(answer["data"])
            sys.exit(0)
PY
}

# Reads the CPU share of a core that $pid took over the span into share, and the span's real
# length into seconds (a loaded machine sleeps longer than asked).
measure_span() {
  local t0 w0 t1 w1
  t0=$(cpu_ticks "$pid")
  w0=$(date +%s.%N)
  sleep "$span"
  t1=$(cpu_ticks "$pid")
  w1=$(date +%s.%N)
  seconds=$(awk -v w0="$w0" -v w1="$w1" 'BEGIN { printf "%.1f", w1 - w0 }')
  share=$(awk -v t=$((t1 - t0)) -v hz="$hz" -v w0="$w0" -v w1="$w1" \
    'BEGIN { printf "%.2f", 100 * t / hz / (w1 - w0) }')
}

stop_program() {
  kill -TERM "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  pid=""
}

results=()
for ((round = 1; round <= rounds; round++)); do
  [ "$rounds" -gt 1 ] && echo "round $round of $rounds"
  for c in $cases; do
    case $c in
      wav100) measure "$c" "WAV at 100%" "$sounds/talk.wav" 100 ;;
      wav150) measure "$c" "WAV at 150%" "$sounds/talk.wav" 150 ;;
      video100) measure "$c" "720p video at 100%" "$sounds/film.mp4" 100 ;;
      before) measure "$c" "720p video, before" "$sounds/film.mp4" 100 "$before_program" ;;
      mpv) measure_mpv "$c" "720p video in mpv" "$sounds/film.mp4" ;;
      *) echo "unknown case $c" >&2 ;;
    esac
  done
done
if [ "$rounds" -gt 1 ]; then
  for c in $cases; do
    printf '%s\n' "${results[@]}" | awk -v c="$c" '$2 == c { print $3 }' | sort -g |
      awk -v c="$c" '{ v[NR] = $1 } END { if (NR) printf "%-10s median %6.2f%% of a core over %d rounds\n",
        c, NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2, NR }'
  done
fi
# Against mpv round by round: each case's share over mpv's of the same round, and their median.
if [[ " $cases " == *" mpv "* ]]; then
  for c in $cases; do
    [ "$c" = mpv ] && continue
    printf '%s\n' "${results[@]}" | awk -v c="$c" '
      $2 == "mpv" { mpv[$1] = $3 } $2 == c { ours[$1] = $3 }
      END { for (r in ours) if (r in mpv && mpv[r] > 0) printf "%d %.3f\n", r, ours[r] / mpv[r] }' |
      sort -n | awk -v c="$c" '{ line = line sprintf(" %.3f", $2); v[NR] = $2 }
        END { if (!NR) exit
              n = asorted(v, NR)
              printf "%-10s / mpv by round:%s   median %.3f\n", c, line,
                NR % 2 ? s[(NR + 1) / 2] : (s[NR / 2] + s[NR / 2 + 1]) / 2 }
        function asorted(a, n,   i, j, t) { for (i = 1; i <= n; i++) s[i] = a[i]
          for (i = 2; i <= n; i++) for (j = i; j > 1 && s[j - 1] > s[j]; j--) { t = s[j]; s[j] = s[j - 1]; s[j - 1] = t }
          return n }'
  done
fi
