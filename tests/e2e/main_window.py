#!/usr/bin/python3
"""The main window's life: it shows the logo as its icon, closing it only hides it while a tray shows
the app's icon, a second start brings it back and ends with 0, and the page can hide its own window.
(Closing it where nothing shows the tray is quit_without_tray.py's.)

Run on a display with a session bus: on_virtual_display.sh main_window.py VARNOK
"""
import subprocess

from desktop import bridge_call, close_windows_named, main_window_shown, wait_for, windows_named
from fakes.session_services import SessionServices
from harness.script import run_road

LOGO_BACKGROUND = (0x0D, 0x22, 0x37)
# The main window is made titled "varnok"; its page then titles it "Varnok" (and the open project's name,
# none here), as soon as its start-up runs: which one a check meets depends on how far that got.
MAIN_TITLES = (b"varnok", b"Varnok")


def width(window):
    """A top-level window's width: the main window's is 1280, the tray's and the program's own smaller."""
    text = subprocess.run(["xdotool", "getwindowgeometry", "--shell", str(window)], capture_output=True, text=True,
                          timeout=10).stdout
    return next((int(line[6:]) for line in text.splitlines() if line.startswith("WIDTH=")), 0)


def window_icon(window):
    """(width, height, [ARGB pixel, ...]) of a window's _NET_WM_ICON, or None."""
    text = subprocess.run(["xprop", "-id", str(window), "-f", "_NET_WM_ICON", "32c", "=$0+", "_NET_WM_ICON"],
                          capture_output=True, text=True, timeout=10).stdout
    if "=" not in text:
        return None
    values = [int(value) for value in text.split("=", 1)[1].split(",")]
    return values[0], values[1], values[2:]


def check_window_icon(failures):
    """The windows' icon is the logo, drawn at 32 by 32 when the program was built."""
    windows = [window for title in MAIN_TITLES for window in windows_named(title) if width(window) == 1280]
    icon = window_icon(windows[0]) if windows else None
    if not icon or icon[:2] != (32, 32) or len(icon[2]) != 32 * 32:
        failures.append(f"the main window's icon is {icon and icon[:2]}, not the 32 x 32 logo")
        return
    # A point of the logo's dark square, above its tiles.
    pixel = icon[2][3 * 32 + 16]
    colour = ((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF)
    if colour != LOGO_BACKGROUND or pixel >> 24 != 0xFF:
        failures.append(f"the main window's icon shows {colour} where the logo's background is")


class Desk:
    """A tray host on the session bus, so that the tray can bring a hidden window back, and the app's
    environment without a private state root, so that the single-instance guard is installed."""

    def __init__(self, run):
        self.binary = run.binary
        self.services = SessionServices()
        self.environment = run.environment()
        del self.environment["VARNOK_HOME"]


def main_window(desk, app, failures):
    check_window_icon(failures)
    tray_seen = '{"id":2,"ok":true}'
    if not wait_for(lambda: bridge_call(app.bridge_path, '{"id":2,"cmd":"tray_shown","args":{}}').strip()
                    == tray_seen, 10):
        failures.append("the app did not see the tray host")
    for title in MAIN_TITLES:
        close_windows_named(title)
    if not wait_for(lambda: not main_window_shown(), 5):
        failures.append("closing the main window did not hide it")
    if not app.running():
        failures.append("closing the main window ended the application")
    # The second start hands over to the first; it opens no test bridge of its own.
    second_environment = {k: v for k, v in desk.environment.items() if k != "VARNOK_TEST_BRIDGE"}
    second = subprocess.run([desk.binary], env=second_environment, stderr=subprocess.DEVNULL, timeout=30)
    if second.returncode != 0:
        failures.append(f"the second start ended with {second.returncode}")
    if not wait_for(main_window_shown, 5):
        failures.append("the second start did not bring the main window back")
    answer = bridge_call(app.bridge_path, '{"id":1,"cmd":"plugin:window|hide","args":{}}')
    if answer.strip() != '{"id":1,"ok":null}':
        failures.append(f"hiding answered {answer!r}")
    if not wait_for(lambda: not main_window_shown(), 5):
        failures.append("the page could not hide its window")
    if not app.running():
        failures.append("the first instance ended")


if __name__ == "__main__":
    run_road(main_window, set_up=Desk, driver=False)
