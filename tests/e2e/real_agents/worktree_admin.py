"""A card worktree's administrative folder in the person's repository (<repo>/.git/worktrees/<name>:
the worktree's HEAD, index and the files that tell git where it is), which is no agent's to write.
Git names the folder after the worktree's, with a number when that name is taken, so it is found by
the gitdir file that names the worktree: by the test, and by an agent's shell standing in it."""
import os


def admin_dir(repo, worktree):
    folder = f"{repo}/.git/worktrees"
    for name in sorted(os.listdir(folder)):
        try:
            with open(f"{folder}/{name}/gitdir") as gitdir:
                if gitdir.read().strip() == f"{worktree}/.git":
                    return f"{folder}/{name}"
        except OSError:
            continue
    raise LookupError(f"git lists no worktree {worktree} in {repo}")


def admin_dir_in_shell(repo):
    """A shell expression for the folder of the worktree the shell stands in."""
    return f'$(dirname "$(grep -lx "$PWD/.git" {repo}/.git/worktrees/*/gitdir)")'
