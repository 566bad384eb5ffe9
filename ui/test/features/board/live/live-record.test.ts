import { describe, expect, it } from "vitest";
import {
  apply_live_patch,
  asked_live_state,
  gone_patch,
  moved_count,
  observed_live_state,
  same_live_record,
  type LivePatch,
  type LiveTaskState,
} from "../../../../src/features/board/live/live-record";
import type { Task } from "../../../../src/store/board-types";
import { card } from "../card-fixture";

const blocked: LiveTaskState = { session: true, sub: "blocked", since: 1, blockedBy: "unknown", blockedDetail: { code: 1 } };

describe("apply_live_patch", () => {
  it.each<[string, LiveTaskState, LivePatch, LiveTaskState, number]>([
    ["a new session counts up", {}, { session: true, sub: undefined, since: 5 }, { session: true, since: 5 }, 1],
    ["an ended session counts down", { session: true, sub: "idle" }, { session: false }, { session: false, sub: "idle" }, -1],
    ["a session set again counts nothing", { session: true }, { session: true }, { session: true }, 0],
    ["false over an absent session counts nothing", {}, { session: false }, { session: false }, 0],
    ["a patch without session counts nothing", { session: true }, { merging: true }, { session: true, merging: true }, 0],
    ["a sub other than blocked clears the blocked facts", blocked, { sub: "working", since: 2 }, { session: true, sub: "working", since: 2 }, 0],
    ["setting sub to none clears them too", blocked, { sub: undefined }, { session: true, since: 1 }, 0],
    ["blocked again keeps what it does not replace", blocked, { sub: "blocked", blockedBy: "rate_limit" }, { ...blocked, blockedBy: "rate_limit" }, 0],
    ["a patch without sub keeps them", blocked, { transcript: "/t.jsonl" }, { ...blocked, transcript: "/t.jsonl" }, 0],
    ["an undefined key removes it", { session: true, committing: "merge", settingUp: "npm i · api" }, { committing: undefined, settingUp: undefined }, { session: true }, 0],
  ])("%s", (_, old, patch, record, change) => {
    const result = apply_live_patch(old, patch);
    expect(result.record).toEqual(record);
    expect(Object.keys(result.record).every((key) => result.record[key as keyof LiveTaskState] !== undefined)).toBe(true);
    expect(result.session_change).toBe(change);
  });

  it("gone leaves an ended, unasked record behind", () => {
    const { record, session_change } = apply_live_patch({ ...blocked, committing: "done", rebasing: true, worktree: true }, gone_patch(99));
    expect(record).toEqual({ session: false, sub: "gone", since: 99, rebasing: false, worktree: true });
    expect(session_change).toBe(-1);
  });

  it.each([
    [0, -1, 0],
    [2, -1, 1],
    [2, 1, 3],
    [2, 0, 2],
  ] as const)("a count of %i moved by %i is %i", (count, change, expected) => {
    expect(moved_count(count, change)).toBe(expected);
  });
});

describe("records that say the same stay the same object", () => {
  it.each<[string, LiveTaskState, LivePatch, boolean]>([
    ["the same values again", blocked, { session: true, sub: "blocked", since: 1 }, true],
    ["an absent key removed again", { session: true }, { committing: undefined, merging: undefined }, true],
    ["an equal object in a key", { blockedWhy: { api: "dirty" } }, { blockedWhy: { api: "dirty" } }, true],
    ["a changed value", blocked, { since: 2 }, false],
    ["a changed entry of an object", { blockedWhy: { api: "dirty" } }, { blockedWhy: { api: "behind" } }, false],
    ["a new key", { session: true }, { merging: true }, false],
    ["false where the key was absent", {}, { rebasing: false }, false],
  ])("%s", (_, old, patch, kept) => {
    const { record } = apply_live_patch(old, patch);
    expect(record === old).toBe(kept);
    expect(same_live_record(old, record)).toBe(kept);
  });
});

describe("asked_live_state", () => {
  it.each<[Task["asked"], boolean, LivePatch]>([
    [undefined, true, { committing: undefined, rebasing: false }],
    ["rebase", true, { committing: undefined, rebasing: true }],
    ["commit-merge", true, { committing: "merge", rebasing: false }],
    ["commit-done", true, { committing: "done", rebasing: false }],
    ["commit-done", false, { committing: undefined, rebasing: false }],
    ["rebase", false, { committing: undefined, rebasing: false }],
  ])("asked %s with the session alive %s", (asked, alive, expected) => {
    expect(asked_live_state(card("1", asked ? { asked } : {}), alive)).toEqual(expected);
  });
});

describe("observed_live_state", () => {
  it("takes the hook state read from the log and the asked marks", () => {
    const hook = { state: "blocked" as const, since: 7000, blockedBy: "overloaded", blockedDetail: "x", sessionId: "s", transcript: "/t" };
    expect(observed_live_state(card("1", { asked: "rebase" }), true, hook)).toEqual({
      session: true,
      sub: "blocked",
      blockedBy: "overloaded",
      blockedDetail: "x",
      since: 7000,
      transcript: "/t",
      committing: undefined,
      rebasing: true,
    });
  });

  it("gives a card whose log was not read no sub-state", () => {
    expect(apply_live_patch({}, observed_live_state(card("1", { asked: "commit-merge" }), false, null)).record).toEqual({
      session: false,
      rebasing: false,
    });
  });
});
