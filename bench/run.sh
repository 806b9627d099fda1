#!/usr/bin/env bash
# Builds the benchmarks (optimised, into build/bench) and runs each of them.
# Benchmarks compare our code with a peer on the same input in the same run; they are not part of CI.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/deps.sh" bench
bash "$root/scripts/build.sh" bench
for b in "$root"/build/bench/bin/*_bench; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" "$@"
done
for s in "$root"/bench/*_bench.sh; do
  [ -f "$s" ] || continue
  echo "== $(basename "$s")"
  bash "$s"
done
