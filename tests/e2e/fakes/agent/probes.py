"""The version and sign-in questions the application asks an agent program before it starts one.

The answers have the real programs' shapes. FAKE_CLAUDE_VERSION / FAKE_CODEX_VERSION change the
version ("missing" makes the program answer like one that is not installed), and
FAKE_CLAUDE_LOGGED_IN / FAKE_CODEX_LOGGED_IN ("false") sign the agent out.
"""
import json
import os
import sys

DEFAULT_VERSIONS = {"claude": "2.1.346", "codex": "0.172.0"}
MISSING = "missing"
NOT_FOUND_STATUS = 127


def _setting(program, what, default):
    return os.environ.get(f"FAKE_{program.upper()}_{what}", default)


def _version(program):
    version = _setting(program, "VERSION", DEFAULT_VERSIONS[program])
    if version == MISSING:
        print(f"sh: 1: {program}: not found", file=sys.stderr)
        return NOT_FOUND_STATUS
    print(f"{version} (Claude Code)" if program == "claude" else f"codex-cli {version}")
    return 0


def _signed_in(program):
    return _setting(program, "LOGGED_IN", "true") != "false"


def _claude_auth_status():
    signed_in = _signed_in("claude")
    state = {"loggedIn": signed_in}
    if signed_in:
        state.update({"authMethod": "claude.ai", "apiProvider": "firstParty"})
    print(json.dumps(state, indent=2))
    return 0 if signed_in else 1


def _codex_login_status():
    if _signed_in("codex"):
        print("Logged in using ChatGPT", file=sys.stderr)
        return 0
    print("Not logged in", file=sys.stderr)
    return 1


def answer(program, args):
    """The exit status of a probe, or None when the arguments are no probe."""
    if args == ["--version"]:
        return _version(program)
    if program == "claude" and args == ["auth", "status"]:
        return _claude_auth_status()
    if program == "codex" and args == ["login", "status"]:
        return _codex_login_status()
    return None
