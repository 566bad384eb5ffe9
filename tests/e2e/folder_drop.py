#!/usr/bin/python3
"""A folder dragged from a file manager and dropped on the start screen's field fills in its path,
which is then checked as a repository and drawn as usable: the app with a real drag and drop (XDND)
from another program.

Run on a display with a session bus: on_virtual_display.sh folder_drop.py VARNOK
"""
import os
import subprocess
import time

from desktop import wait_for, windows_named
from harness.script import run_road
from sandbox import make_repo

FILE_MANAGER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fakes", "file_manager.py")
# Right of the main window (1280 wide at the screen's left), on the 1400-pixel screen.
FILE_MANAGER_AT = (1280, 0)


class Folder:
    """A repository in the sandbox, for a person to drop."""

    def __init__(self, run):
        self.repo = make_repo(f"{run.sandbox}/repos/shop")
        self.environment = run.environment()


def drag_and_drop(start, end):
    """Presses on one point of the screen, moves in steps to another and lets go there."""
    (x1, y1), (x2, y2) = start, end
    subprocess.run(["xdotool", "mousemove", str(x1), str(y1), "mousedown", "1"], check=True, timeout=10)
    # The drag starts once the pointer moved past the toolkit's threshold; the target sees the motion over it.
    for step in range(1, 31):
        subprocess.run(["xdotool", "mousemove", str(x1 + (x2 - x1) * step // 30), str(y1 + (y2 - y1) * step // 30)],
                       check=True, timeout=10)
        time.sleep(0.05)
    for _ in range(5):
        subprocess.run(["xdotool", "mousemove_relative", "--", "1", "1"], check=True, timeout=10)
        time.sleep(0.1)
    subprocess.run(["xdotool", "mouseup", "1"], check=True, timeout=10)


def folder_drop(folder, app, failures):
    page = app.page
    page.wait_drawn("main.start input")
    # This home has no agents and no git identity: the notice that says so comes once the start-up
    # has checked them, after the start screen, and moves the field down. Aim once it is there.
    page.wait_drawn(".notice button", "Check again")
    manager = subprocess.Popen(["/usr/bin/python3", FILE_MANAGER, folder.repo, *map(str, FILE_MANAGER_AT)])
    try:
        if not wait_for(lambda: windows_named(b"Fake file manager"), 20):
            failures.append("the fake file manager showed no window")
            return
        field = page.run("""
            const box = document.querySelector("main.start input").getBoundingClientRect();
            return [Math.round(window.screenX + box.left + box.width / 2), Math.round(window.screenY + box.top + box.height / 2)];""")
        drag_and_drop((FILE_MANAGER_AT[0] + 60, FILE_MANAGER_AT[1] + 60), field)
        filled = lambda: page.run('return document.querySelector("main.start input").value;')  # noqa: E731
        if not wait_for(lambda: filled() == folder.repo, 10):
            failures.append(f"the dropped folder filled in {filled()!r}")
            return
        # The path is checked as if typed, and the repository is shown as usable.
        page.wait_drawn("main.start p.repo.ok", folder.repo)
    finally:
        manager.terminate()
        manager.wait(10)


if __name__ == "__main__":
    run_road(folder_drop, set_up=Folder)
