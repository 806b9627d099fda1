#!/usr/bin/env bash
# The main window's video pane against mpv: the same 720p H.264 clip with sound played at 100% in
# the pane of the running program and in `mpv --vo=x11 --ao=null --hwdec=no` in a window of the
# pane's picture (469x263 on the 1600x1000 screen used here), in turn (program, mpv, program, mpv,
# ...) on the same core, each one's CPU share of a core over a span of steady playing
# (playback_cpu_bench.sh's cases "video100" and "mpv"), then each one's median. mpv's sound goes
# nowhere, so the program's virtual device writes no capture file either (PLAYBACK_CAPTURE=0).
# mpv serves this comparison only: it is installed here when missing (as root, with apt-get),
# never by scripts/deps.sh.
# Usage: video_pane_vs_mpv_bench.sh [TARVEL]   PLAYBACK_ROUNDS (4 by default),
# PLAYBACK_SPAN_SECONDS (30 by default), PLAYBACK_CAPTURE and PLAYBACK_CASES as for
# playback_cpu_bench.sh: PLAYBACK_BEFORE=OLD_TARVEL PLAYBACK_CASES="before video100 mpv" puts an
# older build in each round too.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if ! command -v mpv >/dev/null; then
  if [ "$(id -u)" != 0 ]; then
    echo "video_pane_vs_mpv_bench: needs mpv (apt-get install mpv)"
    exit 1
  fi
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends mpv >/dev/null
fi
PLAYBACK_CASES=${PLAYBACK_CASES:-video100 mpv} PLAYBACK_SCREEN=1600x1000 PLAYBACK_PANE_SIZE=469x263 \
  PLAYBACK_ROUNDS=${PLAYBACK_ROUNDS:-4} PLAYBACK_SPAN_SECONDS=${PLAYBACK_SPAN_SECONDS:-30} \
  PLAYBACK_CAPTURE=${PLAYBACK_CAPTURE:-0} bash "$here/playback_cpu_bench.sh" "$@"
