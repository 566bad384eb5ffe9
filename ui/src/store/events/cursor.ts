import { AppendedLines } from "../appended-lines";
import { numbered, type EventLine } from "./lines";

/**
 * Reads a growing log from where the last read ended, so each read costs only the new
 * bytes. It counts the log's complete non-empty lines and keeps the text of those from
 * `keep_from` on, which the tail still has to hand over.
 */
export class LogCursor {
  private appended: AppendedLines;
  private count = 0;
  private kept: { n: number; text: string }[] = [];
  private readonly decoder = new TextDecoder();

  constructor(
    file: string,
    private keep_from: number,
  ) {
    this.appended = new AppendedLines(file);
  }

  /** The number of complete non-empty lines, after reading what was appended since the last call. */
  async advance(): Promise<number> {
    const { restarted, lines } = await this.appended.read();
    // A log that shrank was replaced: count it again from its start.
    if (restarted) this.forget_all();
    for (const line of lines) {
      const n = this.count++;
      if (n >= this.keep_from) this.kept.push({ n, text: this.decoder.decode(line) });
    }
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
      this.appended = new AppendedLines(this.appended.file);
      this.forget_all();
      return;
    }
    this.keep_from = n;
    const from = this.kept.findIndex((line) => line.n >= n);
    this.kept = from < 0 ? [] : this.kept.slice(from);
  }

  private forget_all(): void {
    this.count = 0;
    this.kept = [];
  }
}
