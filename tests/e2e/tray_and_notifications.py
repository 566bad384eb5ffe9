#!/usr/bin/python3
"""The tray's menu in its normal and waiting forms, what its items do, and a card notification
whose click comes back as an event: the app against fake session services. (Quitting while
agents work is quit_and_notifications.py's.)

Run on a display with a session bus: on_virtual_display.sh tray_and_notifications.py VARNOK
"""
import os
import subprocess

from desktop import main_window_shown, wait_for
from fakes.session_services import SessionServices
from gi.repository import GLib
from harness.script import run_road

NORMAL_FORM = [("Open Varnok", True), "-", ("Quit when agents finish", True), ("Quit Varnok", True)]
WAITING = "Waiting for 2 agents: Fix login, Docs"
WAITING_FORM = [(WAITING, False), "-", ("Open Varnok", True), "-", ("Quit now", True), ("Cancel quit", True)]


class Tray:
    def __init__(self, services, sender, item_path):
        self.services, self.sender, self.path = services, sender, item_path

    @staticmethod
    def registered(services):
        """The tray item the app registered first with the fake watcher."""
        sender, service = services.registered_items()[0]
        return Tray(services, sender, service if service.startswith("/") else "/StatusNotifierItem")

    def item_property(self, name):
        return self.services.call(self.sender, self.path, "org.freedesktop.DBus.Properties", "Get",
                                  ("org.kde.StatusNotifierItem", name), "(ss)")[0]

    def menu(self):
        """The top-level items as (label, enabled) or "-", with their ids and shortcuts."""
        _, (_, _, children) = self.services.call(self.sender, self.item_property("Menu"), "com.canonical.dbusmenu",
                                                 "GetLayout", (0, -1, []), "(iias)")
        entries, ids, shortcuts = [], {}, {}
        for number, properties, _ in children:
            if properties.get("type") == "separator":
                entries.append("-")
                continue
            entries.append((properties["label"], properties.get("enabled", True)))
            ids[properties["label"]] = number
            shortcuts[properties["label"]] = properties.get("shortcut")
        return entries, ids, shortcuts

    def choose(self, item):
        self.services.call(self.sender, self.item_property("Menu"), "com.canonical.dbusmenu", "Event",
                           (item, "clicked", GLib.Variant("s", ""), 0), "(isvu)")


def check_tray(app, tray, failures):
    entries, ids, shortcuts = tray.menu()
    if entries != NORMAL_FORM:
        failures.append(f"the tray menu started as {entries}")
    if shortcuts.get("Quit Varnok") != [["Control", "q"]]:
        failures.append(f"Quit Varnok shows the shortcut {shortcuts.get('Quit Varnok')}")
    # The picture travels with the item, so the host needs no file of ours; its make-up is tray_image_test's.
    pixmaps = tray.item_property("IconPixmap")
    if not pixmaps or [(width, height, len(pixels)) for width, height, pixels in pixmaps][0] != (44, 44, 44 * 44 * 4):
        failures.append(f"the icon's pictures are {[(w, h, len(p)) for w, h, p in pixmaps or []]}")

    if app.call("quit_waiting", {"waiting": WAITING}) != ("ok", None):
        failures.append("quit_waiting with a text failed")
    entries, ids, _ = tray.menu()
    if entries != WAITING_FORM:
        failures.append(f"the waiting form is {entries}")
    if tray.item_property("Title") != WAITING:
        failures.append(f"the waiting tooltip is {tray.item_property('Title')!r}")

    app.call("plugin:window|hide")
    tray.choose(ids[WAITING])
    tray.choose(ids["Open Varnok"])
    if not wait_for(main_window_shown, 5):
        failures.append("Open Varnok did not bring the main window back")
    for click, method in (("a middle click", "SecondaryActivate"), ("a primary click", "Activate")):
        app.call("plugin:window|hide")
        wait_for(lambda: not main_window_shown(), 5)
        tray.services.call(tray.sender, tray.path, "org.kde.StatusNotifierItem", method, (0, 0), "(ii)")
        if not wait_for(main_window_shown, 5):
            failures.append(f"{click} on the icon did not bring the main window back")
    quit_events = [name for name, _ in app.events if name.startswith("varnok://")]
    if quit_events:
        failures.append(f"the waiting line or Open Varnok sent {quit_events}")

    # "Cancel quit" reaches the page, which puts the tray back in its normal form.
    tray.choose(tray.menu()[1]["Cancel quit"])
    if app.wait_event("varnok://cancel-quit") is not None:
        failures.append("Cancel quit did not send varnok://cancel-quit")
    if not wait_for(lambda: tray.menu()[0] == NORMAL_FORM, 5):
        failures.append(f"after Cancel quit the menu is {tray.menu()[0]}")
    if not tray.item_property("Title").startswith("Varnok \u2014 /"):
        failures.append(f"the normal tooltip is {tray.item_property('Title')!r}")


def check_quit_now(app, tray, process, failures):
    """"Quit now" of the waiting form ends the app with status 0, whatever it waits on."""
    app.call("quit_waiting", {"waiting": WAITING})
    _, ids, _ = tray.menu()
    tray.choose(ids["Quit now"])
    try:
        status = process.wait(20)
    except subprocess.TimeoutExpired:
        failures.append("Quit now did not end the app")
        return
    if status != 0:
        failures.append(f"Quit now ended the app with {status}")


def check_notification(app, services, failures):
    card = {"title": "Waiting for you", "body": "Fix <b>login</b> & <img src='http://x/y.png'>",
            "project": "0a1b2c3d", "card": "4e5f6a7b"}
    if app.call("notify_card", card) != ("ok", None):
        failures.append("notify_card failed against the notification server")
    if not wait_for(services.shown_notifications, 5):
        failures.append("no notification reached the server")
        return
    number, summary, body, actions, app_icon, hints = services.shown_notifications()[-1]
    # The server reads markup, so the card's text reaches it escaped and shows as written.
    escaped = "Fix &lt;b&gt;login&lt;/b&gt; &amp; &lt;img src=&apos;http://x/y.png&apos;&gt;"
    if (summary, body) != (card["title"], escaped) or "default" not in actions:
        failures.append(f"the notification showed {(summary, body, actions)}")
    # The server names the app by its launcher entry and shows the icon of the same name: the app's id.
    _, app_id = app.call("plugin:app|identifier")
    if hints.get("desktop-entry") != app_id or app_icon != app_id:
        failures.append(f"the notification came with the entry {hints.get('desktop-entry')!r} and icon {app_icon!r}")
    services.click_notification(number)
    clicked = app.wait_event("varnok://notification-clicked")
    if clicked != {"project": "0a1b2c3d", "card": "4e5f6a7b"} or list(clicked) != ["project", "card"]:
        failures.append(f"the click sent {clicked!r}")


class Desk:
    """The fake session services, there before the app starts."""

    def __init__(self, run):
        self.state = run.state
        self.services = SessionServices()
        self.environment = run.environment()


def tray_and_notifications(desk, app, failures):
    if not wait_for(desk.services.registered_items, 30):
        failures.append("the app did not start with its tray icon")
        return
    # The page puts the tray in its normal form as it starts up, before it stores the cap.
    wait_for(lambda: os.path.exists(f"{desk.state}/active.json"), 30)
    tray = Tray.registered(desk.services)
    check_tray(app.bridge, tray, failures)
    check_notification(app.bridge, desk.services, failures)
    check_quit_now(app.bridge, tray, app.process, failures)


if __name__ == "__main__":
    run_road(tray_and_notifications, set_up=Desk, driver=False)
