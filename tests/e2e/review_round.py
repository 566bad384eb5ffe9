#!/usr/bin/python3
"""A review round in the real app: a comment written on a line of a card's diff becomes the round
file the fake agent reads, and the agent's reply through the real MCP server shows under the comment.

Run on a display with a session bus: on_virtual_display.sh review_round.py VARNOK FAKE_AGENT_BIN
"""
import os
import subprocess

from desktop import wait_for
from harness.script import run_road
from sandbox import make_repo, read_json, write_json

PROJECT = "0a0b0c0d"
CARD = "c0000001"


class Review:
    def __init__(self, run):
        self.sandbox = run.sandbox
        self.home = run.home
        self.state = run.state
        self.records = run.records
        self.environment = run.environment("Review")
        self.project_dir = f"{self.state}/projects/{PROJECT}"
        self.worktree = f"{self.project_dir}/work/{CARD}/api"
        self.set_up()

    def set_up(self):
        os.makedirs(self.home)
        with open(f"{self.home}/.gitconfig", "w") as config:
            config.write("[user]\n\tname = Review Test\n\temail = review@example.com\n")
        write_json(f"{self.home}/.claude.json", {"hasCompletedOnboarding": True})
        api = make_repo(f"{self.sandbox}/repos/api")
        write_json(f"{self.state}/active.json", {"maxConcurrent": 2, "activeProjectId": PROJECT})
        write_json(f"{self.project_dir}/project.json",
                   {"name": "Review", "repos": [{"name": "api", "path": api, "defaultBranch": "main"}]})
        write_json(f"{self.project_dir}/board.json", {"version": 2, "tasks": [{
            "id": CARD, "title": "Write the notes", "body": "Write the notes, please.", "column": "ready",
            "createdAt": "2026-12-01T10:00:00.000Z", "repos": ["api"], "baseByRepo": {"api": "main"},
            "agent": "claude"}]})
        # The first turn signals completion; the second answers the review round it is sent.
        with open(f"{self.records}/{CARD}.script", "w") as out:
            out.write("complete,reply-round")

    def card(self):
        tasks = read_json(f"{self.project_dir}/board.json", {"tasks": []})["tasks"]
        return next((task for task in tasks if task["id"] == CARD), {})

    def agent_log(self):
        """The fake agent's steps, without the time each line starts with."""
        try:
            with open(f"{self.records}/{CARD}.log") as log:
                return [line.rstrip("\n").partition(" ")[2] for line in log]
        except OSError:
            return []

    def log_says(self, step):
        return step in self.agent_log()


def write_comment(review, page, failures):
    """Opens the card's diff, clicks a line's number and adds a comment as a person types it."""
    with open(f"{review.worktree}/notes.txt", "w") as notes:
        notes.write("first\nsecond\n")
    page.run("document.querySelector(arguments[0]).click()", f'[data-card="{CARD}"]')
    files_tab = "[...document.querySelectorAll('.pane-tabs [role=tab]')].find((tab) => tab.textContent === 'Files')"
    if page.wait_for(f"return !!{files_tab}", 30):
        page.run(f"{files_tab}.click()")
    page.wait_drawn(".review-diff tr", "second")
    line = "[...document.querySelectorAll('.review-diff tr')].find((row) => row.textContent.includes('second'))"
    page.run(f"{line}.querySelector('.diff-gutter').click()")
    if not page.wait_for("return document.activeElement === document.querySelector('.comment-form textarea')", 10):
        failures.append("a click on the line's number did not open the comment form with its text area focused")
        return None
    page.wait_drawn(".comment-form textarea")
    subprocess.run(["xdotool", "type", "--delay", "20", "Say why."], check=True)
    if not page.wait_for("return document.querySelector('.comment-form textarea').value === 'Say why.'", 10):
        failures.append("the comment form did not take what was typed")
        return None
    page.run("[...document.querySelectorAll('.comment-form button')].find((b) => b.textContent === 'Add comment').click()")
    if not wait_for(lambda: len(review.card().get("draft", [])) == 1, 20):
        failures.append(f"the comment is not in board.json: {review.card().get('draft')}")
        return None
    comment = review.card()["draft"][0]
    expected = {"status": "open", "repo": "api", "file": "notes.txt", "changeKey": "I2", "line": 2,
                "context": "second", "body": "Say why."}
    wrong = {key: comment.get(key) for key, value in expected.items() if comment.get(key) != value}
    if wrong:
        failures.append(f"the filed comment differs: {wrong}")
    return comment["id"]


def submit_and_read_the_reply(review, page, failures, comment):
    page.run("[...document.querySelectorAll('.submit-bar button')].find((b) => b.textContent === 'Submit Review').click()")
    round_file = f"{review.project_dir}/reviews/{CARD}/review-1.md"
    if not wait_for(lambda: os.path.exists(round_file), 20):
        said = page.run('return document.querySelector(".submit-error")?.textContent')
        failures.append(f"no round file; the pane says {said}")
        return
    with open(round_file, encoding="utf-8") as text:
        if f"### {comment} \u2014 api/notes.txt:2\n\n```\nsecond\n```\n\nSay why.\n" not in text.read():
            failures.append("the round file does not hold the comment's block")
    if not wait_for(lambda: review.log_says("tool reply ok"), 30):
        failures.append(f"the fake agent did not answer the round through the MCP server: {review.agent_log()}")
        return
    answered = lambda: review.card().get("draft", [{}])[0]
    if not wait_for(lambda: answered().get("status") == "answered", 20):
        failures.append(f"the comment was not answered in board.json: {answered()}")
    if answered().get("sentRound") != 1 or review.card().get("column") != "development":
        failures.append(f"after the round the comment is {answered()} and the card in {review.card().get('column')}")
    page.run("[...document.querySelectorAll('.review-pane button')].find((b) => b.textContent === 'Files')?.click()")
    page.wait_drawn(f"#comment-{comment} .comment-reply.from-agent", f"Answered {comment}.")


def review_round(review, app, failures):
    if not wait_for(lambda: review.card().get("column") == "review", 60):
        failures.append(f"the card did not reach Review: {review.card().get('column')}")
        return
    comment = write_comment(review, app.page, failures)
    if comment:
        submit_and_read_the_reply(review, app.page, failures, comment)


if __name__ == "__main__":
    run_road(review_round, set_up=Review, agents=True)
