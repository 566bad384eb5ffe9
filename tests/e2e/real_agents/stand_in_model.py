"""A stand-in for the agents' model providers, on 127.0.0.1 only, that answers by script.

It speaks the two APIs the real programs use: Claude Code's Messages API (POST /v1/messages,
streamed as server-sent events) and Codex's Responses API (POST /v1/responses, streamed the same
way; Codex's WebSocket attempt on GET /v1/responses is answered 426, so it takes plain HTTP at once).

A script is a list of turns. A turn applies to a conversation whose latest prompt from the person
contains its `when` text, and plays its steps in order, one per request: a step is answered once the
conversation holds as many tool results after that prompt as steps came before it. Steps:

  {"write": "path", "content": "…"} the agent's own tool for files (Claude Code's Write, Codex's
                                 shell), the path taken from the agent's working folder
  {"shell": "command"}           the agent's own shell tool (Claude Code's Bash, Codex's exec_command)
  {"tool": "name", "input": {}}  a tool of Varnok's MCP server
  {"text": "words"}              a reply that ends the turn

A step may also hold `"until": condition`, a function without arguments: the stand-in answers the
step only once the condition holds (polled, for at most `HOLD_SECONDS`), so that an agent acts
after something the test does meanwhile.

Claude Code loads the MCP server's tools on demand: before a step calls one that neither the request
offers nor a ToolSearch result loaded, the stand-in asks for it with ToolSearch, whose result does
not count as a step's.

A request that offers no tools (a title, a summary) or that no turn answers gets a short reply.
Every request is kept in `requests` (path and JSON body), for the test to read.
"""
import json
import re
import shlex
import sys
import threading
import time
from dataclasses import dataclass
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

ENOUGH = {"text": "Done."}
HOLD_SECONDS = 120
SERVER = "varnok"
TOOL_SEARCH = "ToolSearch"


def _text_of(content):
    if isinstance(content, str):
        return content
    return "\n".join(part.get("text", "") for part in content or [] if isinstance(part, dict))


@dataclass
class Conversation:
    """What a request says of its conversation, as far as the script needs it."""
    tools: bool = False  # whether the request offers tools: a title or a summary offers none
    prompt: str = ""   # the person's latest prompt
    results: int = 0   # the tool results after it that count as steps
    cwd: str = ""      # the agent's working folder
    loaded: frozenset = frozenset()  # the tools the agent can call without asking for them first


class Script:
    def __init__(self, turns):
        self.turns = turns

    def step(self, conversation):
        if not conversation.tools:
            return ENOUGH
        for turn in self.turns:
            if turn["when"] in conversation.prompt:
                steps = turn["steps"]
                return _held(steps[conversation.results]) if conversation.results < len(steps) else ENOUGH
        return ENOUGH


def _held(step):
    """The step, once its condition holds (or the hold ran out)."""
    deadline = time.monotonic() + HOLD_SECONDS
    while "until" in step and not step["until"]() and time.monotonic() < deadline:
        time.sleep(0.1)
    return step


def _sse(events):
    return "".join(f"event: {event['type']}\ndata: {json.dumps(event)}\n\n" for event in events).encode()


