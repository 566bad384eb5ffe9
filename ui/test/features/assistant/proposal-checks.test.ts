import * as fs from "node:fs";
import * as path from "node:path";
import { describe, expect, it } from "vitest";
import { proposal_refusal } from "../../../src/features/assistant/proposal-checks";
import type { JsonObject } from "../../../src/store/json";
import type { Project } from "../../../src/store/projects";

interface SharedCase {
  tool: string;
  args: JsonObject;
  refused?: string;
}

// The table the MCP server's tests read too (tests/mcp): its tools must file or refuse each case as the app does.
const SHARED = path.resolve(__dirname, "../../../../tests/mcp/proposal_argument_cases.json");
const shared = JSON.parse(fs.readFileSync(SHARED, "utf8").replaceAll("{home}", "/home/someone")) as { project: Omit<Project, "id">; cases: SharedCase[] };
const project = { id: "p0000001", ...shared.project } as Project;
const refusal = (tool: string, args: unknown) => proposal_refusal({ id: "a0000001", tool, args: args as JsonObject }, project);

describe("a proposal's arguments", () => {
  it.each(shared.cases.map((one) => [one.tool, JSON.stringify(one.args).slice(0, 120), one] as const))("%s %s: as its tool judges them", (_tool, _args, one) => {
    expect(refusal(one.tool, one.args)).toBe(one.refused);
  });

  // Shapes no tool files, so the server has nothing to say about them.
  const FILED_SHAPES: [string, unknown, string][] = [
    ["update_project", { fields: "name" }, 'invalid type: string "name", expected a map'],
    ["update_project", {}, "missing field `fields`"],
    ["update_task", { id: "c1000001", fields: { id: "c1000003", title: "x" } }, "unknown field `id` in `fields`"],
    ["update_repo", { repo: "api", fields: { position: 1 } }, "unknown field `position` in `fields`"],
    ["set_action", { action: { kind: "command", name: "Ship", command: "x" }, label: "Ship" }, "unknown field `label`, expected `action` or `position`"],
    ["set_action", { action: [] }, "invalid type: sequence, expected a map"],
    ["launch", {}, "The assistant proposed launch, which Varnok cannot apply."],
    ["constructor", {}, "The assistant proposed constructor, which Varnok cannot apply."],
  ];
  it.each(FILED_SHAPES)("%s %j: refused as a shape no tool files", (tool, args, text) => {
    expect(refusal(tool, args)).toBe(text);
  });
});
