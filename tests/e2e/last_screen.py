#!/usr/bin/python3
"""The main window's last screen in the real app: the page keeps what it drew of the open board,
with the version of the board file it drew; at the next start the main page the shell serves
carries it, and the page takes it away once its own board is drawn.

Run on a display with a session bus: on_virtual_display.sh last_screen.py VARNOK
"""
import os

from desktop import wait_for
from harness.script import script
from sandbox import make_repo, read_json, write_json

PROJECT = "5c4ee700"
TITLES = ["Draw the first screen", "Keep the last one", "Show it at the next start"]
TILE = '[data-card="c0000002"]'
SERVED_PAGE = "const done = arguments[arguments.length - 1]; fetch('/index.html').then((r) => r.text()).then(done, (e) => done(String(e)));"


def file_version(path):
    """The version the shell gives a file's content (FNV-1a over its bytes, 16 hex digits)."""
    value = 14695981039346656037
    with open(path, "rb") as file:
        for byte in file.read():
            value = ((value ^ byte) * 1099511628211) % (1 << 64)
    return f"{value:016x}"


def set_up(run):
    os.makedirs(f"{run.sandbox}/home")
    with open(f"{run.sandbox}/home/.gitconfig", "w") as config:
        config.write("[user]\n\tname = Screen Test\n\temail = screen@example.com\n")
    api = make_repo(f"{run.sandbox}/repos/api")
    project = f"{run.state}/projects/{PROJECT}"
    write_json(f"{run.state}/active.json", {"maxConcurrent": 2, "activeProjectId": PROJECT, "openProjectIds": [PROJECT]})
    write_json(f"{project}/project.json", {"name": "Screens", "repos": [{"name": "api", "path": api, "defaultBranch": "main"}]})
    write_json(f"{project}/board.json", {"version": 2, "tasks": [
        {"id": f"c000000{index + 1}", "title": title, "body": title + ".", "column": "backlog",
         "createdAt": "2026-12-01T10:00:00.000Z", "repos": ["api"], "baseByRepo": {"api": "main"}}
        for index, title in enumerate(TITLES)]})
    return f"{project}/board.json"


def kept_screen_problem(state, board):
    """What is wrong with the kept screen as the first start left it, or None."""
    kept = read_json(f"{state}/last-screen.json", None)
    if not kept:
        return "the page kept no last screen"
    if kept.get("project") != PROJECT or kept.get("board") != file_version(board):
        return f"the kept screen names {kept.get('project')} at {kept.get('board')}, not the board file as it is"
    missing = [title for title in TITLES if title not in kept.get("html", "")]
    return f"the kept screen lacks {missing}" if missing else None


def main():
    with script() as run:
        board = set_up(run)
        environment = run.environment()
        with run.start(environment) as app:
            app.page.wait_drawn(TILE, TITLES[1])
            if not wait_for(lambda: kept_screen_problem(run.state, board) is None, 30):
                run.failures.append(kept_screen_problem(run.state, board))
        with run.start(environment) as app:
            served = app.page.run_async(SERVED_PAGE)
            if 'id="last-screen"' not in served or TITLES[2] not in served:
                run.failures.append("the main page the shell serves does not carry the last screen")
            app.page.wait_drawn(TILE, TITLES[1])
            if not wait_for(lambda: app.page.run("return document.getElementById('last-screen') === null"), 10):
                run.failures.append("the last screen stayed over the page after its board was drawn")


if __name__ == "__main__":
    main()
