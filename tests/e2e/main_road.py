#!/usr/bin/python3
"""The main road in the real app: a project with two repos and four Ready cards under a cap of
two. Fake agents (first on PATH) run their settings' hooks and signal through the real MCP server.
The page is driven as a person would: a card dragged to Done frees its slot, and a card filed
through the new-task sheet lands on the board.

Run on a display with a session bus: on_virtual_display.sh main_road.py VARNOK FAKE_AGENT_BIN
"""
import json
import os
import signal
import subprocess

from desktop import wait_for
from harness.script import run_road
from sandbox import git, make_repo, read_json, write_json

PROJECT = "0a0b0c0d"
CARDS = {"c0000001": "Fix the login form", "c0000002": "Write the changelog", "c0000003": "Tidy the README",
         "c0000004": "Bump the version"}
SCRIPTS = {"c0000001": "complete", "c0000002": "idle", "c0000003": "complete", "c0000004": "idle"}
# The third card runs Codex, whose hooks come from the Codex home the app writes at its start.
AGENTS = {"c0000003": "codex"}


class Road:
    def __init__(self, run):
        self.sandbox = run.sandbox
        self.home = run.home
        self.state = run.state
        self.records = run.records
        self.environment = run.environment("Road")
        self.project_dir = f"{self.state}/projects/{PROJECT}"
        self.set_up()

    def set_up(self):
        os.makedirs(self.home)
        with open(f"{self.home}/.gitconfig", "w") as config:
            config.write("[user]\n\tname = Road Test\n\temail = road@example.com\n")
        write_json(f"{self.home}/.claude.json", {"hasCompletedOnboarding": True})
        api = make_repo(f"{self.sandbox}/repos/api")
        web = make_repo(f"{self.sandbox}/repos/web")
        # What web's setup leaves behind is ignored, so a finished card's worktree is clean for Done.
        with open(f"{web}/.gitignore", "w") as ignore:
            ignore.write(".setup-ran\n")
        git(web, "add", ".gitignore")
        git(web, "commit", "-q", "-m", "ignore the setup's mark")
        write_json(f"{self.state}/active.json", {"maxConcurrent": 2, "activeProjectId": PROJECT})
        write_json(f"{self.project_dir}/project.json", {"name": "Road", "repos": [
            {"name": "api", "path": api, "defaultBranch": "main"},
            {"name": "web", "path": web, "defaultBranch": "main", "setup": "echo ready > .setup-ran"},
        ]})
        cards = [{"id": card, "title": title, "body": f"{title}, please.", "column": "ready",
                  "createdAt": "2026-12-01T10:00:00.000Z", "repos": ["api", "web"],
                  "baseByRepo": {"api": "main", "web": "main"}, "agent": AGENTS.get(card, "claude")}
                 for card, title in CARDS.items()]
        write_json(f"{self.project_dir}/board.json", {"version": 2, "tasks": cards})
        for card, script in SCRIPTS.items():
            with open(f"{self.records}/{card}.script", "w") as out:
                out.write(script)

    def board(self):
        return {card["id"]: card for card in read_json(f"{self.project_dir}/board.json", {"tasks": []})["tasks"]}

    def board_file(self):
        return read_json(f"{self.project_dir}/board.json", {})

    def column(self, card):
        return self.board().get(card, {}).get("column")

    def starts(self, card):
        return read_json(f"{self.records}/{card}.json", [])

    def hook_events(self, card):
        try:
            with open(f"{self.project_dir}/events/{card}.jsonl") as log:
                lines = [json.loads(line) for line in log if line.strip()]
        except OSError:
            return []
        return [line["hook"].get("hook_event_name") for line in lines if isinstance(line.get("hook"), dict)]


def card_sessions(app):
    answer, names = app.call("list_sessions")
    return sorted(name for name in names if name.startswith("varnok-c")) if answer == "ok" else []


