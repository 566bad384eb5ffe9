#!/usr/bin/python3
"""A file manager as far as a drop target can tell: a small window at a given place whose drag offers
one folder as text/uri-list, the way file managers offer what they drag.

    file_manager.py FOLDER X Y     (the window's top-left corner on the screen; it is 120 x 120)
"""
import sys

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

TITLE = "Fake file manager"
SIZE = 120


def main():
    folder, x, y = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    window = Gtk.Window(title=TITLE)
    window.set_default_size(SIZE, SIZE)
    window.move(x, y)
    item = Gtk.EventBox()
    item.add(Gtk.Label(label="folder"))
    item.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, [Gtk.TargetEntry.new("text/uri-list", 0, 0)],
                         Gdk.DragAction.COPY)
    item.connect("drag-data-get", lambda _item, _context, data, _info, _time:
                 data.set_uris([GLib.filename_to_uri(folder, None)]))
    window.add(item)
    window.connect("destroy", Gtk.main_quit)
    window.show_all()
    Gtk.main()


if __name__ == "__main__":
    main()