class Claude:
    """The Messages API as Claude Code uses it."""

    @staticmethod
    def conversation(body):
        seen = Conversation()
        names = {}
        referenced = set()  # the tools a ToolSearch result loaded
        for message in body.get("messages", []):
            content = message.get("content")
            parts = [part for part in (content if isinstance(content, list) else []) if isinstance(part, dict)]
            if message.get("role") == "assistant":
                names.update({part["id"]: part.get("name") for part in parts if part.get("type") == "tool_use"})
            elif message.get("role") == "user":
                results = [part for part in parts if part.get("type") == "tool_result"]
                if results:
                    seen.results += sum(names.get(part.get("tool_use_id")) != TOOL_SEARCH for part in results)
                    referenced.update(ref.get("tool_name") for part in results for ref in part.get("content") or []
                                      if isinstance(ref, dict) and ref.get("type") == "tool_reference")
                else:
                    seen.prompt, seen.results = _text_of(content).split("</system-reminder>")[-1], 0
            found = re.search(r"Primary working directory: (.+)", _text_of(content))
            if found:
                seen.cwd = found.group(1).strip()
        system = _text_of(body.get("system"))
        found = re.search(r"Primary working directory: (.+)", system)
        if found:
            seen.cwd = found.group(1).strip()
        seen.tools = bool(body.get("tools"))
        offered = {tool["name"] for tool in body.get("tools", []) if not tool.get("defer_loading")}
        seen.loaded = frozenset(offered | referenced)
        return seen

    @staticmethod
    def call(step, conversation):
        """(tool name, input) of a step that calls a tool."""
        if "write" in step:
            return "Write", {"file_path": f"{conversation.cwd}/{step['write']}", "content": step["content"]}
        if "shell" in step:
            return "Bash", {"command": step["shell"], "description": "Run a command"}
        name = f"mcp__{SERVER}__{step['tool']}"
        if name not in conversation.loaded:
            return TOOL_SEARCH, {"query": f"select:{name}"}
        return name, step.get("input", {})

    @classmethod
    def answer(cls, body, script, number):
        conversation = cls.conversation(body)
        step = script.step(conversation)
        model = body.get("model", "stand-in")
        if "text" in step:
            content = {"type": "text", "text": step["text"]}
            stop = "end_turn"
        else:
            name, arguments = cls.call(step, conversation)
            content = {"type": "tool_use", "id": f"toolu_{number}", "name": name, "input": arguments}
            stop = "tool_use"
        usage = {"input_tokens": 10, "output_tokens": 5}
        if not body.get("stream"):
            return "application/json", json.dumps({
                "id": f"msg_{number}", "type": "message", "role": "assistant", "model": model, "content": [content],
                "stop_reason": stop, "stop_sequence": None, "usage": usage}).encode()
        if content["type"] == "text":
            block, delta = {"type": "text", "text": ""}, {"type": "text_delta", "text": content["text"]}
        else:
            block = dict(content, input={})
            delta = {"type": "input_json_delta", "partial_json": json.dumps(content["input"])}
        return "text/event-stream", _sse([
            {"type": "message_start", "message": {
                "id": f"msg_{number}", "type": "message", "role": "assistant", "model": model, "content": [],
                "stop_reason": None, "stop_sequence": None, "usage": {"input_tokens": 10, "output_tokens": 1}}},
            {"type": "content_block_start", "index": 0, "content_block": block},
            {"type": "content_block_delta", "index": 0, "delta": delta},
            {"type": "content_block_stop", "index": 0},
            {"type": "message_delta", "delta": {"stop_reason": stop, "stop_sequence": None}, "usage": usage},
            {"type": "message_stop"}])


