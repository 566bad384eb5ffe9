#!/usr/bin/python3
"""Long tasks in the real app with the fake agents: a Claude Code card and a Codex card whose task is
200 KiB long start, and each agent gets the whole text. A third long card's start fails after its
worktree was made (its scratch folder is a link, which the app refuses and writes nothing through):
the card goes back to Ready as it was, with the error drawn, and its pane offers no session to resume
(looked at with one agent fewer, so that the queue does not try it again meanwhile). The task's
text stays out of the app's log.

Run on a display with a session bus: on_virtual_display.sh long_task.py VARNOK FAKE_AGENT_BIN
"""
import os
import stat

from desktop import holds, wait_for
from harness.script import run_road
from sandbox import make_repo, read_json, write_json

PROJECT = "0c0d0e0f"
STARTING = {"c0000001": "claude", "c0000002": "codex"}
FAILING = "c0000003"
MARK = "Rename the field \u00e9t\u00e9 \u2014 line"


def long_text():
    """Over 200 KiB of numbered lines with letters of two and three bytes, ending with its own mark."""
    lines, size, number = [], 0, 0
    while size < 200 * 1024:
        number += 1
        line = f"{MARK} {number}: keep it's \"quoted\" $HOME `as is`.\n"
        lines.append(line)
        size += len(line.encode())
    return "".join(lines) + "The end of the task."


class Scene:
    def __init__(self, run):
        self.sandbox = run.sandbox
        self.state = run.state
        self.records = run.records
        self.log = run.evidence.app_log
        self.environment = run.environment("Long")
        self.project_dir = f"{self.state}/projects/{PROJECT}"
        self.elsewhere = f"{self.sandbox}/elsewhere"
        self.failing_worktree = f"{self.project_dir}/work/{FAILING}/api"
        self.body = long_text()
        self.set_up()

    def set_up(self):
        home = f"{self.sandbox}/home"
        os.makedirs(home)
        with open(f"{home}/.gitconfig", "w") as config:
            config.write("[user]\n\tname = Long Test\n\temail = long@example.com\n")
        write_json(f"{home}/.claude.json", {"hasCompletedOnboarding": True})
        api = make_repo(f"{self.sandbox}/repos/api")
        write_json(f"{self.state}/active.json", {"maxConcurrent": 3, "activeProjectId": PROJECT})
        write_json(f"{self.project_dir}/project.json",
                   {"name": "Long", "repos": [{"name": "api", "path": api, "defaultBranch": "main"}]})
        agents = dict(STARTING, **{FAILING: "claude"})
        write_json(f"{self.project_dir}/board.json", {"version": 2, "tasks": [
            {"id": card, "title": f"Long task {number}", "body": self.body, "column": "ready",
             "createdAt": "2026-12-01T10:00:00.000Z", "repos": ["api"], "baseByRepo": {"api": "main"}, "agent": agent}
            for number, (card, agent) in enumerate(agents.items(), 1)]})
        # The agents stay idle, so no move serves the queue again while the checks run.
        for card in agents:
            with open(f"{self.records}/{card}.script", "w") as out:
                out.write("idle")
        os.makedirs(self.elsewhere)
        os.makedirs(f"{self.project_dir}/work/{FAILING}")
        os.symlink(self.elsewhere, f"{self.project_dir}/work/{FAILING}/_scratch")

    def card(self, card):
        tasks = read_json(f"{self.project_dir}/board.json", {"tasks": []})["tasks"]
        return next((task for task in tasks if task["id"] == card), {})

    def first_start(self, card):
        starts = read_json(f"{self.records}/{card}.json", [])
        return starts[0] if starts else None


def received(start):
    """The task as the agent read it: its prompt (the last word of its command line), or the file its
    prompt's last line names."""
    argv = start["argv"]
    prompt = argv[-1] if "--" in argv else ""
    path = prompt.rsplit("\n", 1)[-1]
    if "\n" not in prompt or not os.path.isfile(path):
        return prompt, None
    with open(path, encoding="utf-8") as file:
        return file.read(), path


def check_long_tasks_start(scene, failures):
    for card, agent in STARTING.items():
        if not wait_for(lambda card=card: scene.first_start(card), 60):
            failures.append(f"the {agent} card's agent did not start")
            continue
        text, path = received(scene.first_start(card))
        if text != scene.body:
            failures.append(f"the {agent} agent got {len(text.encode())} bytes of a {len(scene.body.encode())}-byte task")
        scratch = f"{scene.project_dir}/work/{card}/_scratch/"
        if path is None or not path.startswith(scratch):
            failures.append(f"the {agent} agent's task is not a file in its card's scratch folder: {path}")
        elif stat.S_IMODE(os.stat(path).st_mode) != 0o600:
            failures.append(f"the {agent} task's file has mode {oct(stat.S_IMODE(os.stat(path).st_mode))}")


def hold_the_queue(scene, page):
    """A failed start is tried again at every later pass of the queue, and a pass can come while the
    other agents start. With one agent fewer no slot is free for it; a try already under way is let
    finish, so the card is looked at once it stayed put back for a while."""
    page.run("document.querySelector(arguments[0]).click()", 'button[title="One agent fewer"]')
    wait_for(lambda: read_json(f"{scene.state}/active.json", {}).get("maxConcurrent") == 2, 10)
    put_back = lambda: "started" not in scene.card(FAILING) and not os.path.exists(scene.failing_worktree)  # noqa: E731
    wait_for(lambda: holds(put_back, 3), 40)


def check_failed_start_offers_no_resume(scene, page, failures):
    # The line is reported once the start has put the card back.
    page.wait_drawn(".error-line", "Could not start")
    hold_the_queue(scene, page)
    card = scene.card(FAILING)
    left = sorted(key for key in ("started", "ranAt", "claudeSessionId", "codexSessionId") if key in card)
    if card.get("column") != "ready" or left:
        failures.append(f"the failed card is in {card.get('column')} with {left}")
    if os.path.exists(scene.failing_worktree):
        failures.append("the failed card's worktree is still there")
    if os.listdir(scene.elsewhere):
        failures.append(f"the task was written through the link: {os.listdir(scene.elsewhere)}")
    page.run("document.querySelector(arguments[0]).click()", f'[data-card="{FAILING}"]')
    page.wait_drawn(".review-pane .pane-tabs button", "Task")
    tabs = page.run("return [...document.querySelectorAll('.review-pane .pane-tabs button')].map((tab) => tab.textContent)")
    if tabs != ["Task"]:
        failures.append(f"the failed card's pane has the tabs {tabs}")
    if page.run("return [...document.querySelectorAll('button')].some((button) => button.textContent === 'Resume session')"):
        failures.append("the page offers Resume session for a card whose agent never ran")


def check_task_not_logged(scene, failures):
    with open(scene.log, encoding="utf-8", errors="replace") as log:
        if MARK in log.read():
            failures.append("the task's text is in the app's log")


def long_tasks(scene, app, failures):
    check_long_tasks_start(scene, failures)
    check_failed_start_offers_no_resume(scene, app.page, failures)
    check_task_not_logged(scene, failures)


if __name__ == "__main__":
    run_road(long_tasks, set_up=Scene, agents=True)
