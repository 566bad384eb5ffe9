#!/usr/bin/python3
"""The project configuration sheet in the real app: a repo picked in the system's folder chooser and
a column typed into the Columns tab land in project.json on Save, and the board draws the column.
Then the project is deleted from the sheet: its card's session ends, the repos keep no worktree
registration, and its folder is gone.

Run on a display with a session bus: on_virtual_display.sh config_sheet.py VARNOK FAKE_AGENT_BIN
"""
import os
import subprocess

from capture_window import geometry
from desktop import screen_pixels, wait_for, wait_redrawn, windows_named
from harness.script import run_road
from sandbox import git, make_repo, read_json, write_json

PROJECT = "0c0f0001"
CARD = "c0f00001"


class Sandbox:
    def __init__(self, run):
        root = run.sandbox
        self.home = run.home
        self.state = run.state
        self.project_dir = f"{self.state}/projects/{PROJECT}"
        self.environment = run.environment("Sheet", FAKE_AGENT_SCRIPT="idle")
        os.makedirs(self.home)
        with open(f"{self.home}/.gitconfig", "w") as config:
            config.write("[user]\n\tname = Sheet Test\n\temail = sheet@example.com\n")
        write_json(f"{self.home}/.claude.json", {"hasCompletedOnboarding": True})
        self.api = make_repo(f"{root}/repos/api")
        self.web = make_repo(f"{root}/repos/web")
        write_json(f"{self.state}/active.json", {"maxConcurrent": 2, "activeProjectId": PROJECT})
        write_json(f"{self.project_dir}/project.json",
                   {"name": "Sheet", "repos": [{"name": "api", "path": self.api, "defaultBranch": "main"}]})
        card = {"id": CARD, "title": "Tidy the README", "body": "Tidy it.", "column": "ready",
                "createdAt": "2026-12-01T10:00:00.000Z", "repos": ["api"], "baseByRepo": {"api": "main"}, "agent": "claude"}
        write_json(f"{self.project_dir}/board.json", {"version": 2, "tasks": [card]})

    def project(self):
        return read_json(f"{self.project_dir}/project.json", {})


def click(page, selector, text=None):
    """Clicks the first element the selector finds (with that text, when given); answers whether there was one."""
    return page.run("""
        const found = [...document.querySelectorAll(arguments[0])].find((el) => arguments[1] === null || el.textContent.trim() === arguments[1]);
        if (found) found.click();
        return !!found;""", selector, text)


def type_into(page, selector, text):
    """Focuses a field and types into it with the real keyboard."""
    page.run("document.querySelector(arguments[0]).focus()", selector)
    subprocess.run(["xdotool", "type", "--delay", "20", text], check=True)
    return page.wait_for("return document.querySelector(arguments[0])?.value === arguments[1]", 10, selector, text)


def choose_folder(title, folder):
    """Answers the system's folder chooser: away from its Recent view, the folder typed as its location
    (the completion it offers deleted), then Open. After each key the chooser has drawn what it did."""
    if not wait_for(lambda: windows_named(title.encode()), 20):
        return False
    window = str(windows_named(title.encode())[0])
    subprocess.run(["xdotool", "windowfocus", "--sync", window], check=True)
    box = geometry(window)

    def press(*keys):
        before = screen_pixels(box)
        subprocess.run(["xdotool", keys[0], "--window", window, *keys[1:]], check=True)
        wait_redrawn(box, before)

    press("key", "alt+Home")
    press("key", "ctrl+l")
    press("type", "--delay", "20", folder)
    press("key", "Delete")
    subprocess.run(["xdotool", "key", "--window", window, "alt+o"], check=True)
    return wait_for(lambda: not windows_named(title.encode()), 20)