class Codex:
    """The Responses API as Codex uses it."""

    @staticmethod
    def conversation(body):
        seen = Conversation(tools=bool(body.get("tools")))
        for item in body.get("input", []):
            kind = item.get("type")
            if kind == "message" and item.get("role") == "user":
                text = _text_of(item.get("content"))
                found = re.search(r"<cwd>(.+?)</cwd>", text)
                if found:
                    seen.cwd = found.group(1)
                elif not text.lstrip().startswith("<"):  # Codex's own context blocks are not the person's
                    seen.prompt, seen.results = text, 0
            elif kind in ("function_call_output", "custom_tool_call_output"):
                seen.results += 1
        return seen

    @staticmethod
    def item(step, number):
        call = {"type": "function_call", "id": f"fc_{number}", "call_id": f"call_{number}", "status": "completed"}
        if "write" in step:
            command = f"printf %s {shlex.quote(step['content'])} > {shlex.quote(step['write'])}"
            return dict(call, name="exec_command", arguments=json.dumps({"cmd": command}))
        if "shell" in step:
            return dict(call, name="exec_command", arguments=json.dumps({"cmd": step["shell"]}))
        if "tool" in step:
            return dict(call, namespace=f"mcp__{SERVER}", name=step["tool"], arguments=json.dumps(step.get("input", {})))
        return {"type": "message", "role": "assistant", "id": f"msg_{number}", "status": "completed",
                "content": [{"type": "output_text", "text": step["text"], "annotations": []}]}

    @classmethod
    def answer(cls, body, script, number):
        item = cls.item(script.step(cls.conversation(body)), number)
        usage = {"input_tokens": 10, "input_tokens_details": {"cached_tokens": 0}, "output_tokens": 5,
                 "output_tokens_details": {"reasoning_tokens": 0}, "total_tokens": 15}
        response = {"id": f"resp_{number}", "object": "response", "status": "completed"}
        return "text/event-stream", _sse([
            {"type": "response.created", "response": response},
            {"type": "response.output_item.added", "output_index": 0, "item": item},
            {"type": "response.output_item.done", "output_index": 0, "item": item},
            {"type": "response.completed", "response": dict(response, usage=usage)}])


class QuietServer(ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        # A program that drops a request it no longer needs (a title, a retry) is no fault of the stand-in's.
        if not isinstance(sys.exc_info()[1], ConnectionError):
            super().handle_error(request, client_address)


class StandIn:
    """The server, on a free port of 127.0.0.1; `base` is its address."""

    def __init__(self, turns):
        self.script = Script(turns)
        self.requests = []
        self._lock = threading.Lock()
        self._server = QuietServer(("127.0.0.1", 0), self._handler())
        self.base = f"http://127.0.0.1:{self._server.server_address[1]}"
        self._thread = threading.Thread(target=self._server.serve_forever, daemon=True)

    def keep(self, path, body):
        with self._lock:
            self.requests.append((path, body))
            return len(self.requests)

    def call_output(self, name, text=""):
        """What Codex sent back for the first call of its tool `name` (its shell is "exec_command")
        whose arguments hold the text: the tool's answer as Codex words it, or None while it sent none."""
        with self._lock:
            bodies = [body for _, body in self.requests if body]
        for body in bodies:
            items = body.get("input", [])
            calls = {item.get("call_id") for item in items if item.get("type") == "function_call"
                     and item.get("name") == name and text in item.get("arguments", "")}
            for item in items:
                if item.get("type") == "function_call_output" and item.get("call_id") in calls:
                    return str(item.get("output"))
        return None

    def _handler(self):
        stand_in = self

        class Handler(BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *_):
                pass

            def reply(self, status, kind="application/json", body=b"{}"):
                self.send_response(status)
                self.send_header("Content-Type", kind)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def do_GET(self):
                stand_in.keep(self.path, None)
                # No WebSocket here: "Upgrade Required" sends Codex to plain HTTP at once.
                self.reply(426 if self.path.split("?")[0].endswith("/responses") else 404)

            def do_POST(self):
                length = int(self.headers.get("Content-Length") or 0)
                try:
                    body = json.loads(self.rfile.read(length) or b"{}")
                except ValueError:
                    body = {}
                number = stand_in.keep(self.path, body)
                path = self.path.split("?")[0]
                if path.endswith("/messages/count_tokens"):
                    self.reply(200, body=b'{"input_tokens": 10}')
                elif path.endswith("/messages"):
                    self.reply(200, *Claude.answer(body, stand_in.script, number))
                elif path.endswith("/responses"):
                    self.reply(200, *Codex.answer(body, stand_in.script, number))
                else:
                    self.reply(404)

        return Handler

    def __enter__(self):
        self._thread.start()
        return self

    def __exit__(self, *_):
        self._server.shutdown()
        self._server.server_close()
