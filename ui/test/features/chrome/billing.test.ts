import { describe, expect, it } from "vitest";
import { billing_button_label, billing_text } from "../../../src/features/chrome/billing";

describe("billing_text", () => {
  it.each<[string[] | undefined, boolean, string | undefined]>([
    [[], true, "No billing variables are set. New sessions use your subscription."],
    [["ANTHROPIC_API_KEY"], true, "ANTHROPIC_API_KEY is passed to new sessions. Each session bills per token. Varnok runs several cards at once, so you pay for each card."],
    [
      ["ANTHROPIC_API_KEY", "OPENAI_API_KEY"],
      true,
      "ANTHROPIC_API_KEY, OPENAI_API_KEY are passed to new sessions. Each session bills per token. Varnok runs several cards at once, so you pay for each card.",
    ],
    [["OPENAI_API_KEY"], false, "OPENAI_API_KEY is set. New sessions use your subscription."],
    [["A", "B", "C"], false, "A, B, C are set. New sessions use your subscription."],
    [[], false, undefined],
    [undefined, true, undefined],
  ])("%j with pass-through %s", (names, on, expected) => {
    expect(billing_text(names, on)).toBe(expected);
  });

  it.each([
    [true, "Use subscription"],
    [false, "Use API billing"],
  ])("the button with pass-through %s reads %j", (on, label) => {
    expect(billing_button_label(on)).toBe(label);
  });
});
