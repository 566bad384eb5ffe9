import { describe, expect, it } from "vitest";
import { push_summary } from "../../../../src/features/board/landing/push-summary";

describe("push_summary", () => {
  it.each<[string, number, string[], Record<string, string>, string[], string]>([
    ["one repo pushed", 1, ["api"], {}, [], "Pushed."],
    ["one repo merged in and pushed", 1, ["api"], {}, ["api"], "Merged the remote in and pushed."],
    ["one repo still refused", 1, ["api"], { api: "protected" }, [], "Still refused. git's message is on the card."],
    [
      "several repos, each sentence naming its repos",
      3,
      ["api", "web", "docs"],
      { web: "x", docs: "y" },
      [],
      "Pushed api. Still refused web, docs. git's message is on the card.",
    ],
    ["several repos, all three kinds", 3, ["api", "web", "docs"], { docs: "y" }, ["web"], "Pushed api. Merged the remote in and pushed web. Still refused docs. git's message is on the card."],
  ])("%s", (_name, repos, tried, left, merged, expected) => {
    expect(push_summary(repos, tried, left, merged)).toBe(expected);
  });
});
