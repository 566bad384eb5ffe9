import { describe, expect, it } from "vitest";
import { agent_death_text } from "../../../src/features/board/death-text";

const LOST = " Its conversation is gone. The next start takes the card's last good one, or begins a fresh conversation.";

describe("agent_death_text", () => {
  it.each([
    ["a clean exit", "0", "", "bye"],
    ["an interrupt", "", "int", "x"],
    ["a stop", "", "term", "x"],
    ["a closed terminal", "", "hup", "x"],
  ])("tells nothing of %s", (_, status, signal, captured) => {
    expect(agent_death_text(status, signal, captured)).toBeUndefined();
  });

  it.each([
    ["an exit code", "1", "", "Error: boom\n", "The agent exited 1.\nError: boom"],
    ["a kill, with the host's own line left out", "", "kill", "working\nPane is dead (signal 9)\n", "The agent died (kill).\nworking"],
    ["a crash that printed nothing", "", "segv", " \n\n", "The agent died (segv).\nIt printed nothing."],
    ["an end without status or signal", "", "", "", "The agent died (no status).\nIt printed nothing."],
    [
      "a lost conversation",
      "1",
      "",
      "No conversation found with session ID: abc\n",
      `The agent exited 1.${LOST}\nNo conversation found with session ID: abc`,
    ],
  ])("tells of %s", (_, status, signal, captured, expected) => {
    expect(agent_death_text(status, signal, captured)).toBe(expected);
  });
});
