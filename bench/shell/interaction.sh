#!/usr/bin/env bash
# Interaction figures of the desktop app beside a bare WebKitGTK window in C, in one run on a virtual
# display: card click to the card pane drawn, tab click to the board drawn (and busy after), and the
# CPU of 60 s at rest with five projects of 200 cards (bench/shell/interaction.py).
# Usage: bench/shell/interaction.sh [path/to/varnok] [--shot FILE]
set -euo pipefail
cd "$(dirname "$0")/../.."
binary="${1:-build/bin/varnok}"
shift || true
bare="$(mktemp -d)/bare_window"
trap 'rm -rf "$(dirname "$bare")"' EXIT
cc -O2 -o "$bare" bench/shell/bare_window.c $(pkg-config --cflags --libs webkit2gtk-4.1)
xvfb-run -a -s "-screen 0 1400x900x24" dbus-run-session -- /usr/bin/python3 bench/shell/interaction.py "$binary" "$bare" "$@" 2>/dev/null
