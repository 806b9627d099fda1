#!/usr/bin/env bash
# The one list of Debian packages that building, running and testing Tarvel need.
# Installs only what is missing, so a second run is quick.
set -euo pipefail

packages=(
  # compilers and build tools
  g++ cmake ninja-build ccache pkg-config clang-format
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # libraries the program links: FFmpeg for platform-decoded audio files, Cairo and Pango for drawing
  # and text, ALSA for sound output, libxkbcommon for keyboard layouts, libpng for snapshots; the
  # system font
  libavformat-dev libavcodec-dev libavutil-dev libswresample-dev libswscale-dev libasound2-dev
  # codec libraries that downloadable codec components resolve to
  libmp3lame0 libopus0 libogg0 libvorbis0a libvorbisenc2
  # codec libraries our stand-in codec tools (tools/) are built on
  libopencore-amrnb-dev
  libcairo2-dev libpango1.0-dev libfontconfig-dev libpng-dev libxkbcommon-dev xkb-data
  fonts-dejavu-core
  # the X11 back end, and the X server and tools its tests drive
  libx11-dev libx11-xcb-dev libxrandr-dev libxfixes-dev libxcursor-dev libxkbcommon-x11-dev
  xvfb xauth xdotool xclip x11-xkb-utils x11-apps imagemagick
  # fuzzing with libFuzzer (tests/fuzz/run.sh)
  clang libclang-rt-dev
  # reference tools that make and check sound fixtures at test time
  sox ffmpeg libxml2-utils lame mpg123 flac libgsm-tools espeak-ng
  # codec tools that open converted formats, and archive tools for components
  vorbis-tools speex faad musepack-tools unzip zip
  # peers that the benchmarks compare our resampler and time-stretch with
  libsoxr-dev libsamplerate0-dev libsoundtouch-dev librubberband-dev libmpg123-dev libflac-dev
  libgsm1-dev libfftw3-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
