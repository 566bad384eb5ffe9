#!/usr/bin/python3
"""The fake agents started by the real session host (the app's start_agent, without a display):
each answers the version probes, runs its hook commands through the real varnok-hook, signals
completion through the real MCP server or varnok-done, takes a pasted prompt, and fires
SessionEnd when it is terminated.

Environment: VARNOK_BINARY (the app), E2E_AGENT_BIN (the fakes), RUN_UI_MODULE (ui/test/run-module.mjs, to run the UI's writers).
"""
import json
import os
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from desktop import Bridge, wait_for  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
UI = os.path.join(HERE, "..", "..", "..", "ui")
PROJECT = "p1"
PROMPT = "Do the work"
SECOND_PROMPT = "Second round\nwith a second line"

# (card, agent, behaviour script)
CARDS = [
    ("0000000a", "claude", "complete"),
    ("0000000b", "codex", "complete"),
    ("0000000c", "claude", "done-script"),
]


def read_lines(path):
    try:
        with open(path, encoding="utf-8") as file:
            return [json.loads(line) for line in file if line.strip()]
    except FileNotFoundError:
        return []


class FakeAgentsInTheSessionHost(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.sandbox = tempfile.TemporaryDirectory()
        top = cls.sandbox.name
        cls.root, cls.home, cls.records = f"{top}/state", f"{top}/home", f"{top}/records"
        cls.events = f"{cls.root}/projects/{PROJECT}/events"
        for folder in (cls.root, cls.home, cls.records, cls.events):
            os.makedirs(folder)
        cls.write_agent_files()
        environment = dict(os.environ, PATH=f"{os.environ['E2E_AGENT_BIN']}:{os.environ['PATH']}", HOME=cls.home,
                           VARNOK_HOME=cls.root, VARNOK_TEST_BRIDGE=f"{top}/bridge", FAKE_AGENT_DIR=cls.records,
                           DISPLAY="", WAYLAND_DISPLAY="")
        cls.app = subprocess.Popen([os.environ["VARNOK_BINARY"]], env=environment, stderr=subprocess.DEVNULL)
        if not wait_for(lambda: os.path.exists(f"{top}/bridge")):
            raise RuntimeError("the app opened no test bridge")
        cls.bridge = Bridge(f"{top}/bridge")

    @classmethod
    def tearDownClass(cls):
        cls.bridge.close()
        cls.app.terminate()
        cls.app.wait(10)
        cls.sandbox.cleanup()

    @classmethod
    def write_agent_files(cls):
        for card, _, script in CARDS:
            os.makedirs(cls.worktree(card))
            with open(f"{cls.records}/{card}.script", "w", encoding="utf-8") as file:
                file.write(script)
        claude_cards = [card for card, agent, _ in CARDS if agent == "claude"]
        codex_worktree = next(cls.worktree(card) for card, agent, _ in CARDS if agent == "codex")
        subprocess.run(["node", os.environ["RUN_UI_MODULE"], os.path.join(HERE, "write_agent_files.mts"), cls.root,
                        os.environ["VARNOK_BINARY"], PROJECT, codex_worktree, *claude_cards], cwd=UI, check=True)

    @classmethod
    def worktree(cls, card):
        return f"{cls.sandbox.name}/work/{card}"

    def start_args(self, card, agent):
        env = {"VARNOK_TASK": card, "VARNOK_EVENTS": self.events, "VARNOK_PROJECT": f"{self.root}/projects/{PROJECT}",
               "VARNOK_PORT": "14200"}
        args = {"task": card, "project": PROJECT, "agent": agent, "cwd": self.worktree(card), "others": [],
                "env": env, "prompt": PROMPT}
        if agent == "claude":
            args.update(settings=f"{self.root}/projects/{PROJECT}/hooks/{card}.json",
                        instructions=f"{self.root}/agent-instructions.md", mcp=f"{self.root}/mcp.json")
        else:
            args["writable"] = [self.events]
        return args

    def hooks(self, card):
        return [line["hook"] for line in read_lines(f"{self.events}/{card}.jsonl") if "hook" in line]

    def hook_named(self, card, event, **keys):
        return [hook for hook in self.hooks(card)
                if hook["hook_event_name"] == event and all(hook.get(k) == v for k, v in keys.items())]

    def idle_count(self, card):
        try:
            with open(f"{self.records}/{card}.log", encoding="utf-8") as file:
                return sum(line.split()[1:] == ["idle"] for line in file)
        except FileNotFoundError:
            return 0

    def test_versions_are_the_real_programs_shapes(self):
        state, answer = self.bridge.call("versions", {"readopt": False, "login": True}, seconds=20)
        self.assertEqual(state, "ok", answer)
        self.assertEqual((answer["claude"], answer["codex"]), ("2.1.346 (Claude Code)\n", "codex-cli 0.172.0\n"))
        self.assertEqual((answer["claudeLoggedIn"], answer["codexLoggedIn"]), (True, True))

    def test_card_agents_signal_through_hooks_and_the_server(self):
        for card, agent, _ in CARDS:
            self.assertEqual(self.bridge.call("start_agent", self.start_args(card, agent)), ("ok", f"varnok-{card}"))
        for card, agent, script in CARDS:
            with self.subTest(card=card, agent=agent, script=script):
                self.check_first_turn(card, agent)
                self.check_pasted_prompt(card)
                self.check_terminated(card)
                self.check_resumed(card, agent)

    def check_first_turn(self, card, agent):
        log = f"{self.events}/{card}.jsonl"
        self.assertTrue(wait_for(lambda: self.idle_count(card) >= 1, 30), f"{card} never became idle")
        completes = [line for line in read_lines(log) if line.get("varnok") == {"type": "complete"}]
        self.assertEqual(len(completes), 1, read_lines(log))
        events = [hook["hook_event_name"] for hook in self.hooks(card)]
        self.assertEqual(events[:3], ["SessionStart", "UserPromptSubmit", "PostToolUse"])
        self.assertEqual(events[-1], "Stop")
        start = self.hook_named(card, "SessionStart")[0]
        self.assertEqual((start["source"], start["cwd"]), ("startup", self.worktree(card)))
        self.assertEqual(self.hook_named(card, "UserPromptSubmit")[0]["prompt"], PROMPT)
        self.assertTrue(os.path.isfile(start["transcript_path"]), start["transcript_path"])
        self.assertEqual({hook["session_id"] for hook in self.hooks(card)}, {start["session_id"]})
        recorded = self.recorded_starts(card)[-1]
        self.assertEqual((recorded["program"], recorded["cwd"]), (agent, self.worktree(card)))

    def check_pasted_prompt(self, card):
        self.assertEqual(self.bridge.call("send_text", {"task": card, "text": SECOND_PROMPT}), ("ok", None))
        self.assertTrue(wait_for(lambda: self.idle_count(card) >= 2, 30), f"{card} did not finish the second turn")
        self.assertEqual(len(self.hook_named(card, "UserPromptSubmit", prompt=SECOND_PROMPT)), 1, self.hooks(card))
        self.assertEqual(self.hooks(card)[-1]["hook_event_name"], "Stop")

    def check_terminated(self, card):
        os.kill(self.recorded_starts(card)[-1]["pid"], signal.SIGTERM)
        self.assertTrue(wait_for(lambda: self.hook_named(card, "SessionEnd", reason="other"), 30),
                        f"{card} fired no SessionEnd")
        self.assertTrue(wait_for(lambda: self.bridge.call("has_session", {"task": card}) == ("ok", False), 10))

    def check_resumed(self, card, agent):
        session = self.hook_named(card, "SessionStart")[0]["session_id"]
        unknown = dict(self.start_args(card, agent), resume="0f0f0f0f-0000-4000-8000-000000000000")
        self.assertEqual(self.bridge.call("start_agent", unknown), ("ok", f"varnok-{card}"))
        self.assertTrue(wait_for(lambda: self.bridge.call("has_session", {"task": card}) == ("ok", False), 10),
                        "a resume of an unknown session went on")
        resumed = dict(self.start_args(card, agent), resume=session)
        self.assertEqual(self.bridge.call("start_agent", resumed), ("ok", f"varnok-{card}"))
        self.assertTrue(wait_for(lambda: self.hook_named(card, "SessionStart", source="resume"), 30))
        self.assertEqual({hook["session_id"] for hook in self.hooks(card)}, {session})
        self.assertEqual(len(self.recorded_starts(card)), 3)
        self.assertEqual(self.bridge.call("kill_session", {"task": card}), ("ok", None))

    def recorded_starts(self, card):
        with open(f"{self.records}/{card}.json", encoding="utf-8") as file:
            return json.load(file)


if __name__ == "__main__":
    unittest.main()
