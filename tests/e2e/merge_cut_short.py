#!/usr/bin/python3
"""A merge cut short by the app's end, in the real app. The person's post-merge hook keeps git busy
for a few seconds, and the app is killed with SIGKILL while it runs: the merge commit is made, the
push is not.

- The first start lands the first of two approved cards and is killed in its merge.
- The second start pushes that merge to origin before anything else (the card goes to Done with
  nothing left to push), goes on to the second card and is killed in its merge too.
- Before the third start origin refuses pushes: the second card's push, tried again at the start,
  is refused, and its tile in Done draws NOT PUSHED and its Push button. Once origin takes pushes
  again, Push lands the merge at origin and the flag goes.

Run on a display with a session bus: on_virtual_display.sh merge_cut_short.py VARNOK
"""
import os
import signal
import subprocess

from desktop import wait_for
from harness.script import script
from sandbox import git, make_repo, read_json, write_json

PROJECT = "0a0b0c0f"
FIRST, SECOND = "e0000001", "e0000002"
HOOK_SECONDS = 4


class Scene:
    def __init__(self, run):
        self.run = run
        self.repo = f"{run.sandbox}/repos/api"
        self.origin = f"{run.sandbox}/origins/api.git"
        self.hook_log = f"{run.sandbox}/post-merge.log"
        self.project_dir = f"{run.state}/projects/{PROJECT}"
        os.makedirs(run.home)
        with open(f"{run.home}/.gitconfig", "w") as config:
            config.write("[user]\n\tname = Merge Test\n\temail = merge@example.com\n")
        make_repo(self.repo)
        os.makedirs(self.origin)
        git(self.origin, "init", "-q", "--bare", "-b", "main")
        git(self.repo, "remote", "add", "origin", self.origin)
        git(self.repo, "push", "-q", "-u", "origin", "main")
        cards = [self.approved_card(FIRST, "Lands first"), self.approved_card(SECOND, "Lands second")]
        # main moves on, so each landing is a merge commit of its own.
        git(self.repo, "commit", "-q", "--allow-empty", "-m", "main moved")
        git(self.repo, "push", "-q", "origin", "main")
        hook = f"{self.repo}/.git/hooks/post-merge"
        with open(hook, "w") as out:
            out.write(f"#!/bin/sh\necho began >> '{self.hook_log}'\nsleep {HOOK_SECONDS}\necho ended >> '{self.hook_log}'\n")
        os.chmod(hook, 0o755)
        write_json(f"{run.state}/active.json", {"activeProjectId": PROJECT})
        write_json(f"{self.project_dir}/project.json",
                   {"name": "Landings", "repos": [{"name": "api", "path": self.repo, "defaultBranch": "main"}]})
        write_json(f"{self.project_dir}/board.json", {"version": 2, "tasks": cards})

    def approved_card(self, card, title):
        branch = f"varnok/{card}-task"
        worktree = f"{self.project_dir}/work/{card}/api"
        git(self.repo, "worktree", "add", "-q", "-b", branch, worktree, "main")
        with open(f"{worktree}/{card}.txt", "w") as out:
            out.write(f"{title}\n")
        git(worktree, "add", f"{card}.txt")
        git(worktree, "commit", "-q", "-m", title)
        return {"id": card, "title": title, "body": f"{title}, please.", "column": "approved",
                "createdAt": "2026-12-01T10:00:00.000Z", "repos": ["api"], "baseByRepo": {"api": "main"},
                "agent": "claude", "started": True, "ranAt": "2026-12-01T10:00:00.000Z", "branch": branch,
                "reviewedCommitByRepo": {"api": git(worktree, "rev-parse", "HEAD")}}

    def card(self, card):
        return next((one for one in read_json(f"{self.project_dir}/board.json", {"tasks": []})["tasks"] if one["id"] == card), {})

    def hook_lines(self, line):
        try:
            with open(self.hook_log) as log:
                return log.read().split().count(line)
        except FileNotFoundError:
            return 0

    def merged_into(self, repository, card):
        """Whether the card's reviewed commit is in main there."""
        commit = self.card(card).get("reviewedCommitByRepo", {}).get("api") or git(self.repo, "rev-parse", f"varnok/{card}-task")
        return subprocess.run(["git", "-C", repository, "merge-base", "--is-ancestor", commit, "main"], stderr=subprocess.DEVNULL).returncode == 0

    def killed_in_merge(self, app, landing, failures):
        """Waits until the hook of the landing-th merge runs, kills the app, and waits for the hook's end."""
        if not wait_for(lambda: self.hook_lines("began") >= landing, 60):
            failures.append(f"the post-merge hook of merge {landing} never ran; the board holds {self.card(FIRST)} and {self.card(SECOND)}")
            return False
        os.kill(app.pid, signal.SIGKILL)
        if not wait_for(lambda: not app.running(), 10):
            failures.append("the app outlived SIGKILL")
        if not wait_for(lambda: self.hook_lines("ended") >= landing, HOOK_SECONDS + 20):
            failures.append(f"the post-merge hook of merge {landing} did not end")
        return True


