import { describe, expect, it } from "vitest";
import { cable_links, cable_path, cable_union, lay_cables, type CableLayout, type Rect } from "../../../../src/features/board/view/cables";
import { card } from "../card-fixture";

// a ← b ← c: b waits for a, c waits for b; d waits for a landed card e; f stands apart.
const cards = [
  card("a", { column: "development" }),
  card("b", { column: "ready", startsAfter: ["a"] }),
  card("c", { column: "backlog", startsAfter: ["b"] }),
  card("e", { column: "done" }),
  card("d", { column: "ready", startsAfter: ["e"] }),
  card("f", { column: "ready" }),
];

describe("which cables exist", () => {
  it.each([
    ["nothing selected", undefined, []],
    ["a card with no waits and no dependents", "f", []],
    ["the middle of a chain links both ways", "b", ["a>b:pending", "b>c:pending"]],
    ["a card that waits for a finished card", "d", ["e>d:landed"]],
  ])("%s", (_, selected, expected) => {
    const links = cable_links(cable_union(selected, cards), cards);
    expect(links.map((link) => `${link.blocker.id}>${link.waiter.id}:${link.pending ? "pending" : "landed"}`)).toEqual(expected);
  });

  it("the union holds the chain through the selected card", () => {
    expect([...cable_union("a", cards)].sort()).toEqual(["a", "b", "c"]);
  });
});

describe("where a cable runs", () => {
  const rect = (left: number, top: number, right: number, bottom: number): Rect => ({ left, top, right, bottom });
  // Backlog at 0-132, Ready at 132-264, Development at 264-396; lists from 30 to 600; the strip 640 high.
  const column = (left: number) => ({ column: rect(left, 0, left + 132, 620), list: rect(left, 30, left + 132, 600) });
  const layout = (drawn: Record<string, Rect>): CableLayout => ({
    cards: new Map(Object.entries(drawn)),
    columns: new Map([
      ["backlog", column(0)],
      ["ready", column(132)],
      ["development", column(264)],
    ]),
    height: 640,
  });
  const a_to_b = { blocker: cards[0], waiter: cards[1], pending: true };

  it("runs from inside the blocker's bottom-right to inside the waiter's top-left, sagging by its length", () => {
    // Blocker end (386, 91), waiter end (146, 49): distance 243.6, sag 12 + 0.22 × 243.6 = 65.6.
    const path = cable_path(a_to_b, layout({ a: rect(270, 40, 395, 100), b: rect(137, 40, 262, 100) }));
    expect(path).toBe("M386 91 C306 156.6 226 114.6 146 49");
  });

  it("a blocker that is not drawn is stood in for by its column's side facing the waiter, at the waiter's height", () => {
    const path = cable_path(a_to_b, layout({ b: rect(137, 200, 262, 260) }));
    expect(path?.startsWith("M273 209 C")).toBe(true);
    expect(path?.endsWith(" 146 209")).toBe(true);
  });

  it("heights stay 3 px inside the column's list, and the sag keeps to the room below", () => {
    // The waiter's top sits above the list; its end is clamped to 33. Room below 640 - 597 - 3 = 40 caps the sag.
    const path = cable_path(a_to_b, layout({ a: rect(270, 550, 395, 606), b: rect(137, 0, 262, 20) }));
    expect(path).toBe("M386 597 C306 637 226 73 146 33");
  });

  it("a cable with neither card drawn, or with an end in a column that is not drawn, is skipped", () => {
    expect(cable_path(a_to_b, layout({}))).toBeUndefined();
    const to_done = { blocker: cards[3], waiter: cards[4], pending: false };
    expect(cable_path(to_done, layout({ d: rect(137, 40, 262, 100) }))).toBeUndefined();
    expect(lay_cables([a_to_b, to_done], layout({ a: rect(270, 40, 395, 100) })).map((cable) => cable.key)).toEqual(["a>b"]);
  });
});
