import { describe, expect, it } from "vitest";
import { LiveStore } from "../../../../src/features/board/live/live-store";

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
  it("starts with nothing its earlier session's terminal showed", () => {
    const live = new LiveStore();
    live.set_live("p", "a", { session: true, sub: "idle", quiet: true, question: "sign-in", typed: true });
    live.began_session("p", "a", { worktree: true });
    expect(live.record("p", "a")).toEqual({ session: true, since: expect.any(Number), worktree: true });
  });
});
