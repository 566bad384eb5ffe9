#!/usr/bin/python3
"""A started card's session in the real app: the fake agent (first on PATH) prints to its terminal and
logs every byte it reads; the page shows the transcript and the terminal, the agent's terminal is
sized once to the rows the view shows, and a message typed in the composer reaches the agent as the
session host's bracketed paste.

Run on a display with a session bus: on_virtual_display.sh card_session.py VARNOK FAKE_AGENT_BIN
"""
import os
import re
import subprocess

from desktop import holds, wait_for
from harness.script import run_road
from sandbox import make_repo, read_json, write_json

PROJECT = "0b0b0c0d"
CARD = "c0000001"
WAIT_SECONDS = 60


class Session:
    def __init__(self, run):
        self.records = run.records
        self.environment = run.environment("Session")
        self.project_dir = f"{run.state}/projects/{PROJECT}"
        self.worktree = f"{self.project_dir}/work/{CARD}/api"
        os.makedirs(run.home)
        write_json(f"{run.home}/.claude.json", {"hasCompletedOnboarding": True})
        repo = make_repo(f"{run.sandbox}/repos/api")
        write_json(f"{run.state}/active.json", {"maxConcurrent": 1, "activeProjectId": PROJECT})
        write_json(f"{self.project_dir}/project.json",
                   {"name": "Sandbox", "repos": [{"name": "api", "path": repo, "defaultBranch": "main"}]})
        write_json(f"{self.project_dir}/board.json", {"version": 2, "tasks": [{
            "id": CARD, "title": "Fix the login form", "body": "Fix the login form, please.", "column": "ready",
            "createdAt": "2026-12-01T10:00:00.000Z", "repos": ["api"], "baseByRepo": {"api": "main"}, "agent": "claude"}]})
        with open(f"{self.records}/{CARD}.script", "w") as out:
            out.write("idle")

    def agent_log(self):
        try:
            with open(f"{self.records}/{CARD}.log") as log:
                return log.read()
        except OSError:
            return ""

    def agent_input(self):
        try:
            with open(f"{self.records}/{CARD}.input", "rb") as typed:
                return typed.read()
        except OSError:
            return b""

    def sizes(self):
        """Each size the agent's terminal was given, as "COLSxROWS"."""
        return re.findall(r" window (\d+x\d+)\n", self.agent_log())

    def card(self):
        return (read_json(f"{self.project_dir}/board.json", {"tasks": [{}]})["tasks"] or [{}])[0]


def text_of(page, selector):
    """The text of the elements the selector finds, joined by line feeds."""
    return page.run("return [...document.querySelectorAll(arguments[0])].map((e) => e.textContent).join('\\n')", selector)


def check_transcript(session, page, failures):
    # The start queue moves the card to Development only once its agent runs, which may already be
    # waiting: a tile found in Ready would be drawn anew there, and its pane would open on the Task tab.
    tile = f'[data-column="development"] [data-card="{CARD}"]'
    if not page.wait_for("return !!document.querySelector(arguments[0])", WAIT_SECONDS, tile):
        failures.append(f"the card is in {session.card().get('column')}, not Development")
        return False
    page.run("document.querySelector(arguments[0]).click()", tile)
    page.wait_drawn(".session-transcript .transcript-prose", "Turn 1 done (idle).", WAIT_SECONDS)
    said = text_of(page, ".session-transcript .transcript-line.said")
    if "Fix the login form, please." not in said:
        failures.append(f"the transcript says {said!r}")
    return True


def check_terminal_sized_once(session, page, failures):
    page.run("document.querySelector('.session-toggle button:last-child').click()")
    # The line is longer than the pane is wide: its start is one row of the terminal.
    page.wait_drawn(".xterm-rows > div", "fake claude ready in", WAIT_SECONDS)
    if f"fake claude ready in {session.worktree}" not in text_of(page, ".xterm-rows"):
        failures.append(f"the agent does not run in the card's worktree: {text_of(page, '.xterm-rows')!r}")
    # The view opens the pane at the size its widget is then fitted to: the agent's terminal is
    # sized once, to the rows the widget shows, and not again right after.
    rows = page.run("return document.querySelector('.xterm-rows').children.length")
    if not wait_for(lambda: any(size.endswith(f"x{rows}") for size in session.sizes()), WAIT_SECONDS):
        failures.append(f"the agent's terminal was sized {session.sizes()}, not to the view's {rows} rows")
        return
    if not holds(lambda: len(set(session.sizes())) == 1, 1):
        failures.append(f"the agent's terminal was sized {', '.join(session.sizes())}")


def check_composed_message(session, page, failures):
    page.run("document.querySelector('.composer textarea').focus()")
    subprocess.run(["xdotool", "type", "--delay", "20", "Please also add a test."], check=True)
    page.wait_for("return document.querySelector('.composer textarea').value === 'Please also add a test.'", 10)
    subprocess.run(["xdotool", "key", "Return"], check=True)
    if not wait_for(lambda: b"\x1b[200~Please also add a test.\x1b[201~\r" in session.agent_input(), WAIT_SECONDS):
        failures.append(f"the agent read {session.agent_input()!r}")
        return
    if not wait_for(lambda: "turn 2 idle" in session.agent_log(), WAIT_SECONDS):
        failures.append(f"the agent did not play its second turn: {session.agent_log()[-300:]!r}")
    if not wait_for(lambda: "queued" not in session.card(), 10) or session.card().get("column") != "development":
        failures.append(f"after the message the card is {session.card()}")


def card_session(session, app, failures):
    # The start queue starts the card; its agent plays the first turn and waits for input.
    if not wait_for(lambda: " idle" in session.agent_log(), WAIT_SECONDS):
        failures.append(f"the agent did not wait for input: {session.agent_log()!r}")
        return
    if check_transcript(session, app.page, failures):
        check_terminal_sized_once(session, app.page, failures)
        check_composed_message(session, app.page, failures)


if __name__ == "__main__":
    run_road(card_session, set_up=Session, agents=True)
