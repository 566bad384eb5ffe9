/**
 * What the terminal widget is kept from doing with a pane's output, which the card's agent and
 * the programs it wrote may fill with anything.
 */

import type { Terminal } from "@xterm/xterm";

/** The text of the cell before the cursor, which a repeat copies: a wide character's is two cells back. */
function preceding_text(terminal: Terminal): string {
  const buffer = terminal.buffer.active;
  const line = buffer.getLine(buffer.baseY + buffer.cursorY);
  const before = line?.getCell(buffer.cursorX - 1);
  const cell = before?.getWidth() === 0 ? line?.getCell(buffer.cursorX - 2) : before;
  return cell?.getChars() ?? "";
}

/**
 * A repeat of the preceding character copies that cell's whole text, which can be a base and
 * thousands of combining marks: a few such repeats held the page for seconds. A repeat that
 * would write more than two characters per column of a line is ignored; programs repeat a
 * plain character within a line (`LoopedCounts` has cut the count to a line already).
 */
function guard_repeats(terminal: Terminal): void {
  terminal.parser.registerCsiHandler({ final: "b" }, (params) => {
    const count = typeof params[0] === "number" && params[0] > 0 ? params[0] : 1;
    return count * Math.max(1, preceding_text(terminal).length) > 2 * terminal.cols;
  });
}

/**
 * Hyperlinks in output are taken as plain text. The widget keeps every link it was given, with
 * its address, until the line it began on leaves the scrollback, so a program rewriting one line
 * with links grew the page's memory without bound (150 MB per 3 MB of output).
 */
function ignore_hyperlinks(terminal: Terminal): void {
  terminal.parser.registerOscHandler(8, () => true);
}

/** Puts the guards on a new widget; they go with it. */
export function guard_widget(terminal: Terminal): void {
  guard_repeats(terminal);
  ignore_hyperlinks(terminal);
}
