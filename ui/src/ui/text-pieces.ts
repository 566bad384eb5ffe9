/** Cutting text into pieces of a bounded length without cutting a character (a surrogate pair) in two. */

function is_high_surrogate(code: number): boolean {
  return code >= 0xd800 && code <= 0xdbff;
}

/** How many characters of `text` from `from` on fit in `room` without cutting a character in two. */
export function whole_characters(text: string, room: number, from = 0): number {
  if (room >= text.length - from) return text.length - from;
  return is_high_surrogate(text.charCodeAt(from + room - 1)) ? room - 1 : room;
}

/** The text in pieces of at most `size` characters, never cutting a character in two. */
export function in_pieces(text: string, size: number): string[] {
  const pieces: string[] = [];
  for (let at = 0; at < text.length; ) {
    // A piece of one character where that character is a pair and the size is 1.
    const length = whole_characters(text, size, at) || 2;
    pieces.push(text.slice(at, at + length));
    at += length;
  }
  return pieces;
}
