import { describe, expect, it } from "vitest";
import { steady_columns } from "../../../../src/features/board/view/steady-columns";
import type { Task } from "../../../../src/store/board-types";
import { card } from "../card-fixture";

const a = card("ca000001");
const b = card("ca000002");
const b_changed = { ...b, title: "renamed" };

describe("steady_columns", () => {
  it.each<[string, Task[], Task[], boolean]>([
    ["the same cards in the same order", [a, b], [a, b], true],
    ["an empty column staying empty", [], [], true],
    ["a card changed in place", [a, b], [a, b_changed], false],
    ["the same cards in another order", [a, b], [b, a], false],
    ["a card added", [a], [a, b], false],
  ])("keeps the column's earlier list only for %s", (_name, before, now, kept) => {
    const earlier = new Map([["ready", before]]);
    const next = steady_columns(earlier, new Map([["ready", now]]));
    expect(next.get("ready") === before).toBe(kept);
    expect(next.get("ready")).toEqual(now);
  });
});
