import { afterEach, describe, expect, it, vi } from "vitest";
import { LiveStore } from "../../../../src/features/board/live/live-store";
import { SILENT_AFTER_MS } from "../../../../src/features/board/limits";

describe("the live store keeps what did not change", () => {
  it("a re-read with the same records keeps the snapshot; a changed record is the only new one", () => {
    const live = new LiveStore();
    live.replace_live("p", { a: { session: true, sub: "idle" }, b: { worktree: true } });
    const first = live.snapshot();
    live.replace_live("p", { a: { session: true, sub: "idle" }, b: { worktree: true } });
    live.set_live("p", "a", { sub: "idle" });
    expect(live.snapshot()).toBe(first);
    live.replace_live("p", { a: { session: true, sub: "working" }, b: { worktree: true } });
    expect(live.record("p", "a")).toEqual({ session: true, sub: "working" });
    expect(live.record("p", "b")).toBe(first.records.p.b);
    live.replace_live("p", { a: { session: true, sub: "working" } });
    expect(Object.keys(live.project("p"))).toEqual(["a"]);
  });

  it("a listing like the last one keeps the snapshot; a different one recounts", () => {
    const live = new LiveStore();
    live.set_counts(new Set(["varnok-a"]), [{ card: "b", action: "Lint" }], 2);
    live.set_other_rows([{ project: "Other", title: "Fix", column: "Review" }]);
    const first = live.snapshot();
    live.set_counts(new Set(["varnok-a"]), [{ card: "b", action: "Lint" }], 2);
    live.set_other_rows([{ project: "Other", title: "Fix", column: "Review" }]);
    expect(live.snapshot()).toBe(first);
    live.set_counts(new Set(["varnok-a", "varnok-c"]), [{ card: "b", action: "Lint" }], null);
    expect(live.snapshot().sessions).toEqual(new Set(["varnok-a", "varnok-c"]));
    live.set_counts(new Set(["varnok-a", "varnok-c"]), [{ card: "b", action: "Lint" }], 5);
    expect(live.snapshot().running).toBe(6);
    live.set_counts(new Set(["varnok-a", "varnok-c"]), [{ card: "b", action: "Test" }], 5);
    expect(live.snapshot().turns).toEqual([{ card: "b", action: "Test" }]);
  });
});

describe("a session that began", () => {
  afterEach(() => vi.useRealTimers());

  it.each<[string, (live: LiveStore) => void, boolean]>([
    ["counts as silent once its agent has said nothing for as long as a start takes", () => undefined, true],
    ["does not once a hook said what the agent does", (live) => live.set_live("p", "a", { sub: "working", since: Date.now() }), false],
    ["does not when it ended meanwhile", (live) => live.set_live("p", "a", { session: false }), false],
    ["does not for an earlier start when it began again", (live) => live.began_session("p", "a"), false],
  ])("%s", (_, meanwhile, silent) => {
    vi.useFakeTimers();
    const live = new LiveStore();
    live.began_session("p", "a", { worktree: true });
    expect(live.record("p", "a")).toEqual({ session: true, since: Date.now(), worktree: true });
    vi.advanceTimersByTime(SILENT_AFTER_MS / 2);
    meanwhile(live);
    vi.advanceTimersByTime(SILENT_AFTER_MS / 2);
    expect(live.record("p", "a").silent ?? false).toBe(silent);
  });
});
