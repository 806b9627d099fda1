#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer, runs every test.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/deps.sh test
# CI keeps only line tables and function names as debug information (-g1): sanitizer reports still
# name file and line, and the build takes a fifth less time; a developer's build keeps -g for the
# debugger.
debug_info=-g
[ "${CI:-}" = true ] && debug_info=-g1
bash scripts/build.sh test -DTARVEL_DEBUG_INFO=$debug_info
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan.supp}
cd build/test
ctest --output-on-failure -j"$(nproc)"
