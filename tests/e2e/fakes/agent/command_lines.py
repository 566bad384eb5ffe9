"""Reading an interactive card agent's command line and the files it names, as the real
programs do when they start: a missing or broken file stops the start with a message."""
import fnmatch
import json
import os
import tomllib
from dataclasses import dataclass, field

# The variables a Codex MCP server gets from the agent's environment; everything else must be
# named in the server's own env table (or a -c override of it).
CODEX_SERVER_BASE_ENV = ("HOME", "LOGNAME", "PATH", "SHELL", "USER", "LANG", "LC_ALL", "TERM", "TMPDIR", "TZ")

CLAUDE_VALUE_OPTIONS = {"--settings", "--append-system-prompt-file", "--mcp-config", "--model", "--resume",
                        "--permission-mode", "--output-format", "--input-format", "--allowedTools"}
CLAUDE_FLAGS = {"--verbose", "--include-partial-messages", "-p", "--print"}
CODEX_VALUE_OPTIONS = {"--cd", "-C", "--add-dir", "-c", "--config", "--model", "-m", "--sandbox", "-s",
                       "--ask-for-approval", "-a", "--profile", "-p"}
CODEX_FLAGS = {"--dangerously-bypass-hook-trust", "--json", "--skip-git-repo-check", "--full-auto"}


class StartRefused(Exception):
    """The agent stops before its session starts; the text is what it prints."""


@dataclass
class McpServer:
    command: str
    args: list
    env: dict


@dataclass
class Start:
    program: str
    cwd: str
    prompt: str | None
    resume: str | None
    hooks: dict
    mcp_server: McpServer | None
    allowed_tools: list = field(default_factory=list)
    codex_home: str | None = None


def _split_options(args, value_options, flags):
    """(options as (name, value) pairs in order, operands); "--" ends the options."""
    options, operands = [], []
    index = 0
    while index < len(args):
        word = args[index]
        if word == "--":
            operands.extend(args[index + 1:])
            break
        if word in value_options:
            if index + 1 >= len(args):
                raise StartRefused(f"error: option '{word}' argument missing")
            options.append((word, args[index + 1]))
            index += 2
            continue
        if word in flags:
            options.append((word, None))
        elif word.startswith("-"):
            raise StartRefused(f"error: unknown option '{word}'")
        else:
            operands.append(word)
        index += 1
    return options, operands


def _last(options, *names):
    values = [value for name, value in options if name in names]
    return values[-1] if values else None


def _read_json(path, what):
    try:
        with open(path, encoding="utf-8") as file:
            return json.load(file)
    except OSError as error:
        raise StartRefused(f"{what} not found: {path} ({error.strerror})") from None
    except json.JSONDecodeError as error:
        raise StartRefused(f"Invalid {what} {path}: {error}") from None


def _required(value, option):
    if value is None:
        raise StartRefused(f"error: this session needs {option}")
    return value


def _claude_server(mcp_config):
    servers = mcp_config.get("mcpServers") if isinstance(mcp_config, dict) else None
    if not isinstance(servers, dict):
        raise StartRefused("Invalid MCP configuration: mcpServers is missing")
    entry = servers.get("varnok")
    if not isinstance(entry, dict) or not isinstance(entry.get("command"), str):
        return None
    env = dict(os.environ, **entry.get("env", {}))
    return McpServer(entry["command"], list(entry.get("args", [])), env)


def read_claude(args):
    options, operands = _split_options(args, CLAUDE_VALUE_OPTIONS, CLAUDE_FLAGS)
    if any(name in ("-p", "--print") for name, _ in options):
        raise StartRefused("the fake agent only plays interactive sessions")
    settings = _read_json(_required(_last(options, "--settings"), "--settings"), "Settings file")
    instructions = _required(_last(options, "--append-system-prompt-file"), "--append-system-prompt-file")
    if not os.path.isfile(instructions):
        raise StartRefused(f"Error: system prompt file not found: {instructions}")
    mcp_config = _read_json(_required(_last(options, "--mcp-config"), "--mcp-config"), "MCP config file")
    permissions = settings.get("permissions", {}) if isinstance(settings, dict) else {}
    return Start(program="claude", cwd=os.getcwd(), prompt=operands[0] if operands else None,
                 resume=_last(options, "--resume"), hooks=settings.get("hooks", {}),
                 mcp_server=_claude_server(mcp_config), allowed_tools=list(permissions.get("allow", [])))


def _toml_value(text):
    """A -c value is TOML; text that is not stays a plain string."""
    try:
        return tomllib.loads(f"value = {text}")["value"]
    except tomllib.TOMLDecodeError:
        return text


def _apply_override(config, override):
    key, separator, text = override.partition("=")
    if not separator:
        raise StartRefused(f"Invalid override (missing '='): {override}")
    *tables, name = key.strip().split(".")
    table = config
    for part in tables:
        table = table.setdefault(part, {})
    table[name] = _toml_value(text.strip())


def _codex_config(home, overrides):
    path = os.path.join(home, "config.toml")
    try:
        with open(path, "rb") as file:
            config = tomllib.load(file)
    except FileNotFoundError:
        config = {}
    except tomllib.TOMLDecodeError as error:
        raise StartRefused(f"Error loading config.toml: {error}") from None
    for override in overrides:
        _apply_override(config, override)
    return config


def _codex_server(config):
    entry = config.get("mcp_servers", {}).get("varnok")
    if not isinstance(entry, dict) or not isinstance(entry.get("command"), str):
        return None, None
    env = {name: os.environ[name] for name in CODEX_SERVER_BASE_ENV if name in os.environ}
    env.update({name: str(value) for name, value in entry.get("env", {}).items()})
    return McpServer(entry["command"], list(entry.get("args", [])), env), entry.get("default_tools_approval_mode")


def _codex_hooks(home, trusted):
    path = os.path.join(home, "hooks.json")
    if not trusted or not os.path.exists(path):
        return {}
    return _read_json(path, "hooks file").get("hooks", {})


def read_codex(args):
    resuming = bool(args) and args[0] == "resume"
    if args and args[0] == "exec":
        raise StartRefused("the fake agent only plays interactive sessions")
    options, operands = _split_options(args[1:] if resuming else args, CODEX_VALUE_OPTIONS, CODEX_FLAGS)
    home = os.environ.get("CODEX_HOME") or os.path.join(os.path.expanduser("~"), ".codex")
    config = _codex_config(home, [value for name, value in options if name in ("-c", "--config")])
    cwd = _last(options, "--cd", "-C") or os.getcwd()
    if not os.path.isdir(cwd):
        raise StartRefused(f"Error: --cd {cwd} is not a directory")
    server, approval = _codex_server(config)
    # "resume" without a session id finds no session to resume, like an unknown id.
    resume = (operands.pop(0) if operands else "") if resuming else None
    hooks_trusted = any(name == "--dangerously-bypass-hook-trust" for name, _ in options)
    return Start(program="codex", cwd=os.path.abspath(cwd), prompt=operands[0] if operands else None,
                 resume=resume, hooks=_codex_hooks(home, hooks_trusted), mcp_server=server,
                 allowed_tools=["mcp__varnok__*"] if approval == "approve" else [], codex_home=home)


def read(program, args):
    return read_claude(args) if program == "claude" else read_codex(args)


def tool_allowed(start, tool):
    return any(fnmatch.fnmatchcase(tool, pattern) for pattern in start.allowed_tools)