def refuse_pushes(origin, refuse):
    hook = f"{origin}/hooks/pre-receive"
    if refuse:
        with open(hook, "w") as out:
            out.write("#!/bin/sh\necho 'main is a protected branch' >&2\nexit 1\n")
        os.chmod(hook, 0o755)
    else:
        os.remove(hook)


def first_start(scene, app, failures):
    if not scene.killed_in_merge(app, 1, failures):
        return
    # What the kill left: the merge made in the person's checkout, origin behind it.
    if not scene.merged_into(scene.repo, FIRST) or scene.merged_into(scene.origin, FIRST):
        failures.append("the kill did not fall between the first card's merge and its push")


def second_start(scene, app, failures):
    if not scene.killed_in_merge(app, 2, failures):
        return
    if not scene.merged_into(scene.origin, FIRST):
        failures.append("the second start did not push the first card's merge to origin before merging the next card")
    first = scene.card(FIRST)
    if first.get("column") != "done" or first.get("pushFailedByRepo") or first.get("landingRepo"):
        failures.append(f"after the second start the first card is {first}")


def press_push(scene, page, tile):
    """Presses Push until origin has the second card's merge. The press waits for the card's move to
    Done to end; a press while the queue's run still ends after it is refused, and is made again."""
    wait_for(lambda: not scene.card(SECOND).get("started"), 30)
    for _ in range(5):
        page.run(f"[...document.querySelectorAll('{tile} .recovery button')].find((b) => b.textContent === 'Push')?.click()")
        if wait_for(lambda: scene.merged_into(scene.origin, SECOND), 10):
            return True
    return False


def third_start(scene, app, failures):
    page = app.page
    tile = f'[data-column="done"] [data-card="{SECOND}"]'
    if not wait_for(lambda: scene.card(SECOND).get("pushFailedByRepo", {}).get("api"), 60):
        failures.append(f"the second card's refused push is not on its record: {scene.card(SECOND)}")
        return
    page.wait_drawn(f"{tile} .landed-flag", "NOT PUSHED")
    page.wait_drawn(f"{tile} .recovery button", "Push")
    if scene.merged_into(scene.origin, SECOND):
        failures.append("origin has the second card's merge although it refused pushes")
    refuse_pushes(scene.origin, False)
    if not press_push(scene, page, tile):
        failures.append("Push did not land the second card's merge at origin")
    if git(scene.origin, "rev-parse", "main") != git(scene.repo, "rev-parse", "main"):
        failures.append("origin's main is not the local main after Push")
    if not page.wait_for(f"return !document.querySelector('{tile} .landed-flag')", 20):
        failures.append("the second card's tile still says NOT PUSHED after Push")


if __name__ == "__main__":
    with script() as run:
        scene = Scene(run)
        with run.start(run.environment("Crash"), driver=False) as app:
            first_start(scene, app, run.failures)
        with run.start(run.environment("Crash"), driver=False) as app:
            second_start(scene, app, run.failures)
        refuse_pushes(scene.origin, True)
        with run.start(run.environment("Crash")) as app:
            third_start(scene, app, run.failures)
