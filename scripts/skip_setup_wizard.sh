#!/usr/bin/env bash
# Writes Settings/"ShowSetupWizard" "0" into the program's settings under a fresh HOME, so that
# its first start runs the set-up without the set-up wizard (which nobody would answer in a script)
# and opens the main window at once. The settings file carries the machine's id in its name.
#   usage: scripts/skip_setup_wizard.sh CONFIG_FOLDER   (the fresh HOME's $XDG_CONFIG_HOME)
set -euo pipefail
config=${1:?usage: skip_setup_wizard.sh CONFIG_FOLDER}
id=
for file in /etc/machine-id /var/lib/dbus/machine-id; do
  id=$(head -c 32 "$file" 2>/dev/null | tr 'A-F' 'a-f' || true)
  [[ $id =~ ^[0-9a-f]{32}$ ]] && break
  id=
done
[ -n "$id" ] || id=localhost
mkdir -p "$config/Tarvel"
chmod 700 "$config/Tarvel"
(umask 077 && printf 'Settings/ShowSetupWizard=0\n' >"$config/Tarvel/com.orvanto.tarvel.$id.prefs")
