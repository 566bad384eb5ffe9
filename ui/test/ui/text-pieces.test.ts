import { expect, it } from "vitest";
import { in_pieces } from "../../src/ui/text-pieces";

it.each([
  { text: "abcdefg", size: 3, pieces: ["abc", "def", "g"] },
  { text: "ab😀cd", size: 3, pieces: ["ab", "😀c", "d"] },
  { text: "😀😀", size: 1, pieces: ["😀", "😀"] },
  { text: "abc", size: 5, pieces: ["abc"] },
  { text: "", size: 5, pieces: [] },
])("cuts $text in pieces of $size without cutting a character", ({ text, size, pieces }) => {
  expect(in_pieces(text, size)).toEqual(pieces);
});
