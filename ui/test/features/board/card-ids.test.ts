import { describe, expect, it } from "vitest";
import { is_card_id } from "../../../src/features/board/card-ids";

describe("is_card_id", () => {
  it.each([
    ["1a2b3c4d", true],
    ["00000000", true],
    ["1A2B3C4D", false],
    ["1a2b3c4", false],
    ["1a2b3c4d5", false],
    ["1a2b3c4g", false],
    ["../../x1", false],
    ["1a2b3c4d\n", false],
    ["1a2b/c4d", false],
    ["", false],
    [12345678, false],
    [undefined, false],
  ])("%j is a card id: %s", (text, expected) => {
    expect(is_card_id(text)).toBe(expected);
  });
});
