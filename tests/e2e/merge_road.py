#!/usr/bin/python3
"""The merge queue in the real app: two approved cards, each with its own commit in two repos that
push to bare origins made locally, land in board order when the project opens, are pushed, and go
to Done with their worktrees removed and their branches kept. A third card that conflicts with the
first stays in Approved; its tile says why, offers a rebase and a retry, and opens its merge rows.
A fourth card, dragged with the real pointer from Review to the top of Approved, lands at once in
front of the paused one.

What lands is what was approved: a fifth card, approved in the card pane after its diff was read,
waits behind the paused card while its agent commits once more; once the paused card goes back to
Review and the fifth is retried, main gets the approved commit and the branch keeps the later one. A
sixth card, whose recorded reviewed commit the repository does not have, is refused in words drawn
on its tile.

Run on a display with a session bus: on_virtual_display.sh merge_road.py VARNOK [SCREENSHOT]
"""
import os
import subprocess

from desktop import save_screen, wait_for
from harness.script import run_road
from sandbox import git, read_json, write_json

PROJECT = "0a0b0c0e"
# Board order: the card listed first lands first.
CARDS = {"d0000002": "Lands first", "d0000001": "Lands second"}
# Its branch writes the first card's file another way, so it conflicts once the first has landed.
PAUSED = "d0000003"
# Waits in Review until the person drags it to Approved, above the paused card.
BY_HAND = "d0000004"
# Approved in the card pane below the paused card; its agent commits again after Approve.
LATE = "d0000005"
# Waits in Approved below the others with a reviewed commit of api that no repository has.
MISSING = "d0000006"
NOWHERE = "1a2b3c4d" * 5
MISSING_WORDS = "The reviewed commit 1a2b3c4 of api is not in the repository, so it was not merged."
REPOS = ("api", "web")


class MergeRoad:
    def __init__(self, run):
        self.sandbox = run.sandbox
        self.home = run.home
        self.state = run.state
        self.environment = run.environment("Merge")
        self.project_dir = f"{self.state}/projects/{PROJECT}"
        self.screenshot = run.args[0] if run.args else None
        self.set_up()

    def repo(self, name):
        return f"{self.sandbox}/repos/{name}"

    def origin(self, name):
        return f"{self.sandbox}/origins/{name}.git"

    def set_up(self):
        os.makedirs(self.home)
        with open(f"{self.home}/.gitconfig", "w") as config:
            config.write("[user]\n\tname = Merge Test\n\temail = merge@example.com\n")
        for name in REPOS:
            repo, origin = self.repo(name), self.origin(name)
            os.makedirs(repo)
            git(repo, "init", "-q", "-b", "main")
            git(repo, "commit", "-q", "--allow-empty", "-m", "first")
            os.makedirs(origin)
            git(origin, "init", "-q", "--bare", "-b", "main")
            git(repo, "remote", "add", "origin", origin)
            git(repo, "push", "-q", "-u", "origin", "main")
        write_json(f"{self.state}/active.json", {"maxConcurrent": 2, "activeProjectId": PROJECT})
        write_json(f"{self.project_dir}/project.json", {"name": "Merges", "repos": [
            {"name": name, "path": self.repo(name), "defaultBranch": "main"} for name in REPOS]})
        cards = []
        files = {card: card for card in CARDS} | {PAUSED: next(iter(CARDS)), BY_HAND: BY_HAND, LATE: LATE, MISSING: MISSING}
        titles = [*CARDS.items(), (PAUSED, "Conflicts with the first"), (BY_HAND, "Approved by hand"),
                  (LATE, "Committed after Approve"), (MISSING, "Reviewed nowhere")]
        for card, title in titles:
            branch = f"varnok/{card}-task"
            for name in REPOS:
                worktree = f"{self.project_dir}/work/{card}/{name}"
                git(self.repo(name), "worktree", "add", "-q", "-b", branch, worktree, "main")
                with open(f"{worktree}/{files[card]}.txt", "w") as out:
                    out.write(f"{title}\n")
                git(worktree, "add", f"{files[card]}.txt")
                git(worktree, "commit", "-q", "-m", title)
            column = "review" if card in (BY_HAND, LATE) else "approved"
            cards.append({"id": card, "title": title, "body": f"{title}, please.", "column": column,
                          "createdAt": "2026-12-01T10:00:00.000Z", "repos": list(REPOS),
                          "baseByRepo": {name: "main" for name in REPOS}, "agent": "claude",
                          "started": True, "ranAt": "2026-12-01T10:00:00.000Z", "branch": branch})
        cards[-1]["reviewedCommitByRepo"] = {"api": NOWHERE, "web": git(self.repo("web"), "rev-parse", f"varnok/{MISSING}-task")}
        write_json(f"{self.project_dir}/board.json", {"version": 2, "tasks": cards})

    def board(self):
        return {card["id"]: card for card in read_json(f"{self.project_dir}/board.json", {"tasks": []})["tasks"]}

    def worktree(self, card, name):
        return f"{self.project_dir}/work/{card}/{name}"


