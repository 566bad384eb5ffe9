"""The processes a script's apps leave behind. Every process started for a script carries its
sandbox in the environment (sandbox.RUN_MARK, set by app_environment): the app, its keepers, panes
and agents, its web processes and the page driver. They are found in /proc by that mark."""
import os
import signal

from desktop import wait_for
from sandbox import RUN_MARK


def _marked(entry, sandbox):
    with open(f"/proc/{entry}/environ", "rb") as file:
        variables = file.read().split(b"\0")
    mark = f"{RUN_MARK}={sandbox}".encode()
    return any(variable == mark or variable.startswith(mark + b"/") for variable in variables)


def _state(entry):
    with open(f"/proc/{entry}/stat") as stat:
        # The command name in parentheses may hold anything: the fields follow its last ")".
        return stat.read().rsplit(")", 1)[1].split()[0]


def marked_processes(sandbox):
    """The living processes (zombies left out) started for the sandbox or a folder below it."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            if _marked(entry, sandbox) and _state(entry) != "Z":
                found.append(int(entry))
        except (OSError, IndexError):
            continue
    return found


def describe(pid):
    """The process id, its program and its command line: a keeper shows the app's own command line."""
    try:
        program = os.path.basename(os.readlink(f"/proc/{pid}/exe"))
        with open(f"/proc/{pid}/cmdline", "rb") as file:
            command = file.read().replace(b"\0", b" ").decode(errors="replace").strip()
    except OSError:
        return f"{pid} (gone while it was looked at)"
    return f"{pid} {program}: {command[:200]}"


def end_leftovers(sandbox, seconds=15):
    """Waits until nothing started for the sandbox runs; answers what still runs after the time,
    named, and kills it so that it cannot hold the test's output open."""
    if wait_for(lambda: not marked_processes(sandbox), seconds):
        return []
    left = marked_processes(sandbox)
    named = [describe(pid) for pid in left]
    for pid in left:
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    return named
