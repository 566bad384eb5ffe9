"""A window manager's full-screen part, enough for the app on a display that runs no window manager:
a window that asks for full screen (the _NET_WM_STATE client message to the root window) is given the
whole screen and the state property that says so; asked back, it gets its size and place again."""
import ctypes
import threading
import time

from desktop import ClientMessage, _x11

CLIENT_MESSAGE = 33
SUBSTRUCTURE_NOTIFY = 1 << 19
PROP_MODE_REPLACE = 0
XA_ATOM = 4
REMOVE, ADD, TOGGLE = 0, 1, 2


class FullScreenManager:
    def __init__(self):
        self.x11 = _x11()
        self.display = ctypes.c_void_p(self.x11.XOpenDisplay(None))
        self.root = ctypes.c_ulong(self.x11.XDefaultRootWindow(self.display))
        self.state = self.x11.XInternAtom(self.display, b"_NET_WM_STATE", 0)
        self.full_screen = self.x11.XInternAtom(self.display, b"_NET_WM_STATE_FULLSCREEN", 0)
        self.screen = (self.x11.XDisplayWidth(self.display, 0), self.x11.XDisplayHeight(self.display, 0))
        self.left = {}  # window → (x, y, width, height) before it went full screen
        self.x11.XSelectInput(self.display, self.root, SUBSTRUCTURE_NOTIFY)
        self.x11.XFlush(self.display)
        self._running = True
        self._thread = threading.Thread(target=self._serve, daemon=True)
        self._thread.start()

    def close(self):
        self._running = False
        self._thread.join(5)
        self.x11.XCloseDisplay(self.display)

    def _serve(self):
        event = ClientMessage()
        while self._running:
            if not self.x11.XPending(self.display):
                time.sleep(0.02)
                continue
            self.x11.XNextEvent(self.display, ctypes.byref(event))
            if event.type == CLIENT_MESSAGE and event.message_type == self.state and \
                    self.full_screen in (event.data[1], event.data[2]):
                self._set(event.window, event.data[0])

    def _set(self, window, action):
        on = action == ADD or (action == TOGGLE and window not in self.left)
        target = ctypes.c_ulong(window)
        if on and window not in self.left:
            self.left[window] = self._geometry(target)
            states = (ctypes.c_ulong * 1)(self.full_screen)
            self.x11.XChangeProperty(self.display, target, self.state, XA_ATOM, 32, PROP_MODE_REPLACE, states, 1)
            self.x11.XMoveResizeWindow(self.display, target, 0, 0, *self.screen)
        elif not on and window in self.left:
            x, y, width, height = self.left.pop(window)
            states = (ctypes.c_ulong * 0)()
            self.x11.XChangeProperty(self.display, target, self.state, XA_ATOM, 32, PROP_MODE_REPLACE, states, 0)
            self.x11.XMoveResizeWindow(self.display, target, x, y, width, height)
        self.x11.XFlush(self.display)

    def _geometry(self, window):
        root, x, y = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_int()
        width, height, border, depth = ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint()
        self.x11.XGetGeometry(self.display, window, ctypes.byref(root), ctypes.byref(x), ctypes.byref(y),
                              ctypes.byref(width), ctypes.byref(height), ctypes.byref(border), ctypes.byref(depth))
        return x.value, y.value, width.value, height.value
