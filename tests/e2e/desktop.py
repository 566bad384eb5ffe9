"""Helpers for the desktop tests that run the app on a virtual display: the screen, X11 window
close requests, and the app's test bridge."""
import contextlib
import ctypes
import json
import socket
import subprocess
import threading
import time

import gi

gi.require_version("Gdk", "3.0")
from gi.repository import Gdk  # noqa: E402

PAGE_BACKGROUND = (0x0A, 0x19, 0x29)


def screen_at(x, y):
    shot = Gdk.pixbuf_get_from_window(Gdk.get_default_root_window(), x, y, 1, 1)
    return tuple(shot.get_pixels()[:3])


def pixels_unlike(box, colour):
    """How many pixels of the screen's box (x, y, width, height) differ from the colour (r, g, b)."""
    x, y, width, height = box
    shot = Gdk.pixbuf_get_from_window(Gdk.get_default_root_window(), x, y, width, height)
    pixels, stride, channels = shot.get_pixels(), shot.get_rowstride(), shot.get_n_channels()
    starts = (row * stride + column * channels for row in range(height) for column in range(width))
    return sum(1 for start in starts if tuple(pixels[start:start + 3]) != colour)


def save_screen(path):
    """The whole screen as a person sees it, as a PNG file."""
    root = Gdk.get_default_root_window()
    Gdk.pixbuf_get_from_window(root, 0, 0, root.get_width(), root.get_height()).savev(path, "png", [], [])


def whole_screen():
    """The screen's box (x, y, width, height)."""
    root = Gdk.get_default_root_window()
    return (0, 0, root.get_width(), root.get_height())


def screen_pixels(box):
    """The pixels of the screen's box (x, y, width, height), as bytes."""
    x, y, width, height = box
    return Gdk.pixbuf_get_from_window(Gdk.get_default_root_window(), x, y, width, height).get_pixels()


def wait_redrawn(box, before, seconds=10, still=0.5):
    """Waits until the screen's box shows other pixels than `before` and then holds still for a
    moment, as a window does once what a key did is drawn; answers whether it changed."""
    if not wait_for(lambda: screen_pixels(box) != before, seconds):
        return False
    shown, since = screen_pixels(box), time.monotonic()
    deadline = since + seconds
    while time.monotonic() - since < still and time.monotonic() < deadline:
        time.sleep(0.05)
        now = screen_pixels(box)
        if now != shown:
            shown, since = now, time.monotonic()
    return True


def main_window_shown():
    # Without a window manager the main window sits at the top left of the screen.
    return screen_at(600, 400) == PAGE_BACKGROUND


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 12)]


def _x11():
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    return x11


def windows_named(title):
    """The top-level windows of that title (bytes)."""
    x11 = _x11()
    display = ctypes.c_void_p(x11.XOpenDisplay(None))
    root = x11.XDefaultRootWindow(display)
    root_return, parent_return = ctypes.c_ulong(), ctypes.c_ulong()
    children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
    x11.XQueryTree(display, ctypes.c_ulong(root), ctypes.byref(root_return), ctypes.byref(parent_return),
                   ctypes.byref(children), ctypes.byref(count))
    found = []
    for i in range(count.value):
        name = ctypes.c_char_p()
        if x11.XFetchName(display, ctypes.c_ulong(children[i]), ctypes.byref(name)) and name.value == title:
            found.append(children[i])
    x11.XCloseDisplay(display)
    return found


class WindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", ctypes.c_ulong), ("window_class", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong),
                ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


IS_VIEWABLE = 2


