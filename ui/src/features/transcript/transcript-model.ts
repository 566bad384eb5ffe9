/**
 * The record of one followed agent session and its rows. A state is replaced whole on every
 * change; the readers build the next one on a copy of the rows (`TranscriptDraft`), so a
 * batch of lines costs one copy, not one per line.
 */

/** Tokens of a session so far: fresh input, output, input read from and written to the prompt cache. */
export interface TokenUsage {
  input: number;
  output: number;
  cacheRead: number;
  cacheWrite: number;
}

export interface UserEntry {
  kind: "user";
  text: string;
}

export interface TextEntry {
  kind: "text";
  text: string;
  /** Set only while a stream is still writing the text. */
  open?: boolean;
}

/** One tool call, or several identical calls in a row; running while `done` < `count`. */
export interface ToolEntry {
  kind: "tool";
  ids: string[];
  name: string;
  count: number;
  args: string;
  results: string[];
  done: number;
}

export interface NoteEntry {
  kind: "note";
  text: string;
}

export interface ProposalEntry {
  kind: "proposal";
  id: string;
}

export type TranscriptEntry = UserEntry | TextEntry | ToolEntry | NoteEntry | ProposalEntry;

export interface TranscriptState {
  entries: TranscriptEntry[];
  cwd?: string;
  model?: string;
  usage?: TokenUsage;
  /** The last assistant message whose usage was added. */
  counted?: { id: string; usage: TokenUsage };
  /** A turn is under way (Codex rollouts only). */
  working?: boolean;
}

/** A state under construction: its own copy of the rows, changed in place. */
export type TranscriptDraft = TranscriptState;

export const EMPTY_TRANSCRIPT: TranscriptState = Object.freeze({ entries: [] }) as TranscriptState;

export const ZERO_USAGE: TokenUsage = Object.freeze({ input: 0, output: 0, cacheRead: 0, cacheWrite: 0 });

export function draft_of(state: TranscriptState): TranscriptDraft {
  return { ...state, entries: [...state.entries] };
}

export function is_running(entry: ToolEntry): boolean {
  return entry.done < entry.count;
}

// The row operations, in place on a draft's rows.

export function push_tool_call(entries: TranscriptEntry[], id: string, name: string, args: string): void {
  const last = entries[entries.length - 1];
  if (last?.kind === "tool" && last.name === name && last.args === args) {
    entries[entries.length - 1] = { ...last, ids: [...last.ids, id], count: last.count + 1 };
    return;
  }
  entries.push({ kind: "tool", ids: [id], name, count: 1, args, results: [], done: 0 });
}

export function finish_tool_call_in(entries: TranscriptEntry[], id: string, result: string): void {
  for (let i = entries.length - 1; i >= 0; i--) {
    const entry = entries[i];
    if (entry.kind !== "tool" || !entry.ids.includes(id)) continue;
    entries[i] = { ...entry, done: entry.done + 1, results: result === "" ? entry.results : [...entry.results, result] };
    return;
  }
}

// The same operations on a list of rows, answering a new list.

export function add_tool_call(entries: readonly TranscriptEntry[], id: string, name: string, args: string): TranscriptEntry[] {
  const next = [...entries];
  push_tool_call(next, id, name, args);
  return next;
}

export function finish_tool_call(entries: readonly TranscriptEntry[], id: string, result: string): TranscriptEntry[] {
  const next = [...entries];
  finish_tool_call_in(next, id, result);
  return next;
}

export function add_finished_tool_call(
  entries: readonly TranscriptEntry[],
  id: string,
  name: string,
  args: string,
  result: string,
): TranscriptEntry[] {
  const next = [...entries];
  push_tool_call(next, id, name, args);
  finish_tool_call_in(next, id, result);
  return next;
}

/** The agent's last words: the latest non-blank text row, unless a user row comes after it. */
export function last_reply(entries: readonly TranscriptEntry[]): string {
  for (let i = entries.length - 1; i >= 0; i--) {
    const entry = entries[i];
    if (entry.kind === "user") return "";
    if (entry.kind === "text" && entry.text.trim() !== "") return entry.text;
  }
  return "";
}

/** Closes every open text row and finishes every running tool row (a turn that was cut off). */
export function settle_entries(entries: readonly TranscriptEntry[]): TranscriptEntry[] {
  return entries.map((entry) => {
    if (entry.kind === "text" && entry.open) return { kind: "text", text: entry.text };
    if (entry.kind === "tool" && is_running(entry)) return { ...entry, done: entry.count };
    return entry;
  });
}
