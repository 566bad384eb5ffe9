#!/usr/bin/python3
"""A command action in the real app: a card whose fake agent idles in Development (so its log is
read live) shows what its agent printed in its terminal, drawn and painted, then runs the project's
"Suite" button from the card head. The window opens in the card's worktree, its output can be
captured while it runs, and when the line fails its end reaches the card's run record as the error
with its duration and last lines; the live panel follows it, and "Show the terminal" on the
finished run shows the window's last screen.

Run on a display with a session bus: on_virtual_display.sh action_road.py VARNOK FAKE_AGENT_BIN
"""
import os
import re

from desktop import pixels_unlike, wait_for
from harness.script import run_road
from sandbox import git, read_json, write_json

PROJECT = "0a0b0c19"
CARD = "c1900001"
WINDOW = f"suite-{CARD}"
# The line runs three seconds, then holds until the test lets it end (once it saw it run), however
# slow the machine: seen only within a fixed time, a running window could already be gone.
COMMAND = ("echo running the suite in $(basename $PWD); sleep 3; until [ -e {go} ]; do sleep 0.1; done; "
           "echo suite failed; exit 4")
# The terminal widget's background, from its theme.
TERMINAL_BACKGROUND = (0x14, 0x16, 0x1A)
AGENT_ROW = ".review-pane .xterm-rows > div"


class ActionRoad:
    def __init__(self, run):
        self.sandbox = run.sandbox
        self.home = run.home
        self.state = run.state
        self.records = run.records
        self.environment = run.environment("Action", FAKE_AGENT_SCRIPT="idle")
        self.project_dir = f"{self.state}/projects/{PROJECT}"
        self.suite_go = f"{self.sandbox}/suite-go"
        self.set_up()

    def set_up(self):
        os.makedirs(self.home)
        write_json(f"{self.home}/.claude.json", {"hasCompletedOnboarding": True})
        api = f"{self.sandbox}/repos/api"
        os.makedirs(api)
        git(api, "init", "-q", "-b", "main")
        git(api, "commit", "-q", "--allow-empty", "-m", "first")
        write_json(f"{self.state}/active.json", {"maxConcurrent": 1, "activeProjectId": PROJECT})
        write_json(f"{self.project_dir}/project.json", {
            "name": "Actions", "repos": [{"name": "api", "path": api, "defaultBranch": "main"}],
            "actions": [{"kind": "command", "name": "Suite", "command": COMMAND.format(go=self.suite_go)}]})
        write_json(f"{self.project_dir}/board.json", {"version": 2, "tasks": [{
            "id": CARD, "title": "Run the suite", "body": "Run the suite, please.", "column": "ready",
            "createdAt": "2026-12-01T10:00:00.000Z", "repos": ["api"], "baseByRepo": {"api": "main"},
            "agent": "claude"}]})

    def card(self):
        tasks = read_json(f"{self.project_dir}/board.json", {"tasks": []})["tasks"]
        return next((card for card in tasks if card["id"] == CARD), {})

    def log_tail(self):
        try:
            with open(f"{self.project_dir}/events/{CARD}.jsonl") as log:
                return log.read().splitlines()[-3:]
        except OSError as error:
            return str(error)

    def record(self):
        return self.card().get("ranByAction", {}).get("Suite", {}).get("api", {})


def row_on_screen(page, text):
    """The screen box (x, y, width, height) of the terminal row that holds the text."""
    return page.run("""
        const row = [...document.querySelectorAll(arguments[0])].find((row) => row.textContent.includes(arguments[1]));
        const box = row.getBoundingClientRect();
        return [window.screenX + box.left, window.screenY + box.top, box.width, box.height].map(Math.round);""",
                    AGENT_ROW, text)


def agent_terminal_painted(page, failures):
    page.run(f"document.querySelector('[data-card=\"{CARD}\"]').click()")
    page.wait_for("return document.querySelector('.session-toggle button:last-child')?.textContent === 'Terminal'", 20)
    page.run("document.querySelector('.session-toggle button:last-child').click()")
    printed = "fake claude ready in"
    page.wait_drawn(AGENT_ROW, printed)
    # The widget really painted the row: its glyphs stand out from the terminal's background once
    # the frame that holds them reaches the screen.
    painted = lambda: pixels_unlike(row_on_screen(page, printed), TERMINAL_BACKGROUND)
    if not wait_for(lambda: painted() >= 50, 10):
        failures.append(f"the agent's row in the terminal has {painted()} pixels unlike the background")


def run_from_the_card_head(road, app, page, failures):
    button = "document.querySelector('.review-pane .head-actions .run-action')"
    page.wait_drawn(".review-pane .head-actions .run-action", "Suite")
    page.run(f"{button}.click()")
    if not wait_for(lambda: road.record().get("pane"), 30):
        failures.append(f"the run recorded {road.record()}")
        return False
    record = road.record()
    if record.get("session") != "varnok-actions" or record.get("window") != WINDOW:
        failures.append(f"the run's record names {record}")
    answer, windows = app.call("list_windows")
    if answer != "ok" or WINDOW not in windows:
        failures.append(f"the windows are {windows}")
    captured = lambda: app.call("capture", {"at": {"window": {"card": None, "window": WINDOW}}})[1] or ""
    if not wait_for(lambda: "running the suite in api" in captured(), 10):
        failures.append(f"the window's output reads {captured()!r}")
    # While the window runs, so does the run.
    page.wait_drawn(".review-pane .action-run .run-state", "RUNNING")
    open(road.suite_go, "w").close()
    return True


def end_recorded(road, page, failures):
    if not wait_for(lambda: "error" in road.record(), 60):
        failures.append(f"the window's end was not recorded: {road.record()}; the card's log ends {road.log_tail()}")
        return
    record = road.record()
    if "pane" in record:
        failures.append(f"the record still holds its pane: {record}")
    # The run is stamped once its window answers, which a busy machine may take a moment over
    # after the shell began: the three seconds of the command may read as two, and it ran on
    # until the test let it end.
    if not re.fullmatch(r"Suite exited 4 after ([2-9]|[1-9]\d+)s:\nrunning the suite in api\nsuite failed", record["error"]):
        failures.append(f"the record's error reads {record['error']!r}")
    page.wait_drawn(".review-pane .action-run .run-state", "FAILED")
    last = page.run("return [...document.querySelectorAll('.review-pane .action-run .run-lines li')].pop()?.textContent")
    if last != record["error"]:
        failures.append(f"the live panel's last line reads {last!r}")


def finished_window_shown(page):
    """The finished run's window keeps its last screen, and "Show the terminal" shows it."""
    page.run("""[...document.querySelectorAll('.review-pane .action-run .run-actions button')]
                  .find((button) => button.textContent === 'Show the terminal').click()""")
    page.wait_drawn(".review-pane .session-view .xterm-rows > div", "suite failed")


def action_road(road, app, failures):
    if not wait_for(lambda: road.card().get("column") == "development" and road.card().get("started"), 60):
        failures.append(f"the card did not start: {road.card().get('column')}")
        return
    agent_terminal_painted(app.page, failures)
    if run_from_the_card_head(road, app.bridge, app.page, failures):
        end_recorded(road, app.page, failures)
        finished_window_shown(app.page)


if __name__ == "__main__":
    run_road(action_road, set_up=ActionRoad, agents=True)