def queue_ended(road):
    """Both cards are in Done with their clean-up finished, and the queue paused at the third."""
    board = road.board()
    cleaned = all(board.get(card, {}).get("column") == "done" and not board[card].get("started") for card in CARDS)
    return cleaned and bool(board.get(PAUSED, {}).get("mergeBlocked"))


def check_landings(road, failures):
    board = road.board()
    for card in CARDS:
        facts = board[card]
        if facts.get("mergeStateByRepo") != {name: "merged" for name in REPOS}:
            failures.append(f"{card} has the merge state {facts.get('mergeStateByRepo')}")
        if set(facts.get("landedByRepo", {})) != set(REPOS):
            failures.append(f"{card} has landed records for {sorted(facts.get('landedByRepo', {}))}")
        if facts.get("pushFailedByRepo") or facts.get("mergeBlocked") or facts.get("doneBlocked") or facts.get("started"):
            failures.append(f"{card} still carries {[key for key in ('pushFailedByRepo', 'mergeBlocked', 'doneBlocked', 'started') if facts.get(key)]}")
        for name in REPOS:
            if os.path.exists(f"{road.project_dir}/work/{card}/{name}"):
                failures.append(f"{card}'s worktree of {name} is still there")
            git(road.repo(name), "rev-parse", "--verify", f"refs/heads/varnok/{card}-task")
    (_, first_title), (second_card, _) = CARDS.items()
    for name in REPOS:
        subjects = git(road.origin(name), "log", "--first-parent", "--format=%s", "main").split("\n")
        # The first card fast-forwards main; the second is merged on top of it.
        expected = [f"Merge branch 'varnok/{second_card}-task'", first_title, "first"]
        if subjects != expected:
            failures.append(f"origin's main in {name} reads {subjects}, not {expected}")
        if git(road.origin(name), "rev-parse", "main") != git(road.repo(name), "rev-parse", "main"):
            failures.append(f"origin's main in {name} is not the local main")
        if git(road.origin(name), "rev-parse", "main^2") != git(road.repo(name), "rev-parse", f"varnok/{second_card}-task"):
            failures.append(f"the second merge in {name} is not of {second_card}'s branch")


def check_tiles(road, page, failures):
    """The landed cards' tiles stand in Done; the paused card's tile says why and offers its ways out."""
    done_tiles = "return [...document.querySelectorAll('[data-column=\"done\"] [data-card]')].map((tile) => tile.dataset.card)"
    if not page.wait_for("return document.querySelectorAll('[data-column=\"done\"] [data-card]').length === 2", 20):
        failures.append(f"Done shows the tiles {page.run(done_tiles)}")
    paused = f'[data-column="approved"] [data-card="{PAUSED}"]'
    buttons = f"return [...document.querySelectorAll('{paused} .recovery button')].map((button) => button.textContent)"
    if not page.wait_for(f"const b = (() => {{ {buttons} }})(); return b.includes('Rebase') && b.includes('Retry merge')", 30):
        failures.append(f"the paused card offers {page.run(buttons)}")
    page.wait_drawn(f"{paused} .stale-note")
    note = page.run(f"return document.querySelector('{paused} .stale-note')?.textContent")
    # Both landings moved main: the first card's commit, the second's and its merge.
    if note != "main moved 3 commits since you signed off, and no longer rebases cleanly.":
        failures.append(f"the paused card's note reads {note!r}")
    page.run(f"document.querySelector('{paused} .expand').click()")
    page.wait_drawn(f"{paused} .merge-rows > .merge-why")
    rows = page.run(f"return [...document.querySelectorAll('{paused} .merge-row')].map((row) => row.textContent)")
    why = page.run(f"return document.querySelector('{paused} .merge-rows > .merge-why')?.textContent")
    if rows != ["api→ mainQUEUED", "web→ mainQUEUED"] or why != "Conflicts with main. Rebase onto main to continue.":
        failures.append(f"the paused card's merge rows read {rows} under {why!r}")


