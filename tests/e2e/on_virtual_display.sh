#!/bin/sh
# Runs a command on a virtual display and a session bus of its own, then ends whatever the command
# left running, so no process of a test outlives it (one left behind would hold the test's output
# open, and CTest would wait for it until its time limit).
#
#   on_virtual_display.sh COMMAND [ARGUMENT...]
#
# Xvfb picks a free display number itself (-displayfd): runs side by side, also other projects'
# tests, never take the same display. The accessibility bridge stays off, since the session bus
# would start its services outside the command's process group.
set -u

work=$(mktemp -d "${TMPDIR:-/tmp}/varnok-display-XXXXXX") || exit 1
xvfb=""
group=""

# Ends the command's process group (politely, then for good), the display and the work folder.
end_all() {
  if [ -n "$group" ]; then
    kill -TERM "-$group" 2>/dev/null
    tries=0
    while kill -0 "-$group" 2>/dev/null && [ "$tries" -lt 50 ]; do
      sleep 0.1
      tries=$((tries + 1))
    done
    kill -KILL "-$group" 2>/dev/null
  fi
  if [ -n "$xvfb" ]; then
    kill "$xvfb" 2>/dev/null
    wait "$xvfb" 2>/dev/null
  fi
  rm -rf "$work"
}
trap end_all EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# The server takes every cookie of its file whatever display it names; clients look theirs up by
# the display number, which is known only once the server runs.
cookie=$(mcookie)
: >"$work/auth"
xauth -q -f "$work/auth" add :0 . "$cookie"
Xvfb -displayfd 3 -screen 0 1400x900x24 -nolisten tcp -auth "$work/auth" 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
tries=0
until [ -s "$work/display" ]; do
  if ! kill -0 "$xvfb" 2>/dev/null || [ "$tries" -ge 300 ]; then
    echo "on_virtual_display: Xvfb did not start:" >&2
    cat "$work/xvfb.log" >&2
    exit 1
  fi
  sleep 0.1
  tries=$((tries + 1))
done
display=":$(head -n 1 "$work/display")"
xauth -q -f "$work/auth" add "$display" . "$cookie"

export DISPLAY="$display" XAUTHORITY="$work/auth" NO_AT_BRIDGE=1
# Nothing a test starts reaches the internet (the app checks for a newer release at start): HTTP
# and HTTPS go through a proxy address where nothing listens, and fail at once; this machine's own
# addresses, where the tests' servers listen, are reached directly.
no_internet=http://127.0.0.1:9
export http_proxy=$no_internet https_proxy=$no_internet HTTPS_PROXY=$no_internet ALL_PROXY=$no_internet \
  no_proxy=127.0.0.1,localhost,::1 NO_PROXY=127.0.0.1,localhost,::1
# A background child is no group leader, so setsid makes it the leader of a new group in place:
# its process id names the group.
setsid dbus-run-session -- "$@" &
group=$!
wait "$group"
