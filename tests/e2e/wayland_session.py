#!/usr/bin/python3
"""The app on a Wayland session, on a headless weston this script starts: the main window drawn
under the app id the launcher entry is named by; where no key combination can be taken, the error
line says so and names the command to bind, never that another app holds it; `varnok --capture`
opens the capture panel in the running copy, its form drawn at the panel's own size, the window
held to that size so that a tiling compositor floats it, and a title typed there and filed with
Enter lands on the board; a second start brings the hidden main
window back. Each start's activation token reaches the window it brings forward (the compositor
refuses a token it did not issue, so the app's log tells). Then, with a desktop portal that offers
global shortcuts on the session bus, the shortcut is bound there with the accelerator as its
preferred trigger, and its press opens the panel. Turned off and on in the menu, the desktop refuses
the binding, then the person cancels its dialog: each is said as it happened, with the command to
bind instead, in the error lines and under the menu's shortcut row; bound at last, the command goes.

Run with a session bus: on_virtual_display.sh wayland_session.py VARNOK
"""
import contextlib
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "fakes"))
from desktop import came_forward_with, wait_for  # noqa: E402
from harness.script import script  # noqa: E402
from sandbox import make_repo, read_json, write_json  # noqa: E402
from shortcuts_portal import BOUND, CANCELLED, REFUSED, ShortcutsPortal  # noqa: E402
from weston import Weston  # noqa: E402

SHOP = "0a0b0c0d"
FILED = "Fix the login form"
PANEL = "File a task"
ACCELERATOR = "CommandOrControl+Alt+Shift+N"
# The panel's page lays itself out at the size of the window it is drawn in.
PAGE_SIZE = "return [innerWidth, innerHeight]"
SHORTCUT_ROW = "File a task from anywhere"
# How the portal answers a binding → the error line's start, the note under the menu's shortcut row.
PORTAL_REFUSALS = [
    (REFUSED, "The desktop refused Ctrl+Alt+Shift+N for filing a task from anywhere.",
     "The desktop refused that key combination."),
    (CANCELLED, "Binding Ctrl+Alt+Shift+N for filing a task from anywhere was cancelled in the desktop's dialog.",
     "Binding that key combination was cancelled in the desktop's dialog."),
]


class Desk:
    """One project open, a Wayland display and no private state root, so that a second start hands
    over to the running copy."""

    def __init__(self, run, weston):
        self.binary = run.binary
        self.weston = weston
        self.log_path = run.evidence.app_log
        self.environment = run.environment(**weston.environment())
        for name in ("VARNOK_HOME", "DISPLAY"):
            self.environment.pop(name, None)
        self.state = state = f"{run.home}/.varnok"
        shop = make_repo(f"{run.sandbox}/repos/shop")
        write_json(f"{state}/active.json", {"activeProjectId": SHOP, "openProjectIds": [SHOP]})
        write_json(f"{state}/projects/{SHOP}/project.json",
                   {"name": "Shop", "repos": [{"name": "shop", "path": shop, "defaultBranch": "main"}]})
        write_json(f"{state}/projects/{SHOP}/board.json", {"version": 2, "tasks": []})

    def cards(self):
        return read_json(f"{self.state}/projects/{SHOP}/board.json", {"tasks": []})["tasks"]

    def main_windows(self):
        return [window for window in self.weston.toplevels() if window.title != PANEL and not window.destroyed]

    def start_again(self, *args, token):
        """Another start of the program, as a launcher or the desktop's key binding runs it, with the
        activation token the compositor gave it; answers its exit status."""
        environment = {key: value for key, value in self.environment.items() if key != "VARNOK_TEST_BRIDGE"}
        environment["XDG_ACTIVATION_TOKEN"] = token
        return subprocess.run([self.binary, *args], env=environment, stderr=subprocess.DEVNULL, timeout=60).returncode


def check_main_window(desk, app, failures):
    app.page.wait_drawn(".board-head")
    [main] = desk.main_windows()
    identifier = app.bridge.call("plugin:app|identifier")
    # The launcher entry is <identifier>.desktop, and docks group a window under the entry its app id names.
    if identifier != ("ok", main.app_id):
        failures.append(f"the main window's app id is {main.app_id!r}, the launcher entry's id {identifier}")


def check_no_shortcut_here(app, failures):
    program = app.bridge.call("mcp_server")[1]
    app.page.wait_drawn(".error-line", "This desktop lets no app take Ctrl+Alt+Shift+N for filing a task from anywhere")
    app.page.wait_drawn(".error-line", f"bind the command {program} --capture to a key")
    said = app.page.run("return document.querySelector('.error-lines').textContent")
    if "Another app may already hold it" in said:
        failures.append(f"the error lines blame another app: {said!r}")


def check_panel_drawn(desk, app, failures, what, file_a_card=False):
    """The panel's window is on the screen, held to one size; its page shows the form drawn at that size."""
    if not wait_for(lambda: desk.weston.shown(PANEL), 20):
        failures.append(f"{what}: no capture panel came up")
        return
    if not app.page.switch_to("panel.html"):
        failures.append(f"{what}: the driver lists no window of the panel's page")
        return
    app.page.wait_drawn(".capture-title")
    app.page.wait_drawn(".capture-act.primary", "Start")
    # The panel fits its window to the form once drawn: the page and the window agree once that settles.
    seen = {}

    def page_fills_window():
        [seen["panel"]] = desk.weston.shown(PANEL)
        seen["page"] = tuple(app.page.run(PAGE_SIZE))
        return seen["panel"].size is not None and seen["page"] == seen["panel"].size[:2]

    if not wait_for(page_fills_window, 10):
        failures.append(f"{what}: the panel's page is laid out at {seen['page']} in a window of {seen['panel'].size}")
    panel = seen["panel"]
    if panel.size is None or panel.min_size != panel.max_size or panel.min_size != panel.size[:2]:
        failures.append(f"{what}: the panel may be sized from {panel.min_size} to {panel.max_size}; a tiling compositor tiles it")
    if panel.app_id != desk.main_windows()[0].app_id:
        failures.append(f"{what}: the panel's app id {panel.app_id!r} is not the main window's")
    if file_a_card:
        # Enter in the title files the card, and the panel goes.
        app.page.type_into(".capture-title", FILED + "\ue007")
    else:
        app.bridge.call("panel_close")
    app.page.switch_to("index.html")
    if not wait_for(lambda: not desk.weston.shown(PANEL), 10):
        failures.append(f"{what}: the panel stayed on the screen")


