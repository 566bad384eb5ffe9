#!/usr/bin/python3
"""Times the capture panel's opening under an X display; see capture_panel.sh."""
import ctypes
import json
import os
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time

import gi

gi.require_version("Gdk", "3.0")
from gi.repository import Gdk  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tests", "e2e"))
from capture_window import OTHER_APP, xdotool  # noqa: E402
from desktop import main_window_shown, wait_for, windows_named  # noqa: E402
from main_road import make_repo, write_json  # noqa: E402

RUNS = 10
# Between runs: the closed panel's successor is made ahead and its page loaded in this time, even on a busy machine.
MADE_AHEAD_SECONDS = 6
PROJECT = "0a0b0c0d"
# With the pointer in the middle of a 1400x900 screen the panel opens 520x249 at (440, 217):
# its title field's caret stands at the left of this box once the field has the focus.
CARET_BOX = (452, 238, 10, 32)
CARET = 600  # the text colour's channels add up to more; the placeholder's to less
DARK = 200  # the panel's own background adds up to less; the window's blank first frame to more


def caret_painted():
    """A bright caret on the panel's dark background (the window's blank first frame is all light)."""
    shot = Gdk.pixbuf_get_from_window(Gdk.get_default_root_window(), *CARET_BOX)
    pixels, stride, channels = shot.get_pixels(), shot.get_rowstride(), shot.get_n_channels()
    sums = [sum(pixels[row * stride + col * channels : row * stride + col * channels + 3])
            for row in range(CARET_BOX[3]) for col in range(CARET_BOX[2])]
    return any(value > CARET for value in sums) and any(value < DARK for value in sums)


class Keys:
    """Key presses sent straight to the X server (XTest), without a helper program's start."""

    def __init__(self):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtest = ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XStringToKeysym.restype = ctypes.c_ulong
        self.display = ctypes.c_void_p(self.x11.XOpenDisplay(None))

    def chord(self, *names):
        codes = [self.x11.XKeysymToKeycode(self.display, self.x11.XStringToKeysym(name.encode())) for name in names]
        for code in codes:
            self.xtest.XTestFakeKeyEvent(self.display, code, True, 0)
        for code in reversed(codes):
            self.xtest.XTestFakeKeyEvent(self.display, code, False, 0)
        self.x11.XFlush(self.display)


class Events:
    """The test bridge's events, each with the moment it arrived."""

    def __init__(self, path):
        self.socket = socket.socket(socket.AF_UNIX)
        self.socket.connect(path)
        self.heard = []
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        buffer = b""
        while True:
            chunk = self.socket.recv(65536)
            if not chunk:
                return
            buffer += chunk
            while b"\n" in buffer:
                line, buffer = buffer.split(b"\n", 1)
                message = json.loads(line)
                if "event" in message:
                    self.heard.append((time.monotonic(), message["event"]))

    def first_after(self, name, start):
        return next((at - start for at, event in self.heard if event == name and at >= start), None)


def one_run(keys, events, other):
    time.sleep(MADE_AHEAD_SECONDS)
    xdotool("windowfocus", "--sync", str(other))
    time.sleep(0.5)
    start = time.monotonic()
    keys.chord("Control_L", "Alt_L", "Shift_L", "n")
    mapped = None
    while not caret_painted():
        if mapped is None and windows_named(b"File a task"):
            mapped = time.monotonic() - start
        if time.monotonic() - start > 20:
            raise RuntimeError("the panel's title was not painted with the focus")
    painted = time.monotonic() - start
    figures = (mapped or painted, events.first_after("varnok://panel-ready", start), events.first_after("varnok://panel-open", start), painted)
    keys.chord("Escape")
    if not wait_for(lambda: not windows_named(b"File a task"), 10):
        raise RuntimeError("the panel did not close")
    return figures


def main():
    binary = sys.argv[1]
    with tempfile.TemporaryDirectory() as sandbox:
        state = f"{sandbox}/state"
        repo = make_repo(f"{sandbox}/repos/shop")
        write_json(f"{state}/active.json", {"activeProjectId": PROJECT})
        write_json(f"{state}/projects/{PROJECT}/project.json", {"name": "Shop", "repos": [{"name": "shop", "path": repo, "defaultBranch": "main"}]})
        environment = dict(os.environ, HOME=f"{sandbox}/home", VARNOK_HOME=state, VARNOK_TEST_BRIDGE=f"{sandbox}/bridge")
        other_app = subprocess.Popen(["/usr/bin/python3", "-c", OTHER_APP], stderr=subprocess.DEVNULL)
        app = subprocess.Popen([binary], env=environment, stderr=subprocess.DEVNULL)
        try:
            if not wait_for(main_window_shown, 60) or not wait_for(lambda: windows_named(b"Other app"), 10):
                raise RuntimeError("the app or the other application did not show")
            events = Events(f"{sandbox}/bridge")
            [other] = windows_named(b"Other app")
            xdotool("mousemove", "700", "450")
            keys = Keys()
            # The main page takes the shortcut once its start-up has entered the project.
            if not wait_for(lambda: (keys.chord("Control_L", "Alt_L", "Shift_L", "n"), wait_for(lambda: windows_named(b"File a task"), 2))[1], 60):
                raise RuntimeError("the shortcut never opened the panel")
            # The first page may still be loading: Escape goes to its form.
            if not wait_for(lambda: events.first_after("varnok://panel-open", 0) is not None, 30):
                raise RuntimeError("the panel was never told what to show")
            time.sleep(0.5)
            keys.chord("Escape")
            if not wait_for(lambda: not windows_named(b"File a task"), 10):
                raise RuntimeError("the first panel did not close")
            runs = [one_run(keys, events, other) for _ in range(RUNS)]
        finally:
            app.terminate()
            app.wait(10)
            other_app.terminate()
            other_app.wait(10)
    names = ["window mapped", "panel-ready heard", "panel-open heard", "title painted with the focus"]
    print(f"capture panel, made ahead, press of the shortcut to ..., median (max) of {RUNS} runs; "
          f"load average {os.getloadavg()[0]:.1f}")
    for index, name in enumerate(names):
        values = [run[index] * 1000 for run in runs if run[index] is not None]
        print(f"  {name:30} {statistics.median(values):7.1f} ms ({max(values):.1f} ms)")


if __name__ == "__main__":
    main()
