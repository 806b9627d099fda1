#!/usr/bin/env bash
# The one list of Debian packages that building, running, testing, benchmarking and fuzzing Tarvel
# need, in groups. `deps.sh run` installs what building and running the program needs; `test`,
# `bench` and `fuzz` add their own group to that. Installs only what is missing, so a second run
# is quick.
#   usage: scripts/deps.sh run|test|bench|fuzz
set -euo pipefail

run=(
  # compilers and build tools (lld links the test build, and the release build's command-line tools)
  g++ lld cmake ninja-build ccache pkg-config
  # libraries the program links: FFmpeg for platform-decoded audio files, Cairo and Pango for drawing
  # and text, ALSA for sound output, libxkbcommon for keyboard layouts, libpng for snapshots and
  # libdeflate for the quick road of PNG pictures; the system font
  libavformat-dev libavcodec-dev libavutil-dev libswresample-dev libswscale-dev libasound2-dev
  # codec libraries our stand-in codec tools (tools/) are built on
  libopencore-amrnb-dev libspeex-dev libx264-dev
  # headers of the codec libraries that components resolve to (the libraries are opened at run time)
  libmp3lame-dev libopus-dev libogg-dev
  libcairo2-dev libpango1.0-dev libfontconfig-dev libpng-dev libdeflate-dev libxkbcommon-dev xkb-data
  fonts-dejavu-core
  # picture files: JPEG, TIFF, HEIF (libheif, which encodes through x265) and camera RAW (libraw)
  libjpeg62-turbo-dev libtiff-dev libheif-dev libraw-dev
  # the pictures of toolbars and buttons: SVG icons drawn by librsvg, from the desktop's icon theme
  # with Adwaita (and hicolor) as the fallback
  librsvg2-dev adwaita-icon-theme hicolor-icon-theme
  # the X11 back end, and the locales' Compose tables that its text input composes with
  libx11-dev libx11-xcb-dev libxext-dev libxrandr-dev libxfixes-dev libxcursor-dev libxkbcommon-x11-dev
  libx11-data
  # desktop notifications on the session bus
  libdbus-1-dev
  # TLS for the network connections (OpenSSL 3), and the system's CAs that verify peers
  libssl-dev ca-certificates
  # USB HID devices (foot pedals): arrival and removal events
  libudev-dev
  # codec libraries that downloadable codec components resolve to
  libmp3lame0 libopus0 libogg0 libvorbis0a libvorbisenc2
  # archive tools for components
  unzip zip
  # the desktop's mail composer and opener (xdg-email, xdg-open)
  xdg-utils
  # the voice of the welcome dictation, spoken at build time
  espeak-ng
  # the speech recogniser component library (tools/macspeechrecognizer3): PocketSphinx to build and
  # run, and its US English model
  libpocketsphinx-dev libsphinxbase-dev libpocketsphinx3 libsphinxbase3 pocketsphinx-en-us
)
test=(
  # unit tests, and the format check that CI runs before them
  libgtest-dev libgmock-dev clang-format
  # the X server and tools that the X11 tests drive
  xvfb xauth xdotool xclip x11-xkb-utils x11-apps imagemagick
  # a window manager that honours transient windows and active-window requests, for the tests of
  # the program under one
  openbox
  # a session bus of their own for the notification tests (dbus-daemon)
  dbus-daemon
  # an input method that the program's notes take text from: IBus with its XIM bridge, and its
  # m17n engines (Vietnamese Telex)
  ibus ibus-m17n
  # icon and cursor files for the picture readers' tests; reference readers and writers of the
  # picture codecs' tests (netpbm, Pillow, giftext, heif-convert)
  icoutils netpbm python3-pil giflib-tools libheif-examples
  # the icon cache tool that writes the icon theme tests' caches
  gtk-update-icon-cache
  # the desktop entry's check (desktop-file-validate)
  desktop-file-utils
  # reference tools that make and check sound fixtures at test time
  sox ffmpeg libxml2-utils lame mpg123 flac libgsm-tools espeak-ng
  # readers that check the MP4 and MOV files the export writes (mediainfo, gst-discoverer-1.0)
  mediainfo gstreamer1.0-plugins-base-apps gstreamer1.0-plugins-good gstreamer1.0-libav
  # DVD authoring and reading tools that check the VOB files, and a Matroska reader (mkvmerge -J)
  dvdauthor lsdvd mkvtoolnix
  # the transport-stream checker of the Blu-ray files (m2ts2ts, tsreport)
  tstools
  # codec tools that open converted formats (oggenc, speexenc, faad, mpcenc, opusenc)
  vorbis-tools speex faad musepack-tools opus-tools
  # RTF oracles: pandoc writes RTF that the text views read, unrtf reads what they write
  pandoc unrtf
  # a property-list oracle (plistlib) for the launch agents the program writes
  python3
  # TLS test peers and the test CA's certificates, made at test time (openssl s_server, openssl ca)
  openssl
  # FTP test peers: pyftpdlib (with pyOpenSSL for its TLS handler) and vsftpd for TLS session reuse
  python3-pyftpdlib python3-openssl vsftpd
  # SMTP test peer: aiosmtpd (STARTTLS, implicit TLS, AUTH)
  python3-aiosmtpd
  # the monkey (scripts/monkey.py): the X server's windows (xprop, xdpyinfo) and the stacks
  # of a program that hangs (gdb)
  x11-utils gdb
)
bench=(
  libbenchmark-dev
  # peers that the benchmarks compare our resampler, time-stretch and decoders with, and the
  # command lines they time
  libsoxr-dev libsamplerate0-dev libsoundtouch-dev librubberband-dev libmpg123-dev libflac-dev
  libgsm1-dev libfftw3-dev flac ffmpeg x264 ffmsindex
  # peers of the image conversion benchmark (libswscale comes with the run group)
  libyuv-dev
  # tools that make the benchmarks' input
  sox lame espeak-ng
)
fuzz=(
  # fuzzing with libFuzzer (tests/fuzz/run.sh)
  clang libclang-rt-dev
)

case "${1:-}" in
  run) packages=("${run[@]}") ;;
  test) packages=("${run[@]}" "${test[@]}") ;;
  bench) packages=("${run[@]}" "${bench[@]}") ;;
  fuzz) packages=("${run[@]}" "${fuzz[@]}") ;;
  *) echo "usage: scripts/deps.sh run|test|bench|fuzz" >&2; exit 2 ;;
esac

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
