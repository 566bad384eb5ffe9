import { describe, expect, it } from "vitest";
import {
  age_mark,
  card_state_word,
  clock_holds_for,
  clock_text,
  has_state_line,
  start_queue_marks,
  same_mark,
  same_marks,
  state_detail,
  time_ago,
  time_ago_holds_for,
  waits_badge,
  who_text,
} from "../../../../src/features/board/view/tile-lines";
import { card } from "../card-fixture";

describe("Ready numbering", () => {
  const blocker = card("b0", { column: "development", title: "Login" });
  const done = card("d0", { column: "done", title: "Old" });
  const ready = [
    card("r1", { column: "ready", startsAfter: ["b0"] }),
    card("r2", { column: "ready" }),
    card("r3", { column: "ready", startsAfter: ["d0"] }),
    card("r4", { column: "ready", startsAfter: ["gone"] }),
  ];
  it("a waiting card gets its waits and no number; the others count from 1", () => {
    const marks = start_queue_marks(ready, [blocker, done, ...ready]);
    expect(marks.get("r1")).toEqual({ waits: [blocker] });
    expect([marks.get("r2"), marks.get("r3"), marks.get("r4")]).toEqual([{ number: 1 }, { number: 2 }, { number: 3 }]);
    expect(waits_badge([blocker, done])).toEqual({ text: "after Login", title: "Waiting for Login, Old" });
  });

  it("marks worked out again say the same until a number or a waited card changes", () => {
    const again = start_queue_marks(ready, [blocker, done, ...ready]);
    const before = start_queue_marks(ready, [blocker, done, ...ready]);
    expect(ready.every((card) => same_mark(before.get(card.id), again.get(card.id)))).toBe(true);
    const renamed = { ...blocker, title: "Sign in" };
    const after_rename = start_queue_marks(ready, [renamed, done, ...ready]);
    expect(same_mark(before.get("r1"), after_rename.get("r1"))).toBe(false);
    expect(same_mark({ number: 1 }, { number: 2 })).toBe(false);
    expect(same_mark({ number: 1 }, undefined)).toBe(false);
    expect(same_mark({ waits: [blocker] }, { waits: [blocker, done] })).toBe(false);
  });

  it.each([
    ["worked out again", ready, [blocker, done], true],
    ["a card dropped at the top renumbers the rest", [card("n0", { column: "ready" }), ...ready], [blocker, done], false],
    ["a card left Ready", ready.slice(0, 3), [blocker, done], false],
    ["the waited card was renamed", ready, [{ ...blocker, title: "Sign in" }, done], false],
  ])("a column's marks as a whole: %s", (_, now, others, same) => {
    const before = start_queue_marks(ready, [blocker, done, ...ready]);
    expect(same_marks(before, start_queue_marks(now, [...others, ...now]))).toBe(same);
  });
});

describe("clocks", () => {
  it.each([
    [0, "0s", "0s ago"],
    [59_999, "59s", "59s ago"],
    [64_000, "1m 04s", "1m ago"],
    [3_599_000, "59m 59s", "59m ago"],
    [3_600_000 + 5 * 60_000, "1h 05m", "1h ago"],
    [86_400_000 * 2 + 1, "48h 00m", "2d ago"],
    [-5_000, "0s", "0s ago"],
  ])("%i ms reads %s and %s", (ms, clock, ago) => {
    expect([clock_text(ms), time_ago(ms)]).toEqual([clock, ago]);
  });

  // A text said to hold must not change before its time, or the tile shows a stale time; and it
  // must change right then, or the tile wakes for nothing.
  it.each([0, 999, 59_999, 60_000, 64_321, 3_599_999, 3_600_000, 3_600_000 + 59_999, 86_399_999, 86_400_000 * 2 + 1, 86_400_000 * 3 - 1])(
    "the clock and the age after %i ms hold exactly until they change",
    (ms) => {
      const pairs: [(ms: number) => string, (ms: number) => number][] = [
        [clock_text, clock_holds_for],
        [time_ago, time_ago_holds_for],
      ];
      for (const [text, holds_for] of pairs) {
        const lasts = holds_for(ms);
        expect(lasts).toBeGreaterThan(0);
        expect(text(ms + lasts - 1)).toBe(text(ms));
        expect(text(ms + lasts)).not.toBe(text(ms));
      }
    },
  );
});

