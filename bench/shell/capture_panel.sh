#!/usr/bin/env bash
# Capture panel figures of the desktop app on a virtual display: from a press of the global
# shortcut over another application to the panel's first paint with its title field focused
# (the caret drawn), and the steps on the way. Median of 10 runs.
# Usage: bench/shell/capture_panel.sh [path/to/varnok]
set -euo pipefail
cd "$(dirname "$0")/../.."
binary="${1:-build/bin/varnok}"
exec xvfb-run -a -s "-screen 0 1400x900x24" dbus-run-session -- /usr/bin/python3 bench/shell/capture_panel.py "$binary" 2>/dev/null
