import { describe, expect, it } from "vitest";
import { run_chips } from "../../../../src/features/board/view/run-chips";
import type { Action } from "../../../../src/store/projects";
import { card } from "../card-fixture";

const actions: Action[] = [
  { name: "Ship", kind: "merge", merge: "release" },
  { name: "Test", kind: "command", command: "make test" },
  { name: "Explain", kind: "prompt", prompt: "Say what changed.\nIn short." },
  { name: "Never", kind: "command", command: "true" },
];
const now = 10_000_000;

describe("run chips", () => {
  const subject = card("a", {
    ranByAction: {
      Ship: { api: { startedAt: 1, at: now - 5_000, sha: "abc" } },
      Test: { api: { startedAt: 1, at: now - 120_000, error: "exit 2" }, web: { startedAt: 1, at: now - 60_000, window: "w1" } },
      Explain: { api: { startedAt: now - 3_600_000 } },
    },
  });

  it("one chip per action that ran, in action order, with the state that wins", () => {
    const chips = run_chips(subject, actions, undefined);
    expect(chips.map((chip) => [chip.name, chip.state, chip.why])).toEqual([
      ["Ship", "landed", undefined],
      ["Test", "failed", "api: exit 2"],
      ["Explain", "abandoned", undefined],
    ]);
    expect(chips.map((chip) => chip.title(now))).toEqual([
      "Ship · release · 5s ago",
      "Test · make test in w1 · 1m ago",
      "Explain · Say what changed. · 1h ago · abandoned, the app stopped mid-run",
    ]);
  });

  it("a running action's chip says so, even before its first record", () => {
    const chips = run_chips(card("b"), actions, "Never");
    expect(chips.map((chip) => [chip.name, chip.state, chip.title(now)])).toEqual([["Never", "running", "Never · running · true"]]);
  });
});
