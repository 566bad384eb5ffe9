import { describe, expect, it } from "vitest";
import { card_drawn, filtered_board, NO_FILTER, repo_counts, swap_filters, toggle_hidden } from "../../../../src/features/board/view/filter";
import { card } from "../card-fixture";

const two_repos = card("ab12cd34", { title: "Fix login", body: "The form", ticket: "PROJ-7", repos: ["api", "web"] });
const web_only = card("ef56ab78", { title: "Tidy", repos: ["web"], archivedAt: "2026-01-02T00:00:00.000Z" });

describe("what the filter draws", () => {
  it.each([
    ["nothing filtered", NO_FILTER, two_repos, true],
    ["one of its repos hidden", { hidden: ["api"], query: "" }, two_repos, true],
    ["every repo hidden", { hidden: ["api", "web"], query: "" }, two_repos, false],
    ["a query in the ticket", { hidden: [], query: "proj-7" }, two_repos, true],
    ["a query in the id", { hidden: [], query: "AB12" }, two_repos, true],
    ["a query with spaces around it in another case", { hidden: [], query: "  LOGIN " }, two_repos, true],
    ["a query nowhere on the card", { hidden: [], query: "billing" }, two_repos, false],
  ])("%s: drawn %s", (_, filter, subject, drawn) => {
    expect(card_drawn(subject, filter)).toBe(drawn);
  });

  it("filtering changes no card, and counts take every card whatever the filter", () => {
    const board = { version: 2, tasks: [two_repos, web_only] };
    const shown = filtered_board(board, { hidden: ["web"], query: "" });
    expect(shown.tasks).toEqual([two_repos]);
    expect(filtered_board(board, NO_FILTER)).toBe(board);
    expect(repo_counts(board, [{ name: "api", path: "/a", defaultBranch: "main" }, { name: "web", path: "/w", defaultBranch: "main" }])).toEqual({ api: 1, web: 2 });
  });

  it("a pill toggles its repo", () => {
    expect(toggle_hidden(["api"], "web")).toEqual(["api", "web"]);
    expect(toggle_hidden(["api", "web"], "api")).toEqual(["web"]);
  });
});

describe("swap_filters", () => {
  it("remembers the leaving project's filter and brings back the arriving one's", () => {
    const first = swap_filters(new Map(), undefined, "p1", NO_FILTER);
    expect(first.filter).toEqual(NO_FILTER);
    const p1_filter = { hidden: ["web"], query: "login" };
    const second = swap_filters(first.memory, "p1", "p2", p1_filter);
    expect(second.filter).toEqual(NO_FILTER);
    const back = swap_filters(second.memory, "p2", "p1", { hidden: [], query: "x" });
    expect(back.filter).toEqual(p1_filter);
    expect(back.memory.get("p2")).toEqual({ hidden: [], query: "x" });
  });
});
