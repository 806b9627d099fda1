#!/usr/bin/env bash
# Opening an hour of dictation: `tarvel FILE.mp3` (one hour of 44.1 kHz stereo at 128 kbit/s),
# headless on a fresh HOME and pinned to core BENCH_CPU, until its record says loadcomplete=true;
# the CPU seconds the program used by then (user + system, all threads), with Settings
# "autospecialproc" 3 (no processing unless an effect is on) and 1 (volume boost: the WAV is
# backed up to .orig and processed), against mpg123 decoding the same file to a WAV. Medians of
# BENCH_LOAD_RUNS runs (default 3). Goals: mode 3 <= 1.0x mpg123, mode 1 <= 1.5x.
# Usage: load_hour_bench.sh [TARVEL]
source "$(dirname "$0")/process_measures.sh"
tarvel=${1:-$bench_root/build/bench/bin/tarvel}
runs=${BENCH_LOAD_RUNS:-3}
ticks=$(getconf CLK_TCK)
sox -n -r 44100 -c 2 -b 16 -t wav - synth 3600 pinknoise sine 440 vol 0.3 |
  lame --quiet -b 128 - "$work/hour.mp3"

median() { sort -g | awk '{v[NR] = $1} END {print (NR ? v[int((NR + 1) / 2)] : "-")}'; }

# CPU seconds of one load with the given mode, or "-" when it did not complete in 10 minutes.
one_load() {
  local mode=$1 home="$work/home-$1-$2"
  mkdir -p "$home/run" && chmod 700 "$home/run"
  bash "$bench_root/scripts/skip_setup_wizard.sh" "$home/.config"
  printf 'Settings/autospecialproc=%s\n' "$mode" >>"$home"/.config/Tarvel/*.prefs
  env -u DISPLAY HOME="$home" XDG_CONFIG_HOME="$home/.config" \
    XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache" \
    XDG_RUNTIME_DIR="$home/run" TARVEL_AUDIO_BACKEND=virtual \
    taskset -c "$bench_cpu" "$tarvel" "$work/hour.mp3" >/dev/null 2>&1 &
  local pid=$! cpu=- i
  for ((i = 0; i < 6000; i++)); do
    if grep -rqs --include='*.dat' 'loadcomplete=true' "$home/.local/share"; then
      cpu=$(awk -v t="$ticks" '{printf "%.3f\n", ($14 + $15) / t}' /proc/"$pid"/stat)
      break
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -TERM "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  rm -rf "$home"
  echo "$cpu"
}

peer=$(BENCH_RUNS=$runs cpu_median mpg123 -q -w "$work/peer.wav" "$work/hour.mp3")
rm -f "$work/peer.wav"
for mode in 3 1; do
  goal=$([ "$mode" = 3 ] && echo 1.0 || echo 1.5)
  loads=()
  for ((r = 0; r < runs; r++)); do
    loads+=("$(one_load "$mode" "$r")")
  done
  ours=$(printf '%s\n' "${loads[@]}" | median)
  printf 'load of a 1-h MP3, autospecialproc %s (load %s)   CPU %s s / mpg123 %s s = %s   (goal <= %s)\n' \
    "$mode" "$(cut -d' ' -f1 /proc/loadavg)" "$ours" "$peer" "$(ratio "$ours" "$peer")" "$goal"
done
