import { read_from, stat } from "../bridge/fs";

const LINE_FEED = 0x0a;

/** What one read of a growing file gave: its new complete lines, and whether it was read from its start again. */
export interface AppendedRead {
  /** The file shrank since the last read (it was cut or replaced): the lines start again from its first. */
  restarted: boolean;
  /** The bytes of each new non-empty line that a line feed ended, without it. */
  lines: Uint8Array[];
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

  constructor(readonly file: string) {}

  async read(): Promise<AppendedRead> {
    const { size } = await stat(this.file);
    const restarted = size < this.offset;
    if (restarted) this.offset = 0;
    if (size === this.seen && !restarted) return { restarted, lines: [] };
    this.seen = size;
    if (size <= this.offset) return { restarted, lines: [] };
    const bytes = await read_from(this.file, this.offset, size - this.offset);
    const end = bytes.lastIndexOf(LINE_FEED);
    if (end < 0) return { restarted, lines: [] };
    const lines: Uint8Array[] = [];
    for (let start = 0; start <= end; ) {
      const line_end = bytes.indexOf(LINE_FEED, start);
      if (line_end > start) lines.push(bytes.subarray(start, line_end));
      start = line_end + 1;
    }
    this.offset += end + 1;
    return { restarted, lines };
  }
}
