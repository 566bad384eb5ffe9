import { describe, expect, it } from "vitest";
import { compact_count, cost_hint, new_tokens, usage_breakdown } from "../../../src/features/transcript/tokens";

describe("token counts", () => {
  it.each([
    [999, "999"],
    [1_499, "1k"],
    [1_500, "2k"],
    [999_499, "999k"],
    [2_345_678, "2.3M"],
  ])("%i is written %s", (n, text) => {
    expect(compact_count(n)).toBe(text);
  });

  it("new tokens leave cache reads out; the breakdown names every count", () => {
    const usage = { input: 1000, output: 200, cacheRead: 50_000, cacheWrite: 300 };
    expect(new_tokens(usage)).toBe(1500);
    expect(usage_breakdown(usage)).toBe(
      `${(51_500).toLocaleString()} total · ${(1000).toLocaleString()} in · 200 out · 300 cache write · ${(50_000).toLocaleString()} cache read`,
    );
  });
});

describe("cost_hint", () => {
  const usage = (model: string | undefined, input: number) => ({ input, output: 0, cacheRead: 0, cacheWrite: 0, ...(model ? { model } : {}) });
  it.each([
    ["not billed", usage("claude-opus-5", 1_000_000), false, "These sessions run on your subscription. Nothing is billed per token."],
    ["the longest prefix prices the model", usage("claude-fable-5-1-20260101", 1_000_000), true, "Estimated $10.00 at claude-fable-5-1-20260101 list prices. The bill is your provider's."],
    ["a tiny cost", usage("claude-haiku-4-5", 4_000), true, "Estimated <$0.01 at claude-haiku-4-5 list prices. The bill is your provider's."],
    ["nothing spent", usage("claude-haiku-4-5", 0), true, "Estimated $0.00 at claude-haiku-4-5 list prices. The bill is your provider's."],
    ["a model without a price", usage("gpt-5-codex", 10), true, "No published price for gpt-5-codex, so there is no estimate."],
    ["no model named", usage(undefined, 10), true, "The transcript did not name a model, so there is no estimate."],
  ])("%s", (_, record, billed, hint) => {
    expect(cost_hint(record, billed)).toBe(hint);
  });
});
