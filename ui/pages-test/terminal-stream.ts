/**
 * A stream of terminal output whose every chunk asks the terminal where its cursor is, so the
 * terminal's answers prove that each chunk arrived whole, once and in order: a chunk moves
 * the cursor home and prints a run of characters of its own length, and the cursor's column
 * afterwards depends on every character of it.
 */

export const CHUNK = 64 * 1024;
const ALPHABET = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

/** The printed length of chunk k: never a whole number of lines apart from its neighbours. */
function printed_length(k: number): number {
  return CHUNK - 16 - ((k * 7919) % 997);
}

export function chunk(k: number): string {
  const n = printed_length(k);
  let text = "";
  while (text.length < n) text += ALPHABET;
  return `\x1b[H${text.slice(0, n)}\x1b[6n`;
}

/** The cursor report the terminal answers after chunk k, in a terminal of that size. */
export function expected_report(k: number, cols: number, rows: number): string {
  const n = printed_length(k);
  // After a character in the last column the cursor waits past the end of that line until
  // the next character wraps, and the terminal reports it there.
  const full = n % cols === 0;
  const row = Math.min((full ? n / cols - 1 : Math.floor(n / cols)) + 1, rows);
  const col = full ? cols + 1 : (n % cols) + 1;
  return `\x1b[${row};${col}R`;
}

export function chunk_count(total_bytes: number): number {
  return Math.ceil(total_bytes / CHUNK);
}
