"""What the fake leaves in FAKE_AGENT_DIR for the tests: a record of each start, a progress log,
and the per-card behaviour script. Nothing is written when FAKE_AGENT_DIR is unset."""
import json
import os
import time

DEFAULT_SCRIPT = "complete"


class Records:
    def __init__(self, program):
        self._folder = os.environ.get("FAKE_AGENT_DIR") or None
        self.name = os.environ.get("VARNOK_TASK") or program

    def _path(self, suffix):
        return os.path.join(self._folder, self.name + suffix)

    def record_start(self, facts):
        """Adds this start to <name>.json, a list of every start of this card (or program)."""
        if not self._folder:
            return
        path = self._path(".json")
        try:
            with open(path, encoding="utf-8") as file:
                starts = json.load(file)
        except FileNotFoundError:
            starts = []
        starts.append(facts)
        temporary = f"{path}.{os.getpid()}"
        with open(temporary, "w", encoding="utf-8") as file:
            json.dump(starts, file, indent=1)
        os.replace(temporary, path)

    def note(self, text):
        """Appends one line to <name>.log, the steps this agent took."""
        if not self._folder:
            return
        with open(self._path(".log"), "a", encoding="utf-8") as file:
            file.write(f"{time.time():.3f} {text}\n")

    def input(self, data):
        """Appends the bytes the agent read from its terminal to <name>.input, as they came."""
        if not self._folder:
            return
        with open(self._path(".input"), "ab") as file:
            file.write(data)

    def error_file(self):
        """Where the MCP server's error output goes."""
        return open(self._path(".mcp.err") if self._folder else os.devnull, "ab")

    def released(self):
        """Whether the test let a held turn go on: <name>.release exists."""
        return bool(self._folder) and os.path.exists(self._path(".release"))

    def question(self):
        """The question the agent asks before its work goes on: <name>.asks, else FAKE_AGENT_ASKS, else none."""
        if self._folder and os.path.exists(self._path(".asks")):
            with open(self._path(".asks"), encoding="utf-8") as file:
                return file.read().strip() or None
        return os.environ.get("FAKE_AGENT_ASKS") or None

    def script(self):
        """The behaviour of each turn in order: <name>.script, else FAKE_AGENT_SCRIPT, else "complete"."""
        text = os.environ.get("FAKE_AGENT_SCRIPT") or DEFAULT_SCRIPT
        if self._folder and os.path.exists(self._path(".script")):
            with open(self._path(".script"), encoding="utf-8") as file:
                text = file.read()
        return [step.strip() for step in text.replace("\n", ",").split(",") if step.strip()]
