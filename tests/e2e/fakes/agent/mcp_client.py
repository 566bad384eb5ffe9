"""A client of one MCP server over the server's stdin and stdout, one JSON-RPC message a line."""
import json
import os
import select
import subprocess
import time

ANSWER_TIME_LIMIT = 15
PROTOCOL_VERSION = "2025-06-18"


class McpFailure(Exception):
    pass


class McpClient:
    def __init__(self, server, cwd, stderr):
        try:
            self._process = subprocess.Popen([server.command, *server.args], cwd=cwd, env=server.env,
                                             stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=stderr)
        except OSError as error:
            raise McpFailure(f"could not start {server.command}: {error.strerror}") from None
        self._buffer = b""
        self._next_id = 1

    def _send(self, message):
        try:
            self._process.stdin.write(json.dumps(message).encode() + b"\n")
            self._process.stdin.flush()
        except OSError as error:
            raise McpFailure(f"the server stopped reading: {error.strerror}") from None

    def _read_line(self, deadline):
        stream = self._process.stdout.fileno()
        while b"\n" not in self._buffer:
            remaining = deadline - time.monotonic()
            if remaining <= 0 or not select.select([stream], [], [], remaining)[0]:
                raise McpFailure("the server did not answer in time")
            chunk = os.read(stream, 65536)
            if not chunk:
                raise McpFailure(f"the server ended (status {self._process.wait()})")
            self._buffer += chunk
        line, self._buffer = self._buffer.split(b"\n", 1)
        return line

    def request(self, method, params):
        number = self._next_id
        self._next_id += 1
        self._send({"jsonrpc": "2.0", "id": number, "method": method, "params": params})
        deadline = time.monotonic() + ANSWER_TIME_LIMIT
        while True:
            try:
                answer = json.loads(self._read_line(deadline))
            except json.JSONDecodeError as error:
                raise McpFailure(f"the server wrote a line that is not JSON: {error}") from None
            if answer.get("id") != number:
                continue  # a notification or a request of the server's own
            if "error" in answer:
                raise McpFailure(f"{method}: {answer['error'].get('message')}")
            return answer.get("result", {})

    def notify(self, method):
        self._send({"jsonrpc": "2.0", "method": method})

    def open(self, client_name):
        """Initialises the connection; answers the names of the server's tools."""
        ready = self.request("initialize", {"protocolVersion": PROTOCOL_VERSION, "capabilities": {},
                                            "clientInfo": {"name": client_name, "version": "1"}})
        if "protocolVersion" not in ready:
            raise McpFailure("initialize answered no protocol version")
        self.notify("notifications/initialized")
        return [tool["name"] for tool in self.request("tools/list", {}).get("tools", [])]

    def call_tool(self, name, arguments):
        """The content of the tool's answer; an answer marked as an error raises with its text."""
        result = self.request("tools/call", {"name": name, "arguments": arguments})
        content = result.get("content", [])
        if result.get("isError"):
            raise McpFailure(f"{name}: {''.join(item.get('text', '') for item in content)}")
        return content

    def close(self):
        try:
            self._process.stdin.close()
        except OSError:
            pass
        try:
            self._process.wait(5)
        except subprocess.TimeoutExpired:
            self._process.kill()
            self._process.wait()
