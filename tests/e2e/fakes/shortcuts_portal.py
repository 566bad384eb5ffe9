"""A fake desktop portal on the session bus that offers only GlobalShortcuts, as a Wayland desktop
does: it records the sessions made and the shortcuts bound in them, answers every request through
its request object as the portal does, and can press a bound shortcut (Activated, then Deactivated).
Its answer to a binding may be set to the refusal of the desktop or the person's cancelling."""
import threading

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

PORTAL_NAME = "org.freedesktop.portal.Desktop"
PORTAL_PATH = "/org/freedesktop/portal/desktop"
SHORTCUTS = "org.freedesktop.portal.GlobalShortcuts"

SHORTCUTS_XML = """<node><interface name="org.freedesktop.portal.GlobalShortcuts">
  <method name="CreateSession"><arg type="a{sv}" direction="in"/><arg type="o" direction="out"/></method>
  <method name="BindShortcuts">
    <arg type="o" direction="in"/><arg type="a(sa{sv})" direction="in"/><arg type="s" direction="in"/>
    <arg type="a{sv}" direction="in"/><arg type="o" direction="out"/>
  </method>
  <method name="ListShortcuts">
    <arg type="o" direction="in"/><arg type="a{sv}" direction="in"/><arg type="o" direction="out"/>
  </method>
  <property name="version" type="u" access="read"/>
  <signal name="Activated"><arg type="o"/><arg type="s"/><arg type="t"/><arg type="a{sv}"/></signal>
  <signal name="Deactivated"><arg type="o"/><arg type="s"/><arg type="t"/><arg type="a{sv}"/></signal>
</interface></node>"""

SESSION_XML = """<node><interface name="org.freedesktop.portal.Session">
  <method name="Close"/>
</interface></node>"""


# A request's response codes.
BOUND, CANCELLED, REFUSED = 0, 1, 2


def sender_part(sender):
    return sender.lstrip(":").replace(".", "_")


class ShortcutsPortal:
    def __init__(self):
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        self.sessions = {}  # session path -> {"sender", "closed", "shortcuts": [(id, {description, preferred_trigger})]}
        self.binding_answer = BOUND  # how BindShortcuts is answered; only a bound one is recorded
        self._lock = threading.Lock()
        self._session_interface = Gio.DBusNodeInfo.new_for_xml(SESSION_XML).interfaces[0]
        interface = Gio.DBusNodeInfo.new_for_xml(SHORTCUTS_XML).interfaces[0]
        self.bus.register_object(PORTAL_PATH, interface, self._call, self._property, None)
        self.bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
                           GLib.Variant("(su)", (PORTAL_NAME, 0)), None, Gio.DBusCallFlags.NONE, 5000, None)
        self._loop = GLib.MainLoop()
        threading.Thread(target=self._loop.run, daemon=True).start()

    def _property(self, connection, sender, path, interface, name):
        return GLib.Variant("u", 1)

    def _respond(self, sender, token, results, response=BOUND):
        """Answers a request on its object, as the portal does once the request is done."""
        path = f"{PORTAL_PATH}/request/{sender_part(sender)}/{token}"
        GLib.idle_add(lambda: self.bus.emit_signal(sender, path, "org.freedesktop.portal.Request", "Response",
                                                   GLib.Variant("(ua{sv})", (response, results))) and False)
        return path

    def _call(self, connection, sender, path, interface, method, parameters, invocation):
        if method == "CreateSession":
            (options,) = parameters.unpack()
            session = f"{PORTAL_PATH}/session/{sender_part(sender)}/{options['session_handle_token']}"
            with self._lock:
                self.sessions[session] = {"sender": sender, "closed": False, "shortcuts": []}
            self.bus.register_object(session, self._session_interface, self._session_call, None, None)
            request = self._respond(sender, options["handle_token"], {"session_handle": GLib.Variant("s", session)})
            invocation.return_value(GLib.Variant("(o)", (request,)))
        elif method == "BindShortcuts":
            session, shortcuts, _parent, options = parameters.unpack()
            if self.binding_answer != BOUND:
                request = self._respond(sender, options["handle_token"], {}, self.binding_answer)
                invocation.return_value(GLib.Variant("(o)", (request,)))
                return
            with self._lock:
                self.sessions[session]["shortcuts"] = shortcuts
            bound = [(name, {"description": GLib.Variant("s", values.get("description", "")),
                             "trigger_description": GLib.Variant("s", values.get("preferred_trigger", ""))})
                     for name, values in shortcuts]
            request = self._respond(sender, options["handle_token"], {"shortcuts": GLib.Variant("a(sa{sv})", bound)})
            invocation.return_value(GLib.Variant("(o)", (request,)))
        else:
            invocation.return_dbus_error("org.freedesktop.DBus.Error.NotSupported", method)

    def _session_call(self, connection, sender, path, interface, method, parameters, invocation):
        with self._lock:
            self.sessions[path]["closed"] = True
        invocation.return_value(None)

    def bound(self):
        """(session, shortcut id, preferred trigger) of every shortcut bound in a session still open."""
        with self._lock:
            return [(session, name, values.get("preferred_trigger")) for session, record in self.sessions.items()
                    if not record["closed"] for name, values in record["shortcuts"]]

    def press(self, session, shortcut):
        """The person presses and lets go of the shortcut's trigger."""
        for signal in ("Activated", "Deactivated"):
            self.bus.emit_signal(None, PORTAL_PATH, SHORTCUTS, signal,
                                 GLib.Variant("(osta{sv})", (session, shortcut, 0, {})))
