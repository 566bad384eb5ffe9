#!/usr/bin/python3
"""Quitting and notifications in the real app, with fake agents and fake session services.

Two projects open as tabs, each with a card whose fake agent holds its turn until the test
lets it go. With the window away, the first card's completion raises a notification; after
the person has switched to the other tab, a click on it shows the card in its own tab.
"Quit Varnok" asks while an agent works; "Quit when agents finish" shows in the tray what it
waits on and ends the app with status 0 once that agent has completed its card and is idle,
leaving the card in Review on its board on disk and no agent running.

Run on a display with a session bus: on_virtual_display.sh quit_and_notifications.py VARNOK FAKE_AGENT_BIN
"""
import json
import os
import subprocess

from desktop import close_windows_named, main_window_shown, wait_for, windows_named
from fakes.session_services import SessionServices
from harness.script import run_road
from sandbox import make_repo, read_json, write_json
from tray_and_notifications import Tray

ALPHA, BETA = "0a0a0a0a", "0b0b0b0b"
# card id → (project, title, behaviour of its agent's first turn)
CARDS = {
    "c0000001": (ALPHA, "Hold the login fix", "hold:complete"),
    "c0000002": (BETA, "Keep the docs working", "hold:complete"),
}


class Machine:
    def __init__(self, run):
        self.sandbox = run.sandbox
        self.state = run.state
        self.records = run.records
        self.environment = run.environment("Quit")
        self.services = SessionServices()
        self.set_up()

    def set_up(self):
        os.makedirs(f"{self.sandbox}/home")
        write_json(f"{self.sandbox}/home/.claude.json", {"hasCompletedOnboarding": True})
        write_json(f"{self.state}/active.json", {"maxConcurrent": 2, "activeProjectId": ALPHA,
                                                  "openProjectIds": [ALPHA, BETA], "introduced": True})
        for project, name in ((ALPHA, "Alpha"), (BETA, "Beta")):
            repo = make_repo(f"{self.sandbox}/repos/{name.lower()}")
            write_json(f"{self.state}/projects/{project}/project.json",
                       {"name": name, "repos": [{"name": "app", "path": repo, "defaultBranch": "main"}]})
            cards = [{"id": card, "title": title, "body": f"{title}, please.", "column": "ready", "agent": "claude",
                      "createdAt": "2026-12-01T10:00:00.000Z", "repos": ["app"], "baseByRepo": {"app": "main"}}
                     for card, (owner, title, _) in CARDS.items() if owner == project]
            write_json(f"{self.state}/projects/{project}/board.json", {"version": 2, "tasks": cards})
        for card, (_, _, script) in CARDS.items():
            with open(f"{self.records}/{card}.script", "w") as out:
                out.write(script)

    def holding(self, card):
        try:
            with open(f"{self.records}/{card}.log") as log:
                return any(" holding" in line for line in log)
        except OSError:
            return False

    def release(self, card):
        open(f"{self.records}/{card}.release", "w").close()

    def story(self, card):
        """What a card's agent did and the last lines its log got, to tell why a check failed."""
        project = CARDS[card][0]
        try:
            with open(f"{self.records}/{card}.log") as log:
                steps = log.read().splitlines()[-12:]
        except OSError:
            steps = []
        log_file = f"{self.state}/projects/{project}/events/{card}.jsonl"
        if not os.path.exists(log_file):
            return f"{card}: agent {steps}; no log; events {sorted(os.listdir(os.path.dirname(log_file))) if os.path.isdir(os.path.dirname(log_file)) else 'none'}; board {self.board(project)}"
        lines = []
        for line in read_lines(log_file)[-8:]:
            hook = line.get("hook") or {}
            lines.append(hook.get("hook_event_name") or line.get("varnok", {}).get("type") or line.get("text") or sorted(line))
        return f"{card}: agent {steps}; log {lines}"

    def settings(self):
        return read_json(f"{self.state}/active.json", {})

    def board(self, project):
        return read_json(f"{self.state}/projects/{project}/board.json", {})


def read_lines(path):
    """The log's lines parsed; a line that is no JSON object stays as its text."""
    def parsed(line):
        try:
            value = json.loads(line)
            return value if isinstance(value, dict) else {"text": line[:120]}
        except ValueError:
            return {"text": line[:120]}
    try:
        with open(path, encoding="utf-8", errors="replace") as file:
            return [parsed(line) for line in file if line.strip()]
    except OSError:
        return []


