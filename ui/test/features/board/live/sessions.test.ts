import { describe, expect, it } from "vitest";
import { card_id_of_session, card_session_name, card_sessions, running_count } from "../../../../src/features/board/live/sessions";

describe("card session names", () => {
  it.each([
    ["varnok-1a2b3c4d", "1a2b3c4d"],
    ["varnok-actions", undefined],
    ["varnok-1A2B3C4D", undefined],
    ["varnok-1a2b3c4d-x", undefined],
    ["varnok-../../ab", undefined],
    ["varnok-", undefined],
    ["other-1a2b3c4d", undefined],
    ["1a2b3c4d", undefined],
  ])("%j belongs to card %j", (name, id) => {
    expect(card_id_of_session(name)).toBe(id);
  });

  it("names a card's session after its id, and reads it back", () => {
    expect(card_session_name("1a2b3c4d")).toBe("varnok-1a2b3c4d");
    expect(card_id_of_session(card_session_name("1a2b3c4d"))).toBe("1a2b3c4d");
  });
});

describe("running_count", () => {
  const sessions = new Set(["varnok-11111111", "varnok-22222222", "varnok-actions", "varnok-bad"]);
  const turn = { card: "11111111", action: "Lint" };
  it.each([
    ["the card sessions without a machine count", null, [], 2],
    ["the card sessions plus the turns", null, [turn], 3],
    ["the machine count over the sessions", 5, [turn], 6],
    ["a machine count of 0", 0, [], 0],
  ] as const)("%s", (_, machine, turns, expected) => {
    expect(running_count(sessions, turns, machine)).toBe(expected);
  });

  it("lists only the card sessions", () => {
    expect(card_sessions(sessions)).toEqual(["varnok-11111111", "varnok-22222222"]);
  });
});
