#!/usr/bin/python3
"""The project assistant in the real app: the fake Claude Code (first on PATH) plays recorded stream
lines and makes their tool calls against the real `varnok --mcp` in the assistant role. A message
typed into the dock leads to a move proposal that the dock puts to the person; Yes moves the card
and logs the answer. A delete confirmed from a terminal with varnok-confirm comes back to the
person instead of being applied, and varnok-ask gets the assistant's answer with what still waits.

Run on a display with a session bus: on_virtual_display.sh assistant.py VARNOK FAKE_AGENT_BIN
"""
import json
import os
import subprocess

from desktop import wait_for
from harness.script import run_road
from sandbox import git, write_json

PROJECT = "0a0b0c0e"
LOGIN, OLD = "c0000001", "c0000002"


def say(text):
    return {"type": "assistant", "message": {"role": "assistant", "content": [{"type": "text", "text": text}]}}


def tool(call, name, arguments):
    return {"type": "assistant", "message": {"role": "assistant", "content": [
        {"type": "tool_use", "id": call, "name": f"mcp__varnok__{name}", "input": arguments}]}}


# The turns the fake replays: a typed request whose move is not the turn's first call (so it is
# asked), a typed request to delete, and an ask from the terminal.
TURNS = [
    [tool("t1", "list_tasks", {}), tool("t2", "move_task", {"tasks": [LOGIN], "column": "review"}), say("I asked to move it.")],
    [tool("t3", "delete_task", {"id": OLD}), say("I asked to delete it.")],
    [say("Nothing else is waiting on you.")],
]


class Scene:
    def __init__(self, run):
        self.sandbox = run.sandbox
        self.state = run.state
        self.home = run.home
        self.records = run.records
        self.project_dir = f"{self.state}/projects/{PROJECT}"
        self.log = f"{self.project_dir}/events/assistant.jsonl"
        self.environment = run.environment(FAKE_STREAM=f"{run.sandbox}/turns.json")
        self.set_up()

    def set_up(self):
        os.makedirs(self.home)
        write_json(f"{self.home}/.claude.json", {"hasCompletedOnboarding": True})
        api = f"{self.sandbox}/repos/api"
        os.makedirs(api)
        git(api, "init", "-q", "-b", "main")
        git(api, "-c", "user.name=T", "-c", "user.email=t@example.com", "commit", "-q", "--allow-empty", "-m", "first")
        write_json(f"{self.sandbox}/turns.json", TURNS)
        write_json(f"{self.state}/active.json", {"maxConcurrent": 2, "activeProjectId": PROJECT})
        write_json(f"{self.project_dir}/project.json", {"name": "Shop", "repos": [{"name": "api", "path": api, "defaultBranch": "main"}]})
        cards = [{"id": card, "title": title, "body": "", "column": "backlog", "createdAt": "2026-12-01T10:00:00.000Z",
                  "repos": ["api"], "baseByRepo": {"api": "main"}}
                 for card, title in ((LOGIN, "Fix the login form"), (OLD, "An old idea"))]
        write_json(f"{self.project_dir}/board.json", {"version": 2, "tasks": cards, "dockOpen": True})

    def column(self, card):
        try:
            with open(f"{self.project_dir}/board.json") as file:
                cards = json.load(file)["tasks"]
        except (OSError, ValueError, KeyError):
            return None
        return next((known["column"] for known in cards if known["id"] == card), "gone")

    def events(self):
        try:
            with open(self.log) as file:
                return [json.loads(line)["varnok"] for line in file if line.strip()]
        except OSError:
            return []

    def proposal(self, tool_name):
        return next((event for event in self.events() if event.get("type") == "propose" and event.get("tool") == tool_name), None)

    def script(self, name, *args):
        env = dict(self.environment, VARNOK_ASK_TIMEOUT="60")
        return subprocess.run(["/usr/bin/python3", f"{self.state}/bin/{name}", PROJECT, *args], env=env, capture_output=True, text=True)


def type_into_dock(page, text):
    page.run("document.querySelector('.dock-prompt textarea').focus()")
    subprocess.run(["xdotool", "type", "--delay", "15", text], check=True)
    page.wait_for("return document.querySelector('.dock-prompt textarea').value === arguments[0]", 10, text)
    subprocess.run(["xdotool", "key", "Return"], check=True)


CARD_TITLES = "return [...document.querySelectorAll('.confirm .confirm-title')].map((title) => title.textContent)"


