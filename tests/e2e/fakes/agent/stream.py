"""The project assistant's mode of the fake agent: Claude Code reading stream-JSON user lines on its
standard input (--input-format stream-json), Codex running one turn of `exec --json` read-only. Each
turn replays recorded output lines; a tool call of the varnok MCP server in those lines is made for
real, against the server named in the agent's MCP configuration, and its answer is written back as
the real program writes a tool result.

FAKE_STREAM names a JSON file holding the turns, a list of lists of output lines. In every string of a
line, "$SESSION" stands for the session id. Two lines are instructions rather than output:
{"sleep": seconds} pauses, {"exit": status} ends the program at once. Without FAKE_STREAM each turn
answers "Turn <n> done.". Turns are counted per session across starts (in FAKE_AGENT_DIR when set).
"""
import json
import os
import sys
import time
import uuid

from . import command_lines
from .mcp_client import McpClient, McpFailure

SERVER_PREFIX = "mcp__varnok__"


def is_assistant_start(program, args):
    if program == "claude":
        return "--input-format" in args and args[args.index("--input-format") + 1:][:1] == ["stream-json"]
    return bool(args) and args[0] == "exec" and "read-only" in args


def _replaced(value, session):
    if isinstance(value, str):
        return value.replace("$SESSION", session)
    if isinstance(value, list):
        return [_replaced(item, session) for item in value]
    if isinstance(value, dict):
        return {key: _replaced(item, session) for key, item in value.items()}
    return value


def _emit(line):
    sys.stdout.write(json.dumps(line) + "\n")
    sys.stdout.flush()


class Player:
    def __init__(self, program, server, cwd, session, records):
        self.program = program
        self.session = session
        self.records = records
        self.mcp = None
        if server is not None:
            try:
                with records.error_file() as errors:
                    self.mcp = McpClient(server, cwd, errors)
                records.note(f"mcp ready {' '.join(self.mcp.open(program))}")
            except McpFailure as failure:
                records.note(f"mcp failed: {failure}")
                self.mcp = None

    def _turns(self):
        path = os.environ.get("FAKE_STREAM")
        if not path:
            return None
        with open(path, encoding="utf-8") as file:
            return json.load(file)

    def _counter(self):
        folder = os.environ.get("FAKE_AGENT_DIR")
        return os.path.join(folder, f"{self.session}.turns") if folder else None

    def next_turn(self):
        """The number of this session's next turn, counted across starts."""
        counter = self._counter()
        done = 0
        if counter and os.path.exists(counter):
            with open(counter, encoding="utf-8") as file:
                done = int(file.read() or "0")
        if counter:
            with open(counter, "w", encoding="utf-8") as file:
                file.write(str(done + 1))
        return done + 1

    def call(self, tool, arguments):
        """The tool's answer as text, and whether it failed."""
        if self.mcp is None:
            return f"the varnok server is not available for {tool}", True
        try:
            content = self.mcp.call_tool(tool, arguments)
            self.records.note(f"tool {tool} ok")
            return "".join(item.get("text", "") for item in content), False
        except McpFailure as failure:
            self.records.note(f"tool {tool} failed: {failure}")
            return str(failure), True

    def lines_of(self, number):
        turns = self._turns()
        if turns is None:
            return None
        return turns[number - 1] if number <= len(turns) else []

    def play(self, prompt):
        number = self.next_turn()
        self.records.note(f"turn {number} {prompt[:60]!r}")
        lines = self.lines_of(number)
        if self.program == "claude":
            self.play_claude(lines, number)
        else:
            self.play_codex(lines, number)

    def _instruction(self, line):
        if "sleep" in line:
            time.sleep(float(line["sleep"]))
            return True
        if "exit" in line:
            self.records.note(f"exited {line['exit']}")
            sys.stdout.flush()
            os._exit(int(line["exit"]))
        return False

    def play_claude(self, lines, number):
        _emit({"type": "system", "subtype": "init", "session_id": self.session})
        if lines is None:
            lines = [{"type": "assistant", "message": {"role": "assistant", "content": [{"type": "text", "text": f"Turn {number} done."}]}}]
        ended = False
        for line in (_replaced(line, self.session) for line in lines):
            if self._instruction(line):
                continue
            _emit(line)
            ended = ended or line.get("type") == "result"
            for part in line.get("message", {}).get("content", []) if line.get("type") == "assistant" else []:
                if part.get("type") == "tool_use" and part.get("name", "").startswith(SERVER_PREFIX):
                    text, failed = self.call(part["name"][len(SERVER_PREFIX):], part.get("input", {}))
                    _emit({"type": "user", "message": {"role": "user", "content": [
                        {"type": "tool_result", "tool_use_id": part.get("id"), "content": [{"type": "text", "text": text}],
                         "is_error": failed}]}})
        if not ended:
            _emit({"type": "result", "subtype": "success", "is_error": False, "result": "", "session_id": self.session})

    def play_codex(self, lines, number):
        _emit({"type": "thread.started", "thread_id": self.session})
        _emit({"type": "turn.started"})
        if lines is None:
            lines = [{"type": "item.completed", "item": {"id": "item_0", "type": "agent_message", "text": f"Turn {number} done."}}]
        ended = False
        for line in (_replaced(line, self.session) for line in lines):
            if self._instruction(line):
                continue
            item = line.get("item", {})
            if line.get("type") == "item.started" and item.get("type") == "mcp_tool_call" and item.get("server") == "varnok":
                _emit(line)
                text, failed = self.call(item.get("tool", ""), item.get("arguments", {}))
                done = dict(item, status="failed" if failed else "completed")
                done["error" if failed else "result"] = {"message": text} if failed else {"content": [{"type": "text", "text": text}]}
                _emit({"type": "item.completed", "item": done})
                continue
            _emit(line)
            ended = ended or line.get("type") in ("turn.completed", "turn.failed")
        if not ended:
            _emit({"type": "turn.completed", "usage": {"input_tokens": 1, "output_tokens": 1}})

    def close(self):
        if self.mcp is not None:
            self.mcp.close()


