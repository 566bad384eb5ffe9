#!/usr/bin/python3
"""The capture window: opened on the monitor under the pointer at its size and place, focused,
resized by height only, and closed with the focus handed back to the application that had it;
and its shortcut refused while another program holds the key combination.

Run on a 1400x900 display with a session bus: on_virtual_display.sh capture_window.py VARNOK
"""
import contextlib
import ctypes
import re
import subprocess

from desktop import _x11, end_process, holds, wait_for, windows_named
from harness.script import run_road
from sandbox import read_json, write_json

OTHER_APP = """
import gi
gi.require_version("Gtk", "3.0")
from gi.repository import Gtk
window = Gtk.Window(title="Other app")
window.set_default_size(300, 200)
window.show_all()
Gtk.main()
"""


@contextlib.contextmanager
def other_application():
    """Another application's window, "Other app", shown until the end; yields it, or None when it did not show."""
    process = subprocess.Popen(["/usr/bin/python3", "-c", OTHER_APP], stderr=subprocess.DEVNULL)
    try:
        yield windows_named(b"Other app")[0] if wait_for(lambda: windows_named(b"Other app"), 10) else None
    finally:
        end_process(process)


def xdotool(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True, timeout=10).stdout.strip()


def geometry(window):
    """(x, y, width, height) of a top-level window."""
    text = xdotool("getwindowgeometry", str(window))
    position = re.search(r"Position: (-?\d+),(-?\d+)", text)
    size = re.search(r"Geometry: (\d+)x(\d+)", text)
    return tuple(int(v) for v in position.groups() + size.groups()) if position and size else None


def focused_name():
    return xdotool("getwindowfocus", "getwindowname")


def check_panel(app, other, settings, failures):
    xdotool("windowfocus", "--sync", str(other))
    xdotool("mousemove", "100", "100")
    if app.call("panel_open") != ("ok", None) or not wait_for(lambda: windows_named(b"File a task"), 10):
        failures.append("panel_open did not open the capture window")
        return
    panel = windows_named(b"File a task")[0]
    # 520 x 249 centred across 1400 x 900, a third of the free height above it.
    if not wait_for(lambda: geometry(panel) == (440, 217, 520, 249), 5):
        failures.append(f"the capture window opened at {geometry(panel)}")
    if not wait_for(lambda: focused_name() == "File a task", 5):
        failures.append(f"the capture window did not take the focus from {focused_name()!r}")
    # Its page then fits the window to what it shows (here that no project is open) once the main
    # window has told it what to show; a resize before that is not one of the person's.
    if not wait_for(lambda: (geometry(panel) or (0, 0, 0, 249))[3] != 249, 5):
        failures.append("the capture window's page did not fit the window to its content")

    # A resize the page did not ask for is the person's: the window keeps it, the main window
    # remembers it, and a second open (with another size) leaves it.
    if app.call("panel_resize", {"height": 300.4}) != ("ok", None):
        failures.append("panel_resize failed")
    if not wait_for(lambda: geometry(panel) == (440, 217, 520, 301), 5):
        failures.append(f"after a resize the window is at {geometry(panel)}")
    if not wait_for(lambda: read_json(settings, {}).get("panelSize") == {"width": 520, "height": 301}, 5):
        failures.append(f"the resized panel's size was not remembered: {read_json(settings, {}).get('panelSize')}")
    if app.call("panel_open", {"size": {"width": 700, "height": 400}}) != ("ok", None):
        failures.append("a second panel_open failed")
    if not holds(lambda: geometry(panel) == (440, 217, 520, 301), 1):
        failures.append(f"after a second open the window is at {geometry(panel)}")

    if app.call("panel_close") != ("ok", None):
        failures.append("panel_close failed")
    if not wait_for(lambda: not windows_named(b"File a task"), 5):
        failures.append("panel_close left the capture window")
    if not wait_for(lambda: focused_name() == "Other app", 5):
        failures.append(f"closing the panel handed the focus to {focused_name()!r}")
    if app.call("panel_resize", {"height": 300}) != ("err", "no panel window"):
        failures.append("panel_resize found a closed panel")


def check_main_window_drops_the_memory(app, other, failures):
    xdotool("windowfocus", "--sync", str(other))
    app.call("panel_open", {"size": [700, 400]})
    if not wait_for(lambda: windows_named(b"File a task"), 10):
        failures.append("the capture window did not open again")
        return
    panel = windows_named(b"File a task")[0]
    if not wait_for(lambda: geometry(panel) == (350, 167, 700, 400), 5):
        failures.append(f"the saved size opened at {geometry(panel)}")
    app.call("window_show")
    app.call("panel_close")
    wait_for(lambda: not windows_named(b"File a task"), 5)
    if not wait_for(lambda: focused_name() == "Varnok", 5):
        failures.append(f"after window_show the focus went to {focused_name()!r}, not the main window")


def check_shortcut_held_elsewhere(app, failures):
    """Another X client grabs Ctrl+Alt+Shift+N first: registering it fails until that client lets go."""
    x11 = _x11()
    display = ctypes.c_void_p(x11.XOpenDisplay(None))
    root = ctypes.c_ulong(x11.XDefaultRootWindow(display))
    keycode = x11.XKeysymToKeycode(display, ctypes.c_ulong(ord("n")))
    control, shift, alt = 1 << 2, 1 << 0, 1 << 3
    x11.XGrabKey(display, keycode, control | shift | alt, root, 0, 1, 1)
    x11.XSync(display, 0)
    try:
        accelerator = "CommandOrControl+Alt+Shift+N"
        taken = app.call("plugin:global-shortcut|register", {"shortcuts": [accelerator], "handler": 1})
        if taken != ("err", f"could not take {accelerator}: the key combination is held elsewhere"):
            failures.append(f"registering a held combination answered {taken}")
    finally:
        x11.XCloseDisplay(display)
    # The X server lets go of a closed client's grabs once it reads that client's end, which on a busy
    # machine may come after the app's next request: the app is given a few tries, as a person would.
    register = lambda: app.call("plugin:global-shortcut|register", {"shortcuts": [accelerator], "handler": 1})  # noqa: E731
    if not wait_for(lambda: register() == ("ok", None), 5):
        failures.append("the combination could not be taken once the other program let go")


class Desk:
    """The main page leaves the shortcut alone, so this test alone decides who holds the keys."""

    def __init__(self, run):
        self.environment = run.environment()
        self.settings = f"{run.state}/active.json"
        write_json(self.settings, {"fileAnywhere": ""})


def capture_window(desk, app, failures):
    with other_application() as other:
        if other is None:
            failures.append("the other application did not show")
            return
        check_panel(app.bridge, other, desk.settings, failures)
        check_main_window_drops_the_memory(app.bridge, other, failures)
        check_shortcut_held_elsewhere(app.bridge, failures)


if __name__ == "__main__":
    run_road(capture_window, set_up=Desk, driver=False)