describe("who line and age", () => {
  const now = Date.parse("2026-01-10T00:00:00.000Z");
  const hours_ago = (h: number) => new Date(now - h * 3_600_000).toISOString();
  it.each([
    ["You by default, from lastActedAt", card("a", { lastActedAt: hours_ago(2) }), false, "You · 2h ago", undefined],
    ["from createdAt without a change", card("a", { createdAt: hours_ago(1), lastActor: "agent" }), false, "Agent · 1h ago", undefined],
    ["Review counts from reviewSince and ages after a day", card("a", { column: "review", lastActor: "assistant", lastActedAt: hours_ago(1), reviewSince: hours_ago(25) }), false, "Assistant · 1d ago", "aged"],
    ["Review within a day is not aged", card("a", { column: "review", reviewSince: hours_ago(23) }), false, "You · 23h ago", undefined],
    ["a custom column is aging after a day", card("a", { column: "qa", columnSince: hours_ago(30), lastActedAt: hours_ago(1) }), true, "You · 1d ago", "aging"],
    ["and aged after three", card("a", { column: "qa", columnSince: hours_ago(73) }), true, "You · 3d ago", "aged"],
    ["other columns never age", card("a", { column: "backlog", lastActedAt: hours_ago(100) }), false, "You · 4d ago", undefined],
  ])("%s", (_, subject, custom, who, mark) => {
    expect(who_text(subject, custom, now)).toBe(who);
    expect(age_mark(subject, custom, now)).toBe(mark);
  });
});

describe("state line", () => {
  const started = card("s", { column: "development", started: true });
  it.each([
    ["rebasing wins", started, { session: true, sub: "working" as const, rebasing: true }, false, "rebasing"],
    ["committing", started, { session: true, committing: "done" as const }, false, "committing"],
    ["merging", started, { merging: true }, false, "merging"],
    ["a live sub-state", started, { session: true, sub: "waiting" as const }, false, "waiting"],
    ["a session without hook lines waits on trust", started, { session: true }, true, "untrusted"],
    ["a session without hook lines is starting", started, { session: true }, false, "starting"],
    ["a starting agent quiet at the sign-in menu", started, { session: true, quiet: true, question: "sign-in" }, false, "sign-in"],
    ["a working agent whose turn the auto-mode offer holds", started, { session: true, sub: "working" as const, quiet: true, question: "auto-mode" }, false, "auto-mode"],
    ["a starting agent quiet at the trust question", started, { session: true, quiet: true, question: "trust" }, false, "untrusted"],
    ["a starting agent quiet at a question no one named", started, { session: true, quiet: true }, false, "asking"],
    ["an idle agent quiet at its prompt", started, { session: true, sub: "idle" as const, quiet: true }, false, "idle"],
    ["no session after a death", { ...started, agentDied: "The agent died (kill).\nbye" }, { session: false, sub: "gone" as const }, false, "died"],
    ["no session", started, { session: false }, false, "stopped"],
  ])("%s", (_, subject, live, untrusted, word) => {
    expect(card_state_word(subject, live, untrusted)).toBe(word);
  });

  it.each([
    ["no live record", started, undefined, false],
    ["started in Development", started, {}, true],
    ["started in Backlog without a session", { ...started, column: "backlog" }, { session: false }, false],
    ["started in Approved with a session", { ...started, column: "approved" }, { session: true }, true],
    ["merging in Approved", card("m", { column: "approved" }), { merging: true }, true],
    ["merging elsewhere", card("m", { column: "review" }), { merging: true }, false],
    ["asked to commit, never started", card("c"), { committing: "merge" as const }, true],
    ["not started, in Development", card("n", { column: "development" }), { session: true }, false],
  ])("%s: shown %s", (_, subject, live, shown) => {
    expect(has_state_line(subject, live)).toBe(shown);
  });

  it.each([
    ["blocked shows the error with spaces", started, { blockedBy: "rate_limit", blockedDetail: "slow down" }, "blocked", { text: "rate limit", title: "slow down" }],
    ["died shows the first line", { ...started, agentDied: "The agent died (kill).\nlast words" }, {}, "died", { text: "The agent died (kill).", title: "The agent died (kill).\nlast words" }],
    ["merging names the targets", card("m", { repos: ["api", "web"], baseByRepo: { api: "main", web: "main" }, targetByRepo: { web: "rel" } }), {}, "merging", { text: "into main, rel" }],
    ["idle says nothing more", started, {}, "idle", undefined],
  ])("%s", (_, subject, live, word, detail) => {
    expect(state_detail(subject, live, word)).toEqual(detail);
  });
});