def check_repo_and_column_saved(box, page, failures):
    if not page.wait_for("return !!document.querySelector('.cog:not(:disabled)')", 30):
        failures.append("the board head has no cog")
        return False
    click(page, ".cog")
    if not wait_for(lambda: page.drawn_problem(".sheet.config .config-name") is None, 10):
        failures.append(f"the cog did not open the configuration sheet: {page.drawn_problem('.sheet.config .config-name')}")
        return False
    click(page, ".config-tab-repos")
    click(page, ".add-button", "Add repo…")
    if not choose_folder("Add a repo to this project", box.web):
        failures.append("the folder chooser did not take the web repo")
        return False
    if not page.wait_for("return [...document.querySelectorAll('.repo-name')].map((n) => n.textContent).join() === 'api,web'", 20):
        names = page.run("return [...document.querySelectorAll('.repo-name, .repo-problem')].map((n) => n.textContent)")
        failures.append(f"the Repos tab shows {names} after picking web")
        return False
    click(page, ".config-tab-columns")
    click(page, '[data-slot="review"] .add-button')
    if not type_into(page, '[data-slot="review"] .column-name', "QA"):
        failures.append("the new column's name did not take what was typed")
    click(page, ".sheet-foot .primary")
    if not page.wait_for("return !document.querySelector('.sheet.config')", 20):
        failures.append("Save did not close the sheet")
        return False
    project = box.project()
    if project.get("repos") != [{"name": "api", "path": box.api, "defaultBranch": "main"},
                                {"name": "web", "path": box.web, "defaultBranch": "main"}]:
        failures.append(f"project.json holds the repos {project.get('repos')}")
    if project.get("columns") != [{"id": "qa", "name": "QA", "after": "review"}]:
        failures.append(f"project.json holds the columns {project.get('columns')}")
    label = '.board-pane [data-column="qa"] .column-label'
    if not wait_for(lambda: page.drawn_problem(label) is None, 10):
        failures.append(f"the board does not draw the new column: {page.drawn_problem(label)}")
    return True


def card_sessions(app):
    answer, names = app.call("list_sessions")
    return names if answer == "ok" else []


def check_deleted(box, app, page, failures):
    if not wait_for(lambda: f"varnok-{CARD}" in card_sessions(app), 60):
        failures.append(f"the Ready card did not start: {card_sessions(app)}")
        return
    if not wait_for(lambda: (read_json(f"{box.project_dir}/board.json", {}).get("tasks") or [{}])[0].get("started"), 20):
        failures.append("the started card is not marked started")
    click(page, ".cog")
    page.wait_for("return !!document.querySelector('.sheet.config')", 10)
    click(page, ".sheet-foot .danger")
    if not page.wait_for("return /^Delete Sheet, 1 worktree, \\d+ events? and 0 reviews$/.test(document.querySelector('.danger.armed')?.textContent)", 10):
        armed = page.run("return document.querySelector('.danger')?.textContent")
        failures.append(f"the armed button reads {armed!r}")
    page.wait_drawn(".sheet-foot .danger.armed")
    click(page, ".danger.armed")
    if not wait_for(lambda: not os.path.exists(box.project_dir), 30):
        errors = page.run("return [...document.querySelectorAll('.error-line pre')].map((line) => line.textContent)")
        failures.append(f"the project's folder is still there; the page says {errors}")
        return
    if card_sessions(app):
        failures.append(f"sessions still run after the deletion: {card_sessions(app)}")
    for repo in (box.api, box.web):
        registered = [line for line in git(repo, "worktree", "list", "--porcelain").splitlines() if line.startswith("worktree ")]
        if registered != [f"worktree {repo}"]:
            failures.append(f"{repo} still registers {registered}")
    if not page.wait_for("return !document.querySelector('.board-pane')", 10):
        failures.append("the window still shows a board after its last project went")


def config_sheet(box, app, failures):
    if check_repo_and_column_saved(box, app.page, failures):
        check_deleted(box, app.bridge, app.page, failures)


if __name__ == "__main__":
    run_road(config_sheet, set_up=Sandbox, agents=True)
