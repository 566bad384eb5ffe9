import { describe, expect, it } from "vitest";
import { turn_answer } from "../../../src/features/actions/prompt-turn";

const ok = { code: 0, error: null };

describe("how a turn's end is recorded", () => {
  it.each([
    ["the wait for the exit failed", { code: null, error: "wait: no child" }, undefined, { error: "Notes could not be run:\nwait: no child" }],
    ["no exit code", { code: null, error: null }, undefined, { error: "Notes was stopped." }],
    [
      "no result record: the reply holds the last output lines, the error the last error lines",
      { code: 0, error: null },
      undefined,
      { reply: "out 1\nout 2", error: "Notes exited 0 without an answer Varnok could read:\nerr 1" },
    ],
    [
      "an error result with a subtype",
      { code: 1, error: null },
      { result: " partial ", is_error: true, subtype: "error_max_turns" },
      { reply: "partial", error: "Notes ended in error_max_turns:\nerr 1" },
    ],
    [
      "an error result without one",
      ok,
      { result: "", is_error: true },
      { error: "Notes ended in an error it did not name:\nerr 1" },
    ],
    ["a non-zero exit with a good result", { code: 2, error: null }, { result: "done", is_error: false }, { reply: "done", error: "Notes ended in exit 2:\nerr 1" }],
    ["a good end", ok, { result: "  Release notes written.  ", is_error: false }, { reply: "Release notes written." }],
  ])("%s", (_what, exit, said, answer) => {
    expect(turn_answer("Notes", exit, said, "out 1\nout 2", "err 1")).toEqual(answer);
  });

  it("without error lines the end ends in a full stop; without any lines it says so; a kept worktree comes first", () => {
    expect(turn_answer("Notes", { code: 3, error: null }, { result: "", is_error: false }, "", "")).toEqual({ error: "Notes ended in exit 3." });
    expect(turn_answer("Notes", ok, undefined, "", "")).toEqual({ error: "Notes exited 0 without an answer Varnok could read:\nnothing on stdout or stderr" });
    expect(Object.keys(turn_answer("Notes", ok, { result: "r", is_error: false }, "", "", "kept it"))).toEqual(["kept", "reply"]);
  });
});
