"""The real app with the pinned agents: its environment, pointed at the stand-in model server, and
one start of it under the page driver, which a test may repeat on the same state root."""
import contextlib
import os
import socket

from desktop import Bridge, main_window_shown, wait_for
from page_driver import PageDriver
from real_agents.agent_homes import agent_environment
from sandbox import app_environment


class AppFailure(Exception):
    """The app did not start, or did not end when asked to."""


def agent_app_environment(sandbox, base_url, programs):
    """The app's environment in the sandbox with the pinned programs first on PATH. Codex makes no
    sandbox helper for a home below the system's temporary folder (TMPDIR, else /tmp): the programs
    get a temporary folder of the run's own, beside the state root."""
    os.makedirs(f"{sandbox}/tmp", exist_ok=True)
    return app_environment(sandbox, None, "Real", TMPDIR=f"{sandbox}/tmp",
                           PATH=f"{programs['claude']}:{programs['codex']}:{os.environ['PATH']}",
                           **agent_environment(base_url))


def _children(pid):
    """The process ids whose parent is pid."""
    found = []
    for entry in os.listdir("/proc"):
        try:
            with open(f"/proc/{entry}/stat") as stat:
                # The command name in parentheses may hold spaces: the fields follow its last ")".
                fields = stat.read().rsplit(")", 1)[1].split()
        except (OSError, IndexError):
            continue
        if fields[1] == str(pid) and fields[0] != "Z":
            found.append(int(entry))
    return found


def _alive(pid):
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] != "Z"
    except (OSError, IndexError):
        return False


def _listening(path):
    """Whether something takes connections on the socket path (a start before may have left the file)."""
    with socket.socket(socket.AF_UNIX) as probe:
        try:
            probe.connect(path)
            return True
        except OSError:
            return False


@contextlib.contextmanager
def running_app(binary, environment, sandbox):
    """The app started under the page driver, its main window shown and its test bridge answering:
    yields (page, bridge). Afterwards the app is asked to exit through the bridge, and the start
    ends only once its process is gone, so that another start on the same state root is a first
    start again."""
    page = PageDriver(binary, environment)
    try:
        bridge_path = f"{sandbox}/bridge"
        if not wait_for(main_window_shown, 60) or not wait_for(lambda: _listening(bridge_path), 10):
            raise AppFailure("the app did not start with its main window")
        apps = _children(page.process.pid)
        if not apps:
            raise AppFailure("the page driver runs no app")
        app = Bridge(bridge_path)
        try:
            yield page, app
            app.call("plugin:process|exit", {"code": 0})
        finally:
            app.close()
        if not wait_for(lambda: not any(_alive(pid) for pid in apps), 30):
            raise AppFailure(f"the app (process {apps}) did not end when asked to")
    finally:
        page.close()
