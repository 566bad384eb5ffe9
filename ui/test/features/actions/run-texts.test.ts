import { describe, expect, it } from "vitest";
import { died_at_once_text, died_later_text, ended_well, run_duration, values_prefix } from "../../../src/features/actions/run-texts";

describe("run texts", () => {
  it.each([
    [59_400, "59s"],
    [59_600, "1m"],
    [95_000, "1m"],
    [3_599_000, "59m"],
    [7_300_000, "2h"],
  ])("%d ms runs %s", (ms, text) => {
    expect(run_duration(ms)).toBe(text);
  });

  it("a line that ended at once: its status and last lines, the port note when the output blames the port", () => {
    expect(died_at_once_text("make test", "3", "", 14200)).toBe("Running make test exited 3 straight away:\nIt printed nothing.");
    expect(died_at_once_text("npm start", "1", "Error: listen EADDRINUSE :::14200\n", 14200)).toBe(
      "Running npm start exited 1 straight away:\nError: listen EADDRINUSE :::14200\nPort 14200 is this run's alone. Nothing else on the board is given it, so what holds it is a leftover of an earlier run.",
    );
    expect(died_at_once_text("serve", "", "port 80 is already in use", undefined)).toBe("Running serve died straight away:\nport 80 is already in use");
  });

  it("a window that ended later: how, after how long, and its last 20 lines without the host's dead-pane line", () => {
    const output = Array.from({ length: 25 }, (_, i) => `line ${i + 1}  `).join("\n") + "\n\nPane is dead (status 1, Mon)\n";
    const text = died_later_text("Serve", "1", "", 95_000, output);
    expect(text.split("\n")[0]).toBe("Serve exited 1 after 1m:");
    expect(text.split("\n").slice(1)).toEqual(Array.from({ length: 20 }, (_, i) => `line ${i + 6}`));
    expect(died_later_text("Serve", "", "kill", 0, "")).toBe("Serve died (kill):\nIt printed nothing.");
    expect(died_later_text("Serve", "", "", 0, "x")).toBe("Serve died (no status):\nx");
  });

  it.each([
    ["0", "", true],
    ["", "int", true],
    ["", "term", true],
    ["", "hup", true],
    ["1", "", false],
    ["", "kill", false],
  ])("status %j signal %j ended well: %s", (status, signal, well) => {
    expect(ended_well(status, signal)).toBe(well);
  });

  it("params lead the run's line", () => {
    expect(values_prefix({ Version: "0.11.0", Env: "prod" })).toBe("Version=0.11.0 Env=prod ");
    expect(values_prefix({})).toBe("");
  });
});
