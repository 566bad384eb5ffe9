#!/usr/bin/env bash
# Typing figures of the desktop app beside a bare WebKitGTK window in C, in one run on a virtual
# display: real key presses to each character on the screen in the card editor (200 cards, the dock
# open), the new-task sheet and the bare window's text field, with and without the accessibility
# bridge (bench/shell/typing.bench.mjs). Usage: bench/shell/typing.sh [path/to/varnok]
set -euo pipefail
cd "$(dirname "$0")/../.."
binary="${1:-build/bin/varnok}"
bare="$(mktemp -d)/bare_window"
trap 'rm -rf "$(dirname "$bare")"' EXIT
cc -O2 -o "$bare" bench/shell/bare_window.c $(pkg-config --cflags --libs webkit2gtk-4.1)
xvfb-run -a -s "-screen 0 1400x900x24" dbus-run-session -- node bench/shell/typing.bench.mjs "$binary" build/tests/e2e/fakes/bin "$bare" 2>/dev/null
