/** The cost estimate of a session's tokens, shown when per-token billing is in force. */

import type { UsageRecord } from "./tokens";
import type { TokenUsage } from "./transcript-model";

/** Dollars per million tokens. */
interface Price {
  input: number;
  output: number;
  cacheRead: number;
  cacheWrite: number;
}

/** A model is priced by the entry whose key is the longest prefix of its name. */
const PRICES: Readonly<Record<string, Price>> = {
  "claude-fable-5-1": { input: 10, output: 50, cacheRead: 0.25, cacheWrite: 20 },
  "claude-fable-5": { input: 10, output: 50, cacheRead: 1, cacheWrite: 20 },
  "claude-opus-5": { input: 5, output: 25, cacheRead: 0.5, cacheWrite: 10 },
  "claude-opus-4-8": { input: 5, output: 25, cacheRead: 0.5, cacheWrite: 10 },
  "claude-opus-4-7": { input: 5, output: 25, cacheRead: 0.5, cacheWrite: 10 },
  "claude-opus-4-6": { input: 5, output: 25, cacheRead: 0.5, cacheWrite: 10 },
  "claude-sonnet-5": { input: 2, output: 10, cacheRead: 0.2, cacheWrite: 4 },
  "claude-sonnet-4-6": { input: 3, output: 15, cacheRead: 0.3, cacheWrite: 6 },
  "claude-haiku-4-5": { input: 1, output: 5, cacheRead: 0.1, cacheWrite: 2 },
};

function price_of(model: string | undefined): Price | undefined {
  if (model === undefined) return undefined;
  const keys = Object.keys(PRICES).filter((key) => model.startsWith(key));
  if (keys.length === 0) return undefined;
  const longest = keys.reduce((best, key) => (key.length > best.length ? key : best));
  return PRICES[longest];
}

/** The list-price cost in dollars, or undefined when the model has no price. */
export function estimate_cost(model: string | undefined, usage: TokenUsage): number | undefined {
  const price = price_of(model);
  if (!price) return undefined;
  return (
    (usage.input * price.input + usage.output * price.output + usage.cacheRead * price.cacheRead + usage.cacheWrite * price.cacheWrite) /
    1_000_000
  );
}

function dollars(cost: number): string {
  return cost > 0 && cost < 0.01 ? "<$0.01" : `$${cost.toFixed(2)}`;
}

/** The sentence under the card editor's token count. */
export function cost_hint(usage: UsageRecord, billed: boolean): string {
  if (!billed) return "These sessions run on your subscription. Nothing is billed per token.";
  const cost = estimate_cost(usage.model, usage);
  if (cost === undefined) {
    return usage.model !== undefined
      ? `No published price for ${usage.model}, so there is no estimate.`
      : "The transcript did not name a model, so there is no estimate.";
  }
  return `Estimated ${dollars(cost)} at ${usage.model} list prices. The bill is your provider's.`;
}
