/** The rows of a conversation or transcript, and the steps that fold new output into them. */

export type TranscriptEntry =
  | { kind: "user"; text: string }
  | { kind: "text"; text: string; open?: boolean }
  | { kind: "tool"; ids: string[]; name: string; count: number; args: string; results: string[]; done: number }
  | { kind: "note"; text: string }
  | { kind: "proposal"; id: string };

export type ToolEntry = Extract<TranscriptEntry, { kind: "tool" }>;

/** The longest one-line summary, in characters. */
export const ONE_LINE_LIMIT = 120;

/** White space folded into single blanks, trimmed, cut to 120 characters with "…". */
export function one_line(text: string): string {
  const folded = text.replace(/\s+/g, " ").trim();
  const chars = Array.from(folded);
  return chars.length <= ONE_LINE_LIMIT ? folded : chars.slice(0, ONE_LINE_LIMIT - 1).join("") + "…";
}

/** A call counts into the last row when that row is the same tool with the same arguments. */
export function add_tool_call(entries: readonly TranscriptEntry[], id: string, name: string, args: string): TranscriptEntry[] {
  const last = entries[entries.length - 1];
  if (last?.kind === "tool" && last.name === name && last.args === args) {
    return [...entries.slice(0, -1), { ...last, ids: [...last.ids, id], count: last.count + 1 }];
  }
  return [...entries, { kind: "tool", ids: [id], name, count: 1, args, results: [], done: 0 }];
}

export function add_tool_result(entries: readonly TranscriptEntry[], id: string, summary: string): TranscriptEntry[] {
  for (let i = entries.length - 1; i >= 0; i--) {
    const entry = entries[i];
    if (entry.kind !== "tool" || !entry.ids.includes(id)) continue;
    const results = summary === "" ? entry.results : [...entry.results, summary];
    const next = [...entries];
    next[i] = { ...entry, done: entry.done + 1, results };
    return next;
  }
  return [...entries];
}

/** Closes streaming text and counts every unanswered tool call as answered. */
export function settle_entries(entries: readonly TranscriptEntry[]): TranscriptEntry[] {
  return entries.map((entry) => {
    if (entry.kind === "text" && entry.open) return { kind: "text", text: entry.text };
    if (entry.kind === "tool" && entry.done < entry.count) return { ...entry, done: entry.count };
    return entry;
  });
}

/** The last non-blank prose after the last message the person sent; empty when there is none. */
export function last_reply(entries: readonly TranscriptEntry[]): string {
  let reply = "";
  for (const entry of entries) {
    if (entry.kind === "user") reply = "";
    else if (entry.kind === "text" && entry.text.trim() !== "") reply = entry.text;
  }
  return reply;
}
