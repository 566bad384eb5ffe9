/** How a session's token usage is counted and written. */

import type { TokenUsage } from "./transcript-model";

/** The usage a card keeps (its `usage`): the figures and the model the transcript named. */
export type UsageRecord = TokenUsage & { model?: string };

export function total_tokens(usage: TokenUsage): number {
  return usage.input + usage.output + usage.cacheRead + usage.cacheWrite;
}

/** The tokens the session added: reads from the prompt cache are left out. */
export function new_tokens(usage: TokenUsage): number {
  return usage.input + usage.output + usage.cacheWrite;
}

/** 999, 1k, 2k, 2.3M: thousands rounded to whole ones, millions with one decimal. */
export function compact_count(n: number): string {
  if (n < 1000) return String(n);
  const thousands = Math.round(n / 1000);
  // 999,500 and up would round to "1000k": such a count reads as millions.
  if (n < 1_000_000 && thousands < 1000) return `${thousands}k`;
  return `${(n / 1_000_000).toFixed(1)}M`;
}

export function group_digits(n: number): string {
  return n.toLocaleString();
}

/** "12,345 total · 100 in · 2,000 out · 245 cache write · 10,000 cache read". */
export function usage_breakdown(usage: TokenUsage): string {
  const parts: [number, string][] = [
    [total_tokens(usage), "total"],
    [usage.input, "in"],
    [usage.output, "out"],
    [usage.cacheWrite, "cache write"],
    [usage.cacheRead, "cache read"],
  ];
  return parts.map(([count, label]) => `${group_digits(count)} ${label}`).join(" · ");
}
