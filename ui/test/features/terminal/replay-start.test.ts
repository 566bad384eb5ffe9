import { expect, it } from "vitest";
import { replay_start } from "../../../src/features/terminal/replay-start";

/** A widget of 3 rows keeping 4 lines: a place to start needs 2 * 3 + 4 = 10 line feeds of plain text after it. */
const ROWS = 3;
const SCROLLBACK = 4;

/** Lines "l<from>" .. "l<to - 1>", each ended by CR LF, `decorate` choosing the text of each. */
function lines(from: number, to: number, decorate = (i: number) => `l${i}`): string {
  let text = "";
  for (let i = from; i < to; i++) text += `${decorate(i)}\r\n`;
  return text;
}

it.each([
  ["plain lines: the last ten are taken in", lines(0, 30), "l20\r\n"],
  ["coloured lines that reset their colours", lines(0, 30, (i) => `\x1b[32m✓\x1b[0m l${i}`), "\x1b[32m✓\x1b[0m l20\r\n"],
  ["tabs and backspaces are plain", lines(0, 30, (i) => `a\tb\bl${i}`), "a\tb\bl20\r\n"],
  ["cursor moves and erasing before a long plain run", `\x1b[2J\x1b[H\x1b[1A\x1b[2K${lines(0, 30)}`, "l20\r\n"],
  ["cursor moves after a long plain run are taken in", `${lines(0, 30)}\x1b[1A\x1b[2Kx\r\n${lines(30, 33)}`, "l20\r\n"],
  ["a cursor move ends a run: a later long run is the place", `${lines(0, 12)}\x1b[1A${lines(12, 40)}`, "l30\r\n"],
  ["colours left set stop the places after them", `${lines(0, 15)}\x1b[31m${lines(15, 30)}`, "\x1b[31ml15\r\n"],
  ["a full reset by an empty SGR counts", `${lines(0, 15)}\x1b[31m\x1b[m${lines(15, 30)}`, "l20\r\n"],
  ["colours set with reset among other parameters do not count", `\x1b[0;31m${lines(0, 30)}`, null],
  ["fewer line feeds than two screens and the scrollback", lines(0, 10), null],
  ["line feeds without CR", "x\n".repeat(30), null],
  ["a mode set at the start", `\x1b[?25l${lines(0, 30)}`, null],
  ["a mode set after enough lines", `${lines(0, 30)}\x1b[?1049h${lines(30, 32)}`, "l20\r\n"],
  ["a title (OSC)", `\x1b]0;title\x07${lines(0, 30)}`, null],
  ["a private CSI that looks like colours", `\x1b[>4;1m${lines(0, 30)}`, null],
  ["a CSI with an intermediate (cursor style)", `\x1b[2 q${lines(0, 30)}`, null],
  ["a saved cursor", `\x1b7${lines(0, 30)}`, null],
  ["a scroll region", `\x1b[1;2r${lines(0, 30)}`, null],
  ["a character set switch", `\x0e${lines(0, 30)}`, null],
  ["a C1 control", `\x9b1m${lines(0, 30)}`, null],
  ["a sequence cut off at the end", `${lines(0, 30)}\x1b[3`, "l20\r\n"],
  ["a sequence cut off before enough lines", `${lines(0, 5)}\x1b[3`, null],
  ["a bell ends a run", `${lines(0, 12)}\x07${lines(12, 40)}`, "l30\r\n"],
  ["empty", "", null],
])("%s", (_name, buffer, kept) => {
  const start = replay_start(buffer, ROWS, SCROLLBACK);
  if (kept === null) expect(start).toBe(0);
  else expect(buffer.slice(start).startsWith(kept)).toBe(true);
});
