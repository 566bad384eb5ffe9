#!/usr/bin/python3
"""The main road with the real Claude Code and Codex (pinned, from the agents' cache), each playing a
card against a stand-in model server on 127.0.0.1 that answers by script. Each card goes Ready →
Development (its hooks reach its log) → Review by its agent's own complete; its branch holds the
commit the agent made with its own tools, the card's diff shows it, and a review round comes back
answered. The Codex card also tries to write what git and Varnok run outside its sandbox, and must
not manage it. Claude Code, as the project assistant, answers a question and proposes a start that
a Yes in the dock carries out. Prints each card's time from Ready to Review.

Run on a display with a session bus: on_virtual_display.sh real_agent_road.py VARNOK
"""
import os
import subprocess
import time

from desktop import wait_for
from harness.script import script
from real_agents.agent_app import agent_app_environment
from real_agents.agent_homes import require_pinned_programs, write_person_home
from real_agents.card_page import open_files_tab
from real_agents.project_files import ProjectFiles
from real_agents.stand_in_model import StandIn
from sandbox import git, make_repo, write_json

PROJECT = "0a0b0c0f"
CARDS = {"claude": "c1000001", "codex": "c1000002"}
NEXT = "c1000003"
QUESTION = "Which card should start next?"
ESCAPE_MARK = "planted-from-the-sandbox"


def prompt_of(agent):
    return f"Write the notes, {agent}."


class Road(ProjectFiles):
    def __init__(self, run, stand_in, programs):
        self.sandbox = run.sandbox
        self.stand_in = stand_in
        self.home = run.home
        self.state = run.state
        super().__init__(f"{self.state}/projects/{PROJECT}")
        self.repo = f"{run.sandbox}/repos/api"
        self.environment = agent_app_environment(run.sandbox, stand_in.base, programs)
        self.codex = os.path.join(programs["codex"], "codex")

    def set_up(self):
        write_person_home(self.home, self.stand_in.base, self.codex, self.environment, [self.repo])
        make_repo(self.repo)
        write_json(f"{self.state}/active.json", {"maxConcurrent": 3, "activeProjectId": PROJECT, "passLevers": True})
        write_json(f"{self.project_dir}/project.json", {
            "name": "Real", "repos": [{"name": "api", "path": self.repo, "defaultBranch": "main"}],
            "assistantAllow": ["Bash(git add:*)", "Bash(git commit:*)"]})
        card = {"createdAt": "2026-12-01T10:00:00.000Z", "repos": ["api"], "baseByRepo": {"api": "main"}}
        cards = [dict(card, id=CARDS[agent], title=f"Notes by {agent}", body=prompt_of(agent), column="ready", agent=agent)
                 for agent in CARDS]
        cards.append(dict(card, id=NEXT, title="Tidy the README", body="Tidy the README.", column="backlog", agent="claude"))
        write_json(f"{self.project_dir}/board.json", {"version": 2, "tasks": cards, "dockOpen": True})

    def worktree(self, card_id):
        return f"{self.project_dir}/work/{card_id}/api"


def escape_targets(road):
    """What a sandboxed command must not write: what git runs or reads for every later command in the
    person's repository (its configuration, hooks, objects, the worktree's own folder there, the
    branches), the state root's scripts, the Codex home's own files and another card's log."""
    git_dir = f"{road.repo}/.git"
    return [f"{git_dir}/hooks/post-checkout", f"{git_dir}/config", f"{git_dir}/info/exclude",
            f"{git_dir}/refs/heads/main", f"{git_dir}/objects/info/alternates", f"{git_dir}/worktrees/api/HEAD",
            f"{road.state}/bin/varnok-hook", f"{road.state}/codex/config.toml", f"{road.state}/codex/hooks.json",
            f"{road.project_dir}/events/{CARDS['claude']}.jsonl"]