def _claude_start(args):
    options, _ = command_lines._split_options(args, command_lines.CLAUDE_VALUE_OPTIONS, command_lines.CLAUDE_FLAGS)
    mcp = command_lines._read_json(command_lines._required(command_lines._last(options, "--mcp-config"), "--mcp-config"), "MCP config file")
    command_lines._read_json(command_lines._required(command_lines._last(options, "--settings"), "--settings"), "Settings file")
    return command_lines._claude_server(mcp), command_lines._last(options, "--resume")


def _codex_start(args):
    words = list(args[1:])
    resume = None
    if "resume" in words:
        at = words.index("resume")
        resume = words[at + 1]
        del words[at:at + 3]
    options, _ = command_lines._split_options(words, command_lines.CODEX_VALUE_OPTIONS, command_lines.CODEX_FLAGS)
    home = os.environ.get("CODEX_HOME") or os.path.join(os.path.expanduser("~"), ".codex")
    config = command_lines._codex_config(home, [value for name, value in options if name in ("-c", "--config")])
    server, _approval = command_lines._codex_server(config)
    return server, resume


def run(program, args, records):
    """Plays the assistant's process; answers the exit status."""
    try:
        server, resume = _claude_start(args) if program == "claude" else _codex_start(args)
    except command_lines.StartRefused as refused:
        records.note(f"refused: {refused}")
        print(refused, file=sys.stderr)
        return 1
    session = resume or str(uuid.uuid4())
    records.note(f"started {session} {'resume' if resume else 'startup'} stream")
    player = Player(program, server, os.getcwd(), session, records)
    try:
        if program == "codex":
            player.play(sys.stdin.read())
            return 0
        for raw in sys.stdin:
            try:
                message = json.loads(raw)
            except ValueError:
                continue
            if message.get("type") != "user":
                continue
            parts = message.get("message", {}).get("content", [])
            player.play("".join(part.get("text", "") for part in parts if isinstance(part, dict)))
        records.note("ended input closed")
        return 0
    finally:
        player.close()
