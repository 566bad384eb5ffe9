import { describe, expect, it } from "vitest";
import { agent_sections } from "../../../../src/features/chrome/capacity/agent-sections";

const row = (project: string, title: string) => ({ project, title, column: "" });

describe("agent_sections", () => {
  it("makes one section per run of rows of the same project, in order", () => {
    const rows = [row("A", "1"), row("A", "2"), row("B", "3"), row("A", "4")];
    expect(agent_sections(rows).map((section) => [section.project, section.rows.map((one) => one.title)])).toEqual([
      ["A", ["1", "2"]],
      ["B", ["3"]],
      ["A", ["4"]],
    ]);
  });
});
