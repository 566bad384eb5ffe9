import { describe, expect, it } from "vitest";
import {
  combine_landed,
  merge_order,
  merge_progress,
  moved_merge_order,
  next_card_to_merge,
} from "../../../../src/features/board/merge/merge-values";
import type { LiveTaskState } from "../../../../src/features/board/live/live-record";
import type { Task } from "../../../../src/store/board-types";
import { card } from "../card-fixture";

const three: Partial<Task> = { repos: ["api", "web", "docs"], baseByRepo: { api: "main", web: "main", docs: "main" } };

describe("merge_order", () => {
  it.each<[string, Partial<Task>, string[]]>([
    ["without an order, the card's repos", three, ["api", "web", "docs"]],
    ["the ordered repos first, then the rest in card order", { ...three, mergeOrder: ["docs"] }, ["docs", "api", "web"]],
    ["repos the card no longer has are dropped", { ...three, mergeOrder: ["gone", "web", "api"] }, ["web", "api", "docs"]],
  ])("%s", (_name, fields, expected) => {
    expect(merge_order(card("1", fields))).toEqual(expected);
  });

  it.each<[string, string, string[]]>([
    ["docs", "api", ["docs", "api", "web"]],
    ["api", "docs", ["web", "api", "docs"]],
    ["web", "web", ["api", "web", "docs"]],
    ["gone", "api", ["api", "web", "docs"]],
  ])("dragging %s onto %s gives %j", (dragged, onto, expected) => {
    expect(moved_merge_order(card("1", three), dragged, onto)).toEqual(expected);
  });
});

describe("merge_progress", () => {
  it.each<[string, Partial<Task>, { merged: string[]; blocked: string[]; remaining: string[]; complete: boolean; partial: boolean }]>([
    ["nothing merged", three, { merged: [], blocked: [], remaining: ["api", "web", "docs"], complete: false, partial: false }],
    [
      "one merged, one blocked",
      { ...three, mergeStateByRepo: { web: "merged", api: "blocked" } },
      { merged: ["web"], blocked: ["api"], remaining: ["api", "docs"], complete: false, partial: true },
    ],
    [
      "all merged",
      { ...three, mergeStateByRepo: { api: "merged", web: "merged", docs: "merged" } },
      { merged: ["api", "web", "docs"], blocked: [], remaining: [], complete: true, partial: false },
    ],
    ["a card without repos never completes", { repos: [], baseByRepo: {} }, { merged: [], blocked: [], remaining: [], complete: false, partial: false }],
    [
      "a state of a repo the card no longer has counts not",
      { mergeStateByRepo: { web: "merged" } },
      { merged: [], blocked: [], remaining: ["api"], complete: false, partial: false },
    ],
  ])("%s", (_name, fields, expected) => {
    expect(merge_progress(card("1", fields))).toEqual(expected);
  });
});

describe("combine_landed", () => {
  it("keeps the target's commit from before the first landing and takes the latest after", () => {
    expect(combine_landed({ before: "a1", after: "b1" }, { before: "b1", after: "c1" })).toEqual({ before: "a1", after: "c1" });
    expect(combine_landed(undefined, { before: "b1", after: "c1" })).toEqual({ before: "b1", after: "c1" });
  });
});

describe("next_card_to_merge", () => {
  const cards = [
    card("1", { column: "review" }),
    card("2", { column: "approved" }),
    card("3", { column: "approved" }),
    card("4", { column: "approved" }),
  ];
  it.each<[string, Record<string, LiveTaskState>, string[], string | undefined]>([
    ["the first Approved card in board order", {}, [], "2"],
    ["one passed over gives way to the next", {}, ["2"], "3"],
    ["a card whose agent rebases or commits is skipped", { "2": { rebasing: true }, "3": { committing: "merge" } }, [], "4"],
    ["none left", {}, ["2", "3", "4"], undefined],
  ])("%s", (_name, live, passed, expected) => {
    expect(next_card_to_merge(cards, live, new Set(passed))?.id).toBe(expected);
  });
});
