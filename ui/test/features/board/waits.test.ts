import { describe, expect, it } from "vitest";
import {
  base_from_waits,
  dependents_of,
  has_run,
  is_finished_for,
  merge_target,
  prerequisites_of,
  unfinished_waits,
} from "../../../src/features/board/waits";
import type { Task } from "../../../src/store/board-types";
import { card, ids } from "./card-fixture";

describe("has_run and merge_target", () => {
  it.each<[Partial<Task>, boolean]>([
    [{}, false],
    [{ started: true }, true],
    [{ ranAt: "2026-01-02T00:00:00Z" }, true],
    [{ started: false, ranAt: "" }, false],
  ])("%j has run: %s", (fields, expected) => {
    expect(has_run(card("1", fields))).toBe(expected);
  });

  it.each<[Partial<Task>, string, string | undefined]>([
    [{ targetByRepo: { api: "release" } }, "api", "release"],
    [{ targetByRepo: { web: "release" } }, "api", "main"],
    [{}, "web", undefined],
    // A repository named like an object's built-in key is still just a missing entry.
    [{}, "constructor", undefined],
  ])("%j merges %s into %s", (fields, repo, expected) => {
    expect(merge_target(card("1", fields), repo)).toBe(expected);
  });
});

describe("is_finished_for", () => {
  const waiter = card("w", { repos: ["api", "web"], baseByRepo: { api: "main", web: "develop" } });
  it.each<[string, Partial<Task>, boolean]>([
    ["in Done, whatever its repositories", { column: "done", repos: ["docs"] }, true],
    ["sharing no repository, even merged", { column: "approved", repos: ["docs"], mergeStateByRepo: { docs: "merged" } }, false],
    ["merged on the waiter's base in the one shared repository", { column: "approved", mergeStateByRepo: { api: "merged" } }, true],
    ["merged into a target other than the waiter's base", { column: "approved", targetByRepo: { api: "release" }, mergeStateByRepo: { api: "merged" } }, false],
    ["blocked in a shared repository", { column: "approved", mergeStateByRepo: { api: "blocked" } }, false],
    ["not merged yet, in Review", { column: "review" }, false],
    [
      "merged in one shared repository of two",
      { column: "approved", repos: ["api", "web"], baseByRepo: { api: "main", web: "develop" }, mergeStateByRepo: { api: "merged" } },
      false,
    ],
    [
      "merged on the waiter's base in both shared repositories",
      {
        column: "approved",
        repos: ["api", "web"],
        baseByRepo: { api: "main", web: "feature" },
        targetByRepo: { web: "develop" },
        mergeStateByRepo: { api: "merged", web: "merged" },
      },
      true,
    ],
  ])("a blocker %s: %s", (_, fields, expected) => {
    expect(is_finished_for(card("b", fields), waiter)).toBe(expected);
  });
});

describe("waits", () => {
  // d waits on c and a missing card; c waits on b and a; b waits on a; e waits on d; f stands alone.
  const cards = [
    card("a", { column: "done" }),
    card("b", { startsAfter: ["a"] }),
    card("c", { startsAfter: ["b", "a"] }),
    card("d", { startsAfter: ["gone", "c"] }),
    card("e", { startsAfter: ["d"] }),
    card("f"),
  ];

  it.each([
    ["d", ["c"]],
    ["c", ["b"]],
    ["b", []],
    ["f", []],
  ])("%s waits on %j", (id, expected) => {
    expect(ids(unfinished_waits(cards.find((one) => one.id === id)!, cards))).toEqual(expected);
  });

  it.each([
    ["a", ["a", "b", "c", "d", "e"]],
    ["c", ["c", "d", "e"]],
    ["e", ["e"]],
    ["gone", ["d", "e", "gone"]],
  ])("dependents of %s are %j", (id, expected) => {
    expect([...dependents_of(id, cards)].sort()).toEqual(expected);
  });

  it.each([
    ["e", ["a", "b", "c", "d", "e"]],
    ["b", ["a", "b"]],
    ["f", ["f"]],
  ])("prerequisites of %s are %j", (id, expected) => {
    expect([...prerequisites_of(id, cards)].sort()).toEqual(expected);
  });

  it("ends on a cycle that a hand-edited board holds", () => {
    const loop = [card("x", { startsAfter: ["y"] }), card("y", { startsAfter: ["x"] })];
    expect([...dependents_of("x", loop)].sort()).toEqual(["x", "y"]);
    expect([...prerequisites_of("x", loop)].sort()).toEqual(["x", "y"]);
  });
});

describe("base_from_waits", () => {
  const waited = [
    card("1", { repos: ["api", "web"], baseByRepo: { api: "main", web: "main" }, targetByRepo: { api: "release" } }),
    card("2", { repos: ["web"], baseByRepo: { web: "develop" } }),
    card("3", { repos: ["docs"], baseByRepo: {} }),
  ];
  it.each([
    ["api", "release"],
    ["web", "develop"],
    ["docs", undefined],
    ["cli", undefined],
  ])("%s takes %s", (repo, expected) => {
    expect(base_from_waits(waited, repo)).toBe(expected);
  });
});
