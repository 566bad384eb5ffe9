import { read_from, stat } from "../../bridge/fs";
import { numbered, type EventLine } from "./lines";

const LINE_FEED = 0x0a;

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

  constructor(
    private readonly file: string,
    private keep_from: number,
  ) {}

  /** The number of complete non-empty lines, after reading what was appended since the last call. */
  async advance(): Promise<number> {
    const { size } = await stat(this.file);
    // A log that shrank was replaced: count it again from its start.
    if (size < this.offset) this.restart();
    if (size > this.offset) await this.read_new(size);
    return this.count;
  }

  /** The parsed lines from index `n` on. */
  lines_from(n: number): EventLine[] {
    const from = this.kept.findIndex((line) => line.n >= n);
    if (from < 0) return [];
    const wanted = this.kept.slice(from);
    return numbered(wanted.map((line) => line.text), wanted[0].n);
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
  }

  /** Counts the new complete lines by their line feeds; only the lines still wanted are decoded. */
  private async read_new(size: number): Promise<void> {
    const bytes = await read_from(this.file, this.offset, size - this.offset);
    const end = bytes.lastIndexOf(LINE_FEED);
    if (end < 0) return;
    for (let start = 0; start <= end; ) {
      const line_end = bytes.indexOf(LINE_FEED, start);
      if (line_end > start) {
        const n = this.count++;
        if (n >= this.keep_from) this.kept.push({ n, text: this.decoder.decode(bytes.subarray(start, line_end)) });
      }
      start = line_end + 1;
    }
    this.offset += end + 1;
  }
}
