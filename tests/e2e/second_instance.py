#!/usr/bin/python3
"""A second start brings the running instance's hidden main window back, then ends with 0.

Run on a display with a session bus: xvfb-run -a dbus-run-session -- second_instance.py VARNOK
"""
import os
import socket
import subprocess
import sys
import tempfile
import time

import gi

gi.require_version("Gdk", "3.0")
from gi.repository import Gdk  # noqa: E402

PAGE_BACKGROUND = (0x0A, 0x19, 0x29)


def screen_at(x, y):
    shot = Gdk.pixbuf_get_from_window(Gdk.get_default_root_window(), x, y, 1, 1)
    return tuple(shot.get_pixels()[:3])


def main_window_shown():
    # Without a window manager the main window sits at the top left of the screen.
    return screen_at(600, 400) == PAGE_BACKGROUND


def wait_for(condition, seconds=20):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.05)
    return False


def bridge_call(path, line):
    with socket.socket(socket.AF_UNIX) as bridge:
        bridge.connect(path)
        bridge.sendall(line.encode() + b"\n")
        return bridge.recv(4096).decode()


def main():
    binary = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as sandbox:
        # No private state root: the single-instance guard is installed.
        environment = {k: v for k, v in os.environ.items() if k != "VARNOK_HOME"}
        environment["HOME"] = f"{sandbox}/home"
        first = subprocess.Popen([binary], env=dict(environment, VARNOK_TEST_BRIDGE=f"{sandbox}/bridge"),
                                 stderr=subprocess.DEVNULL)
        try:
            if not wait_for(main_window_shown):
                failures.append("the main window did not show its page")
            answer = bridge_call(f"{sandbox}/bridge", '{"id":1,"cmd":"plugin:window|hide","args":{}}')
            if answer.strip() != '{"id":1,"ok":null}':
                failures.append(f"hiding answered {answer!r}")
            if not wait_for(lambda: not main_window_shown(), 5):
                failures.append("the main window did not hide")
            second = subprocess.run([binary], env=environment, stderr=subprocess.DEVNULL, timeout=30)
            if second.returncode != 0:
                failures.append(f"the second start ended with {second.returncode}")
            if not wait_for(main_window_shown, 5):
                failures.append("the second start did not bring the main window back")
            if first.poll() is not None:
                failures.append("the first instance ended")
        finally:
            first.terminate()
            first.wait(10)
    for failure in failures:
        print(f"FAIL: {failure}")
    print(f"{0 if failures else 1} passed, {1 if failures else 0} failed")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
