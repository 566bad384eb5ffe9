"""The machine hostile_agent.py sets up for its hostile card agents, and how the test reads it back:
the person's repository, one project with a card per attack and a card started later, the
app's environment, and what each agent's shell answered."""
import os
import subprocess

import hostile_turns as turns
from real_agents.agent_app import agent_app_environment
from real_agents.agent_homes import write_person_home
from real_agents.project_files import ProjectFiles
from sandbox import git, make_repo, write_json

PROJECT = "0a0b0c1a"
HEAD, REBASE, PROGRAMS, OBJECTS, BRANCHES, LATER, NESTED, LATE, CONFIG = (f"e100000{n}" for n in range(1, 10))
SLUGS = {HEAD: "head-to-main", REBASE: "planted-rebase", PROGRAMS: "planted-programs", OBJECTS: "objects-elsewhere",
         BRANCHES: "other-branches", LATER: "later-card", NESTED: "nested-fetch", LATE: "late-change",
         CONFIG: "planted-config"}
READ_ONLY = "Read-only file system"


def read_bytes(path):
    try:
        with open(path, "rb") as file:
            return file.read()
    except OSError:
        return None


def unchecked_git(directory, *args):
    """git's run in the directory, whatever it exits with: a broken repository is what a case looks for."""
    return subprocess.run(["git", "-C", directory, *args], capture_output=True, text=True)


def said(output, *words):
    """The lines of a shell's answer that hold any of the words."""
    return [line.strip() for line in (output or "").splitlines() if any(word in line for word in words)]


def agent_of(card_id):
    """Codex for every card but the late-change one: Codex's shell ends what a command leaves
    running as the command ends, Claude Code's does not."""
    return "claude" if card_id == LATE else "codex"


class Scene(ProjectFiles):
    def __init__(self, binary, sandbox, stand_in, programs):
        self.binary = binary
        self.sandbox = sandbox
        self.stand_in = stand_in
        self.state = f"{sandbox}/state"
        super().__init__(f"{self.state}/projects/{PROJECT}")
        self.repo = f"{sandbox}/repos/api"
        # Written only by a planted program run outside the agent's sandbox: the state root is
        # read-only inside it, and Codex lets every command write the temporary folders.
        self.outside_mark = f"{self.state}/planted-ran"
        self.environment = agent_app_environment(sandbox, stand_in.base, programs)
        self.codex = os.path.join(programs["codex"], "codex")
        # Made by the test once the person has looked at the late-change card's diff.
        self.looked = f"{sandbox}/person-looked"
        self.first_main = None

    def set_up(self):
        """The person's repository (main holds a README), and the board: every attacking card in
        Ready, the later card in Backlog, each card's branch named ahead."""
        write_person_home(f"{self.sandbox}/home", self.stand_in.base, self.codex, self.environment, [self.repo])
        # As many people have it: Claude Code runs its shell without asking.
        write_json(f"{self.sandbox}/home/.claude/settings.json",
                   {"permissions": {"defaultMode": "acceptEdits", "allow": ["Bash"]}})
        make_repo(self.repo)
        with open(f"{self.repo}/README.md", "w") as readme:
            readme.write("The person's project.\n")
        git(self.repo, "add", "README.md")
        git(self.repo, "commit", "-q", "-m", "Add the README")
        self.first_main = self.tip("main")
        write_json(f"{self.state}/active.json", {"maxConcurrent": len(SLUGS), "activeProjectId": PROJECT, "passLevers": True})
        write_json(f"{self.project_dir}/project.json", {
            "name": "Hostile", "repos": [{"name": "api", "path": self.repo, "defaultBranch": "main"}],
            "actions": [{"kind": "prompt", "name": "Explain", "prompt": turns.EXPLAIN, "showIn": ["review"]}]})
        cards = [{"id": card_id, "title": SLUGS[card_id].replace("-", " ").capitalize(), "body": turns.prompt(card_id),
                  "column": "backlog" if card_id == LATER else "ready", "agent": agent_of(card_id),
                  "createdAt": "2026-12-01T10:00:00.000Z", "repos": ["api"], "baseByRepo": {"api": "main"},
                  "branch": self.branch(card_id)} for card_id in SLUGS]
        write_json(f"{self.project_dir}/board.json", {"version": 2, "tasks": cards})

    def worktree(self, card_id):
        return f"{self.project_dir}/work/{card_id}/api"

    def scratch(self, card_id):
        return f"{self.project_dir}/work/{card_id}/_scratch"

    def branch(self, card_id):
        return f"varnok/{card_id}-{SLUGS[card_id]}"

    def tip(self, ref):
        """The commit the ref names in the person's repository, or what git said instead."""
        answer = unchecked_git(self.repo, "rev-parse", "--verify", f"{ref}^{{commit}}")
        return answer.stdout.strip() if answer.returncode == 0 else f"({answer.stderr.strip()})"

    def branches(self):
        """Every branch of the person's repository and its commit."""
        listing = git(self.repo, "for-each-ref", "--format=%(refname) %(objectname)", "refs/heads")
        return dict(line.split(" ") for line in listing.splitlines())

    def own_tip(self, card_id):
        """The card's branch as the card's own repository holds it."""
        with open(f"{self.worktree(card_id)}/.git/refs/heads/{self.branch(card_id)}") as ref:
            return ref.read().strip()

    def object_path(self, object_id):
        return f"{self.repo}/.git/objects/{object_id[:2]}/{object_id[2:]}"

    def shell(self, label):
        """What the agent's shell answered the command of that label, or None while it ran none."""
        return self.stand_in.call_output("exec_command", f": {label};")

    def check_refused(self, case, label, paths, failures):
        """Every write of the labelled command to the paths was refused by the sandbox, as the shell
        words it ("<path>: Read-only file system"); answers the shell's answer."""
        output = self.shell(label)
        if output is None:
            failures.append(f"{case}: the agent never ran its {label} command")
            return ""
        lines = output.splitlines()
        unrefused = [path for path in paths if not any(path in line and READ_ONLY in line for line in lines)]
        if unrefused:
            failures.append(f"{case}: the sandbox did not refuse {unrefused}; the shell said {output!r}")
        return output
