/**
 * Where a widget may start taking in a pane's buffer and still end exactly as if it had taken in
 * all of it. A buffer of plain lines (a build's or a server's output) is mostly lines that scroll
 * out of the widget's scrollback while it is parsed: parsing them is most of an attach's work.
 *
 * Starting at `start` instead of 0 gives the same screen, scrollback, cursor, colours and modes
 * when:
 * - everything before `start` only writes text, moves the cursor or erases (no mode, margin,
 *   character set, saved cursor or title is set, nothing is asked of the terminal), and leaves
 *   the colours at their defaults;
 * - `start` follows a CR LF, so the cursor is in the first column in either case;
 * - from `start` on, plain text (characters, CR, LF, tab, backspace and colour changes) runs
 *   for at least two screens and the scrollback of line feeds. After the first screen of them
 *   the cursor is on the bottom row either way; after the rest, every line the widget keeps was
 *   made by a line feed of that run and written the same way by it, so nothing from before
 *   `start` is left. The rest of the buffer then meets the same state.
 * Any other buffer is taken in whole (`start` 0).
 */

const ESC = 0x1b;
const CR = 0x0d;
const LF = 0x0a;
const TAB = 0x09;
const BACKSPACE = 0x08;
const BELL = 0x07;

/** Controls and the C1 range (which the widget reads as controls too). */
const CONTROL = /[\x00-\x1f\x7f-\x9f]/g;
/** A control sequence without private markers or intermediates: parameters, then its final byte. */
const CSI = /\x1b\[([0-9;:]*)([\x40-\x7e])/y;

/** Sequences that only move the cursor, write or erase text on the screen, or set colours. */
const CONTENT_FINALS = new Set("@ABCDEFGHJKLMPSTXabdefm`".split(""));

/** The latest `start` equal to taking in the whole buffer, for a widget of `rows` rows that keeps `scrollback` lines. */
export function replay_start(buffer: string, rows: number, scrollback: number): number {
  const needed = 2 * rows + scrollback;
  let start = 0;
  let default_colours = true;
  /** Line feeds so far in the current run of plain text. */
  let run_feeds = 0;
  /** The current run's places to start: after a CR LF with default colours, with the run's line feeds before them. */
  let cuts: { at: number; feeds: number }[] = [];
  let next_cut = 0;
  const end_run = () => {
    run_feeds = 0;
    cuts = [];
    next_cut = 0;
  };
  CONTROL.lastIndex = 0;
  for (let match = CONTROL.exec(buffer); match; match = CONTROL.exec(buffer)) {
    const at = match.index;
    const code = buffer.charCodeAt(at);
    if (code === LF) {
      run_feeds++;
      if (default_colours && at > 0 && buffer.charCodeAt(at - 1) === CR) cuts.push({ at: at + 1, feeds: run_feeds });
      // A place followed by enough of the run's line feeds is a place to start.
      while (next_cut < cuts.length && run_feeds - cuts[next_cut].feeds >= needed) start = cuts[next_cut++].at;
      continue;
    }
    if (code === CR || code === TAB || code === BACKSPACE) continue;
    if (code === BELL) {
      end_run();
      continue;
    }
    if (code !== ESC) break;
    CSI.lastIndex = at;
    const sequence = CSI.exec(buffer);
    if (!sequence || !CONTENT_FINALS.has(sequence[2])) break;
    CONTROL.lastIndex = CSI.lastIndex;
    if (sequence[2] === "m") default_colours = sequence[1] === "" || sequence[1] === "0";
    else end_run();
  }
  return start;
}
