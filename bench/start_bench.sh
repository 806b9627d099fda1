#!/usr/bin/env bash
# The program's start: the release tarvel is started under Xvfb on a fresh HOME (the set-up wizard
# answered beforehand, the virtual audio device), pinned to core BENCH_CPU, while a watcher on
# another core looks for its first mapped window. Prints the median over BENCH_RUNS starts of the
# CPU seconds (user + system, all threads) the program had used when its window was seen mapped,
# its resident memory 5 s later, and the shared libraries it has mapped then.
# Goals: CPU to the mapped window <= 0.15 s, RSS 5 s later <= 45 MiB. Usage: start_bench.sh [TARVEL]
source "$(dirname "$0")/process_measures.sh"
tarvel=${1:-$bench_root/build/bench/bin/tarvel}
watch_cpu=${BENCH_WATCH_CPU:-$(((bench_cpu + 1) % $(nproc)))}
settle=${START_SETTLE_SECONDS:-5}
ticks=$(getconf CLK_TCK)

display=":$((200 + RANDOM % 500))"
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do
  DISPLAY=$display xdpyinfo >/dev/null 2>&1 && break
  sleep 0.1
done

# CPU seconds of a live process from /proc/PID/stat (utime + stime, all threads).
cpu_seconds() { awk -v t="$ticks" '{printf "%.3f\n", ($14 + $15) / t}' /proc/"$1"/stat; }

one_start() {
  local home="$work/home$1"
  mkdir -p "$home/run" && chmod 700 "$home/run"
  bash "$bench_root/scripts/skip_setup_wizard.sh" "$home/.config"
  HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share \
    XDG_CACHE_HOME=$home/.cache XDG_RUNTIME_DIR=$home/run TARVEL_AUDIO_BACKEND=virtual \
    DISPLAY=$display taskset -c "$bench_cpu" "$tarvel" >/dev/null 2>&1 &
  local pid=$! cpu="" i
  for ((i = 0; i < 6000; i++)); do
    if DISPLAY=$display taskset -c "$watch_cpu" xdotool search --onlyvisible --pid "$pid" \
      >/dev/null 2>&1; then
      cpu=$(cpu_seconds "$pid")
      break
    fi
    kill -0 "$pid" 2>/dev/null || break
  done
  sleep "$settle"
  local rss libs
  rss=$(awk '/^VmRSS/ {printf "%.1f\n", $2 / 1024}' /proc/"$pid"/status 2>/dev/null || echo -)
  libs=$(awk '$6 ~ /\.so/ {print $6}' /proc/"$pid"/maps 2>/dev/null | sort -u | grep -c . || true)
  kill -TERM "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  echo "${cpu:--} $rss $libs"
}

median() { sort -g | awk '{v[NR] = $1} END {print (NR ? v[int((NR + 1) / 2)] : "-")}'; }

runs=()
for ((r = 0; r < bench_runs; r++)); do
  runs+=("$(one_start "$r")")
done
cpu=$(printf '%s\n' "${runs[@]}" | awk '{print $1}' | median)
rss=$(printf '%s\n' "${runs[@]}" | awk '{print $2}' | median)
libs=$(printf '%s\n' "${runs[@]}" | awk '{print $3}' | median)
printf 'start under Xvfb (load %s)   CPU to the mapped window %s s (goal <= 0.15)   RSS 5 s later %s MiB (goal <= 45)   shared libraries %s\n' \
  "$(cut -d' ' -f1 /proc/loadavg)" "$cpu" "$rss" "$libs"
