import * as fs from "node:fs";
import { describe, expect, it } from "vitest";
import { read_claude_line, read_claude_lines } from "../../../src/features/transcript/claude-reader";
import { read_codex_rollout_line } from "../../../src/features/transcript/codex-rollout-reader";
import { EMPTY_TRANSCRIPT, type TranscriptState } from "../../../src/features/transcript/transcript-model";

const fixture = (name: string) => fs.readFileSync(new URL(`./fixtures/${name}`, import.meta.url), "utf8").split("\n").filter(Boolean);
const tool = (name: string, args: string, results: string[], ids: string[], done = ids.length) => ({ kind: "tool", ids, name, count: ids.length, args, results, done });
const assistant = (id: string, usage: object, content: object[] = []) =>
  JSON.stringify({ type: "assistant", message: { id, model: "claude-sonnet-5", content, usage } });
const user = (content: unknown) => JSON.stringify({ type: "user", message: { role: "user", content } });

describe("a Claude Code transcript", () => {
  it("reads prompts, prose, tool calls with their results, the model and the usage of each message once", () => {
    const cwd = "/home/ann/.varnok/projects/p1/work/c1/api";
    const state = read_claude_lines(fixture("claude-session.jsonl"));
    expect(state.entries).toEqual([
      { kind: "user", text: "Fix the login form, please." },
      { kind: "text", text: "I'll look at the form first." },
      tool("Read", `${cwd}/src/login.ts`, ["1 export function login() {}"], ["toolu_01"]),
      tool("Bash", "npm test -- --run", ["Tests: 12 passed"], ["toolu_02"]),
      tool("move_task", "→ review", ['{"asked":true}'], ["toolu_03"]),
      { kind: "user", text: "/review src/login.ts" },
      { kind: "text", text: "Done: the form **submits** now." },
    ]);
    expect(state.cwd).toBe(cwd);
    expect(state.model).toBe("claude-opus-4-7-20260101");
    // msg_01 is on two lines and counts once, with the second line's figures; the side chain not at all.
    expect(state.usage).toEqual({ input: 6, output: 98, cacheRead: 2700, cacheWrite: 1500 });
  });

  it.each([
    {
      what: "a message seen again after another one counts again",
      lines: [assistant("m1", { input_tokens: 10 }), assistant("m2", { input_tokens: 1 }), assistant("m1", { input_tokens: 10 })],
      usage: { input: 21, output: 0, cacheRead: 0, cacheWrite: 0 },
    },
    {
      what: "a message without an id, or without usage, counts nothing",
      lines: [JSON.stringify({ type: "assistant", message: { usage: { input_tokens: 5 } } }), assistant("m1", undefined as never)],
      usage: undefined,
    },
  ])("$what", ({ lines, usage }) => {
    expect(read_claude_lines(lines).usage).toEqual(usage);
  });

  it.each([
    { what: "system reminders alone", content: "<system-reminder>x</system-reminder>\n  ", rows: [] },
    { what: "a slash command without arguments", content: "<command-name>/clear</command-name><command-args></command-args>", rows: ["/clear"] },
    { what: "text blocks, each its own row", content: [{ type: "text", text: "one" }, { type: "image" }, { type: "text", text: "two" }], rows: ["one", "two"] },
  ])("a user message of $what", ({ content, rows }) => {
    expect(read_claude_line(EMPTY_TRANSCRIPT, user(content)).entries).toEqual(rows.map((text) => ({ kind: "user", text })));
  });

  it("folds consecutive identical calls into one row and drops a result whose call is unknown", () => {
    const read = (file_path: string, id: string) => ({ type: "tool_use", id, name: "Read", input: { file_path } });
    const state = read_claude_lines([
      assistant("m1", {}, [read("/a", "t1"), read("/a", "t2"), read("/a", "t3"), read("/b", "t4"), read("/a", "t5")]),
      user([{ type: "tool_result", tool_use_id: "t2", content: "ok" }, { type: "tool_result", tool_use_id: "nope", content: "lost" }]),
    ]);
    expect(state.entries).toEqual([tool("Read", "/a", ["ok"], ["t1", "t2", "t3"], 1), tool("Read", "/b", [], ["t4"], 0), tool("Read", "/a", [], ["t5"], 0)]);
  });

  it("leaves the state as it was for a line that is not JSON, and for records of other kinds", () => {
    const before = read_claude_line(EMPTY_TRANSCRIPT, user("hi"));
    for (const line of ['{"type":"user","message":', "[1,2]", '{"type":"summary","summary":"x","cwd":"/elsewhere"}']) {
      expect(read_claude_line(before, line)).toEqual(before);
    }
  });
});

describe("a Codex rollout", () => {
  it("reads the session's directory, model, turn state, messages, commands, patches, tool calls and totals", () => {
    const base = "/home/ann/.varnok/projects/p1/work/c2/web";
    const states: TranscriptState[] = [];
    fixture("codex-rollout.jsonl").reduce((state, line) => {
      const next = read_codex_rollout_line(state, line);
      states.push(next);
      return next;
    }, EMPTY_TRANSCRIPT);
    const last = states[states.length - 1];
    expect(last.entries).toEqual([
      { kind: "user", text: "Add a dark mode." },
      tool("exec", "rg -n theme src", ["src/app.ts:3: theme"], ["i2"]),
      tool("apply_patch", "src/theme.ts /tmp/other.txt", [], ["i3"]),
      tool("complete", "", ["Marked complete."], ["i4"]),
      { kind: "text", text: "Dark mode is in." },
    ]);
    expect(last).toMatchObject({ cwd: base, model: "gpt-5.3-codex", working: false });
    // The totals replace what was there; the cached part is not counted as fresh input.
    expect(last.usage).toEqual({ input: 2000, output: 400, cacheRead: 3000, cacheWrite: 0 });
    expect(states.map((state) => state.working)).toContain(true);
  });

  it.each([
    { command: ["bash", "-c", "make -j4"], args: "make -j4" },
    { command: ["git", "status", "--short"], args: "git status --short" },
    { command: "bash -lc ls", args: "" },
  ])("names the command $command as $args", ({ command, args }) => {
    const line = JSON.stringify({ type: "event_msg", payload: { type: "item_completed", item: { type: "CommandExecution", id: "x", command, stdout: "", stderr: "boom" } } });
    expect(read_codex_rollout_line(EMPTY_TRANSCRIPT, line).entries).toEqual([tool("exec", args, ["boom"], ["x"])]);
  });
});
