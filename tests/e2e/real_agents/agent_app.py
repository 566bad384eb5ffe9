"""The real app's environment for the pinned agents, pointed at the stand-in model server."""
import os

from real_agents.agent_homes import agent_environment
from sandbox import app_environment


def agent_app_environment(sandbox, base_url, programs):
    """The app's environment in the sandbox with the pinned programs first on PATH. Codex makes no
    sandbox helper for a home below the system's temporary folder (TMPDIR, else /tmp): the programs
    get a temporary folder of the run's own, beside the state root."""
    os.makedirs(f"{sandbox}/tmp", exist_ok=True)
    return app_environment(sandbox, None, "Real", TMPDIR=f"{sandbox}/tmp",
                           PATH=f"{programs['claude']}:{programs['codex']}:{os.environ['PATH']}",
                           **agent_environment(base_url))
