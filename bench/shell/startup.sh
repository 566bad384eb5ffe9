#!/usr/bin/env bash
# Start-up figures of the desktop app beside a bare WebKitGTK window in C, in one run on a virtual
# display: exec to first paint, to first content and to a 200-card board drawn, the open board's
# private memory, fontconfig matches, and `varnok --mcp` exec to its initialize reply beside /bin/cat
# (bench/shell/startup.py). Usage: bench/shell/startup.sh [path/to/varnok]
set -euo pipefail
cd "$(dirname "$0")/../.."
binary="${1:-build/bin/varnok}"
tools="$(mktemp -d)"
trap 'rm -rf "$tools"' EXIT
cc -O2 -o "$tools/bare_window" bench/shell/bare_window.c $(pkg-config --cflags --libs webkit2gtk-4.1)
cc -shared -fPIC -O2 -o "$tools/fontconfig_count.so" bench/shell/fontconfig_count.c -ldl $(pkg-config --cflags fontconfig)
xvfb-run -a -s "-screen 0 1400x900x24" dbus-run-session -- /usr/bin/python3 bench/shell/startup.py \
    "$binary" "$tools/bare_window" "$tools/fontconfig_count.so"
