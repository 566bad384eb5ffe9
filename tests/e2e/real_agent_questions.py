#!/usr/bin/python3
"""The real Claude Code and Codex (pinned, from the agents' cache) asking in their terminals, against
the stand-in model server on 127.0.0.1. Claude Code in a repository the person never trusted asks
about the folder; Codex never signed in offers its ways to sign in. Each card's tile shows the
attention mark and the question's word, and its pane the hint with "Answer it", drawn while the
agent waits. Then Codex is signed in, a Codex card runs a turn, and after a restart it is resumed
without a prompt (Codex reports nothing until its first turn): its tile leaves "starting" for idle.

Run on a display with a session bus: on_virtual_display.sh real_agent_questions.py VARNOK
"""
import os
import time

from desktop import save_screen, wait_for
from harness.script import script
from real_agents.agent_app import agent_app_environment
from real_agents.agent_homes import require_pinned_programs, sign_in_codex, write_claude_home, write_codex_config
from real_agents.card_page import select_card
from real_agents.project_files import ProjectFiles
from real_agents.stand_in_model import StandIn
from sandbox import make_repo, write_json

PROJECT = "0a0b0c1f"
# card id → (agent, the word its tile shows while the agent waits at its first question, words of the question)
ASKING = {"c2000001": ("claude", "untrusted", "trust this folder"), "c2000002": ("codex", "sign-in", "Sign in with ChatGPT")}
RESUMED = "c2000003"
WAIT_SECONDS = 90
TILE_WORD = "document.querySelector(`[data-card='${arguments[0]}'] .state-word`)?.textContent ?? null"


class Road(ProjectFiles):
    def __init__(self, run, stand_in, programs):
        super().__init__(f"{run.state}/projects/{PROJECT}")
        self.home = run.home
        self.state = run.state
        self.repo = f"{run.sandbox}/repos/api"
        self.environment = agent_app_environment(run.sandbox, stand_in.base, programs)
        self.codex = os.path.join(programs["codex"], "codex")
        self.shots = os.environ.get("VARNOK_SHOTS") or run.sandbox
        os.makedirs(self.shots, exist_ok=True)

    def set_up(self, base_url):
        """The person's home with no repository trusted by Claude Code and Codex not signed in."""
        os.makedirs(self.home)
        with open(os.path.join(self.home, ".gitconfig"), "w") as config:
            config.write("[user]\n\tname = Real Test\n\temail = real@example.com\n")
        write_claude_home(self.home, [])
        write_codex_config(self.home, base_url)
        make_repo(self.repo)
        write_json(f"{self.state}/active.json", {"maxConcurrent": 3, "activeProjectId": PROJECT, "passLevers": True})
        write_json(f"{self.project_dir}/project.json",
                   {"name": "Asking", "repos": [{"name": "api", "path": self.repo, "defaultBranch": "main"}]})
        self.write_cards({card: agent for card, (agent, _, _) in ASKING.items()})

    def write_cards(self, agents):
        card = {"createdAt": "2026-12-01T10:00:00.000Z", "repos": ["api"], "baseByRepo": {"api": "main"}}
        write_json(f"{self.project_dir}/board.json", {"version": 2, "tasks": [
            dict(card, id=card_id, title=f"Card by {agent}", body=f"Look around, {agent}.", column="ready", agent=agent)
            for card_id, agent in agents.items()]})


def tile_word(page, card_id):
    return page.run(f"return {TILE_WORD}", card_id)


def check_waits_for_the_person(road, page, card_id, failures):
    """The tile shows the question's word with the attention mark, drawn; the pane's hint offers
    Answer it, which shows the question in the agent's terminal."""
    agent, word, question = ASKING[card_id]
    if not page.wait_for(f"return {TILE_WORD} === arguments[1]", WAIT_SECONDS, card_id, word):
        failures.append(f"{agent}'s card, at its first question, says {tile_word(page, card_id)!r}, not {word!r}; "
                        f"its log {road.hook_events(card_id)}")
        return
    try:
        page.wait_drawn(f"[data-card='{card_id}'].attention .state-word", word, 10)
        select_card(page, card_id)
        page.wait_drawn(".session-prompt-hint button", "Answer it", 20)
        page.run("document.querySelector('.session-prompt-hint button').click()")
        page.wait_drawn(".review-pane .xterm-rows > div", question, 20)
    except AssertionError as error:
        failures.append(f"{agent}'s card at its first question: {error}")
        return
    time.sleep(1)  # the terminal's rows are in the page a frame or so before they are on the screen
    save_screen(f"{road.shots}/asking-{agent}.png")
    if tile_word(page, card_id) != word:
        failures.append(f"{agent}'s card, its question drawn again in the terminal opened to answer it, "
                        f"says {tile_word(page, card_id)!r}")


def check_resumed_codex_settles(road, run, failures):
    """Codex signed in runs a turn on a new card; brought back after a restart, resumed without a
    prompt, its card leaves starting."""
    sign_in_codex(road.codex, road.environment)
    road.write_cards({RESUMED: "codex"})
    with run.start(road.environment) as app:
        ran = lambda: road.card(RESUMED).get("codexSessionId") and "Stop" in road.hook_events(RESUMED)
        if not wait_for(ran, WAIT_SECONDS):
            failures.append(f"the Codex card never ran its turn: {road.card(RESUMED)}; its log {road.hook_events(RESUMED)}")
            return
    with run.start(road.environment) as app:
        started = lambda: f"varnok-{RESUMED}" in (app.bridge.call("list_sessions")[1] or [])
        if not wait_for(started, 60):
            failures.append(f"the Codex card was not brought back: {road.card(RESUMED)}")
            return
        if not app.page.wait_for(f"return {TILE_WORD} === 'idle'", 30, RESUMED):
            failures.append(f"the resumed Codex card says {tile_word(app.page, RESUMED)!r}, not idle")


def main():
    programs = require_pinned_programs()
    with script() as run, StandIn([]) as stand_in:
        road = Road(run, stand_in, programs)
        road.set_up(stand_in.base)
        with run.start(road.environment) as app:
            for card_id in ASKING:
                check_waits_for_the_person(road, app.page, card_id, run.failures)
        check_resumed_codex_settles(road, run, run.failures)


if __name__ == "__main__":
    main()
