/** How a card's token use is counted and written, and what it would cost at list prices. */

export interface TokenUsage {
  input: number;
  output: number;
  cacheRead: number;
  cacheWrite: number;
}

/** The saved usage record: the counts and the model the transcript named. */
export interface UsageRecord extends TokenUsage {
  model?: string;
}

interface Price {
  input: number;
  output: number;
  cacheRead: number;
  cacheWrite: number;
}

/** Dollars per million tokens; a model takes the entry whose key is the longest prefix of its name. */
const PRICES: Record<string, Price> = {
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

export function total_tokens(usage: TokenUsage): number {
  return usage.input + usage.output + usage.cacheRead + usage.cacheWrite;
}

/** Tokens the sessions made or sent anew; reads from the prompt cache are left out. */
export function new_tokens(usage: TokenUsage): number {
  return usage.input + usage.output + usage.cacheWrite;
}

/** 999, 1k, 2k, 2.3M. */
export function compact_count(n: number): string {
  if (n < 1000) return String(n);
  if (n < 1_000_000) return `${Math.round(n / 1000)}k`;
  return `${(n / 1_000_000).toFixed(1)}M`;
}

const grouped = (n: number) => n.toLocaleString();

/** "12,000 total · 3,000 in · …": every count with its label. */
export function usage_breakdown(usage: TokenUsage): string {
  return [
    `${grouped(total_tokens(usage))} total`,
    `${grouped(usage.input)} in`,
    `${grouped(usage.output)} out`,
    `${grouped(usage.cacheWrite)} cache write`,
    `${grouped(usage.cacheRead)} cache read`,
  ].join(" · ");
}

function price_of(model: string | undefined): Price | undefined {
  if (!model) return undefined;
  const key = Object.keys(PRICES)
    .filter((prefix) => model.startsWith(prefix))
    .sort((a, b) => b.length - a.length)[0];
  return key === undefined ? undefined : PRICES[key];
}

/** Dollars at list prices, or none when the model has no price. */
export function estimate_cost(model: string | undefined, usage: TokenUsage): number | undefined {
  const price = price_of(model);
  if (!price) return undefined;
  const millionths =
    usage.input * price.input + usage.output * price.output + usage.cacheRead * price.cacheRead + usage.cacheWrite * price.cacheWrite;
  return millionths / 1_000_000;
}

function dollars(cost: number): string {
  return cost > 0 && cost < 0.01 ? "<$0.01" : `$${cost.toFixed(2)}`;
}

/** The sentence under the card editor's "Tokens" field. */
export function cost_hint(usage: UsageRecord, billed: boolean): string {
  if (!billed) return "These sessions run on your subscription. Nothing is billed per token.";
  const cost = estimate_cost(usage.model, usage);
  if (cost === undefined) {
    return usage.model
      ? `No published price for ${usage.model}, so there is no estimate.`
      : "The transcript did not name a model, so there is no estimate.";
  }
  return `Estimated ${dollars(cost)} at ${usage.model} list prices. The bill is your provider's.`;
}
