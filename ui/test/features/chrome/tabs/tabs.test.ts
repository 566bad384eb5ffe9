import { describe, expect, it } from "vitest";
import { drawn_tabs, needs_count, tab_label, tab_neighbour, tab_tooltip } from "../../../../src/features/chrome/tabs/tabs";
import type { AgentRow } from "../../../../src/features/board";

const project = (id: string) => ({ id, name: id.toUpperCase(), repos: [] });

describe("tabs", () => {
  it("draw the open tabs that name known projects, in tab order", () => {
    const projects = ["a", "b", "c"].map(project);
    expect(drawn_tabs(["c", "gone", "a"], projects).map((known) => known.id)).toEqual(["c", "a"]);
  });

  it.each([
    [0, "Shop — Ctrl+1"],
    [8, "Shop — Ctrl+9"],
    [9, "Shop"],
  ])("label the tab at %i as %j", (index, label) => {
    expect(tab_label("Shop", index)).toBe(label);
  });

  it.each([
    [0, "Shop — Ctrl+1"],
    [1, "Shop — Ctrl+1 · 1 card waiting on you"],
    [2, "Shop — Ctrl+1 · 2 cards waiting on you"],
  ])("with %i cards needing the person, the tooltip reads %j", (count, tooltip) => {
    expect(tab_tooltip("Shop — Ctrl+1", count)).toBe(tooltip);
  });

  it("count only the rows of the tab's project that need the person", () => {
    const rows: AgentRow[] = [
      { project: "A", title: "1", id: "c1", projectId: "a", column: "Review", needs: "review" },
      { project: "A", title: "2", id: "c2", projectId: "a", column: "Development" },
      { project: "B", title: "3", id: "c3", projectId: "b", column: "Development", needs: "waiting" },
      { project: "Another Varnok on this machine", title: "varnok-00000000", column: "" },
    ];
    expect([needs_count(rows, "a"), needs_count(rows, "b"), needs_count(rows, "c")]).toEqual([1, 1, 0]);
  });

  it.each([
    [["a", "b", "c"], "a", "b"],
    [["a", "b", "c"], "b", "c"],
    [["a", "b", "c"], "c", "b"],
    [["a"], "a", undefined],
    [["a", "b"], "x", undefined],
  ])("in %j the neighbour of %j is %j", (ids, id, neighbour) => {
    expect(tab_neighbour(ids, id)).toBe(neighbour);
  });
});
