import { expect, it } from "vitest";
import { cost_hint, estimate_cost } from "../../../src/features/transcript/cost";
import { compact_count, new_tokens, total_tokens, usage_breakdown } from "../../../src/features/transcript/tokens";

const usage = { input: 1200, output: 3400, cacheRead: 1_000_000, cacheWrite: 5600 };

it.each([
  [0, "0"],
  [999, "999"],
  [1000, "1k"],
  [1499, "1k"],
  [1500, "2k"],
  [999_499, "999k"],
  [999_500, "1.0M"],
  [2_345_678, "2.3M"],
])("compact_count(%i) is %s", (n, text) => {
  expect(compact_count(n)).toBe(text);
});

it("counts totals, new tokens without cache reads, and writes the breakdown in order", () => {
  expect(total_tokens(usage)).toBe(1_010_200);
  expect(new_tokens(usage)).toBe(10_200);
  expect(usage_breakdown(usage)).toBe("1,010,200 total · 1,200 in · 3,400 out · 5,600 cache write · 1,000,000 cache read");
});

it.each([
  { model: "claude-fable-5-1-20260301", cost: (1200 * 10 + 3400 * 50 + 1_000_000 * 0.25 + 5600 * 20) / 1e6 },
  { model: "claude-fable-5-20260101", cost: (1200 * 10 + 3400 * 50 + 1_000_000 * 1 + 5600 * 20) / 1e6 },
  { model: "gpt-5.3-codex", cost: undefined },
  { model: undefined, cost: undefined },
])("prices $model by the longest prefix", ({ model, cost }) => {
  expect(estimate_cost(model, usage)).toBe(cost);
});

it.each([
  { record: { ...usage, model: "claude-haiku-4-5" }, billed: false, hint: "These sessions run on your subscription. Nothing is billed per token." },
  { record: { ...usage, model: "gpt-5.3-codex" }, billed: true, hint: "No published price for gpt-5.3-codex, so there is no estimate." },
  { record: { ...usage }, billed: true, hint: "The transcript did not name a model, so there is no estimate." },
  {
    record: { input: 4000, output: 0, cacheRead: 0, cacheWrite: 0, model: "claude-haiku-4-5" },
    billed: true,
    hint: "Estimated <$0.01 at claude-haiku-4-5 list prices. The bill is your provider's.",
  },
  {
    record: { input: 0, output: 0, cacheRead: 0, cacheWrite: 0, model: "claude-haiku-4-5" },
    billed: true,
    hint: "Estimated $0.00 at claude-haiku-4-5 list prices. The bill is your provider's.",
  },
  { record: { ...usage, model: "claude-opus-4-8" }, billed: true, hint: "Estimated $0.65 at claude-opus-4-8 list prices. The bill is your provider's." },
])("cost_hint: $hint", ({ record, billed, hint }) => {
  expect(cost_hint(record, billed)).toBe(hint);
});
