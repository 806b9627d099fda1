#!/usr/bin/env bash
# Installs what is missing, builds the release configuration and starts Tarvel with the given
# arguments (files to load as dictations). The program runs in the caller's folder, so relative
# paths name the caller's files.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
(
  cd "$here"
  bash scripts/deps.sh run
  bash scripts/build.sh release
)
exec "$here/build/release/bin/tarvel" "$@"