def check_move_confirmed(scene, page, failures):
    type_into_dock(page, "Move the login card to review")
    if not page.wait_for("return document.querySelector('.confirm .confirm-title')?.textContent === 'Allow move_task?'", 60):
        failures.append(f"the dock shows no move confirmation: {page.run(CARD_TITLES)}; log {scene.events()}")
        return
    proposal = scene.proposal("move_task")
    if not proposal or proposal["args"] != {"tasks": [LOGIN], "column": "review"}:
        failures.append(f"the MCP server filed {proposal}")
        return
    page.wait_drawn(".confirm .confirm-what")
    words = page.run("const card = document.querySelector('.confirm'); return [card.querySelector('.confirm-who').textContent, card.querySelector('.confirm-what').textContent]")
    if words != ["Varnok · not the move you asked for", "Move Fix the login form to Review."]:
        failures.append(f"the move's card reads {words}")
    page.run("document.querySelector('.confirm .yes').click()")
    if not wait_for(lambda: scene.column(LOGIN) == "review", 20):
        failures.append(f"Yes left the card in {scene.column(LOGIN)}")
    answer = {"type": "answer", "proposal": proposal["id"], "ok": True}
    if not wait_for(lambda: answer in scene.events(), 10):
        failures.append(f"no answer line for the move: {scene.events()[-2:]}")
    page.wait_drawn(".dock .transcript-line.result", "Allowed.")


def check_remote_delete_comes_back(scene, page, failures):
    type_into_dock(page, "Delete the old idea")
    if not wait_for(lambda: scene.proposal("delete_task"), 60):
        failures.append(f"no delete proposal: {scene.events()}")
        return
    proposal = scene.proposal("delete_task")
    page.wait_for("return document.querySelector('.confirm .confirm-title')?.textContent === 'Allow delete_task?'", 20)
    confirmed = scene.script("varnok-confirm.py", proposal["id"])
    # A delete is always asked in the app: the script says so instead of "Confirmed".
    said = f"Not applied yet: Varnok asks you in the app before it applies {proposal['id']}."
    if confirmed.returncode != 0 or confirmed.stdout.strip() != said:
        failures.append(f"varnok-confirm said {confirmed.stdout!r} {confirmed.stderr!r}")
    page.wait_drawn(".confirm-outside")
    if scene.column(OLD) != "backlog":
        failures.append(f"the card confirmed for deletion from outside is {scene.column(OLD)}")
    asked = scene.script("varnok-ask.py", "Anything else?")
    expected = f"Nothing else is waiting on you.\n\nWaiting for confirmation: {proposal['id']} (Delete An old idea from Backlog.)"
    if asked.returncode != 0 or asked.stdout.strip() != expected:
        failures.append(f"varnok-ask printed {asked.stdout!r} {asked.stderr!r}")
    page.run("document.querySelector('.confirm .no').click()")
    refused = {"type": "answer", "proposal": proposal["id"], "ok": False}
    if not wait_for(lambda: refused in scene.events(), 10) or scene.column(OLD) != "backlog":
        failures.append(f"No did not refuse the delete: {scene.events()[-2:]}, the card is {scene.column(OLD)}")


def check_assistant_start(scene, failures):
    with open(f"{scene.records}/claude.json") as file:
        starts = json.load(file)
    env = starts[0]["env"]
    if any(name in env for name in ("VARNOK_ROLE", "VARNOK_PROJECT", "VARNOK_EVENTS")):
        failures.append("the assistant's own environment carries the MCP server's role")
    with open(f"{scene.records}/claude.log") as file:
        log = file.read()
    if "mcp ready" not in log or "tool move_task ok" not in log:
        failures.append(f"the fake's log: {log}")
    with open(f"{scene.project_dir}/assistant-mcp.json") as file:
        server_env = json.load(file)["mcpServers"]["varnok"]["env"]
    if server_env.get("VARNOK_ROLE") != "assistant" or server_env.get("VARNOK_PROJECT") != scene.project_dir:
        failures.append(f"the assistant's MCP configuration gives the server {server_env}")


def assistant(scene, app, failures):
    if not wait_for(lambda: app.page.drawn_problem(".dock.open textarea") is None, 30):
        failures.append("the app did not start with its dock open")
        return
    check_move_confirmed(scene, app.page, failures)
    check_remote_delete_comes_back(scene, app.page, failures)
    check_assistant_start(scene, failures)


if __name__ == "__main__":
    run_road(assistant, set_up=Scene, agents=True)
