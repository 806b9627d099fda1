#!/usr/bin/env bash
# Configures and builds one configuration into build/<config>:
#   release  optimised program and tools; warnings are errors; each folder's files compile 16 at a
#            time as one unit, batched in the opposite order to the test build's (cmake/Tarvel.cmake)
#   test     AddressSanitizer + UndefinedBehaviorSanitizer, -O1 -g, with the unit tests; warnings
#            are errors; each folder's files compile 16 at a time as one unit; linked by lld
#   bench    optimised, with the benchmarks (its own folder, so that benchmarks never change
#            build/release)
#   tsan     ThreadSanitizer, -O1 -g, with the unit tests (not part of CI); run its tests with
#            TSAN_OPTIONS=suppressions=$PWD/../../tests/tsan.supp
# Extra arguments go to the cmake configure step.
set -euo pipefail
config=${1:-}
shift || true
case "$config" in
  release) type=Release; sanitize=OFF; extra="-DTARVEL_TESTS=OFF -DTARVEL_FUZZ=OFF -DTARVEL_WERROR=ON -DTARVEL_UNITY_BATCH=16 -DTARVEL_UNITY_REVERSED=ON" ;;
  test) type=Debug; sanitize=ON; extra="-DTARVEL_WERROR=ON -DTARVEL_UNITY_BATCH=16 -DTARVEL_LLD=ON" ;;
  bench) type=Release; sanitize=OFF; extra="-DTARVEL_TESTS=OFF -DTARVEL_FUZZ=OFF -DTARVEL_BENCH=ON" ;;
  tsan) type=Debug; sanitize=OFF; extra="-DTARVEL_TSAN=ON -DTARVEL_WERROR=ON -DTARVEL_UNITY_BATCH=16 -DTARVEL_LLD=ON" ;;
  *) echo "usage: scripts/build.sh release|test|bench|tsan [cmake args]" >&2; exit 2 ;;
esac
root=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$root" -B "$root/build/$config" -G Ninja -DCMAKE_BUILD_TYPE=$type \
  -DTARVEL_SANITIZE=$sanitize $extra "$@" >/dev/null
cmake --build "$root/build/$config"