def check_approved_by_hand(road, page, failures):
    """Dropped above the paused card, the card from Review is first in line: it lands and goes to
    Done, and the queue pauses at the conflicting card again."""
    page.drag(f'[data-card="{BY_HAND}"]', f'[data-column="approved"] [data-card="{PAUSED}"]', 0.2)
    if not wait_for(lambda: road.board().get(BY_HAND, {}).get("column") == "done" and not road.board()[BY_HAND].get("started"), 60):
        errors = page.run("return [...document.querySelectorAll('.error-line pre, .notice')].map((line) => line.textContent)")
        failures.append(f"the card dragged to Approved is in {road.board().get(BY_HAND, {}).get('column')}; the page says {errors}")
        return
    facts = road.board()[BY_HAND]
    if facts.get("mergeStateByRepo") != {name: "merged" for name in REPOS} or facts.get("pushFailedByRepo"):
        failures.append(f"the card dragged to Approved has {facts.get('mergeStateByRepo')} and {facts.get('pushFailedByRepo')}")
    for name in REPOS:
        if git(road.origin(name), "rev-parse", "main^2") != git(road.repo(name), "rev-parse", f"varnok/{BY_HAND}-task"):
            failures.append(f"origin's main in {name} does not end with the merge of the card dragged to Approved")
    paused = road.board()[PAUSED]
    if paused.get("column") != "approved" or paused.get("mergeBlocked") != "Conflicts with main. Rebase onto main to continue.":
        failures.append(f"after the drag the conflicting card is in {paused.get('column')} with {paused.get('mergeBlocked')!r}")
    if not page.wait_for("return document.querySelectorAll('[data-column=\"done\"] [data-card]').length === 3", 20):
        failures.append("Done does not show the card dragged to Approved")
    # The run that landed it ends at the paused card, and Retry comes back once it has.
    retry = f"return [...document.querySelectorAll('[data-card=\"{PAUSED}\"] .recovery button')].some((button) => button.textContent === 'Retry merge')"
    if not page.wait_for(retry, 30):
        failures.append("the paused card offers no Retry merge after the run that landed the card dragged to Approved")