def check_capture_command(desk, app, failures):
    status = desk.start_again("--capture", token="capture-token")
    if status != 0:
        failures.append(f"`varnok --capture` ended with {status}")
    if not wait_for(lambda: came_forward_with(desk.log_path, "capture-token"), 20):
        failures.append("the panel `varnok --capture` opened came forward without its token")
    check_panel_drawn(desk, app, failures, "varnok --capture", file_a_card=True)
    if not wait_for(lambda: [task.get("title") for task in desk.cards()] == [FILED], 20):
        failures.append(f"the card typed into the panel is not on the board: {desk.cards()}")


def check_second_start_raises(desk, app, failures):
    app.bridge.call("plugin:window|hide")
    if not wait_for(lambda: not desk.main_windows(), 10):
        failures.append("the main window did not hide")
        return
    status = desk.start_again(token="raise-token")
    if status != 0:
        failures.append(f"the second start ended with {status}")
    if not wait_for(lambda: desk.main_windows(), 20):
        failures.append("a second start did not bring the main window back")
    elif not wait_for(lambda: came_forward_with(desk.log_path, "raise-token"), 5):
        failures.append("the main window a second start brought back came forward without its token")


def without_portal(run, desk, failures):
    with run.start(desk.environment, shown=lambda: desk.main_windows()) as app:
        check_main_window(desk, app, failures)
        check_no_shortcut_here(app, failures)
        check_capture_command(desk, app, failures)
        check_second_start_raises(desk, app, failures)


def with_portal(run, desk, failures):
    portal = ShortcutsPortal()
    with run.start(desk.environment, shown=lambda: desk.main_windows()) as app:
        app.page.wait_drawn(".board-head")
        if not wait_for(lambda: portal.bound(), 60):
            failures.append("the shortcut was never bound through the desktop portal")
            return
        [(session, shortcut, trigger)] = portal.bound()
        if (shortcut, trigger) != (ACCELERATOR, "CTRL+ALT+SHIFT+n"):
            failures.append(f"the portal was asked to bind {shortcut!r} with the trigger {trigger!r}")
        said = app.page.run("return document.querySelector('.error-lines')?.textContent ?? ''")
        if said:
            failures.append(f"binding through the portal left error lines: {said!r}")
        portal.press(session, shortcut)
        check_panel_drawn(desk, app, failures, "the portal's shortcut")
        check_portal_refusals(portal, app, failures)


def shortcut_ticked(app):
    return app.page.run("""return [...document.querySelectorAll('.app-menu .row')]
        .find((row) => row.textContent.includes(arguments[0]))?.querySelector('.tick svg') != null""", SHORTCUT_ROW)


def turn_shortcut_off_and_on(app):
    """Through the application menu, as a person does; each turn waits for the row's tick."""
    app.page.run("""if (!document.querySelector('.app-menu'))
        document.querySelector('.app-badge .badge').dispatchEvent(new MouseEvent('mousedown', {bubbles: true}));""")
    for ticked in (False, True):
        app.page.run("""[...document.querySelectorAll('.app-menu .row')]
            .find((row) => row.textContent.includes(arguments[0])).click()""", SHORTCUT_ROW)
        if not wait_for(lambda: shortcut_ticked(app) == ticked, 10):
            raise AssertionError(f"the menu's shortcut row did not turn {'on' if ticked else 'off'}")


def check_portal_refusals(portal, app, failures):
    command = f"{app.bridge.call('mcp_server')[1]} --capture"
    for answer, line, note in PORTAL_REFUSALS:
        portal.binding_answer = answer
        turn_shortcut_off_and_on(app)
        app.page.wait_drawn(".error-line", f"{line} To file one from anywhere, bind the command {command} to a key")
        app.page.wait_drawn(".app-menu .capture-command", note)
        shown = app.page.run("return document.querySelector('.app-menu .capture-command').textContent")
        if not shown.endswith(f"keyboard settings: {command}"):
            failures.append(f"after {note!r} the menu's note reads {shown!r}")
    said = app.page.run("return document.querySelector('.error-lines').textContent")
    if "Another app may already hold it" in said:
        failures.append(f"the error lines blame another app for the portal's answers: {said!r}")
    portal.binding_answer = BOUND
    turn_shortcut_off_and_on(app)
    if not wait_for(lambda: app.page.run("return document.querySelector('.app-menu .capture-command') === null"), 20):
        failures.append("a binding the portal took at last left the command to bind under the menu's row")


def main():
    with script() as run:
        weston = Weston(run.sandbox)
        try:
            if not weston.running():
                run.failures.append("weston did not start")
                return
            desk = Desk(run, weston)
            without_portal(run, desk, run.failures)
            with_portal(run, desk, run.failures)
        finally:
            with contextlib.suppress(Exception):
                weston.close()


if __name__ == "__main__":
    main()
