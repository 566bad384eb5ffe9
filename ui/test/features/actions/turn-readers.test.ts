import * as fs from "node:fs";
import * as path from "node:path";
import { describe, expect, it } from "vitest";
import { claude_turn_reader, codex_turn_reader, type TurnReader } from "../../../src/features/actions/turn-readers";

function replay(reader: TurnReader, file: string): string[] {
  const lines = fs.readFileSync(path.join(import.meta.dirname, "streams", file), "utf8").split("\n");
  return lines.filter((line) => line !== "").flatMap((line) => reader.line(line));
}

describe("turn readers", () => {
  it("read a recorded Claude Code turn: its model, prose on one line, tool calls and results, the last result", () => {
    const reader = claude_turn_reader();
    expect(replay(reader, "claude-turn.jsonl")).toEqual([
      "started · claude-sonnet-4-5",
      "Let me look at the diff first.",
      "● get_diff 3fa2b1c9",
      '⎿ {"repos":[]}',
      "● Bash npm test",
    ]);
    expect(reader.said()).toEqual({ result: "  Release notes written.  ", is_error: false, subtype: "success" });
  });

  it("read a recorded Codex turn: commands, tool calls, errors, the last agent message as the failed turn's result", () => {
    const reader = codex_turn_reader("gpt-5-codex");
    expect(replay(reader, "codex-turn.jsonl")).toEqual([
      "started · gpt-5-codex",
      "● exec npm test",
      "⎿ 4 passing",
      "● add_review_comment 3fa2b1c9",
      "⎿ filed",
      "a tool timed out",
      "All good.",
    ]);
    expect(reader.said()).toEqual({ result: "All good.", is_error: true, subtype: "usage limit reached" });
  });

  it("a Codex turn that completes without a model named says codex; one without a message answers empty", () => {
    const reader = codex_turn_reader(undefined);
    expect(reader.line('{"type":"thread.started","thread_id":"x"}')).toEqual(["started · codex"]);
    expect(reader.line('{"type":"turn.completed","usage":{}}')).toEqual([]);
    expect(reader.said()).toEqual({ result: "", is_error: false });
  });

  it("a Claude Code init without a model says claude; the last result wins", () => {
    const reader = claude_turn_reader();
    expect(reader.line('{"type":"system","subtype":"init"}')).toEqual(["started · claude"]);
    reader.line('{"type":"result","is_error":true,"result":"first"}');
    reader.line('{"type":"result","subtype":"error_max_turns","is_error":true,"result":"second"}');
    expect(reader.said()).toEqual({ result: "second", is_error: true, subtype: "error_max_turns" });
  });
});
