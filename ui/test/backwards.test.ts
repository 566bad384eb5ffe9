import * as path from "node:path";
import { describe, expect, it } from "vitest";
import { lines_backwards } from "../src/store/events/backwards";
import { LOG_WINDOW } from "../src/store/events/cursor";
import { use_fixture, write_text } from "./fixture";

const f = use_fixture();

async function backwards(text: string): Promise<string[]> {
  const file = path.join(f.root, "projects", "p1", "events", "c1.jsonl");
  await write_text(file, text);
  const lines: string[] = [];
  for await (const line of lines_backwards(file)) lines.push(line);
  return lines;
}

// Long enough that lines cross the 64 KiB reads, with characters of several bytes at the seams.
const long_lines = Array.from({ length: 3000 }, (_, i) => `{"n":${i},"text":"${"é€😀".repeat(i % 17)}${"x".repeat(i % 53)}"}`);

describe("lines of a log from its end", () => {
  it.each([
    ["an empty log", "", []],
    ["a line not ended yet", '{"a":1}', []],
    ["the unended last line left out", '{"a":1}\n{"b":2}\n{"c":', ['{"b":2}', '{"a":1}']],
    ["empty lines skipped", '\n{"a":1}\n\n\n{"b":2}\n', ['{"b":2}', '{"a":1}']],
    ["a first line of one character", "x\ny\n", ["y", "x"]],
  ])("%s", async (_, text, expected) => {
    expect(await backwards(text as string)).toEqual(expected);
  });

  it("reads lines whole across its chunks, characters of several bytes included", async () => {
    expect(await backwards(long_lines.join("\n") + "\n")).toEqual([...long_lines].reverse());
  });

  const huge = "h".repeat(3 * LOG_WINDOW);
  it.each([
    ["in the middle", `{"a":1}\n${huge}\n{"b":2}\n`, ['{"b":2}', "", '{"a":1}']],
    ["first", `${huge}\n{"b":2}\n`, ['{"b":2}', ""]],
    ["last, not ended yet", `{"a":1}\n${huge}`, ['{"a":1}']],
  ])("hands a line longer than a window %s as an empty text", async (_, text, expected) => {
    expect(await backwards(text)).toEqual(expected);
  });

  it("answers nothing for a log that does not exist", async () => {
    const lines: string[] = [];
    for await (const line of lines_backwards(path.join(f.root, "missing.jsonl"))) lines.push(line);
    expect(lines).toEqual([]);
  });
});
