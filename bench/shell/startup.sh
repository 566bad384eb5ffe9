#!/usr/bin/env bash
# Start-up figures of the desktop app on a virtual display, its last project (200 cards) open at
# start: time from exec to the first paint of the main page and to that project's board drawn
# with its cards (and, as the old measure, to the first drawing in the board's strip),
# and the app's total PSS (its own process and WebKit's) with the main window open, taken 1.5 s after
# the board and again 5 s after it, once the start-up's later work (the capture panel made ahead) is done.
# Beside the first paint, a bare web view painting only the page's background (bench/shell/bare_page.py):
# what WebKitGTK itself takes to show a page on this machine.
# Median of 5 runs. Usage: bench/shell/startup.sh [path/to/varnok]
set -euo pipefail
cd "$(dirname "$0")/../.."
binary="${1:-build/bin/varnok}"
exec xvfb-run -a -s "-screen 0 1400x900x24" dbus-run-session -- /usr/bin/python3 bench/shell/startup.py "$binary" 2>/dev/null
