#!/usr/bin/python3
"""The main window's keys and size in the real app, with real key presses: Ctrl+= and the keypad's
plus zoom in and Ctrl+0 resets, each saved to the settings; F11 asks for full screen and back (the
window manager's part is played by fakes/full_screen_manager.py). The size and place the person left
the window at, not its full-screen size, are those it opens at after a restart.

Run on a display with a session bus: on_virtual_display.sh window_size_and_keys.py VARNOK
"""
import subprocess

from desktop import wait_for
from fakes.full_screen_manager import FullScreenManager
from harness.script import script
from sandbox import read_json

# The place and size the person gives the window, well inside the 1400 x 900 screen.
LEFT_AT = {"x": 50, "y": 60, "width": 1000, "height": 700}
SCREEN = {"x": 0, "y": 0, "width": 1400, "height": 900}


def main_window():
    """The main window, by the title its page gives it while no project is open."""
    found = subprocess.run(["xdotool", "search", "--name", "^Varnok$"], capture_output=True, text=True,
                           timeout=10).stdout.split()
    for window in found:
        if geometry(window)["width"] >= 640:
            return window
    return None


def geometry(window):
    text = subprocess.run(["xdotool", "getwindowgeometry", "--shell", str(window)], capture_output=True, text=True,
                          timeout=10).stdout
    fields = dict(line.split("=", 1) for line in text.splitlines() if "=" in line)
    return {name.lower(): int(value) for name, value in fields.items() if name in ("X", "Y", "WIDTH", "HEIGHT")}


def press(window, keys):
    subprocess.run(["xdotool", "windowfocus", "--sync", window], check=False, timeout=10)
    subprocess.run(["xdotool", "key", keys], check=False, timeout=10)


def check_zoom_keys(run, window, failures):
    zoom = lambda: read_json(f"{run.state}/active.json", {}).get("zoom")  # noqa: E731
    for keys, wanted in (("ctrl+equal", 1.1), ("ctrl+KP_Add", 1.2), ("ctrl+0", 1)):
        press(window, keys)
        if not wait_for(lambda: zoom() == wanted, 10):
            failures.append(f"{keys} left the zoom at {zoom()}, not {wanted}")


def check_full_screen(window, failures):
    for keys, wanted in (("F11", SCREEN), ("F11 again", LEFT_AT)):
        press(window, "F11")
        if not wait_for(lambda: geometry(window) == wanted, 10):
            failures.append(f"{keys} left the window at {geometry(window)}, not {wanted}")


def window_size_and_keys():
    with script() as run:
        environment = run.environment()
        stored = lambda: read_json(f"{run.state}/window.json", {})  # noqa: E731
        with run.start(environment, driver=False):
            # The page's start-up has read the settings once it wrote the cap into them.
            wait_for(lambda: read_json(f"{run.state}/active.json", {}).get("maxConcurrent"), 30)
            window = main_window()
            subprocess.run(["xdotool", "windowsize", window, str(LEFT_AT["width"]), str(LEFT_AT["height"]),
                            "windowmove", window, str(LEFT_AT["x"]), str(LEFT_AT["y"])], check=True, timeout=10)
            if not wait_for(lambda: {k: stored().get(k) for k in LEFT_AT} == LEFT_AT, 10):
                run.failures.append(f"the window's size and place were kept as {stored()}")
            check_zoom_keys(run, window, run.failures)
            manager = FullScreenManager()
            try:
                check_full_screen(window, run.failures)
            finally:
                manager.close()
        if {k: stored().get(k) for k in LEFT_AT} != LEFT_AT or stored().get("maximized") is not False:
            run.failures.append(f"after full screen the window was kept as {stored()}")
        with run.start(environment, driver=False):
            if not wait_for(lambda: main_window() and geometry(main_window()) == LEFT_AT, 10):
                run.failures.append(f"after a restart the window opened at {main_window() and geometry(main_window())}")


if __name__ == "__main__":
    window_size_and_keys()
