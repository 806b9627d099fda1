#!/usr/bin/env bash
# How evenly the main window's video pane shows a playing clip: the program is started under an
# Xvfb of its own on the virtual sound device with a 1280x720 H.264 clip (25 frames a second, a key
# frame every 50), the clip is played for PACING_SECONDS (30 by default) at 100 % and at 150 %, and
# the pane's own counts (TARVEL_TRACE_VIDEO_PAINTS) are read: frames handed to the pane, painted,
# replaced before they were painted (never shown), and how long each painted frame stood until the
# next was taken, in 10-ms steps. The counts are those of the play alone, from F9 (play) to F4
# (stop); the pictures the pane was handed while the clip was loaded (a cleared pane, the first
# frame) are printed apart. At 25 frames a second every frame stands 40 ms; the spread shows
# how many stood noticeably shorter or longer. The machine's load is printed with each run: figures
# taken on a loaded machine say little about the pacing itself.
# Usage: video_pacing_bench.sh [TARVEL]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
tarvel=${1:-$root/build/bench/bin/tarvel}
seconds=${PACING_SECONDS:-30}
work=$(mktemp -d)
xvfb=
program=
cleanup() {
  [ -n "$program" ] && kill "$program" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
for tool in Xvfb xdotool ffmpeg; do
  command -v "$tool" >/dev/null || {
    echo "video_pacing_bench: needs $tool"
    exit 1
  }
done

clip="$work/clip.mp4"
ffmpeg -loglevel error -f lavfi -i "testsrc2=size=1280x720:rate=25:duration=$((seconds + 20))" \
  -f lavfi -i "sine=frequency=1000:duration=$((seconds + 20))" -c:v libx264 -g 50 -pix_fmt yuv420p \
  -c:a aac -shortest "$clip"

display=:$((50 + RANDOM % 200))
Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do
  DISPLAY=$display xdotool getmouselocation >/dev/null 2>&1 && break
  sleep 0.1
done

# Waits up to $1 seconds for the command after it to succeed.
wait_for() {
  local limit=$1
  shift
  for _ in $(seq $((limit * 10))); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}

# Whether the trace $1 has more than $2 lines of counts.
counted_after() {
  [ "$(grep -c 'video display:' "$1")" -gt "$2" ]
}

# Plays the clip at $1 percent for $seconds seconds and prints one result line.
measure() {
  local speed=$1
  local home="$work/home-$speed"
  mkdir -p "$home"
  bash "$root/scripts/skip_setup_wizard.sh" "$home/.config"
  printf 'MainWindow/PlayBackSpeed=%s\n' "$speed" >>"$home"/.config/Tarvel/*.prefs
  HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share \
    XDG_CACHE_HOME=$home/.cache DISPLAY=$display TARVEL_AUDIO_BACKEND=virtual \
    TARVEL_VIRTUAL_AUDIO_WAV="$work/heard-$speed.wav" TARVEL_TRACE_VIDEO_PAINTS=1 \
    "$tarvel" "$clip" 2>"$work/trace-$speed" >/dev/null &
  program=$!
  if ! wait_for 120 env DISPLAY="$display" xdotool search --onlyvisible --name \
    'Tarvel Transcription$' ||
    ! wait_for 120 grep -rqs 'loadcomplete=true' "$home"; then
    echo "$speed %: the program did not start on the clip"
    return
  fi
  sleep 2
  # The list has the keyboard: the first row is selected, then F9 (the play hot key) plays it.
  local window
  window=$(DISPLAY=$display xdotool search --onlyvisible --name 'Tarvel Transcription$' | head -1)
  DISPLAY=$display xdotool windowfocus --sync "$window" key Home
  sleep 1
  local load
  load=$(cut -d' ' -f1 /proc/loadavg)
  # Each run of the display player's thread ends with a line of the counts so far: the last line
  # before playing is subtracted from the one the stop writes.
  local loaded runs
  loaded=$(grep 'video display:' "$work/trace-$speed" | tail -1 || true)
  runs=$(grep -c 'video display:' "$work/trace-$speed" || true)
  DISPLAY=$display xdotool key F9
  sleep "$seconds"
  # F4 stops (F9 while playing would play again from a little before).
  DISPLAY=$display xdotool key F4
  if ! wait_for 30 counted_after "$work/trace-$speed" "$runs"; then
    echo "$speed %: no frame counts after the stop (did the clip play?)"
    return
  fi
  # A picture the stop shows after the thread ended is counted too.
  sleep 1
  kill -TERM "$program" 2>/dev/null || true
  wait "$program" 2>/dev/null || true
  program=
  local line
  line=$(grep 'video display:' "$work/trace-$speed" | tail -1)
  if [ -n "$loaded" ]; then
    echo "$loaded" | awk -v speed="$speed" '{
      printf "%3d %%: while the clip was loaded: %d handed %d painted %d replaced\n", speed, $3, $7, $9
    }'
  fi
  printf '%s\n%s\n' "${loaded:-video display: 0 frames handed over, 0 painted, 0 replaced; held (steps of 10 ms):}" "$line" |
    awk -v speed="$speed" -v load="$load" '
  NR == 1 {
    handed0 = $3; painted0 = $7; replaced0 = $9
    sub(/.*:/, ""); split($0, h0, " ")
    next
  }
  {
    handed = $3 - handed0; painted = $7 - painted0; replaced = $9 - replaced0
    sub(/.*:/, ""); n = split($0, h, " ")
    for (i = 1; i <= n; i++) h[i] -= h0[i]
    $0 = ""
    for (i = 1; i <= n; i++) $0 = $0 " " h[i]
    # A frame stands 4000 / speed ms at 25 frames a second; the last step counts the stops.
    frame = 4000 / speed; total = 0; long = 0; short = 0
    for (i = 1; i < n; i++) {
      total += h[i]
      if ((i - 1) * 10 >= 1.5 * frame) long += h[i]
      if (i * 10 <= 0.5 * frame) short += h[i]
    }
    seen = 0; median = 0
    for (i = 1; i < n; i++) if ((seen += h[i]) * 2 >= total) { median = (i - 1) * 10; break }
    printf "%3d %%: %5d handed %5d painted %4d replaced (%.2f%% never shown); a frame stands " \
      "%.1f ms: median hold %d-%d ms, %.2f%% held over 1.5 frames, %.2f%% under half a frame, " \
      "%d stops (load %s)\n", speed, handed, painted, replaced, handed ? 100 * replaced / handed : 0,
      frame, median, median + 9, total ? 100 * long / total : 0, total ? 100 * short / total : 0,
      h[n], load
    printf "       holds in 10-ms steps from 0 (the last: 200 ms and more):%s\n", $0
  }'
}

measure 100
measure 150
