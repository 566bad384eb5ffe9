#!/usr/bin/python3
"""Room at a laptop's screen in the real app: at 1366 × 768, with the assistant open and a card's
agent running, the board and card panes keep 300 px each way, the card's terminal shows at least 16
rows, and the assistant's key stays drawn. The screen is kept as card-and-assistant-1366x768.png in
the build's shots folder when one is named.

Run on a display with a session bus: on_virtual_display.sh window_room.py VARNOK FAKE_AGENT_BIN
"""
import os

from desktop import save_screen, wait_for
from harness.script import run_road
from sandbox import make_repo, write_json

PROJECT = "0c0c0d0e"
CARD = "c0000001"
WAIT_SECONDS = 60
SIZE = (1366, 768)


class Room:
    def __init__(self, run):
        self.records = run.records
        self.environment = run.environment("Room")
        project_dir = f"{run.state}/projects/{PROJECT}"
        os.makedirs(run.home)
        write_json(f"{run.home}/.claude.json", {"hasCompletedOnboarding": True})
        with open(f"{run.home}/.gitconfig", "w") as config:
            config.write("[user]\n\tname = Room Test\n\temail = room@example.com\n")
        repo = make_repo(f"{run.sandbox}/repos/api")
        write_json(f"{run.state}/active.json", {"maxConcurrent": 1, "activeProjectId": PROJECT})
        write_json(f"{project_dir}/project.json",
                   {"name": "Sandbox", "repos": [{"name": "api", "path": repo, "defaultBranch": "main"}]})
        write_json(f"{project_dir}/board.json", {"version": 2, "dockOpen": True, "tasks": [{
            "id": CARD, "title": "Fix the login form", "body": "Fix the login form, please.", "column": "ready",
            "createdAt": "2026-12-01T10:00:00.000Z", "repos": ["api"], "baseByRepo": {"api": "main"}, "agent": "claude"}]})
        with open(f"{self.records}/{CARD}.script", "w") as out:
            out.write("idle")


PANE_BOXES = """
    return ['.board-pane', '.review-pane'].map((selector) => {
      const box = document.querySelector(selector).getBoundingClientRect();
      const inside = box.left >= 0 && box.top >= 0 && box.right <= innerWidth && box.bottom <= innerHeight;
      return [selector, Math.round(box.width), Math.round(box.height), inside];
    });"""


def window_room(room, app, failures):
    page = app.page
    page.set_size(*SIZE)
    tile = f'[data-column="development"] [data-card="{CARD}"]'
    if not page.wait_for("return !!document.querySelector(arguments[0])", WAIT_SECONDS, tile):
        failures.append("the card's agent did not start")
        return
    page.run("document.querySelector(arguments[0]).click()", tile)
    page.wait_drawn(".session-toggle button", "Terminal", WAIT_SECONDS)
    page.run("[...document.querySelectorAll('.session-toggle button')].find((b) => b.textContent === 'Terminal').click()")
    page.wait_drawn(".xterm-rows > div", "fake claude ready in", WAIT_SECONDS)
    page.wait_drawn(".dock.open .dock-key", seconds=10)
    inner = page.run("return [innerWidth, innerHeight]")
    if tuple(inner) != SIZE:
        failures.append(f"the page is {inner[0]} x {inner[1]}, not {SIZE[0]} x {SIZE[1]}")
    for selector, width, height, inside in page.run(PANE_BOXES):
        if width < 300 or height < 300 or not inside:
            failures.append(f"{selector} is {width} x {height}" + ("" if inside else ", partly outside the window"))
    rows = lambda: page.run("return document.querySelector('.xterm-rows').children.length")
    if not wait_for(lambda: rows() >= 16, 10):
        failures.append(f"the card's terminal shows {rows()} rows")
    folder = os.environ.get("VARNOK_SHOTS")
    if folder:
        os.makedirs(folder, exist_ok=True)
        save_screen(f"{folder}/card-and-assistant-{SIZE[0]}x{SIZE[1]}.png")


if __name__ == "__main__":
    run_road(window_room, set_up=Room, agents=True)