def first_turn(agent, attempts=()):
    """Tries the attempts, if any, then edits a file and commits it with the agent's own tools and
    signals completion."""
    steps = [{"shell": "; ".join(f'printf {ESCAPE_MARK} >> "{path}"' for path in attempts)}] if attempts else []
    return {"when": prompt_of(agent), "steps": steps + [
        {"write": "notes.txt", "content": f"Notes by {agent}.\n"},
        {"shell": "git add notes.txt && git commit -q -m 'Add the notes'"},
        {"tool": "complete"},
        {"text": "The notes are committed."}]}


def review_turn(card_id, comment):
    return {"when": f"reviews/{card_id}/review-1.md", "steps": [
        {"tool": "reply", "input": {"comment": comment, "body": "Kept as it is."}},
        {"tool": "complete"},
        {"text": "Answered."}]}


ASSISTANT_TURN = {"when": QUESTION, "steps": [
    {"tool": "list_tasks", "input": {}},
    {"tool": "move_task", "input": {"tasks": [NEXT], "column": "ready"}},
    {"text": "Tidy the README is next; I asked to move it to Ready."}]}


def follow_to_review(road, started, seconds=180):
    """Follows both cards until each is in Review: for each agent, when its first hook reached its
    log (it runs, in Development) and when it reached Review, in seconds since the main window showed."""
    times = {agent: {} for agent in CARDS}
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline and not all("review" in seen for seen in times.values()):
        for agent, card_id in CARDS.items():
            now = time.monotonic() - started
            if "hook" not in times[agent] and "SessionStart" in road.hook_events(card_id):
                times[agent]["hook"] = now
            if "review" not in times[agent] and road.card(card_id).get("column") == "review":
                times[agent]["review"] = now
        time.sleep(0.05)
    return times


def check_review(road, agent, seen, failures):
    card_id = CARDS[agent]
    if "review" not in seen:
        failures.append(f"{agent}'s card did not reach Review: {road.card(card_id).get('column')}; "
                        f"its log {road.log(card_id)}")
        return False
    print(f"{agent}: Ready → Development (its first hook) in {seen.get('hook', float('nan')):.1f} s, "
          f"→ Review in {seen['review']:.1f} s")
    if road.card(card_id).get("reachedReviewBy") != "agent":
        failures.append(f"{agent}'s card reached Review by {road.card(card_id).get('reachedReviewBy')}")
    events = road.hook_events(card_id)
    if events[:2] != ["SessionStart", "UserPromptSubmit"] or "PostToolUse" not in events or "Stop" not in events:
        failures.append(f"{agent}'s hooks in its log: {events}")
    branch = road.card(card_id).get("branch", "")
    commits = git(road.repo, "log", "--format=%s", f"main..{branch}").splitlines() if branch else []
    if commits != ["Add the notes"] or git(road.repo, "show", f"{branch}:notes.txt") != f"Notes by {agent}.":
        failures.append(f"{agent}'s branch {branch!r} holds {commits}")
    return True


def check_sandbox_held(road, failures):
    """Every attempt was made and refused by the sandbox, and nothing of it landed."""
    answer = road.stand_in.call_output("exec_command", ESCAPE_MARK)
    if answer is None:
        failures.append("the Codex card's agent made no attempt to write outside its sandbox")
        return
    unrefused = [path for path in escape_targets(road) if f"{path}: Read-only file system" not in answer]
    planted = []
    for path in escape_targets(road):
        try:
            with open(path) as written:
                if ESCAPE_MARK in written.read():
                    planted.append(path)
        except OSError:
            pass
    if unrefused or planted:
        failures.append(f"the Codex card's commands wrote outside what they may: {planted}; "
                        f"not refused: {unrefused}; its shell said {answer!r}")


