#!/usr/bin/python3
"""The tray and notifications on a Wayland session, a headless weston of the script's own. Without
any tray host the app starts quietly (no critical complaint from the toolkit about a tray it cannot
have there), and its StatusNotifier item registers with a watcher that appears later. Then a primary
click on the icon, the menu's "Open Varnok" and a notification's click each bring the hidden main
window back with the activation token the tray host or the notification server handed over first.
The compositor refuses a token it did not issue, so the app's log tells which one the window came
forward with.

Run on a display with a session bus: on_virtual_display.sh tray_on_wayland.py VARNOK
"""
import os
import subprocess

from desktop import Bridge, came_forward_with, end_process, wait_for
from fakes.session_services import SessionServices
from harness.app import listening
from harness.script import script
from tray_and_notifications import Tray
from weston import Weston

PANEL = "File a task"


def main_windows(weston):
    return [window for window in weston.toplevels() if window.title != PANEL and not window.destroyed]


def check_brought_back(what, token, bring, bridge, weston, log_path, failures):
    """Hides the main window; `bring` hands the token over and brings it back."""
    bridge.call("plugin:window|hide")
    if not wait_for(lambda: not main_windows(weston), 10):
        failures.append(f"{what}: the main window did not hide")
        return
    bring()
    if not wait_for(lambda: main_windows(weston), 10):
        failures.append(f"{what} did not bring the main window back")
    elif not wait_for(lambda: came_forward_with(log_path, token), 5):
        failures.append(f"{what} brought the main window forward without the token {token!r}")


def check_tokens(services, bridge, weston, log_path, failures):
    tray = Tray.registered(services)
    _, ids, _ = tray.menu()

    def click():
        services.provide_token(tray.sender, tray.path, "tray-click-token")
        services.call(tray.sender, tray.path, "org.kde.StatusNotifierItem", "Activate", (0, 0), "(ii)")

    def open_from_menu():
        services.provide_token(tray.sender, tray.path, "tray-menu-token")
        tray.choose(ids["Open Varnok"])

    check_brought_back("a primary click on the icon", "tray-click-token", click, bridge, weston, log_path, failures)
    check_brought_back("the tray's Open Varnok", "tray-menu-token", open_from_menu, bridge, weston, log_path,
                       failures)
    card = {"title": "Waiting for you", "body": "Waiting", "project": "0a1b2c3d", "card": "4e5f6a7b"}
    if bridge.call("notify_card", card) != ("ok", None) or not wait_for(services.shown_notifications, 5):
        failures.append("no notification reached the server")
        return
    number = services.shown_notifications()[-1].number
    check_brought_back("a notification's click", "notification-token",
                       lambda: services.click_notification(number, token="notification-token"), bridge, weston,
                       log_path, failures)


def tray_on_wayland():
    with script() as run:
        weston = Weston(run.sandbox)
        try:
            if not weston.running():
                run.failures.append("weston did not start")
                return
            environment = run.environment(**weston.environment())
            del environment["DISPLAY"]
            with run.evidence.open_app_log() as log:
                app = subprocess.Popen([run.binary], env=environment, stdout=log, stderr=log)
            try:
                if not wait_for(lambda: listening(environment["VARNOK_TEST_BRIDGE"]), 60):
                    run.failures.append("the app's test bridge did not answer")
                    return
                bridge = Bridge(environment["VARNOK_TEST_BRIDGE"])
                # The page's start-up puts the tray in its normal form; by then the tray was made.
                wait_for(lambda: os.path.exists(f"{run.state}/active.json"), 30)
                services = SessionServices()
                if wait_for(services.registered_items, 10):
                    check_tokens(services, bridge, weston, run.evidence.app_log, run.failures)
                else:
                    run.failures.append("the tray icon did not register with the watcher that came later")
                bridge.call("plugin:process|exit", {"code": 0}, seconds=5)
                bridge.close()
                app.wait(30)
            finally:
                if app.poll() is None:
                    end_process(app)
            with open(run.evidence.app_log, errors="replace") as log:
                complaints = [line.strip() for line in log if "Gtk-CRITICAL" in line]
            if complaints:
                run.failures.append(f"the app started on Wayland with: {complaints[:3]}")
        finally:
            weston.close()


if __name__ == "__main__":
    tray_on_wayland()
