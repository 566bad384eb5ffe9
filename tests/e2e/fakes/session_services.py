"""Fake desktop services on the session bus, enough for the app: a StatusNotifier watcher that
records the tray items registering with it, and a notification server that records what it is
asked to show and can report a click on one. Where a real host or server has an activation token
for the window a click brings forward, it hands it over first: so can these."""
import threading
from collections import namedtuple

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

WATCHER_XML = """<node><interface name="org.kde.StatusNotifierWatcher">
  <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
  <method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
  <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
  <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
  <property name="ProtocolVersion" type="i" access="read"/>
  <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
</interface></node>"""

NOTIFICATIONS_XML = """<node><interface name="org.freedesktop.Notifications">
  <method name="GetCapabilities"><arg type="as" direction="out"/></method>
  <method name="Notify">
    <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
    <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
    <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
  </method>
  <method name="CloseNotification"><arg type="u" direction="in"/></method>
  <method name="GetServerInformation">
    <arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/>
    <arg type="s" direction="out"/>
  </method>
  <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
  <signal name="ActivationToken"><arg type="u"/><arg type="s"/></signal>
  <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
</interface></node>"""


# One Notify call as the server received it; hints are unpacked to Python values.
Notification = namedtuple("Notification", "number summary body actions app_icon hints")


class SessionServices:
    def __init__(self):
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        self.items = []  # (sender, service or path) of each registered tray item
        self.notifications = []  # Notification records
        self._lock = threading.Lock()
        self._register(WATCHER_XML, "/StatusNotifierWatcher", self._watcher_call, self._watcher_property)
        self._register(NOTIFICATIONS_XML, "/org/freedesktop/Notifications", self._notifications_call, None)
        for name in ("org.kde.StatusNotifierWatcher", "org.freedesktop.Notifications"):
            self.bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                               "RequestName", GLib.Variant("(su)", (name, 0)), None,
                               Gio.DBusCallFlags.NONE, 5000, None)
        self._loop = GLib.MainLoop()
        threading.Thread(target=self._loop.run, daemon=True).start()

    def _register(self, xml, path, on_call, on_property):
        interface = Gio.DBusNodeInfo.new_for_xml(xml).interfaces[0]
        self.bus.register_object(path, interface, on_call, on_property, None)

    def _watcher_call(self, connection, sender, path, interface, method, parameters, invocation):
        if method == "RegisterStatusNotifierItem":
            with self._lock:
                self.items.append((sender, parameters.unpack()[0]))
        invocation.return_value(None)

    def _watcher_property(self, connection, sender, path, interface, name):
        if name == "RegisteredStatusNotifierItems":
            with self._lock:
                return GLib.Variant("as", [service for _, service in self.items])
        if name == "IsStatusNotifierHostRegistered":
            return GLib.Variant("b", True)
        return GLib.Variant("i", 0)

    def _notifications_call(self, connection, sender, path, interface, method, parameters, invocation):
        if method == "GetCapabilities":
            invocation.return_value(GLib.Variant("(as)", (["actions", "body", "body-markup"],)))
        elif method == "GetServerInformation":
            invocation.return_value(GLib.Variant("(ssss)", ("fake", "tests", "1", "1.2")))
        elif method == "Notify":
            _, _, app_icon, summary, body, actions, hints, _ = parameters.unpack()
            with self._lock:
                number = len(self.notifications) + 1
                self.notifications.append(Notification(number, summary, body, actions, app_icon, hints))
            invocation.return_value(GLib.Variant("(u)", (number,)))
        else:
            invocation.return_value(None)

    def click_notification(self, number, token=None):
        """A click on the notification; the server's activation token for it, when given, comes first."""
        signals = [("ActivationToken", token)] if token is not None else []
        for signal, argument in signals + [("ActionInvoked", "default")]:
            self.bus.emit_signal(None, "/org/freedesktop/Notifications", "org.freedesktop.Notifications", signal,
                                 GLib.Variant("(us)", (number, argument)))

    def provide_token(self, sender, item_path, token):
        """A tray host hands an item the activation token it has, before a click on the item or on its menu."""
        self.call(sender, item_path, "org.kde.StatusNotifierItem", "ProvideXdgActivationToken", (token,), "(s)")

    def leave_watcher(self):
        """The watcher's name goes from the bus, as when the desktop's tray host ends."""
        self.bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ReleaseName",
                           GLib.Variant("(s)", ("org.kde.StatusNotifierWatcher",)), None, Gio.DBusCallFlags.NONE,
                           5000, None)

    def registered_items(self):
        with self._lock:
            return list(self.items)

    def shown_notifications(self):
        with self._lock:
            return list(self.notifications)

    def call(self, name, path, interface, method, args, signature):
        return self.bus.call_sync(name, path, interface, method, GLib.Variant(signature, args) if args else None,
                                  None, Gio.DBusCallFlags.NONE, 5000, None).unpack()
