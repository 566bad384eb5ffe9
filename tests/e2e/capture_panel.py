#!/usr/bin/python3
"""The capture panel in the real app: the global shortcut, pressed over another application, opens
the panel with its form drawn; a card typed there lands in board.json of the open project and,
after choosing it in the panel, of a project that is not open; each time the panel closes, the
focus goes back to the other application and the main window stays where it was, below it; and
a folder picker open in the main window leaves the panel its keys.

Run on a 1400x900 display with a session bus: on_virtual_display.sh capture_panel.py VARNOK FAKE_AGENT_BIN
"""
import ctypes
import os
import time

from capture_window import focused_name, geometry, other_application, xdotool
from desktop import _x11, wait_for, windows_named
from harness.script import run_road
from sandbox import make_repo, read_json, write_json

SHOP = "0a0b0c0d"
BLOG = "0b0b0c0d"


def stacking():
    """The top-level windows from the bottom of the stack to its top."""
    x11 = _x11()
    display = ctypes.c_void_p(x11.XOpenDisplay(None))
    root = x11.XDefaultRootWindow(display)
    root_return, parent_return = ctypes.c_ulong(), ctypes.c_ulong()
    children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
    x11.XQueryTree(display, ctypes.c_ulong(root), ctypes.byref(root_return), ctypes.byref(parent_return),
                   ctypes.byref(children), ctypes.byref(count))
    order = [children[i] for i in range(count.value)]
    x11.XCloseDisplay(display)
    return order


class Desk:
    def __init__(self, run):
        sandbox = run.sandbox
        self.state = run.state
        self.home = run.home
        self.environment = run.environment()
        os.makedirs(self.home)
        shop = make_repo(f"{sandbox}/repos/shop")
        blog = make_repo(f"{sandbox}/repos/blog")
        write_json(f"{self.state}/active.json", {"maxConcurrent": 2, "activeProjectId": SHOP, "openProjectIds": [SHOP]})
        write_json(f"{self.state}/projects/{SHOP}/project.json",
                   {"name": "Shop", "repos": [{"name": "shop", "path": shop, "defaultBranch": "main"}]})
        write_json(f"{self.state}/projects/{BLOG}/project.json",
                   {"name": "Blog", "repos": [{"name": "blog", "path": blog, "defaultBranch": "main"}]})
        for project in (SHOP, BLOG):
            write_json(f"{self.state}/projects/{project}/board.json", {"version": 2, "tasks": []})

    def cards(self, project):
        return read_json(f"{self.state}/projects/{project}/board.json", {"tasks": []})["tasks"]


