#!/usr/bin/python3
"""A stand-in for the agent programs of the end-to-end tests, installed as "claude" and "codex".

It answers the version and sign-in probes like the real programs (see agent/probes.py). Started
as a card's interactive agent, it reads its command line and the files it names as the real one
does, records the start, and plays a session: it connects to the MCP server of its configuration,
runs the hook commands of its hook settings with the real payloads, keeps a transcript, and acts
on each prompt by its behaviour script, then waits for more input until it is ended.

Environment:
  FAKE_AGENT_DIR     folder for what it leaves behind, each file named after VARNOK_TASK (else
                     the program): <name>.json, the list of its starts (pid, program, argv, env,
                     cwd); <name>.log, one line per step ("started <session> startup|resume",
                     "hook <event> exit <status>", "tool <name> ok|failed: ...", "turn <n> <what>",
                     "idle" when it waits for the next prompt, "window <cols>x<rows>" when its
                     terminal is resized, "ended <why>", "exited <status>");
                     <name>.input, the bytes it read from its terminal, as they came;
                     <name>.mcp.err, the MCP server's error output; and <name>.script, read if
                     present (see below).
  FAKE_AGENT_SCRIPT  what each turn does, comma-separated, one entry per turn; turns past the
                     end are "idle". <name>.script, when present, takes its place. Default
                     "complete". Entries:
                       complete       calls the MCP tool complete
                       create[:TITLE] calls the MCP tool create_task with that title
                       done-script    runs <state root>/bin/varnok-done
                       hold[:ENTRY]   keeps working until <name>.release exists, then
                                      does ENTRY (default idle)
                       reply-round    answers every comment of the review round file the
                                      prompt names with the MCP tool reply
                       idle           does nothing more
                       flood:MB       prints MB megabytes to its terminal as fast as it is read
                                      and notes "flooded <MB> MB in <seconds> s"
                       exit:N         prints two lines and exits with status N
  FAKE_AGENT_ASKS    a question the agent draws in its terminal and waits on until Enter comes,
                     as the real ones do (no hook tells of it): "trust" and "sign-in" before
                     the session starts, "question" (one no one knows by name) too,
                     "auto-mode" in the first turn after its UserPromptSubmit; notes "asked
                     <kind>", then "answered <kind>". <name>.asks takes its place.
  FAKE_CLAUDE_VERSION, FAKE_CODEX_VERSION, FAKE_CLAUDE_LOGGED_IN, FAKE_CODEX_LOGGED_IN
                     the probes' answers (see agent/probes.py).

Started as a prompt action's one-shot turn ("claude -p", "codex exec" in a writable sandbox), it replays a recorded stream instead: see
agent/one_shot.py.

Codex fires its SessionStart with its first turn, as the real one does (a resumed session without
a prompt reports nothing until it is given one). Every turn fires UserPromptSubmit, runs a Bash call (PostToolUse), does its work and fires Stop;
SIGTERM or SIGHUP fire SessionEnd and end the agent by that signal.

Started as the project assistant (Claude Code with --input-format stream-json, Codex with exec
read-only), it plays stream-JSON turns instead: see agent/stream.py (FAKE_STREAM).
"""
import os
import sys
import time

sys.dont_write_bytecode = True  # runs from the source tree, which it leaves as it found it
from agent import command_lines, one_shot, probes, session, stream  # noqa: E402
from agent.records import Records  # noqa: E402


def main():
    program = os.path.basename(sys.argv[0])
    if program not in probes.DEFAULT_VERSIONS:
        sys.exit(f"run me as claude or codex, not {program}")
    answered = probes.answer(program, sys.argv[1:])
    if answered is not None:
        sys.exit(answered)
    records = Records(program)
    records.record_start({"pid": os.getpid(), "program": program, "argv": sys.argv[1:], "env": dict(os.environ),
                          "cwd": os.getcwd(), "at": time.time()})
    if stream.is_assistant_start(program, sys.argv[1:]):
        sys.exit(stream.run(program, sys.argv[1:], records))
    if one_shot.is_one_shot(program, sys.argv[1:]):
        sys.exit(one_shot.run(program, sys.argv[1:], records))
    try:
        start = command_lines.read(program, sys.argv[1:])
    except command_lines.StartRefused as refused:
        records.note(f"refused: {refused}")
        print(refused, file=sys.stderr)
        sys.exit(1)
    sys.exit(session.run(start, records))


if __name__ == "__main__":
    main()
