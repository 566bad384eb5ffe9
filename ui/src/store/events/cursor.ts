import { read_from, read_growth, stat } from "../../bridge/fs";
import { numbered, type EventLine } from "./lines";

const LINE_FEED = 0x0a;
/**
 * The most bytes of a log read at once, and the longest line whose text is kept: a line is one
 * event, and the events the app reads are small, but a hook's payload can carry a tool's whole
 * output. A longer line is counted and skipped unread (it parses as no event), and a log is read
 * a window at a time, so no line or burst of lines holds the page for long.
 */
export const LOG_WINDOW = 1024 * 1024;
/** How many bytes before a remembered position must still match for the position to be taken. */
const PROBE_BYTES = 64;

/** Where a read of a log ended: its byte offset, the lines counted before it, and the bytes just before it. */
interface LogPosition {
  offset: number;
  count: number;
  probe: Uint8Array;
}

/**
 * Where the reads of each log ended in this window, so that a new reader of a log that only
 * needs its later lines (a card's follower after a catch-up, the next catch-up) counts from
 * there instead of reading the whole log again. A position is taken only when the bytes just
 * before it are still the same; a log that was replaced is read from its start.
 */
export class LogPositions {
  private readonly known = new Map<string, LogPosition>();

  get(file: string): LogPosition | undefined {
    return this.known.get(file);
  }

  set(file: string, position: LogPosition): void {
    this.known.set(file, position);
  }
}

function same_bytes(a: Uint8Array, b: Uint8Array): boolean {
  return a.length === b.length && a.every((byte, i) => byte === b[i]);
}

/**
 * Reads a growing log from where the last read ended, so each read costs only the new
 * bytes. It counts the log's complete non-empty lines and keeps the text of those from
 * `keep_from` on, which the tail still has to hand over.
 */
export class LogCursor {
  /** Bytes read, up to and including the last line feed seen. */
  private offset = 0;
  private count = 0;
  private kept: { n: number; text: string }[] = [];
  private readonly decoder = new TextDecoder();
  /** Where the search for the end of a line longer than `LOG_WINDOW` goes on, while there is one. */
  private skipping: number | undefined;

  constructor(
    private readonly file: string,
    private keep_from: number,
    private readonly positions?: LogPositions,
  ) {}

  /** Where the next read starts. */
  private get read_at(): number {
    return this.skipping ?? this.offset;
  }

  /**
   * The number of complete non-empty lines, after reading what was appended since the last call.
   * When the log was seen to change it has most likely grown, so its size and new bytes are asked
   * for at once; otherwise (a poll, mostly of a log that did not change) its size alone comes first.
   */
  async advance(changed = false): Promise<number> {
    if (this.offset > 0 && changed) {
      const at = this.read_at;
      const grown = await read_growth(this.file, at, LOG_WINDOW);
      if (grown.size >= at) {
        if (this.take(grown.bytes)) await this.read_up_to(grown.size);
        return this.count;
      }
    }
    const { size } = await stat(this.file);
    // A log that shrank was replaced: count it again from its start.
    if (size < this.offset) this.restart();
    if (this.offset === 0) await this.take_known_position(size);
    await this.read_up_to(size);
    return this.count;
  }

  /** Reads window after window up to `size`, or until a window is not full (the rest is not written yet). */
  private async read_up_to(size: number): Promise<void> {
    while (this.read_at < size) {
      if (!this.take(await read_from(this.file, this.read_at, Math.min(LOG_WINDOW, size - this.read_at)))) return;
    }
  }

  /** Starts where an earlier read of the log ended, when no line before that is wanted. */
  private async take_known_position(size: number): Promise<void> {
    const known = this.positions?.get(this.file);
    if (!known || known.count > this.keep_from || known.offset > size) return;
    const probe = await read_from(this.file, known.offset - known.probe.length, known.probe.length);
    if (!same_bytes(probe, known.probe)) return;
    this.offset = known.offset;
    this.count = known.count;
  }

  /** The parsed lines from index `from` up to, not including, `until`. */
  lines_between(from: number, until: number): EventLine[] {
    const wanted = this.kept.filter((line) => line.n >= from && line.n < until);
    if (wanted.length === 0) return [];
    return numbered(wanted.map((line) => line.text), wanted[0].n);
  }

  /** The texts of the lines from index `from` up to, not including, `until`. */
  texts_between(from: number, until: number): string[] {
    return this.kept.filter((line) => line.n >= from && line.n < until).map((line) => line.text);
  }

  /** Lets go of the lines before `n`; asking for earlier lines again means a full re-read. */
  forget_before(n: number): void {
    if (n < this.keep_from) {
      this.keep_from = n;
      this.restart();
      return;
    }
    this.keep_from = n;
    const from = this.kept.findIndex((line) => line.n >= n);
    this.kept = from < 0 ? [] : this.kept.slice(from);
  }

  private restart(): void {
    this.offset = 0;
    this.count = 0;
    this.kept = [];
    this.skipping = undefined;
  }

  /**
   * Counts the new complete lines of bytes read from `read_at`; only the lines still wanted, and
   * not longer than a window, are decoded. Answers whether the bytes filled a window: more may follow.
   */
  private take(bytes: Uint8Array): boolean {
    const at = this.read_at;
    let start = 0;
    if (this.skipping !== undefined) {
      const end = bytes.indexOf(LINE_FEED);
      if (end < 0) {
        this.skipping += bytes.length;
        return bytes.length === LOG_WINDOW;
      }
      this.skipping = undefined;
      this.add_line(undefined);
      start = end + 1;
      this.passed(at, bytes, end);
    }
    const end = bytes.lastIndexOf(LINE_FEED);
    if (end < start) {
      // A line still unended after a whole window is too long to keep.
      if (bytes.length - start >= LOG_WINDOW) this.skipping = at + bytes.length;
      return bytes.length === LOG_WINDOW;
    }
    for (let line_start = start; line_start <= end; ) {
      const line_end = bytes.indexOf(LINE_FEED, line_start);
      if (line_end > line_start) this.add_line(bytes.subarray(line_start, line_end));
      line_start = line_end + 1;
    }
    this.passed(at, bytes, end);
    return bytes.length === LOG_WINDOW;
  }

  /** Counts a line, keeping its text when it is still wanted; a skipped line is kept without text. */
  private add_line(bytes: Uint8Array | undefined): void {
    const n = this.count++;
    if (n >= this.keep_from) this.kept.push({ n, text: bytes ? this.decoder.decode(bytes) : "" });
  }

  /** The read has passed the line feed at `end` of bytes read from `at`: the next line starts after it. */
  private passed(at: number, bytes: Uint8Array, end: number): void {
    this.offset = at + end + 1;
    const probe_start = Math.max(0, end + 1 - PROBE_BYTES);
    this.positions?.set(this.file, { offset: this.offset, count: this.count, probe: bytes.slice(probe_start, end + 1) });
  }
}
