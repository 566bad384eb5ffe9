/**
 * Long Markdown cut into parts the page can draw one at a time: between blocks (at a blank line
 * outside a code block) where it can, else at the end of a line, else inside a line. A fenced code
 * block cut in two is closed at the cut and opened again after it, so each part draws as that
 * stretch of the whole text would.
 */

import { in_pieces } from "./text-pieces";

/** An opening fence: up to three blanks, then three or more backticks or tildes, then the info string. */
const FENCE = /^ {0,3}(`{3,}|~{3,})/;

interface Fence {
  /** The opening line, line feed included: what opens the block again after a cut. */
  opening: string;
  /** The run of backticks or tildes that closes it. */
  marker: string;
}

/** The fence after `line`: one opened, closed or still open. */
function fence_after(line: string, open: Fence | undefined): Fence | undefined {
  const match = FENCE.exec(line);
  if (!match) return open;
  const run = match[1];
  if (!open) return { opening: line.endsWith("\n") ? line : `${line}\n`, marker: run };
  const closes = run[0] === open.marker[0] && run.length >= open.marker.length && line.slice(match[0].length).trim() === "";
  return closes ? undefined : open;
}

/** The text's lines, each with its line feed (the last one without, when the text does not end with one). */
function lines_of(text: string): string[] {
  return text.match(/[^\n]*\n|[^\n]+$/g) ?? [];
}

/** A line and the fence it stands in (undefined outside a code block, and on the line that opens one). */
interface Line {
  text: string;
  inside: Fence | undefined;
}

/** Runs of lines that end at a blank line outside a code block: where a cut changes nothing. */
function blocks_of(text: string): Line[][] {
  const blocks: Line[][] = [];
  let block: Line[] = [];
  let fence: Fence | undefined;
  for (const line of lines_of(text)) {
    block.push({ text: line, inside: fence });
    fence = fence_after(line, fence);
    if (!fence && line.trim() === "") {
      blocks.push(block);
      block = [];
    }
  }
  if (block.length > 0) blocks.push(block);
  return blocks;
}

/** What closes a code block cut at the end of `part`. */
const closing = (part: string, fence: Fence) => `${part.endsWith("\n") ? "" : "\n"}${fence.marker}\n`;

/** What opens a cut code block again: its opening line, or only its fence when that line is long. */
function reopening(fence: Fence, size: number): string {
  return fence.opening.length <= size / 4 ? fence.opening : `${fence.marker}\n`;
}

/** A block longer than `size` in parts of about that size, cut at line ends, or inside a line longer than that. */
function cut_block(block: Line[], size: number): string[] {
  const parts: string[] = [];
  let part = "";
  let start = "";
  /** Ends the part before a line standing in `open`, and starts the next one in the same code block. */
  const cut = (open: Fence | undefined) => {
    if (part !== start) parts.push(open ? part + closing(part, open) : part);
    part = start = open ? reopening(open, size) : "";
  };
  for (const { text, inside } of block) {
    // A line that closes its code block stays with it rather than leave an empty block after the cut.
    const closes = inside !== undefined && fence_after(text, inside) === undefined;
    if (part.length + text.length > size && !closes) cut(inside);
    if (part.length + text.length <= size || closes) {
      part += text;
      continue;
    }
    for (const piece of in_pieces(text, Math.max(1, size - start.length))) {
      if (part.length + piece.length > size) cut(inside);
      part += piece;
    }
  }
  if (part !== start) parts.push(part);
  return parts;
}

/** The text in parts of about `size` characters or fewer: the whole text when it is no longer than that. */
export function markdown_parts(text: string, size: number): string[] {
  if (text.length <= size) return [text];
  const parts: string[] = [];
  let part = "";
  for (const block of blocks_of(text)) {
    const whole = block.map((line) => line.text).join("");
    if (part.length + whole.length <= size) {
      part += whole;
      continue;
    }
    if (part !== "") parts.push(part);
    part = "";
    if (whole.length <= size) {
      part = whole;
      continue;
    }
    const cut = cut_block(block, size);
    part = cut.pop() ?? "";
    parts.push(...cut);
  }
  if (part !== "") parts.push(part);
  return parts;
}