def press_shortcut(app, other, seconds=60):
    """Presses the shortcut over the other application until the panel opens (the main page takes
    the shortcut once its start-up has entered the project), and waits for the panel to have the
    focus; answers the open state the main window sent it, or None."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        xdotool("windowfocus", "--sync", str(other))
        xdotool("key", "ctrl+alt+shift+n")
        if wait_for(lambda: windows_named(b"File a task"), 3):
            state = app.wait_event("varnok://panel-open", 20)
            focused = wait_for(lambda: focused_name() == "File a task", 5)
            return state if state != "none" and focused else None
    return None


def check_placed(failures, what):
    """The panel made ahead opens like one made on the press: 520 wide, a third of the free height
    above it, centred under the pointer (in the middle of the screen)."""
    panel = windows_named(b"File a task")
    at = geometry(panel[0]) if panel else None
    if not at or at[:3] != (440, 217, 520):
        failures.append(f"{what}: the panel opened at {at}")


# The panel's page shows the form for that project, its title with the focus.
FORM_FOR = """const title = document.querySelector('.capture-title');
return title !== null && document.activeElement === title &&
  document.querySelector('.capture-project select')?.value === arguments[0];"""


def wait_form(page, project, failures, what):
    """Waits until the panel's page has made the form for the project and focused its title. The
    test hears the main window's open state before the panel's page has made the form it asks
    for, on a busy machine by most of a second: keys sent before then go to no form or to the one
    being replaced (a Return in its project chooser files nothing), and are lost."""
    if page.switch_to("panel.html") and page.wait_for(FORM_FOR, 20, project):
        return True
    failures.append(f"{what}: the panel's page showed no form for the project with its title focused")
    return False


def type_into_panel(*keys):
    for key in keys:
        if key.startswith("+"):
            xdotool("key", "--delay", "60", key[1:])
        else:
            xdotool("type", "--delay", "25", key)


def check_closed_back(other, main, failures, what):
    if not wait_for(lambda: not windows_named(b"File a task"), 10):
        failures.append(f"{what}: the panel stayed open")
        return
    if not wait_for(lambda: focused_name() == "Other app", 5):
        failures.append(f"{what}: the focus went to {focused_name()!r}, not back to the other application")
    order = stacking()
    if order.index(main) > order.index(other):
        failures.append(f"{what}: the main window came forward over the other application")


def check_open_project(app, page, desk, other, main, failures):
    state = press_shortcut(app, other)
    if state is None:
        failures.append("the shortcut did not open the focused panel with a form")
        return False
    # From here on the driver drives the panel's page, which it lists once the panel was shown.
    if not page.switch_to("panel.html"):
        failures.append("the driver lists no window of the panel's page")
        return False
    page.wait_drawn(".capture-title")
    if not wait_form(page, SHOP, failures, "the first opening"):
        return False
    if state.get("projectId") != SHOP or [p["name"] for p in state.get("projects", [])] != ["Blog", "Shop"]:
        failures.append(f"the panel was told {state}")
    check_placed(failures, "the first opening")
    type_into_panel("Fix the login form", "+Tab", "The form drops the password.", "+shift+Tab", "+Return")
    if not wait_for(lambda: desk.cards(SHOP), 15):
        failures.append("the card typed in the panel did not land on the open project's board")
        return True
    [card] = desk.cards(SHOP)
    expected = {"id": state["taskId"], "title": "Fix the login form", "body": "Fix the login form\n\nThe form drops the password.",
                "column": "backlog", "repos": ["shop"], "baseByRepo": {"shop": "main"}}
    if {key: card.get(key) for key in expected} != expected:
        failures.append(f"the open project's board holds {card}")
    check_closed_back(other, main, failures, "filed into the open project")
    return True


def check_other_project(app, page, desk, other, main, failures):
    state = press_shortcut(app, other)
    if state is None:
        failures.append("the shortcut did not open the panel a second time")
        return
    check_placed(failures, "the second opening")
    # Each opening is a new window of the panel's page.
    if not wait_form(page, SHOP, failures, "the second opening"):
        return
    # Title, details, then the project chooser: Up picks Blog, which comes before Shop.
    type_into_panel("Write the release post", "+Tab", "+Tab", "+Up")
    switched = app.wait_event("varnok://panel-open", 10)
    if switched == "none" or switched.get("projectId") != BLOG or switched.get("taskId") == state.get("taskId"):
        failures.append(f"choosing Blog in the panel gave {switched}")
        return
    if not wait_form(page, BLOG, failures, "after choosing Blog"):
        return
    type_into_panel("+Return")
    if not wait_for(lambda: desk.cards(BLOG), 15):
        failures.append("the card did not land on the board of the project that is not open")
        return
    [card] = desk.cards(BLOG)
    if (card["id"], card["title"], card["repos"]) != (switched["taskId"], "Write the release post", ["blog"]):
        failures.append(f"Blog's board holds {card}")
    if len(desk.cards(SHOP)) != 1:
        failures.append(f"Shop's board changed too: {desk.cards(SHOP)}")
    check_closed_back(other, main, failures, "filed into a project that is not open")


def check_escape(app, page, other, main, failures):
    if press_shortcut(app, other) is None:
        failures.append("the shortcut did not open the panel a third time")
        return
    if not wait_form(page, SHOP, failures, "the third opening"):
        return
    type_into_panel("Never filed", "+Escape")
    if app.wait_event("varnok://panel-gone", 5) == "none":
        failures.append("Escape did not dismiss the panel")
    check_closed_back(other, main, failures, "dismissed with Escape")


def check_over_a_dialog(app, page, desk, other, main, failures):
    """A modal dialog of the main window (here its "New project" folder picker) leaves the panel
    its keys: they are typed into the panel, not into the dialog."""
    xdotool("windowfocus", "--sync", str(main))
    xdotool("key", "ctrl+shift+n")
    if not wait_for(lambda: windows_named(b"New project"), 10):
        failures.append("Control+Shift+N in the main window showed no folder picker")
        return
    if press_shortcut(app, other) is None or not wait_form(page, SHOP, failures, "over the folder picker"):
        failures.append("the shortcut did not open the panel over the main window's folder picker")
    else:
        try:
            page.wait_drawn(".capture-title")
        except AssertionError as error:
            failures.append(f"the panel's title over the folder picker: {error}")
        order = stacking()
        [panel], [picker] = windows_named(b"File a task"), windows_named(b"New project")
        if order.index(panel) < order.index(picker):
            failures.append("the panel opened below the main window's folder picker")
        type_into_panel("Filed over a dialog", "+Return")
        if not wait_for(lambda: len(desk.cards(SHOP)) == 2, 15):
            failures.append("a card typed in the panel while the main window's folder picker was open did not land")
        if not wait_for(lambda: not windows_named(b"File a task"), 10):
            failures.append("the panel filed over the folder picker stayed open")
    [picker] = windows_named(b"New project") or [None]
    if picker is None:
        failures.append("the main window's folder picker closed while the panel was typed into")
        return
    xdotool("windowfocus", "--sync", str(picker))
    xdotool("key", "Escape")
    if not wait_for(lambda: not windows_named(b"New project"), 10):
        failures.append("the folder picker did not close on Escape")


def capture_panel(desk, app, failures):
    with other_application() as other:
        if other is None:
            failures.append("the other application did not show")
            return
        main = int(xdotool("search", "--name", "^Varnok").split()[0])
        # The other application is in front, over the main window.
        xdotool("windowraise", str(other))
        xdotool("mousemove", "700", "450")
        main_at = geometry(main)
        if check_open_project(app.bridge, app.page, desk, other, main, failures):
            check_other_project(app.bridge, app.page, desk, other, main, failures)
            check_escape(app.bridge, app.page, other, main, failures)
            check_over_a_dialog(app.bridge, app.page, desk, other, main, failures)
        if geometry(main) != main_at:
            failures.append(f"the main window moved from {main_at} to {geometry(main)}")


if __name__ == "__main__":
    run_road(capture_panel, set_up=Desk, agents=True)
