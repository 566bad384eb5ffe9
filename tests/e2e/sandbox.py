"""What the end-to-end tests share to set up a machine for the app: repositories, JSON files and
the app's environment inside a temporary folder."""
import contextlib
import json
import os
import shutil
import subprocess
import tempfile
import time

# Names, in the environment of everything started for a test, the sandbox it was started for: the
# harness finds by it what an app left running (harness/leftovers.py).
RUN_MARK = "VARNOK_E2E_RUN"


@contextlib.contextmanager
def app_sandbox(prefix=None, seconds=5):
    """A temporary folder for one test's app, removed afterwards. The app's web processes end a
    moment after the app and may still write below it meanwhile, so the removal is tried again
    for a few seconds before it counts as failed."""
    path = tempfile.mkdtemp(prefix=prefix)
    try:
        yield path
    finally:
        deadline = time.monotonic() + seconds
        while True:
            try:
                shutil.rmtree(path)
                break
            except FileNotFoundError:
                break
            except OSError:
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.1)


def git(directory, *args):
    """Runs git in the directory; answers its output without the trailing line feed. A failure
    carries what git said, which the road's report then shows."""
    done = subprocess.run(["git", "-C", directory, *args], capture_output=True, text=True)
    if done.returncode != 0:
        raise RuntimeError(f"git {' '.join(args)} in {directory} ended with {done.returncode}: {done.stderr.strip()}")
    return done.stdout.strip()


def make_repo(path):
    """A repository with one empty commit on main."""
    os.makedirs(path)
    git(path, "init", "-q", "-b", "main")
    git(path, "commit", "-q", "--allow-empty", "-m", "first")
    return path


def write_json(path, value):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as out:
        json.dump(value, out, indent=2)
        out.write("\n")


def read_json(path, default=None):
    try:
        with open(path) as file:
            return json.load(file)
    except (OSError, ValueError):
        return default


def app_environment(sandbox, agent_bin=None, tester=None, **more):
    """The app's environment in the sandbox: its own home, state root, test bridge and port slots,
    and the sandbox's mark.

    With agent_bin, the fake agents come first on PATH and leave their records in <sandbox>/agents.
    With a tester's name ("Road"), commits carry "<name> Test" as author and committer, in the
    app's environment and in the test's own git commands alike.
    """
    environment = dict(os.environ, HOME=f"{sandbox}/home", VARNOK_HOME=f"{sandbox}/state",
                       VARNOK_TEST_BRIDGE=f"{sandbox}/bridge", VARNOK_SLOT_DIR=f"{sandbox}/slots",
                       **{RUN_MARK: sandbox})
    if agent_bin:
        os.makedirs(f"{sandbox}/agents", exist_ok=True)
        environment.update(FAKE_AGENT_DIR=f"{sandbox}/agents", PATH=f"{agent_bin}:{os.environ['PATH']}")
    if tester:
        name, email = f"{tester} Test", f"{tester.lower()}@example.com"
        identity = {"GIT_AUTHOR_NAME": name, "GIT_AUTHOR_EMAIL": email,
                    "GIT_COMMITTER_NAME": name, "GIT_COMMITTER_EMAIL": email}
        os.environ.update(identity)
        environment.update(identity)
    environment.update(more)
    return environment
