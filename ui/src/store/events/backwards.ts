import { exists, read_from, stat } from "../../bridge/fs";
import { LOG_WINDOW } from "./cursor";

const LINE_FEED = 0x0a;
/** How much of the log's end one read takes; most questions are answered by the last few lines. */
const CHUNK_BYTES = 64 * 1024;

function joined(head: Uint8Array, tail: Uint8Array): Uint8Array {
  const bytes = new Uint8Array(head.length + tail.length);
  bytes.set(head, 0);
  bytes.set(tail, head.length);
  return bytes;
}

/**
 * The complete non-empty lines of a log from its last line back, read in chunks from the end,
 * so a question about the log's end costs a few kilobytes however long the log has grown.
 * A last line that a line feed has not ended yet is not one of them. A line longer than
 * `LOG_WINDOW` is handed as an empty text (no event), its bytes not gathered.
 */
export async function* lines_backwards(file: string): AsyncGenerator<string> {
  if (!(await exists(file))) return;
  const decoder = new TextDecoder();
  let end = (await stat(file)).size;
  // The bytes of lines not yet handed out, from the start of a line that may still be cut.
  let rest: Uint8Array = new Uint8Array(0);
  let seen_line_feed = false;
  // The line being read back is too long to gather: its start is still to be found.
  let skipping = false;
  // A read that finds no line feed doubles the next one, up to a window: a long line costs few reads.
  let chunk = CHUNK_BYTES;
  while (end > 0) {
    const start = Math.max(0, end - (skipping ? LOG_WINDOW : chunk));
    const read = await read_from(file, start, end - start);
    chunk = read.includes(LINE_FEED) ? CHUNK_BYTES : Math.min(2 * chunk, LOG_WINDOW);
    let bytes: Uint8Array = joined(read, rest);
    end = start;
    if (!seen_line_feed || skipping) {
      const last = bytes.lastIndexOf(LINE_FEED);
      if (last < 0) {
        // Bytes after the last line feed are no line yet, and a skipped line's are not kept.
        rest = new Uint8Array(0);
        continue;
      }
      if (skipping) yield "";
      bytes = bytes.subarray(0, last + 1);
      seen_line_feed = true;
      skipping = false;
    }
    // Every line after the first line feed of this chunk is whole; the part before it may not be.
    let stop = bytes.length - 1;
    for (let i = bytes.length - 2; i >= 0; i--) {
      if (bytes[i] !== LINE_FEED) continue;
      if (stop > i + 1) yield decoder.decode(bytes.subarray(i + 1, stop));
      stop = i;
    }
    rest = bytes.slice(0, stop + 1);
    if (rest.length > LOG_WINDOW) {
      skipping = true;
      rest = new Uint8Array(0);
    }
  }
  if (skipping) yield "";
  // What is left began the log, so it is a whole line (its line feed included).
  else if (seen_line_feed && rest.length > 1) yield decoder.decode(rest.subarray(0, rest.length - 1));
}
