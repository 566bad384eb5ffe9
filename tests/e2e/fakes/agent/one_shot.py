"""One-shot turns of prompt actions: "claude -p" and "codex exec --sandbox workspace-write". The fake
checks the command line as the real programs do, then replays a recorded stream: the lines of
<name>.stream in FAKE_AGENT_DIR, else of the file FAKE_AGENT_STREAM, each written to standard
output as it stands, except these directives:
  !err TEXT        writes TEXT to standard error
  !sleep SECONDS   waits
  !hang            waits until it is ended
  !tool NAME JSON  calls that tool of the MCP server of its configuration (a turn's run_in_window,
                   add_review_comment, ...), as the real agent does, and notes the answer
  !exit N          the exit status once the stream has been written (default 0)
Without a stream it answers the prompt with one result and exits 0."""
import json
import os
import sys
import time

from . import command_lines
from .mcp_client import McpClient, McpFailure

CLAUDE_ONE_SHOT_OPTIONS = {"--permission-mode", "--output-format", "--mcp-config", "--model", "--allowedTools",
                           "--setting-sources"}


def is_one_shot(program, args):
    """A prompt action's turn; the project assistant's processes (stream-JSON input, a read-only exec) are not."""
    if program == "claude":
        return ("-p" in args or "--print" in args) and "--input-format" not in args
    return bool(args) and args[0] == "exec" and "workspace-write" in args


def _claude_start(args):
    """The prompt and the MCP server of a headless Claude Code turn; refuses what the real one refuses."""
    options, operands, allowed = [], [], []
    index = 0
    while index < len(args):
        word = args[index]
        if word == "--":
            operands.extend(args[index + 1:])
            break
        if word == "--allowedTools":
            index += 1
            while index < len(args) and not args[index].startswith("-"):
                allowed.append(args[index])
                index += 1
            continue
        if word in CLAUDE_ONE_SHOT_OPTIONS:
            if index + 1 >= len(args):
                raise command_lines.StartRefused(f"error: option '{word}' argument missing")
            options.append((word, args[index + 1]))
            index += 2
            continue
        if word in ("-p", "--print", "--verbose", "--strict-mcp-config"):
            options.append((word, None))
        elif word.startswith("-"):
            raise command_lines.StartRefused(f"error: unknown option '{word}'")
        else:
            operands.append(word)
        index += 1
    names = [name for name, _ in options]
    output = [value for name, value in options if name == "--output-format"]
    if output and output[-1] == "stream-json" and "--verbose" not in names:
        raise command_lines.StartRefused("Error: When using --print, --output-format=stream-json requires --verbose")
    prompt = operands[0] if operands else sys.stdin.read()
    if not prompt:
        raise command_lines.StartRefused("Error: Input must be provided either through stdin or as a prompt argument when using --print")
    server = None
    configs = [value for name, value in options if name == "--mcp-config"]
    if configs:
        server = command_lines._claude_server(command_lines._read_json(configs[-1], "MCP config file"))
    return prompt, server


def _codex_start(args):
    options, operands = command_lines._split_options(args[1:], command_lines.CODEX_VALUE_OPTIONS, command_lines.CODEX_FLAGS)
    home = os.environ.get("CODEX_HOME") or os.path.join(os.path.expanduser("~"), ".codex")
    config = command_lines._codex_config(home, [value for name, value in options if name in ("-c", "--config")])
    server, _approval = command_lines._codex_server(config)
    prompt = operands[-1] if operands and operands[-1] != "-" else sys.stdin.read()
    return prompt, server


def _stream(records):
    path = records._path(".stream") if records._folder else None
    if not path or not os.path.exists(path):
        path = os.environ.get("FAKE_AGENT_STREAM")
    if not path:
        return None
    with open(path, encoding="utf-8") as file:
        return file.read().splitlines()


def _call_tool(server, name, arguments, records):
    if server is None:
        records.note(f"tool {name} failed: no MCP server configured")
        return
    try:
        with records.error_file() as errors:
            client = McpClient(server, os.getcwd(), errors)
        client.open("fake")
        answer = client.call_tool(name, arguments)
        client.close()
        records.note(f"tool {name} ok: {json.dumps(answer)[:200]}")
    except McpFailure as failure:
        records.note(f"tool {name} failed: {failure}")


def _default_stream(program, prompt):
    if program == "claude":
        return [json.dumps({"type": "result", "subtype": "success", "is_error": False, "result": f"Done: {prompt[:60]}"})]
    return [json.dumps({"type": "thread.started", "thread_id": "fake"}),
            json.dumps({"type": "item.completed", "item": {"id": "i0", "type": "agent_message", "text": f"Done: {prompt[:60]}"}}),
            json.dumps({"type": "turn.completed", "usage": {}})]


def run(program, args, records):
    try:
        prompt, server = _claude_start(args) if program == "claude" else _codex_start(args)
    except command_lines.StartRefused as refused:
        records.note(f"refused: {refused}")
        print(refused, file=sys.stderr)
        return 1
    records.note(f"turn {prompt[:80]!r}")
    status = 0
    for line in _stream(records) or _default_stream(program, prompt):
        if line.startswith("!err "):
            print(line[5:], file=sys.stderr, flush=True)
        elif line.startswith("!sleep "):
            time.sleep(float(line[7:]))
        elif line == "!hang":
            while True:
                time.sleep(1)
        elif line.startswith("!tool "):
            name, _, arguments = line[6:].partition(" ")
            _call_tool(server, name, json.loads(arguments or "{}"), records)
        elif line.startswith("!exit "):
            status = int(line[6:])
        else:
            print(line, flush=True)
    records.note(f"exited {status}")
    return status
