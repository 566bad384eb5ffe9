import { describe, expect, it } from "vitest";
import { last_output_lines } from "../../../src/features/board/last-lines";

describe("last_output_lines", () => {
  it.each([
    ["trailing blanks and empty lines go", "a  \n\n  b\t\r\n\n", "a\n  b"],
    ["only the host's dead-pane lines go", "Pane is dead (status 1)\nPane is dead\n(x)", "Pane is dead\n(x)"],
    [
      "the last 20 non-empty lines stay",
      Array.from({ length: 30 }, (_, i) => `l${i}\n`).join("\n"),
      Array.from({ length: 20 }, (_, i) => `l${i + 10}`).join("\n"),
    ],
    ["nothing left is empty", "\n \nPane is dead (signal 9)\n", ""],
  ])("%s", (_, text, expected) => {
    expect(last_output_lines(text)).toBe(expected);
  });
});
