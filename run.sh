#!/usr/bin/env bash
# Installs what is missing, builds the release configuration and starts Tarvel.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/deps.sh run
bash scripts/build.sh release
if [ -x build/release/bin/tarvel ]; then
  exec build/release/bin/tarvel "$@"
fi
echo "Everything built into build/release/bin, but the program itself (tarvel) is not built yet:"
echo "so far Tarvel is its core library, audio engine and tools. See README.md."
