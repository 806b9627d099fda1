#!/usr/bin/env bash
# Refreshes docs/screenshots from the release program under Xvfb, on a fresh HOME with no sound card
# (the program then plays on its virtual device) and no window manager, driven by xdotool as a
# typist would drive it: the main window playing a dictation, its transport row playing and
# stopped, a video dictation, the settings over the main window, and the dispatch dialog.
#   usage: scripts/screenshots.sh [path to tarvel] [output folder]
#          (defaults: build/release/bin/tarvel, docs/screenshots)
# Needs Xvfb, xdotool, ImageMagick's import, espeak-ng and ffmpeg (bash scripts/deps.sh test).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program=${1:-$root/build/release/bin/tarvel}
out=${2:-$root/docs/screenshots}
program=$(cd "$(dirname "$program")" && pwd)/$(basename "$program")
[ -x "$program" ] || { echo "screenshots: no program at $program" >&2; exit 1; }
mkdir -p "$out"
out=$(cd "$out" && pwd)
limit=60  # seconds for anything awaited; only a fault reaches it

work=$(mktemp -d)
pid= xvfb=
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "screenshots: FAIL: $*" >&2
  exit 1
}

# Waits until the command succeeds; fails naming what was awaited.
wait_for() {
  local what=$1
  shift
  for _ in $(seq $((limit * 5))); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.2
  done
  fail "no $what within $limit s"
}

# A fresh HOME with the XDG folders inside it; no set-up wizard (nobody answers it here).
home=$work/home
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share
export XDG_CACHE_HOME=$home/.cache XDG_RUNTIME_DIR=$home/run
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset DBUS_SESSION_BUS_ADDRESS
bash "$root/scripts/skip_setup_wizard.sh" "$XDG_CONFIG_HOME"

# The dictations: a spoken letter, and a video with a picture that moves and a tone.
letter="$work/Letter to Mr Brown.wav"
espeak-ng -s 150 -w "$letter" "Dear Mister Brown. Thank you for your letter of the fourth of \
December. We have looked at the drawings you sent, and we agree with the changes to the second \
floor. Please send the final plans to our office before the end of the month. Yours sincerely."
video="$work/Site visit.mp4"
ffmpeg -loglevel error -f lavfi -i testsrc2=size=640x360:rate=25:duration=12 \
  -f lavfi -i sine=frequency=440:duration=12 -c:v libx264 -pix_fmt yuv420p -c:a aac \
  -shortest "$video"

# The X server: a 1600 x 1000 screen, as a laptop's.
for n in $(seq 90 140); do
  [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { display=:$n; break; }
done
[ -n "${display:-}" ] || fail "no free X display number"
Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=$display
wait_for "X server on $display" xdpyinfo

shot() {
  sleep 1  # lets the last change reach the screen
  import -silent -window root "$out/$1.png"
  echo "screenshots: $out/$1.png"
}
# The main window's title is the position and the program's name.
main_window() {
  xdotool search --onlyvisible --name ' Tarvel Transcription$' | head -1
}
# Clicks at a point given in the main window's own pixels (its title bar is ours, inside it; the
# menu strip's row is at y = 38 and its titles sit at fixed places from the left).
click_in_main() {
  local id x y
  id=$(main_window)
  eval "$(xdotool getwindowgeometry --shell "$id")"
  x=$((X + $1)) y=$((Y + $2))
  xdotool mousemove --sync "$x" "$y" click 1
}

cd "$work"
"$program" "$letter" "$video" >"$work/program.log" 2>&1 &
pid=$!
wait_for "main window" main_window
record_of() { grep -rqlF --include='*.dat' "$1" "$XDG_DATA_HOME"; }
wait_for "record of the letter" record_of "$letter"
wait_for "record of the video" record_of "$video"

# The video dictation (the second row by name): its picture in the pane.
click_in_main 60 190
wait_for "the video's row selected" sh -c "xdotool getwindowname $(main_window) | grep -q '^0:00'"
shot video-dictation

# The transport row alone: the bottom of the main window above its status bar (the level meter,
# the position slider, the player's buttons, the volume and the speed).
shot_transport_row() {
  local id
  id=$(main_window)
  eval "$(xdotool getwindowgeometry --shell "$id")"
  sleep 1  # lets the last change reach the screen
  import -silent -window root -crop "${WIDTH}x78+${X}+$((Y + HEIGHT - 104))" +repage "$out/$1.png"
  echo "screenshots: $out/$1.png"
}
# Whether the position in the main window's title stands still.
position_stands() {
  local before
  before=$(xdotool getwindowname "$(main_window)")
  sleep 0.5
  [ "$before" = "$(xdotool getwindowname "$(main_window)")" ]
}

# The letter (the first row) plays: F9 plays from any window.
click_in_main 60 168
xdotool key F9
wait_for "the letter playing" sh -c "! xdotool getwindowname $(main_window) | grep -q '^0:00:00.0 '"
shot main-window-playing
shot_transport_row transport-row-playing
# F4 stops it.
xdotool key F4
wait_for "the letter stopped" position_stands
shot_transport_row transport-row-stopped

# The settings over the main window: Settings > Playback... from the menu strip.
click_in_main 397 38
click_in_main 420 65
wait_for "settings window" xdotool search --onlyvisible --name '^Tarvel Settings$'
shot settings-over-main-window
xdotool key Escape
wait_for "settings window closed" sh -c "! xdotool search --onlyvisible --name '^Tarvel Settings$'"

# The dispatch dialog of the letter (Ctrl+D), with an address and a few words typed.
click_in_main 60 168
xdotool key ctrl+d
wait_for "dispatch dialog" xdotool search --onlyvisible --name '^Dispatch$'
xdotool type --delay 20 'office@brown-architects.example'
xdotool key Tab Tab
xdotool type --delay 20 'Dear Mr Brown, the typed letter is attached.'
shot dispatch-dialog
xdotool key Escape

kill -TERM "$pid"
wait "$pid" || true
pid=
