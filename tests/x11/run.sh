#!/usr/bin/env bash
# Runs a command against an X server of its own: a fresh Xvfb (1920 x 1080, depth 24, no window
# manager) started by xvfb-run, so that the X11 tests never touch the display of a user's session
# and never see each other's keyboard layout, clipboard or grabs.
#
#   tests/x11/run.sh <command> [args...]   the command under its own server (what ctest does for
#                                          every X11 test)
#   tests/x11/run.sh [build-dir]           every X11 test of a build (default build/test)
#   tests/x11/run.sh --time-limit=S <command> [args...]
#                                          the command ended after S seconds (what ctest asks,
#                                          below its own time-out)
#
# The command learns through TARVEL_X11_TESTS=1 that the server is its own.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"

# A command that overruns its limit is ended by `timeout` inside xvfb-run, which then stops its
# server and removes its files as after any end; ctest's own time-out kills the runner outright and
# leaves the server's lock file and socket behind.
limit=()
if [[ "${1:-}" == --time-limit=* ]]; then
  limit=(timeout --kill-after=5 "${1#--time-limit=}")
  shift
fi

# The caches of third-party libraries that LeakSanitizer would report (as ./test.sh sets it).
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$here/../lsan.supp}"

if [ $# -eq 0 ] || [ -d "$1" ]; then
  build="${1:-$here/../../build/test}"
  cd "$build"
  exec ctest --output-on-failure -L x11 -j"$(nproc)"
fi

# Listing the tests needs no server.
for arg in "$@"; do
  if [ "$arg" = "--gtest_list_tests" ]; then
    exec "$@"
  fi
done

# libxkbcommon-x11 copies atom names with strndup() from replies that are not NUL-terminated,
# which is correct; AddressSanitizer's strict string checks read on to a NUL and report it. Only
# that interceptor's check is left out.
if [ -n "${ASAN_OPTIONS:-}" ]; then
  export ASAN_OPTIONS="$ASAN_OPTIONS:intercept_strndup=0"
fi

# Pages and folders that a program under test opens go to a stand-in, never to the desktop.
export PATH="$here/stand-ins:$PATH"

# No test draws through OpenGL: a server without GLX starts in about half the time, a large share
# of a short test's.
exec xvfb-run --auto-servernum --server-args="-screen 0 1920x1080x24 -nolisten tcp -extension GLX" \
  env TARVEL_X11_TESTS=1 "${limit[@]}" "$@"