def window_drawn_problem(title):
    """Why no top-level window of that title (bytes) is drawn where a person sees it, or None: it is
    mapped with a usable size on the screen, no other window lies over its centre, and the screen
    there is not the main page's background."""
    windows = windows_named(title)
    if not windows:
        return f"no window {title!r}"
    x11 = _x11()
    display = ctypes.c_void_p(x11.XOpenDisplay(None))
    try:
        root = x11.XDefaultRootWindow(display)
        screen = WindowAttributes()
        x11.XGetWindowAttributes(display, ctypes.c_ulong(root), ctypes.byref(screen))
        found = WindowAttributes()
        x11.XGetWindowAttributes(display, ctypes.c_ulong(windows[0]), ctypes.byref(found))
        if found.map_state != IS_VIEWABLE:
            return f"{title!r} is not shown"
        if found.width < 100 or found.height < 50:
            return f"{title!r} is {found.width} x {found.height}"
        if found.x < 0 or found.y < 0 or found.x + found.width > screen.width or found.y + found.height > screen.height:
            return f"{title!r} at {found.x},{found.y} ({found.width} x {found.height}) leaves the screen"
        centre = (found.x + found.width // 2, found.y + found.height // 2)
        top = _top_window_at(x11, display, root, centre)
        if top != windows[0]:
            return f"window {top} lies over {title!r}"
    finally:
        x11.XCloseDisplay(display)
    if screen_at(*centre) == PAGE_BACKGROUND:
        return f"{title!r} shows nothing at its centre"
    return None


def _top_window_at(x11, display, root, point):
    """The topmost shown top-level window holding the point (the tree lists them bottom first)."""
    root_return, parent_return = ctypes.c_ulong(), ctypes.c_ulong()
    children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
    x11.XQueryTree(display, ctypes.c_ulong(root), ctypes.byref(root_return), ctypes.byref(parent_return),
                   ctypes.byref(children), ctypes.byref(count))
    top = None
    for i in range(count.value):
        child = WindowAttributes()
        x11.XGetWindowAttributes(display, ctypes.c_ulong(children[i]), ctypes.byref(child))
        inside = child.x <= point[0] < child.x + child.width and child.y <= point[1] < child.y + child.height
        if child.map_state == IS_VIEWABLE and inside:
            top = children[i]
    return top


def close_windows_named(title):
    """Asks every top-level window of that title to close, as a window manager's close button does."""
    close_windows(windows_named(title))


def close_windows(windows):
    """Asks each of these windows to close, as a window manager's close button does."""
    x11 = _x11()
    display = ctypes.c_void_p(x11.XOpenDisplay(None))
    protocols = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
    delete = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    for window in windows:
        event = ClientMessage(type=33, window=window, message_type=protocols, format=32)
        event.data[0], event.data[1] = delete, 0
        x11.XSendEvent(display, ctypes.c_ulong(window), 0, 0, ctypes.byref(event))
    x11.XFlush(display)
    x11.XCloseDisplay(display)


def end_process(process, seconds=10):
    """Ends a process the test started: asked first, killed when it does not end in time."""
    process.terminate()
    try:
        process.wait(seconds)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def wait_for(condition, seconds=20):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.05)
    return False


def holds(condition, seconds):
    """Whether the condition stays true the whole time: for what must not happen, which no effect
    announces. Answers False as soon as it does not hold."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if not condition():
            return False
        time.sleep(0.05)
    return condition()


def came_forward_with(log_path, token):
    """Whether the app's log says a window came forward with this activation token: what the app
    handed the compositor, which may refuse a token it did not issue."""
    with open(log_path, errors="replace") as log:
        return any(line.rstrip().endswith(f"comes forward with the activation token {token}") for line in log)


def bridge_call(path, line):
    with socket.socket(socket.AF_UNIX) as bridge:
        bridge.connect(path)
        bridge.sendall(line.encode() + b"\n")
        return bridge.recv(4096).decode()


def report(failures):
    """Prints the failures and the closing count line; answers the exit status."""
    for failure in failures:
        print(f"FAIL: {failure}")
    print(f"{0 if failures else 1} passed, {1 if failures else 0} failed")
    return 1 if failures else 0


class Bridge:
    """One lasting connection to the app's test bridge: calls by id, and every event it sends. What
    the app sends is read as it comes: the app writes every event to each connection and waits
    while one is full, so a connection nobody reads would hold the app up."""

    def __init__(self, path):
        self._socket = socket.socket(socket.AF_UNIX)
        self._socket.connect(path)
        self._arrived = threading.Condition()
        self._open = True
        self._next_id = 1
        self.replies = {}
        self.events = []
        threading.Thread(target=self._read, daemon=True).start()

    def close(self):
        with contextlib.suppress(OSError):
            self._socket.shutdown(socket.SHUT_RDWR)
        self._socket.close()

    def _read(self):
        buffer = b""
        while True:
            try:
                chunk = self._socket.recv(65536)
            except OSError:
                chunk = b""
            with self._arrived:
                if not chunk:
                    self._open = False
                    self._arrived.notify_all()
                    return
                buffer += chunk
                while b"\n" in buffer:
                    line, buffer = buffer.split(b"\n", 1)
                    message = json.loads(line)
                    if "event" in message:
                        self.events.append((message["event"], message.get("payload")))
                    else:
                        self.replies[message["id"]] = message
                self._arrived.notify_all()

    def call(self, command, args=None, seconds=10):
        """Answers ("ok", value) or ("err", text)."""
        number = self._next_id
        self._next_id += 1
        self._socket.sendall(json.dumps({"id": number, "cmd": command, "args": args or {}}).encode() + b"\n")
        with self._arrived:
            self._arrived.wait_for(lambda: number in self.replies or not self._open, seconds)
            reply = self.replies.pop(number, {"err": "no answer"})
        return ("ok", reply["ok"]) if "ok" in reply else ("err", reply["err"])

    def wait_event(self, name, seconds=5):
        """The payload of the first event of that name not yet taken, or the string "none"."""
        def first():
            return next((index for index, (event, _) in enumerate(self.events) if event == name), None)
        with self._arrived:
            if not self._arrived.wait_for(lambda: first() is not None, seconds):
                return "none"
            return self.events.pop(first())[1]
