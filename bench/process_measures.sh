# Measures of whole processes shared by the *_bench.sh scripts (sourced, not run):
#   cpu_median CMD...   median over BENCH_RUNS runs (default 5) of the user + system CPU seconds
#                       of CMD, pinned to core BENCH_CPU (default 1) so that the machine's other
#                       work does not move it between cores
#   instructions CMD... instructions CMD executes, counted by valgrind's callgrind (all threads);
#                       "-" when valgrind is missing or BENCH_CALLGRIND=0
#   ratio A B           A / B with three decimals
# It also sets bench_root (the checkout) and work (a temporary folder removed at exit).
set -euo pipefail
bench_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bench_runs=${BENCH_RUNS:-5}
bench_cpu=${BENCH_CPU:-1}

cpu_once() {
  local f
  f=$(mktemp)
  /usr/bin/time -f "%U %S" -o "$f" taskset -c "$bench_cpu" "$@" >/dev/null 2>&1 || true
  awk 'END {printf "%.3f\n", $1 + $2}' "$f"
  rm -f "$f"
}

cpu_median() {
  local runs=() i
  for ((i = 0; i < bench_runs; i++)); do
    runs+=("$(cpu_once "$@")")
  done
  printf '%s\n' "${runs[@]}" | sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'
}

instructions() {
  if [ "${BENCH_CALLGRIND:-1}" = 0 ] || ! command -v valgrind >/dev/null; then
    echo "-"
    return
  fi
  local f
  f=$(mktemp)
  valgrind --tool=callgrind --callgrind-out-file="$f" "$@" >/dev/null 2>&1 || true
  awk '/^summary:/ {print $2}' "$f"
  rm -f "$f"
}

ratio() {
  awk -v a="$1" -v b="$2" 'BEGIN { if (a == "-" || b == "-" || b == 0) print "-"; else printf "%.3f\n", a / b }'
}