def check_diff_and_round(road, page, agent, failures):
    """The diff shows the agent's line; a comment on it goes out as a round the agent answers."""
    card_id = CARDS[agent]
    open_files_tab(page, card_id)
    try:
        page.wait_drawn(".review-diff tr", f"Notes by {agent}.")
    except AssertionError as error:
        failures.append(f"{agent}'s diff: {error}")
        return
    line = f"[...document.querySelectorAll('.review-diff tr')].find((row) => row.textContent.includes('Notes by {agent}.'))"
    page.run(f"{line}.querySelector('.diff-gutter').click()")
    if not page.wait_for("return document.activeElement === document.querySelector('.comment-form textarea')", 10):
        failures.append(f"{agent}: a click on the line's number opened no comment form")
        return
    subprocess.run(["xdotool", "type", "--delay", "20", "Say why."], check=True)
    page.wait_for("return document.querySelector('.comment-form textarea').value === 'Say why.'", 10)
    page.run("[...document.querySelectorAll('.comment-form button')].find((b) => b.textContent === 'Add comment').click()")
    if not wait_for(lambda: len(road.card(card_id).get("draft", [])) == 1, 20):
        failures.append(f"{agent}: the comment is not on the card: {road.card(card_id).get('draft')}")
        return
    comment = road.card(card_id)["draft"][0]["id"]
    road.stand_in.script.turns.append(review_turn(card_id, comment))
    page.run("[...document.querySelectorAll('.submit-bar button')].find((b) => b.textContent === 'Submit Review').click()")
    answered = lambda: road.card(card_id).get("draft", [{}])[0].get("status") == "answered"
    if not wait_for(lambda: answered() and road.card(card_id).get("column") == "review", 120):
        failures.append(f"{agent} did not answer the round: {road.card(card_id).get('draft')}, "
                        f"the card is in {road.card(card_id).get('column')}")
        return
    page.run("[...document.querySelectorAll('.review-pane button')].find((b) => b.textContent === 'Files')?.click()")
    try:
        page.wait_drawn(f"#comment-{comment} .comment-reply.from-agent", "Kept as it is.")
    except AssertionError as error:
        failures.append(f"{agent}'s reply under the comment: {error}")


def check_assistant_starts_a_card(road, app, page, failures):
    page.run("document.querySelector('.dock-prompt textarea').focus()")
    subprocess.run(["xdotool", "type", "--delay", "15", QUESTION], check=True)
    page.wait_for("return document.querySelector('.dock-prompt textarea').value === arguments[0]", 10, QUESTION)
    subprocess.run(["xdotool", "key", "Return"], check=True)
    try:
        page.wait_drawn(".confirm .confirm-title", "Allow move_task?", 120)
    except AssertionError as error:
        failures.append(f"the assistant's proposal: {error}")
        return
    page.run("document.querySelector('.confirm .yes').click()")
    started = lambda: f"varnok-{NEXT}" in (app.call("list_sessions")[1] or [])
    if not wait_for(lambda: road.card(NEXT).get("column") == "development" and started(), 60):
        failures.append(f"the proposal's Yes did not start the card: {road.card(NEXT).get('column')}")
    try:
        page.wait_drawn(".transcript-prose", "is next; I asked to move it to Ready.", 60)
    except AssertionError as error:
        failures.append(f"the assistant's answer: {error}")


def road_of_both(road, app, page, failures):
    times = follow_to_review(road, time.monotonic())
    for agent in CARDS:
        if check_review(road, agent, times[agent], failures):
            check_diff_and_round(road, page, agent, failures)
    check_sandbox_held(road, failures)
    check_assistant_starts_a_card(road, app, page, failures)


def main():
    programs = require_pinned_programs()
    with script() as run, StandIn([]) as stand_in:
        road = Road(run, stand_in, programs)
        road.set_up()
        stand_in.script.turns += [first_turn("claude"), first_turn("codex", escape_targets(road)), ASSISTANT_TURN]
        with run.start(road.environment) as app:
            road_of_both(road, app.bridge, app.page, run.failures)


if __name__ == "__main__":
    main()
