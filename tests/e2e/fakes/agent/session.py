"""One interactive session of the fake agent: it starts like the real program (MCP server,
SessionStart), plays one turn per prompt with the hooks the real one fires, acts on each turn
by the behaviour script, and waits for input until it is ended."""
import os
import re
import signal
import subprocess
import sys
import time
import uuid

from . import questions, transcripts
from .command_lines import tool_allowed
from .hooks import run_hooks
from .mcp_client import McpClient, McpFailure
from .terminal_input import PromptBox, enter_raw_mode, restore_mode

SERVER = "varnok"
# The Bash tool call every working turn makes before it acts.
LOOK_COMMAND = "git status --short"
LOOK_DESCRIPTION = "Show the worktree's changes"
# A review round's message names its file; the file heads each comment "### <id> — <where>".
ROUND_FILE = re.compile(r"Review comments are in (\S+\.md)\. ")
COMMENT_HEADING = re.compile(r"^### (\S+) \u2014 ", re.MULTILINE)


class Ended(Exception):
    """A signal asked the agent to end; carries its number."""


def _on_signal(number, _frame):
    raise Ended(number)


class Session:
    def __init__(self, start, records):
        self.start = start
        self.records = records
        self.session_id = start.resume or str(uuid.uuid4())
        self.transcript = None
        self.mcp = None
        self.tools = []
        self.turn = 0
        self.script = records.script()
        self.question = records.question()
        self.start_source = None  # Codex's SessionStart, which it runs with its first turn

    # --- output ----------------------------------------------------------------------------

    def say(self, text):
        """A line on the agent's terminal; a terminal that is gone is no reason to stop."""
        try:
            sys.stdout.write(text + "\r\n")
            sys.stdout.flush()
        except OSError:
            pass

    # --- hooks -----------------------------------------------------------------------------

    def fire(self, event, **keys):
        payload = {"session_id": self.session_id, "transcript_path": self.transcript.path, "cwd": self.start.cwd,
                   "hook_event_name": event, **keys}
        env = dict(os.environ)
        if self.start.program == "claude":
            env["CLAUDE_PROJECT_DIR"] = self.start.cwd
        for command, status in run_hooks(self.start.hooks, payload, self.start.cwd, env):
            self.records.note(f"hook {event} {'hung' if status is None else f'exit {status}'}")
            if status:
                self.say(f"{event} hook failed: {command}")

    # --- tools -----------------------------------------------------------------------------

    def tool_name(self, tool):
        return f"mcp__{SERVER}__{tool}"

    def call_server_tool(self, tool, arguments):
        """Calls a tool of the MCP server as the model would; False when the turn waits for a person."""
        name = self.tool_name(tool)
        if not tool_allowed(self.start, name):
            self.records.note(f"permission asked {name}")
            self.fire("PermissionRequest", tool_name=name, tool_input=arguments)
            self.fire("Notification", notification_type="permission_prompt",
                      message=f"The agent needs your permission to use {name}")
            return False
        try:
            if self.mcp is None or tool not in self.tools:
                raise McpFailure(f"the {SERVER} server offers no tool {tool}")
            answer = self.mcp.call_tool(tool, arguments)
            self.records.note(f"tool {tool} ok")
            self.fire("PostToolUse", tool_name=name, tool_input=arguments, tool_response=answer)
        except McpFailure as failure:
            self.records.note(f"tool {tool} failed: {failure}")
            self.say(f"Tool {name} failed: {failure}")
            self.fire("PostToolUseFailure", tool_name=name, tool_input=arguments, error=str(failure))
        return True

    def run_bash(self, command, description):
        finished = subprocess.run(["/bin/sh", "-c", command], cwd=self.start.cwd, capture_output=True, text=True)
        response = {"stdout": finished.stdout, "stderr": finished.stderr, "interrupted": False}
        self.records.note(f"bash exit {finished.returncode}: {command}")
        self.fire("PostToolUse", tool_name="Bash", tool_input={"command": command, "description": description},
                  tool_response=response)

    def flood(self, megabytes):
        """Prints that many megabytes of build-log lines as fast as the terminal takes them, and notes how long it took."""
        line = "\x1b[32m✓\x1b[0m compiled src/module_{:06d}.ts ".encode() + b"." * 60 + b"\r\n"
        block = b"".join(line.replace(b"{:06d}", b"%06d" % i) for i in range(1000))
        total = megabytes * 1024 * 1024
        start = time.monotonic()
        written = 0
        while written < total:
            written += os.write(1, block[:total - written])
        self.records.note(f"flooded {megabytes} MB in {time.monotonic() - start:.3f} s")

    def run_done_script(self):
        root = os.environ.get("VARNOK_HOME")
        if not root and os.environ.get("VARNOK_EVENTS"):
            root = os.path.dirname(os.path.dirname(os.path.dirname(os.environ["VARNOK_EVENTS"].rstrip("/"))))
        root = root or os.path.join(os.path.expanduser("~"), ".varnok")
        self.run_bash(f"sh '{os.path.join(root, 'bin', 'varnok-done')}'", "Tell Varnok the task is complete")

    # --- the session -----------------------------------------------------------------------

    def open_server(self):
        if self.start.mcp_server is None:
            self.records.note(f"mcp absent: no {SERVER} server configured")
            return
        try:
            with self.records.error_file() as errors:
                self.mcp = McpClient(self.start.mcp_server, self.start.cwd, errors)
            self.tools = self.mcp.open(self.start.program)
            self.records.note(f"mcp ready {' '.join(self.tools)}")
        except McpFailure as failure:
            self.records.note(f"mcp failed: {failure}")
            self.say(f"MCP server {SERVER} failed: {failure}")

    def begin(self):
        resumed = transcripts.find(self.start)
        if self.start.resume is not None and resumed is None:
            self.say(f"No conversation found with session ID: {self.start.resume}")
            self.records.note(f"resume refused {self.start.resume}")
            return False
        path = resumed or transcripts.new_path(self.start, self.session_id)
        self.transcript = transcripts.Transcript(path, self.session_id, self.start.cwd)
        source = "resume" if resumed else "startup"
        self.records.note(f"started {self.session_id} {source}")
        self.open_server()
        if self.start.program == "codex":
            self.start_source = source
        else:
            self.fire("SessionStart", source=source)
        self.say(f"fake {self.start.program} ready in {self.start.cwd}")
        return True

    def behaviour(self):
        return self.script[self.turn - 1] if self.turn <= len(self.script) else "idle"

    def reply_to_round(self, prompt):
        """Answers every comment of the review round the prompt names, as an agent that read the file."""
        named = ROUND_FILE.search(prompt)
        if named is None:
            self.say("no review round named in the prompt")
            return True
        with open(named.group(1), encoding="utf-8") as round_file:
            ids = COMMENT_HEADING.findall(round_file.read())
        for comment in ids:
            if not self.call_server_tool("reply", {"comment": comment, "body": f"Answered {comment}."}):
                return False
        return True

    def act(self, behaviour, prompt):
        """Does the turn's work; False when the turn waits for a person."""
        if behaviour == "reply-round":
            return self.reply_to_round(prompt)
        if behaviour.split(":", 1)[0] == "hold":
            self.records.note("holding")
            while not self.records.released():
                time.sleep(0.1)
            self.records.note("released")
            return self.act(behaviour.partition(":")[2] or "idle", prompt)
        if behaviour == "complete":
            return self.call_server_tool("complete", {})
        if behaviour.split(":", 1)[0] == "create":
            title = behaviour.partition(":")[2] or f"Filed by {self.records.name}"
            return self.call_server_tool("create_task", {"title": title, "body": "Seen while working on this card."})
        if behaviour.split(":", 1)[0] == "flood":
            self.flood(int(behaviour.partition(":")[2] or "1"))
        elif behaviour == "done-script":
            self.run_done_script()
        elif behaviour != "idle":
            self.say(f"unknown behaviour {behaviour}")
        return True

    def play_turn(self, prompt):
        self.turn += 1
        behaviour = self.behaviour()
        self.records.note(f"turn {self.turn} {behaviour}")
        if self.start_source is not None:
            self.fire("SessionStart", source=self.start_source)
            self.start_source = None
        self.fire("UserPromptSubmit", prompt=prompt)
        self.transcript.add("user", prompt)
        if self.turn == 1 and self.question is not None and self.question not in questions.BEFORE_START:
            questions.ask(self.question, self.say, self.records)
        if behaviour.startswith("exit:"):
            self.say("Working on it.")
            status = int(behaviour[5:])
            self.say(f"fake agent exits with status {status}")
            self.records.note(f"exited {status}")
            raise SystemExit(status)
        self.run_bash(LOOK_COMMAND, LOOK_DESCRIPTION)
        if not self.act(behaviour, prompt):
            return
        self.transcript.add("assistant", f"Turn {self.turn} done ({behaviour}).")
        self.fire("Stop", stop_hook_active=False)

    def wait_for_prompts(self):
        box = PromptBox()
        self.records.note("idle")
        while True:
            try:
                data = os.read(0, 4096)
            except OSError:
                data = b""
            if not data:
                return
            self.records.input(data)
            for prompt in box.feed(data):
                self.play_turn(prompt)
                self.records.note("idle")

    def end(self, reason):
        self.records.note(f"ended {reason}")
        if self.transcript is not None:
            self.fire("SessionEnd", reason="other")
        if self.mcp is not None:
            self.mcp.close()


def run(start, records):
    """Plays the session; answers the exit status."""
    session = Session(start, records)
    for number in (signal.SIGTERM, signal.SIGHUP):
        signal.signal(number, _on_signal)
    signal.signal(signal.SIGWINCH, lambda _number, _frame: records.note("window {0.columns}x{0.lines}".format(os.get_terminal_size(0))))
    saved_mode = enter_raw_mode(0)
    try:
        if session.question in questions.BEFORE_START:
            questions.ask(session.question, session.say, records)
        if not session.begin():
            return 1
        if start.prompt:
            session.play_turn(start.prompt)
        session.wait_for_prompts()
        session.end("input closed")
        return 0
    except Ended as ended:
        number = ended.args[0]
        for other in (signal.SIGTERM, signal.SIGHUP):
            signal.signal(other, signal.SIG_IGN)
        session.end(signal.Signals(number).name)
        restore_mode(0, saved_mode)
        # Ends by the same signal, as a program that cleans up and then lets the signal take it.
        signal.signal(number, signal.SIG_DFL)
        os.kill(os.getpid(), number)
        return 128 + number
    finally:
        restore_mode(0, saved_mode)
