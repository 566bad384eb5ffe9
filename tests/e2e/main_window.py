#!/usr/bin/python3
"""The main window's life: closing it only hides it, a second start brings it back and ends
with 0, and the page can hide its own window.

Run on a display with a session bus: on_virtual_display.sh main_window.py VARNOK
"""
import os
import subprocess
import sys
import tempfile

from desktop import bridge_call, close_windows_named, end_process, main_window_shown, report, wait_for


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
            close_windows_named(b"varnok")
            if not wait_for(lambda: not main_window_shown(), 5):
                failures.append("closing the main window did not hide it")
            if first.poll() is not None:
                failures.append("closing the main window ended the application")
            second = subprocess.run([binary], env=environment, stderr=subprocess.DEVNULL, timeout=30)
            if second.returncode != 0:
                failures.append(f"the second start ended with {second.returncode}")
            if not wait_for(main_window_shown, 5):
                failures.append("the second start did not bring the main window back")
            answer = bridge_call(f"{sandbox}/bridge", '{"id":1,"cmd":"plugin:window|hide","args":{}}')
            if answer.strip() != '{"id":1,"ok":null}':
                failures.append(f"hiding answered {answer!r}")
            if not wait_for(lambda: not main_window_shown(), 5):
                failures.append("the page could not hide its window")
            if first.poll() is not None:
                failures.append("the first instance ended")
        finally:
            end_process(first)
    sys.exit(report(failures))


if __name__ == "__main__":
    main()
