#!/usr/bin/env bash
# Real fuzzing: builds every target with clang's libFuzzer under AddressSanitizer and UBSan and runs
# each for SECONDS (default 60) on a copy of its seed corpus. Crashes are left in build/fuzz/crashes.
set -euo pipefail
seconds=${1:-60}
root=$(cd "$(dirname "$0")/../.." && pwd)
bash "$root/scripts/deps.sh" fuzz
out=$root/build/fuzz
CC=clang CXX=clang++ cmake -S "$root" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DTARVEL_SANITIZE=ON -DTARVEL_LIBFUZZER=ON -DTARVEL_TESTS=OFF -DTARVEL_FUZZ=ON >/dev/null
cmake --build "$out"
mkdir -p "$out/crashes"
status=0
for bin in "$out"/bin/*_fuzz; do
  name=$(basename "$bin" _fuzz)
  work=$out/corpus/$name
  mkdir -p "$work"
  cp -n "$root/tests/fuzz/corpus/$name"/* "$work/" 2>/dev/null || true
  echo "== $name ($seconds s)"
  if ! "$bin" "$work" -max_total_time="$seconds" -artifact_prefix="$out/crashes/$name-" \
      -print_final_stats=1 2>"$out/$name.log"; then
    echo "   FOUND A CRASH: see $out/$name.log"
    status=1
  fi
  grep -E 'stat::number_of_executed_units' "$out/$name.log" || true
done
exit $status
