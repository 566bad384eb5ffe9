#!/usr/bin/python3
"""Agents that ask in their terminal, in the real app with the fake agents (first on PATH): each card's
agent draws a question no hook reports and waits on it. Its tile shows the attention mark and the
question's word, its pane the hint with "Answer it", also after the page is loaded afresh; once answered, the card follows its hooks again.
Then a Codex card brought back after a restart, resumed without a prompt (Codex reports nothing
until its first turn), settles idle instead of starting for good.

Run on a display with a session bus: on_virtual_display.sh agent_questions.py VARNOK FAKE_AGENT_BIN
"""
import os

from desktop import wait_for
from harness.script import script
from sandbox import make_repo, read_json, write_json

PROJECT = "0c0c0c0d"
WAIT_SECONDS = 60

# card id → (agent, the question its agent asks, the word its tile shows while it waits)
ASKING = {
    "c0000001": ("claude", "trust", "untrusted"),
    "c0000002": ("codex", "sign-in", "sign-in"),
    "c0000003": ("claude", "auto-mode", "auto-mode"),
    "c0000004": ("claude", "question", "asking"),
}
RESUMED = "c0000005"
TRUST_CARD = "c0000001"


class Scene:
    def __init__(self, run):
        self.records = run.records
        self.environment = run.environment("Questions")
        self.project_dir = f"{run.state}/projects/{PROJECT}"
        os.makedirs(run.home)
        repo = make_repo(f"{run.sandbox}/repos/api")
        write_json(f"{run.home}/.claude.json", {"hasCompletedOnboarding": True,
                                                "projects": {repo: {"hasTrustDialogAccepted": True}}})
        write_json(f"{run.state}/active.json", {"maxConcurrent": 8, "activeProjectId": PROJECT})
        write_json(f"{self.project_dir}/project.json",
                   {"name": "Questions", "repos": [{"name": "api", "path": repo, "defaultBranch": "main"}]})
        cards = {**{card: agent for card, (agent, _, _) in ASKING.items()}, RESUMED: "codex"}
        write_json(f"{self.project_dir}/board.json", {"version": 2, "tasks": [{
            "id": card, "title": f"Card {card}", "body": f"Work on {card}.", "column": "ready", "agent": agent,
            "createdAt": "2026-12-01T10:00:00.000Z", "repos": ["api"], "baseByRepo": {"api": "main"}}
            for card, agent in cards.items()]})
        for card in cards:
            with open(f"{self.records}/{card}.script", "w") as out:
                out.write("idle")
        for card, (_, question, _) in ASKING.items():
            with open(f"{self.records}/{card}.asks", "w") as out:
                out.write(question)

    def agent_log(self, card):
        try:
            with open(f"{self.records}/{card}.log") as log:
                return log.read()
        except OSError:
            return ""

    def card(self, card):
        tasks = read_json(f"{self.project_dir}/board.json", {"tasks": []})["tasks"]
        return next((task for task in tasks if task.get("id") == card), {})


TILE_WORD = "document.querySelector(`[data-card='${arguments[0]}'] .state-word`)?.textContent ?? null"


def tile_word(page, card):
    return page.run(f"return {TILE_WORD}", card)


def dot_colour(page, card):
    return page.run("return getComputedStyle(document.querySelector(`[data-card='${arguments[0]}'] .state-dot`)).backgroundColor", card)


def check_waits_for_the_person(scene, app, card, failures):
    """The tile shows the question's word with the attention mark, drawn, its dot in the colour of an
    agent waiting for the person (the trust question's); the pane's hint offers Answer it."""
    agent, question, word = ASKING[card]
    page = app.page
    if not wait_for(lambda: f"asked {question}" in scene.agent_log(card), WAIT_SECONDS):
        failures.append(f"{card}'s {agent} did not ask: {scene.agent_log(card)!r}")
        return
    tile = f"[data-card='{card}'].attention"
    if not wait_for(lambda: tile_word(page, card) == word, 20):
        failures.append(f"{card}, waiting on the {question} question, says {tile_word(page, card)!r}, not {word!r}")
        return
    if dot_colour(page, card) != dot_colour(page, TRUST_CARD):
        failures.append(f"{card}'s dot is {dot_colour(page, card)}, the trust question's {dot_colour(page, TRUST_CARD)}")
    try:
        page.wait_drawn(f"{tile} .state-word", word, 10)
        page.run("document.querySelector(arguments[0]).click()", tile)
        page.wait_drawn(".session-prompt-hint button", "Answer it", 20)
    except AssertionError as error:
        failures.append(f"{card} waiting on the {question} question: {error}")


def check_learnt_after_reload(app, failures):
    """A page loaded afresh asks the session host which agents still wait at their question."""
    app.page.run("location.reload()")
    for card, (_, question, word) in ASKING.items():
        if not app.page.wait_for(f"return {TILE_WORD} === arguments[1]", 30, card, word):
            failures.append(f"{card}, still at the {question} question after a reload, says {tile_word(app.page, card)!r}")


def check_answered(scene, app, card, failures):
    """Enter answers the question; the agent goes on and its hooks lead the card again."""
    agent, question, word = ASKING[card]
    if app.bridge.call("send_text", {"task": card, "text": ""})[0] != "ok":
        failures.append(f"{card}: the answer could not be typed")
        return
    if not wait_for(lambda: f"answered {question}" in scene.agent_log(card) and " idle" in scene.agent_log(card), WAIT_SECONDS):
        failures.append(f"{card}'s {agent} did not go on after the answer: {scene.agent_log(card)!r}")
        return
    if not wait_for(lambda: tile_word(app.page, card) == "idle", 20):
        failures.append(f"{card}, its question answered and its turn ended, says {tile_word(app.page, card)!r}")


def first_run(scene, app, failures):
    for card in ASKING:
        check_waits_for_the_person(scene, app, card, failures)
    check_learnt_after_reload(app, failures)
    for card in ASKING:
        check_answered(scene, app, card, failures)
    if not wait_for(lambda: scene.card(RESUMED).get("codexSessionId") and " idle" in scene.agent_log(RESUMED), WAIT_SECONDS):
        failures.append(f"the Codex card to resume never ran: {scene.card(RESUMED)}")


def resumed_run(scene, app, failures):
    """The Codex card comes back resumed without a prompt; it says nothing until a turn, and settles idle."""
    if not wait_for(lambda: scene.agent_log(RESUMED).count("started") >= 2, WAIT_SECONDS):
        failures.append(f"the Codex card was not brought back: {scene.agent_log(RESUMED)!r}")
        return
    if not wait_for(lambda: tile_word(app.page, RESUMED) == "idle", 20):
        failures.append(f"the resumed Codex card says {tile_word(app.page, RESUMED)!r}, not idle")


def main():
    with script(agents=True) as run:
        scene = Scene(run)
        with run.start(scene.environment) as app:
            first_run(scene, app, run.failures)
        for card in ASKING:
            os.remove(f"{scene.records}/{card}.asks")
        with run.start(scene.environment) as app:
            resumed_run(scene, app, run.failures)


if __name__ == "__main__":
    main()