def check_two_start(road, app, failures):
    started = ["c0000001", "c0000002"]
    if not wait_for(lambda: card_sessions(app) == [f"varnok-{card}" for card in started], 60):
        failures.append(f"the sessions are {card_sessions(app)}, not the first two cards'")
        return False
    # The first card's agent signals completion at once, so it may already be in Review.
    columns = lambda: [road.column(card) for card in CARDS]
    if not wait_for(lambda: columns()[0] in ("development", "review") and columns()[1:] == ["development", "ready", "ready"], 20):
        failures.append(f"the columns are {columns()}")
    board = road.board()
    for card in started:
        branch = board[card].get("branch", "")
        if not branch.startswith(f"varnok/{card}-") or not board[card].get("started"):
            failures.append(f"{card} has the branch {branch!r} and started {board[card].get('started')}")
        for repo in ("api", "web"):
            worktree = f"{road.project_dir}/work/{card}/{repo}"
            head = subprocess.run(["git", "-C", worktree, "branch", "--show-current"], capture_output=True, text=True)
            if head.stdout.strip() != branch:
                failures.append(f"{card}'s {repo} worktree is on {head.stdout.strip()!r}")
        try:
            with open(f"{road.project_dir}/work/{card}/.setup-web") as marker:
                if marker.read() != "echo ready > .setup-ran\n":
                    failures.append(f"{card}'s setup marker reads something else")
        except OSError:
            failures.append(f"{card} has no setup marker for web")
        # The session is listed, and the card in Development, once its pane runs; the agent in it
        # records its start a moment later.
        if not wait_for(lambda: road.starts(card), 30):
            failures.append(f"{card}'s agent did not record a start")
            continue
        first = road.starts(card)[0]
        if first["cwd"] != f"{road.project_dir}/work/{card}/api":
            failures.append(f"{card}'s agent started in {first['cwd']}")
        elif first["env"].get("VARNOK_TASK") != card or not first["env"].get("VARNOK_PORT", "").startswith("14"):
            failures.append(f"{card}'s agent has the environment {first['env'].get('VARNOK_TASK')}")
        # What the app tells its own toolkits (on a machine without a GPU) and its pages' script engine stays with the app.
        elif {"GDK_GL", "WEBKIT_DISABLE_DMABUF_RENDERER", "WEBKIT_WEB_RENDER_DEVICE_FILE", "JSC_numberOfGCMarkers"} & first["env"].keys():
            failures.append(f"{card}'s agent inherited the app's settings for its own toolkits")
    ports = {board[card].get("port") for card in started}
    if ports != {14200, 14201}:
        failures.append(f"the started cards hold the ports {ports}")
    return True


def check_completion(road, failures, card):
    if not wait_for(lambda: road.column(card) == "review", 30):
        failures.append(f"{card} is in {road.column(card)} after signalling complete")
        return
    if road.board()[card].get("reachedReviewBy") != "agent":
        failures.append(f"{card} reached Review by {road.board()[card].get('reachedReviewBy')}")


def check_hooks_reach_the_log(road, failures, card):
    events = road.hook_events(card)
    if events[:2] != ["SessionStart", "UserPromptSubmit"] or "Stop" not in events:
        failures.append(f"{card}'s hooks did not reach its log: {events}")


def check_done_frees_a_slot(road, app, page, failures):
    """The finished first card goes to Done by drag and drop; its slot goes to the third card."""
    page.wait_drawn('[data-card="c0000001"]')
    page.drag('[data-card="c0000001"]', '[data-column="done"] .column-list')
    if not wait_for(lambda: road.column("c0000001") == "done", 30):
        errors = page.run("return [...document.querySelectorAll('.error-line pre, .notice')].map((line) => line.textContent)")
        failures.append(f"the dragged card is in {road.column('c0000001')}, not Done; the page says {errors}")
        return
    if not wait_for(lambda: "varnok-c0000003" in card_sessions(app), 60):
        failures.append(f"the third card did not start once Done freed a slot: {card_sessions(app)}")
    elif "varnok-c0000001" in card_sessions(app):
        failures.append("the card in Done still has its session")
    if road.column("c0000004") != "ready":
        failures.append(f"the fourth card left Ready while both slots were taken: {road.column('c0000004')}")
    # The third card left Ready above it: the fourth is renumbered first and still waits.
    head = "return [...document.querySelectorAll('[data-card=\"c0000004\"] :is(.card-num, .card-queued)')].map((e) => e.textContent)"
    if not wait_for(lambda: page.run(head) == ["1", "queued"], 20):
        failures.append(f"the fourth card's tile shows {page.run(head)}, not its number 1 and queued")


