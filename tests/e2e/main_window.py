#!/usr/bin/python3
"""The main window's life: closing it only hides it, a second start brings it back and ends
with 0, and the page can hide its own window.

Run on a display with a session bus: xvfb-run -a dbus-run-session -- main_window.py VARNOK
"""
import ctypes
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


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 12)]


def close_windows_named(title):
    """Asks every top-level window of that title to close, as a window manager's close button does."""
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    display = ctypes.c_void_p(x11.XOpenDisplay(None))
    root = x11.XDefaultRootWindow(display)
    root_return, parent_return = ctypes.c_ulong(), ctypes.c_ulong()
    children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
    x11.XQueryTree(display, ctypes.c_ulong(root), ctypes.byref(root_return), ctypes.byref(parent_return),
                   ctypes.byref(children), ctypes.byref(count))
    protocols = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
    delete = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    for i in range(count.value):
        name = ctypes.c_char_p()
        if x11.XFetchName(display, ctypes.c_ulong(children[i]), ctypes.byref(name)) and name.value == title:
            event = ClientMessage(type=33, window=children[i], message_type=protocols, format=32)
            event.data[0], event.data[1] = delete, 0
            x11.XSendEvent(display, ctypes.c_ulong(children[i]), 0, 0, ctypes.byref(event))
    x11.XFlush(display)
    x11.XCloseDisplay(display)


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
            first.terminate()
            first.wait(10)
    for failure in failures:
        print(f"FAIL: {failure}")
    print(f"{0 if failures else 1} passed, {1 if failures else 0} failed")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