def check_reviewed_commit_lands(road, page, failures):
    """The card approved in the card pane records the commits its diff was read from; the commit its
    agent makes afterwards, while the card waits behind the paused one, stays on its branch."""
    page.run(f"document.querySelector('[data-card=\"{LATE}\"]').click()")
    page.wait_drawn(".review-pane .diff-body .review-diff")
    reviewed = {name: git(road.worktree(LATE, name), "rev-parse", "HEAD") for name in REPOS}
    approve = ".review-pane .pane-buttons button"
    page.wait_drawn(approve, "Approve")
    page.run(f"[...document.querySelectorAll('{approve}')].find((button) => button.textContent === 'Approve').click()")
    if not wait_for(lambda: road.board().get(LATE, {}).get("reviewedCommitByRepo") == reviewed, 20):
        failures.append(f"Approve recorded {road.board().get(LATE, {}).get('reviewedCommitByRepo')}, not the diff's commits {reviewed}")
        return
    later = {}
    for name in REPOS:
        with open(f"{road.worktree(LATE, name)}/unreviewed.txt", "w") as out:
            out.write("Committed after Approve\n")
        git(road.worktree(LATE, name), "add", "unreviewed.txt")
        git(road.worktree(LATE, name), "commit", "-q", "-m", "Committed after Approve")
        later[name] = git(road.worktree(LATE, name), "rev-parse", "HEAD")
    page.drag(f'[data-column="approved"] [data-card="{PAUSED}"]', '[data-column="review"] .column-list')
    if not wait_for(lambda: road.board().get(PAUSED, {}).get("column") == "review", 20):
        failures.append(f"the paused card dragged to Review is in {road.board().get(PAUSED, {}).get('column')}")
        return
    retry = f'[data-card="{LATE}"] .recovery button'
    page.wait_drawn(retry, "Retry merge")
    page.run(f"[...document.querySelectorAll('{retry}')].find((button) => button.textContent === 'Retry merge').click()")
    if not wait_for(lambda: road.board().get(LATE, {}).get("column") == "done" and not road.board()[LATE].get("started"), 60):
        failures.append(f"the card approved in the pane is in {road.board().get(LATE, {}).get('column')} with {road.board().get(LATE, {}).get('mergeBlocked')!r}")
        return
    for name in REPOS:
        if git(road.origin(name), "rev-parse", "main^2") != reviewed[name]:
            failures.append(f"origin's main in {name} does not end with the merge of the approved commit")
        subject = git(road.origin(name), "log", "-1", "--format=%s", "main")
        if subject != f"Merge branch 'varnok/{LATE}-task'":
            failures.append(f"the landing of the approved commit in {name} reads {subject!r}")
        in_main = subprocess.run(["git", "-C", road.repo(name), "merge-base", "--is-ancestor", later[name], "main"]).returncode == 0
        if in_main or git(road.repo(name), "rev-parse", f"varnok/{LATE}-task") != later[name]:
            failures.append(f"the commit made after Approve in {name} is {'in main' if in_main else 'not on the card branch'}")


def check_missing_commit_refused(road, page, failures):
    """The queue goes on to the card whose reviewed commit is nowhere: it is blocked, and its tile says why."""
    if not wait_for(lambda: road.board().get(MISSING, {}).get("mergeBlocked") == MISSING_WORDS, 30):
        failures.append(f"the card with a missing reviewed commit carries {road.board().get(MISSING, {}).get('mergeBlocked')!r}")
        return
    facts = road.board()[MISSING]
    if facts.get("column") != "approved" or facts.get("mergeStateByRepo") != {"api": "blocked"}:
        failures.append(f"the card with a missing reviewed commit is in {facts.get('column')} with {facts.get('mergeStateByRepo')}")
    tile = f'[data-column="approved"] [data-card="{MISSING}"]'
    page.wait_drawn(f"{tile} .expand")
    page.run(f"document.querySelector('{tile} .expand').click()")
    page.wait_drawn(f"{tile} .merge-rows > .merge-why", MISSING_WORDS)
    for name in REPOS:
        if git(road.origin(name), "log", "-1", "--format=%s", "main") != f"Merge branch 'varnok/{LATE}-task'":
            failures.append(f"something landed in {name} after the card approved in the pane")


def merge_road(road, app, failures):
    if not wait_for(lambda: queue_ended(road), 90):
        failures.append(f"the cards are in {[road.board().get(card, {}).get('column') for card in CARDS]}")
        return
    check_landings(road, failures)
    paused = road.board()[PAUSED]
    if paused.get("column") != "approved" or paused.get("mergeBlocked") != "Conflicts with main. Rebase onto main to continue.":
        failures.append(f"the conflicting card is in {paused.get('column')} with {paused.get('mergeBlocked')!r}")
    check_tiles(road, app.page, failures)
    check_approved_by_hand(road, app.page, failures)
    check_reviewed_commit_lands(road, app.page, failures)
    check_missing_commit_refused(road, app.page, failures)
    if road.screenshot:
        save_screen(road.screenshot)


if __name__ == "__main__":
    run_road(merge_road, set_up=MergeRoad)
