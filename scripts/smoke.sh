#!/usr/bin/env bash
# Starts the built program as a user would, each time on a fresh HOME with no sound card in sight
# (the program then plays on its virtual device), and fails on the first thing that does not work:
#   - `tarvel --version` and `tarvel --help` print and end with 0;
#   - `tarvel FILE.wav` without a display loads the file as a dictation (its record is on disk) and
#     ends with 0 on SIGTERM;
#   - under xvfb-run the main window maps, and SIGTERM ends the program with 0;
#   - the command-line sound tool beside it links no graphics or window-system library.
#   usage: scripts/smoke.sh [path to tarvel]   (default: build/release/bin/tarvel)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program=${1:-$root/build/release/bin/tarvel}
program=$(cd "$(dirname "$program")" && pwd)/$(basename "$program")
[ -x "$program" ] || { echo "smoke: no program at $program" >&2; exit 1; }
hang_guard=120  # seconds; only a hang reaches it

work=$(mktemp -d)
pid=
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "smoke: FAIL: $*" >&2
  exit 1
}

# A fresh HOME with the XDG folders inside it, and no display.
fresh_home() {
  home=$(mktemp -d "$work/home.XXXXXX")
  export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share
  export XDG_CACHE_HOME=$home/.cache XDG_RUNTIME_DIR=$home/run
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  unset DISPLAY DBUS_SESSION_BUS_ADDRESS
  # No one answers a set-up wizard here.
  bash "$root/scripts/skip_setup_wizard.sh" "$XDG_CONFIG_HOME"
}

# One second of 16 kHz mono 16-bit silence as a WAV file.
write_wav() {
  {
    printf 'RIFF\x24\x7d\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00\x80\x3e\x00\x00'
    printf '\x00\x7d\x00\x00\x02\x00\x10\x00data\x00\x7d\x00\x00'
    head -c 32000 /dev/zero
  } >"$1"
}

# Waits until the command succeeds, or fails after the hang guard.
wait_for() {
  local what=$1
  shift
  for _ in $(seq $((hang_guard * 5))); do
    "$@" && return 0
    kill -0 "$pid" 2>/dev/null || fail "the program ended before $what"
    sleep 0.2
  done
  fail "no $what within ${hang_guard} s"
}

# Sends SIGTERM and expects a clean exit with status 0.
stop_cleanly() {
  kill -TERM "$pid"
  local status=0
  wait "$pid" || status=$?
  pid=
  [ "$status" -eq 0 ] || fail "exit status $status after SIGTERM (expected 0)"
}

record_of() {
  grep -rqlF --include='*.dat' "$1" "$HOME" 2>/dev/null
}

fresh_home
version=$("$program" --version) || fail "--version ended with $?"
[[ $version == "tarvel "[0-9]* ]] || fail "--version printed '$version'"
"$program" --help | grep -q '^Usage: tarvel' || fail "--help printed no usage"
echo "smoke: --version and --help: $version"

soundtool=$(dirname "$program")/soundtool
graphics=$(ldd "$soundtool" | grep -Ei 'cairo|pango|libX|xcb|fontconfig|freetype|libpng|libjpeg' || true)
[ -z "$graphics" ] || fail "soundtool links graphics libraries: $(echo $graphics)"
echo "smoke: soundtool links no graphics library"

fresh_home
wav="$work/smoke letter.wav"
write_wav "$wav"
"$program" "$wav" >"$work/headless.log" 2>&1 &
pid=$!
wait_for "dictation record of the loaded file" record_of "$wav"
stop_cleanly
echo "smoke: headless load of a WAV and SIGTERM: ok"

if ! command -v xvfb-run >/dev/null || ! command -v xdotool >/dev/null; then
  fail "xvfb-run and xdotool are needed for the window check (bash scripts/deps.sh test)"
fi
fresh_home
# xvfb-run starts a server and runs the inner shell, which starts the program, notes its pid, says
# when the window maps and ends with the program's status (xvfb-run passes it on).
xvfb-run -a -s "-screen 0 1600x1000x24" bash -c '
  "$1" &
  echo $! >"$3"
  for _ in $(seq $(($2 * 5))); do
    xdotool search --onlyvisible --name Tarvel >/dev/null 2>&1 && { echo mapped; break; }
    kill -0 $! 2>/dev/null || break
    sleep 0.2
  done
  wait $(cat "$3")' smoke "$program" "$hang_guard" "$work/x11.pid" >"$work/x11.log" 2>&1 &
pid=$!
wait_for "main window on the X server" grep -q '^mapped$' "$work/x11.log"
kill -TERM "$(cat "$work/x11.pid")"
status=0
wait "$pid" || status=$?
pid=
[ "$status" -eq 0 ] || fail "exit status $status after SIGTERM under Xvfb (expected 0)"
echo "smoke: the main window maps under Xvfb and SIGTERM ends the program: ok"
