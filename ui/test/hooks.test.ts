import * as path from "node:path";
import { describe, expect, it } from "vitest";
import { check_session_id, hook_blocked_by, hook_sub_state, is_edit_hook, read_hook_state, turn_ended } from "../src/store/events/hooks";
import { use_fixture, write_text } from "./fixture";

const f = use_fixture();
const root = () => f.store.root;
const card = (id: string) => ({ project: "p1", card: id });

/** Writes card c1's log of project p1 from [at, hook payload] pairs; a text is written as it is. */
async function log(...entries: ([number, Record<string, unknown>] | string)[]) {
  const text = entries
    .map((e) => (typeof e === "string" ? e : JSON.stringify({ at: e[0], hook: e[1] })))
    .map((line) => line + "\n")
    .join("");
  await write_text(path.join(f.root, "projects/p1/events/c1.jsonl"), text);
}
const hook = (hook_event_name: string, more: Record<string, unknown> = {}) => ({ hook_event_name, ...more });

describe("hook interpretation", () => {
  it.each([
    ["SessionStart", "idle"],
    ["UserPromptSubmit", "working"],
    ["PostToolUseFailure", "working"],
    ["PermissionRequest", "waiting"],
    ["Notification", "waiting"],
    ["StopFailure", "blocked"],
    ["SessionEnd", "gone"],
    ["PreToolUse", null],
    ["toString", null],
  ])("%s is %s", (name, state) => {
    expect(hook_sub_state(hook(name))).toBe(state);
  });

  it("takes the blocked reason of a StopFailure, or unknown", () => {
    expect(hook_blocked_by(hook("StopFailure", { error: "rate_limit", error_details: { a: 1 } }))).toEqual({
      blockedBy: "rate_limit",
      blockedDetail: { a: 1 },
    });
    expect(hook_blocked_by(hook("StopFailure", { error: "" })).blockedBy).toBe("unknown");
    expect(hook_blocked_by(hook("Stop"))).toEqual({});
  });

  it("knows the editing tools", () => {
    expect(is_edit_hook(hook("PostToolUse", { tool_name: "Write" }))).toBe(true);
    expect(is_edit_hook(hook("PostToolUse", { tool_name: "Read" }))).toBe(false);
    expect(is_edit_hook(hook("PreToolUse", { tool_name: "Edit" }))).toBe(false);
  });
});

describe("read_hook_state", () => {
  it.each([
    ["the latest state since its run began", [[100, hook("UserPromptSubmit")], [105, hook("PostToolUse")], [110, hook("Stop")]], { state: "idle", since: 110000 }],
    ["a run of two idle hooks", [[100, hook("Stop")], [105, hook("SessionStart")]], { state: "idle", since: 100000 }],
    [
      "blocked hooks with different errors",
      [[100, hook("StopFailure", { error: "a" })], [105, hook("StopFailure", { error: "b", error_details: "d" })]],
      { state: "blocked", since: 105000, blockedBy: "b", blockedDetail: "d" },
    ],
    ["a PreToolUse inside a working run", [[100, hook("UserPromptSubmit")], [102, hook("PreToolUse")], [104, hook("PostToolUse")]], { state: "working", since: 100000 }],
  ] as const)("gives %s", async (_, entries, expected) => {
    await log(...(entries as unknown as [number, Record<string, unknown>][]));
    expect(await read_hook_state(root(), card("c1"))).toEqual(expected);
  });

  it("collects the latest live session id and transcript, also after the state is settled", async () => {
    await log(
      [90, hook("SessionStart", { session_id: "s1", transcript_path: "/t/s1.jsonl" })],
      [95, hook("UserPromptSubmit", { session_id: "s1" })],
      "not json",
      '{"at":99,"hook":}',
      [100, hook("Stop", { session_id: "s1", transcript_path: "" })],
      [101, hook("SessionEnd", { session_id: "s2" })],
    );
    expect(await read_hook_state(root(), card("c1"))).toEqual({ state: "gone", since: 101000, sessionId: "s1", transcript: "/t/s1.jsonl" });
  });

  it("answers null for a missing log or one without state hooks", async () => {
    expect(await read_hook_state(root(), card("c1"))).toBe(null);
    await log([1, hook("PreToolUse")], '{"at":2,"varnok":{"type":"complete"}}');
    expect(await read_hook_state(root(), card("c1"))).toBe(null);
  });
});

describe("turn_ended", () => {
  it.each([
    ["Stop then SessionEnd", [hook("Stop"), hook("SessionEnd")], true],
    ["Stop then UserPromptSubmit", [hook("Stop"), hook("UserPromptSubmit")], false],
    ["Stop then an unknown event", [hook("Stop"), hook("Whatever")], true],
    ["an empty log", [], false],
  ])("after %s is %s", async (_, hooks, ended) => {
    await log(...hooks.map((h, i) => [i, h] as [number, Record<string, unknown>]));
    expect(await turn_ended(root(), card("c1"))).toBe(ended);
  });

  it("is false for a missing log", async () => {
    expect(await turn_ended(root(), card("c9"))).toBe(false);
  });
});

describe("check_session_id", () => {
  it("keeps a stored id that no hook names, or that has a live hook", async () => {
    await log([1, hook("SessionStart", { session_id: "s1" })], [2, hook("SessionEnd", { session_id: "s1" })]);
    expect(await check_session_id(root(), card("c1"), "other")).toBe("other");
    expect(await check_session_id(root(), card("c1"), "s1")).toBe("s1");
  });

  it("replaces an id whose every hook is a SessionEnd with the last live id, or none", async () => {
    await log([1, hook("SessionStart", { session_id: "s1" })], [2, hook("SessionEnd", { session_id: "s2" })]);
    expect(await check_session_id(root(), card("c1"), "s2")).toBe("s1");
    await log([2, hook("SessionEnd", { session_id: "s2" })]);
    expect(await check_session_id(root(), card("c1"), "s2")).toBeUndefined();
  });
});
