#!/usr/bin/python3
"""A window holding a bare web view whose page is only the main page's background colour, made as
the app makes its main window (software drawing when no render node is found): what WebKitGTK
itself takes on this machine to show a page. Ends when terminated. Used by startup.py."""
import glob
import os

if not glob.glob("/dev/dri/renderD*"):
    os.environ.setdefault("GDK_GL", "disable")
    os.environ.setdefault("WEBKIT_DISABLE_DMABUF_RENDERER", "1")
    os.environ.setdefault("WEBKIT_WEB_RENDER_DEVICE_FILE", "/dev/dri/none")

import gi  # noqa: E402

gi.require_version("Gtk", "3.0")
gi.require_version("WebKit2", "4.1")
from gi.repository import Gtk, WebKit2  # noqa: E402

window = Gtk.Window()
window.set_default_size(1280, 820)
window.move(0, 0)
settings = WebKit2.Settings()
settings.set_hardware_acceleration_policy(WebKit2.HardwareAccelerationPolicy.NEVER)
view = WebKit2.WebView(settings=settings)
window.add(view)
view.load_html("<html><body style='margin:0;background:#0a1929'></body></html>", "about:blank")
window.show_all()
Gtk.main()
