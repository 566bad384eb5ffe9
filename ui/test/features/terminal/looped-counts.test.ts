import { expect, it } from "vitest";
import { LoopedCounts } from "../../../src/features/terminal/looped-counts";

const SCREEN = { cols: 80, rows: 24 };

/** The texts one after another through one filter, and what each gave the widget. */
function through(...texts: string[]): string[] {
  const counts = new LoopedCounts(() => SCREEN);
  return texts.map((text) => counts.take(text));
}

it.each([
  ["scroll up past the screen", "a\x1b[2147483647Sb", "a\x1b[24Sb"],
  ["scroll down", "\x1b[99999T", "\x1b[24T"],
  ["insert lines", "\x1b[100L", "\x1b[24L"],
  ["delete lines", "\x1b[25M", "\x1b[24M"],
  ["tab forward, by columns", "\x1b[1000I", "\x1b[80I"],
  ["tab back", "\x1b[81Z", "\x1b[80Z"],
  ["repeat", "x\x1b[2147483647b", "x\x1b[80b"],
  ["a count within the screen", "\x1b[24S\x1b[80b\x1b[S", "\x1b[24S\x1b[80b\x1b[S"],
  ["leading zeros of a small count", "\x1b[0000005S", "\x1b[0000005S"],
  ["a count of more digits than a number holds", `\x1b[${"9".repeat(400)}S`, "\x1b[24S"],
  ["later parameters kept", "\x1b[999;5:2S", "\x1b[24;5:2S"],
  ["the 8-bit introducer", "\x9b99999S", "\x1b[24S"],
  ["controls inside are carried out first", "\x1b[21\n47\r483647S", "\n\r\x1b[24S"],
  ["controls between ESC and [", "\x1b\x07[999S", "\x07\x1b[24S"],
  ["DEL inside is ignored", "\x1b[9\x7f99S", "\x1b[24S"],
  ["a private prefix is another sequence", "\x1b[?999S", "\x1b[?999S"],
  ["an intermediate is another sequence", "\x1b[999 @", "\x1b[999 @"],
  ["other finals keep their counts", "\x1b[107m\x1b[999;999H", "\x1b[107m\x1b[999;999H"],
  ["CAN abandons a sequence", "\x1b[99\x18999S", "\x1b[99\x18999S"],
  ["ESC starts another", "\x1b[99\x1b[999S", "\x1b[99\x1b[24S"],
  ["a character past ASCII abandons it", "\x1b[9é99S", "\x1b[9é99S"],
  ["an ESC in a string starts a sequence, as in the widget", "\x1b]0;t\x1b[999S", "\x1b]0;t\x1b[24S"],
  ["other escapes pass", "\x1bM\x1b(B\x1b]8;;http://x\x07l\x1b]8;;\x07", "\x1bM\x1b(B\x1b]8;;http://x\x07l\x1b]8;;\x07"],
  ["a sequence longer than any program sends is dropped", `a\x1b[${"1;".repeat(600)}Sb`, "ab"],
])("%s", (_, text, widget) => {
  expect(through(text)).toEqual([widget]);
});

it.each([
  ["inside the count", ["ab\x1b[99", "99S"], ["ab", "\x1b[24S"]],
  ["after the ESC", ["x\x1b", "[999b"], ["x", "\x1b[80b"]],
  ["before the final", ["\x1b[5", "m"], ["", "\x1b[5m"]],
  ["at an ESC that abandons nothing", ["\x1b", "M"], ["", "\x1bM"]],
])("a sequence split %s is held until it ends", (_, texts, widget) => {
  expect(through(...texts)).toEqual(widget);
});

it("a reset forgets what was held", () => {
  const counts = new LoopedCounts(() => SCREEN);
  expect(counts.take("\x1b[99")).toBe("");
  counts.reset();
  expect(counts.take("9S")).toBe("9S");
});
