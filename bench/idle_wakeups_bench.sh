#!/usr/bin/env bash
# How often an idle tarvel wakes and how much CPU it takes: the program is started on the virtual
# audio device with nothing playing (headless and under Xvfb, without and with a dictation loaded),
# left to settle, then its threads' context switches (voluntary + involuntary, from
# /proc/PID/task/*/status) and its CPU time (the threads' run time in nanoseconds from
# /proc/PID/task/*/schedstat: clock ticks are too coarse for 0.1%) are read over a quiet interval.
# Goal: under 0.5 wake-ups a second and under 0.05% CPU, with or without an hour's dictation
# loaded. Then the main thread alone with ten dictations (measure_main_thread; IDLE_MAIN_ONLY=1
# measures only that). Usage: idle_wakeups_bench.sh [TARVEL]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
tarvel=${1:-$root/build/bench/bin/tarvel}
settle=${IDLE_SETTLE_SECONDS:-5}
span=${IDLE_SPAN_SECONDS:-10}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sox -n -r 16000 -c 1 -b 16 "$work/dictation.wav" synth 3600 sine 300

# One line per live thread: its id, context switches (voluntary + involuntary) and CPU nanoseconds.
thread_counts() {
  local task tid
  for task in /proc/"$1"/task/*; do
    tid=${task##*/}
    # A thread that ends while it is read leaves half a line, which thread_deltas skips.
    awk -v tid="$tid" '/ctxt_switches/ {s += $2} END {printf "%s %d ", tid, s}' "$task/status" \
      2>/dev/null && awk '{print $1}' "$task/schedstat" 2>/dev/null || echo
  done
}
# What the threads did between two thread_counts snapshots: a thread started in between counts
# whole, one that ended in between drops out (its last moments are not known), and the line says
# so.
thread_deltas() {
  awk 'NR == FNR { s[$1] = $2; t[$1] = $3; next }
       NF == 3 { ds += $2 - s[$1]; dt += $3 - t[$1]; seen[$1] = 1 }
       END { for (id in s) if (!(id in seen)) ended++
             printf "%d %d %d\n", ds, dt, ended }' "$1" "$2"
}

# Runs the program (with the given leading command, e.g. xvfb-run) and prints one result line.
measure() {
  local label=$1
  shift
  local home="$work/home-$label"
  mkdir -p "$home"
  bash "$root/scripts/skip_setup_wizard.sh" "$home/.config"  # no one answers a set-up wizard
  HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share \
    XDG_CACHE_HOME=$home/.cache TARVEL_AUDIO_BACKEND=virtual "$@" &
  local launcher=$!
  # The program itself, or its child under xvfb-run (never another user's or build's tarvel),
  # which starts once the X server is up.
  local pid="" i=0
  while [ -z "$pid" ] && [ $((i++)) -lt 60 ]; do
    if [ "$(cat /proc/"$launcher"/comm 2>/dev/null)" = tarvel ]; then
      pid=$launcher
    else
      pid=$(pgrep -n -P "$launcher" -x tarvel || true)
      [ -n "$pid" ] || sleep 0.5
    fi
  done
  sleep "$settle"
  if [ -z "$pid" ] || [ ! -d /proc/"$pid" ]; then
    echo "$label: the program did not stay up"
    kill "$launcher" 2>/dev/null || true
    return
  fi
  thread_counts "$pid" >"$work/before"
  sleep "$span"
  thread_counts "$pid" >"$work/after"
  kill -TERM "$pid" 2>/dev/null || true
  wait "$launcher" 2>/dev/null || true
  local s t ended
  read -r s t ended < <(thread_deltas "$work/before" "$work/after")
  awk -v l="$label" -v s="$s" -v t="$t" -v ended="$ended" -v span="$span" 'BEGIN {
    printf "%-36s %8.2f wake-ups/s (goal < 0.5)   %6.3f%% CPU (goal < 0.05%%)%s\n", l, s / span,
      100 * t / 1e9 / span, ended ? "   (" ended " thread(s) ended in the span, not counted)" : "" }'
}

# The main thread alone over a long span under Xvfb with ten dictations listed: its voluntary
# context switches (each one a wake-up: a timer, a message from another thread, a redraw).
# Goal: 0.05 a second or fewer. IDLE_MAIN_SPAN_SECONDS sets the span (120 by default).
measure_main_thread() {
  local home="$work/home-main" span=${IDLE_MAIN_SPAN_SECONDS:-120} i
  mkdir -p "$home"
  bash "$root/scripts/skip_setup_wizard.sh" "$home/.config"
  local files=()
  for i in 0 1 2 3 4 5 6 7 8 9; do
    sox -n -r 8000 -c 1 -b 16 "$work/memo$i.wav" synth 5 sine $((300 + 40 * i))
    files+=("$work/memo$i.wav")
  done
  HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share \
    XDG_CACHE_HOME=$home/.cache TARVEL_AUDIO_BACKEND=virtual xvfb-run -a "$tarvel" "${files[@]}" &
  local launcher=$! pid=""
  i=0
  while [ -z "$pid" ] && [ $((i++)) -lt 60 ]; do
    pid=$(pgrep -n -P "$launcher" -x tarvel || true)
    [ -n "$pid" ] || sleep 0.5
  done
  # Settled: every dictation listed (their records written) and a few quiet seconds more.
  i=0
  while [ "$(find "$home/.local/share" -name '*.dat' 2>/dev/null | wc -l)" -lt 10 ] &&
    [ $((i++)) -lt 120 ]; do sleep 0.5; done
  # Past the start's own timers and the first intake passes.
  sleep "${IDLE_MAIN_SETTLE_SECONDS:-20}"
  if [ -z "$pid" ] || [ ! -d /proc/"$pid" ]; then
    echo "Xvfb, ten dictations, main thread: the program did not stay up"
    kill "$launcher" 2>/dev/null || true
    return
  fi
  local before after
  before=$(awk '/^voluntary_ctxt_switches/ {print $2}' /proc/"$pid"/task/"$pid"/status)
  sleep "$span"
  after=$(awk '/^voluntary_ctxt_switches/ {print $2}' /proc/"$pid"/task/"$pid"/status)
  kill -TERM "$pid" 2>/dev/null || true
  wait "$launcher" 2>/dev/null || true
  awk -v n=$((after - before)) -v span="$span" 'BEGIN {
    printf "%-36s %8.3f wake-ups/s (%d in %d s; goal <= 0.05)\n",
      "Xvfb, ten dictations, main thread", n / span, n, span }'
}

unset DISPLAY
if [ "${IDLE_MAIN_ONLY:-0}" = 1 ]; then
  measure_main_thread
  exit 0
fi
measure "headless, nothing loaded" "$tarvel"
measure "headless, an hour's dictation loaded" "$tarvel" "$work/dictation.wav"
measure "Xvfb, nothing loaded" xvfb-run -a "$tarvel"
measure "Xvfb, an hour's dictation loaded" xvfb-run -a "$tarvel" "$work/dictation.wav"
measure_main_thread
