#!/usr/bin/env bash
# Usage: tests/fuzz/run.sh [SECONDS] [JOBS]
# Real fuzzing: builds every target with clang's libFuzzer under AddressSanitizer and UBSan and runs
# each for SECONDS (default 60) on a copy of its seed corpus, JOBS targets at a time (default 1).
# Crashes are left in build/fuzz/crashes. An input may take at most 10 s and 2 GB; leaks of the
# libraries' process-long caches are suppressed as in the tests (tests/lsan.supp). Each target's
# line tells its executions and the coverage it reached.
set -euo pipefail
seconds=${1:-60}
root=$(cd "$(dirname "$0")/../.." && pwd)
bash "$root/scripts/deps.sh" fuzz
out=$root/build/fuzz
CC=clang CXX=clang++ cmake -S "$root" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DTARVEL_SANITIZE=ON -DTARVEL_LIBFUZZER=ON -DTARVEL_TESTS=OFF -DTARVEL_FUZZ=ON -DTARVEL_UNITY_BATCH=16 >/dev/null
# Only the fuzz targets and what they link: the programs and tools are not fuzzed.
targets=$(ninja -C "$out" -t targets all | sed -n 's/^\([A-Za-z0-9_]*_fuzz\): .*/\1/p' | sort -u)
cmake --build "$out" --target $targets
mkdir -p "$out/crashes"
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tests/lsan.supp}
export out
# One target: its own corpus copy and log; a crash leaves a file in crashes/ and a FOUND line.
fuzz_one() {
  local bin=$1 seconds=$2 root=$3 name work
  name=$(basename "$bin" _fuzz)
  work=$out/corpus/$name
  mkdir -p "$work"
  cp -n "$root/tests/fuzz/corpus/$name"/* "$work/" 2>/dev/null || true
  if "$bin" "$work" -max_total_time="$seconds" -timeout=10 -malloc_limit_mb=2048 \
      -artifact_prefix="$out/crashes/$name-" -print_final_stats=1 2>"$out/$name.log"; then
    local runs cov
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$out/$name.log")
    cov=$(grep -oE 'cov: [0-9]+ ft: [0-9]+' "$out/$name.log" | tail -1)
    echo "== $name: ${runs:-?} executions, $cov"
  else
    echo "== $name: FOUND A CRASH: see $out/$name.log"
    return 1
  fi
}
export -f fuzz_one
jobs=${2:-1}
ls "$out"/bin/*_fuzz | xargs -P "$jobs" -I{} bash -c 'fuzz_one "$@"' _ {} "$seconds" "$root"