def check_death_frees_a_slot(road, app, failures):
    pid = road.starts("c0000002")[-1]["pid"]
    os.kill(pid, signal.SIGKILL)
    if not wait_for(lambda: road.board()["c0000002"].get("agentDied", "").startswith("The agent died (kill)."), 30):
        failures.append(f"the killed agent's card says {road.board()['c0000002'].get('agentDied')!r}")
    if not wait_for(lambda: "varnok-c0000004" in card_sessions(app), 60):
        failures.append(f"the fourth card did not start once a slot was free: {card_sessions(app)}")
    elif "varnok-c0000002" in card_sessions(app):
        failures.append("the killed agent's session is still listed")


def check_filed_through_the_sheet(road, page, failures):
    """Ctrl+N, typing into the sheet, and Add to backlog: the card lands in board.json as typed."""
    subprocess.run(["xdotool", "key", "ctrl+n"], check=True)
    if not page.wait_for("return document.activeElement?.classList.contains('body-field')", 20):
        failures.append("Ctrl+N did not open the new-task sheet with its body field focused")
        return
    page.wait_drawn(".sheet .body-field")
    subprocess.run(["xdotool", "type", "--delay", "20", "Rename the flags"], check=True)
    subprocess.run(["xdotool", "key", "Return"], check=True)
    subprocess.run(["xdotool", "type", "--delay", "20", "Use the new names."], check=True)
    # Keys reach the page after xdotool returns; the focus moves on once the body holds them all.
    if not page.wait_for("return document.querySelector('.body-field').value === 'Rename the flags\\nUse the new names.'", 10):
        body = page.run("return document.querySelector('.body-field').value")
        failures.append(f"the body reads {body!r}")
    page.run("document.querySelector('.ticket-field input').focus()")
    subprocess.run(["xdotool", "type", "--delay", "20", "ROAD-7"], check=True)
    page.wait_for("return document.querySelector('.ticket-field input').value === 'ROAD-7'", 10)
    page.run("[...document.querySelectorAll('.base-toggle')].find((b) => b.textContent === 'web').click()")
    if not page.wait_for("return document.querySelector('.sheet-where')?.textContent === 'api · main'", 10):
        failures.append("the sheet did not drop the web repo")
    page.run("[...document.querySelectorAll('.sheet button')].find((b) => b.textContent === 'Add to backlog').click()")
    filed = lambda: [card for card in road.board().values() if card.get("title") == "Rename the flags"]
    if not wait_for(filed, 20):
        failures.append("the card filed through the sheet is not in board.json")
        return
    card = filed()[0]
    expected = {"body": "Rename the flags\nUse the new names.", "ticket": "ROAD-7", "repos": ["api"],
                "baseByRepo": {"api": "main"}, "column": "backlog", "lastActor": "you"}
    wrong = {key: card.get(key) for key, value in expected.items() if card.get(key) != value}
    if wrong:
        failures.append(f"the filed card differs from what was typed: {wrong}")
    if road.board_file().get("selected") != card["id"]:
        failures.append("the filed card is not the selected one")


def main_road(road, app, failures):
    if check_two_start(road, app.bridge, failures):
        check_completion(road, failures, "c0000001")
        if road.column("c0000003") != "ready":
            failures.append(f"the third card left Ready while both slots were taken: {road.column('c0000003')}")
        check_done_frees_a_slot(road, app.bridge, app.page, failures)
        check_death_frees_a_slot(road, app.bridge, failures)
        check_completion(road, failures, "c0000003")
        check_hooks_reach_the_log(road, failures, "c0000003")
        check_filed_through_the_sheet(road, app.page, failures)


if __name__ == "__main__":
    run_road(main_road, set_up=Road, agents=True)
