import { read_from, stat } from "../bridge/fs";

const LINE_FEED = 0x0a;

/**
 * A read asks for at most this many bytes at once: the bytes cross the bridge as a list of
 * numbers, so a long file read in one go would hold several times its size in the page.
 */
const READ_PIECE = 4 * 1024 * 1024;

/**
 * The longest line handed on. A line is one record of an agent's file, and records are small
 * but for a tool's output, which its agent controls; a line still unended past this length
 * was kept and read again whole at every read, so one line of gigabytes filled the page's
 * memory. A longer line is passed over unread, up to its line feed.
 */
export const LONGEST_LINE = 32 * 1024 * 1024;

/** What one read of a growing file gave: its new complete lines, and whether it was read from its start again. */
export interface AppendedRead {
  /** The file shrank since the last read (it was cut or replaced): the lines start again from its first. */
  restarted: boolean;
  /** The bytes of each new non-empty line that a line feed ended, without it. */
  lines: Uint8Array[];
}

function joined(first: Uint8Array, second: Uint8Array): Uint8Array {
  const whole = new Uint8Array(first.length + second.length);
  whole.set(first);
  whole.set(second, first.length);
  return whole;
}

/** The non-empty lines of the bytes before `end` (a line feed), none longer than `longest`. */
function split_lines(bytes: Uint8Array, end: number, longest: number, into: Uint8Array[]): void {
  for (let start = 0; start <= end; ) {
    const line_end = bytes.indexOf(LINE_FEED, start);
    if (line_end > start && line_end - start <= longest) into.push(bytes.subarray(start, line_end));
    start = line_end + 1;
  }
}

/**
 * Reads a file that other programs append lines to, from where the last read ended, so each
 * read costs only the new bytes. Only lines ended by a line feed count: a last line still
 * being written is read whole by a later read, never taken in half.
 */
export class AppendedLines {
  /** Bytes taken, up to and including the last line feed seen. */
  private offset = 0;
  /** The size of the file at the last read, so an unchanged file is not read again. */
  private seen = -1;
  /** Where the search for the end of a line longer than `longest` goes on, while there is one. */
  private skipping: number | undefined;

  constructor(
    readonly file: string,
    private readonly longest = LONGEST_LINE,
  ) {}

  async read(): Promise<AppendedRead> {
    const { size } = await stat(this.file);
    const restarted = size < this.offset;
    if (restarted) {
      this.offset = 0;
      this.skipping = undefined;
    }
    if (size === this.seen && !restarted) return { restarted, lines: [] };
    this.seen = size;
    const lines: Uint8Array[] = [];
    let pending: Uint8Array = new Uint8Array(0);
    for (let at = this.skipping ?? this.offset; at < size; ) {
      const piece = await read_from(this.file, at, Math.min(READ_PIECE, size - at));
      if (piece.length === 0) break;
      at += piece.length;
      let bytes = pending.length > 0 ? joined(pending, piece) : piece;
      if (this.skipping !== undefined) {
        const skipped_end = bytes.indexOf(LINE_FEED);
        this.skipping = skipped_end < 0 ? at : undefined;
        if (skipped_end < 0) continue;
        this.offset = at - bytes.length + skipped_end + 1;
        bytes = bytes.subarray(skipped_end + 1);
      }
      const end = bytes.lastIndexOf(LINE_FEED);
      if (end >= 0) {
        split_lines(bytes, end, this.longest, lines);
        this.offset = at - bytes.length + end + 1;
      }
      pending = bytes.subarray(end + 1);
      if (pending.length > this.longest) {
        this.skipping = at;
        pending = new Uint8Array(0);
      }
    }
    return { restarted, lines };
  }
}
