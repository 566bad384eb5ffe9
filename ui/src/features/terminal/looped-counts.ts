/**
 * Cuts the counts of the control sequences that the terminal widget carries out once per count
 * to the screen's size. The widget loops over such a count as given, up to 2^31 times, so a
 * dozen characters of output ("ESC [ 2147483647 S") held the page for minutes. Past the
 * screen's size a count does what the screen's size does (a scrolling region has no more lines,
 * a line no more tab stops, and programs repeat a character within a line), so what is drawn
 * stays the same.
 *
 * Sequences are found as the widget's parser finds them: ESC "[" or the 8-bit CSI, parameters,
 * intermediates and a final character. Controls inside one are carried out where they stand, so
 * they are passed on at once; ESC, CAN, SUB, an 8-bit control or a character past ASCII abandon
 * it. A sequence that a text ends inside is held for the next text.
 */

import { LONGEST_SEQUENCE } from "./limits";

export interface ScreenSize {
  cols: number;
  rows: number;
}

type Counted = "rows" | "cols";

/** The sequences carried out once per count (no prefix, no intermediate), by final character. */
const LOOPED: Record<string, Counted> = {
  S: "rows", // scroll up
  T: "rows", // scroll down
  L: "rows", // insert lines
  M: "rows", // delete lines
  I: "cols", // tab forward
  Z: "cols", // tab back
  b: "cols", // repeat the preceding character
};

const ESC = "\x1b";
const CSI_8BIT = "\x9b";
const STARTS = /[\x1b\x9b]/g;

/** Controls the parser carries out inside a sequence without ending it. */
function carried_out(code: number): boolean {
  return code <= 0x17 || code === 0x19 || (code >= 0x1c && code <= 0x1f);
}

/** The sequence as the widget will take it: its count cut when it is a looped one past the screen. */
function clamped(body: string, final: string, screen: ScreenSize): string {
  const counted = Object.hasOwn(LOOPED, final) ? LOOPED[final] : undefined;
  const first = /^[0-9]*/.exec(body)![0];
  const plain = !/[\x20-\x2f<=>?]/.test(body);
  if (!counted || !plain || Number(first) <= screen[counted]) return `${ESC}[${body}${final}`;
  return `${ESC}[${screen[counted]}${body.slice(first.length)}${final}`;
}

export class LoopedCounts {
  /** Where the text held from the last one stands: after an ESC, or inside a sequence's body. */
  private state: "ground" | "escape" | "sequence" | "dropping" = "ground";
  private body = "";

  constructor(private readonly screen: () => ScreenSize) {}

  /** The next text for the widget; a new stream (the pane's buffer again) starts with `reset`. */
  take(text: string): string {
    let out = "";
    let at = 0;
    while (at < text.length) {
      if (this.state === "ground") {
        STARTS.lastIndex = at;
        const start = STARTS.exec(text);
        const until = start ? start.index : text.length;
        out += text.slice(at, until);
        if (!start) break;
        this.state = text[until] === ESC ? "escape" : "sequence";
        this.body = "";
        at = until + 1;
        continue;
      }
      out += this.step(text[at]);
      at++;
    }
    return out;
  }

  /** Forgets a sequence held from the texts before. */
  reset(): void {
    this.state = "ground";
    this.body = "";
  }

  /** One character after an ESC or inside a sequence; answers what goes to the widget now. */
  private step(char: string): string {
    const code = char.charCodeAt(0);
    if (carried_out(code)) return char;
    if (code === 0x7f) return "";
    if (this.state === "escape") {
      if (char === "[") {
        this.state = "sequence";
        return "";
      }
      return this.abandon(ESC, char);
    }
    if (code >= 0x20 && code <= 0x3f) {
      if (this.state === "sequence") this.body += char;
      // A sequence longer than any a program sends is dropped whole.
      if (this.body.length > LONGEST_SEQUENCE) this.state = "dropping";
      return "";
    }
    if (code >= 0x40 && code <= 0x7e) {
      const dropped = this.state === "dropping";
      const body = this.body;
      this.reset();
      return dropped ? "" : clamped(body, char, this.screen());
    }
    return this.abandon(this.state === "dropping" ? "" : `${ESC}[${this.body}`, char);
  }

  /** The held text goes on as it came (the widget abandons it too); the character starts afresh. */
  private abandon(held: string, char: string): string {
    this.reset();
    if (char === ESC || char === CSI_8BIT) {
      this.state = char === ESC ? "escape" : "sequence";
      return held;
    }
    return held + char;
  }
}