def press_in_main_window(keys):
    window = subprocess.run(["xdotool", "search", "--name", "^Varnok — "], capture_output=True, text=True).stdout.split()
    if window:
        subprocess.run(["xdotool", "windowfocus", "--sync", window[0], "key", "--window", window[0], keys], check=False)


def check_quit_asks(tray, process, failures):
    _, ids, _ = tray.menu()
    tray.choose(ids["Quit Varnok"])
    if not wait_for(lambda: windows_named(b"Quit Varnok"), 20):
        failures.append("Quit Varnok did not ask while an agent works")
        return
    close_windows_named(b"Quit Varnok")
    if not wait_for(lambda: not windows_named(b"Quit Varnok"), 10) or process.poll() is not None:
        failures.append("closing the question did not leave the app running")


def check_notification_click(machine, app, services, failures):
    app.call("plugin:window|hide")
    wait_for(lambda: not main_window_shown(), 5)
    machine.release("c0000001")
    if not wait_for(lambda: machine.board(ALPHA)["tasks"][0]["column"] == "review", 30):
        failures.append("the first card did not reach Review")
        return
    if not wait_for(services.shown_notifications, 10):
        failures.append("the card in Review raised no notification while the window was away")
        return
    number, summary, body, *_ = services.shown_notifications()[-1]
    if (summary, body) != ("Hold the login fix", "In Review \u00b7 Alpha"):
        failures.append(f"the notification reads {(summary, body)}")
    # The person comes back, switches to the other tab and leaves again before clicking.
    app.call("window_show")
    wait_for(main_window_shown, 5)
    press_in_main_window("ctrl+2")
    if not wait_for(lambda: machine.settings().get("activeProjectId") == BETA, 10):
        failures.append("Ctrl+2 did not open the second tab")
    app.call("plugin:window|hide")
    wait_for(lambda: not main_window_shown(), 5)
    services.click_notification(number)
    if not wait_for(main_window_shown, 10):
        failures.append("the click did not bring the window back")
    if not wait_for(lambda: machine.settings().get("activeProjectId") == ALPHA, 10):
        failures.append("the click did not open the card's project")
    if not wait_for(lambda: machine.board(ALPHA).get("selected") == "c0000001", 10):
        failures.append(f"the click selected {machine.board(ALPHA).get('selected')!r}")
    if machine.settings().get("openProjectIds") != [ALPHA, BETA]:
        failures.append(f"the click changed the tabs to {machine.settings().get('openProjectIds')}")


def check_quit_when_finished(machine, tray, process, failures):
    _, ids, _ = tray.menu()
    tray.choose(ids["Quit when agents finish"])
    waiting = "Quit waits on Keep the docs working"
    if not wait_for(lambda: tray.menu()[0][:1] == [(waiting, False)], 20):
        failures.append(f"while waiting the tray shows {tray.menu()[0]}; {machine.story('c0000001')}")
    if process.poll() is not None:
        failures.append("the app ended while an agent still worked")
        return
    machine.release("c0000002")
    try:
        status = process.wait(40)
    except subprocess.TimeoutExpired:
        failures.append(f"the app did not end once the agent was idle; {machine.story('c0000002')}")
        return
    if status != 0:
        failures.append(f"the app ended with status {status}")
    # Its project was not open: what its agent wrote was put on the board before the exit.
    card = machine.board(BETA)["tasks"][0]
    if card["column"] != "review":
        failures.append(f"after the exit the finished card is in {card['column']} on disk; {machine.story('c0000002')}")


def quit_and_notifications(machine, app, failures):
    started = wait_for(machine.services.registered_items, 30)
    if not started or not wait_for(lambda: all(machine.holding(card) for card in CARDS), 60):
        failures.append("the app did not start both agents with its tray icon")
        return
    tray = Tray.registered(machine.services)
    check_quit_asks(tray, app.process, failures)
    check_notification_click(machine, app.bridge, machine.services, failures)
    check_quit_when_finished(machine, tray, app.process, failures)


if __name__ == "__main__":
    run_road(quit_and_notifications, set_up=Machine, agents=True, driver=False)
